#pragma once
// A layer filled with one colour (Node colour and opacity), as state. It takes no touches.
#include "engine/Geometry.h"
#include "engine/Scene.h"

namespace engine {

class ColorLayer : public Layer {
public:
    // Transparent black over the window size.
    static ColorLayer* create();
    // The window size.
    static ColorLayer* create(const Color4B& color);
    static ColorLayer* create(const Color4B& color, float width, float height);
    bool init() override;
    bool initWithColor(const Color4B& color, float width, float height);

    // Colour and opacity together.
    Color4B getColor4B() const;

    // Public for createAutoreleased<T>(); prefer create().
    ColorLayer() = default;
};

}  // namespace engine
