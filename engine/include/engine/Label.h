#pragma once
// Text nodes: bitmap-font labels and text widgets. Headless, so only the state is kept
// (no glyph layout): the string, the font and, for text widgets, the wrapping area.
// Anchored at the centre.
#include <string>

#include "engine/Node.h"

namespace engine {

class Label : public Node {
public:
    enum class Kind { BitmapFont, Text };

    static Label* create();  // a text widget with no text
    static Label* createWithBMFont(const std::string& fontFile, const std::string& text);
    static Label* createWithText(const std::string& text, const std::string& fontName, float fontSize);
    bool init() override;

    void setString(const std::string& text) { text_ = text; }
    const std::string& getString() const { return text_; }

    void setKind(Kind kind) { kind_ = kind; }
    Kind getKind() const { return kind_; }
    // Bitmap-font file or font name; kept, not read.
    void setFont(const std::string& font) { font_ = font; }
    const std::string& getFont() const { return font_; }
    void setFontSize(float size) { fontSize_ = size; }
    float getFontSize() const { return fontSize_; }
    // Wrapping area of a text widget (0 × 0: no wrapping).
    void setTextAreaSize(const Size& size) { area_ = size; }
    const Size& getTextAreaSize() const { return area_; }

protected:
    friend class CreateAccess;
    Label() = default;

private:
    std::string text_;
    Kind kind_ = Kind::Text;
    std::string font_;
    float fontSize_ = 20.0f;
    Size area_;
};

}  // namespace engine
