// Vec3D lengths, normalisation and the conversions between directions and angles.
#include "support/vector.h"

#include <cfloat>
#include <cmath>

#include "support/angles.h"

namespace tstd {
namespace {

// Works out lengths, unit vectors and the step between directions and angles. Angles are kept in
// degrees and turned into radians only for the trigonometric calls. to_angles counts pitch upwards
// while forward and make_vectors count it downwards, so passing the result of one to the other
// flips z. Wrapping goes through Math::normalize_angle, both for whole vectors and for the spring
// step in approach_angle.
constexpr float kDegrees = 57.29578f;     // 180 / pi
constexpr float kRadians = 0.017453292f;  // pi / 180

}  // namespace

bool float_equal(float a, float b) {
  // The relative part takes over above a magnitude of 1000; at 1e7 the tolerance is 10.
  float scale = std::fmax(std::fabs(a), std::fabs(b)) * 0.000001f;
  return std::fabs(a - b) <= std::fmax(0.001f, scale);
}

float Vec3D::length() const { return std::sqrt(length_sq()); }
float Vec3D::length2d() const { return std::sqrt(x * x + y * y); }

bool Vec3D::empty() const { return std::fabs(x) < 0.01f && std::fabs(y) < 0.01f && std::fabs(z) < 0.01f; }

bool Vec3D::equals(const Vec3D& o) const { return float_equal(x, o.x) && float_equal(y, o.y) && float_equal(z, o.z); }

Vec3D Vec3D::normalize() const {
  float l = length();
  if (l < 0.01f) return {0.0f, 0.0f, FLT_EPSILON};
  return {x / l, y / l, z / l};
}

Vec3D Vec3D::normalize2d() const {
  float l = length2d();
  if (l < 0.01f) return {0.0f, FLT_EPSILON, 0.0f};
  return {x / l, y / l, 0.0f};
}

Vec3D Vec3D::to_angles() const {
  // With x and y this small the yaw would be noise, so it is set to 0. The zero vector also lands
  // on 270, because z > 0 fails. Without this branch straight down would give -90.
  if (std::fabs(x) < 0.01f && std::fabs(y) < 0.01f) return {z > 0.0f ? 90.0f : 270.0f, 0.0f, 0.0f};
  return {std::atan2(z, length2d()) * kDegrees, std::atan2(y, x) * kDegrees, 0.0f};
}

void Vec3D::normalize_angles() {
  x = Math::normalize_angle(x);
  y = Math::normalize_angle(y);
  z = 0.0f;
}

Vec3D Vec3D::forward() const {
  float p = x * kRadians;
  float w = y * kRadians;
  float cp = std::cos(p);
  // The minus sign makes a positive pitch point down: 30 degrees gives z = -0.5.
  return {cp * std::cos(w), cp * std::sin(w), -std::sin(p)};
}

void Vec3D::make_vectors(Vec3D* fwd, Vec3D* right, Vec3D* up) const {
  // All three angles are read before any output is written, so an output may be this same vector.
  float sp = std::sin(x * kRadians), cp = std::cos(x * kRadians);
  float sy = std::sin(y * kRadians), cy = std::cos(y * kRadians);
  float sr = std::sin(z * kRadians), cr = std::cos(z * kRadians);
  if (fwd != nullptr) *fwd = {cp * cy, cp * sy, -sp};
  if (right != nullptr) *right = {-sr * sp * cy + cr * sy, -sr * sp * sy - cr * cy, -sr * cp};
  if (up != nullptr) *up = {cr * sp * cy + sr * sy, cr * sp * sy - sr * cy, cr * cp};
}

namespace Math {

float normalize_angle(float a) {
  if (a >= -180.0f && a < 180.0f) return a;
  // Subtracts the nearest whole number of turns: 540 / 360 + 0.5 is 2, so 540 - 720 = -180.
  return a - std::floor(a / 360.0f + 0.5f) * 360.0f;
}

float approach_angle(float& velocity, const AngleSpring& spring, float difference, float current, float frame_time) {
  float step;
  // Close enough to finish in one step; clearing the velocity stops the next call from
  // overshooting.
  if (spring.dead_zone > std::fabs(difference)) {
    velocity = 0.0f;
    step = difference;
  } else {
    float acceleration = difference * spring.stiffness - velocity * spring.damping;
    // Only the acceleration is limited, equally in both directions; the velocity itself has no
    // cap.
    if (acceleration > spring.max_acceleration) acceleration = spring.max_acceleration;
    if (acceleration < -spring.max_acceleration) acceleration = -spring.max_acceleration;
    // The velocity is updated first and the step uses the new value, so a turn from rest moves in
    // its first frame.
    velocity += acceleration * frame_time;
    step = velocity * frame_time;
  }
  return normalize_angle(current + step);
}

}  // namespace Math
}  // namespace tstd
