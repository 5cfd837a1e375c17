// The base renderer's bone setup: animation runs, controllers, blends, gait and the bone matrices.
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "core/bridge.h"
#include "core/game_path.h"
#include "core/studio/studio_math.h"
#include "core/studio/studio_renderer.h"
#include "hud/hud.h"
#include "prediction/vector_ops.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// Work poses shared by every draw: P1 to P5 of the base bone build and one for merged bones.
BonePose g_pose1, g_pose2, g_pose3, g_pose4, g_pose5, g_mergePose;

// A pose's rotations on their way: angles and quaternions of every bone, then of the second frame of the
// bones that move; those bones' numbers, and their first-frame quaternions, blended in place.
struct RotationWork {
  // The second-frame rows begin at the number of bones posed, not at kStudioMaxBones, so the rows
  // in use have no gap and one call converts them together. The size covers the case where every
  // bone moves.
  float angles[2 * kStudioMaxBones][3];
  float quats[2 * kStudioMaxBones][4];
  float from[kStudioMaxBones][4];
  // These are row numbers in the work arrays, which equal bone numbers only when no bone list is
  // given.
  int moving[kStudioMaxBones];
};
// ComputePoseOf and BlendBonesOf both use this single copy, so nothing in it outlives a call and
// neither may run inside the other.
RotationWork g_rotationWork;

// What a sequence without animation data poses: every bone at its defaults.
const StudioAnim g_restAnims[kStudioMaxBones * 9]{};
// One frame and one blend give ComputeFrame a result of 0 and make ComputeBlendedPose return after
// its first pose.
StudioSequence MakeRestSequence() {
  StudioSequence s{};
  s.frameCount = 1;
  s.blendCount = 1;
  return s;
}
// FindSequenceAnim recognises this object by its address. A copy would pass for a group 0
// sequence, and the header's own bytes would be read as animation records.
const StudioSequence g_restSequence = MakeRestSequence();

// Whole turns come off without overflowing an integer, unlike a cast.
float WholeTurns(float value, float turn) { return std::trunc(value / turn) * turn; }

// The negated test also catches NaN, which becomes 0. Converting a float outside the int range is
// undefined in C++, so the limits are applied before the cast.
int ClampedInt(float value) {
  if (!(value > -2.0e9f)) return value != value ? 0 : -2000000000;
  if (value > 2.0e9f) return 2000000000;
  return static_cast<int>(value);
}

// The comparison stops after 32 characters, so a bone name that fills its field without a
// terminator is not read past its end. Unlike the match in MergeCachedBones, it is case-sensitive.
bool NameIs(const char* name, const char* wanted) { return std::strncmp(name, wanted, 32) == 0; }

}  // namespace

const StudioSequence* CStudioModelRenderer::Sequences() const {
  return reinterpret_cast<const StudioSequence*>(reinterpret_cast<const uint8_t*>(m_header) + m_header->sequenceIndex);
}

const StudioBone* CStudioModelRenderer::Bones() const {
  return reinterpret_cast<const StudioBone*>(reinterpret_cast<const uint8_t*>(m_header) + m_header->boneIndex);
}

namespace {

// What a group file must hold before its length field: id, version, name and the length itself.
constexpr int32_t kGroupHeaderBytes = static_cast<int32_t>(offsetof(StudioHeader, length) + 4);

// The file's real length, learnt from the engine's whole-file load; -1 when it cannot be loaded.
int32_t GameFileLength(const char* path) {
  EngineFuncTable& e = Engine();
  if (!e.loadGameFile) return -1;
  int length = 0;
  uint8_t* file = e.loadGameFile(path, 5, &length);
  if (!file) return -1;
  // Only the length is wanted, so the buffer goes back at once. The whole file is loaded for it,
  // which is why FindSequenceAnim keeps the answer in the group's slot.
  if (e.freeGameFile) e.freeGameFile(file);
  return length < 0 ? -1 : length;
}

}  // namespace

