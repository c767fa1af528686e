/*
 * Implements the scene tree: child lists, transforms, inherited look, and the life cycle that ties
 * a node to its actions, timers and listeners. A parent holds a counted reference to each child,
 * while the child points back with a plain pointer. Those actions, timers and listeners live in
 * the SceneRunner's managers under the node's address, so cleanup and the destructor must withdraw
 * them. Entering resumes them and exiting pauses them, without discarding any. Overridable hooks
 * may change the tree, so loops that call them walk a copy of the children.
 */
#include "engine/Node.h"

#include <cmath>

#include "engine/Action.h"
#include "engine/CoreLog.h"
#include "engine/Scene.h"
#include "engine/SceneRunner.h"
#include "SceneGraphVersion.h"

namespace engine {
namespace {

const char* const kTag = "node";
// Shared by all nodes and only ever increased, it gives siblings with equal z a definite order.
uint64_t g_arrival = 0;
// Increased on tree and z-order changes; the event dispatcher compares it to see whether a cached
// listener order still holds.
uint64_t g_graphVersion = 0;

SceneRunner& runner() { return SceneRunner::instance(); }

// Treats 255 as full strength and rounds down: 255 leaves the other value unchanged, and 128 with
// 128 gives 64.
uint8_t mix(uint8_t own, uint8_t parent) { return static_cast<uint8_t>(static_cast<unsigned>(own) * parent / 255u); }

}  // namespace

namespace detail {

uint64_t sceneGraphVersion() { return g_graphVersion; }
void sceneGraphChanged() { ++g_graphVersion; }

}  // namespace detail

Node::Node() = default;

Node::~Node() {
    // Everything that refers to this node by address goes with it.
    if (physicsBody_ != nullptr) {
        NodePhysicsHooks* body = physicsBody_;
        // The field is cleared before the callback so that nothing reached from it finds the body
        // through this node. The node's own reference is released last.
        physicsBody_ = nullptr;
        body->onNodeGone(this);
        body->release();
    }
    SceneRunner& r = runner();
    r.getActionManager().removeAllActionsFromTarget(this);
    r.getScheduler().unscheduleAll(this);
    r.getEventDispatcher().removeListenersForTarget(this);
    if (!children_.empty()) detail::sceneGraphChanged();
    // Children held elsewhere outlive this node, so their back pointers must be cleared before the
    // list lets go of them.
    for (Node* child : children_) child->parent_ = nullptr;
    children_.clear();
}

Node* Node::create() { return createAutoreleased<Node>(); }

bool Node::init() { return true; }

// ---- children

namespace {

bool canAdopt(const Node* parent, const Node* child) {
    if (child == nullptr) {
        coreLog(3, kTag, "addChild: the child is null");
        return false;
    }
    if (child->getParent() != nullptr) {
        coreLog(3, kTag, "addChild: child already has a parent (name \"" + child->getName() + "\")");
        return false;
    }
    // Starts at the parent itself, so adding a node to itself is refused too. If A holds B and has
    // no parent, B.addChild(A) passes the test above but meets A on this walk; accepting it would
    // make upward loops endless.
    for (const Node* p = parent; p != nullptr; p = p->getParent()) {
        if (p == child) {
            coreLog(3, kTag, "addChild: a node cannot become its own descendant (name \"" + child->getName() + "\")");
            return false;
        }
    }
    return true;
}

}  // namespace

void Node::addChild(Node* child) {
    if (!canAdopt(this, child)) return;
    // Without a z argument the child keeps the order it already has.
    insertChild(child, child->localZ_);
}

void Node::addChild(Node* child, int localZOrder) {
    if (!canAdopt(this, child)) return;
    insertChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    if (!canAdopt(this, child)) return;
    // Set only after the check, so a refused child is left unchanged; the name overload does the
    // same.
    child->tag_ = tag;
    insertChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    if (!canAdopt(this, child)) return;
    child->name_ = name;
    insertChild(child, localZOrder);
}

void Node::insertChild(Node* child, int localZOrder) {
    children_.pushBack(child);
    child->parent_ = this;
    child->localZ_ = localZOrder;
    // A new number on each insertion places a re-added child after its siblings of equal z.
    child->arrival_ = ++g_arrival;
    // Sorting waits for the next getChildren, so adding many children costs one sort.
    childrenDirty_ = true;
    detail::sceneGraphChanged();
    // Comes last because onEnter may run overridden code, which must find the parent link and list
    // complete. Under a parent that is not running, the child enters later with it.
    if (running_) child->onEnter();
}

void Node::removeChild(Node* child, bool cleanup) {
    // A node that belongs to another parent is ignored, not taken from it.
    if (child == nullptr || child->parent_ != this) return;
    detachChild(child, cleanup);
}

void Node::detachChild(Node* child, bool cleanup) {
    // Held until the end of the call, so that overridden onExit/cleanup may touch the tree.
    RefPtr<Node> keep(child);
    // Exit and cleanup run while the child is still attached, so overrides can reach the parent
    // and the scene.
    if (child->running_) child->onExit();
    if (cleanup) child->cleanup();
    if (child->parent_ != this) return;  // already taken out by one of the above
    child->parent_ = nullptr;
    children_.eraseObject(child);
    detail::sceneGraphChanged();
}

void Node::removeChildByTag(int tag, bool cleanup) {
    // Removes the first match in z order; further children with the same tag stay.
    if (Node* child = getChildByTag(tag)) removeChild(child, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (Node* child = getChildByName(name)) removeChild(child, cleanup);
}

void Node::removeAllChildren() { removeAllChildrenWithCleanup(true); }

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    RefVector<Node> snapshot = getChildren();
    for (Node* child : snapshot) {
        // An earlier child's onExit or cleanup may have removed this one already. The same test is
        // repeated below, after this child's own hooks.
        if (child->parent_ != this) continue;
        if (child->running_) child->onExit();
        if (cleanup) child->cleanup();
        if (child->parent_ != this) continue;
        child->parent_ = nullptr;
        children_.eraseObject(child);
        detail::sceneGraphChanged();
    }
    // The snapshot's references go here, in child order.
}

void Node::removeFromParent() { removeFromParentAndCleanup(true); }

void Node::removeFromParentAndCleanup(bool cleanup) {
    // The parent may hold the last reference, so this node may be gone when the call returns.
    if (parent_ != nullptr) parent_->removeChild(this, cleanup);
}

// Works on a const node because order is a detail of storage; callers see the sorted list through
// getChildren.
void Node::sortChildren() const {
    if (!childrenDirty_) return;
    children_.stableSort([](const Node* a, const Node* b) {
        if (a->localZ_ != b->localZ_) return a->localZ_ < b->localZ_;
        // Equal z falls back to order of arrival, which is also drawing order.
        return a->arrival_ < b->arrival_;
    });
    childrenDirty_ = false;
}

const RefVector<Node>& Node::getChildren() const {
    sortChildren();
    // This is the live list, not a copy. A loop whose body can add or remove children must copy it
    // first.
    return children_;
}

Node* Node::getChildByName(const std::string& name) const {
    for (Node* child : getChildren()) {
        if (child->name_ == name) return child;
    }
    return nullptr;
}

Node* Node::getChildByTag(int tag) const {
    for (Node* child : getChildren()) {
        if (child->tag_ == tag) return child;
    }
    return nullptr;
}

Node* Node::findChildByName(const std::string& name) const {
    for (Node* child : getChildren()) {
        if (child->name_ == name) return child;
        // Searches depth first: a match deep below the first child wins over a direct child that
        // comes second.
        if (Node* found = child->findChildByName(name)) return found;
    }
    return nullptr;
}

Scene* Node::getScene() const {
    const Node* root = this;
    while (root->parent_ != nullptr) root = root->parent_;
    // Null when the topmost node is not a Scene, as in a detached subtree.
    return dynamic_cast<Scene*>(const_cast<Node*>(root));
}

void Node::setLocalZOrder(int z) {
    if (z == localZ_) return;
    localZ_ = z;
    if (parent_ != nullptr) {
        // The order is kept by the parent, so it is the parent's list that needs sorting again.
        parent_->childrenDirty_ = true;
        detail::sceneGraphChanged();
    }
}

// ---- geometry and look

void Node::setPosition(const Vec2& position) { position_ = position; }

void Node::setScale(float sx, float sy) {
    scaleX_ = sx;
    scaleY_ = sy;
}

bool Node::isVisibleInTree() const {
    for (const Node* n = this; n != nullptr; n = n->parent_) {
        // One hidden ancestor is enough to hide the node.
        if (!n->visible_) return false;
    }
    return true;
}

uint8_t Node::getDisplayedOpacity() const {
    // The parent's flag decides. Where it is off, the climb stops and ancestors further up have no
    // effect either.
    if (parent_ == nullptr || !parent_->cascadeOpacity_) return opacity_;
    return mix(opacity_, parent_->getDisplayedOpacity());
}

Color3B Node::getDisplayedColor() const {
    if (parent_ == nullptr || !parent_->cascadeColor_) return color_;
    // The parent's displayed color already includes its own ancestors, so one mix per channel is
    // enough.
    Color3B p = parent_->getDisplayedColor();
    return Color3B(mix(color_.r, p.r), mix(color_.g, p.g), mix(color_.b, p.b));
}

AffineTransform Node::getNodeToParentTransform() const {
    float cs = 1.0f;
    float sn = 0.0f;
    if (rotation_ != 0.0f) {
        double r = degreesToRadians(rotation_);
        cs = static_cast<float>(std::cos(r));
        sn = static_cast<float>(std::sin(r));
    }
    AffineTransform t;
    // Scale is applied before rotation, and positive degrees turn clockwise, matching
    // AffineTransform::rotationClockwise.
    t.a = cs * scaleX_;
    t.b = -sn * scaleX_;
    t.c = sn * scaleY_;
    t.d = cs * scaleY_;
    Vec2 ap = getAnchorPointInPoints();
    // Chosen so that the anchor point lands exactly on the position. At position (100, 50) with
    // scale 2, no rotation and anchor (10, 10), the translation is (80, 30), and the anchor maps
    // back to (100, 50).
    t.tx = position_.x - (t.a * ap.x + t.c * ap.y);
    t.ty = position_.y - (t.b * ap.x + t.d * ap.y);
    return t;
}

// With a scale of 0 there is no inverse, and inverted() returns a default transform.
AffineTransform Node::getParentToNodeTransform() const { return getNodeToParentTransform().inverted(); }

AffineTransform Node::getNodeToWorldTransform() const {
    AffineTransform t = getNodeToParentTransform();
    // Ancestors multiply from the left, so the node's own transform is applied first and the
    // root's last.
    for (const Node* p = parent_; p != nullptr; p = p->parent_) t = p->getNodeToParentTransform() * t;
    return t;
}

AffineTransform Node::getWorldToNodeTransform() const { return getNodeToWorldTransform().inverted(); }

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const { return getNodeToWorldTransform().apply(nodePoint); }

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const { return getWorldToNodeTransform().apply(worldPoint); }

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    // The point is given relative to the anchor; adding the anchor turns it into ordinary node
    // coordinates.
    return convertToWorldSpace(nodePoint + getAnchorPointInPoints());
}

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    return convertToNodeSpace(worldPoint) - getAnchorPointInPoints();
}

