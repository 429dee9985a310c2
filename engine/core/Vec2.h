/*
 * Small value type for planar arithmetic: operators work per component and return new vectors,
 * except the compound assignments, which change the vector in place. Division does not check for
 * zero, so callers that divide by a computed number can test the result with IsFinite.
 */
#pragma once
// 2-D vector in world units, single precision like the game's arithmetic.
#include <cmath>

namespace quibo {

struct Vec2 {
    float x = 0;
    float y = 0;

    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    constexpr Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
    constexpr Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
    constexpr bool operator==(const Vec2&) const = default;

    float Length() const { return std::sqrt(x * x + y * y); }
    constexpr float SqrLength() const { return x * x + y * y; }
    /// Unit vector, or zero for a vector shorter than 1e-5.
    Vec2 Normalized() const {
        float len = Length();
        // The cutoff avoids dividing by a length near zero, so callers must expect a zero vector
        // as well as a unit one.
        return len > 1e-5f ? Vec2{x / len, y / len} : Vec2{};
    }

    static constexpr float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
    // Positive when b lies counter-clockwise from a: (1, 0) and (0, 1) give 1, and swapping them
    // gives -1.
    static constexpr float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
    static float Distance(Vec2 a, Vec2 b) { return (a - b).Length(); }
    // t is not clamped, so 1.5 lands beyond b by half the distance.
    static constexpr Vec2 Lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }
    static constexpr Vec2 Scale(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }
    /// Rotates counter-clockwise by `degrees`.
    static Vec2 Rotate(Vec2 v, float degrees) {
        float r = degrees * 0.017453292519943295f;
        float c = std::cos(r), s = std::sin(r);
        return {v.x * c - v.y * s, v.x * s + v.y * c};
    }
    /// Vector whose length is at most `maxLength`.
    static Vec2 ClampMagnitude(Vec2 v, float maxLength) {
        float sq = v.SqrLength();
        // Comparing squares saves the root for vectors already short enough. (3, 4) with a limit
        // of 2 has 25 > 4, so it is scaled by 2 / 5 to (1.2, 1.6).
        if (sq > maxLength * maxLength && sq > 0) return v * (maxLength / std::sqrt(sq));
        return v;
    }
    bool IsFinite() const { return std::isfinite(x) && std::isfinite(y); }
};

constexpr Vec2 operator*(float s, Vec2 v) { return v * s; }

}  // namespace quibo