// Besides returning the records, this sets animStart_ and animEnd_, the limits that FindRun and
// RunValue test against. It must therefore be called for a sequence just before that sequence is
// posed, and again for the next one. Each way out that returns g_restAnims leaves both limits
// null, so every bone keeps its defaults.
const StudioAnim* CStudioModelRenderer::FindSequenceAnim(ModelRecord* model, const StudioSequence* seq) {
  animStart_ = animEnd_ = nullptr;
  if (seq == &g_restSequence) return g_restAnims;
  const auto* headerData = reinterpret_cast<const uint8_t*>(m_header);
  if (seq->sequenceGroup == 0) {
    animStart_ = headerData;
    animEnd_ = headerData + m_header->length;
    return reinterpret_cast<const StudioAnim*>(headerData + seq->animIndex);
  }
  if (!model) return g_restAnims;
  auto* slots = static_cast<StudioGroupSlot*>(model->studioGroups);
  // The slot table is made when the model first needs a group file and then stays with the model.
  // If the allocation fails, the pointer remains null and the next call tries again.
  if (!slots) {
    slots = static_cast<StudioGroupSlot*>(Studio().allocCleared(kStudioMaxGroups, sizeof(StudioGroupSlot)));
    model->studioGroups = slots;
    if (!slots) return g_restAnims;
  }
  const auto* group =
      reinterpret_cast<const StudioSequenceGroup*>(headerData + m_header->sequenceGroupIndex) + seq->sequenceGroup;
  StudioGroupSlot& slot = slots[seq->sequenceGroup];
  // A path that left the game folder stays refused in its slot, so the message and the path test
  // are not repeated on every draw.
  if (slot.state == StudioGroupSlot::kRefused) return g_restAnims;
  char path[sizeof group->path + 1];  // the file's text need not end inside its field
  std::memcpy(path, group->path, sizeof group->path);
  path[sizeof group->path] = '\0';
  if (!Studio().cachedData(&slot.cache)) {
    // The model names the file: it stays among the game's files like every other outside name.
    if (!GamePath_IsInside(path)) {
      Engine().conDevPrintf("Refusing sequence group %s: its path leaves the game folder\n", path);
      slot.state = StudioGroupSlot::kRefused;
      return g_restAnims;
    }
    Engine().conDevPrintf("loading %s\n", path);
    Studio().loadIntoCache(path, &slot.cache);
    // After each load the state starts again, so the length is learnt for the bytes now in the
    // cache and not carried over from an earlier load.
    slot.state = StudioGroupSlot::kUnknown;
  }
  // The cache is asked again because the load above may have just filled it. Null here means there
  // is still no data, and the sequence rests.
  const auto* data = static_cast<const uint8_t*>(Studio().cachedData(&slot.cache));
  if (!data) return g_restAnims;
  if (slot.state == StudioGroupSlot::kUnknown) {
    slot.length = GameFileLength(path);
    slot.state = StudioGroupSlot::kLengthKnown;
  }
  // A group file opens with the same header as a model, its length at the same place; that length is the
  // file's own claim and counts only up to the file's real end.
  const auto* groupHeader = reinterpret_cast<const StudioHeader*>(data);
  // The key joins the model, the group number, the address of the data and its real length. Data
  // loaded again at another address or with another length gets a new key and is checked afresh.
  const uint64_t key =
      StudioDigestMix(StudioDigestMix(StudioDigestMix(HeaderKey(m_header), static_cast<uint64_t>(seq->sequenceGroup)),
                                      reinterpret_cast<uintptr_t>(data)),
                      static_cast<uint32_t>(slot.length));
  CStudioVerdicts::Verdict verdict = verdicts_.Find(key);
  if (verdict == CStudioVerdicts::kUnknown) {
    const char* reason = "";
    bool sound = false;
    // The order matters: the length field of the group header may be read only once the file is
    // known to be long enough to contain it.
    if (slot.length < 0) reason = "its length cannot be learnt";
    else if (slot.length < kGroupHeaderBytes) reason = "shorter than its header";
    else if (groupHeader->length < kGroupHeaderBytes || groupHeader->length > slot.length)
      reason = "its length field lies past the file's end";
    else sound = StudioGroupIsSound(m_header, seq->sequenceGroup, data, groupHeader->length, &reason);
    verdict = sound ? CStudioVerdicts::kSound : CStudioVerdicts::kRefused;
    verdicts_.Store(key, verdict);
    if (!sound) Engine().conDevPrintf("Refusing sequence group %.64s: %s\n", group->path, reason);
  }
  // The rest records serve blended sequences too: there are nine sets of kStudioMaxBones, while a
  // pose of four blends reaches only into the fourth set.
  if (verdict != CStudioVerdicts::kSound) return g_restAnims;
  // A verdict kept for these bytes and this length: the records still lie inside them whatever they hold now.
  const int32_t length = std::min(groupHeader->length, slot.length);
  // The product is taken in 64 bits, so a large blend count cannot wrap round and slip under the
  // length test below.
  const int64_t records = static_cast<int64_t>(seq->blendCount) * BoneCount() * sizeof(StudioAnim);
  if (seq->animIndex < 0 || seq->animIndex + records > length) return g_restAnims;
  animStart_ = data;
  animEnd_ = data + length;
  return reinterpret_cast<const StudioAnim*>(data + seq->animIndex);
}

// The state's frame is a fraction of the sequence in 256ths, and the time since animTime is added
// in frames. With 31 frames, a frame value of 128 gives 128 * 30 / 256 = 15; 0.1 seconds later at
// 30 fps and rate 1 the result is 18.
float CStudioModelRenderer::ComputeFrame(const StudioSequence* seq) {
  const EntityStateRecord& cur = m_entity->curState;
  int n = seq->frameCount;
  double advance = 0.0;
  if (m_interpolation && cur.animTime <= m_currentTime) {
    advance = (m_currentTime - cur.animTime) * cur.frameRate * seq->fps;
  }
  double f = n > 1 ? cur.frame * (n - 1) / 256.0 : 0.0;
  f += advance;
  if (seq->flags & kSequenceLooping) {
    // A loop has n - 1 steps, as its last frame stands for the first. With 31 frames, 34 becomes
    // 4, and -2 becomes 28 through the next line. With one frame nothing is taken off here, and
    // ComputePoseOf puts a positive result back to 0.
    if (n > 1) f -= std::trunc(f / (n - 1)) * (n - 1);
    if (f < 0) f += n - 1;
  } else {
    // Stopping just short of the last frame leaves a following frame to blend with: 31 frames end
    // at 29.999, which is frame 29 with a weight of 0.999. For a single frame this gives -0.001,
    // which the next line lifts to 0.
    if (f >= n - 1.001) f = n - 1.001;
    if (f < 0.0) f = 0.0;
  }
  return static_cast<float>(f);
}

// The weight of the current state against the previous one: 0 at animTime, 0.5 after 0.05 seconds,
// 1 after 0.1. It may run on to 2, which extrapolates, so users of the weight clamp their results
// where a range matters. Without interpolation, or with states less than 0.01 seconds apart, the
// current state counts alone.
float CStudioModelRenderer::ComputeInterpolant() {
  const EntityStateRecord& cur = m_entity->curState;
  if (!m_interpolation || !(cur.animTime >= m_entity->prevAnimTime + 0.01f)) return 1.0f;
  float d = static_cast<float>((m_currentTime - cur.animTime) / 0.1);
  return d > 2.0f ? 2.0f : d;
}

