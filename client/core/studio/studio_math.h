// Quaternion and bone-matrix operations of the studio bone setup.
#pragma once

// Quaternions are float[4] (x, y, z, w); a bone matrix is 3 rows of 4 floats.

// Three angles in radians (about x, y, z) to a quaternion.
void EulerToQuaternion(const float* angles, float* q);
// The rotation columns of a bone matrix; the caller fills the translation.
void QuaternionToMatrix(const float* q, float (*m)[4]);
// out = a x b for 3x4 matrices with an implied last row (0 0 0 1); out may not alias a or b.
void ConcatBoneTransforms(const float (*a)[4], const float (*b)[4], float (*out)[4]);
// Spherical blend from p (t = 0) to q (t = 1); q is negated in place when that is the shorter way.
void SlerpQuaternions(const float* p, float* q, float t, float* out);
