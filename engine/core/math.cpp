#include "engine/core/math.h"

#include <algorithm>
#include <cmath>

namespace sw {

// Steps a critically damped spring towards target. The velocity is read and rewritten on each
// call, so the caller must pass the same variable every step.
float Mathf::SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                        float maxSpeed) {
    // The floor keeps the division below finite when smoothTime is zero or negative.
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    // Polynomial approximation of e^-x, the decay over this step.
    float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float originalTo = target;
    float maxChange = maxSpeed * smoothTime;
    // Limiting the distance limits the speed; target is then moved to match the shortened
    // distance, which is why originalTo was kept.
    change = Clamp(change, -maxChange, maxChange);
    target = current - change;
    float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * exp;
    float output = target + (change + temp) * exp;
    // True once the step reaches or passes the real target. Going from 0 to 10 it needs output >
    // 10; going from 10 to 0 it needs output <= 0. The result then lands exactly on the target.
    if ((originalTo - current > 0.0f) == (output > originalTo)) {
        output = originalTo;
        velocity = (output - originalTo) / deltaTime;
    }
    return output;
}

float Vec3::Angle(const Vector3& from, const Vector3& to) {
    float denom = std::sqrt(SqrMagnitude(from) * SqrMagnitude(to));
    if (denom < 1e-15f) return 0.0f;
    // Rounding can push the cosine slightly past 1, where acos would return NaN.
    float d = Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f);
    return std::acos(d) * Mathf::Rad2Deg;
}

float Vec3::SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
    float a = Angle(from, to);
    Vector3 c = Cross(from, to);
    // The cross product points along axis for a positive turn: forward to right about up gives (0,
    // 1, 0), so +90. Sign(0) is +1, so parallel or opposite vectors give a non-negative angle.
    float s = Mathf::Sign(axis.x * c.x + axis.y * c.y + axis.z * c.z);
    return a * s;
}

namespace {
// The axis must already be unit length; AngleAxis normalizes before calling.
Quaternion AxisQ(float deg, float ax, float ay, float az) {
    float h = deg * Mathf::Deg2Rad * 0.5f;
    float s = std::sin(h);
    return {ax * s, ay * s, az * s, std::cos(h)};
}
}  // namespace

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
    // The right-hand factor acts first, so changing the order of these factors changes the
    // rotation.
    return AxisQ(yDeg, 0, 1, 0) * AxisQ(xDeg, 1, 0, 0) * AxisQ(zDeg, 0, 0, 1);
}

Quaternion Quaternion::AngleAxis(float angleDeg, const Vector3& axis) {
    Vector3 n = Vec3::Normalized(axis);
    // Normalized returns zero for a tiny axis, which has no direction to turn about.
    if (n == Vector3(0.0f)) return identity();
    return AxisQ(angleDeg, n.x, n.y, n.z);
}

Quaternion Quaternion::Normalize(const Quaternion& q) {
    float m = std::sqrt(Dot(q, q));
    if (m < Mathf::Epsilon) return identity();
    return {q.x / m, q.y / m, q.z / m, q.w / m};
}

glm::mat3 Quaternion::ToMatrix() const {
    float X = x * 2, Y = y * 2, Z = z * 2;
    float xx = x * X, yy = y * Y, zz = z * Z, xy = x * Y, xz = x * Z, yz = y * Z;
    float wx = w * X, wy = w * Y, wz = w * Z;
    glm::mat3 m;  // m[col][row]
    m[0][0] = 1 - (yy + zz);
    m[0][1] = xy + wz;
    m[0][2] = xz - wy;
    m[1][0] = xy - wz;
    m[1][1] = 1 - (xx + zz);
    m[1][2] = yz + wx;
    m[2][0] = xz + wy;
    m[2][1] = yz - wx;
    m[2][2] = 1 - (xx + yy);
    return m;
}

