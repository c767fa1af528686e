#pragma once
// The physics world of a scene: rigid bodies on nodes, stepped by the frame loop.
//
// A scene made with Scene::createWithPhysics() owns one PhysicsWorld; the frame loop steps
// it after the main-thread queue (unless paused): world time = dt × speed, split into a fixed
// number of equal sub-steps (4 by default, enough at 40 fps for bubbles not to pass through
// 10-point walls). Bodies never sleep; the same inputs give the same motion.
//
// Bodies and nodes:
// - A body sits at the world position of the centre of its node's content rectangle, turned
//   with the node (node rotation is clockwise degrees, body angles counter-clockwise).
// - A body is in the world while its node is in the running physics scene: it joins when
//   the node enters, leaves when the node exits or is removed (with or without clean-up),
//   and joins again when the node is added back.
// - Before each frame's step, bodies whose node moved (in world space, so also when an
//   ancestor moved) are put where the node now is; static bodies follow their nodes only so.
// - After each sub-step, dynamic bodies move their nodes: position in the parent's space
//   (anchor-aware) and, when rotation is enabled, rotation.
//
// Shapes and filters:
// - Circles and boxes, each possibly offset from the body's centre, in points (a node's
//   scale does not resize them). Mass and moment come from the shapes' densities.
//   Restitution and friction of a touching pair are the products of the two shapes' values.
// - Two shapes collide when (A.category & B.collision) && (B.category & A.collision).
//   Colliding pairs notify the contact listeners at their first touch when
//   (A.category & B.contactTest) || (B.category & A.contactTest).
// - Linear damping d (per body, 1/s): at each sub-step of length h, the velocity is first
//   multiplied by max(0, 1 − d·h), then gravity is added (v ← v·max(0, 1 − d·h) + g·h).
//   Angular velocity is not damped.
//
// Contacts: listeners run on the main thread from inside the step. A listener may remove
// nodes (and so bodies), remove shapes, change masks or velocities: removals take effect at
// the end of the current sub-step (the solver is busy during it), and a removed body or
// shape gets no further contacts. A listener returning false makes the pair pass through
// each other until they separate; true (the usual answer) lets them collide.
#include <functional>
#include <memory>
#include <vector>

#include "engine/EventDispatcher.h"
#include "engine/Geometry.h"
#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/Scene.h"

namespace engine {

class PhysicsBody;
class PhysicsWorld;
struct PhysicsInternals;

struct PhysicsMaterial {
    float density = 0.1f;
    float restitution = 0.5f;
    float friction = 0.5f;

    constexpr PhysicsMaterial() = default;
    constexpr PhysicsMaterial(float d, float r, float f) : density(d), restitution(r), friction(f) {}
};

// All bits: what a new shape collides with and belongs to.
constexpr int kPhysicsAllBits = -1;

class PhysicsShape : public Ref {
public:
    enum class Type { Circle, Box };

    ~PhysicsShape() override;

    // The owning body; nullptr once the shape has left it (at once, or at the end of the
    // sub-step when removed from inside a contact callback).
    PhysicsBody* getBody() const { return body_; }
    Type getType() const { return type_; }
    const PhysicsMaterial& getMaterial() const { return material_; }
    Vec2 getOffset() const { return offset_; }
    // Circle: the radius; box: 0.
    float getRadius() const { return radius_; }
    // Box: the size; circle: the bounding square.
    Size getSize() const { return size_; }

    // This shape's own masks (the body's setters change every shape of the body).
    void setCategoryBitmask(int bits);
    void setCollisionBitmask(int bits);
    void setContactTestBitmask(int bits);
    int getCategoryBitmask() const { return category_; }
    int getCollisionBitmask() const { return collision_; }
    int getContactTestBitmask() const { return contactTest_; }

    void setRestitution(float restitution);
    void setFriction(float friction);

private:
    friend class PhysicsBody;
    friend class PhysicsWorld;
    friend struct PhysicsInternals;
    PhysicsShape() = default;
    void applyFilter();
    // Frees the Chipmunk shape (it must be out of any space) and forgets the body.
    void detach();

