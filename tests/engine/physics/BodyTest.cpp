// Bodies on nodes: placement, sync both ways, life cycle, materials and stepping.
#include <cmath>
#include <limits>

#include "PhysicsFixture.h"
#include "engine/Log.h"

namespace phystest {
namespace {

constexpr float kPi = 3.14159265f;

// ---- placement at the content centre

struct PlacementCase {
    const char* name;
    Vec2 anchor;
    Vec2 position;
    float rotation;
    Vec2 parentPosition;
    float parentRotation;
    Vec2 expectedCentre;
    float expectedAngle;  // radians, counter-clockwise
};

const PlacementCase kPlacementCases[] = {
    {"anchor_origin", {0, 0}, {100, 200}, 0, {0, 0}, 0, {120, 230}, 0},
    {"anchor_middle", {0.5f, 0.5f}, {100, 200}, 0, {0, 0}, 0, {100, 200}, 0},
    {"anchor_top_right", {1, 1}, {100, 200}, 0, {0, 0}, 0, {80, 170}, 0},
    {"parent_offset", {0, 0}, {0, 0}, 0, {50, 60}, 0, {70, 90}, 0},
    // Clockwise 90 degrees: the local (20, 30) centre goes to (30, -20).
    {"parent_turned", {0, 0}, {0, 0}, 0, {50, 60}, 90, {80, 40}, -kPi / 2},
    {"node_turned", {0.5f, 0.5f}, {100, 200}, 30, {0, 0}, 0, {100, 200}, -kPi / 6},
};

class PlacementTest : public PhysicsTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(PlacementTest, BodySitsAtTheWorldCentreOfTheContent) {
    const PlacementCase& c = GetParam();
    Node* parent = Node::create();
    parent->setPosition(c.parentPosition);
    parent->setRotation(c.parentRotation);
    Node* node = Node::create();
    node->setContentSize(Size(40, 60));
    node->setAnchorPoint(c.anchor);
    node->setPosition(c.position);
    node->setRotation(c.rotation);
    PhysicsBody* body = PhysicsBody::createBox(Size(40, 60), PhysicsMaterial(1, 1, 0));
    body->setDynamic(false);
    node->setPhysicsBody(body);
    parent->addChild(node);
    scene->addChild(parent);

