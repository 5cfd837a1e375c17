// Checks a studio model file from outside before any bone work reads it.
#pragma once

#include <cstdint>

#include "core/engine/engine.h"

constexpr int kStudioMaxControllers = 32;  // adjustments the bone setup keeps per draw
constexpr int kStudioMaxFrames = 65535;    // frames of a sequence; each frame may cost a run step per component

// Value runs stepped over by the check and the bone setup since the library loaded: what posing costs.
extern uint64_t g_studioRunSteps;

// Whether the header's file is safe to pose: every count and index inside the
// file length, at most 128 bones, existing parents, controllers and bones,
// sequence groups below 16, at most 65535 frames a sequence, and the group-0
// animation runs inside the file, all of them together no more runs to walk than
// the file has bytes. On refusal `reason` (when given) names the first fault.
bool StudioModelIsSound(const StudioHeader* header, const char** reason = nullptr);

// The animation records of the sequences of `group`, read from a group file of
// `length` bytes, and their value runs lie inside that file, with no more runs to walk than it has bytes. The
// header must have passed StudioModelIsSound.
bool StudioGroupIsSound(const StudioHeader* header, int group, const uint8_t* data, int64_t length,
                        const char** reason = nullptr);

// A digest of the header and the tables the bone setup trusts once a file is checked (bones, controllers,
// sequences, groups, attachments, body parts), each read only where it lies inside the header's length. Seeded
// per process, so nobody can make another file share a sound file's digest ahead of time.
uint64_t StudioModelDigest(const StudioHeader* header);

// Remembers verdicts by a key of the file's content so that each file is
// checked, and refused aloud, once. A full table checks again without remembering.
class CStudioVerdicts {
 public:
  enum Verdict : uint8_t { kUnknown = 0, kSound = 1, kRefused = 2 };
  Verdict Find(uint64_t key) const;
  void Store(uint64_t key, Verdict verdict);
  void Clear();

 private:
  static constexpr int kSlots = 1024;
  struct Slot {
    uint64_t key;
    Verdict verdict;  // kUnknown marks a free slot
  };
  Slot slots_[kSlots]{};
};

// Mixes a value into a digest.
uint64_t StudioDigestMix(uint64_t digest, uint64_t value);
