// One step of a shot's flight: straight on, reflected at either wall with the rest of the
// step spent on the mirrored heading, and free of walls.
#include <gtest/gtest.h>

#include <cmath>

#include "game/Flight.h"

namespace {

TEST(FlightTest, AStepGoesStraightOrTurnsAtTheWallItWouldCross) {
    struct Case {
        const char* name;
        engine::Vec2 from;
        float rotation;
        float length;
        flight::Walls walls;
        bool reflected;
        engine::Vec2 to;
        float rotationAfter;
    };
    const float r = 10.0f;
    const flight::Walls box{0.0f, 100.0f};
    // At 45 degrees a step of 10·sqrt(2) moves 10 across and 10 up.
    const float diagonal = 10.0f * std::sqrt(2.0f);
    const Case cases[] = {
        {"straight up", {50.0f, 0.0f}, 0.0f, 20.0f, box, false, {50.0f, 20.0f}, 0.0f},
        {"inside the walls", {50.0f, 0.0f}, 45.0f, diagonal, box, false, {60.0f, 10.0f}, 45.0f},
        // The rim meets the right wall after 5 across: 5 more come back.
        {"right wall", {85.0f, 0.0f}, 45.0f, diagonal, box, true, {85.0f, 10.0f}, 315.0f},
        {"left wall", {15.0f, 0.0f}, -45.0f, diagonal, box, true, {15.0f, 10.0f}, 405.0f},
        {"rim short of the wall", {79.0f, 0.0f}, 45.0f, diagonal, box, false, {89.0f, 10.0f}, 45.0f},
        {"no walls", {85.0f, 0.0f}, 45.0f, diagonal, flight::Walls{}, false, {95.0f, 10.0f}, 45.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const flight::Step s = flight::step(c.from, flight::headingOf(c.rotation), c.length, r, c.walls);
        EXPECT_EQ(s.reflected, c.reflected);
        EXPECT_NEAR(s.to.x, c.to.x, 1e-3f);
        EXPECT_NEAR(s.to.y, c.to.y, 1e-3f);
        EXPECT_FLOAT_EQ(s.heading.rotation, c.rotationAfter);
        // The whole length is travelled, the turn included.
        EXPECT_NEAR(s.contact.distance(c.from) + s.to.distance(s.contact), c.length, 1e-3f);
        if (c.reflected) {
            const float wall = c.rotation > 0.0f ? c.walls.right - r : c.walls.left + r;
            EXPECT_NEAR(s.contact.x, wall, 1e-4f);
        } else {
            EXPECT_EQ(s.contact, c.from);
        }
    }
}

TEST(FlightTest, TheReflectedHeadingIsTheMirrorOfTheIncomingOne) {
    const flight::Heading in = flight::headingOf(30.0f);
    const flight::Step s = flight::step({85.0f, 0.0f}, in, 20.0f, 10.0f, flight::Walls{0.0f, 100.0f});
    ASSERT_TRUE(s.reflected);
    EXPECT_NEAR(s.heading.direction.x, -in.direction.x, 1e-6f);
    EXPECT_NEAR(s.heading.direction.y, in.direction.y, 1e-6f);
    EXPECT_NEAR(s.heading.direction.length(), 1.0f, 1e-6f);
}

}  // namespace
