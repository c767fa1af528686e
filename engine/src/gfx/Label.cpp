/*
 * Creates autoreleased labels for a bitmap font or for plain text by filling in the fields of a
 * new label.
 */
#include "engine/Label.h"

namespace engine {

Label* Label::create() { return createAutoreleased<Label>(); }

bool Label::init() {
    if (!Node::init()) return false;
    // Centres the label on its position.
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

Label* Label::createWithBMFont(const std::string& fontFile, const std::string& text) {
    Label* label = create();
    if (label == nullptr) return nullptr;
    label->kind_ = Kind::BitmapFont;
    label->font_ = fontFile;
    label->text_ = text;
    return label;
}

Label* Label::createWithText(const std::string& text, const std::string& fontName, float fontSize) {
    Label* label = create();
    if (label == nullptr) return nullptr;
    // The kind is not set here, so the label keeps the member's default.
    label->font_ = fontName;
    label->fontSize_ = fontSize;
    label->text_ = text;
    return label;
}

}  // namespace engine
