// The straight flight of a shot bubble between the two side walls: one step of a given
// length along its heading, reflected at a wall it would cross. The shot's flight, the
// launcher's aiming guide and the automatic player's search all step with it, so the
// guide and the player see the path the shot takes. Pure and allocation-free: the
// search calls it for every step of every angle it tries.
#pragma once

#include <cmath>
#include <limits>

#include "engine/Geometry.h"

namespace flight {

// Where a shot is headed: a node rotation (degrees clockwise, 0 straight up) with its
// travel direction, the unit vector at `theta` radians counter-clockwise from +x.
struct Heading {
    float rotation = 0.0f;
    float theta = 0.0f;
    engine::Vec2 direction;
};

inline Heading headingOf(float rotation) {
    Heading h;
    h.rotation = rotation;
    h.theta = static_cast<float>(engine::degreesToRadians(90.0 - static_cast<double>(rotation)));
    h.direction = engine::Vec2(std::cos(h.theta), std::sin(h.theta));
    return h;
}

// The x of the two walls: a bubble's rim may touch them but not cross them.
struct Walls {
    float left = -std::numeric_limits<float>::infinity();
    float right = std::numeric_limits<float>::infinity();
};

struct Step {
    engine::Vec2 to;
    Heading heading;     // after the reflection, when there was one
    bool reflected = false;
    engine::Vec2 contact;  // the centre where the rim met the wall; the start when not reflected
};

// One step of `length` from `from`. A step whose end would put the rim past a wall goes
// to the wall, turns to the mirrored heading and spends the rest of its length on it
// (one reflection a step).
inline Step step(const engine::Vec2& from, const Heading& heading, float length, float radius, const Walls& walls) {
    Step s;
    s.heading = heading;
    s.contact = from;
    s.to = from + heading.direction * length;
    const bool left = s.to.x - radius < walls.left;
    if (!left && !(s.to.x + radius > walls.right)) return s;

    const float d = left ? from.x - walls.left - radius : walls.right - from.x - radius;
    const float contactX = left ? walls.left + radius : walls.right - radius;
    s.contact = engine::Vec2(contactX, from.y + d * std::fabs(std::tan(heading.theta)));
    s.heading = headingOf(360.0f - heading.rotation);
    s.reflected = true;
    s.to = s.contact + s.heading.direction * (length - s.contact.distance(from));
    return s;
}

}  // namespace flight