Rect Node::getBoundingBox() const {
    // The result is in the parent's coordinates, covers this node's own size without its children,
    // and grows when the node is rotated.
    return getNodeToParentTransform().apply(Rect(0.0f, 0.0f, size_.width, size_.height));
}

// ---- actions

Action* Node::runAction(Action* action) {
    if (action == nullptr) {
        coreLog(3, kTag, "runAction: the action is null");
        return nullptr;
    }
    // On a node that is not running a new entry starts paused, and onEnter resumes it.
    runner().getActionManager().addAction(action, this, !running_);
    return action;
}

void Node::stopAllActions() { runner().getActionManager().removeAllActionsFromTarget(this); }

void Node::stopAction(Action* action) {
    // An action that belongs to another node is left running.
    if (action != nullptr && action->getOriginalTarget() == this) runner().getActionManager().removeAction(action);
}

void Node::stopActionsByTag(int tag) { runner().getActionManager().removeActionsByTag(tag, this); }

Action* Node::getActionByTag(int tag) const { return runner().getActionManager().getActionByTag(tag, this); }

std::size_t Node::getNumberOfRunningActions() const {
    return runner().getActionManager().getNumberOfRunningActionsInTarget(this);
}

// ---- scheduling

void Node::scheduleUpdate() {
    runner().getScheduler().scheduleUpdate(
        this,
        [this](float dt) {
            // The lambda captures a plain pointer, valid because the destructor unschedules
            // everything under this address. A counted capture would keep the node alive for as
            // long as it is scheduled. This reference covers just the call, in which update may
            // remove the node.
            RefPtr<Node> keep(this);
            update(dt);
        },
        !running_);
}