void CStudioModelRenderer::ComputeControllers(float d, float* adjustments, const uint8_t* c, const uint8_t* p,
                                              uint8_t mouth) {
  const auto* controllers = reinterpret_cast<const StudioBoneController*>(reinterpret_cast<const uint8_t*>(m_header) +
                                                                          m_header->controllerIndex);
  for (int j = 0; j < m_header->controllerCount && j < kStudioMaxControllers; ++j) {
    const StudioBoneController& ctl = controllers[j];
    int i = ctl.index;
    float value;
    if (i >= 0 && i <= 3) {
      if (ctl.type & kControllerWraps) {
        // Bytes more than half a turn apart are blended the short way, by shifting both half a
        // turn first. For c = 10, p = 250 and d = 0.5 the shifted values are 138 and 122, their
        // mean 130, and less 128 that is 2, or 2.8 degrees. A plain mean would give 130, almost
        // the opposite direction.
        if (std::abs(c[i] - p[i]) > 128) {
          int a = (c[i] + 128) % 256, b = (p[i] + 128) % 256;
          value = (a * d + b * (1.0f - d) - 128) * 1.40625f + ctl.start;
        } else {
          value = (c[i] * d + p[i] * (1.0f - d)) * 1.40625f + ctl.start;
        }
      } else {
        float t = (c[i] * d + p[i] * (1.0f - d)) / 255.0f;
        // The weight d can reach 2, so the fraction may leave 0 to 1: c = 200, p = 100 and d = 2
        // give 300 / 255. The clamp keeps the controller between its start and end.
        t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
        value = (1.0f - t) * ctl.start + t * ctl.end;
      }
    } else {
      // Controllers with an index outside 0 to 3 follow the mouth. A value of 32 lies halfway
      // between start and end, and 64 or more is fully at the end.
      float t = mouth / 64.0f;
      if (t > 1.0f) t = 1.0f;
      value = (1.0f - t) * ctl.start + t * ctl.end;
    }
    // The wrap flag is masked off so that only the axis decides. Rotations become radians because
    // they are added to bone angles that go to the quaternion conversion; translations stay as
    // they are.
    switch (ctl.type & ~kControllerWraps) {
      case kControllerX:
      case kControllerY:
      case kControllerZ: adjustments[j] = value; break;
      case kControllerXR:
      case kControllerYR:
      case kControllerZR: adjustments[j] = value * (kPi / 180.0f); break;
      default: break;
    }
  }
}

// The unit `index` 2-byte steps after `run`, or the run's last stored value when that lies outside the file.
const StudioAnimValue* CStudioModelRenderer::RunValue(const StudioAnimValue* run, int index) const {
  static const StudioAnimValue kZero{};
  auto inside = [this](const StudioAnimValue* v) {
    auto* b = reinterpret_cast<const uint8_t*>(v);
    return animStart_ && b >= animStart_ && b + 2 <= animEnd_;
  };
  const StudioAnimValue* v = run + index;
  if (inside(v)) return v;
  // The last stored value sits `valid` units after the run's header. If that is outside as well,
  // the shared zero is returned, so callers may read through the result without a null test.
  v = run + run->run.valid;
  return inside(v) ? v : &kZero;
}

namespace {

// The run that holds frame k, with k made relative to it; stops at a run of total 0 and at the file's end. Null
// when the first run lies outside the file: a record the check never saw reads as no animation.
const StudioAnimValue* FindRun(const StudioAnimValue* v, int& k, const uint8_t* start, const uint8_t* end) {
  if (reinterpret_cast<const uint8_t*>(v) < start || reinterpret_cast<const uint8_t*>(v) + 2 > end) return nullptr;
  for (int steps = 0; v->run.total <= k && steps < kStudioMaxFrames; ++steps) {
    // A run of total 0 would never bring k down, so the walk ends there.
    if (v->run.total == 0) break;
    // A run takes one header unit plus its stored values. With totals of 10 and 5, frame 12 steps
    // over the first run and becomes k = 2 in the second.
    const StudioAnimValue* next = v + v->run.valid + 1;
    if (reinterpret_cast<const uint8_t*>(next) + 2 > end) break;
    ++g_studioRunSteps;
    k -= v->run.total;
    v = next;
    // A run that stores more values than it has frames is read from its first value.
    if (v->run.total < v->run.valid) k = 0;
  }
  return v;
}

// The values at frames k and k + 1 of the run reached, as ComputeBoneRotation reads them, when every unit it
// may read lies inside the file; false leaves it to the checked reads.
inline bool RunPair(const StudioAnimValue* v, int k, const uint8_t* start, const uint8_t* end, float& v1, float& v2) {
  int valid = v->run.valid, total = v->run.total;
  // The furthest unit read is valid + 2: past this run's values and the next run's header lies
  // that run's first value. One test of that unit covers all the reads below.
  if (k < 0 || reinterpret_cast<const uint8_t*>(v) < start ||
      reinterpret_cast<const uint8_t*>(v + valid + 2) + 2 > end) {
    return false;
  }
  // With 3 stored values and a total of 10, k = 1 gives units 2 and 3. At k = 5 both results are
  // unit 3, the last value held. At k = 9 the next frame belongs to the next run, so the second
  // result is unit 5, that run's first value.
  v1 = k < valid ? v[k + 1].value : v[valid].value;
  v2 = k + 1 < valid ? v[k + 2].value : total > k + 1 ? v1 : v[valid + 2].value;
  return true;
}

}  // namespace

