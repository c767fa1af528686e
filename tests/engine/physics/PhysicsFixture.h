/*
 * Runs a fresh physics scene for each test on the shared scene runner, which is reset before and
 * after. Tests build nodes with the helpers, add them to the scene themselves and move time on
 * with frames(). A begin-contact listener, installed only on request, logs each contact and then
 * asks the test's handler whether the pair should collide. Call listenContacts() before the frames
 * whose contacts matter, since earlier ones are not logged.
 */
#pragma once
// Shared by the physics tests: a running physics scene, bodies on nodes, and a contact log.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "ProbeNode.h"
#include "engine/Physics.h"
#include "engine/Scene.h"
#include "engine/SceneRunner.h"

namespace phystest {

using engine::Node;
using engine::PhysicsBody;
using engine::PhysicsMaterial;
using engine::Size;
using engine::Vec2;

// Seconds per step: 40 frames make one second.
constexpr double kFrame = 0.025;
constexpr float kGravity = -1200.0f;

// Bit sets matched against the other body's: category against its collision mask for colliding,
// category against its contact-test mask for reporting.
struct Masks {
    int category;
    int collision;
    int contactTest;
};

// The game's values.
constexpr Masks kBubble{0x5, 0xA, 0x1};
constexpr Masks kWall{0xF, 0xF, 0x1};
constexpr Masks kPeg{0x13, 0x13, 0x1};
constexpr Masks kBlock{0xF, 0xF, 0x1};
constexpr Masks kJar{0x13, 0x13, 0x1};
// Lands on walls (0x4 & 0xF and 0xF & 0x8 are set) but falls through pegs and jars, as 0x4 & 0x13
// = 0. With 0x4 & 0x1 = 0 and no test bits of its own, it is not reported.
constexpr Masks kJarBonus{0x4, 0x8, 0x0};

inline void applyMasks(PhysicsBody* body, const Masks& m) {
    body->setCategoryBitmask(m.category);
    body->setCollisionBitmask(m.collision);
    body->setContactTestBitmask(m.contactTest);
}

using testsupport::Probe;

// Tags are copied at the moment of contact; the nodes are plain pointers and do not keep a node
// alive. Either body may come first, so look at the tags before using a side.
struct Contact {
    int tagA;
    int tagB;
    Node* nodeA;
    Node* nodeB;
};

class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        runner().reset();
        scene = engine::Scene::createWithPhysics();
        // A fatal failure in SetUp makes the test framework skip the test body, so tests can use
        // scene and world unchecked.
        ASSERT_NE(scene, nullptr);
        runner().run(scene);
        world = scene->getPhysicsWorld();
        ASSERT_NE(world, nullptr);
        world->setGravity(Vec2(0.0f, kGravity));
    }
    void TearDown() override { runner().reset(); }

    static engine::SceneRunner& runner() { return engine::SceneRunner::instance(); }
    static void frames(int n, double dt = kFrame) {
        for (int i = 0; i < n; ++i) runner().step(dt);
    }

    // A static box node centred at c (anchor in the middle), not yet added anywhere.
    static Node* makeStaticBox(const Vec2& c, const Size& size, const Masks& m, int tag, float restitution = 1.0f) {
        Node* node = Node::create();
        node->setAnchorPoint(Vec2(0.5f, 0.5f));
        node->setContentSize(size);
        node->setPosition(c);
        PhysicsBody* body = PhysicsBody::createBox(size, PhysicsMaterial(1.0f, restitution, 0.0f));
        body->setDynamic(false);
        body->setGravityEnable(false);
        body->setRotationEnable(false);
        applyMasks(body, m);
        body->setTag(tag);
        node->setPhysicsBody(body);
        return node;
    }

    // A dynamic ball node centred at c (anchor in the middle), not yet added anywhere.
    static Node* makeBall(const Vec2& c, float r, const Masks& m, float restitution = 0.5f, int tag = 1) {
        Node* node = Node::create();
        node->setAnchorPoint(Vec2(0.5f, 0.5f));
        // The node is as large as the circle's bounding square, so its middle anchor and position
        // match the ball's centre.
        node->setContentSize(Size(2.0f * r, 2.0f * r));
        node->setPosition(c);
        PhysicsBody* body = PhysicsBody::createCircle(r, PhysicsMaterial(1.0f, restitution, 0.0f));
        applyMasks(body, m);
        body->setTag(tag);
        node->setPhysicsBody(body);
        return node;
    }

    // Logs every reported contact; the handler (if any) decides the answer.
    engine::ContactListener* listenContacts(Node* on = nullptr) {
        auto* listener = engine::ContactListener::create();
        listener->onContactBegin = [this](engine::PhysicsContact& c) {
            PhysicsBody* a = c.getShapeA()->getBody();
            PhysicsBody* b = c.getShapeB()->getBody();
            // Logged before the handler runs, because the handler may remove the node or the
            // shapes.
            contacts.push_back({a->getTag(), b->getTag(), a->getNode(), b->getNode()});
            // True lets the pair collide, false lets it pass through; without a handler every pair
            // collides.
            return onContact ? onContact(c) : true;
        };
        // The listener is bound to a node and is heard only while that node is in the running
        // scene; the scene itself is the default.
        runner().getEventDispatcher().addContactListener(listener, on != nullptr ? on : scene);
        return listener;
    }

    // Contacts between the two body tags, in either order.
    int contactsBetween(int tagA, int tagB) const {
        int n = 0;
        for (const Contact& c : contacts) {
            // One condition for both orders, so a contact between equal tags still counts once.
            if ((c.tagA == tagA && c.tagB == tagB) || (c.tagA == tagB && c.tagB == tagA)) ++n;
        }
        return n;
    }

    engine::Scene* scene = nullptr;
    engine::PhysicsWorld* world = nullptr;
    std::vector<Contact> contacts;
    std::function<bool(engine::PhysicsContact&)> onContact;
};

}  // namespace phystest