void Node::unscheduleUpdate() { runner().getScheduler().unscheduleUpdate(this); }

bool Node::isUpdateScheduled() const { return runner().getScheduler().isUpdateScheduled(const_cast<Node*>(this)); }

void Node::update(float) {}

void Node::schedule(std::function<void(float)> callback, float interval, const std::string& key) {
    // An empty function is dropped here, since calling it later would throw.
    if (!callback) return;
    runner().getScheduler().schedule(
        [this, cb = std::move(callback)](float dt) {
            // The callback may remove the node from its parent, so it is held until the callback
            // returns.
            RefPtr<Node> keep(this);
            cb(dt);
        },
        this, interval, !running_, key);
}

void Node::scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key) {
    if (!callback) return;
    runner().getScheduler().scheduleOnce(
        [this, cb = std::move(callback)](float dt) {
            // Held for the call, as in schedule.
            RefPtr<Node> keep(this);
            cb(dt);
        },
        this, delay, !running_, key);
}

void Node::unschedule(const std::string& key) { runner().getScheduler().unschedule(key, this); }

bool Node::isScheduled(const std::string& key) const {
    return runner().getScheduler().isScheduled(key, const_cast<Node*>(this));
}

void Node::unscheduleAllCallbacks() { runner().getScheduler().unscheduleAll(this); }

