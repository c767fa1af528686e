/*
 * Builds, applies and inverts 2D affine transforms; the inverse is worked out in double precision
 * before rounding to float.
 */
#include "engine/Geometry.h"

#include <algorithm>

namespace engine {

AffineTransform AffineTransform::rotationClockwise(float degrees) {
    AffineTransform t;
    // Zero degrees gives the exact default transform without going through the trigonometry.
    if (degrees == 0.0f) return t;
    double r = degreesToRadians(degrees);
    auto cs = static_cast<float>(std::cos(r));
    auto sn = static_cast<float>(std::sin(r));
    // Clockwise with y up: (1, 0) goes to (cos, -sin).
    t.a = cs;
    t.b = -sn;
    t.c = sn;
    t.d = cs;
    return t;
}

Rect AffineTransform::apply(const Rect& r) const {
    // All four corners are needed, as rotation can make any of them the extreme. A 2 by 1
    // rectangle at the origin turned 90 degrees clockwise becomes x 0, y -2, width 1, height 2.
    Vec2 p[4] = {apply(Vec2(r.getMinX(), r.getMinY())), apply(Vec2(r.getMaxX(), r.getMinY())), apply(Vec2(r.getMinX(), r.getMaxY())),
                 apply(Vec2(r.getMaxX(), r.getMaxY()))};
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const Vec2& q : p) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

AffineTransform AffineTransform::inverted() const {
    double det = static_cast<double>(a) * d - static_cast<double>(b) * c;
    // A transform that flattens an axis, such as scale 0, has no inverse; the caller gets a
    // default transform and no error.
    if (det == 0.0) return AffineTransform();
    AffineTransform t;
    t.a = static_cast<float>(d / det);
    t.b = static_cast<float>(-b / det);
    t.c = static_cast<float>(-c / det);
    t.d = static_cast<float>(a / det);
    // The translation is undone through the inverted linear part: scale 2 with tx 4 gives scale
    // 0.5 and tx -2.
    t.tx = static_cast<float>((static_cast<double>(c) * ty - static_cast<double>(d) * tx) / det);
    t.ty = static_cast<float>((static_cast<double>(b) * tx - static_cast<double>(a) * ty) / det);
    return t;
}

}  // namespace engine
