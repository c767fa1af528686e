// The core classes' physics members, defined here so that the core never links Chipmunk.
#include <new>

#include "engine/Physics.h"

namespace engine {

// ---- Node

void Node::setPhysicsBody(PhysicsBody* body) {
    // Also covers clearing a node that has no body.
    if (body == getPhysicsBody()) return;
    // Taking the body from its former node releases that node's reference, which may be the last;
    // this one carries it over to the new node.
    RefPtr<PhysicsBody> keep(body);
    if (body != nullptr && body->node_ != nullptr) body->node_->setPhysicsBody(nullptr);
    if (physicsBody_ != nullptr) {
        NodePhysicsHooks* old = physicsBody_;
        // Cleared before the hook, so that anything the hook reaches already sees a node without a
        // body. The release comes last because the hook still needs the object.
        physicsBody_ = nullptr;
        old->onNodeGone(this);
        old->release();
    }
    if (body == nullptr) return;
    body->retain();
    physicsBody_ = body;
    body->node_ = this;
    // A node that is already running will not enter again for this, so the body is told now and
    // can join the scene's world.
    if (running_) body->onNodeEnter(this);
}

PhysicsBody* Node::getPhysicsBody() const { return static_cast<PhysicsBody*>(physicsBody_); }

// ---- Scene

Scene* Scene::createWithPhysics() {
    auto* scene = new (std::nothrow) Scene();
    if (scene != nullptr && scene->initWithPhysics()) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

bool Scene::initWithPhysics() {
    // The world is made only after the base setup succeeded; on failure createWithPhysics()
    // deletes the scene and returns null.
    if (!Scene::init()) return false;
    physicsWorld_.reset(new PhysicsWorld(this));
    return true;
}

PhysicsWorld* Scene::getPhysicsWorld() const { return static_cast<PhysicsWorld*>(physicsWorld_.get()); }

// ---- contact listeners

const char* const ContactListener::kListenerId = "__physics_contact";

ContactListener::ContactListener() : EventListener(kListenerId) {}

ContactListener* ContactListener::create() {
    auto* listener = new (std::nothrow) ContactListener();
    if (listener != nullptr) listener->autorelease();
    return listener;
}

void EventDispatcher::addContactListener(ContactListener* listener, Node* node) {
    addListenerWithSceneGraphPriority(listener, node);
}

void EventDispatcher::addContactListener(ContactListener* listener, int fixedPriority) {
    addListenerWithFixedPriority(listener, fixedPriority);
}

}  // namespace engine
