/*
 * Creates layers with one colour and a size, the window's size by default. initWithColor splits
 * the colour into the node's colour and opacity, and getColor4B joins them again.
 */
#include "engine/ColorLayer.h"

#include "engine/SceneRunner.h"

namespace engine {

ColorLayer* ColorLayer::create() { return createAutoreleased<ColorLayer>(); }

ColorLayer* ColorLayer::create(const Color4B& color) {
    const Size win = SceneRunner::instance().getWinSize();
    return create(color, win.width, win.height);
}

ColorLayer* ColorLayer::create(const Color4B& color, float width, float height) {
    auto* layer = new ColorLayer();
    if (!layer->initWithColor(color, width, height)) {
        // A failed layer is not yet in the autorelease pool, so it must be deleted here.
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool ColorLayer::init() {
    const Size win = SceneRunner::instance().getWinSize();
    return initWithColor(Color4B(0, 0, 0, 0), win.width, win.height);
}

bool ColorLayer::initWithColor(const Color4B& color, float width, float height) {
    if (!Layer::init()) return false;
    // Negative sides become 0, so -5 by 40 gives 0 by 40.
    setContentSize(Size(width < 0 ? 0 : width, height < 0 ? 0 : height));
    setColor(Color3B(color.r, color.g, color.b));
    setOpacity(color.a);
    return true;
}

Color4B ColorLayer::getColor4B() const { return Color4B(getColor(), getOpacity()); }

}  // namespace engine
