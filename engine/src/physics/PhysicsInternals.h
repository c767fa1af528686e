#pragma once
// Shared between the physics sources: Chipmunk access to the wrapper's private parts.
#include <chipmunk/chipmunk.h>

#include "engine/Physics.h"

namespace engine {

struct PhysicsInternals {
    static cpBody* body(const PhysicsBody* b) { return static_cast<cpBody*>(b->cp_); }
    static cpShape* shape(const PhysicsShape* s) { return static_cast<cpShape*>(s->cp_); }
    static cpSpace* space(const PhysicsWorld* w) { return static_cast<cpSpace*>(w->cp_); }

    // Per-body gravity switch and linear damping on top of Chipmunk's integration.
    static void velocityUpdate(cpBody* cpb, cpVect gravity, cpFloat damping, cpFloat dt);
    // The default collision handler's begin: contact-test masks and the listeners.
    static cpBool beginContact(cpArbiter* arbiter, cpSpace* space, cpDataPointer data);
};

inline cpVect toCp(const Vec2& v) { return cpv(static_cast<cpFloat>(v.x), static_cast<cpFloat>(v.y)); }
inline Vec2 fromCp(cpVect v) { return Vec2(static_cast<float>(v.x), static_cast<float>(v.y)); }
inline cpBitmask toBits(int bits) { return static_cast<cpBitmask>(static_cast<unsigned int>(bits)); }

}  // namespace engine
