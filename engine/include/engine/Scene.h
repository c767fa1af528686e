#pragma once
// Scene: the root of a running tree. Layer: a full-screen node.
// Both take the window (design) size as their content size and anchor at (0, 0).
#include "engine/Node.h"

namespace engine {

class Scene : public Node {
public:
    static Scene* create();
    bool init() override;

    // Called by the frame loop after the main-thread queue, unless paused.
    // A scene with a physics world steps it here.
    virtual void stepPhysics(double dt);
};

class Layer : public Node {
public:
    static Layer* create();
    bool init() override;

    // The layer's own touch switch: a readable flag only (off by default). It registers no
    // listener; a layer that handles touches adds its own and consults the flag.
    void setTouchEnabled(bool enabled) { touchEnabled_ = enabled; }
    bool isTouchEnabled() const { return touchEnabled_; }

private:
    bool touchEnabled_ = false;
};

}  // namespace engine
