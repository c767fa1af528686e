#pragma once
// A node holding filled shapes, as state: polygons with a border and solid circles.
// Headless: nothing is drawn; the shapes are kept so that a clipping stencil (or a test)
// can ask which points they cover.
#include <vector>

#include "engine/Geometry.h"
#include "engine/Node.h"

namespace engine {

// Colour with float channels 0..1.
struct Color4F {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    constexpr Color4F() = default;
    constexpr Color4F(float red, float green, float blue, float alpha) : r(red), g(green), b(blue), a(alpha) {}
    constexpr bool operator==(const Color4F& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    constexpr bool operator!=(const Color4F& o) const { return !(*this == o); }

    static constexpr Color4F black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    static constexpr Color4F white() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
};

class PolygonNode : public Node {
public:
    struct Polygon {
        std::vector<Vec2> points;  // node space, in order
        Color4F fill;
        float borderWidth = 0.0f;
        Color4F border;
    };
    struct Circle {
        Vec2 center;
        float radius = 0.0f;
        float angle = 0.0f;     // radians: where the first vertex sits
        unsigned segments = 0;  // the circle is drawn as a polygon of this many vertices
        Color4F color;
        // The polygon actually drawn.
        std::vector<Vec2> vertices() const;
    };

    static PolygonNode* create();

    // Fewer than three points, or a negative border width, is refused (logged).
    void drawPolygon(const std::vector<Vec2>& points, const Color4F& fill, float borderWidth, const Color4F& border);
    // A radius not above 0 or fewer than three segments is refused (logged).
    void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned segments, const Color4F& color);
    void clear();

    const std::vector<Polygon>& getPolygons() const { return polygons_; }
    const std::vector<Circle>& getCircles() const { return circles_; }

    // Whether a filled shape covers the node-space point (edges included), and the
    // alpha of the topmost one there (0 when none does). The border is not counted: it
    // only outlines the fill.
    bool covers(const Vec2& local) const;
    float alphaAt(const Vec2& local) const;

    // Public for createAutoreleased<T>(); prefer create().
    PolygonNode() = default;

private:
    std::vector<Polygon> polygons_;
    std::vector<Circle> circles_;
    // Drawing order over both lists: true = polygon, with the index into its list.
    std::vector<std::pair<bool, size_t>> order_;
};

}  // namespace engine
