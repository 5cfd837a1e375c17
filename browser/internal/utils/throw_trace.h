// The stack of the last exception each thread threw, recorded at the throw.
#pragma once

namespace utils {

inline constexpr int kMaxThrowFrames = 64;

struct ThrowRecord {
  void* object = nullptr;  // the thrown object, as __cxa_throw was given it
  int frames = 0;
  void* pc[kMaxThrowFrames];
};

// This thread's record.
ThrowRecord& LastThrow();

}  // namespace utils
