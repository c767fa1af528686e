#pragma once
// A layout node as read from a layout file, before it is built (see engine/LAYOUT.md).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/Geometry.h"

namespace engine {

// A key the reader does not know, kept for type factories.
struct LayoutProp {
    enum class Kind { Bool, Number, String, Numbers };
    Kind kind = Kind::Number;
    bool flag = false;
    double number = 0.0;
    std::string text;
    std::vector<double> numbers;
};

struct LayoutNodeSpec {
    std::string type = "Node";
    std::string name;
    std::optional<int> tag;
    std::optional<int> z;
    std::optional<Vec2> position;
    std::optional<Vec2> anchor;
    std::optional<Size> size;
    std::optional<Vec2> scale;  // (sx, sy); a single number gives sx = sy
    std::optional<float> rotation;
    std::optional<bool> visible;
    std::optional<uint8_t> opacity;
    std::optional<bool> cascadeOpacity;
    std::optional<Color3B> color;
    // Per-type keys.
    std::optional<std::string> frame;
    std::optional<std::string> texture;
    std::optional<bool> flippedX;
    std::optional<bool> greyed;
    std::optional<std::string> text;
    std::optional<std::string> font;
    std::optional<float> fontSize;
    std::optional<Size> textArea;
    std::optional<std::string> file;
    std::optional<bool> autoRemove;

    std::map<std::string, LayoutProp> props;
    std::vector<LayoutNodeSpec> children;
    // "res/x.json: node \"root/back\"", for messages.
    std::string where;

    const LayoutProp* prop(const std::string& key) const {
        auto it = props.find(key);
        return it == props.end() ? nullptr : &it->second;
    }
};

}  // namespace engine
