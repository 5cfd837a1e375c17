// Checks a studio model file from outside before any bone work reads it.
#include "core/studio/model_check.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <random>

// Decides whether a studio model's tables, the numbers linking them and its animation runs stay
// inside the file, and gives a model a digest under which that verdict can be kept. The model
// check goes from header to tables to records, because each stage reads only what an earlier one
// has proved to be there. Animations in a separate group file are checked on their own, against
// the sequences of a header that has already passed. The counter adds up run steps over all checks
// and is not reset here.
uint64_t g_studioRunSteps = 0;

namespace {

// A table of `count` records of `size` bytes at `index` lies inside [0, length) and is aligned for reading in place.
bool TableInside(int64_t length, int32_t index, int32_t count, int64_t size, int align = 4) {
  if (count < 0 || index < 0) return false;
  // An empty table passes wherever it points, since nothing is read from it.
  if (count == 0) return true;
  if (index % align != 0) return false;
  // Computed in 64 bits, so a huge count can't wrap round to a small end.
  return static_cast<int64_t>(index) + static_cast<int64_t>(count) * size <= length;
}

// Checks nothing itself: the caller must have proved that the record lies inside the file.
template <class T>
const T* At(const uint8_t* base, int32_t index) {
  return reinterpret_cast<const T*>(base + index);
}

// The reason is optional. Always returns false, so a check can return its result directly.
bool Fail(const char** reason, const char* text) {
  if (reason) *reason = text;
  return false;
}

// What walking the runs may cost: every step counts, and the whole check may take no more steps than the file
// has bytes, which a file of runs each stored once never needs. Runs shared by many components would make every
// pose walk them again.
struct RunSteps {
  uint64_t taken = 0;
  uint64_t allowed = 0;
};

// The runs of one component cover `frames` frames inside the file; the walk
// refuses a run of total 0, which would never advance.
bool RunsInside(const uint8_t* data, int64_t length, int64_t runStart, int frames, RunSteps& steps) {
  // Run headers and values are 16 bits wide, so an odd start would be misaligned. Each step below
  // is even and keeps this true.
  if (runStart % 2 != 0) return false;
  int64_t pos = runStart;
  int covered = 0;
  while (covered < frames) {
    if (++steps.taken > steps.allowed) return false;
    ++g_studioRunSteps;
    // The run's own two bytes must be inside the file before its counts are read; the values it
    // stores are tested after that.
    if (pos < 0 || pos + 2 > length) return false;
    const auto* run = At<StudioAnimValue>(data, static_cast<int32_t>(pos));
    if (run->run.total == 0) return false;
    if (pos + 2 + 2 * static_cast<int64_t>(run->run.valid) > length) return false;
    // A run that stores more values than it covers ends the walk there.
    if (run->run.total < run->run.valid) return true;
    covered += run->run.total;
    // Skips the header and the stored values. A run with valid 3 and total 5 covers 5 frames but
    // takes only 8 bytes.
    pos += 2 * (static_cast<int64_t>(run->run.valid) + 1);
  }
  return true;
}

// Needs bone and blend counts already checked: with at most 9 blends and 128 bones there are at
// most 1152 records, which fits the cast below.
bool AnimsInside(const StudioHeader* h, const StudioSequence& seq, const uint8_t* data, int64_t length, RunSteps& steps,
                 const char** reason) {
  int64_t records = static_cast<int64_t>(seq.blendCount) * h->boneCount;
  if (!TableInside(length, seq.animIndex, static_cast<int32_t>(records), sizeof(StudioAnim), 2)) {
    return Fail(reason, "animation records outside the file");
  }
  int frames = seq.frameCount;
  for (int64_t r = 0; r < records; ++r) {
    int64_t at = seq.animIndex + r * static_cast<int64_t>(sizeof(StudioAnim));
    const auto* anim = At<StudioAnim>(data, static_cast<int32_t>(at));
    for (int c = 0; c < 6; ++c) {
      // Offset 0 means the component has no runs.
      if (anim->offset[c] == 0) continue;
      // Offsets count from their own record, not from the start of the file.
      if (!RunsInside(data, length, at + anim->offset[c], frames, steps)) {
        return Fail(reason, steps.taken > steps.allowed ? "more value runs to walk than the file has bytes"
                                                        : "value runs outside the file");
      }
    }
  }
  return true;
}

// A table's bytes as far as they lie inside [0, length), with its place and count.
uint64_t DigestTable(uint64_t digest, const uint8_t* data, int64_t length, int32_t index, int32_t count, int64_t size) {
  // Place and count go in first, so they change the digest even when no byte of the table can be
  // read.
  digest =
      StudioDigestMix(digest, static_cast<uint32_t>(index) | static_cast<uint64_t>(static_cast<uint32_t>(count)) << 32);
  if (index < 0 || count <= 0 || index >= length) return digest;
  // The digest is also taken of files that fail the check, so the end is cut at the file's length.
  const int64_t end = std::min<int64_t>(length, index + count * size);
  const uint8_t* p = data + index;
  const uint8_t* const last = data + end;
  // Four lanes of 8 bytes each, mixed side by side: a draw keys its model afresh every time.
  uint64_t lanes[4] = {digest, digest ^ 0x9E3779B97F4A7C15ull, digest ^ 0xC2B2AE3D27D4EB4Full,
                       digest ^ 0x165667B19E3779F9ull};
  for (; p + 32 <= last; p += 32) {
    uint64_t words[4];
    std::memcpy(words, p, 32);
    for (int i = 0; i < 4; ++i) lanes[i] = StudioDigestMix(lanes[i], words[i]);
  }
  // Joins the lanes in a fixed order; the remaining bytes then go into the one digest.
  for (const uint64_t lane : lanes) digest = StudioDigestMix(digest, lane);
  for (; p + 8 <= last; p += 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    digest = StudioDigestMix(digest, word);
  }
  uint64_t tail = 0;
  // Fewer than 8 bytes are left here, and the rest of the word stays zero.
  std::memcpy(&tail, p, static_cast<size_t>(last - p));
  return StudioDigestMix(digest, tail);
}

// Drawn once per process, so digests differ from run to run and can't be stored or compared across
// runs.
uint64_t DigestSeed() {
  static const uint64_t seed = [] {
    std::random_device device;
    return static_cast<uint64_t>(device()) << 32 | device();
  }();
  return seed;
}

}  // namespace

