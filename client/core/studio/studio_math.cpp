// Quaternion and bone-matrix operations of the studio bone setup.
#include "core/studio/studio_math.h"

#include <bit>
#include <cmath>
#include <cstdint>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace {

// Opposite rotations: blend through a quaternion at right angles to both. q is already the short way.
void SlerpOpposite(const float* p, const float* q, float t, float* out) {
  float r[4] = {-q[1], q[0], -q[3], q[2]};
  float sp = std::sin((1.0f - t) * 3.14159265f * 0.5f);
  float sq = std::sin(t * 3.14159265f * 0.5f);
  for (int i = 0; i < 3; ++i) out[i] = sp * p[i] + sq * r[i];
  out[3] = r[3];
}

// The batched forms work on blocks of lanes, one array per component, in loops without calls or branches.
constexpr int kBlock = 32;

// a where c holds, else b, by bits: a conditional expression would leave a branch that the vectoriser refuses,
// as floating-point operations may not be moved into it.
inline float Pick(bool c, float a, float b) {
  uint32_t m = 0u - static_cast<uint32_t>(c);
  return std::bit_cast<float>((std::bit_cast<uint32_t>(a) & m) | (std::bit_cast<uint32_t>(b) & ~m));
}

// Sine and cosine: the angle less the nearest multiple of pi/2 (taken off in three parts, exact up to the
// limit), then polynomials on -pi/4 .. pi/4 and the quadrant's swap and signs.
constexpr float kTwoOverPi = 0.636619772367581f;
constexpr float kRound = 12582912.0f;  // 1.5 * 2^23: adding and taking it off rounds to a whole number
constexpr float kPiOver2a = 1.5703125f, kPiOver2b = 4.837512969970703125e-4f, kPiOver2c = 7.54978995489188216e-8f;
constexpr float kReduceLimit = 8192.0f;
constexpr float kSin1 = -1.6666654611e-1f, kSin2 = 8.3321608736e-3f, kSin3 = -1.9515295891e-4f;
constexpr float kCos1 = 4.166664568298827e-2f, kCos2 = -1.388731625493765e-3f, kCos3 = 2.443315711809948e-5f;

inline uint32_t Bits(float v) { return std::bit_cast<uint32_t>(v); }
inline float FromBits(uint32_t v) { return std::bit_cast<float>(v); }

// Lanes beyond the reduction's limit (and those not a number) take the library's functions. The quadrant's
// swap and signs go by bits, which also keeps the loop free of branches.
void SinCosLanes(const float* x, float* s, float* c, int m) {
  int far = 0;
  for (int i = 0; i < m; ++i) {
    float v = x[i];
    int outside = !(std::fabs(v) <= kReduceLimit);
    far |= outside;
    v = FromBits(Bits(v) & (static_cast<uint32_t>(outside) - 1u));
    float j = (v * kTwoOverPi + kRound) - kRound;
    float r = ((v - j * kPiOver2a) - j * kPiOver2b) - j * kPiOver2c;
    uint32_t quadrant = static_cast<uint32_t>(static_cast<int>(j));
    float z = r * r;
    uint32_t ps = Bits(((kSin3 * z + kSin2) * z + kSin1) * z * r + r);
    uint32_t pc = Bits(((kCos3 * z + kCos2) * z + kCos1) * z * z - 0.5f * z + 1.0f);
    uint32_t swap = 0u - (quadrant & 1u);
    s[i] = FromBits(((pc & swap) | (ps & ~swap)) ^ ((quadrant & 2u) << 30));
    c[i] = FromBits(((ps & swap) | (pc & ~swap)) ^ (((quadrant + 1u) & 2u) << 30));
  }
  if (!far) return;
  for (int i = 0; i < m; ++i) {
    if (!(std::fabs(x[i]) <= kReduceLimit)) {
      s[i] = std::sin(x[i]);
      c[i] = std::cos(x[i]);
    }
  }
}

// Arc cosine: from the arc sine's polynomial, near +-1 through the half-angle identity.
constexpr float kPi = 3.14159265358979f, kHalfPi = 1.57079632679490f;
constexpr float kAsin0 = 1.6666752422e-1f, kAsin1 = 7.4953002686e-2f, kAsin2 = 4.5470025998e-2f,
                kAsin3 = 2.4181311049e-2f, kAsin4 = 4.2163199048e-2f;

