// Quaternion and bone-matrix operations of the studio bone setup.
#include "core/studio/studio_math.h"

#include <cmath>

void EulerToQuaternion(const float* a, float* q) {
  float s0 = std::sin(a[0] * 0.5f), c0 = std::cos(a[0] * 0.5f);
  float s1 = std::sin(a[1] * 0.5f), c1 = std::cos(a[1] * 0.5f);
  float s2 = std::sin(a[2] * 0.5f), c2 = std::cos(a[2] * 0.5f);
  q[0] = s0 * c1 * c2 - c0 * s1 * s2;
  q[1] = c0 * s1 * c2 + s0 * c1 * s2;
  q[2] = c0 * c1 * s2 - s0 * s1 * c2;
  q[3] = c0 * c1 * c2 + s0 * s1 * s2;
}

void QuaternionToMatrix(const float* q, float (*m)[4]) {
  float x = q[0], y = q[1], z = q[2], w = q[3];
  m[0][0] = 1.0f - 2.0f * y * y - 2.0f * z * z;
  m[1][0] = 2.0f * x * y + 2.0f * w * z;
  m[2][0] = 2.0f * x * z - 2.0f * w * y;
  m[0][1] = 2.0f * x * y - 2.0f * w * z;
  m[1][1] = 1.0f - 2.0f * x * x - 2.0f * z * z;
  m[2][1] = 2.0f * y * z + 2.0f * w * x;
  m[0][2] = 2.0f * x * z + 2.0f * w * y;
  m[1][2] = 2.0f * y * z - 2.0f * w * x;
  m[2][2] = 1.0f - 2.0f * x * x - 2.0f * y * y;
}

void ConcatBoneTransforms(const float (*a)[4], const float (*b)[4], float (*out)[4]) {
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) {
      out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    }
    out[i][3] += a[i][3];
  }
}

void SlerpQuaternions(const float* p, float* q, float t, float* out) {
  float a = 0.0f, b = 0.0f;
  for (int i = 0; i < 4; ++i) {
    a += (p[i] - q[i]) * (p[i] - q[i]);
    b += (p[i] + q[i]) * (p[i] + q[i]);
  }
  if (a > b) {
    for (int i = 0; i < 4; ++i) q[i] = -q[i];
  }
  float c = p[0] * q[0] + p[1] * q[1] + p[2] * q[2] + p[3] * q[3];
  float sp, sq;
  if (1.0f + c > 0.000001f) {
    if (1.0f - c > 0.000001f) {
      float omega = std::acos(c);
      float sinom = std::sin(omega);
      sp = std::sin((1.0f - t) * omega) / sinom;
      sq = std::sin(t * omega) / sinom;
    } else {
      sp = 1.0f - t;
      sq = t;
    }
    for (int i = 0; i < 4; ++i) out[i] = sp * p[i] + sq * q[i];
    return;
  }
  // Opposite rotations: blend through a quaternion at right angles to both.
  float r[4] = {-q[1], q[0], -q[3], q[2]};
  sp = std::sin((1.0f - t) * 3.14159265f * 0.5f);
  sq = std::sin(t * 3.14159265f * 0.5f);
  for (int i = 0; i < 3; ++i) out[i] = sp * p[i] + sq * r[i];
  out[3] = r[3];
}