void CStudioModelRenderer::ComputeBonePosition(int frame, float s, const StudioBone* bone, const StudioAnim* anim,
                                               const float* adjustments, float* pos) {
  for (int j = 0; j < 3; ++j) {
    pos[j] = bone->value[j];
    const StudioAnimValue* v = nullptr;
    int k = frame;
    // An offset of 0 marks a component without animation, which keeps the bone's default. Other
    // offsets count bytes from this bone's own record, not from the start of the file, so a record
    // must not be copied elsewhere before it is read.
    if (anim->offset[j] != 0 && animStart_) {
      auto* first = reinterpret_cast<const StudioAnimValue*>(reinterpret_cast<const uint8_t*>(anim) + anim->offset[j]);
      v = FindRun(first, k, animStart_, animEnd_);
    }
    if (v) {
      int valid = v->run.valid, total = v->run.total;
      float scale = bone->scale[j];
      if (k + 1 < valid) {
        pos[j] += (RunValue(v, k + 1)->value * (1.0f - s) + s * RunValue(v, k + 2)->value) * scale;
      } else if (k + 1 == valid) {
        pos[j] += RunValue(v, k + 1)->value * scale;
      } else if (total > k + 1) {
        pos[j] += RunValue(v, valid)->value * scale;
      } else {
        pos[j] += (RunValue(v, valid)->value * (1.0f - s) + s * RunValue(v, valid + 2)->value) * scale;
      }
    }
    // A controller of -1 means that none moves this component. Otherwise it is an index into the
    // adjustments that ComputeControllers filled.
    if (bone->controller[j] != -1 && adjustments) pos[j] += adjustments[bone->controller[j]];
  }
}

// Gives the angles at `frame` and at the frame after it, without blending them, so that the caller
// can convert many bones together. Components 3 to 5 of the bone and of its record are the
// rotations.
void CStudioModelRenderer::RotationAngles(int frame, const StudioBone* bone, const StudioAnim* anim,
                                          const float* adjustments, float* a1, float* a2) const {
  for (int j = 0; j < 3; ++j) {
    const StudioAnimValue* v = nullptr;
    int k = frame;
    if (anim->offset[j + 3] != 0 && animStart_) {
      auto* first =
          reinterpret_cast<const StudioAnimValue*>(reinterpret_cast<const uint8_t*>(anim) + anim->offset[j + 3]);
      v = FindRun(first, k, animStart_, animEnd_);
    }
    if (!v) {
      a1[j] = a2[j] = bone->value[j + 3];
    } else {
      float v1, v2;
      // Most of the work is saved when the whole run lies well inside the file; near its end the
      // same choice of units is made through RunValue, which tests each read.
      if (!RunPair(v, k, animStart_, animEnd_, v1, v2)) {
        int valid = v->run.valid, total = v->run.total;
        v1 = k < valid ? RunValue(v, k + 1)->value : RunValue(v, valid)->value;
        v2 = k + 1 < valid ? RunValue(v, k + 2)->value : total > k + 1 ? v1 : RunValue(v, valid + 2)->value;
      }
      a1[j] = bone->value[j + 3] + v1 * bone->scale[j + 3];
      a2[j] = bone->value[j + 3] + v2 * bone->scale[j + 3];
    }
    // Both frames get the same adjustment, so a bone turned only by a controller still has equal
    // angles and needs no interpolation.
    if (bone->controller[j + 3] != -1 && adjustments) {
      a1[j] += adjustments[bone->controller[j + 3]];
      a2[j] += adjustments[bone->controller[j + 3]];
    }
  }
}

void CStudioModelRenderer::ComputeBoneRotation(int frame, float s, const StudioBone* bone, const StudioAnim* anim,
                                               const float* adjustments, float* q) {
  float a1[3], a2[3];
  RotationAngles(frame, bone, anim, adjustments, a1, a2);
  // Equal angles need one conversion and no interpolation. ComputePoseOf makes the same
  // distinction for its batch.
  if (VecEqual(a1, a2)) {
    EulerToQuaternion(a1, q);
  } else {
    float q1[4], q2[4];
    EulerToQuaternion(a1, q1);
    EulerToQuaternion(a2, q2);
    SlerpQuaternions(q1, q2, s, q);
  }
}

void CStudioModelRenderer::ComputeSequencePose(BonePose& out, const StudioSequence* seq, const StudioAnim* anim,
                                               float f) {
  ComputePoseOf(out, seq, anim, f, nullptr, 0);
}