// Square roots of lanes that are not negative. The vectoriser leaves std::sqrt alone, as it may have to set
// errno; the processor's own instruction rounds the same.
void SqrtLanes(const float* x, float* out, int m) {
  int i = 0;
#if defined(__SSE__)
  for (; i + 4 <= m; i += 4) _mm_storeu_ps(out + i, _mm_sqrt_ps(_mm_loadu_ps(x + i)));
#endif
  for (; i < m; ++i) out[i] = std::sqrt(x[i]);
}

// Also sin(acos x) = sqrt((1 - x)(1 + x)) into `sine` when that is given.
void AcosLanes(const float* x, float* out, float* sine, int m) {
  float z[kBlock] = {}, root[kBlock];
  for (int i = 0; i < m; ++i) {
    float a = std::fabs(x[i]);
    z[i] = Pick(a > 0.5f, 0.5f * (1.0f - a), a * a);
  }
  SqrtLanes(z, root, m);
  if (sine) {
    float square[kBlock];
    for (int i = 0; i < m; ++i) square[i] = (1.0f - x[i]) * (1.0f + x[i]);
    SqrtLanes(square, sine, m);
  }
  for (int i = 0; i < m; ++i) {
    float a = std::fabs(x[i]);
    bool near = a > 0.5f;
    float y = Pick(near, root[i], a);
    float zz = z[i];
    float as = ((((kAsin4 * zz + kAsin3) * zz + kAsin2) * zz + kAsin1) * zz + kAsin0) * zz * y + y;
    bool negative = x[i] < 0.0f;
    float twice = as + as;
    out[i] = Pick(near, Pick(negative, kPi - twice, twice), kHalfPi - Pick(negative, -as, as));
  }
}

// q (rows x, y, z, w) from half angles (rows about x, y, z).
void EulerLanes(const float (*half)[kBlock], float (*q)[kBlock], int m) {
  float s[3][kBlock], c[3][kBlock];
  for (int k = 0; k < 3; ++k) SinCosLanes(half[k], s[k], c[k], m);
  for (int i = 0; i < m; ++i) {
    float s0 = s[0][i], c0 = c[0][i], s1 = s[1][i], c1 = c[1][i], s2 = s[2][i], c2 = c[2][i];
    q[0][i] = s0 * c1 * c2 - c0 * s1 * s2;
    q[1][i] = c0 * s1 * c2 + s0 * c1 * s2;
    q[2][i] = c0 * c1 * s2 - s0 * s1 * c2;
    q[3][i] = c0 * c1 * c2 + s0 * s1 * s2;
  }
}

// out = slerp (p, q, t) per lane, q turned the short way in place; lanes of opposite rotations are marked in
// `opposite` for the single form and their out left as it comes. Returns whether there are any.
bool SlerpLanes(const float (*p)[kBlock], float (*q)[kBlock], float t, float (*out)[kBlock], int* opposite, int m) {
  float c[kBlock], sp[kBlock], sq[kBlock];
  int arc[kBlock];
  int anyOpposite = 0, anyArc = 0;
  for (int i = 0; i < m; ++i) {
    float d0 = p[0][i] - q[0][i], d1 = p[1][i] - q[1][i], d2 = p[2][i] - q[2][i], d3 = p[3][i] - q[3][i];
    float e0 = p[0][i] + q[0][i], e1 = p[1][i] + q[1][i], e2 = p[2][i] + q[2][i], e3 = p[3][i] + q[3][i];
    float a = d0 * d0 + d1 * d1 + d2 * d2 + d3 * d3;
    float b = e0 * e0 + e1 * e1 + e2 * e2 + e3 * e3;
    bool flip = a > b;
    float q0 = Pick(flip, -q[0][i], q[0][i]), q1 = Pick(flip, -q[1][i], q[1][i]);
    float q2 = Pick(flip, -q[2][i], q[2][i]), q3 = Pick(flip, -q[3][i], q[3][i]);
    q[0][i] = q0;
    q[1][i] = q1;
    q[2][i] = q2;
    q[3][i] = q3;
    float dot = p[0][i] * q0 + p[1][i] * q1 + p[2][i] * q2 + p[3][i] * q3;
    int left = 1.0f + dot > 0.000001f;
    int onArc = left & (1.0f - dot > 0.000001f);
    opposite[i] = !left;
    arc[i] = onArc;
    anyOpposite |= !left;
    anyArc |= onArc;
    c[i] = Pick(onArc, dot, 0.0f);
  }
  // At t = 0 and t = 1 the arc's factors are 1 and 0 exactly, as on the straight line. Elsewhere one sine
  // and cosine do: sin((1 - t) w) = sin w cos tw - cos w sin tw.
  if (anyArc && t != 0.0f && t != 1.0f) {
    float omega[kBlock], whole[kBlock], angle[kBlock], sine[kBlock], cosine[kBlock];
    AcosLanes(c, omega, whole, m);
    for (int i = 0; i < m; ++i) angle[i] = t * omega[i];
    SinCosLanes(angle, sine, cosine, m);
    for (int i = 0; i < m; ++i) {
      bool onArc = arc[i];
      float w = Pick(onArc, whole[i], 1.0f);
      float f = sine[i] / w;
      sp[i] = Pick(onArc, cosine[i] - c[i] * f, 1.0f - t);
      sq[i] = Pick(onArc, f, t);
    }
  } else {
    for (int i = 0; i < m; ++i) {
      sp[i] = 1.0f - t;
      sq[i] = t;
    }
  }
  for (int k = 0; k < 4; ++k) {
    for (int i = 0; i < m; ++i) out[k][i] = sp[i] * p[k][i] + sq[i] * q[k][i];
  }
  return anyOpposite != 0;
}

}  // namespace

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
  SlerpOpposite(p, q, t, out);
}

