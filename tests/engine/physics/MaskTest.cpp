// Category, collision and contact-test masks: who collides, who is reported.
#include "PhysicsFixture.h"

namespace phystest {
namespace {

// One row of the table: the ball falls on a static target, and the row says whether it is stopped
// and whether the listener hears of it.
struct MaskCase {
    const char* name;
    Masks ball;
    Masks target;
    bool ballMasksAfterJoining;  // set on a body already in the world
    bool collide;
    bool notify;
};

// A pair collides when each category meets the other's collision mask: bubble and peg give 0x5 &
// 0x13 = 0x1 and 0x13 & 0xA = 0x2. A report also needs the collision: two bubbles have 0x5 & 0x1
// set, yet 0x5 & 0xA = 0 keeps them silent.
const MaskCase kMaskCases[] = {
    {"bubble_wall", kBubble, kWall, false, true, true},
    {"bubble_peg", kBubble, kPeg, false, true, true},
    {"bubble_block", kBubble, kBlock, false, true, true},
    {"bubble_jar", kBubble, kJar, false, true, true},
    {"bubble_bubble", kBubble, kBubble, false, false, false},
    {"jarbonus_wall", kJarBonus, kWall, true, true, false},
    {"jarbonus_block", kJarBonus, kBlock, true, true, false},
    {"jarbonus_peg", kJarBonus, kPeg, true, false, false},
    {"jarbonus_jar", kJarBonus, kJar, true, false, false},
    // Collision needs both directions.
    {"one_way_collision", {0x1, 0x2, 0x0}, {0x2, 0x4, 0x0}, false, false, false},
    // Reporting needs only one.
    {"reported_by_target_test", {0x1, 0xFF, 0x0}, {0xFF, 0xFF, 0x1}, false, true, true},
    {"reported_by_ball_test", {0x1, 0xFF, 0x2}, {0x2, 0xFF, 0x0}, false, true, true},
};

class MaskTableTest : public PhysicsTest, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(MaskTableTest, CollidesAndNotifiesAsTheMasksSay) {
    const MaskCase& c = GetParam();
    listenContacts();
    scene->addChild(makeStaticBox(Vec2(360, 200), Size(300, 20), c.target, 3));
    Node* ball = makeBall(Vec2(360, 400), 20, c.ballMasksAfterJoining ? kBubble : c.ball);
    scene->addChild(ball);
    if (c.ballMasksAfterJoining) {
        // One frame moves the ball by about a unit, so the masks change long before it reaches the
        // box top at 210.
        frames(1);
        applyMasks(ball->getPhysicsBody(), c.ball);
    }
    frames(60);

    if (c.collide) {
        // Resting height is 210 + 20 = 230; a ball that passes is far below 100 after 60 frames.
        EXPECT_GT(ball->getPositionY(), 225.0f) << "the ball should rest on the box";
    } else {
        EXPECT_LT(ball->getPositionY(), 100.0f) << "the ball should have passed through";
    }
    // A bouncing ball may begin contact more than once, so only zero or non-zero matters.
    EXPECT_EQ(contactsBetween(1, 3) > 0, c.notify);
}

// The row name becomes part of the test name, so it must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Pairs, MaskTableTest, ::testing::ValuesIn(kMaskCases),
                         [](const ::testing::TestParamInfo<MaskCase>& p) { return p.param.name; });

// Two falling bubbles cross without touching; with colliding masks they would not.
TEST_F(PhysicsTest, FallingBubblesPassThroughEachOther) {
    world->setGravity(Vec2());
    listenContacts();
    // The pass without collisions must come first: the log is not cleared between passes, and it
    // has to be empty there.
    for (bool colliding : {false, true}) {
        Masks m = colliding ? kWall : kBubble;
        Node* down = makeBall(Vec2(360, 700), 20, m);
        Node* up = makeBall(Vec2(360, 500), 20, m);
        scene->addChild(down);
        scene->addChild(up);
        down->getPhysicsBody()->setVelocity(Vec2(0, -400));
        up->getPhysicsBody()->setVelocity(Vec2(0, 400));
        frames(40);
        if (colliding) {
            EXPECT_GT(down->getPositionY(), up->getPositionY());
        } else {
            // 40 frames of 0.025 s make one second, so 700 - 400 = 300 and 500 + 400 = 900.
            EXPECT_NEAR(down->getPositionY(), 300.0f, 0.5f);
            EXPECT_NEAR(up->getPositionY(), 900.0f, 0.5f);
            EXPECT_TRUE(contacts.empty());
        }
        // Both leave the world so that the next pair starts on a free path.
        down->removeFromParent();
        up->removeFromParent();
    }
}

// Masks of a body apply to every shape, also those added later; a shape can differ.
TEST_F(PhysicsTest, BodyMasksReachEveryShape) {
    PhysicsBody* body = PhysicsBody::create();
    body->addCircle(5);
    applyMasks(body, kBubble);
    // Added after the masks were set, so it must take them from the body.
    engine::PhysicsShape* later = body->addBox(Size(4, 4));
    for (engine::PhysicsShape* s : body->getShapes()) {
        EXPECT_EQ(s->getCategoryBitmask(), 0x5);
        EXPECT_EQ(s->getCollisionBitmask(), 0xA);
        EXPECT_EQ(s->getContactTestBitmask(), 0x1);
    }
    // Changing one shape writes back neither to the body nor to its sibling.
    later->setCategoryBitmask(0x20);
    EXPECT_EQ(body->getShapes().at(0)->getCategoryBitmask(), 0x5);
    EXPECT_EQ(body->getCategoryBitmask(), 0x5);
    EXPECT_EQ(later->getBody(), body);
}

}  // namespace
}  // namespace phystest