// Without a list every bone is posed. With one, only the listed bones are computed and the others
// keep what `out` held before.
void CStudioModelRenderer::ComputePoseOf(BonePose& out, const StudioSequence* seq, const StudioAnim* anim, float f,
                                         const int* list, int count) {
  // A frame past the end, or NaN, restarts at 0 rather than holding the last frame. Below zero a
  // little is allowed: -0.01 truncates to frame 0 with s = -0.01.
  if (!(f <= seq->frameCount - 1)) {
    f = 0.0f;
  } else if (f < -0.01f) {
    f = -0.01f;
  }
  int frame = static_cast<int>(f);
  float s = f - frame;
  float d = ComputeInterpolant();
  ComputeControllers(d, adjustments_, m_entity->curState.controller, m_entity->prevController, m_entity->mouthOpen);
  const StudioBone* bones = Bones();
  // The rotations of all bones at once, as ComputeBoneRotation gives each: the first angles of every bone,
  // then the second angles of the bones that move between the two frames.
  RotationWork& w = g_rotationWork;
  int n = BoneCount();
  if (list) n = count < n ? count : n;
  if (n < 0) n = 0;
  int moving = 0;
  for (int k = 0; k < n; ++k) {
    int i = list ? list[k] : k;
    // The second angles go to the next free row, which is kept only if the bone moves. With three
    // bones of which 0 and 2 move, bone 1 writes row 4 and bone 2 overwrites it; rows 3 and 4 then
    // hold the second angles of bones 0 and 2.
    RotationAngles(frame, &bones[i], &anim[i], adjustments_, w.angles[k], w.angles[n + moving]);
    const float *a1 = w.angles[k], *a2 = w.angles[n + moving];
    if (!(a1[0] == a2[0] && a1[1] == a2[1] && a1[2] == a2[2])) w.moving[moving++] = k;
    CStudioModelRenderer::ComputeBonePosition(frame, s, &bones[i], &anim[i], adjustments_, out.pos[i]);
  }
  EulerToQuaternions(w.angles, w.quats, n + moving);
  if (moving > 0) {
    // The moving bones' first quaternions are gathered into adjoining rows so that they pair with
    // the second ones from row n on. After the interpolation they return to their own rows.
    for (int k = 0; k < moving; ++k) std::memcpy(w.from[k], w.quats[w.moving[k]], sizeof w.from[k]);
    SlerpQuaternionArrays(w.from, w.quats + n, s, w.from, moving);
    for (int k = 0; k < moving; ++k) std::memcpy(w.quats[w.moving[k]], w.from[k], sizeof w.from[k]);
  }
  // The work rows follow the list's order, so each is put back under its bone number. Positions
  // were already written by bone number in the loop.
  if (list) {
    for (int k = 0; k < n; ++k) std::memcpy(out.quat[list[k]], w.quats[k], sizeof out.quat[0]);
  } else {
    std::memcpy(out.quat, w.quats, n * sizeof out.quat[0]);
  }
  if (BoneCount() > 0) {
    // The motion bone loses its offset on each axis whose bit is set: 1 for x, 2 for y, 4 for z. A
    // type of 3 thus leaves only z. This comes after the positions are written, or they would
    // bring the offset back.
    int m = seq->motionBone;
    if (seq->motionType & 1) out.pos[m][0] = 0.0f;
    if (seq->motionType & 2) out.pos[m][1] = 0.0f;
    if (seq->motionType & 4) out.pos[m][2] = 0.0f;
  }
}

// The result replaces the first pose; s = 0 keeps it and s = 1 gives the second. Weights outside
// that range are clamped and NaN counts as 0, so extrapolated blend values may be passed in.
void CStudioModelRenderer::BlendBones(float (*q1)[4], float (*pos1)[3], float (*q2)[4], float (*pos2)[3], float s) {
  if (!(s >= 0.0f)) s = 0.0f;
  if (s > 1.0f) s = 1.0f;
  float s1 = 1.0f - s;
  int n = BoneCount();
  SlerpQuaternionArrays(q1, q2, s, q1, n);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < 3; ++j) pos1[i][j] = pos1[i][j] * s1 + pos2[i][j] * s;
  }
}

void CStudioModelRenderer::BlendBonesOf(BonePose& a, BonePose& b, float s, const int* list, int count) {
  if (!list) {
    BlendBones(a.quat, a.pos, b.quat, b.pos, s);
    return;
  }
  if (!(s >= 0.0f)) s = 0.0f;
  if (s > 1.0f) s = 1.0f;
  float s1 = 1.0f - s;
  RotationWork& w = g_rotationWork;
  for (int k = 0; k < count; ++k) {
    std::memcpy(w.from[k], a.quat[list[k]], sizeof w.from[k]);
    std::memcpy(w.quats[k], b.quat[list[k]], sizeof w.quats[k]);
  }
  SlerpQuaternionArrays(w.from, w.quats, s, w.from, count);
  for (int k = 0; k < count; ++k) {
    int i = list[k];
    std::memcpy(a.quat[i], w.from[k], sizeof w.from[k]);
    // The second quaternions are copied back too, so that `b` ends as the interpolation leaves it,
    // just as when BlendBones passes the pose's own arrays.
    std::memcpy(b.quat[i], w.quats[k], sizeof w.quats[k]);
    for (int j = 0; j < 3; ++j) a.pos[i][j] = a.pos[i][j] * s1 + b.pos[i][j] * s;
  }
}

void CStudioModelRenderer::ComputeBlendedPose(BonePose& out, BonePose& w1, BonePose& w2, BonePose& w3,
                                              const StudioSequence* seq, const StudioAnim* anim, float f,
                                              const uint8_t* blending, const uint8_t* previousBlending) {
  ComputeSequencePose(out, seq, anim, f);
  // The blends of a sequence lie one after another, each with a record for every bone, hence the
  // steps of `bones` below.
  if (seq->blendCount <= 1) return;
  // The current sequence eases between its old and new blend values; an older one keeps its last.
  float d = previousBlending ? ComputeInterpolant() : 1.0f;
  const uint8_t* p = previousBlending ? previousBlending : blending;
  int bones = BoneCount();
  ComputeSequencePose(w1, seq, anim + bones, f);
  float s = (blending[0] * d + p[0] * (1.0f - d)) / 255.0f;
  BlendBones(out.quat, out.pos, w1.quat, w1.pos, s);
  // Four blends form a square. The first value blends 0 with 1 and 2 with 3, then the second value
  // blends those two results. With any other count above 1, only the first two are used.
  if (seq->blendCount == 4) {
    ComputeSequencePose(w2, seq, anim + 2 * bones, f);
    ComputeSequencePose(w3, seq, anim + 3 * bones, f);
    BlendBones(w2.quat, w2.pos, w3.quat, w3.pos, s);
    float t = (blending[1] * d + p[1] * (1.0f - d)) / 255.0f;
    BlendBones(out.quat, out.pos, w2.quat, w2.pos, t);
  }
}

