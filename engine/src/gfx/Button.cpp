/*
 * Builds a touch-enabled widget around a single picture. Cloning first creates an empty button,
 * which copySpecialProperties then fills from the source.
 */
#include "engine/Widget.h"

namespace engine {

Button* Button::create() { return createAutoreleased<Button>(); }

Button* Button::create(const std::string& normal, TextureSource source) {
    Button* button = create();
    // Creation can yield null, which is passed on to the caller.
    if (button != nullptr) button->loadTextureNormal(normal, source);
    return button;
}

bool Button::init() {
    if (!Widget::init()) return false;
    setTouchEnabled(true);
    return true;
}

void Button::loadTextureNormal(const std::string& name, TextureSource source) {
    loadPicture(normal_, name, source, "button");
}

Widget* Button::createCloneInstance() const { return Button::create(); }

void Button::copySpecialProperties(const Widget* source) {
    // A source that is not a Button leaves the picture unchanged.
    if (auto* from = dynamic_cast<const Button*>(source)) normal_ = from->normal_;
}

}  // namespace engine
