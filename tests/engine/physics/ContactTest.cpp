// Contact listeners: when they run, and what they may do from inside the step.
#include "PhysicsFixture.h"

namespace phystest {
namespace {

TEST_F(PhysicsTest, BallFallingIntoStaticBoxNotifiesOnce) {
    listenContacts();
    Node* jar = makeStaticBox(Vec2(360, 100), Size(200, 40), kJar, 3);
    jar->setTag(2);  // the jar index lives on the node
    scene->addChild(jar);
    Node* ball = makeBall(Vec2(360, 500), 34, kBubble, 0.0f);
    scene->addChild(ball);

    frames(120);  // falls, lands and rests

    ASSERT_EQ(contacts.size(), 1u);
    const Contact& c = contacts[0];
    Node* jarNode = c.tagA == 3 ? c.nodeA : c.nodeB;
    Node* ballNode = c.tagA == 1 ? c.nodeA : c.nodeB;
    EXPECT_EQ(jarNode, jar);
    EXPECT_EQ(jarNode->getTag(), 2);
    EXPECT_EQ(ballNode, ball);
    EXPECT_NEAR(ball->getPositionY(), 120.0f + 34.0f, 1.0f);
}

// The jar catch: the listener removes the bubble's node while the world is stepping.
// The bubble lands on the seam of two jars, so both begin in the same sub-step.
TEST_F(PhysicsTest, ListenerMayRemoveTheBubbleInsideTheStep) {
    listenContacts();
    scene->addChild(makeStaticBox(Vec2(310, 100), Size(100, 40), kJar, 3));
    scene->addChild(makeStaticBox(Vec2(410, 100), Size(100, 40), kJar, 3));
    bool dead = false;
    Probe* ball = Probe::create([&dead] { dead = true; });
    ball->setAnchorPoint(Vec2(0.5f, 0.5f));
    ball->setContentSize(Size(40, 40));
    ball->setPosition(360, 400);
    PhysicsBody* body = PhysicsBody::createCircle(20, PhysicsMaterial(1, 0.5f, 0));
    applyMasks(body, kBubble);
    body->setTag(1);
    ball->setPhysicsBody(body);
    scene->addChild(ball);
    ASSERT_EQ(world->getBodies().size(), 3u);

    bool lockedInside = false;
    bool leftAtOnce = false;
    onContact = [&](engine::PhysicsContact& c) {
        PhysicsBody* a = c.getShapeA()->getBody();
        PhysicsBody* b = c.getShapeB()->getBody();
        PhysicsBody* bubble = a->getTag() == 1 ? a : b;
        lockedInside = world->isLocked();
        Node* node = bubble->getNode();
        if (node != nullptr && node->getParent() != nullptr) node->removeFromParent();
        leftAtOnce = bubble->getWorld() == nullptr;
        return true;
    };
    // A second listener never hears of the removed bubble.
    int second = 0;
    auto* other = engine::ContactListener::create();
    other->onContactBegin = [&second](engine::PhysicsContact&) {
        ++second;
        return true;
    };
    runner().getEventDispatcher().addContactListener(other, 10);

    frames(40);

    EXPECT_EQ(contactsBetween(1, 3), 1);
    EXPECT_EQ(second, 0);
    EXPECT_TRUE(lockedInside);
    EXPECT_TRUE(leftAtOnce);
    EXPECT_TRUE(dead);
    EXPECT_EQ(world->getBodies().size(), 2u);
}

TEST_F(PhysicsTest, RemoveAllShapesBetweenFramesAndInsideTheStep) {
    listenContacts();
    // A peg whose shapes go between frames, and a jar whose shapes go at its first contact.
    Node* peg = makeStaticBox(Vec2(200, 300), Size(100, 20), kPeg, 2);
    Node* jar = makeStaticBox(Vec2(520, 300), Size(100, 20), kJar, 3);
    scene->addChild(peg);
    scene->addChild(jar);
    Node* onPeg = makeBall(Vec2(200, 400), 20, kBubble, 0.0f);
    Node* onJar = makeBall(Vec2(520, 400), 20, kBubble, 0.0f);
    scene->addChild(onPeg);
    scene->addChild(onJar);
    engine::RefPtr<engine::PhysicsShape> jarShape(jar->getPhysicsBody()->getShapes().at(0));
    onContact = [&](engine::PhysicsContact& c) {
        PhysicsBody* a = c.getShapeA()->getBody();
        PhysicsBody* b = c.getShapeB()->getBody();
        PhysicsBody* other = a->getTag() == 1 ? b : a;
        if (other->getTag() == 3) other->removeAllShapes();
        return true;
    };

    frames(30);
    EXPECT_NEAR(onPeg->getPositionY(), 330.0f, 1.0f) << "resting on the peg";
    EXPECT_TRUE(jar->getPhysicsBody()->getShapes().empty());
    EXPECT_EQ(jarShape->getBody(), nullptr);
    EXPECT_LT(onJar->getPositionY(), 250.0f) << "the jar's shapes went at the first touch";

    peg->getPhysicsBody()->removeAllShapes();
    frames(20);
    EXPECT_LT(onPeg->getPositionY(), 250.0f);
    // The bodies stay; shapes may be added again.
    EXPECT_EQ(world->getBodies().size(), 4u);
    peg->getPhysicsBody()->addBox(Size(100, 20), PhysicsMaterial(1, 1, 0));
    Node* again = makeBall(Vec2(200, 400), 20, kBubble, 0.0f);
    scene->addChild(again);
    frames(30);
    EXPECT_NEAR(again->getPositionY(), 330.0f, 1.0f);
}

TEST_F(PhysicsTest, ListenerReturningFalseLetsThePairPass) {
    listenContacts();
    onContact = [](engine::PhysicsContact&) { return false; };
    scene->addChild(makeStaticBox(Vec2(360, 200), Size(300, 20), kJar, 3));
    Node* ball = makeBall(Vec2(360, 400), 20, kBubble);
    scene->addChild(ball);
    frames(40);
    EXPECT_EQ(contactsBetween(1, 3), 1);
    EXPECT_LT(ball->getPositionY(), 100.0f);
}

// A listener on a node: paused while the node is outside the running scene, gone with its
// clean-up.
TEST_F(PhysicsTest, ListenerFollowsItsNode) {
    Node* holder = Node::create();
    engine::RefPtr<Node> keep(holder);
    listenContacts(holder);  // not in the scene yet
    scene->addChild(makeStaticBox(Vec2(200, 200), Size(100, 20), kJar, 3));
    scene->addChild(makeBall(Vec2(200, 300), 20, kBubble, 0.0f));
    frames(20);
    EXPECT_TRUE(contacts.empty());

    scene->addChild(holder);
    scene->addChild(makeStaticBox(Vec2(500, 200), Size(100, 20), kJar, 3));
    scene->addChild(makeBall(Vec2(500, 300), 20, kBubble, 0.0f));
    frames(20);
    EXPECT_EQ(contactsBetween(1, 3), 1);

    holder->removeFromParent();  // with clean-up
    EXPECT_EQ(runner().getEventDispatcher().listenerCount(engine::ContactListener::kListenerId), 0u);
}

}  // namespace
}  // namespace phystest