    EXPECT_NEAR(body->getPosition().x, c.expectedCentre.x, 1e-3f);
    EXPECT_NEAR(body->getPosition().y, c.expectedCentre.y, 1e-3f);
    EXPECT_NEAR(body->getAngle(), c.expectedAngle, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Nodes, PlacementTest, ::testing::ValuesIn(kPlacementCases),
                         [](const ::testing::TestParamInfo<PlacementCase>& p) { return p.param.name; });

// The play field's walls: a W x H node at the origin, boxes 10 x 2H offset by ±(W/2 + 5),
// so they stand just outside the screen's edges.
TEST_F(PhysicsTest, WallsStandJustOutsideTheScreen) {
    const float w = 720, h = 1280;
    PhysicsBody* walls = PhysicsBody::create();
    walls->addBox(Size(10, 2 * h), PhysicsMaterial(1, 1, 0), Vec2(-(w / 2 + 5), 0));
    walls->addBox(Size(10, 2 * h), PhysicsMaterial(1, 1, 0), Vec2(w / 2 + 5, 0));
    walls->setDynamic(false);
    applyMasks(walls, kWall);
    walls->setTag(4);
    Node* node = Node::create();
    node->setContentSize(Size(w, h));
    node->setPhysicsBody(walls);
    EXPECT_EQ(walls->getWorld(), nullptr);  // made before the node is in a scene
    scene->addChild(node);
    ASSERT_EQ(walls->getWorld(), world);
    EXPECT_EQ(walls->getPosition(), Vec2(w / 2, h / 2));

    world->setGravity(Vec2());
    listenContacts();
    Node* left = makeBall(Vec2(60, 640), 20, kBubble, 1.0f);
    Node* right = makeBall(Vec2(w - 60, 640), 20, kBubble, 1.0f);
    scene->addChild(left);
    scene->addChild(right);
    left->getPhysicsBody()->setVelocity(Vec2(-600, 0));
    right->getPhysicsBody()->setVelocity(Vec2(600, 0));
    float minLeft = 1e9f, maxRight = -1e9f;
    for (int i = 0; i < 20; ++i) {
        frames(1);
        minLeft = std::fmin(minLeft, left->getPositionX());
        maxRight = std::fmax(maxRight, right->getPositionX());
    }
    // Turned back at the screen edges (x = 0 and x = W): never past them, and close to
    // them (frames end a few points after the turn).
    EXPECT_GT(minLeft, 19.0f);
    EXPECT_LT(minLeft, 36.0f);
    EXPECT_LT(maxRight, w - 19.0f);
    EXPECT_GT(maxRight, w - 36.0f);
    EXPECT_GT(left->getPhysicsBody()->getVelocity().x, 0.0f);
    EXPECT_LT(right->getPhysicsBody()->getVelocity().x, 0.0f);
    EXPECT_EQ(contactsBetween(1, 4), 2);
}

// ---- dynamic bodies move their nodes

TEST_F(PhysicsTest, DynamicBodyMovesItsNodeInTheParentsSpace) {
    world->setGravity(Vec2());
    Node* parent = Node::create();
    parent->setPosition(100, 50);
    scene->addChild(parent);
    Node* node = Node::create();  // anchor (0, 0): the position is the lower-left corner
    node->setContentSize(Size(40, 40));
    node->setPosition(200, 500);
    PhysicsBody* body = PhysicsBody::createCircle(20, PhysicsMaterial(1, 0, 0));
    node->setPhysicsBody(body);
    parent->addChild(node);
    EXPECT_NEAR(body->getPosition().x, 320.0f, 1e-3f);
    EXPECT_NEAR(body->getPosition().y, 570.0f, 1e-3f);

    body->setVelocity(Vec2(40, 0));
    body->setAngularVelocity(kPi / 2);
    frames(40);  // one second

    EXPECT_NEAR(body->getPosition().x, 360.0f, 1e-3f);
    EXPECT_NEAR(node->getRotation(), -90.0f, 1e-3f);
    // The content centre is on the body, whatever the anchor and the turn.
    Vec2 centre = node->convertToWorldSpace(Vec2(20, 20));
    EXPECT_NEAR(centre.x, 360.0f, 1e-3f);
    EXPECT_NEAR(centre.y, 570.0f, 1e-3f);
}

TEST_F(PhysicsTest, RotationOffKeepsTheNodeUpright) {
    Node* ball = makeBall(Vec2(300, 400), 20, kBubble, 0.0f);
    PhysicsBody* body = ball->getPhysicsBody();
    body->setRotationEnable(false);
    body->setAngularVelocity(3.0f);
    // Lands on a corner, which would spin a free ball.
    scene->addChild(makeStaticBox(Vec2(330, 200), Size(40, 20), kBlock, 2));
    scene->addChild(ball);
    frames(60);
    EXPECT_EQ(ball->getRotation(), 0.0f);
    EXPECT_EQ(body->getAngularVelocity(), 0.0f);
}

// Nodes moved by the game take their bodies along, static or dynamic, also through an
// ancestor.
TEST_F(PhysicsTest, BodiesFollowNodesMovedByTheGame) {
    Node* board = Node::create();
    scene->addChild(board);
    Node* peg = makeStaticBox(Vec2(360, 200), Size(100, 20), kPeg, 2);
    board->addChild(peg);
    frames(1);
    peg->setPosition(100, 200);
    Node* missed = makeBall(Vec2(360, 400), 20, kBubble, 0.0f);
    Node* caught = makeBall(Vec2(100, 400), 20, kBubble, 0.0f);
    board->addChild(missed);
    board->addChild(caught);
    frames(40);
    EXPECT_LT(missed->getPositionY(), 100.0f);
    EXPECT_NEAR(caught->getPositionY(), 230.0f, 1.0f);

    // The board scrolls: the peg's body goes with it, and so does the ball lying on it.
    board->setPosition(0, 300);
    frames(10);
    EXPECT_NEAR(peg->getPhysicsBody()->getPosition().y, 500.0f, 1e-3f);
    EXPECT_NEAR(caught->getPhysicsBody()->getPosition().y, 530.0f, 1.0f);
    EXPECT_NEAR(caught->getPositionY(), 230.0f, 1.0f);

    // A dynamic node placed by hand.
    caught->setPosition(600, 900);
    frames(1);
    EXPECT_NEAR(caught->getPhysicsBody()->getPosition().x, 600.0f, 1e-3f);
    EXPECT_LT(caught->getPhysicsBody()->getPosition().y, 1200.0f);
    EXPECT_GT(caught->getPhysicsBody()->getPosition().y, 1190.0f);
}

// ---- life cycle

TEST_F(PhysicsTest, BodyIsInTheWorldWhileItsNodeIsInTheScene) {
    Node* layer = Node::create();
    engine::RefPtr<Node> keepLayer(layer);
    Node* peg = makeStaticBox(Vec2(360, 200), Size(300, 20), kPeg, 2);
    engine::RefPtr<Node> keepPeg(peg);
    PhysicsBody* body = peg->getPhysicsBody();
    layer->addChild(peg);
    EXPECT_TRUE(world->getBodies().empty());
    scene->addChild(layer);
    EXPECT_EQ(body->getWorld(), world);

    auto dropLands = [&] {
        Node* ball = makeBall(Vec2(360, 400), 20, kBubble, 0.0f);
        scene->addChild(ball);
        frames(40);
        bool landed = ball->getPositionY() > 200.0f;
        ball->removeFromParent();
        return landed;
    };
    EXPECT_TRUE(dropLands());

    peg->removeFromParentAndCleanup(false);
    EXPECT_EQ(body->getWorld(), nullptr);
    EXPECT_FALSE(dropLands());
    layer->addChild(peg);
    EXPECT_EQ(body->getWorld(), world);
    EXPECT_TRUE(dropLands());

    peg->removeFromParent();  // with clean-up: the node keeps its body
    EXPECT_EQ(peg->getPhysicsBody(), body);
    EXPECT_EQ(body->getWorld(), nullptr);
    layer->addChild(peg);
    EXPECT_TRUE(dropLands());

    // Replacing or dropping the body takes the old one out (and releases it: keep it to look).
    engine::RefPtr<PhysicsBody> keepOld(body);
    PhysicsBody* other = PhysicsBody::createBox(Size(300, 20), PhysicsMaterial(1, 1, 0));
    other->setDynamic(false);
    peg->setPhysicsBody(other);
    EXPECT_EQ(body->getWorld(), nullptr);
    EXPECT_EQ(body->getNode(), nullptr);
    EXPECT_EQ(other->getWorld(), world);
    peg->setPhysicsBody(nullptr);
    EXPECT_TRUE(world->getBodies().empty());
}

// Switching the type of a body in the world (Chipmunk needs it out of the space for that).
TEST_F(PhysicsTest, BodyTypeChangesInTheWorld) {
    Node* ball = makeBall(Vec2(300, 800), 20, kBubble);
    scene->addChild(ball);
    PhysicsBody* body = ball->getPhysicsBody();
    frames(10);
    float y = ball->getPositionY();
    body->setDynamic(false);
    frames(10);
    EXPECT_EQ(ball->getPositionY(), y);
    EXPECT_EQ(body->getWorld(), world);
    body->setDynamic(true);
    EXPECT_GT(body->getMass(), 0.0f);
    frames(10);
    EXPECT_LT(ball->getPositionY(), y - 10.0f);
}

TEST_F(PhysicsTest, DyingNodeAndEndingSceneTakeTheirBodies) {
    engine::RefPtr<PhysicsBody> body(PhysicsBody::createCircle(10));
    bool dead = false;
    Probe* node = Probe::create([&dead] { dead = true; });
    node->setPhysicsBody(body.get());
    scene->addChild(node);
    frames(1);  // the pool lets go of the node
    EXPECT_EQ(body->getWorld(), world);
    node->removeFromParent();
    EXPECT_TRUE(dead);
    EXPECT_EQ(body->getNode(), nullptr);
    EXPECT_EQ(body->getWorld(), nullptr);

    Node* ball = makeBall(Vec2(100, 100), 10, kBubble);
    scene->addChild(ball);
    engine::RefPtr<PhysicsBody> ballBody(ball->getPhysicsBody());
    runner().replace(engine::Scene::create());
    frames(1);
    EXPECT_EQ(ballBody->getWorld(), nullptr);
}

// ---- materials

struct BounceCase {
    const char* name;
    float ball;
    float ground;
    float expected;  // rebound speed / impact speed
};

const BounceCase kBounceCases[] = {
    {"none", 0.0f, 1.0f, 0.0f},
    {"half", 0.5f, 1.0f, 0.5f},
    {"full", 1.0f, 1.0f, 1.0f},
    {"product", 0.5f, 0.5f, 0.25f},
};

class BounceTest : public PhysicsTest, public ::testing::WithParamInterface<BounceCase> {};

TEST_P(BounceTest, ReboundFollowsTheProductOfRestitutions) {
    const BounceCase& c = GetParam();
    scene->addChild(makeStaticBox(Vec2(360, 100), Size(300, 20), kWall, 4, c.ground));
    Node* ball = makeBall(Vec2(360, 500), 20, kBubble, c.ball);
    scene->addChild(ball);
    PhysicsBody* body = ball->getPhysicsBody();
    float impact = 0.0f;
    float rebound = 0.0f;
    world->setSubsteps(40);  // fine steps, so that per-frame readings are close to the impact
    for (int i = 0; i < 80; ++i) {
        float before = body->getVelocity().y;
        frames(1);
        float after = body->getVelocity().y;
        if (before < 0.0f && after > before + 100.0f) {
            impact = -before;
            rebound = after;
            break;
        }
    }
    ASSERT_GT(impact, 800.0f);
    EXPECT_NEAR(rebound / impact, c.expected, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Restitution, BounceTest, ::testing::ValuesIn(kBounceCases),
                         [](const ::testing::TestParamInfo<BounceCase>& p) { return p.param.name; });

// v ← v·max(0, 1 − d·h) per sub-step h.
TEST_F(PhysicsTest, LinearDampingSlowsTheBody) {
    world->setGravity(Vec2());
    Node* free = makeBall(Vec2(100, 300), 10, kBubble);
    Node* damped = makeBall(Vec2(100, 600), 10, kBubble);
    Node* stopped = makeBall(Vec2(100, 900), 10, kBubble);
    for (Node* n : {free, damped, stopped}) {
        scene->addChild(n);
        n->getPhysicsBody()->setVelocity(Vec2(100, 0));
    }
    damped->getPhysicsBody()->setLinearDamping(0.5f);
    stopped->getPhysicsBody()->setLinearDamping(1e6f);
    frames(40);
    EXPECT_NEAR(free->getPhysicsBody()->getVelocity().x, 100.0f, 1e-3f);
    double expected = 100.0 * std::pow(1.0 - 0.5 / 160.0, 160.0);
    EXPECT_NEAR(damped->getPhysicsBody()->getVelocity().x, expected, 1e-2);
    // Chipmunk moves with the old velocity in the first sub-step, then it is gone.
    EXPECT_EQ(stopped->getPhysicsBody()->getVelocity().x, 0.0f);
    EXPECT_NEAR(stopped->getPositionX(), 100.0f + 100.0f / 160.0f, 1e-3f);
}

TEST_F(PhysicsTest, MassComesFromDensity) {
    PhysicsBody* body = PhysicsBody::createCircle(10, PhysicsMaterial(2, 0, 0));
    body->addBox(Size(10, 20), PhysicsMaterial(1, 0, 0), Vec2(30, 0));
    EXPECT_NEAR(body->getMass(), 2 * kPi * 100 + 200, 0.05f);

    // Massless bodies still fall like the others, and gravity can be switched off.
    Node* weightless = makeBall(Vec2(100, 600), 10, kBubble);
    weightless->getPhysicsBody()->removeAllShapes();
    weightless->getPhysicsBody()->addCircle(10, PhysicsMaterial(0, 0, 0));
    Node* heavy = makeBall(Vec2(200, 600), 10, kBubble);
    Node* floating = makeBall(Vec2(300, 600), 10, kBubble);
    floating->getPhysicsBody()->setGravityEnable(false);
    for (Node* n : {weightless, heavy, floating}) scene->addChild(n);
    frames(20);
    EXPECT_TRUE(std::isfinite(weightless->getPositionY()));
    EXPECT_FLOAT_EQ(weightless->getPositionY(), heavy->getPositionY());
    EXPECT_LT(heavy->getPositionY(), 500.0f);
    EXPECT_EQ(floating->getPositionY(), 600.0f);
}

TEST_F(PhysicsTest, DegenerateShapesAreRefused) {
    engine::LogCapture capture;
    PhysicsBody* body = PhysicsBody::create();
    EXPECT_EQ(body->addCircle(0), nullptr);
    EXPECT_EQ(body->addBox(Size(0, 10)), nullptr);
    EXPECT_EQ(body->addCircle(std::numeric_limits<float>::quiet_NaN()), nullptr);
    EXPECT_TRUE(body->getShapes().empty());
    EXPECT_TRUE(capture.contains("no shape added"));
}

// Chipmunk aborts on non-finite values; they are logged and left out instead.
TEST_F(PhysicsTest, NonFinitePositionOrVelocityIsIgnored) {
    engine::LogCapture capture;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Node* ball = makeBall(Vec2(300, 800), 20, kBubble);
    scene->addChild(ball);
    PhysicsBody* body = ball->getPhysicsBody();
    body->setVelocity(Vec2(nan, 0));
    EXPECT_EQ(body->getVelocity(), Vec2());
    Node* broken = makeStaticBox(Vec2(nan, 100), Size(10, 10), kPeg, 2);
    scene->addChild(broken);
    frames(5);
    EXPECT_TRUE(std::isfinite(ball->getPositionY()));
    EXPECT_TRUE(capture.contains("not finite"));
    EXPECT_TRUE(capture.contains("no finite world position"));
}

// ---- stepping

TEST_F(PhysicsTest, SpeedScalesTimeAndPauseStopsIt) {
    Node* a = makeBall(Vec2(100, 1200), 10, kBubble);
    scene->addChild(a);
    frames(40);
    float normal = a->getPositionY();

    runner().reset();
    scene = engine::Scene::createWithPhysics();
    runner().run(scene);
    world = scene->getPhysicsWorld();
    world->setGravity(Vec2(0.0f, kGravity));
    world->setSpeed(2.0f);
    world->setSubsteps(8);  // the same sub-step length as 4 at speed 1
    Node* b = makeBall(Vec2(100, 1200), 10, kBubble);
    scene->addChild(b);
    frames(20);
    EXPECT_EQ(b->getPositionY(), normal);

    runner().pause();
    frames(5);
    EXPECT_EQ(b->getPositionY(), normal);
    runner().resume();
    world->setSpeed(0.0f);
    frames(5);
    EXPECT_EQ(b->getPositionY(), normal);
}

// Everything the same, twice: the same positions to the last bit.
TEST_F(PhysicsTest, SameRunGivesTheSamePositions) {
    auto run = [this] {
        runner().reset();
        scene = engine::Scene::createWithPhysics();
        runner().run(scene);
        world = scene->getPhysicsWorld();
        world->setGravity(Vec2(0.0f, kGravity));
        PhysicsBody* walls = PhysicsBody::create();
        walls->addBox(Size(10, 2560), PhysicsMaterial(1, 1, 0), Vec2(-365, 0));
        walls->addBox(Size(10, 2560), PhysicsMaterial(1, 1, 0), Vec2(365, 0));
        walls->setDynamic(false);
        applyMasks(walls, kWall);
        Node* field = Node::create();
        field->setContentSize(Size(720, 1280));
        field->setPhysicsBody(walls);
        scene->addChild(field);
        for (int i = 0; i < 4; ++i) {
            scene->addChild(makeStaticBox(Vec2(120.0f + 160.0f * i, 400.0f), Size(60, 20), kPeg, 2));
        }
        std::vector<Node*> balls;
        for (int i = 0; i < 30; ++i) {
            // Half of them collide with one another.
            Node* ball = makeBall(Vec2(40.0f + 21.0f * i, 900.0f + 7.0f * (i % 5)), 17, i % 2 ? kBubble : kWall, 0.5f);
            ball->getPhysicsBody()->setLinearDamping(0.1f);
            ball->getPhysicsBody()->setVelocity(Vec2(150.0f * std::sin(i * 1.3f), 200.0f * std::cos(i * 0.7f)));
            scene->addChild(ball);
            balls.push_back(ball);
        }
        frames(200);
        std::vector<std::pair<float, float>> out;
        for (Node* ball : balls) out.emplace_back(ball->getPositionX(), ball->getPositionY());
        return out;
    };
    auto first = run();
    auto second = run();
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i], second[i]) << "ball " << i;
    }
}

// A bubble-sized ball at 3000 pt/s against a 10-point wall, from several starting phases:
// with the default sub-steps it always bounces; one step per frame lets some through.
TEST_F(PhysicsTest, FastBallDoesNotTunnelThroughThinWall) {
    world->setGravity(Vec2());
    scene->addChild(makeStaticBox(Vec2(500, 640), Size(10, 400), kWall, 4));
    auto passes = [this](float start) {
        Node* ball = makeBall(Vec2(start, 640), 34, kBubble, 0.5f);
        scene->addChild(ball);
        ball->getPhysicsBody()->setVelocity(Vec2(3000, 0));
        frames(6);
        bool through = ball->getPositionX() > 500.0f;
        ball->removeFromParent();
        return through;
    };
    EXPECT_EQ(world->getSubsteps(), 4);
    for (int phase = 0; phase < 15; ++phase) {
        EXPECT_FALSE(passes(300.0f + 5.0f * phase)) << "phase " << phase;
    }
    world->setSubsteps(1);
    int through = 0;
    for (int phase = 0; phase < 15; ++phase) through += passes(300.0f + 5.0f * phase) ? 1 : 0;
    EXPECT_GT(through, 0) << "the control: one step per frame should let the ball through";
}

}  // namespace
}  // namespace phystest
