#pragma once
// A node whose children are drawn only where its stencil is (or, inverted, only where the
// stencil is not). Headless: nothing is drawn; the stencil test is kept as state and can
// be asked point by point (passesAt).
//
// The stencil is not a child: it is drawn in the clipping node's space, enters and exits
// the running scene with the clipping node (so its actions run) and is cleaned up with it.
// The stencil's shape is what it draws: a sprite's picture, a polygon node's shapes, a
// colour layer's rectangle, and the same of its visible children. With an alpha threshold
// below 1 a stencil pixel counts only where its alpha is above the threshold; at 1 (the
// default) every drawn pixel counts.
#include "engine/Geometry.h"
#include "engine/Node.h"

namespace engine {

class ClippingNode : public Node {
public:
    static ClippingNode* create();
    static ClippingNode* create(Node* stencil);
    ~ClippingNode() override;

    // Retained; the earlier stencil leaves the scene with it. nullptr drops the stencil.
    void setStencil(Node* stencil);
    Node* getStencil() const { return stencil_; }
    void setInverted(bool inverted) { inverted_ = inverted; }
    bool isInverted() const { return inverted_; }
    // Clamped to 0..1.
    void setAlphaThreshold(float threshold);
    float getAlphaThreshold() const { return alphaThreshold_; }

    // Whether the stencil counts at the world point (false without a stencil).
    bool stencilCoversAt(const Vec2& world) const;
    // Whether the children are drawn at the world point: where the stencil counts, or
    // where it does not when inverted.
    bool passesAt(const Vec2& world) const;

    void onEnter() override;
    void onExit() override;
    void cleanup() override;

    // Public for createAutoreleased<T>(); prefer create().
    ClippingNode() = default;

private:
    Node* stencil_ = nullptr;  // retained
    bool inverted_ = false;
    float alphaThreshold_ = 1.0f;
};

}  // namespace engine