void SinCosArrays(const float* x, float* s, float* c, int n) {
  for (int base = 0; base < n; base += kBlock) {
    int m = n - base < kBlock ? n - base : kBlock;
    float in[kBlock], sines[kBlock], cosines[kBlock];
    for (int i = 0; i < m; ++i) in[i] = x[base + i];
    SinCosLanes(in, sines, cosines, m);
    for (int i = 0; i < m; ++i) {
      if (s) s[base + i] = sines[i];
      if (c) c[base + i] = cosines[i];
    }
  }
}

void AcosArrays(const float* x, float* out, int n) {
  for (int base = 0; base < n; base += kBlock) {
    int m = n - base < kBlock ? n - base : kBlock;
    float in[kBlock], result[kBlock];
    for (int i = 0; i < m; ++i) in[i] = x[base + i];
    AcosLanes(in, result, nullptr, m);
    for (int i = 0; i < m; ++i) out[base + i] = result[i];
  }
}

void EulerToQuaternions(const float (*angles)[3], float (*q)[4], int n) {
  for (int base = 0; base < n; base += kBlock) {
    int m = n - base < kBlock ? n - base : kBlock;
    float half[3][kBlock], lanes[4][kBlock];
    for (int i = 0; i < m; ++i) {
      for (int k = 0; k < 3; ++k) half[k][i] = angles[base + i][k] * 0.5f;
    }
    EulerLanes(half, lanes, m);
    for (int i = 0; i < m; ++i) {
      for (int k = 0; k < 4; ++k) q[base + i][k] = lanes[k][i];
    }
  }
}

void SlerpQuaternionArrays(const float (*p)[4], float (*q)[4], float t, float (*out)[4], int n) {
  for (int base = 0; base < n; base += kBlock) {
    int m = n - base < kBlock ? n - base : kBlock;
    float pl[4][kBlock], ql[4][kBlock], ol[4][kBlock];
    int opposite[kBlock];
    for (int i = 0; i < m; ++i) {
      for (int k = 0; k < 4; ++k) {
        pl[k][i] = p[base + i][k];
        ql[k][i] = q[base + i][k];
      }
    }
    bool anyOpposite = SlerpLanes(pl, ql, t, ol, opposite, m);
    for (int i = 0; i < m; ++i) {
      for (int k = 0; k < 4; ++k) {
        q[base + i][k] = ql[k][i];
        out[base + i][k] = ol[k][i];
      }
    }
    if (!anyOpposite) continue;
    for (int i = 0; i < m; ++i) {
      if (!opposite[i]) continue;
      float pi[4] = {pl[0][i], pl[1][i], pl[2][i], pl[3][i]};
      float qi[4] = {ql[0][i], ql[1][i], ql[2][i], ql[3][i]};
      SlerpOpposite(pi, qi, t, out[base + i]);
    }
  }
}