// Every bound is measured against h->length, so the caller must make sure that it doesn't exceed
// the bytes really loaded.
bool StudioModelIsSound(const StudioHeader* h, const char** reason) {
  if (!h) return Fail(reason, "no header");
  const int64_t length = h->length;
  const auto* data = reinterpret_cast<const uint8_t*>(h);
  if (length < static_cast<int64_t>(sizeof(StudioHeader))) return Fail(reason, "file shorter than its header");
  if (h->boneCount > kStudioMaxBones) return Fail(reason, "more than 128 bones");
  if (!TableInside(length, h->boneIndex, h->boneCount, sizeof(StudioBone)))
    return Fail(reason, "bones outside the file");
  if (h->controllerCount > kStudioMaxControllers) return Fail(reason, "too many bone controllers");
  if (!TableInside(length, h->controllerIndex, h->controllerCount, sizeof(StudioBoneController))) {
    return Fail(reason, "bone controllers outside the file");
  }
  if (!TableInside(length, h->sequenceIndex, h->sequenceCount, sizeof(StudioSequence))) {
    return Fail(reason, "sequences outside the file");
  }
  if (!TableInside(length, h->attachmentIndex, h->attachmentCount, sizeof(StudioAttachment))) {
    return Fail(reason, "attachments outside the file");
  }
  if (!TableInside(length, h->bodyPartIndex, h->bodyPartCount, kStudioBodyPartSize)) {
    return Fail(reason, "body parts outside the file");
  }

  const auto* bones = At<StudioBone>(data, h->boneIndex);
  for (int i = 0; i < h->boneCount; ++i) {
    // Parents come before their children, so the matrices can be built in one pass.
    if (bones[i].parent < -1 || bones[i].parent >= i) return Fail(reason, "bone parent does not exist");
    for (int c = 0; c < 6; ++c) {
      int n = bones[i].controller[c];
      // -1 means no controller.
      if (n < -1 || n >= h->controllerCount) return Fail(reason, "bone controller number out of range");
    }
  }
  const auto* controllers = At<StudioBoneController>(data, h->controllerIndex);
  for (int j = 0; j < h->controllerCount; ++j) {
    if (controllers[j].index < 0 || controllers[j].index > 4) return Fail(reason, "controller byte out of range");
  }
  const auto* attachments = At<StudioAttachment>(data, h->attachmentIndex);
  for (int i = 0; i < h->attachmentCount; ++i) {
    if (attachments[i].bone < 0 || attachments[i].bone >= h->boneCount) return Fail(reason, "attachment bone missing");
  }
  const auto* sequences = At<StudioSequence>(data, h->sequenceIndex);
  // One allowance for all sequences together: a file of 10000 bytes may take 10000 run steps in
  // total.
  RunSteps steps{0, static_cast<uint64_t>(length)};
  for (int s = 0; s < h->sequenceCount; ++s) {
    const StudioSequence& seq = sequences[s];
    if (seq.blendCount < 1 || seq.blendCount > 9) return Fail(reason, "blend count out of range");
    if (seq.frameCount < 1) return Fail(reason, "sequence without frames");
    if (seq.frameCount > kStudioMaxFrames) return Fail(reason, "more than 65535 frames");
    // A model without bones may still name motion bone 0.
    if (seq.motionBone < 0 || seq.motionBone >= (h->boneCount > 0 ? h->boneCount : 1)) {
      return Fail(reason, "motion bone missing");
    }
    if (seq.sequenceGroup < 0 || seq.sequenceGroup >= kStudioMaxGroups)
      return Fail(reason, "sequence group 16 or above");
    if (seq.sequenceGroup == 0) {
      // Group 0 is this file. For other groups only the group table can be checked here; their
      // animations wait for StudioGroupIsSound.
      if (!AnimsInside(h, seq, data, length, steps, reason)) return false;
    } else if (!TableInside(length, h->sequenceGroupIndex, seq.sequenceGroup + 1, sizeof(StudioSequenceGroup))) {
      return Fail(reason, "sequence group outside the file");
    }
  }
  return true;
}

