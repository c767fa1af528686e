/*
 * Holds a picture, a fill percentage and a direction for a progress bar. Both setPercent() and
 * cloning keep the percentage within 0 to 100, since a clone takes over a value that was already
 * limited.
 */
#include "engine/Widget.h"

namespace engine {

LoadingBar* LoadingBar::create() { return createAutoreleased<LoadingBar>(); }

LoadingBar* LoadingBar::create(const std::string& name, TextureSource source, float percent) {
    LoadingBar* bar = create();
    if (bar != nullptr) {
        bar->loadTexture(name, source);
        bar->setPercent(percent);
    }
    return bar;
}

void LoadingBar::setPercent(float percent) {
    // Callers divide counts freely (7 of 5 gives 140): the bar shows at most full.
    if (!(percent > 0.0f)) percent = 0.0f;  // also not a number
    if (percent > 100.0f) percent = 100.0f;
    percent_ = percent;
}

void LoadingBar::loadTexture(const std::string& name, TextureSource source) {
    loadPicture(picture_, name, source, "loading bar");
}

Widget* LoadingBar::createCloneInstance() const { return LoadingBar::create(); }

// Copies the picture as already loaded, so no texture is looked up again. A source of another type
// changes nothing.
void LoadingBar::copySpecialProperties(const Widget* source) {
    if (auto* from = dynamic_cast<const LoadingBar*>(source)) {
        picture_ = from->picture_;
        percent_ = from->percent_;
        direction_ = from->direction_;
    }
}

}  // namespace engine
