// The processor's features, read once at library load, for the banner and the hot paths.
#pragma once

namespace bot {

struct CpuFeatures {
  bool sse3 = false;
  bool ssse3 = false;
  bool sse41 = false;
  bool sse42 = false;
  bool avx = false;  // only when the system saves the vector state
  bool avx2 = false;
  bool avx512f = false;  // only when the extended state is saved
  bool fma = false;
  bool f16c = false;
  bool popcnt = false;
  bool bmi1 = false;
  bool bmi2 = false;
  bool aes = false;
  bool sha = false;
  bool neon = false;  // false on x86-64
  bool rvv = false;   // false on x86-64
};

const CpuFeatures& cpu_features();

}  // namespace bot