// Reads the header's sequence table without checking it, so the header must have passed
// StudioModelIsSound first. The group's data gets its own step allowance, and a group that no
// sequence uses passes.
bool StudioGroupIsSound(const StudioHeader* h, int group, const uint8_t* data, int64_t length, const char** reason) {
  if (!data) return Fail(reason, "group not loaded");
  const auto* sequences = At<StudioSequence>(reinterpret_cast<const uint8_t*>(h), h->sequenceIndex);
  RunSteps steps{0, static_cast<uint64_t>(length > 0 ? length : 0)};
  for (int s = 0; s < h->sequenceCount; ++s) {
    if (sequences[s].sequenceGroup != group) continue;
    if (!AnimsInside(h, sequences[s], data, length, steps, reason)) return false;
  }
  return true;
}

// Each step can be undone, so for one digest two different values never give the same result. The
// shift brings high bits down, which the multiplication alone would not do.
uint64_t StudioDigestMix(uint64_t digest, uint64_t value) {
  digest = (digest ^ value) * 0xFF51AFD7ED558CCDull;
  return digest ^ (digest >> 32);
}

// Covers the header and the tables but not the animation data, so two files that differ only there
// share a digest.
uint64_t StudioModelDigest(const StudioHeader* h) {
  const auto* data = reinterpret_cast<const uint8_t*>(h);
  const int64_t length = h->length;
  uint64_t d = DigestSeed();
  // Takes at least a full header even when the length field is smaller, so the caller must have
  // that many bytes in memory.
  d = DigestTable(d, data, std::max<int64_t>(length, sizeof(StudioHeader)), 0, 1, sizeof(StudioHeader));
  d = DigestTable(d, data, length, h->boneIndex, h->boneCount, sizeof(StudioBone));
  d = DigestTable(d, data, length, h->controllerIndex, h->controllerCount, sizeof(StudioBoneController));
  d = DigestTable(d, data, length, h->sequenceIndex, h->sequenceCount, sizeof(StudioSequence));
  d = DigestTable(d, data, length, h->sequenceGroupIndex, h->sequenceGroupCount, sizeof(StudioSequenceGroup));
  d = DigestTable(d, data, length, h->attachmentIndex, h->attachmentCount, sizeof(StudioAttachment));
  return DigestTable(d, data, length, h->bodyPartIndex, h->bodyPartCount, kStudioBodyPartSize);
}

CStudioVerdicts::Verdict CStudioVerdicts::Find(uint64_t key) const {
  const size_t start = key % kSlots;
  for (int n = 0; n < kSlots; ++n) {
    const Slot& slot = slots_[(start + n) % kSlots];
    // Store takes the first free slot on the same path and single entries are never removed, so a
    // free slot proves that the key is absent.
    if (slot.verdict == kUnknown) return kUnknown;
    if (slot.key == key) return slot.verdict;
  }
  return kUnknown;
}

// Replaces the verdict of a key already present. When the table is full a new key is dropped, and
// Find goes on answering kUnknown for it.
void CStudioVerdicts::Store(uint64_t key, Verdict verdict) {
  const size_t start = key % kSlots;
  for (int n = 0; n < kSlots; ++n) {
    Slot& slot = slots_[(start + n) % kSlots];
    if (slot.verdict == kUnknown || slot.key == key) {
      slot = Slot{key, verdict};
      return;
    }
  }
}

// Find and Store tell a free slot by kUnknown, so that verdict has to be the one made of zero
// bytes.
void CStudioVerdicts::Clear() { std::memset(slots_, 0, sizeof slots_); }
