// Three-vector and Euler-angle operations shared by the movement, the view and the renderers.
#include "core/vector_ops.h"

#include <cmath>

namespace {

// Turns pitch, yaw and roll in degrees into direction vectors or a rotation matrix and back, and
// does plain arithmetic on float[3] vectors. Nothing here keeps state, so calls are independent of
// one another. AnglesToVectors and AnglesToMatrix share SinCosDegrees and the same axes: the
// matrix columns are forward, minus right and up. VecToAngles measures pitch upward while those
// two measure it downward, so a caller that feeds its result back must negate the pitch.
constexpr double kPi = 3.14159265358979323846;

struct SinCos {
  float s, c;
};

// The angle in radians is kept as a float, as every caller's stored angles are.
SinCos SinCosDegrees(float degrees) {
  const float radians = static_cast<float>(degrees * (kPi / 180.0));
  return {static_cast<float>(std::sin(radians)), static_cast<float>(std::cos(radians))};
}

}  // namespace

// Zero angles give forward (1, 0, 0), right (0, -1, 0) and up (0, 0, 1); a pitch of 90 turns
// forward to (0, 0, -1).
void AnglesToVectors(const float* angles, float* forward, float* right, float* up) {
  const SinCos p = SinCosDegrees(angles[0]);
  const SinCos y = SinCosDegrees(angles[1]);
  const SinCos r = SinCosDegrees(angles[2]);
  if (forward) {
    forward[0] = p.c * y.c;
    forward[1] = p.c * y.s;
    forward[2] = -p.s;
  }
  if (right) {
    right[0] = r.c * y.s - r.s * p.s * y.c;
    right[1] = -r.s * p.s * y.s - r.c * y.c;
    right[2] = -r.s * p.c;
  }
  if (up) {
    up[0] = r.c * p.s * y.c + r.s * y.s;
    up[1] = r.c * p.s * y.s - r.s * y.c;
    up[2] = r.c * p.c;
  }
}

void AnglesToMatrix(const float* angles, float (*m)[4]) {
  const SinCos p = SinCosDegrees(angles[0]);
  const SinCos y = SinCosDegrees(angles[1]);
  const SinCos r = SinCosDegrees(angles[2]);
  m[0][0] = p.c * y.c;
  m[0][1] = p.s * r.s * y.c - y.s * r.c;
  m[0][2] = p.s * r.c * y.c + y.s * r.s;
  m[0][3] = 0.0f;
  m[1][0] = p.c * y.s;
  m[1][1] = p.s * r.s * y.s + y.c * r.c;
  m[1][2] = p.s * r.c * y.s - y.c * r.s;
  m[1][3] = 0.0f;
  m[2][0] = -p.s;
  m[2][1] = p.c * r.s;
  m[2][2] = p.c * r.c;
  m[2][3] = 0.0f;
}

void VecToAngles(const float* v, float* angles) {
  float pitch, yaw;
  // Straight up or down has no yaw, so 0 is chosen. The zero vector also lands here and gets pitch
  // 270.
  if (v[0] == 0.0f && v[1] == 0.0f) {
    yaw = 0.0f;
    pitch = v[2] > 0.0f ? 90.0f : 270.0f;
  } else {
    yaw = static_cast<float>(std::atan2(v[1], v[0]) * 180.0 / kPi);
    if (yaw < 0.0f) yaw += 360.0f;
    const float flat = static_cast<float>(std::sqrt(static_cast<double>(v[0] * v[0] + v[1] * v[1])));
    pitch = static_cast<float>(std::atan2(v[2], flat) * 180.0 / kPi);
    if (pitch < 0.0f) pitch += 360.0f;
  }
  angles[0] = pitch;
  angles[1] = yaw;
  angles[2] = 0.0f;
}

float VecLength(const float* v) {
  const float squares = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  return static_cast<float>(std::sqrt(static_cast<double>(squares)));
}

float VecNormalize(float* v) {
  const float length = VecLength(v);
  // A zero vector is left as it is, since 1 / length would be infinite.
  if (length != 0.0f) {
    const float inverse = 1.0f / length;
    v[0] *= inverse;
    v[1] *= inverse;
    v[2] *= inverse;
  }
  return length;
}

void VecCross(const float* a, const float* b, float* out) {
  // The products go into locals first so that out may be the same array as a or b.
  const float x = a[1] * b[2] - a[2] * b[1];
  const float y = a[2] * b[0] - a[0] * b[2];
  const float z = a[0] * b[1] - a[1] * b[0];
  out[0] = x;
  out[1] = y;
  out[2] = z;
}

void VecMulAdd(const float* a, float s, const float* b, float* out) {
  out[0] = a[0] + s * b[0];
  out[1] = a[1] + s * b[1];
  out[2] = a[2] + s * b[2];
}

void VecScale(const float* v, float s, float* out) {
  out[0] = s * v[0];
  out[1] = s * v[1];
  out[2] = s * v[2];
}

int VecEqual(const float* a, const float* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] ? 1 : 0; }

// An angle more than one turn out stays out of range: 900 becomes 540.
void WrapAngles180(float* angles) {
  for (int i = 0; i < 3; ++i) {
    if (angles[i] > 180.0f) angles[i] -= 360.0f;
    else if (angles[i] < -180.0f) angles[i] += 360.0f;
  }
}

void TransformPoint3x4(const float* p, const float (*m)[4], float* out) {
  const float x = p[0], y = p[1], z = p[2];
  for (int r = 0; r < 3; ++r) out[r] = m[r][0] * x + m[r][1] * y + m[r][2] * z + m[r][3];
}

float AngleQuantize16(float angle) {
  double steps = std::trunc(static_cast<double>(angle) * (65536.0 / 360.0));
  // Outside the int range (or not a number) the conversion would be undefined;
  // reduce first, which keeps the same low 16 bits.
  if (!std::isfinite(steps)) return 0.0f;
  // fmod keeps the sign, so steps is now within -65535..65535 and fits an int. Masking then wraps
  // negatives: -90 degrees gives -16384, which becomes 49152 and returns 270.
  steps = std::fmod(steps, 65536.0);
  const unsigned grid = static_cast<unsigned>(static_cast<int>(steps)) & 0xFFFFu;
  return static_cast<float>(grid * (360.0 / 65536.0));
}
