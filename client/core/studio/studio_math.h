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

// The bone setup's batched forms: the same formulas over many bones at once, with sines, cosines and arc
// cosines of their own that the compiler can vectorise. Each element agrees with the single form to a few
// units in the last place.
// q[i] from angles[i] for i < n.
void EulerToQuaternions(const float (*angles)[3], float (*q)[4], int n);
// out[i] = the blend of p[i] and q[i] by t for i < n; q[i] is negated in place as above; out may be p or q.
void SlerpQuaternionArrays(const float (*p)[4], float (*q)[4], float t, float (*out)[4], int n);
// Sines and cosines of x[i] for i < n; either output may be null.
void SinCosArrays(const float* x, float* s, float* c, int n);
// Arc cosines of x[i] for i < n, for -1 <= x[i] <= 1.
void AcosArrays(const float* x, float* out, int n);
