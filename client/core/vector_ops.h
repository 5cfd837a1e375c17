// Three-vector and Euler-angle operations shared by the movement, the view and the renderers.
#pragma once

// Vectors are float[3] (x, y, z); angles are float[3] in degrees (pitch, yaw, roll);
// a 3x4 matrix is three rows of four floats with the translation in the last column.

// Direction vectors of the angles; any output may be null and is then skipped.
void AnglesToVectors(const float* angles, float* forward, float* right, float* up);
// Rotation matrix of the angles with zero translation.
void AnglesToMatrix(const float* angles, float (*matrix)[4]);
// Pitch and yaw of a direction (each in 0..360), roll 0.
void VecToAngles(const float* vector, float* angles);
// Scales the vector to length 1 in place; returns the former length (0 for a zero vector).
float VecNormalize(float* v);
float VecLength(const float* v);
void VecCross(const float* a, const float* b, float* out);
// out = a + s * b
void VecMulAdd(const float* a, float s, const float* b, float* out);
// out = s * v
void VecScale(const float* v, float s, float* out);
// 1 when all three components are exactly equal, else 0.
int VecEqual(const float* a, const float* b);
// Each angle above 180 loses 360 and each below -180 gains 360, once.
void WrapAngles180(float* angles);
void TransformPoint3x4(const float* point, const float (*matrix)[4], float* out);
// The angle on the 16-bit grid of 360/65536 degrees, in 0 <= a < 360.
float AngleQuantize16(float angle);

inline float VecDot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline void VecCopy(const float* in, float* out) {
  out[0] = in[0];
  out[1] = in[1];
  out[2] = in[2];
}
inline void VecClear(float* v) { v[0] = v[1] = v[2] = 0.0f; }
inline void VecAdd(const float* a, const float* b, float* out) {
  out[0] = a[0] + b[0];
  out[1] = a[1] + b[1];
  out[2] = a[2] + b[2];
}
inline void VecSubtract(const float* a, const float* b, float* out) {
  out[0] = a[0] - b[0];
  out[1] = a[1] - b[1];
  out[2] = a[2] - b[2];
}
