/*
 * Counts references and deletes an object when its last one is released. The autorelease pool
 * postpones a release until the next drain, so a factory can return an object that its caller may
 * still retain. The pool holds plain pointers, with pooled_ counting an object's entries, and
 * forget strips those entries whenever an object dies early.
 */
#include "engine/Ref.h"

#include <string>

#include "engine/CoreLog.h"

namespace engine {
namespace {

std::vector<Ref*>& pool() {
    static std::vector<Ref*>* objects = new std::vector<Ref*>();  // outlives static destructors
    return *objects;
}

std::vector<Ref*>* g_draining = nullptr;  // the batch a drain is releasing

}  // namespace

Ref::~Ref() {
    if (pooled_ > 0) {
        // Deleted by hand while the pool still held it: forget it so the drain is safe.
        coreLog(3, "ref", "object destroyed while still in the autorelease pool");
        AutoreleasePool::forget(this);
    }
}

void Ref::retain() {
    // While the destructor runs, retain and release do nothing, so a temporary reference taken
    // there cannot delete the object a second time.
    if (dying_) return;
    ++count_;
}

void Ref::release() {
    if (dying_) return;
    if (count_ == 0) {
        coreLog(3, "ref", "release of an object without references");
        return;
    }
    if (--count_ == 0) {
        if (pooled_ > 0) {
            coreLog(3, "ref", "last reference released while the autorelease pool still holds one");
            AutoreleasePool::forget(this);
        }
        dying_ = true;
        delete this;
    }
}

Ref* Ref::autorelease() {
    AutoreleasePool::add(this);
    return this;
}

// An object may be added repeatedly, and each entry stands for one release: two autorelease calls
// give pooled_ 2 and two releases in the drain.
void AutoreleasePool::add(Ref* object) {
    if (object == nullptr) return;
    ++object->pooled_;
    pool().push_back(object);
}

void AutoreleasePool::drain() {
    auto& objects = pool();
    // Destructors may autorelease more objects: they are released by this drain too.
    while (!objects.empty()) {
        std::vector<Ref*> batch;
        // Emptying the pool first lets destructors push new entries without disturbing the vector
        // being walked; the outer loop picks those up.
        batch.swap(objects);
        std::vector<Ref*>* outer = g_draining;
        g_draining = &batch;
        for (std::size_t i = 0; i < batch.size(); ++i) {
            Ref* object = batch[i];
            if (object == nullptr) continue;
            // Must come before release, which would otherwise take this entry for one still
            // pending and log a warning.
            --object->pooled_;
            object->release();
        }
        g_draining = outer;
    }
}

// Entries already moved into a draining batch are not counted.
std::size_t AutoreleasePool::getPendingCount() { return pool().size(); }


bool AutoreleasePool::contains(const Ref* object) {
    for (Ref* p : pool()) {
        if (p == object) return true;
    }
    return false;
}

void AutoreleasePool::forget(Ref* object) {
    auto& objects = pool();
    for (std::size_t i = 0; i < objects.size();) {
        if (objects[i] == object) {
            objects.erase(objects.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    if (g_draining != nullptr) {
        for (Ref*& p : *g_draining) {
            // Nulled rather than erased, because drain is walking this batch by index.
            if (p == object) p = nullptr;
        }
    }
    object->pooled_ = 0;
}

Integer* Integer::create(int value) {
    auto* object = new Integer(value);
    object->autorelease();
    return object;
}

}  // namespace engine
