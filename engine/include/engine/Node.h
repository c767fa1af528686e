#pragma once
// The scene-graph node: tree, transform, look, actions and timers.
//
// Node space has its origin at the lower-left corner of the content rectangle.
// node-to-parent = translate(position) · rotate(-rotation, clockwise degrees) · scale
//                  · translate(-anchor × content size)
// Actions, timers, updates and event listeners of a node wait while the node is outside
// the running scene: onEnter resumes them, onExit pauses them.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/Geometry.h"
#include "engine/Ref.h"

namespace engine {

class Action;
class Scene;
class Node;
class PhysicsBody;

// What the node tree tells the physics body attached to a node. The physics library
// implements it (engine/Physics.h), so the core does not depend on that library.
class NodePhysicsHooks : public Ref {
public:
    // The node entered the running scene.
    virtual void onNodeEnter(Node* node) = 0;
    // The node left the running scene (removed, with or without clean-up, or its scene ended).
    virtual void onNodeExit(Node* node) = 0;
    // The node is being destroyed or drops the body.
    virtual void onNodeGone(Node* node) = 0;

protected:
    NodePhysicsHooks() = default;
};

class Node : public Ref {
public:
    static constexpr int kInvalidTag = -1;

    static Node* create();
    virtual bool init();
    ~Node() override;

    // ---- children
    // Refused (logged) when the child is null, already has a parent, or is this node
    // or one of its ancestors.
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    // The child is released at once, so it dies here when nothing else holds it.
    // With clean-up its subtree's actions, timers and listeners are dropped; without,
    // they are only paused and go on once the child is in the running scene again.
    virtual void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeChildByName(const std::string& name, bool cleanup = true);
    void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    void removeFromParent();
    void removeFromParentAndCleanup(bool cleanup);

    // Virtual so that a container widget can answer for the children it holds inside.
    virtual Node* getChildByName(const std::string& name) const;
    virtual Node* getChildByTag(int tag) const;
    // Depth-first, pre-order: a child, then its subtree, then the next child.
    Node* findChildByName(const std::string& name) const;
    // Sorted by local z-order, then by order of insertion.
    const RefVector<Node>& getChildren() const;
    std::size_t getChildrenCount() const { return children_.size(); }
    Node* getParent() const { return parent_; }
    // The scene at the root of this node's tree, or nullptr.
    Scene* getScene() const;

    // ---- identity
    void setName(const std::string& name) { name_ = name; }
    const std::string& getName() const { return name_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }
    void setLocalZOrder(int z);
    int getLocalZOrder() const { return localZ_; }
    void setUserData(void* data) { userData_ = data; }
    void* getUserData() const { return userData_; }

    // ---- geometry
    virtual void setPosition(const Vec2& position);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return position_; }
    void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
    void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    virtual void setAnchorPoint(const Vec2& anchor) { anchor_ = anchor; }
    const Vec2& getAnchorPoint() const { return anchor_; }
    // Anchor in points: anchor × content size.
    Vec2 getAnchorPointInPoints() const { return {anchor_.x * size_.width, anchor_.y * size_.height}; }
    virtual void setContentSize(const Size& size) { size_ = size; }
    const Size& getContentSize() const { return size_; }
    void setScale(float scale) { setScale(scale, scale); }
    void setScale(float sx, float sy);
    void setScaleX(float sx) { setScale(sx, scaleY_); }
    void setScaleY(float sy) { setScale(scaleX_, sy); }
    float getScale() const { return scaleX_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    // Degrees, clockwise.
    virtual void setRotation(float degrees) { rotation_ = degrees; }
    float getRotation() const { return rotation_; }

    // ---- look
    // The node's own flag; isVisibleInTree() also looks at the ancestors.
    virtual void setVisible(bool visible) { visible_ = visible; }
    bool isVisible() const { return visible_; }
    bool isVisibleInTree() const;
    virtual void setOpacity(uint8_t opacity) { opacity_ = opacity; }
    uint8_t getOpacity() const { return opacity_; }
    // Own opacity times the parent's displayed opacity when the parent cascades.
    uint8_t getDisplayedOpacity() const;
    void setCascadeOpacityEnabled(bool enabled) { cascadeOpacity_ = enabled; }
    bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }
    virtual void setColor(const Color3B& color) { color_ = color; }
    const Color3B& getColor() const { return color_; }
    Color3B getDisplayedColor() const;
    void setCascadeColorEnabled(bool enabled) { cascadeColor_ = enabled; }
    bool isCascadeColorEnabled() const { return cascadeColor_; }

    // ---- transforms
    AffineTransform getNodeToParentTransform() const;
    AffineTransform getParentToNodeTransform() const;
    AffineTransform getNodeToWorldTransform() const;
    AffineTransform getWorldToNodeTransform() const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    // The same, with node points measured from the anchor point.
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    // The content rectangle in the parent's space.
    Rect getBoundingBox() const;

    // ---- actions
    // The first step comes with the next frame's action pass. Returns the action.
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    // Stops every action carrying the tag.
    void stopActionsByTag(int tag);
    // A running (not finished) action with the tag, or nullptr.
    Action* getActionByTag(int tag) const;
    std::size_t getNumberOfRunningActions() const;

    // ---- scheduling (callbacks keep the node alive while they run)
    void scheduleUpdate();
    void unscheduleUpdate();
    bool isUpdateScheduled() const;
    virtual void update(float dt);
    // Every interval seconds (0: every frame), dt = the interval (the frame time for 0).
    // Scheduling a key again replaces its callback and interval.
    void schedule(std::function<void(float)> callback, float interval, const std::string& key);
    // Once, after delay seconds.
    void scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    // Every timer and the per-frame update.
    void unscheduleAllCallbacks();

    // ---- life cycle
    virtual void onEnter();
    virtual void onExit();
    bool isRunning() const { return running_; }
    // Stops actions, timers and listeners of the whole subtree.
    virtual void cleanup();
    // Pause or resume this node's actions, timers and listeners (not the children's).
    void pause();
    void resume();

    // ---- physics (defined by the physics library, engine/Physics.h)
    // Retains the body, which leaves any node it had; a body the node had before is
    // dropped; nullptr just drops it. The body is in the world while the node is in the
    // running physics scene.
    void setPhysicsBody(PhysicsBody* body);
    PhysicsBody* getPhysicsBody() const;

    // Public so that createAutoreleased<T>() works for subclasses; prefer create().
    Node();

private:
    void insertChild(Node* child, int localZOrder);
    void detachChild(Node* child, bool cleanup);
    void sortChildren() const;

    Node* parent_ = nullptr;
    mutable RefVector<Node> children_;
    mutable bool childrenDirty_ = false;
    uint64_t arrival_ = 0;

    std::string name_;
    int tag_ = kInvalidTag;
    int localZ_ = 0;
    void* userData_ = nullptr;

    Vec2 position_;
    Vec2 anchor_;
    Size size_;
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    float rotation_ = 0.0f;

    bool visible_ = true;
    uint8_t opacity_ = 255;
    bool cascadeOpacity_ = false;
    Color3B color_ = Color3B::white();
    bool cascadeColor_ = false;

    bool running_ = false;
    NodePhysicsHooks* physicsBody_ = nullptr;  // retained
};

}  // namespace engine
