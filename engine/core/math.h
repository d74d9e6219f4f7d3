// Vectors, quaternions and colours in the game's left-handed world:
// +x right, +y up, +z forward; angles in degrees at the API.
// Euler angles apply z, then x, then y (q = Qy * Qx * Qz).
#pragma once

#include <glm/glm.hpp>

#include <cmath>
#include <string_view>

namespace sw {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Matrix4 = glm::mat4;

namespace Mathf {
inline constexpr float PI = 3.14159265358979323846f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 180.0f / PI;
// The smallest positive float, so testing a length for being below it catches only exact zero.
inline constexpr float Epsilon = 1.401298e-45f;
inline constexpr float Infinity = INFINITY;

inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
// Clamps t, as do the other Lerp functions here; the LerpUnclamped forms extrapolate outside 0 to
// 1.
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// Also works for descending ranges: (10, 0, 2.5) gives 0.75. An empty range yields 0 instead of a
// division by zero.
inline float InverseLerp(float a, float b, float v) { return a != b ? Clamp01((v - a) / (b - a)) : 0.0f; }
// Zero counts as positive, so the result is never 0.
inline float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }
inline float MoveTowards(float cur, float target, float maxDelta) {
    // Returning target itself stops the value from oscillating around it. From 0 towards 10 in
    // steps of 3 it goes 3, 6, 9, 10.
    if (std::fabs(target - cur) <= maxDelta) return target;
    return cur + Sign(target - cur) * maxDelta;
}
inline bool Approximately(float a, float b) {
    // The tolerance grows with the larger magnitude: near 1000 it is about 0.001. The Epsilon term
    // keeps it above zero, so that 0 equals 0 under the strict comparison.
    return std::fabs(b - a) < std::fmax(1e-6f * std::fmax(std::fabs(a), std::fabs(b)), Epsilon * 8.0f);
}
// Flooring wraps negatives upwards, unlike fmod: Repeat(-30, 360) is 330. The clamp catches
// rounding at either end.
inline float Repeat(float t, float length) { return Clamp(t - std::floor(t / length) * length, 0.0f, length); }
inline float PingPong(float t, float length) {
    // One full cycle is there and back, twice the length. With length 2, t = 3 gives 2 - |3 - 2| =
    // 1, on the way down.
    t = Repeat(t, length * 2.0f);
    return length - std::fabs(t - length);
}
// Shortest difference between two angles, in (-180, 180].
inline float DeltaAngle(float current, float target) {
    // From 350 to 10 the raw difference is -340, which wraps to 20. From 10 to 350 it is 340,
    // which becomes -20 below.
    float d = Repeat(target - current, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    return d;
}
// The result is not wrapped: halfway from 350 to 10 is 360, not 0.
inline float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }
// Keep one velocity variable per smoothed value, and start it at 0 for a value at rest.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = Infinity);
}  // namespace Mathf

namespace Vec3 {
inline constexpr Vector3 zero{0, 0, 0};
inline constexpr Vector3 one{1, 1, 1};
inline constexpr Vector3 up{0, 1, 0};
inline constexpr Vector3 down{0, -1, 0};
inline constexpr Vector3 right{1, 0, 0};
inline constexpr Vector3 left{-1, 0, 0};
inline constexpr Vector3 forward{0, 0, 1};
inline constexpr Vector3 back{0, 0, -1};

inline float Magnitude(const Vector3& v) { return glm::length(v); }
inline float SqrMagnitude(const Vector3& v) { return glm::dot(v, v); }
inline float Distance(const Vector3& a, const Vector3& b) { return glm::length(a - b); }
inline float Dot(const Vector3& a, const Vector3& b) { return glm::dot(a, b); }
inline Vector3 Cross(const Vector3& a, const Vector3& b) { return glm::cross(a, b); }
// Unit vector, or zero for vectors shorter than 1e-5 (as the reference engine does).
inline Vector3 Normalized(const Vector3& v) {
    float m = glm::length(v);
    return m > 1e-5f ? v / m : Vector3(0.0f);
}
inline Vector3 Lerp(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * Mathf::Clamp01(t); }
inline Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * t; }
inline Vector3 MoveTowards(const Vector3& cur, const Vector3& target, float maxDelta) {
    Vector3 d = target - cur;
    float m = glm::length(d);
    // The zero test matters when maxDelta is negative, which moves away from target: with no
    // distance there is no direction to divide out.
    if (m <= maxDelta || m == 0.0f) return target;
    return cur + d / m * maxDelta;
}
inline Vector3 ClampMagnitude(const Vector3& v, float maxLength) {
    float sq = glm::dot(v, v);
    // The square root is taken only when the vector is too long. (3, 4, 0) limited to 1 becomes
    // (0.6, 0.8, 0).
    if (sq > maxLength * maxLength) return v / std::sqrt(sq) * maxLength;
    return v;
}
inline Vector3 Scale(const Vector3& a, const Vector3& b) { return a * b; }
// Dividing by the squared length means n need not be normalized. A zero n gives zero, so
// ProjectOnPlane then returns v unchanged.
inline Vector3 Project(const Vector3& v, const Vector3& n) {
    float sq = glm::dot(n, n);
    return sq < Mathf::Epsilon ? Vector3(0.0f) : n * glm::dot(v, n) / sq;
}
inline Vector3 ProjectOnPlane(const Vector3& v, const Vector3& n) { return v - Project(v, n); }
// n must be unit length. (1, -1, 0) off a floor with normal (0, 1, 0) becomes (1, 1, 0).
inline Vector3 Reflect(const Vector3& dir, const Vector3& n) { return dir - 2.0f * glm::dot(n, dir) * n; }
// Unsigned angle in degrees between two directions.
float Angle(const Vector3& from, const Vector3& to);
// Angle from `from` to `to` about `axis`, signed by the axis.
float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis);
}  // namespace Vec3

