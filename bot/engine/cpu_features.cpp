// Processor identification for the feature record.
#include "engine/cpu_features.h"

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace bot {

namespace {

// Queries the processor once, during static initialisation, and keeps the answer for
// cpu_features(); off x86-64 every flag stays false.
CpuFeatures detect() {
  CpuFeatures f;
#if defined(__x86_64__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0) return f;
  f.sse3 = (c & bit_SSE3) != 0;
  f.ssse3 = (c & bit_SSSE3) != 0;
  f.sse41 = (c & bit_SSE4_1) != 0;
  f.sse42 = (c & bit_SSE4_2) != 0;
  f.fma = (c & bit_FMA) != 0;
  f.f16c = (c & bit_F16C) != 0;
  f.popcnt = (c & bit_POPCNT) != 0;
  f.aes = (c & bit_AES) != 0;
  bool os_saves = (c & bit_OSXSAVE) != 0;
  unsigned long long xcr0 = 0;
  // xgetbv faults unless the system has enabled it; otherwise xcr0 stays 0 and the AVX flags stay
  // off.
  if (os_saves) {
    unsigned lo = 0, hi = 0;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    xcr0 = (static_cast<unsigned long long>(hi) << 32) | lo;
  }
  bool vector_state = (xcr0 & 0x6) == 0x6;
  // Needs the AVX-512 state bits too: an xcr0 of 0x7 allows AVX but not AVX-512.
  bool extended_state = (xcr0 & 0xe6) == 0xe6;
  f.avx = vector_state && (c & bit_AVX) != 0;
  // Overwrites all four registers, so the leaf 1 bits must be read before this.
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d) != 0) {
    f.avx2 = vector_state && (b & bit_AVX2) != 0;
    f.avx512f = extended_state && (b & bit_AVX512F) != 0;
    f.bmi1 = (b & bit_BMI) != 0;
    f.bmi2 = (b & bit_BMI2) != 0;
    f.sha = (b & bit_SHA) != 0;
  }
#endif
  return f;
}

const CpuFeatures kFeatures = detect();

}  // namespace

const CpuFeatures& cpu_features() { return kFeatures; }

}  // namespace bot
