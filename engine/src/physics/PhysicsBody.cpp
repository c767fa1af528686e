/*
 * Wraps Chipmunk bodies and shapes in reference-counted engine objects. A PhysicsBody creates its
 * cpBody when constructed and holds its shapes; addCircle() and addBox() build a cpShape and pass
 * it to addShape(), which ties it to the body. The node hooks put the body into the scene's world
 * and take it out again. While the body is in a space, changes to its shapes or type go through
 * that world, and are only marked when the space is locked. Mass and moment come from fixMass(),
 * not from Chipmunk.
 */
#include <cmath>
#include <limits>
#include <new>

#include "PhysicsInternals.h"
#include "engine/Log.h"

namespace engine {
namespace {

const char* const kTag = "physics";

bool positiveFinite(float v) { return std::isfinite(v) && v > 0.0f; }

}  // namespace

// ---- PhysicsShape

PhysicsShape::~PhysicsShape() { detach(); }

// Clearing cp_ makes a second call harmless, as when the destructor follows an earlier detach. A
// shape that someone still holds stays usable as plain data, and its setters then skip Chipmunk.
void PhysicsShape::detach() {
    if (cpShape* s = PhysicsInternals::shape(this)) {
        // Never freed while in a space: the body or the world holds the shape until then.
        cpShapeFree(s);
        cp_ = nullptr;
    }
    body_ = nullptr;
}

void PhysicsShape::applyFilter() {
    if (cpShape* s = PhysicsInternals::shape(this)) {
        // Chipmunk's own rule is the two-way test: both category/mask pairs must overlap.
        cpShapeSetFilter(s, cpShapeFilterNew(CP_NO_GROUP, toBits(category_), toBits(collision_)));
    }
}

void PhysicsShape::setCategoryBitmask(int bits) {
    category_ = bits;
    applyFilter();
}

void PhysicsShape::setCollisionBitmask(int bits) {
    collision_ = bits;
    applyFilter();
}

// Only stored: it has no part in the filter given to Chipmunk.
void PhysicsShape::setContactTestBitmask(int bits) { contactTest_ = bits; }

void PhysicsShape::setRestitution(float restitution) {
    material_.restitution = restitution;
    if (cpShape* s = PhysicsInternals::shape(this)) cpShapeSetElasticity(s, restitution);
}

void PhysicsShape::setFriction(float friction) {
    material_.friction = friction;
    if (cpShape* s = PhysicsInternals::shape(this)) cpShapeSetFriction(s, friction);
}

// ---- PhysicsBody

PhysicsBody::PhysicsBody() {
    // The cpBody starts out dynamic with no mass; fixMass() below finds no shapes and gives it a
    // mass of 1.
    cpBody* b = cpBodyNew(0.0, 0.0);
    cp_ = b;
    // The way back from Chipmunk to this object, used by velocityUpdate().
    cpBodySetUserData(b, this);
    cpBodySetVelocityUpdateFunc(b, &PhysicsInternals::velocityUpdate);
    fixMass();
}

PhysicsBody::~PhysicsBody() {
    // Out of every space by now: a world retains the bodies it holds.
    for (PhysicsShape* shape : shapes_) shape->detach();
    // The shapes are detached before the cpBody is freed, because each cpShape refers to it. A
    // shape retained elsewhere outlives the body with a null body_.
    shapes_.clear();
    if (cpBody* b = PhysicsInternals::body(this)) cpBodyFree(b);
    cp_ = nullptr;
}

PhysicsBody* PhysicsBody::create() {
    auto* body = new (std::nothrow) PhysicsBody();
    if (body != nullptr) body->autorelease();
    return body;
}

PhysicsBody* PhysicsBody::createCircle(float radius, const PhysicsMaterial& material, const Vec2& offset) {
    PhysicsBody* body = create();
    // With a bad radius the caller still gets a body, just one without a shape.
    if (body != nullptr) body->addCircle(radius, material, offset);
    return body;
}

PhysicsBody* PhysicsBody::createBox(const Size& size, const PhysicsMaterial& material, const Vec2& offset) {
    PhysicsBody* body = create();
    if (body != nullptr) body->addBox(size, material, offset);
    return body;
}

PhysicsShape* PhysicsBody::addCircle(float radius, const PhysicsMaterial& material, const Vec2& offset) {
    if (!positiveFinite(radius)) {
        logError(kTag, "addCircle: radius %g is not a positive number; no shape added", static_cast<double>(radius));
        return nullptr;
    }
    auto* shape = new PhysicsShape();
    shape->type_ = PhysicsShape::Type::Circle;
    shape->radius_ = radius;
    // The bounding square: radius 5 gives 10 x 10.
    shape->size_ = Size(2.0f * radius, 2.0f * radius);
    shape->offset_ = offset;
    shape->material_ = material;
    shape->cp_ = cpCircleShapeNew(PhysicsInternals::body(this), radius, toCp(offset));
    return addShape(shape);
}

PhysicsShape* PhysicsBody::addBox(const Size& size, const PhysicsMaterial& material, const Vec2& offset) {
    if (!positiveFinite(size.width) || !positiveFinite(size.height)) {
        logError(kTag, "addBox: size %g x %g is not positive; no shape added", static_cast<double>(size.width),
                 static_cast<double>(size.height));
        return nullptr;
    }
    auto* shape = new PhysicsShape();
    shape->type_ = PhysicsShape::Type::Box;
    shape->size_ = size;
    shape->offset_ = offset;
    shape->material_ = material;
    // The box is centred on the offset: 10 x 4 at (3, 0) spans x from -2 to 8 and y from -2 to 2.
    cpFloat hw = size.width * 0.5;
    cpFloat hh = size.height * 0.5;
    cpBB box = cpBBNew(offset.x - hw, offset.y - hh, offset.x + hw, offset.y + hh);
    shape->cp_ = cpBoxShapeNew2(PhysicsInternals::body(this), box, 0.0);
    return addShape(shape);
}

// Expects cp_ to be set already. The shape takes over the body's current masks, so masks set on
// the body earlier also hold for shapes added later.
PhysicsShape* PhysicsBody::addShape(PhysicsShape* shape) {
    cpShape* s = PhysicsInternals::shape(shape);
    shape->body_ = this;
    shape->category_ = category_;
    shape->collision_ = collision_;
    shape->contactTest_ = contactTest_;
    cpShapeSetUserData(s, shape);
    cpShapeSetElasticity(s, shape->material_.restitution);
    cpShapeSetFriction(s, shape->material_.friction);
    shape->applyFilter();
    shapes_.pushBack(shape);
    shape->release();  // the body's reference is the only one
    fixMass();
    if (PhysicsWorld* w = spaceWorld()) {
        // Chipmunk does not allow changes to a locked space, so the body is only marked then.
        if (w->isLocked()) {
            w->markDirty(this);
        } else {
            w->reconcile(this);
        }
    }
    return shape;
}

void PhysicsBody::removeAllShapes() {
    if (shapes_.empty()) return;
    // The copy holds references, so clearing shapes_ does not destroy a shape whose cpShape is
    // still in the space.
    RefVector<PhysicsShape> old = shapes_;
    shapes_.clear();
    PhysicsWorld* w = spaceWorld();
    for (PhysicsShape* shape : old) {
        shape->removed_ = true;
        cpShape* s = PhysicsInternals::shape(shape);
        // A shape that is in a space is handed to the world, since it must leave the space before
        // it can be freed; the others are freed at once.
        if (w != nullptr && s != nullptr && cpShapeGetSpace(s) != nullptr) {
            w->dropShape(shape);
        } else {
            shape->detach();
        }
    }
    fixMass();
}

void PhysicsBody::setDynamic(bool dynamic) {
    if (dynamic == dynamic_) return;
    dynamic_ = dynamic;
    if (PhysicsWorld* w = spaceWorld()) {
        // Chipmunk changes the type of a body only outside its space.
        typeDirty_ = true;
        if (w->isLocked()) {
            w->markDirty(this);
        } else {
            w->reconcile(this);
        }
        // On this path the cpBody's type is left to the world, and so is the mass that goes with
        // it.
        return;
    }
    // The type comes first, because fixMass() does nothing for a body that is not dynamic.
    cpBodySetType(PhysicsInternals::body(this), dynamic_ ? CP_BODY_TYPE_DYNAMIC : CP_BODY_TYPE_STATIC);
    fixMass();
}

void PhysicsBody::setRotationEnable(bool enable) {
    if (enable == rotation_) return;
    rotation_ = enable;
    // The infinite moment set by fixMass() stops torques from changing the spin but would not end
    // a spin already there.
    if (!enable && dynamic_) cpBodySetAngularVelocity(PhysicsInternals::body(this), 0.0);
    fixMass();
}

void PhysicsBody::fixMass() {
    cpBody* b = PhysicsInternals::body(this);
    if (b == nullptr || cpBodyGetType(b) != CP_BODY_TYPE_DYNAMIC) return;
    // Mass, centre of gravity and moment from the shapes' densities, computed here rather
    // than by Chipmunk so that they do not depend on the body being in a space.
    double mass = 0.0;
    double momentAtOrigin = 0.0;
    cpVect weighted = cpvzero;
    for (PhysicsShape* shape : shapes_) {
        double density = shape->material_.density;
        // Written this way round so that NaN is skipped too. A shape without density adds no mass
        // but stays on the body.
        if (!(density > 0.0)) continue;
        double m = 0.0;
        double i = 0.0;
        cpVect centre = toCp(shape->offset_);
        if (shape->type_ == PhysicsShape::Type::Circle) {
            m = density * cpAreaForCircle(0.0, shape->radius_);
            // The moment is taken about the body's origin, offset included, so that the shapes'
            // moments can simply be added up.
            i = cpMomentForCircle(m, 0.0, shape->radius_, centre);
        } else {
            double w = shape->size_.width;
            double h = shape->size_.height;
            m = density * w * h;
            i = cpMomentForBox2(m, cpBBNewForExtents(centre, w * 0.5, h * 0.5));
        }
        mass += m;
        momentAtOrigin += i;
        weighted = cpvadd(weighted, cpvmult(centre, m));
    }
    cpVect position = cpBodyGetPosition(b);
    if (mass > 0.0 && std::isfinite(mass)) {
        cpVect cog = cpvmult(weighted, 1.0 / mass);
        // Moves the moment from the origin to the centre of gravity. Two 2 x 2 boxes of density 1
        // at x 0 and 4 have mass 8 and centre x 2; 69.33 about the origin minus 8 * 4 leaves
        // 37.33.
        double moment = momentAtOrigin - mass * cpvlengthsq(cog);
        // Rounding can leave zero or less, so a positive moment is put in its place.
        if (!(moment > 0.0)) moment = mass;
        cpBodySetMass(b, mass);
        cpBodySetMoment(b, rotation_ ? moment : std::numeric_limits<double>::infinity());
        cpBodySetCenterOfGravity(b, cog);
    } else {
        // A dynamic body needs a positive mass to be integrated at all.
        cpBodySetMass(b, 1.0);
        cpBodySetMoment(b, rotation_ ? 1.0 : std::numeric_limits<double>::infinity());
        cpBodySetCenterOfGravity(b, cpvzero);
    }
    // Chipmunk keeps the centre of gravity where it was; keep the body's origin instead.
    cpBodySetPosition(b, position);
}

PhysicsWorld* PhysicsBody::spaceWorld() const {
    // Goes by the space the cpBody is really in, not by world_. It relies on the space's user data
    // being the PhysicsWorld.
    cpSpace* space = cpBodyGetSpace(PhysicsInternals::body(this));
    return space != nullptr ? static_cast<PhysicsWorld*>(cpSpaceGetUserData(space)) : nullptr;
}

void PhysicsBody::setCategoryBitmask(int bits) {
    category_ = bits;
    // Overwrites masks that were set on single shapes before.
    for (PhysicsShape* shape : shapes_) shape->setCategoryBitmask(bits);
}

void PhysicsBody::setCollisionBitmask(int bits) {
    collision_ = bits;
    for (PhysicsShape* shape : shapes_) shape->setCollisionBitmask(bits);
}

void PhysicsBody::setContactTestBitmask(int bits) {
    contactTest_ = bits;
    for (PhysicsShape* shape : shapes_) shape->setContactTestBitmask(bits);
}

void PhysicsBody::setVelocity(const Vec2& velocity) {
    // A static body with a velocity would act as a conveyor in Chipmunk's solver.
    cpBody* b = PhysicsInternals::body(this);
    if (!std::isfinite(velocity.x) || !std::isfinite(velocity.y)) {
        logError(kTag, "setVelocity: the velocity is not finite; ignored");
        return;
    }
    if (cpBodyGetType(b) == CP_BODY_TYPE_DYNAMIC) cpBodySetVelocity(b, toCp(velocity));
}

Vec2 PhysicsBody::getVelocity() const { return fromCp(cpBodyGetVelocity(PhysicsInternals::body(this))); }

void PhysicsBody::setAngularVelocity(float radiansPerSecond) {
    cpBody* b = PhysicsInternals::body(this);
    // Ignored without a message for a static body or one whose rotation is off.
    if (cpBodyGetType(b) == CP_BODY_TYPE_DYNAMIC && rotation_) cpBodySetAngularVelocity(b, radiansPerSecond);
}

float PhysicsBody::getAngularVelocity() const {
    return static_cast<float>(cpBodyGetAngularVelocity(PhysicsInternals::body(this)));
}

Vec2 PhysicsBody::getPosition() const { return fromCp(cpBodyGetPosition(PhysicsInternals::body(this))); }

float PhysicsBody::getAngle() const { return static_cast<float>(cpBodyGetAngle(PhysicsInternals::body(this))); }

float PhysicsBody::getMass() const {
    cpBody* b = PhysicsInternals::body(this);
    // Chipmunk keeps a static body's mass as infinite; callers get 0 instead.
    if (cpBodyGetType(b) != CP_BODY_TYPE_DYNAMIC) return 0.0f;
    return static_cast<float>(cpBodyGetMass(b));
}

// ---- node hooks

void PhysicsBody::onNodeEnter(Node* node) {
    // A call from a node this body no longer belongs to is ignored.
    if (node != node_) return;
    Scene* scene = node->getScene();
    PhysicsWorld* world = scene != nullptr ? scene->getPhysicsWorld() : nullptr;
    // Without a scene, or in one made without physics, the body simply stays out of any world.
    if (world != nullptr) world->addBody(this);
}

void PhysicsBody::onNodeExit(Node* node) {
    if (node != node_) return;
    if (world_ != nullptr) world_->removeBody(this);
}

void PhysicsBody::onNodeGone(Node* node) {
    if (node != node_) return;
    // The body leaves its world while node_ is still set; only then is the link cut.
    if (world_ != nullptr) world_->removeBody(this);
    node_ = nullptr;
}

// ---- Chipmunk callbacks

void PhysicsInternals::velocityUpdate(cpBody* cpb, cpVect gravity, cpFloat damping, cpFloat dt) {
    if (auto* body = static_cast<PhysicsBody*>(cpBodyGetUserData(cpb))) {
        if (body->damping_ > 0.0f) {
            // The body's own damping slows only the linear velocity, on top of the space's
            // damping. At dt 1/60, damping 6 gives a factor of 0.9; damping 120 would give -1 and
            // is held at 0, so the body stops instead of reversing.
            double factor = 1.0 - static_cast<double>(body->damping_) * dt;
            if (factor < 0.0) factor = 0.0;
            cpBodySetVelocity(cpb, cpvmult(cpBodyGetVelocity(cpb), factor));
        }
        // Only this body's copy of gravity is zeroed; applied forces still act in the update
        // below.
        if (!body->gravity_) gravity = cpvzero;
    }
    cpBodyUpdateVelocity(cpb, gravity, damping, dt);
}

}  // namespace engine