// ---- life cycle

void Node::onEnter() {
    // Running first: children added by the children's onEnter enter through addChild.
    running_ = true;
    // Lifts the pause given to actions, timers and listeners that were attached while the node was
    // not running.
    resume();
    if (physicsBody_ != nullptr) physicsBody_->onNodeEnter(this);
    RefVector<Node> snapshot = getChildren();
    for (Node* child : snapshot) {
        // Hooks of earlier siblings may have removed this child, entered it already, or taken this
        // node out of the running tree; each case must be skipped to avoid a wrong or second
        // onEnter.
        if (child->parent_ == this && !child->running_ && running_) child->onEnter();
    }
}

void Node::onExit() {
    // Cleared first, so a child added during the exit does not enter.
    running_ = false;
    // Pausing keeps everything registered: a node removed without cleanup carries on where it
    // stopped when it is added again.
    pause();
    if (physicsBody_ != nullptr) physicsBody_->onNodeExit(this);
    RefVector<Node> snapshot = getChildren();
    for (Node* child : snapshot) {
        // The mirror of the test in onEnter, which keeps a child from exiting twice.
        if (child->parent_ == this && child->running_ && !running_) child->onExit();
    }
}

void Node::cleanup() {
    // Cleanup discards what onExit merely pauses. It covers the whole subtree but leaves parent
    // links and the running state as they are.
    stopAllActions();
    unscheduleAllCallbacks();
    runner().getEventDispatcher().removeListenersForTarget(this);
    RefVector<Node> snapshot = getChildren();
    for (Node* child : snapshot) child->cleanup();
}

void Node::pause() {
    SceneRunner& r = runner();
    r.getActionManager().pauseTarget(this);
    r.getScheduler().pauseTarget(this);
    r.getEventDispatcher().pauseListenersForTarget(this);
}

void Node::resume() {
    SceneRunner& r = runner();
    r.getActionManager().resumeTarget(this);
    r.getScheduler().resumeTarget(this);
    r.getEventDispatcher().resumeListenersForTarget(this);
}

}  // namespace engine