// The old sequence fades for 0.2 seconds after the change, and a sequenceTime of 0 means there is
// none to fade. The range test on prevSequence is what lets BuildBones index the table with it.
bool CStudioModelRenderer::PreviousSequenceBlends() const {
  const EntityRecord* e = m_entity;
  return m_interpolation && e->sequenceTime != 0.0f && e->sequenceTime + 0.2 > m_currentTime && e->prevSequence >= 0 &&
         e->prevSequence < m_header->sequenceCount;
}

void CStudioModelRenderer::BuildBones() {
  EntityRecord* e = m_entity;
  EntityStateRecord& cur = e->curState;
  const StudioSequence* seq = &g_restSequence;
  if (m_header->sequenceCount > 0) {
    // The corrected number is written back to the entity, so later readers of its state see
    // sequence 0 as well.
    if (cur.sequence < 0 || cur.sequence >= m_header->sequenceCount) cur.sequence = 0;
    seq = Sequences() + cur.sequence;
  }
  float f = ComputeFrame(seq);
  const StudioAnim* anim = FindSequenceAnim(m_renderModel, seq);
  ComputeBlendedPose(g_pose1, g_pose2, g_pose3, g_pose4, seq, anim, f, cur.blending, e->prevBlending);

  if (PreviousSequenceBlends()) {
    const StudioSequence* previous = Sequences() + e->prevSequence;
    // This moves the animation limits to the old sequence, so the current one must be fully posed
    // by now. Poses 2 to 4 are free to be used again, as the current result is in g_pose1.
    const StudioAnim* previousAnim = FindSequenceAnim(m_renderModel, previous);
    ComputeBlendedPose(g_pose5, g_pose2, g_pose3, g_pose4, previous, previousAnim, e->prevFrame, e->prevSeqBlending,
                       nullptr);
    // This is the old pose's share: 1 at the change, 0.75 after 0.05 seconds and 0 after 0.2.
    float s = static_cast<float>(1.0 - (m_currentTime - e->sequenceTime) / 0.2);
    BlendBones(g_pose1.quat, g_pose1.pos, g_pose5.quat, g_pose5.pos, s);
  } else {
    // The frame is saved only while nothing fades. During a fade it must stay where the old
    // sequence stopped, since that is the frame being posed.
    e->prevFrame = f;
  }

  if (m_playerRecord && m_playerRecord->gaitSequence > 0 && m_playerRecord->gaitSequence < m_header->sequenceCount) {
    const StudioSequence* gait = Sequences() + m_playerRecord->gaitSequence;
    const StudioAnim* gaitAnim = FindSequenceAnim(m_renderModel, gait);
    ComputeSequencePose(g_pose2, gait, gaitAnim, m_playerRecord->gaitFrame);
    const StudioBone* bones = Bones();
    for (int i = 0; i < BoneCount(); ++i) {
      // Bones ahead of the spine in the file's order take the gait pose; the spine and all bones
      // after it keep the main one. In a model without a bone of this name, the gait replaces
      // every bone.
      if (NameIs(bones[i].name, "Bip01 Spine")) break;
      VecCopy(g_pose2.pos[i], g_pose1.pos[i]);
      std::memcpy(g_pose1.quat[i], g_pose2.quat[i], sizeof g_pose1.quat[i]);
    }
  }
  BuildMatrices(g_pose1, true);
}

// A child builds on its parent's finished matrices, so bones must come in an order that puts
// parents first. BuildMatrices and MergeCachedBones go by rising bone number.
void CStudioModelRenderer::BuildBoneMatrix(int i, const float* q, const float* pos, bool mayMirror) {
  float m[3][4];
  QuaternionToMatrix(q, m);
  m[0][3] = pos[0];
  m[1][3] = pos[1];
  m[2][3] = pos[2];
  int parent = Bones()[i].parent;
  if (parent == -1) {
    if (Studio().isAccelerated()) {
      CvarRecord* rightHand = g_hud.m_pCvarRightHand;
      // Negating the second row, its translation included, mirrors the view model sideways. Doing
      // it at the root is enough, because the children are multiplied onto it.
      if (mayMirror && m_entity == Engine().viewModel() && rightHand && rightHand->value > 0.0f) {
        for (float& v : m[1]) v = -v;
      }
      ConcatBoneTransforms(*m_rotationMatrix, m, m_boneMatrices[i]);
      std::memcpy(m_lightMatrices[i], m_boneMatrices[i], sizeof(BoneMatrix));
    } else {
      // The software renderer needs bones in view space for drawing but lighting in world space,
      // so the two matrices differ. In the accelerated case one result serves both.
      ConcatBoneTransforms(*m_softwareMatrix, m, m_boneMatrices[i]);
      ConcatBoneTransforms(*m_rotationMatrix, m, m_lightMatrices[i]);
    }
    // The effect is applied to root bones only and reaches the children through their parent. The
    // light matrices were filled before it and stay without it.
    ApplyRenderFx(m_entity, m_boneMatrices[i]);
  } else {
    ConcatBoneTransforms(m_boneMatrices[parent], m, m_boneMatrices[i]);
    ConcatBoneTransforms(m_lightMatrices[parent], m, m_lightMatrices[i]);
  }
}

void CStudioModelRenderer::BuildMatrices(const BonePose& pose, bool mayMirror) {
  for (int i = 0; i < BoneCount(); ++i) BuildBoneMatrix(i, pose.quat[i], pose.pos[i], mayMirror);
}

