/*
 * Records filled polygons and circles and answers which of them lie under a point. Shapes are kept
 * in one list per kind, and order_ remembers the drawing order as pairs of a kind flag and an
 * index. covers() and alphaAt() walk that list and test outlines in the node's local space, with
 * circles turned into the polygon given by their segments.
 */
#include "engine/PolygonNode.h"

#include <cmath>

#include "engine/Log.h"

namespace engine {

namespace {
const char* const kTag = "polygon";

// Even-odd test; a point on an edge counts as inside.
bool insidePolygon(const std::vector<Vec2>& pts, const Vec2& p) {
    const size_t n = pts.size();
    if (n < 3) return false;
    bool inside = false;
    // j trails i by one and starts at the last point, which closes the outline.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const Vec2& a = pts[i];
        const Vec2& b = pts[j];
        // On the edge a-b (within a small tolerance for float corners).
        const float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        const float len = std::hypot(b.x - a.x, b.y - a.y);
        // cross divided by the edge length is the distance from the line, so long edges allow
        // about 0.0001 units. The box test limits this to the edge itself.
        if (std::fabs(cross) <= 1e-4f * (len > 1.0f ? len : 1.0f) && p.x >= std::fmin(a.x, b.x) - 1e-4f &&
            p.x <= std::fmax(a.x, b.x) + 1e-4f && p.y >= std::fmin(a.y, b.y) - 1e-4f &&
            p.y <= std::fmax(a.y, b.y) + 1e-4f) {
            return true;
        }
        // Counts edges to the right of the point. Comparing with > on both ends counts a shared
        // corner once and skips level edges, which would divide by zero below.
        if ((a.y > p.y) != (b.y > p.y)) {
            const float x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (p.x < x) inside = !inside;
        }
    }
    return inside;
}

}  // namespace

// Corners start at angle, in radians. Radius 10 with 4 segments gives a diamond, so (6,6) is
// outside it although it lies within the radius.
std::vector<Vec2> PolygonNode::Circle::vertices() const {
    std::vector<Vec2> out;
    out.reserve(segments);
    const double step = 2.0 * kPi / static_cast<double>(segments);
    for (unsigned i = 0; i < segments; ++i) {
        const double a = static_cast<double>(angle) + step * i;
        out.emplace_back(center.x + static_cast<float>(radius * std::cos(a)),
                         center.y + static_cast<float>(radius * std::sin(a)));
    }
    return out;
}

PolygonNode* PolygonNode::create() { return createAutoreleased<PolygonNode>(); }

void PolygonNode::drawPolygon(const std::vector<Vec2>& points, const Color4F& fill, float borderWidth,
                              const Color4F& border) {
    if (points.size() < 3) {
        logError(kTag, "drawPolygon: %zu points, at least 3 needed", points.size());
        return;
    }
    // Written as a negation so that a width that is not a number is refused too.
    if (!(borderWidth >= 0.0f)) {
        logError(kTag, "drawPolygon: the border width %g is negative", static_cast<double>(borderWidth));
        return;
    }
    polygons_.push_back(Polygon{points, fill, borderWidth, border});
    // Indices stay valid because shapes are only appended, and clear() empties all three lists
    // together.
    order_.emplace_back(true, polygons_.size() - 1);
}

void PolygonNode::drawSolidCircle(const Vec2& center, float radius, float angle, unsigned segments,
                                  const Color4F& color) {
    if (!(radius > 0.0f) || segments < 3) {
        logError(kTag, "drawSolidCircle: radius %g with %u segments cannot be drawn", static_cast<double>(radius),
                 segments);
        return;
    }
    circles_.push_back(Circle{center, radius, angle, segments, color});
    order_.emplace_back(false, circles_.size() - 1);
}

void PolygonNode::clear() {
    polygons_.clear();
    circles_.clear();
    order_.clear();
}

// A shape with zero alpha still covers, and border widths are not considered.
bool PolygonNode::covers(const Vec2& local) const {
    for (const auto& entry : order_) {
        if (entry.first) {
            if (insidePolygon(polygons_[entry.second].points, local)) return true;
        } else if (insidePolygon(circles_[entry.second].vertices(), local)) {
            return true;
        }
    }
    return false;
}

// Nothing is blended: a transparent shape over an opaque one gives 0.
float PolygonNode::alphaAt(const Vec2& local) const {
    // The last shape drawn over the point is on top.
    for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
        if (it->first) {
            const Polygon& p = polygons_[it->second];
            if (insidePolygon(p.points, local)) return p.fill.a;
        } else {
            const Circle& c = circles_[it->second];
            if (insidePolygon(c.vertices(), local)) return c.color.a;
        }
    }
    return 0.0f;
}

}  // namespace engine
