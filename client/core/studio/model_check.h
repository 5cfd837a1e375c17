// Checks a studio model file from outside before any bone work reads it.
#pragma once

#include <cstdint>

#include "core/engine/engine.h"

constexpr int kStudioMaxControllers = 32;  // adjustments the bone setup keeps per draw

// Whether the header's file is safe to pose: every count and index inside the
// file length, at most 128 bones, existing parents, controllers and bones,
// sequence groups below 16, and the group-0 animation runs inside the file.
// On refusal `reason` (when given) names the first fault.
bool StudioModelIsSound(const StudioHeader* header, const char** reason = nullptr);

// The animation records of the sequences of `group`, read from a group file of
// `length` bytes, and their value runs lie inside that file. The header must have passed StudioModelIsSound.
bool StudioGroupIsSound(const StudioHeader* header, int group, const uint8_t* data, int64_t length,
                        const char** reason = nullptr);

// Remembers verdicts by data address so that each file is checked, and refused
// aloud, once. A full table checks again without remembering.
class CStudioVerdicts {
 public:
  enum Verdict : uint8_t { kUnknown = 0, kSound = 1, kRefused = 2 };
  Verdict Find(const void* data, int32_t length) const;
  void Store(const void* data, int32_t length, Verdict verdict);
  void Clear();

 private:
  static constexpr int kSlots = 1024;
  struct Slot {
    const void* data;
    int32_t length;
    Verdict verdict;
  };
  Slot slots_[kSlots]{};
};