// Poses an attached model on the bones that CacheBones saved from another model. That call must
// come first, after the other model's matrices are built. The model's own pose is plain, without
// blends, fade or gait, and serves only the bones that find no match.
void CStudioModelRenderer::MergeCachedBones(ModelRecord* model) {
  if (!m_header || !m_entity) return;
  EntityStateRecord& cur = m_entity->curState;
  const StudioSequence* seq = &g_restSequence;
  if (m_header->sequenceCount > 0) {
    if (cur.sequence < 0 || cur.sequence >= m_header->sequenceCount) cur.sequence = 0;
    seq = Sequences() + cur.sequence;
  }
  float f = ComputeFrame(seq);
  const StudioAnim* anim = FindSequenceAnim(model, seq);
  ComputeSequencePose(g_mergePose, seq, anim, f);
  const StudioBone* bones = Bones();
  for (int i = 0; i < BoneCount(); ++i) {
    int found = -1;
    for (int j = 0; j < m_cachedBoneCount; ++j) {
      // Names are matched without regard to case, and the first match wins. At most 32 characters
      // count, as the cached names are raw fields that may lack a terminator.
      if (strncasecmp(bones[i].name, m_cachedBoneNames[j], 32) == 0) {
        found = j;
        break;
      }
    }
    if (found >= 0) {
      std::memcpy(m_boneMatrices[i], m_cachedBones[found], sizeof(BoneMatrix));
      std::memcpy(m_lightMatrices[i], m_cachedLight[found], sizeof(BoneMatrix));
    } else {
      // A bone without a match hangs on its own parent, which may be one just copied, so it
      // follows the other model. Mirroring is off here.
      BuildBoneMatrix(i, g_mergePose.quat[i], g_mergePose.pos[i], false);
    }
  }
}

// Copies are taken because MergeCachedBones overwrites the same bone and light matrices that it
// needs as its source.
void CStudioModelRenderer::CacheBones() {
  const StudioBone* bones = Bones();
  m_cachedBoneCount = BoneCount();
  for (int i = 0; i < BoneCount(); ++i) {
    std::memcpy(m_cachedBoneNames[i], bones[i].name, 32);
    std::memcpy(m_cachedBones[i], m_boneMatrices[i], sizeof(BoneMatrix));
    std::memcpy(m_cachedLight[i], m_lightMatrices[i], sizeof(BoneMatrix));
  }
}

void CStudioModelRenderer::BuildEntityTransform() {
  const EntityStateRecord& cur = m_entity->curState;
  float angles[3];
  VecCopy(cur.moveType != 0 ? m_entity->angles : cur.angles, angles);
  angles[0] = -angles[0];
  float(*rotation)[4] = *m_rotationMatrix;
  AnglesToMatrix(angles, rotation);
  if (!Studio().isAccelerated()) {
    float view[3][4] = {{m_viewRight[0], m_viewRight[1], m_viewRight[2], 0.0f},
                        {-m_viewUp[0], -m_viewUp[1], -m_viewUp[2], 0.0f},
                        {m_viewForward[0], m_viewForward[1], m_viewForward[2], 0.0f}};
    // For the software matrix the position is taken relative to the viewer. Once that product is
    // made, the last loop replaces it with the world position, which the light matrices and the
    // accelerated renderer use, so this order must stay.
    for (int i = 0; i < 3; ++i) rotation[i][3] = m_entity->origin[i] - m_viewOrigin[i];
    ConcatBoneTransforms(view, rotation, *m_softwareMatrix);
  }
  for (int i = 0; i < 3; ++i) rotation[i][3] = m_entity->origin[i];
}

void CStudioModelRenderer::ApplyRenderFx(EntityRecord* entity, float (*m)[4]) {
  const EntityStateRecord& cur = entity->curState;
  EngineFuncTable& engine = Engine();
  switch (cur.renderFx) {
    case kRenderFxJitterSlow:
    case kRenderFxJitterFast:
      // Each draw has one chance in 50 of being scaled along row 0 or row 2, never row 1.
      // Otherwise there is a second chance of one in 50 to shift it by up to 10 units along any
      // row.
      if (engine.randomLong(0, 49) == 0) {
        int axis = engine.randomLong(0, 1);
        if (axis == 1) axis = 2;
        for (int j = 0; j < 3; ++j) m[axis][j] *= engine.randomFloat(1.0f, 1.484f);
      } else if (engine.randomLong(0, 49) == 0) {
        float offset = engine.randomFloat(-10.0f, 10.0f);
        int row = engine.randomLong(0, 2);
        if (row >= 0 && row <= 2) m[row][3] += offset;
      }
      break;
    case kRenderFxStretch: {
      // The second column grows from its normal size to double in 0.1 seconds: after 0.05 seconds
      // the factor is 1.5.
      float k = static_cast<float>((m_currentTime - cur.animTime) * 10.0 + 1.0);
      if (k > 2.0f) k = 2.0f;
      m[0][1] *= k;
      m[1][1] *= k;
      m[2][1] *= k;
      break;
    }
    default: break;
  }
}