    PhysicsBody* body_ = nullptr;
    void* cp_ = nullptr;  // the Chipmunk shape
    Type type_ = Type::Circle;
    PhysicsMaterial material_;
    Vec2 offset_;
    float radius_ = 0.0f;
    Size size_;
    int category_ = kPhysicsAllBits;
    int collision_ = kPhysicsAllBits;
    int contactTest_ = 0;
    bool removed_ = false;
};

class PhysicsBody : public NodePhysicsHooks {
public:
    // A dynamic body without shapes.
    static PhysicsBody* create();
    static PhysicsBody* createCircle(float radius, const PhysicsMaterial& material = PhysicsMaterial(),
                                     const Vec2& offset = Vec2());
    static PhysicsBody* createBox(const Size& size, const PhysicsMaterial& material = PhysicsMaterial(),
                                  const Vec2& offset = Vec2());
    ~PhysicsBody() override;

    // New shapes take the body's current masks. Returns the shape (owned by the body).
    PhysicsShape* addCircle(float radius, const PhysicsMaterial& material = PhysicsMaterial(),
                            const Vec2& offset = Vec2());
    PhysicsShape* addBox(const Size& size, const PhysicsMaterial& material = PhysicsMaterial(),
                         const Vec2& offset = Vec2());
    const RefVector<PhysicsShape>& getShapes() const { return shapes_; }
    // Every shape goes; inside a contact callback they leave the world after the sub-step
    // and get no further contacts meanwhile. The body stays.
    void removeAllShapes();

    // Dynamic bodies move under gravity and contacts; static ones only follow their node.
    void setDynamic(bool dynamic);
    bool isDynamic() const { return dynamic_; }
    void setGravityEnable(bool enable) { gravity_ = enable; }
    bool isGravityEnabled() const { return gravity_; }
    // Off: the body never turns (infinite moment).
    void setRotationEnable(bool enable);
    bool isRotationEnabled() const { return rotation_; }

    // On every shape, and remembered for shapes added later.
    void setCategoryBitmask(int bits);
    void setCollisionBitmask(int bits);
    void setContactTestBitmask(int bits);
    int getCategoryBitmask() const { return category_; }
    int getCollisionBitmask() const { return collision_; }
    int getContactTestBitmask() const { return contactTest_; }

    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }

    // Points per second, world space.
    void setVelocity(const Vec2& velocity);
    Vec2 getVelocity() const;
    // Radians per second, counter-clockwise.
    void setAngularVelocity(float radiansPerSecond);
    float getAngularVelocity() const;
    // 1/s, see the header comment; negative values count as 0.
    void setLinearDamping(float damping) { damping_ = damping < 0.0f ? 0.0f : damping; }
    float getLinearDamping() const { return damping_; }

    // World position of the body's centre and its angle (radians, counter-clockwise).
    Vec2 getPosition() const;
    float getAngle() const;
    // Total mass from the shapes' densities (dynamic bodies in a world; else 0).
    float getMass() const;

    Node* getNode() const { return node_; }
    // The world the body is in, or nullptr.
    PhysicsWorld* getWorld() const { return world_; }

    // ---- node hooks (called by the node tree)
    void onNodeEnter(Node* node) override;
    void onNodeExit(Node* node) override;
    void onNodeGone(Node* node) override;

private:
    friend class PhysicsWorld;
    friend class PhysicsShape;
    friend class Node;
    friend struct PhysicsInternals;
    PhysicsBody();
    PhysicsShape* addShape(PhysicsShape* shape);
    // Mass and moment after the shapes changed: positive mass for a dynamic body, an
    // infinite moment when rotation is off.
    void fixMass();
    // The world the body is physically in (removal may still be pending), or nullptr.
    PhysicsWorld* spaceWorld() const;