// A rotation with vector part x, y, z and scalar part w. The default value is the identity. The
// constructor stores its components as given, so callers supplying raw numbers must normalize them
// where a rotation is expected.
struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quaternion identity() { return {0, 0, 0, 1}; }
    static Quaternion Euler(float xDeg, float yDeg, float zDeg);
    static Quaternion Euler(const Vector3& e) { return Euler(e.x, e.y, e.z); }
    static Quaternion AngleAxis(float angleDeg, const Vector3& axis);
    static Quaternion LookRotation(const Vector3& forward, const Vector3& upwards = Vec3::up);
    static Quaternion FromToRotation(const Vector3& from, const Vector3& to);
    // The conjugate, which equals the inverse only for unit quaternions.
    static Quaternion Inverse(const Quaternion& q) { return {-q.x, -q.y, -q.z, q.w}; }
    static float Dot(const Quaternion& a, const Quaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    static float Angle(const Quaternion& a, const Quaternion& b);
    static Quaternion Normalize(const Quaternion& q);
    // Blends components and renormalizes, so the turning speed varies slightly over t; Slerp keeps
    // it constant except for nearly equal rotations.
    static Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion LerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
    // Turns by at most maxDegreesDelta and does not pass the goal; a negative limit turns away
    // from it.
    static Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta);

    // Euler angles in degrees, each in [0, 360).
    Vector3 eulerAngles() const;
    Quaternion normalized() const { return Normalize(*this); }
    // Rotation matrix (column major) matching operator*(Quaternion, Vector3).
    glm::mat3 ToMatrix() const;
    // Takes columns as the rotated axes, the layout ToMatrix produces. The sign of the result may
    // differ from the original quaternion, though the rotation is the same.
    static Quaternion FromMatrix(const glm::mat3& m);
};

// Composes rotations: (l * r) * v equals l * (r * v), so r acts first. Swapping the operands
// generally gives a different result.
Quaternion operator*(const Quaternion& l, const Quaternion& r);
Vector3 operator*(const Quaternion& q, const Vector3& v);
// Equal when the rotations agree to within the reference engine's 1e-6 dot tolerance.
bool operator==(const Quaternion& a, const Quaternion& b);
inline bool operator!=(const Quaternion& a, const Quaternion& b) { return !(a == b); }

// Channels are floats with 1 as full intensity, and nothing clamps them. The default is opaque
// black.
struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color yellow() { return {1, 0.92156863f, 0.015686275f, 1}; }
    static Color Lerp(const Color& a, const Color& b, float t);
    // Parses "#RRGGBB" or "#RRGGBBAA"; false on anything else.
    static bool FromHex(std::string_view hex, Color& out);
    // Compares channels exactly, unlike the tolerant quaternion comparison, so a computed colour
    // may differ from a constant by rounding.
    bool operator==(const Color& o) const = default;
};

// Model matrix from translation, rotation and scale.
Matrix4 TRS(const Vector3& pos, const Quaternion& rot, const Vector3& scale);

// A half-line: origin and unit direction (camera screen rays, physics ray casts).
struct Ray {
    Vector3 origin{0.0f};
    Vector3 direction{0.0f, 0.0f, 1.0f};
    Ray() = default;
    // Normalizing makes the distance in GetPoint a true length: a direction of (0, 0, 5) is stored
    // as (0, 0, 1), so GetPoint(2) lies 2 units away. A near-zero direction becomes zero, and
    // GetPoint then returns the origin at any finite distance. Code that assigns direction later
    // must keep it unit length itself.
    Ray(const Vector3& o, const Vector3& d) : origin(o), direction(Vec3::Normalized(d)) {}
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace sw