void CStudioModelRenderer::ComputeGaitMovement(EntityStateRecord* player) {
  double dt = m_currentTime - m_previousTime;
  dt = dt < 0.0 ? 0.0 : dt > 1.0 ? 1.0 : dt;
  PlayerAnimRecord* record = m_playerRecord;
  // A record already drawn in this frame gives no movement, so a second draw of the player does
  // not advance the legs again. The stored origin is left alone as well.
  if (!record || dt == 0.0 || record->renderFrame == m_frameCount) {
    m_gaitMovement = 0.0f;
    return;
  }
  float e[3];
  // The distance is measured before the origin is stored for the next frame; the other way round
  // it would be zero each time.
  VecSubtract(m_entity->origin, record->prevGaitOrigin, e);
  VecCopy(m_entity->origin, record->prevGaitOrigin);
  m_gaitMovement = VecLength(e);
  bool standing = false;
  // Below or at 5 units a second the player counts as standing, which keeps tiny shifts of
  // position from turning the legs.
  if (m_gaitMovement / dt <= 5.0) {
    m_gaitMovement = 0.0f;
    standing = true;
  }
  if (!standing && (e[0] != 0.0f || e[1] != 0.0f)) {
    float yaw = std::atan2(e[1], e[0]) * 180.0f / kPi;
    // Moving legs face the direction of travel: a step of (0, 10) gives a yaw of 90.
    record->gaitYaw = yaw > 180.0f ? 180.0f : yaw < -180.0f ? -180.0f : yaw;
    return;
  }
  float d = m_entity->angles[1] - record->gaitYaw;
  d -= WholeTurns(d, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d < -180.0f) d += 360.0f;
  // Standing legs turn towards the body by a share of the difference: 90 degrees over 0.05 seconds
  // gives 18. From 0.25 seconds on, the factor of 4 would reach or pass the target, so the plain
  // time is used.
  record->gaitYaw += static_cast<float>(dt < 0.25 ? d * 4.0 * dt : d * dt);
  record->gaitYaw -= WholeTurns(record->gaitYaw, 360.0f);
  m_gaitMovement = 0.0f;
}

namespace {

// The yaw difference into -180..180, with the legs turned round beyond 120 degrees.
float TurnLegs(float d, PlayerAnimRecord* record, float& gaitMovement) {
  if (d > 180.0f) d -= 360.0f;
  if (d < -180.0f) d += 360.0f;
  // Beyond 120 degrees the legs face the other way and walk backwards. A difference of 150 becomes
  // -30, the leg yaw drops by 180, and the movement changes sign so that the gait runs in reverse.
  if (d > 120.0f) {
    record->gaitYaw -= 180.0f;
    d -= 180.0f;
    gaitMovement = -gaitMovement;
  } else if (d < -120.0f) {
    record->gaitYaw += 180.0f;
    d += 180.0f;
    gaitMovement = -gaitMovement;
  }
  return d;
}

}  // namespace

void CStudioModelRenderer::AdvanceGait(EntityStateRecord* player) {
  EntityRecord* e = m_entity;
  PlayerAnimRecord* record = m_playerRecord;
  if (!record || m_header->sequenceCount <= 0) return;
  int blend = 0;
  // The blend comes first because it also rewrites the pitch, leaving only what the animation
  // cannot show. The previous values are then set to the same, so nothing eases between them.
  ComputePlayerBlend(Sequences() + e->curState.sequence, &blend, &e->angles[0]);
  e->prevAngles[0] = e->angles[0];
  e->curState.blending[0] = e->prevBlending[0] = e->prevSeqBlending[0] = static_cast<uint8_t>(blend);

  double dt = m_currentTime - m_previousTime;
  dt = dt < 0.0 ? 0.0 : dt > 1.0 ? 1.0 : dt;
  ComputeGaitMovement(player);

  // The leg yaw may have changed in ComputeGaitMovement, so the difference to the body is taken
  // only afterwards.
  float d = e->angles[1] - record->gaitYaw;
  d -= WholeTurns(d, 360.0f);
  d = TurnLegs(d, record, m_gaitMovement);
  // The turn is shared by four controllers, each taking a quarter as a byte over -30 to 30
  // degrees. A difference of 0 gives 127, 60 gives 191, and the limits of -120 and 120 give 0 and
  // 255.
  uint8_t controller = static_cast<uint8_t>(ClampedInt((d / 4.0f + 30.0f) * 255.0f / 60.0f));
  std::memset(e->curState.controller, controller, 4);
  std::memset(e->prevController, controller, 4);

  // The whole model now faces the way of the legs, and the controllers set above turn the upper
  // body back towards the view.
  e->angles[1] = record->gaitYaw < 0.0f ? record->gaitYaw + 360.0f : record->gaitYaw;
  e->prevAngles[1] = e->angles[1];

  const StudioSequence* gait = Sequences() + player->gaitSequence;
  if (gait->linearMovement[0] > 0.0f) {
    // Steps are matched to the ground covered: 5 units in a gait that covers 50 over 30 frames add
    // 3 frames. Backward movement is negative and runs the frames down. A gait without a distance
    // goes by time instead.
    record->gaitFrame += m_gaitMovement / gait->linearMovement[0] * gait->frameCount;
  } else {
    record->gaitFrame += static_cast<float>(gait->fps * dt);
  }
  float n = static_cast<float>(gait->frameCount);
  // Whole cycles come off in either direction. A negative remainder is then lifted by one cycle,
  // so -2 of 30 frames becomes 28.
  record->gaitFrame -= WholeTurns(record->gaitFrame, n);
  if (record->gaitFrame < 0.0f) record->gaitFrame += n;
}

void CStudioModelRenderer::ComputePlayerBlend(const StudioSequence* seq, int* blend, float* pitch) {
  // Pitch is scaled by 3 to compare with the blend range, and what the blend cannot show stays in
  // the pitch. For a range of -45 to 45, a pitch of 5 gives x = 15, blend 170 and no pitch left. A
  // pitch of 20 gives x = 60, blend 255 and 5 degrees left to tilt the model.
  int x = ClampedInt(*pitch * 3.0f);
  float start = seq->blendStart[0], end = seq->blendEnd[0];
  if (x < start) {
    *pitch -= start / 3.0f;
    *blend = 0;
  } else if (x > end) {
    *pitch -= end / 3.0f;
    *blend = 255;
  } else {
    *blend = end - start < 0.1f ? 127 : ClampedInt((x - start) * 255.0f / (end - start));
    *pitch = 0.0f;
  }
}