// Expects a pure rotation without scale. Each branch solves for a component that is large enough
// to divide by, then gets the other three from sums or differences of mirrored elements.
Quaternion Quaternion::FromMatrix(const glm::mat3& m) {
    // m[col][row]; element (row r, col c) = m[c][r]
    float m00 = m[0][0], m11 = m[1][1], m22 = m[2][2];
    float trace = m00 + m11 + m22;
    Quaternion q;
    if (trace > 0) {
        // s is four times w. For the identity matrix the trace is 3, so s = 4 and w = 1.
        float s = std::sqrt(trace + 1.0f) * 2;
        q.w = 0.25f * s;
        q.x = (m[1][2] - m[2][1]) / s;
        q.y = (m[2][0] - m[0][2]) / s;
        q.z = (m[0][1] - m[1][0]) / s;
    } else if (m00 > m11 && m00 > m22) {
        // Here x is the largest of x, y and z, and s is 4x; the next two branches do the same for
        // y and z.
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q.w = (m[1][2] - m[2][1]) / s;
        q.x = 0.25f * s;
        q.y = (m[1][0] + m[0][1]) / s;
        q.z = (m[2][0] + m[0][2]) / s;
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q.w = (m[2][0] - m[0][2]) / s;
        q.x = (m[1][0] + m[0][1]) / s;
        q.y = 0.25f * s;
        q.z = (m[2][1] + m[1][2]) / s;
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q.w = (m[0][1] - m[1][0]) / s;
        q.x = (m[2][0] + m[0][2]) / s;
        q.y = (m[2][1] + m[1][2]) / s;
        q.z = 0.25f * s;
    }
    return Normalize(q);
}

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& upwards) {
    Vector3 f = Vec3::Normalized(forward);
    if (f == Vector3(0.0f)) return identity();
    Vector3 r = Vec3::Cross(upwards, f);
    // Forward is parallel to upwards, or upwards is zero, so no right axis exists; use the
    // shortest turn from +z instead.
    if (Vec3::SqrMagnitude(r) < 1e-12f) return FromToRotation(Vec3::forward, f);
    r = glm::normalize(r);
    // Already unit length, since f and r are perpendicular unit vectors.
    Vector3 u = Vec3::Cross(f, r);
    glm::mat3 m(r, u, f);  // columns: right, up, forward
    return FromMatrix(m);
}

Quaternion Quaternion::FromToRotation(const Vector3& from, const Vector3& to) {
    Vector3 a = Vec3::Normalized(from), b = Vec3::Normalized(to);
    float d = Vec3::Dot(a, b);
    if (d >= 1.0f - 1e-6f) return identity();
    // Opposite directions have a zero cross product, so any perpendicular axis serves for the half
    // turn. Crossing with right fails when a lies along x, and up then takes over.
    if (d <= -1.0f + 1e-6f) {
        Vector3 axis = Vec3::Cross(Vec3::right, a);
        if (Vec3::SqrMagnitude(axis) < 1e-6f) axis = Vec3::Cross(Vec3::up, a);
        return AngleAxis(180.0f, axis);
    }
    Vector3 c = Vec3::Cross(a, b);
    // The cross product has length sin and w is 1 + cos, whose ratio is the tangent of the half
    // angle. Right to up gives (0, 0, 1, 1), which normalizes to 90 degrees about z. A zero input
    // vector ends up as identity.
    return Normalize({c.x, c.y, c.z, 1.0f + d});
}

float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
    float d = Dot(a, b);
    // The dot product is the cosine of half the angle, hence the doubling. The absolute value
    // treats q and -q as the same rotation, and differences below about 0.16 degrees count as 0.
    return d > 1.0f - 1e-6f ? 0.0f : std::acos(std::min(std::fabs(d), 1.0f)) * 2.0f * Mathf::Rad2Deg;
}

