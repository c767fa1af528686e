/*
 * Value types for 2D geometry and colour, with plain public fields and no shared state. Vec2 and
 * Size make up a Rect, whose tests and union work from its computed edges rather than from stored
 * corners. AffineTransform maps points, directions and rectangles, and its product chains several
 * mappings into one. Default construction gives zeros for everything except the transform, which
 * starts as the identity. Comparisons are exact, field by field, with no tolerance.
 */
#pragma once
// Points, sizes, rectangles, colours, 2D affine transforms (y up) and angle conversions.
#include <cmath>
#include <cstdint>

namespace engine {

constexpr double kPi = 3.14159265358979323846;

// Angle conversions in double, so that a float angle keeps its full precision on the way.
constexpr double degreesToRadians(double degrees) { return degrees * kPi / 180.0; }
constexpr double radiansToDegrees(double radians) { return radians * 180.0 / kPi; }

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2() = default;
    constexpr Vec2(float px, float py) : x(px), y(py) {}

    constexpr Vec2 operator+(const Vec2& o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(const Vec2& o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    // Needs a non-zero s for a finite result; normalized() checks the length before it divides.
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(const Vec2& o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vec2& operator-=(const Vec2& o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    Vec2& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    // Exact float comparison: values reached by different arithmetic may differ in the last bit,
    // and a NaN component makes a vector unequal even to itself.
    constexpr bool operator==(const Vec2& o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(const Vec2& o) const { return !(*this == o); }

    float length() const { return std::sqrt(x * x + y * y); }
    // Saves the square root when only comparing: length() < 5 is the same test as lengthSquared()
    // < 25.
    constexpr float lengthSquared() const { return x * x + y * y; }
    float distance(const Vec2& o) const { return (*this - o).length(); }
    constexpr float dot(const Vec2& o) const { return x * o.x + y * o.y; }
    // Unit vector in the same direction; the zero vector stays zero.
    Vec2 normalized() const {
        float len = length();
        // (3, 4) has length 5 and gives (0.6, 0.8). The test is also false for a NaN length and
        // for components so small that their squares underflow to zero, so those give the zero
        // vector too.
        return len > 0.0f ? Vec2(x / len, y / len) : Vec2();
    }
};

inline constexpr Vec2 operator*(float s, const Vec2& v) { return v * s; }

struct Size {
    float width = 0.0f;
    float height = 0.0f;

    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    constexpr Size operator*(float s) const { return {width * s, height * s}; }
    constexpr bool operator==(const Size& o) const { return width == o.width && height == o.height; }
    constexpr bool operator!=(const Size& o) const { return !(*this == o); }
};

// Origin is the minimum corner as long as the size is not negative. Nothing normalises a negative
// size: the maximum edge then falls below the minimum one, and containsPoint() is false for every
// point.
struct Rect {
    Vec2 origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    constexpr Rect(const Vec2& o, const Size& s) : origin(o), size(s) {}

    constexpr float getMinX() const { return origin.x; }
    constexpr float getMidX() const { return origin.x + size.width * 0.5f; }
    constexpr float getMaxX() const { return origin.x + size.width; }
    constexpr float getMinY() const { return origin.y; }
    constexpr float getMidY() const { return origin.y + size.height * 0.5f; }
    constexpr float getMaxY() const { return origin.y + size.height; }

    // Edges count as inside.
    constexpr bool containsPoint(const Vec2& p) const {
        // With both ends inclusive, a point on the edge shared by two adjacent rectangles is
        // inside both.
        return p.x >= getMinX() && p.x <= getMaxX() && p.y >= getMinY() && p.y <= getMaxY();
    }
    // Touching edges count as intersecting.
    constexpr bool intersectsRect(const Rect& o) const {
        // Negates "one lies wholly beyond the other on some axis". Spans 0..10 and 10..15 meet at
        // 10: 10 < 10 is false, so they are not apart.
        return !(getMaxX() < o.getMinX() || o.getMaxX() < getMinX() || getMaxY() < o.getMinY() || o.getMaxY() < getMinY());
    }
    // True when some point of the rectangle lies within radius of the centre (touching counts).
    bool intersectsCircle(const Vec2& center, float radius) const {
        // Clamping the centre to the edges gives the rectangle's nearest point, which is the
        // centre itself when it lies inside. For a 10 by 10 rectangle at (0, 0) and centre (13,
        // 14) that is (10, 10), so the offset is (3, 4) and radius 5 just touches.
        float cx = std::fmax(getMinX(), std::fmin(center.x, getMaxX()));
        float cy = std::fmax(getMinY(), std::fmin(center.y, getMaxY()));
        float dx = center.x - cx;
        float dy = center.y - cy;
        // Comparing squares avoids a square root; a negative radius therefore acts like its
        // absolute value.
        return dx * dx + dy * dy <= radius * radius;
    }
    // Smallest rectangle holding both.
    Rect unionWith(const Rect& o) const {
        // An empty rectangle still counts as a point: Rect() joined with a 1 by 1 one at (5, 5)
        // gives (0, 0, 6, 6). To accumulate bounds, start from the first real rectangle.
        float x0 = std::fmin(getMinX(), o.getMinX());
        float y0 = std::fmin(getMinY(), o.getMinY());
        float x1 = std::fmax(getMaxX(), o.getMaxX());
        float y1 = std::fmax(getMaxY(), o.getMaxY());
        return Rect(x0, y0, x1 - x0, y1 - y0);
    }
    constexpr bool operator==(const Rect& o) const { return origin == o.origin && size == o.size; }
    constexpr bool operator!=(const Rect& o) const { return !(*this == o); }
};

struct Color3B {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;

    constexpr Color3B() = default;
    constexpr Color3B(uint8_t red, uint8_t green, uint8_t blue) : r(red), g(green), b(blue) {}
    constexpr bool operator==(const Color3B& o) const { return r == o.r && g == o.g && b == o.b; }
    constexpr bool operator!=(const Color3B& o) const { return !(*this == o); }

    static constexpr Color3B white() { return {255, 255, 255}; }
    static constexpr Color3B black() { return {0, 0, 0}; }
};

// Alpha defaults to 0, unlike the colour built from a Color3B, where the caller must state it.
struct Color4B {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    constexpr Color4B() = default;
    constexpr Color4B(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) : r(red), g(green), b(blue), a(alpha) {}
    constexpr Color4B(const Color3B& c, uint8_t alpha) : r(c.r), g(c.g), b(c.b), a(alpha) {}
    constexpr bool operator==(const Color4B& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    constexpr bool operator!=(const Color4B& o) const { return !(*this == o); }
};

// x' = a·x + c·y + tx ; y' = b·x + d·y + ty
struct AffineTransform {
    // (a, b) is where the unit x vector lands and (c, d) where the unit y vector lands; (tx, ty)
    // is where the origin lands.
    float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f;
    float tx = 0.0f, ty = 0.0f;

    static constexpr AffineTransform identity() { return AffineTransform(); }
    static AffineTransform translation(float x, float y) {
        AffineTransform t;
        t.tx = x;
        t.ty = y;
        return t;
    }
    static AffineTransform scaling(float sx, float sy) {
        AffineTransform t;
        t.a = sx;
        t.d = sy;
        return t;
    }
    // Clockwise by the angle in degrees (y up).
    static AffineTransform rotationClockwise(float degrees);

    Vec2 apply(const Vec2& p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // Linear part only (for directions and sizes).
    Vec2 applyVector(const Vec2& v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    // Axis-aligned bounds of the transformed rectangle.
    Rect apply(const Rect& r) const;
    // this · other: other is applied first.
    AffineTransform operator*(const AffineTransform& o) const {
        AffineTransform t;
        // Order matters: translation(10, 0) * scaling(2, 2) takes (3, 4) to (16, 8), while the
        // reverse product takes it to (26, 8).
        t.a = a * o.a + c * o.b;
        t.b = b * o.a + d * o.b;
        t.c = a * o.c + c * o.d;
        t.d = b * o.c + d * o.d;
        // The other transform's offset passes through this one's linear part before this offset is
        // added, just as apply() would treat a point.
        t.tx = a * o.tx + c * o.ty + tx;
        t.ty = b * o.tx + d * o.ty + ty;
        return t;
    }
    // The inverse; a singular transform (zero scale) gives the identity.
    AffineTransform inverted() const;
    // Exact as well, so a transform multiplied by its inverse may fail to equal identity() through
    // rounding.
    bool operator==(const AffineTransform& o) const {
        return a == o.a && b == o.b && c == o.c && d == o.d && tx == o.tx && ty == o.ty;
    }
};

}  // namespace engine
