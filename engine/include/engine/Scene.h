#pragma once
// Scene: the root of a running tree. Layer: a full-screen node.
// Both take the window (design) size as their content size and anchor at (0, 0).
#include <memory>

#include "engine/Node.h"

namespace engine {

class PhysicsWorld;

// A scene's physics world as the frame loop sees it. The physics library implements it
// (engine/Physics.h), so the core does not depend on that library.
class PhysicsWorldHooks {
public:
    virtual ~PhysicsWorldHooks() = default;
    virtual void step(double dt) = 0;
};

class Scene : public Node {
public:
    static Scene* create();
    bool init() override;

    // ---- physics (defined by the physics library, engine/Physics.h)
    // A scene that owns a physics world.
    static Scene* createWithPhysics();
    // For subclasses: init() plus a physics world.
    bool initWithPhysics();
    // The scene's world, or nullptr for a plain scene.
    PhysicsWorld* getPhysicsWorld() const;

    // Called by the frame loop after the main-thread queue, unless paused.
    // A scene with a physics world steps it here.
    virtual void stepPhysics(double dt);

private:
    std::unique_ptr<PhysicsWorldHooks> physicsWorld_;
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
