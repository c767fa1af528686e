/*
 * Runs a Chipmunk space in step with the scene graph: node placements go into the bodies before
 * stepping, and simulated placements go back to the nodes after each sub-step. Chipmunk takes no
 * structural changes while a space is locked, so changes made from a collision callback wait in
 * dirty_ and deadShapes_ until flush() applies them after cpSpaceStep. reconcile() brings a body's
 * presence in the space in line with its world_ field. The seen placement kept on each body
 * records the last sync, so that push() reacts only to moves made by other code.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "PhysicsInternals.h"
#include "engine/Log.h"
#include "engine/SceneRunner.h"

namespace engine {
namespace {

const char* const kTag = "physics";
constexpr double kDegreesPerRadian = 180.0 / kPi;

// atan2 of a transform's turn; the unturned case (the usual one) without the call, with
// the same result, signed zero included.
float turnOf(const AffineTransform& w) { return w.b == 0.0f && w.a > 0.0f ? w.b : std::atan2(w.b, w.a); }

// The centre of the node's content rectangle and the node's turn, both in world space.
void worldPlacement(const Node* node, Vec2& centre, float& angle) {
    AffineTransform w = node->getNodeToWorldTransform();
    const Size& size = node->getContentSize();
    centre = w.apply(Vec2(size.width * 0.5f, size.height * 0.5f));
    angle = turnOf(w);
}

}  // namespace

// Cache of one parent's world placement, so that siblings pulled in a row share one inverse and
// one walk up the tree. It is keyed by pointer alone and does not notice the parent moving: step()
// clears it before each round of pulls, and pull() clears it before moving the parent or one of
// its ancestors.
struct PhysicsWorld::ParentPlacement {
    const Node* parent = nullptr;  // null: nothing remembered
    AffineTransform toWorld;
    AffineTransform fromWorld;
    double turn = 0.0;
    // Each ancestor's own transform, parent first, for the node's world transform.
    std::vector<AffineTransform> chain;

    // The result refers to the cache itself, so a call for another parent overwrites it. p must
    // not be null; pull() asks only for nodes that have a parent.
    const ParentPlacement& of(const Node* p) {
        if (p != parent) {
            parent = p;
            toWorld = p->getNodeToWorldTransform();
            fromWorld = toWorld.inverted();
            turn = std::atan2(toWorld.b, toWorld.a);
            chain.clear();
            for (const Node* q = p; q != nullptr; q = q->getParent()) chain.push_back(q->getNodeToParentTransform());
        }
        return *this;
    }

    // As worldPlacement(node), with the ancestors' transforms taken from the chain:
    // the same products in the same order.
    void placeChild(const Node* node, Vec2& centre, float& angle) const {
        // Holds only while the cache is filled for this node's own parent. The node's own
        // transform is read afresh because pull() has just changed it. With a chain of P, then G,
        // the result is G * (P * local).
        AffineTransform w = node->getNodeToParentTransform();
        for (const AffineTransform& t : chain) w = t * w;
        const Size& size = node->getContentSize();
        centre = w.apply(Vec2(size.width * 0.5f, size.height * 0.5f));
        angle = turnOf(w);
    }
};

PhysicsWorld::PhysicsWorld(Scene* scene) : scene_(scene), placement_(new ParentPlacement) {
    cpSpace* space = cpSpaceNew();
    cp_ = space;
    cpSpaceSetUserData(space, this);
    cpSpaceSetGravity(space, toCp(gravity_));
    cpSpaceSetIterations(space, 10);
    // Bodies never fall asleep: a resting bubble must still notice a shape removed under it.
    cpSpaceSetSleepTimeThreshold(space, std::numeric_limits<double>::infinity());
    // The default handler serves pairs without a more specific one. Its userData is how the static
    // callback finds this world again, so the world must stay at its address.
    cpCollisionHandler* handler = cpSpaceAddDefaultCollisionHandler(space);
    handler->beginFunc = &PhysicsInternals::beginContact;
    handler->userData = this;
}

// Freeing a Chipmunk space does not free its bodies and shapes, so they are taken out first. A
// null world_ makes reconcile() remove the body, and only then is the reference from addBody()
// dropped, since that may destroy it. The second flush() handles whatever was queued meanwhile.
PhysicsWorld::~PhysicsWorld() {
    flush();
    std::vector<PhysicsBody*> bodies;
    bodies.swap(bodies_);
    for (PhysicsBody* body : bodies) {
        body->world_ = nullptr;
        body->seen_ = false;
        reconcile(body);
        body->release();
    }
    flush();
    cpSpaceFree(PhysicsInternals::space(this));
    cp_ = nullptr;
}

void PhysicsWorld::setGravity(const Vec2& gravity) {
    gravity_ = gravity;
    cpSpaceSetGravity(PhysicsInternals::space(this), toCp(gravity));
}

void PhysicsWorld::setIterations(int iterations) {
    // Chipmunk asserts that the count is positive, so 0 or a negative number becomes 1.
    cpSpaceSetIterations(PhysicsInternals::space(this), iterations < 1 ? 1 : iterations);
}

int PhysicsWorld::getIterations() const { return cpSpaceGetIterations(PhysicsInternals::space(this)); }

bool PhysicsWorld::isLocked() const { return cpSpaceIsLocked(PhysicsInternals::space(this)) != cpFalse; }

// ---- membership

void PhysicsWorld::addBody(PhysicsBody* body) {
    if (body == nullptr || body->world_ == this) return;
    // A body belongs to one world at a time; the old one gives up its entry and its reference
    // first.
    if (body->world_ != nullptr) body->world_->removeBody(body);
    body->world_ = this;
    body->retain();
    bodies_.push_back(body);
    // Forced, so the body stands at its node before its shapes enter the space, even if the
    // remembered placement looks current.
    push(body, true);
    if (isLocked()) {
        markDirty(body);
    } else {
        reconcile(body);
    }
}

void PhysicsWorld::removeBody(PhysicsBody* body) {
    if (body == nullptr || body->world_ != this) return;
    // Cleared before anything else: reconcile() then sees the body as unwanted, and begin() turns
    // down its contacts at once, even while a locked space still holds it.
    body->world_ = nullptr;
    body->seen_ = false;
    bodies_.erase(std::remove(bodies_.begin(), bodies_.end(), body), bodies_.end());
    if (isLocked()) {
        markDirty(body);  // keeps it alive until the sub-step is over
    } else {
        reconcile(body);
    }
    body->release();
}

void PhysicsWorld::markDirty(PhysicsBody* body) {
    // One entry is enough however often the body changes, because reconcile() looks at the final
    // state: a body removed and added again within one callback simply stays in the space.
    if (!dirty_.contains(body)) dirty_.pushBack(body);
}

// Needs an unlocked space. Removal, type change and adding come in that order, and each step tests
// the present state, so a repeated call does no harm.
void PhysicsWorld::reconcile(PhysicsBody* body) {
    cpSpace* space = PhysicsInternals::space(this);
    cpBody* b = PhysicsInternals::body(body);
    cpSpace* holder = cpBodyGetSpace(b);
    if (holder != nullptr && holder != space) {
        logError(kTag, "a body cannot be in two physics worlds; it stays in the first");
        return;
    }
    bool wanted = body->world_ == this;
    bool in = holder == space;
    // A type change also takes a wanted body out; the code below puts it back. The shapes refer to
    // the body and leave before it.
    if (in && (!wanted || body->typeDirty_)) {
        for (PhysicsShape* shape : body->shapes_) {
            cpShape* s = PhysicsInternals::shape(shape);
            if (s != nullptr && cpShapeGetSpace(s) == space) cpSpaceRemoveShape(space, s);
        }
        cpSpaceRemoveBody(space, b);
        in = false;
    }
    if (body->typeDirty_) {
        body->typeDirty_ = false;
        // cpBodySetType overwrites mass and moment, with infinity for a static body, so fixMass()
        // has to come after it.
        cpBodySetType(b, body->dynamic_ ? CP_BODY_TYPE_DYNAMIC : CP_BODY_TYPE_STATIC);
        body->fixMass();
    }
    if (!wanted) return;
    if (!in) cpSpaceAddBody(space, b);
    for (PhysicsShape* shape : body->shapes_) {
        cpShape* s = PhysicsInternals::shape(shape);
        // Shapes already in a space are passed over, as Chipmunk aborts on adding one twice. For a
        // body that was in the space all along, this adds just its new shapes.
        if (s != nullptr && cpShapeGetSpace(s) == nullptr) cpSpaceAddShape(space, s);
    }
    // Stepping does not refresh the index entries of static shapes, so they are brought up to date
    // here.
    if (!body->dynamic_) cpSpaceReindexShapesForBody(space, b);
}

void PhysicsWorld::dropShape(PhysicsShape* shape) {
    cpSpace* space = PhysicsInternals::space(this);
    // While locked, the shape is only queued, and flush() later does the same removal and detach.
    if (isLocked()) {
        if (!deadShapes_.contains(shape)) deadShapes_.pushBack(shape);
        return;
    }
    cpShape* s = PhysicsInternals::shape(shape);
    if (s != nullptr && cpShapeGetSpace(s) == space) cpSpaceRemoveShape(space, s);
    shape->detach();
}

void PhysicsWorld::flush() {
    cpSpace* space = PhysicsInternals::space(this);
    while (!deadShapes_.empty() || !dirty_.empty()) {
        // Both lists are copied and cleared before the work, so entries queued while it runs land
        // in the empty lists and are taken by the next round. Call this only while the space is
        // unlocked.
        RefVector<PhysicsShape> shapes = deadShapes_;
        deadShapes_.clear();
        for (PhysicsShape* shape : shapes) {
            cpShape* s = PhysicsInternals::shape(shape);
            if (s != nullptr && cpShapeGetSpace(s) == space) cpSpaceRemoveShape(space, s);
            shape->detach();
        }
        RefVector<PhysicsBody> bodies = dirty_;
        dirty_.clear();
        for (PhysicsBody* body : bodies) reconcile(body);
    }
}

// ---- node sync

void PhysicsWorld::push(PhysicsBody* body, bool force) {
    Node* node = body->node_;
    if (node == nullptr) return;
    Vec2 centre;
    float angle = 0.0f;
    worldPlacement(node, centre, angle);
    // An unmoved node leaves its body alone; writing the placement back would round the body's
    // double position to the node's float.
    if (!force && body->seen_ && centre == body->seenCentre_ && angle == body->seenAngle_) return;
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(angle)) {
        // Chipmunk aborts on a non-finite position; the body stays where it was.
        if (!body->seen_ || std::isfinite(body->seenCentre_.x)) {
            logError(kTag, "node \"%s\" has no finite world position; its body is not moved",
                     node->getName().c_str());
        }
        // Storing the bad placement stops the message from repeating while x stays non-finite. A
        // NaN never equals itself, so it gets past the unchanged test on every step.
        body->seenCentre_ = centre;
        body->seenAngle_ = angle;
        body->seen_ = true;
        return;
    }
    body->seenCentre_ = centre;
    body->seenAngle_ = angle;
    body->seen_ = true;
    cpBody* b = PhysicsInternals::body(body);
    cpBodySetAngle(b, angle);
    cpBodySetPosition(b, toCp(centre));
    cpSpace* space = PhysicsInternals::space(this);
    // Dynamic shapes are updated by the next step, static ones only on request. If the body is not
    // in the space yet, reconcile() reindexes it when it is added.
    if (!body->dynamic_ && cpBodyGetSpace(b) == space && !isLocked()) cpSpaceReindexShapesForBody(space, b);
}


void PhysicsWorld::pull(PhysicsBody* body, ParentPlacement& placement) {
    Node* node = body->node_;
    if (node == nullptr || !body->dynamic_) return;
    cpBody* b = PhysicsInternals::body(body);
    // dynamic_ can run ahead of the Chipmunk body until reconcile() applies a pending type change,
    // so both are checked.
    if (cpBodyGetType(b) != CP_BODY_TYPE_DYNAMIC) return;
    Vec2 target = fromCp(cpBodyGetPosition(b));
    Node* parent = node->getParent();
    // Moving the remembered parent or one of its ancestors moves the parent.
    if (placement.parent != nullptr && !node->getChildren().empty()) {
        // Only a node with children can be an ancestor of the remembered parent, so leaf nodes
        // skip this walk.
        for (const Node* q = placement.parent; q != nullptr; q = q->getParent()) {
            if (q == node) {
                placement.parent = nullptr;
                break;
            }
        }
    }
    if (parent != nullptr) {
        const ParentPlacement& parentWorld = placement.of(parent);
        if (body->rotation_) {
            // The node's rotation is local, in degrees and of opposite sign. A body at 0.5 rad
            // under a parent turned by 0.2 leaves 0.3 rad, which gives about -17.2 degrees.
            double local = cpBodyGetAngle(b) - parentWorld.turn;
            node->setRotation(static_cast<float>(-local * kDegreesPerRadian));
        }
        target = parentWorld.fromWorld.apply(target);
    } else if (body->rotation_) {
        node->setRotation(static_cast<float>(-cpBodyGetAngle(b) * kDegreesPerRadian));
    }
    // Move the node so that its content centre (not its anchor) lands on the body.
    const Size& size = node->getContentSize();
    // Read after setRotation(), because turning the node about its anchor moves the centre. With
    // the centre at (50, 20), the target at (53, 18) and the position at (10, 10), the node goes
    // to (13, 8).
    Vec2 centreInParent = node->getNodeToParentTransform().apply(Vec2(size.width * 0.5f, size.height * 0.5f));
    node->setPosition(node->getPosition() + (target - centreInParent));
    // What the node looks like now, so that only later moves by others get pushed.
    if (parent != nullptr) {
        // push() compares these values for equality, so they must come from the same arithmetic it
        // uses, or the node would seem moved by someone else.
        placement.placeChild(node, body->seenCentre_, body->seenAngle_);
    } else {
        worldPlacement(node, body->seenCentre_, body->seenAngle_);
    }
    body->seen_ = true;
}

// ---- stepping

void PhysicsWorld::step(double dt) {
    // Written as negated comparisons so that NaN is refused along with zero and negative values.
    if (!(dt > 0.0) || !(speed_ > 0.0f)) return;
    cpSpace* space = PhysicsInternals::space(this);
    // With dt 0.016, speed 2 and 4 sub-steps, each sub-step advances 0.008.
    double h = dt * static_cast<double>(speed_) / substeps_;
    // Snapshots: node code run by the sync may add or remove bodies.
    RefVector<PhysicsBody>& bodies = stepBodies_;
    bodies.clear();
    for (PhysicsBody* body : bodies_) bodies.pushBack(body);
    for (PhysicsBody* body : bodies) {
        // A body removed since the snapshot is kept alive by it but no longer belongs here.
        if (body->world_ == this) push(body, false);
    }
    for (int i = 0; i < substeps_; ++i) {
        cpSpaceStep(space, h);
        // Changes queued by contact callbacks take effect before the placements are read back.
        flush();
        bodies.clear();
        for (PhysicsBody* body : bodies_) bodies.pushBack(body);
        // Only the pulls move nodes until the next sub-step's contacts.
        ParentPlacement& placement = *placement_;
        placement.parent = nullptr;
        for (PhysicsBody* body : bodies) {
            if (body->world_ == this) pull(body, placement);
        }
    }
    // Lets go of the references, so removed bodies are not held until the next step.
    bodies.clear();
}

// ---- contacts

bool PhysicsWorld::begin(PhysicsShape* a, PhysicsShape* b) {
    // A locked space may still report shapes that have been removed, so the wrapper's own state
    // decides.
    auto gone = [this](const PhysicsShape* s) {
        return s == nullptr || s->removed_ || s->body_ == nullptr || s->body_->world_ != this;
    };
    // False makes Chipmunk ignore the pair until the shapes separate.
    if (gone(a) || gone(b)) return false;
    // One direction is enough: category 2 on a and contact test 6 on b share bit 2, whatever b's
    // category is.
    bool notify = (a->category_ & b->contactTest_) != 0 || (b->category_ & a->contactTest_) != 0;
    if (!notify) return true;
    EventDispatcher& events = SceneRunner::instance().getEventDispatcher();
    if (events.listenerCount(ContactListener::kListenerId) == 0) return true;
    // Held for the listeners, which may remove the bodies' nodes.
    RefPtr<PhysicsShape> keepA(a);
    RefPtr<PhysicsShape> keepB(b);
    RefPtr<PhysicsBody> keepBodyA(a->body_);
    RefPtr<PhysicsBody> keepBodyB(b->body_);
    PhysicsContact contact(a, b);
    bool collide = true;
    events.visitListeners(ContactListener::kListenerId, [&](EventListener* listener) {
        // A pair removed by an earlier listener is not reported again.
        if (gone(a) || gone(b)) return true;
        auto* contactListener = static_cast<ContactListener*>(listener);
        if (!contactListener->onContactBegin) return false;
        auto callback = contactListener->onContactBegin;  // the listener may replace it
        // Never set back to true, so one refusal outweighs the other listeners' consent.
        if (!callback(contact)) collide = false;
        return false;
    });
    // The last listener called may itself have removed one of the two.
    if (gone(a) || gone(b)) return false;
    return collide;
}

cpBool PhysicsInternals::beginContact(cpArbiter* arbiter, cpSpace*, cpDataPointer data) {
    auto* world = static_cast<PhysicsWorld*>(data);
    cpShape* a = nullptr;
    cpShape* b = nullptr;
    cpArbiterGetShapes(arbiter, &a, &b);
    // A shape without user data yields null, which begin() answers with false.
    auto* shapeA = static_cast<PhysicsShape*>(cpShapeGetUserData(a));
    auto* shapeB = static_cast<PhysicsShape*>(cpShapeGetUserData(b));
    return world->begin(shapeA, shapeB) ? cpTrue : cpFalse;
}

}  // namespace engine