    void* cp_ = nullptr;  // the Chipmunk body
    RefVector<PhysicsShape> shapes_;
    Node* node_ = nullptr;
    PhysicsWorld* world_ = nullptr;
    bool dynamic_ = true;
    bool gravity_ = true;
    bool rotation_ = true;
    bool typeDirty_ = false;
    int category_ = kPhysicsAllBits;
    int collision_ = kPhysicsAllBits;
    int contactTest_ = 0;
    int tag_ = 0;
    float damping_ = 0.0f;
    // Where the node was last seen (world centre and angle), to spot moves.
    Vec2 seenCentre_;
    float seenAngle_ = 0.0f;
    bool seen_ = false;
};

class PhysicsWorld : public PhysicsWorldHooks {
public:
    ~PhysicsWorld() override;

    // Points per second squared. Default (0, -98).
    void setGravity(const Vec2& gravity);
    Vec2 getGravity() const { return gravity_; }
    // Multiplies the frame time; 0 stops the world. Default 1.
    void setSpeed(float speed) { speed_ = speed < 0.0f ? 0.0f : speed; }
    float getSpeed() const { return speed_; }
    // Equal sub-steps per frame (at least 1). Default 4.
    void setSubsteps(int substeps) { substeps_ = substeps < 1 ? 1 : substeps; }
    int getSubsteps() const { return substeps_; }
    // Solver iterations per sub-step. Default 10.
    void setIterations(int iterations);
    int getIterations() const;
    // Kept for callers that switch debug drawing; nothing is ever drawn.
    void setDebugDrawMask(int mask) { debugDrawMask_ = mask; }
    int getDebugDrawMask() const { return debugDrawMask_; }

    Scene* getScene() const { return scene_; }
    // Bodies in the world, in the order they joined.
    const std::vector<PhysicsBody*>& getBodies() const { return bodies_; }
    // True while a sub-step runs (contact callbacks see true).
    bool isLocked() const;

    // One frame: dt × speed in getSubsteps() equal sub-steps.
    void step(double dt) override;

private:
    friend class PhysicsBody;
    friend class PhysicsShape;
    friend class Scene;
    friend struct PhysicsInternals;
    explicit PhysicsWorld(Scene* scene);

    void addBody(PhysicsBody* body);
    void removeBody(PhysicsBody* body);
    // Makes the space match what the body wants (in or out, its type, its shapes).
    void reconcile(PhysicsBody* body);
    void markDirty(PhysicsBody* body);
    // Takes a shape out of the space (after the sub-step when locked) and frees it.
    void dropShape(PhysicsShape* shape);
    void flush();
    // Puts the body where its node is, when the node moved (or always with force).
    void push(PhysicsBody* body, bool force);
    // Moves a dynamic body's node to the body. `parent` remembers the last parent's world
    // transform, as most bodies of a sub-step share one parent.
    struct ParentPlacement;
    void pull(PhysicsBody* body, ParentPlacement& parent);
    bool begin(PhysicsShape* a, PhysicsShape* b);

    Scene* scene_ = nullptr;
    void* cp_ = nullptr;  // the Chipmunk space
    std::vector<PhysicsBody*> bodies_;  // retained
    RefVector<PhysicsBody> dirty_;
    RefVector<PhysicsShape> deadShapes_;
    RefVector<PhysicsBody> stepBodies_;  // the bodies of the sub-step being synced
    std::unique_ptr<ParentPlacement> placement_;
    Vec2 gravity_{0.0f, -98.0f};
    float speed_ = 1.0f;
    int substeps_ = 4;
    int debugDrawMask_ = 0;
};

// The pair of shapes that began to touch (A and B in Chipmunk's order).
class PhysicsContact {
public:
    PhysicsContact(PhysicsShape* shapeA, PhysicsShape* shapeB) : shapeA_(shapeA), shapeB_(shapeB) {}

    PhysicsShape* getShapeA() const { return shapeA_; }
    PhysicsShape* getShapeB() const { return shapeB_; }

private:
    PhysicsShape* shapeA_;
    PhysicsShape* shapeB_;
};

class ContactListener : public EventListener {
public:
    static const char* const kListenerId;
    static ContactListener* create();

    // At the first touch of a pair whose contact-test masks match. Return true to collide.
    std::function<bool(PhysicsContact&)> onContactBegin;

private:
    ContactListener();
};

}  // namespace engine