Quaternion Quaternion::LerpUnclamped(const Quaternion& a, const Quaternion& b0, float t) {
    Quaternion b = b0;
    // q and -q are the same rotation; flipping b blends along the shorter arc.
    if (Dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
    return Normalize({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t});
}

Quaternion Quaternion::Lerp(const Quaternion& a, const Quaternion& b, float t) {
    return LerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::SlerpUnclamped(const Quaternion& a, const Quaternion& b0, float t) {
    Quaternion b = b0;
    float d = Dot(a, b);
    if (d < 0) {  // take the short way round
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // For nearly equal rotations sin(theta) approaches zero and the weights below would lose
    // precision, so a normalized linear blend is used.
    if (d > 0.9995f) return LerpUnclamped(a, b, t);
    float theta = std::acos(std::min(d, 1.0f));
    float s = std::sin(theta);
    float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
    return Normalize({a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb});
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t) {
    return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta) {
    float angle = Angle(from, to);
    // Avoids dividing by zero, and returns the goal itself.
    if (angle == 0.0f) return to;
    // With 90 degrees to go and a limit of 30, t is 1/3; the cap at 1 prevents overshoot.
    return SlerpUnclamped(from, to, std::min(1.0f, maxDegreesDelta / angle));
}

Vector3 Quaternion::eulerAngles() const {
    // The rotation matrix's elements, in double straight from the (normalised)
    // quaternion: near +-90 degrees of pitch the float matrix and asin() lose
    // most of the angle's digits. With R = Ry Rx Rz: R12 = -sin x,
    // (R10, R11) = cos x (sin z, cos z), (R02, R22) = cos x (sin y, cos y).
    constexpr double kPi = 3.14159265358979323846;
    double qx = x, qy = y, qz = z, qw = w;
    const double n = std::sqrt(qx * qx + qy * qy + qz * qz + qw * qw);
    if (n > 0.0) qx /= n, qy /= n, qz /= n, qw /= n;
    const double r00 = 1 - 2 * (qy * qy + qz * qz), r02 = 2 * (qx * qz + qw * qy);
    const double r10 = 2 * (qx * qy + qw * qz), r11 = 1 - 2 * (qx * qx + qz * qz), r12 = 2 * (qy * qz - qw * qx);
    const double r20 = 2 * (qx * qz - qw * qy), r22 = 1 - 2 * (qx * qx + qy * qy);
    const double cosX = std::hypot(r10, r11);
    double ex, ey, ez;
    if (cosX > 1e-9) {
        ex = std::atan2(-r12, cosX);
        ey = std::atan2(r02, r22);
        ez = std::atan2(r10, r11);
    } else {  // looking straight up or down: fold roll into yaw
        ex = r12 < 0 ? 0.5 * kPi : -0.5 * kPi;
        ey = std::atan2(-r20, r00);
        ez = 0.0;
    }
    auto wrap = [](double rad) {
        const double d = rad * (180.0 / kPi);
        float f = static_cast<float>(d < -0.0001 * (180.0 / kPi) ? d + 360.0 : d);
        if (f < 0.0f) f = 0.0f;
        if (f >= 360.0f) f -= 360.0f;
        return f;
    };
    return {wrap(ex), wrap(ey), wrap(ez)};
}

Quaternion operator*(const Quaternion& l, const Quaternion& r) {
    return {l.w * r.x + l.x * r.w + l.y * r.z - l.z * r.y, l.w * r.y + l.y * r.w + l.z * r.x - l.x * r.z,
            l.w * r.z + l.z * r.w + l.x * r.y - l.y * r.x, l.w * r.w - l.x * r.x - l.y * r.y - l.z * r.z};
}

// Applies the same matrix as ToMatrix, written out inline; keep the two in step. q must be unit
// length, or the vector is distorted.
Vector3 operator*(const Quaternion& q, const Vector3& v) {
    float X = q.x * 2, Y = q.y * 2, Z = q.z * 2;
    float xx = q.x * X, yy = q.y * Y, zz = q.z * Z, xy = q.x * Y, xz = q.x * Z, yz = q.y * Z;
    float wx = q.w * X, wy = q.w * Y, wz = q.w * Z;
    return {(1 - (yy + zz)) * v.x + (xy - wz) * v.y + (xz + wy) * v.z,
            (xy + wz) * v.x + (1 - (xx + zz)) * v.y + (yz - wx) * v.z,
            (xz - wy) * v.x + (yz + wx) * v.y + (1 - (xx + yy)) * v.z};
}

bool operator==(const Quaternion& a, const Quaternion& b) { return Quaternion::Dot(a, b) > 1.0f - 1e-6f; }

Color Color::Lerp(const Color& a, const Color& b, float t) {
    t = Mathf::Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

bool Color::FromHex(std::string_view hex, Color& out) {
    if (hex.empty() || hex[0] != '#' || (hex.size() != 7 && hex.size() != 9)) return false;
    auto nib = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // Alpha starts at 1 for the six-digit form.
    float ch[4] = {0, 0, 0, 1};
    // Runs three times for seven characters and four times for nine. "#FF8000" gives 1, 128/255
    // and 0.
    for (size_t i = 0; i * 2 + 1 < hex.size(); ++i) {
        int hi = nib(hex[1 + i * 2]), lo = nib(hex[2 + i * 2]);
        if (hi < 0 || lo < 0) return false;
        ch[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    // Written only after every digit has parsed, so a failure leaves out untouched.
    out = {ch[0], ch[1], ch[2], ch[3]};
    return true;
}

Matrix4 TRS(const Vector3& pos, const Quaternion& rot, const Vector3& scale) {
    glm::mat3 r = rot.ToMatrix();
    Matrix4 m(1.0f);
    // Scaling whole columns applies scale along the object's own axes, before rotation and
    // translation.
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row) m[c][row] = r[c][row] * scale[c];
    m[3] = Vector4(pos, 1.0f);
    return m;
}

}  // namespace sw
