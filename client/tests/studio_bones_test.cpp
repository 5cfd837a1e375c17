// Bone setup: frames, interpolation, controllers, value runs, blends, gait and the bone matrices.
#include <cstring>

#include "core/studio/studio_math.h"
#include "core/studio/testing/synthetic_player.h"
#include "tests/studio_fixture.h"

namespace {

using StudioMath = testing::Test;

// Angles are in radians, one per axis, and a quarter turn about z carries x onto y, which is the
// first column (0, 1, 0) of the expected matrix. Only the three rotation columns are compared,
// because a translation is the caller's to fill in. The small tolerance is for a half pi that a
// float cannot hold exactly.
TEST_F(StudioMath, QuaternionsOfRightAnglesGiveTheirRotations) {
  float q[4], m[3][4]{};
  float aboutZ[3] = {0, 0, kHalfPi};
  EulerToQuaternion(aboutZ, q);
  QuaternionToMatrix(q, m);
  float expectZ[3][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}};
  float aboutX[3] = {kHalfPi, 0, 0};
  float n[3][4]{};
  EulerToQuaternion(aboutX, q);
  QuaternionToMatrix(q, n);
  float expectX[3][3] = {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      EXPECT_NEAR(m[i][j], expectZ[i][j], 1e-6f) << "z " << i << j;
      EXPECT_NEAR(n[i][j], expectX[i][j], 1e-6f) << "x " << i << j;
    }
  }
}

// Between equal quaternions the angle is zero, and the usual slerp weights would divide by its
// sine. The result must still be the input at both ends and in between, not NaN.
TEST_F(StudioMath, SlerpOfAQuaternionWithItselfIsThatQuaternion) {
  float p[4] = {0.1825742f, 0.3651484f, 0.5477226f, 0.7302967f};
  for (float t : {0.0f, 0.25f, 0.5f, 1.0f}) {
    // A fresh copy for each t, because the function may turn the signs of q in place.
    float q[4] = {p[0], p[1], p[2], p[3]}, out[4];
    SlerpQuaternions(p, q, t, out);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(out[i], p[i]) << "t " << t;
  }
}

// A quaternion and its negative are the same rotation, but the blend between them differs. Halfway
// from 0 to 90 degrees is 45, and a quaternion holds half of that, 22.5 degrees or pi / 8. Without
// the change of sign the blend would go the long way round and z would come out negative.
TEST_F(StudioMath, SlerpTakesTheShortWayAndHalvesTheAngle) {
  // Identity and 90 degrees about z, the second given with the opposite sign.
  float p[4] = {0, 0, 0, 1};
  float q[4] = {0, 0, -0.7071068f, -0.7071068f};
  float out[4];
  SlerpQuaternions(p, q, 0.5f, out);
  EXPECT_NEAR(out[2], std::sin(3.14159265f / 8), 1e-5f);
  EXPECT_NEAR(out[3], std::cos(3.14159265f / 8), 1e-5f);
  EXPECT_GT(q[3], 0.0f) << "q was turned to the short way in place";
}

// The second transform is applied first and then carried by the first: (10, 0, 0) turned a quarter
// about z is (0, 10, 0), and adding (1, 2, 3) gives (1, 12, 3). Swapping the arguments would give
// another result.
TEST_F(StudioMath, ConcatAddsTheTranslationOfTheFirst) {
  float a[3][4] = {{0, -1, 0, 1}, {1, 0, 0, 2}, {0, 0, 1, 3}};
  float b[3][4] = {{1, 0, 0, 10}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  float out[3][4];
  ConcatBoneTransforms(a, b, out);
  EXPECT_FLOAT_EQ(out[0][3], 1.0f);
  EXPECT_FLOAT_EQ(out[1][3], 12.0f);
  EXPECT_FLOAT_EQ(out[2][3], 3.0f);
}

TEST_F(StudioMath, TheArrayFormsAgreeWithTheLibrarysSinesAndArcCosines) {
  // Every quadrant, its edges, the limit of the quick reduction, beyond it, and what is no number.
  std::vector<float> x;
  for (float v = -20.0f; v <= 20.0f; v += 0.0137f) x.push_back(v);
  for (int k = -8; k <= 8; ++k) x.push_back(k * kHalfPi);
  for (float v : {8191.9f, 8192.0f, 8192.5f, -9000.0f, 1.0e6f, 1.0e30f}) x.push_back(v);
  std::vector<float> s(x.size()), c(x.size());
  SinCosArrays(x.data(), s.data(), c.data(), static_cast<int>(x.size()));
  for (size_t i = 0; i < x.size(); ++i) {
    // Large arguments lose more when they are reduced to one turn, so the bound is wider from 100
    // on. The reference takes the float's exact value as a double and so adds no rounding of its
    // own that would matter here.
    float tolerance = std::fabs(x[i]) < 100.0f ? 3e-7f : 2e-6f;
    EXPECT_NEAR(s[i], std::sin(static_cast<double>(x[i])), tolerance) << x[i];
    EXPECT_NEAR(c[i], std::cos(static_cast<double>(x[i])), tolerance) << x[i];
  }
  // Inputs with no sine must give NaN in both outputs and not some finite number that would spread
  // into the bones unnoticed.
  float odd[3] = {NAN, INFINITY, -INFINITY}, os[3], oc[3];
  SinCosArrays(odd, os, oc, 3);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isnan(os[i]) && std::isnan(oc[i])) << i;

  std::vector<float> a, acos;
  for (float v = -1.0f; v <= 1.0f; v += 0.00731f) a.push_back(v);
  // The loop above ends near 0.9956 and misses 1, so the ends are added by hand. Their close
  // neighbours are there because the arc cosine is steepest near 1 and -1, where a small error in
  // the input shows most.
  for (float v : {-1.0f, -0.5f, 0.5f, 1.0f, 0.9999999f, -0.9999999f}) a.push_back(v);
  acos.resize(a.size());
  AcosArrays(a.data(), acos.data(), static_cast<int>(a.size()));
  for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(acos[i], std::acos(static_cast<double>(a[i])), 4e-7f) << a[i];
}

TEST_F(StudioMath, TheArrayFormsOfQuaternionsAgreeWithTheSingleForms) {
  // Angles of every size, and pairs near, far, equal, opposite and on either side of the short way.
  constexpr int kCount = 70;
  float angles[kCount][3], single[kCount][4], batch[kCount][4];
  for (int i = 0; i < kCount; ++i) {
    // The first 50 rows stay within 3.5 radians of zero and the others within 40, so that both
    // small angles and many full turns are reduced.
    for (int k = 0; k < 3; ++k) angles[i][k] = std::sin(i * 1.7f + k) * (i < 50 ? 3.5f : 40.0f);
  }
  angles[kCount - 1][0] = 20000.0f;  // beyond the quick reduction
  for (int i = 0; i < kCount; ++i) EulerToQuaternion(angles[i], single[i]);
  EulerToQuaternions(angles, batch, kCount);
  for (int i = 0; i < kCount; ++i) {
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(batch[i][k], single[i][k], 4e-7f) << i << " " << k;
  }

  float p[kCount][4], q[kCount][4];
  for (int i = 0; i < kCount; ++i) {
    // The partner comes from another row, and the remainder of i by 5 then chooses the kind of
    // pair: 0 equal, 1 almost exactly opposite, 2 another row with its sign turned, 3 and 4
    // another row as it is.
    int j = (i * 7 + 3) % kCount;
    std::memcpy(p[i], single[i], sizeof p[i]);
    std::memcpy(q[i], single[j], sizeof q[i]);
    if (i % 5 == 0) std::memcpy(q[i], single[i], sizeof q[i]);
    if (i % 5 == 1) {
      for (int k = 0; k < 4; ++k) q[i][k] = -single[i][k] + (k == 0 ? 2e-7f : 0.0f);
    }
    if (i % 5 == 2) {
      for (int k = 0; k < 4; ++k) q[i][k] = -single[j][k];
    }
  }
  float opposite[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  std::memcpy(p[4], opposite, sizeof p[4]);
  for (int k = 0; k < 4; ++k) q[4][k] = -opposite[k];  // with NaN below, the way through a right angle
  q[9][0] = NAN;
  for (float t : {0.0f, 0.3f, 0.5f, 0.999f, 1.0f, -0.01f}) {
    // Both forms turn q in place, so each gets its own copy. The copies are compared afterwards,
    // which shows that the same pairs were turned.
    float qs[kCount][4], qb[kCount][4], outSingle[kCount][4], outBatch[kCount][4];
    std::memcpy(qs, q, sizeof q);
    std::memcpy(qb, q, sizeof q);
    for (int i = 0; i < kCount; ++i) SlerpQuaternions(p[i], qs[i], t, outSingle[i]);
    SlerpQuaternionArrays(p, qb, t, outBatch, kCount);
    for (int i = 0; i < kCount; ++i) {
      for (int k = 0; k < 4; ++k) {
        // NaN is not near anything, itself included, so such components are only required to be
        // NaN in both forms.
        if (std::isnan(outSingle[i][k])) {
          EXPECT_TRUE(std::isnan(outBatch[i][k])) << "t " << t << " lane " << i;
          continue;
        }
        EXPECT_NEAR(outBatch[i][k], outSingle[i][k], 1e-6f) << "t " << t << " lane " << i << " " << k;
        EXPECT_EQ(std::signbit(qb[i][k]), std::signbit(qs[i][k])) << "q turned the same way, lane " << i;
      }
      // At the ends the result must be bit for bit the start or the turned q, with no rounding
      // from the weights. Rows 4 and 9, the opposite pair and the one with a NaN, are held only to
      // the comparisons above.
      if (t == 0.0f || t == 1.0f) {
        for (int k = 0; k < 4; ++k) {
          if (i != 4 && i != 9) {
            EXPECT_EQ(outBatch[i][k], (t == 0.0f ? p[i] : qs[i])[k]) << "exactly an end";
          }
        }
      }
    }
  }
  // The blend may go into p itself.
  float into[kCount][4], qi[kCount][4], expect[kCount][4], qe[kCount][4];
  std::memcpy(into, p, sizeof p);
  std::memcpy(qi, q, sizeof q);
  std::memcpy(qe, q, sizeof q);
  SlerpQuaternionArrays(p, qe, 0.4f, expect, kCount);
  SlerpQuaternionArrays(into, qi, 0.4f, into, kCount);
  for (int i = 0; i < kCount; ++i) {
    for (int k = 0; k < 4; ++k) {
      if (!std::isnan(expect[i][k])) {
        // Exact equality is fair here: the same routine gets the same input, and only the place of
        // the output differs. A difference would mean that an input was read after it had been
        // written over.
        EXPECT_EQ(into[i][k], expect[i][k]) << i;
      }
    }
  }
}

// A one-bone model whose single sequence is given.
CModelBuilder OneBone(int frames, int flags) {
  CModelBuilder b;
  b.AddBone("root", -1);
  ModelSequence& s = b.AddSequence("run", frames);
  s.flags = flags;
  return b;
}

using StudioFrames = CStudioTest;

// The frame is byte / 256 of the steps between frames, plus 30 frames for each second since the
// animation time, with the clock standing at 10. Eleven frames make 10 steps. In the second row 5
// + 30 is past the end of a sequence that does not loop, so it is held just below 10.
TEST_F(StudioFrames, FrameFromTheFrameByteAndTheAdvance) {
  struct Case {
    int flags;
    float frameByte, animTime, frameRate;
    float expected;
  } cases[] = {
      {kSequenceLooping, 128, 10.0f, 1.0f, 5.0f},  // 128/256 of 10 frame steps, no advance
      {0, 128, 9.0f, 1.0f, 9.999f},                // 30 fps for a second passes the end: held at the end
      {kSequenceLooping, 0, 9.9f, 1.0f, 3.0f},     // 0.1 s at 30 fps
      {kSequenceLooping, 0, 9.0f, 1.0f, 0.0f},     // 30 frames wrap round 10 steps three times
      {kSequenceLooping, 0, 10.5f, 1.0f, 0.0f},    // an animation time in the future does not advance
  };
  ModelRecord* model = Give(OneBone(11, 0));
  for (const Case& c : cases) {
    StudioHeader* h = UseHeader(model);
    // Sequences lie at a byte offset from the start of the header. The flags are written straight
    // into the model's data, so one model serves both looping and held cases.
    auto* seq = reinterpret_cast<StudioSequence*>(reinterpret_cast<uint8_t*>(h) + h->sequenceIndex);
    seq->flags = c.flags;
    entity->curState.frame = c.frameByte;
    entity->curState.animTime = c.animTime;
    entity->curState.frameRate = c.frameRate;
    EXPECT_NEAR(renderer().ComputeFrame(seq), c.expected, 1e-4f) << c.frameByte << " " << c.animTime;
  }
}

TEST_F(StudioFrames, InterpolantFollowsTheAnimationTime) {
  Give(OneBone(2, 0));
  UseHeader(entity->model);
  struct Case {
    float previous, now;
    float expected;
  } cases[] = {
      {9.995f - 0.005f, 9.995f, 1.0f},  // less than 0.01 s after the previous animation time
      {9.5f, 9.95f, 0.5f},              // 0.05 s before the current time
      {9.0f, 9.5f, 2.0f},               // capped at 2
  };
  for (const Case& c : cases) {
    entity->prevAnimTime = c.previous;
    entity->curState.animTime = c.now;
    EXPECT_NEAR(renderer().ComputeInterpolant(), c.expected, 1e-4f) << c.now;
  }
  // With the last row's times the result would be 2, so the 1 comes from the switch. It is set
  // back afterwards because later cases expect interpolation to be on.
  renderer().m_interpolation = 0;
  EXPECT_EQ(renderer().ComputeInterpolant(), 1.0f);
  renderer().m_interpolation = 1;
}

// A wrapping controller treats the byte as a circle of 256: 5 lies 11 beyond 250, so halfway is
// 255.5, or -0.5, at 360 / 256 = 1.40625 degrees a step. One that does not wrap reaches its end
// value at 255. Rotations come out in radians, while the controller along y is a distance and
// stays as it is.
TEST_F(StudioFrames, ControllersBlendAcrossTheWrapAndScaleToRadians) {
  CModelBuilder b = OneBone(1, 0);
  b.controllers.push_back({kControllerZR | kControllerWraps, 0.0f, 360.0f, 0});
  b.controllers.push_back({kControllerXR, -30.0f, 30.0f, 1});
  b.controllers.push_back({kControllerY, 0.0f, 10.0f, 4});
  Give(b);
  UseHeader(entity->model);
  float adj[kStudioMaxControllers]{};
  uint8_t current[4] = {5, 255, 0, 0}, previous[4] = {250, 255, 0, 0};
  renderer().ComputeControllers(0.5f, adj, current, previous, 32);
  // Halfway from 250 to 5 is just below 0 (across the wrap), not near 128.
  EXPECT_NEAR(adj[0], -0.5f * 1.40625f * 3.14159265f / 180.0f, 1e-5f);
  EXPECT_NEAR(adj[1], 30.0f * 3.14159265f / 180.0f, 1e-5f);
  EXPECT_NEAR(adj[2], 5.0f, 1e-5f) << "mouth 32 of 64 is halfway";
}

using StudioRuns = CStudioTest;

TEST_F(StudioRuns, RunsThatRepeatTheirLastValueAndRunsThatFollowOneAnother) {
  CModelBuilder b = OneBone(6, 0);
  b.maxRunFrames = 3;  // frames 0-2 and 3-5 in two runs; the first stores 2 values, the second 1
  b.bones[0].scale[0] = 0.5f;
  b.bones[0].value[0] = 100.0f;
  // Track takes the blend, the bone and the channel; channels 0 to 2 are positions and 3 to 5
  // rotations. A stored number is multiplied by the channel's scale and added to the bone's base
  // value, so 10 becomes 100 + 10 x 0.5 = 105.
  b.sequences[0].Track(0, 0, 0) = {10, 20, 20, 40, 40, 40};
  ModelRecord* model = Give(b);
  // Each run opens with a header whose low byte is the number of stored values and whose high byte
  // is the number of frames covered. Checking the encoder first makes sure that the frames below
  // really meet repeated values and a border between runs.
  EXPECT_EQ(CModelBuilder::EncodeRuns({10, 20, 20, 40, 40, 40}, 3),
            (std::vector<int16_t>{static_cast<int16_t>(2 | (3 << 8)), 10, 20, static_cast<int16_t>(1 | (3 << 8)), 40}));
  struct Case {
    float f;
    float x;
  } cases[] = {
      {0.0f, 105.0f},  // first stored value
      {0.5f, 107.5f},  // between the two stored values
      {1.5f, 110.0f},  // past the stored values the last one repeats
      {2.5f, 115.0f},  // last frame of a run blends into the next run's first value
      {4.0f, 120.0f},  // inside the second run
  };
  for (const Case& c : cases) EXPECT_NEAR(PoseAt(model, c.f).pos[0][0], c.x, 1e-4f) << "frame " << c.f;
}

TEST_F(StudioRuns, TheWalkStopsAtARunOfTotalZeroAndAtTheFilesEnd) {
  CModelBuilder b = OneBone(6, 0);
  b.sequences[0].Track(0, 0, 0) = {10, 20, 30, 40, 50, 60};
  b.bones[0].value[0] = 1;
  ModelRecord* model = Give(b);
  // Spoiled behind the check's back: the renderer's own walk must still end, inside the file.
  std::vector<uint8_t>& data = world().Find(model)->data;
  auto* h = reinterpret_cast<StudioHeader*>(data.data());
  auto* seq = reinterpret_cast<StudioSequence*>(data.data() + h->sequenceIndex);
  auto* anim = reinterpret_cast<StudioAnim*>(data.data() + seq->animIndex);
  // This offset counts from the bone's animation record, not from the header, and it leads to the
  // first run of the channel.
  auto* run = reinterpret_cast<StudioAnimValue*>(reinterpret_cast<uint8_t*>(anim) + anim->offset[0]);
  // A run that covers no frames would never bring a walk closer to the wanted frame, so the walk
  // needs its own stop. Only a finite number is asked for, because spoiled data has no right
  // answer.
  run->run.total = 0;
  float x = PoseAt(model, 4.0f).pos[0][0];
  EXPECT_TRUE(std::isfinite(x));
  run->run.total = 1;
  run->run.valid = 1;  // the walk now takes a stored value for the next run header
  EXPECT_TRUE(std::isfinite(PoseAt(model, 5.0f).pos[0][0]));
}

TEST_F(StudioRuns, RotationRunsSlerpBetweenFrames) {
  CModelBuilder b = OneBone(2, 0);
  // Tracks hold 16-bit whole numbers, so the scale is chosen to make 1000 a quarter turn about z.
  // Half a frame is then 45 degrees, and the quaternion holds the sine and cosine of half that
  // angle.
  b.bones[0].scale[5] = kHalfPi / 1000.0f;
  b.sequences[0].Track(0, 0, 5) = {0, 1000};
  ModelRecord* model = Give(b);
  BonePose pose = PoseAt(model, 0.5f);
  EXPECT_NEAR(pose.quat[0][2], std::sin(3.14159265f / 8), 1e-5f);
  EXPECT_NEAR(pose.quat[0][3], std::cos(3.14159265f / 8), 1e-5f);
}

// Poses every bone of the synthetic player in one call and compares each with the single-bone
// function, then does the same for blending. The single form is the reference, so a change to the
// arithmetic of one has to be made in the other too.
TEST_F(StudioRuns, PosesAndBlendsOfAllBonesAtOnceAgreeWithTheBoneByBoneWay) {
  ModelRecord* model = Give(SyntheticPlayer());
  StudioHeader* h = UseHeader(model);
  // A controller away from its zero position makes the adjustments count; were they all zero, a
  // pose that left them out would pass.
  entity->curState.controller[0] = 200;  // the spine's yaw controller
  const auto* seqs = reinterpret_cast<const StudioSequence*>(reinterpret_cast<const uint8_t*>(h) + h->sequenceIndex);
  const auto* bones = reinterpret_cast<const StudioBone*>(reinterpret_cast<const uint8_t*>(h) + h->boneIndex);
  const StudioSequence* aim = seqs + kSyntheticAimSequence;
  const StudioAnim* anim = renderer().FindSequenceAnim(model, aim);
  int n = h->boneCount;
  float adjustments[kStudioMaxControllers]{};
  renderer().ComputeControllers(renderer().ComputeInterpolant(), adjustments, entity->curState.controller,
                                entity->prevController, entity->mouthOpen);
  // Whole frames, between frames, the held last frames, the last one, and the raised -0.01.
  for (float f : {0.0f, 3.25f, 9.5f, 10.75f, 11.0f, -0.005f}) {
    // Of the nine blends the first, the middle and the last are tried. The records of one blend
    // for all bones lie together, so blend b starts b x n records on.
    for (int blend = 0; blend < 9; blend += 4) {
      BonePose pose{};
      renderer().ComputeSequencePose(pose, aim, anim + blend * n, f);
      float g = f < -0.01f ? -0.01f : f;
      // The cast cuts towards zero, so -0.005 gives frame 0 and a fraction of -0.005, which both
      // ways must take alike.
      int frame = static_cast<int>(g);
      for (int i = 0; i < n; ++i) {
        float q[4];
        renderer().ComputeBoneRotation(frame, g - frame, &bones[i], &anim[blend * n + i], adjustments, q);
        for (int k = 0; k < 4; ++k) ASSERT_NEAR(pose.quat[i][k], q[k], 1e-6f) << f << " " << blend << " " << i;
      }
    }
  }
  BonePose a{}, b{};
  renderer().ComputeSequencePose(a, aim, anim, 2.5f);
  renderer().ComputeSequencePose(b, aim, anim + 8 * n, 7.25f);
  for (float s : {-0.5f, 0.0f, 0.37f, 1.0f, 2.0f}) {
    // Blending writes over the first pose and may turn signs in the second, so both ways start
    // from copies and the originals stay usable for the next factor.
    BonePose blended = a, other = b, expect = a, expectOther = b;
    renderer().BlendBones(blended.quat, blended.pos, other.quat, other.pos, s);
    // Factors outside 0 to 1 are clamped: -0.5 gives the first pose and 2 the second. Rotations
    // are slerped, positions mixed in a straight line.
    float t = s < 0.0f ? 0.0f : s > 1.0f ? 1.0f : s;
    for (int i = 0; i < n; ++i) {
      SlerpQuaternions(expect.quat[i], expectOther.quat[i], t, expect.quat[i]);
      for (int k = 0; k < 4; ++k) ASSERT_NEAR(blended.quat[i][k], expect.quat[i][k], 1e-6f) << s << " " << i;
      for (int k = 0; k < 3; ++k) {
        ASSERT_FLOAT_EQ(blended.pos[i][k], a.pos[i][k] * (1.0f - t) + b.pos[i][k] * t) << s << " " << i;
      }
    }
  }
}

// Root, a child along x, and its child along y turned about x; both passes against hand-worked matrices.
class StudioMatrices : public CStudioTest {
 protected:
  // The root's quarter turn about z comes from the track, 1000 times its scale, while the hand's
  // turn about x is in its base value and so needs no track. Whole-number offsets on the bones and
  // the entity keep the expected matrices easy to work out by hand.
  void SetUp() override {
    CStudioTest::SetUp();
    CModelBuilder b;
    b.AddBone("root", -1);
    b.AddBone("arm", 0);
    b.AddBone("hand", 1);
    b.bones[0].value[0] = 1;
    b.bones[0].value[1] = 2;
    b.bones[0].value[2] = 3;
    b.bones[0].scale[5] = kHalfPi / 1000.0f;
    b.bones[1].value[0] = 10;
    b.bones[2].value[1] = 5;
    b.bones[2].value[3] = kHalfPi;
    b.AddSequence("idle", 1).Track(0, 0, 5) = {1000};
    Give(b);
    entity->origin[0] = 100;
    entity->origin[1] = 200;
    entity->origin[2] = 300;
  }

  const CDrawnSubModel& Draw() {
    EXPECT_EQ(client->drawEntity(kStudioDraw), 1);
    EXPECT_FALSE(world().draws.empty());
    return world().draws.back();
  }
};

// Every bone is its parent's matrix times its own. The root lands on (100, 200, 300) + (1, 2, 3).
// Its quarter turn carries the arm's 10 along x into y, 202 + 10 = 212, and the hand's 5 along y
// into -x, 101 - 5 = 96.
TEST_F(StudioMatrices, HardwarePassPutsTheRootOnTheEntity) {
  const CDrawnSubModel& d = Draw();
  ASSERT_EQ(d.bones.size(), 3u);
  ExpectMatrix(d.bones[0], Rows({0, -1, 0, 101, 1, 0, 0, 202, 0, 0, 1, 303}), "root");
  ExpectMatrix(d.bones[1], Rows({0, -1, 0, 101, 1, 0, 0, 212, 0, 0, 1, 303}), "arm");
  ExpectMatrix(d.bones[2], Rows({0, 0, 1, 96, 1, 0, 0, 212, 0, 1, 0, 303}), "hand");
  for (int i = 0; i < 3; ++i) ExpectMatrix(d.light[i], d.bones[i], "lighting equals bones");
}

// The rows of a drawn bone are its world rows seen along right, down and forward. For the root,
// right negates the y row, giving -202, down negates the z row, giving -303, and forward keeps the
// x row with 101. Lighting keeps the world matrices, so the two sets must differ here.
TEST_F(StudioMatrices, SoftwarePassDrawsInViewSpaceAndLightsInWorldSpace) {
  world().accelerated = 0;
  const CDrawnSubModel& d = Draw();
  ASSERT_EQ(d.bones.size(), 3u);
  // View: right (0 -1 0), up (0 0 1), forward (1 0 0) from the origin.
  ExpectMatrix(d.bones[0], Rows({-1, 0, 0, -202, 0, 0, -1, -303, 0, -1, 0, 101}), "root");
  ExpectMatrix(d.bones[1], Rows({-1, 0, 0, -212, 0, 0, -1, -303, 0, -1, 0, 101}), "arm");
  ExpectMatrix(d.light[0], Rows({0, -1, 0, 101, 1, 0, 0, 202, 0, 0, 1, 303}), "root light");
  ExpectMatrix(d.light[2], Rows({0, 0, 1, 96, 1, 0, 0, 212, 0, 1, 0, 303}), "hand light");
}

TEST_F(StudioMatrices, TheViewModelIsMirroredOnlyWithTheRightHand) {
  *engine.viewModelEntity = *entity;
  world().current = engine.viewModelEntity.get();
  engine.cvars.SetFloat("cl_righthand", 1.0f);
  const CDrawnSubModel mirrored = Draw();
  // Only the part relative to the entity is mirrored: the offset 2 becomes -2, while the entity's
  // own 200 stays, giving 198.
  ExpectMatrix(mirrored.bones[0], Rows({0, -1, 0, 101, -1, 0, 0, -2 + 200, 0, 0, 1, 303}), "second row negated");
  engine.cvars.SetFloat("cl_righthand", 0.0f);
  ExpectMatrix(Draw().bones[0], Rows({0, -1, 0, 101, 1, 0, 0, 202, 0, 0, 1, 303}), "left hand: as it is");
}

TEST_F(StudioMatrices, RenderEffectsDistortTheRoot) {
  world().draws.clear();
  // The scale falls by half for each second since the animation time, 1 - 1 / 2 = 0.5, and stops
  // at 0.001 so that the matrix never collapses to zero. The translation keeps its value
  // throughout, and a time still ahead leaves the matrix alone.
  entity->curState.renderFx = kRenderFxStretch;  // the game class shrinks from the animation time
  entity->curState.animTime = 9.0f;
  ExpectMatrix(Draw().bones[0], Rows({0, -0.5f, 0, 101, 0.5f, 0, 0, 202, 0, 0, 0.5f, 303}), "half after 1 s");
  entity->curState.animTime = 7.0f;
  ExpectMatrix(Draw().bones[0], Rows({0, -0.001f, 0, 101, 0.001f, 0, 0, 202, 0, 0, 0.001f, 303}), "after 2 s");
  entity->curState.animTime = 11.0f;
  ExpectMatrix(Draw().bones[0], Rows({0, -1, 0, 101, 1, 0, 0, 202, 0, 0, 1, 303}), "not started");

  // The base class stretches the second column instead.
  float m[3][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
  entity->curState.animTime = 9.95f;
  // Naming the base class calls its own version past the override. At 0.05 s the factor is 1 +
  // 0.05 x 10 = 1.5, which turns 2 into 3 and 10 into 15.
  renderer().CStudioModelRenderer::ApplyRenderFx(entity, m);
  EXPECT_NEAR(m[0][1], 3.0f, 1e-4f);
  EXPECT_NEAR(m[2][1], 15.0f, 1e-4f);
  EXPECT_FLOAT_EQ(m[2][0], 9.0f);

  // Jitter: one row scaled by three fresh factors, or a translation moved.
  entity->curState.renderFx = kRenderFxJitterSlow;
  // The queued numbers steer the effect: the first 0 chooses scaling, and the 1 after it ends up
  // on row 2, leaving row 1 untouched. In the second set 7 declines scaling, 0 accepts a shift,
  // and 1 is the row that is moved.
  engine.randomLongs = {0, 1};
  engine.randomFloats = {1.1f, 1.2f, 1.4f};
  float j[3][4] = {{1, 1, 1, 0}, {1, 1, 1, 0}, {1, 1, 1, 0}};
  renderer().ApplyRenderFx(entity, j);
  EXPECT_FLOAT_EQ(j[2][0], 1.1f);
  EXPECT_FLOAT_EQ(j[2][2], 1.4f);
  EXPECT_FLOAT_EQ(j[1][0], 1.0f);
  engine.randomLongs = {7, 0, 1};
  engine.randomFloats = {-4.0f};
  renderer().ApplyRenderFx(entity, j);
  EXPECT_FLOAT_EQ(j[1][3], -4.0f);
}

TEST_F(StudioMatrices, AChangedSequenceBlendsFromTheLastOneFor02Seconds) {
  CModelBuilder b = OneBone(3, 0);
  b.AddSequence("old", 3).Track(0, 0, 0) = {10, 10, 10};
  Give(b, 11);
  entity->curState.sequence = 0;
  entity->prevSequence = 1;
  entity->prevFrame = 1.0f;
  // The old sequence's share is 1 - since / 0.2, so at 0.05 s it is 0.75 and its x of 10 counts as
  // 7.5. The row past 0.2 s comes last on purpose: it takes the path without a blend, which the
  // check on prevFrame after the loop depends on.
  struct Case {
    float since;
    float x;
  } cases[] = {{0.1f, 5.0f}, {0.05f, 7.5f}, {0.3f, 0.0f}};
  for (const Case& c : cases) {
    entity->sequenceTime = static_cast<float>(world().currentTime - c.since);
    EXPECT_NEAR(Draw().bones[0][3], 100 + c.x, 1e-3f) << c.since;
  }
  EXPECT_EQ(entity->prevFrame, 0.0f) << "without a blend the frame is remembered";
}

// A player model whose blends each put the root at x = 10 x the blend number.
class StudioPlayerBones : public CStudioTest {
 protected:
  // Player numbers start at 1 and the arrays at 0, so number 3 has its state and its record at
  // index 2. The client limit of 32 makes that number a valid player.
  void SetUp() override {
    CStudioTest::SetUp();
    engine.maxClients = 32;
    entity->player = 1;
    state.number = 3;
    world().playerStates[2] = state;
    // The renderer holds a player's record only around that player's steps; a case may have set one by hand.
    renderer().m_playerRecord = nullptr;
  }

  CModelBuilder GridModel() {
    CModelBuilder b;
    b.AddBone("root", -1);
    ModelSequence& s = b.AddSequence("aim", 1, 9);
    for (int blend = 0; blend < 9; ++blend) s.Track(blend, 0, 0) = {static_cast<int16_t>(10 * blend)};
    return b;
  }

  float RootX() { return world().draws.back().bones[0][3]; }

  EntityStateRecord state{};
};

// The nine blends form three rows of three, so one column is worth 10 in x and one row 30. A value
// up to 127 lies between the first two and counts as 2 x 127 / 255 = 254 / 255; above that the
// second pair is used, and 255 gives 256 / 255, clamped to 1.
TEST_F(StudioPlayerBones, TheNineWayGridPicksItsCornersByTheBlendValues) {
  Give(GridModel());
  UseHeader(entity->model);
  const float s = 254.0f / 255;
  struct Case {
    uint8_t v, w;
    float x;
  } cases[] = {
      {0, 0, 0.0f},
      {127, 0, 10 * s},             // columns 0/1 with s = 254/255, row 0
      {127, 127, 10 * s + 30 * s},  // rows 0/1 as well, t = 254/255
      {255, 255, 80.0f},            // columns and rows 1/2 with the factors at 1: blend 8
  };
  for (const Case& c : cases) {
    entity->curState.blending[0] = c.v;
    entity->curState.blending[1] = c.w;
    renderer().BuildBones();
    EXPECT_NEAR(world().bones[0][0][3], c.x, 1e-3f) << int(c.v) << " " << int(c.w);
  }
}

// Bones in the order root, pelvis, spine, spine2, arm, thigh (on the pelvis) and calf; the upper body's
// sequence puts every bone at x = 1, the gait sequence at x = 2.
TEST_F(StudioPlayerBones, TheSyntheticPlayersBonesAgreeWithAPoseOfEveryBone) {
  // The grid, the sequence it changed from and the gait legs, against the same steps over every bone.
  ModelRecord* model = Give(SyntheticPlayer());
  StudioHeader* h = UseHeader(model);
  const auto* seqs = reinterpret_cast<const StudioSequence*>(reinterpret_cast<const uint8_t*>(h) + h->sequenceIndex);
  const auto* bones = reinterpret_cast<const StudioBone*>(reinterpret_cast<const uint8_t*>(h) + h->boneIndex);
  int n = h->boneCount;
  EntityRecord* e = entity;
  e->curState.sequence = kSyntheticAimSequence;
  e->curState.blending[0] = 90;
  e->curState.blending[1] = 200;
  e->curState.frame = 77;
  e->prevSequence = kSyntheticShootSequence;
  e->prevFrame = 3.5f;
  e->prevSeqBlending[0] = 30;
  e->prevSeqBlending[1] = 220;
  e->sequenceTime = static_cast<float>(world().currentTime - 0.05);
  PlayerAnimRecord& record = world().playerRecords[2];
  record.gaitSequence = kSyntheticGaitSequence;
  record.gaitFrame = 6.3f;
  renderer().m_playerRecord = &record;
  renderer().BuildBones();

  // The four corners are numbered row by row. For the values 90 and 200 the column is 0 and the
  // row 1, which picks blends 3, 4, 6 and 7. Columns are blended first with 180 / 255, then the
  // two results across the rows with 146 / 255.
  auto grid = [&](BonePose& a, const StudioSequence* seq, float f, int v, int w) {
    BonePose b{}, c{}, d{};
    BonePose* corners[4] = {&a, &b, &c, &d};
    const StudioAnim* anim = renderer().FindSequenceAnim(model, seq);
    int column = v <= 127 ? 0 : 1, row = w <= 127 ? 0 : 1;
    float s = v <= 127 ? 2.0f * v : 2.0f * (v - 127), t = w <= 127 ? 2.0f * w : 2.0f * (w - 127);
    for (int k = 0; k < 4; ++k) {
      renderer().ComputeSequencePose(*corners[k], seq, anim + (3 * (row + k / 2) + column + k % 2) * n, f);
    }
    renderer().BlendBones(a.quat, a.pos, b.quat, b.pos, s / 255.0f);
    renderer().BlendBones(c.quat, c.pos, d.quat, d.pos, s / 255.0f);
    renderer().BlendBones(a.quat, a.pos, c.quat, c.pos, t / 255.0f);
  };
  BonePose pose{}, previous{}, gait{};
  grid(pose, seqs + kSyntheticAimSequence, renderer().ComputeFrame(seqs + kSyntheticAimSequence), 90, 200);
  grid(previous, seqs + kSyntheticShootSequence, 3.5f, 30, 220);
  // Only 0.05 s have passed since the change of sequence, so the previous one still has a share of
  // 1 - 0.05 / 0.2 = 0.75.
  float since = static_cast<float>(1.0 - (world().currentTime - e->sequenceTime) / 0.2);
  renderer().BlendBones(pose.quat, pose.pos, previous.quat, previous.pos, since);
  const StudioSequence* walk = seqs + kSyntheticGaitSequence;
  renderer().ComputeSequencePose(gait, walk, renderer().FindSequenceAnim(model, walk), 6.3f);
  for (int i = 0; i < n; ++i) {
    // The gait replaces these bones outright, and only after the blend with the previous sequence,
    // so neither upper-body pose leaves a trace in the legs.
    if (i < 2 || i >= 15) {  // root, pelvis, and from the first thigh on
      std::memcpy(pose.pos[i], gait.pos[i], sizeof pose.pos[i]);
      std::memcpy(pose.quat[i], gait.quat[i], sizeof pose.quat[i]);
    }
  }
  float matrices[kStudioMaxBones][3][4];
  for (int i = 0; i < n; ++i) {
    float m[3][4];
    QuaternionToMatrix(pose.quat[i], m);
    for (int k = 0; k < 3; ++k) m[k][3] = pose.pos[i][k];
    // The root hangs on the entity's own matrix. One pass is enough because each parent comes
    // before its children, so its matrix is already worked out.
    ConcatBoneTransforms(bones[i].parent < 0 ? world().rotation[0] : matrices[bones[i].parent], m, matrices[i]);
  }
  for (int i = 0; i < n; ++i) {
    for (int r = 0; r < 3; ++r) {
      for (int k = 0; k < 4; ++k) {
        // The bound grows with the size of the number, since a float far from the origin has
        // coarser steps.
        ASSERT_NEAR(world().bones[i][r][k], matrices[i][r][k], 2e-5f * (1.0f + std::fabs(matrices[i][r][k])))
            << "bone " << i << " " << r << k;
      }
    }
  }
}

// Gives the seven bones no turns, only an offset along x, so each bone's own offset tells which
// sequence posed it: 2 for sequence 4, used as the gait, and 1 for every other. Two branches leave
// the pelvis, the spine and the thigh, so the case can tell legs from upper body.
class StudioGaitLegs : public StudioPlayerBones {
 protected:
  void SetUp() override {
    StudioPlayerBones::SetUp();
    CModelBuilder b;
    b.AddBone("Bip01", -1);
    b.AddBone("Bip01 Pelvis", 0);
    b.AddBone("Bip01 Spine", 1);
    b.AddBone("Bip01 Spine2", 2);
    b.AddBone("Bip01 L Arm", 3);
    b.AddBone("Bip01 L Thigh", 1);
    b.AddBone("Bip01 L Calf", 5);
    for (int i = 0; i < 210; ++i) {
      // There are 210 sequences so that the high numbers used by the cases exist in the model.
      ModelSequence& s = b.AddSequence(std::string("s").append(std::to_string(i)), 1);
      for (int bone = 0; bone < 7; ++bone) s.Track(0, bone, 0) = {static_cast<int16_t>(i == 4 ? 2 : 1)};
    }
    model = Give(b);
    UseHeader(model);
    world().playerRecords[2].gaitSequence = 4;
  }

  // x of each bone relative to its parent.
  std::vector<float> LocalX(int sequence) {
    entity->curState.sequence = sequence;
    renderer().m_entity = entity;
    renderer().m_playerRecord = &world().playerRecords[2];
    renderer().BuildBones();
    renderer().m_playerRecord = nullptr;
    std::vector<float> out;
    const int parents[7] = {-1, 0, 1, 2, 3, 1, 5};
    for (int i = 0; i < 7; ++i) {
      // Taking the parent's x away gives the bone's own offset only because nothing here is
      // turned. The parent table must match the AddBone calls in SetUp.
      float parentX = parents[i] < 0 ? entity->origin[0] : world().bones[parents[i]][0][3];
      out.push_back(world().bones[i][0][3] - parentX);
    }
    return out;
  }

  ModelRecord* model = nullptr;
};

TEST_F(StudioGaitLegs, LegsComeFromTheGaitFromThePelvisDown) {
  // At sequence 100 the gait's 2 shows on the root, the pelvis, the thigh and the calf, while the
  // spine, the bone above it and the arm keep 1. The sequences in the loop below keep their own
  // legs although a gait is set.
  EXPECT_EQ(LocalX(100), (std::vector<float>{2, 2, 1, 1, 1, 2, 2}));
  for (int own : {8, 9, 101, 159, 198, 207}) EXPECT_EQ(LocalX(own), (std::vector<float>(7, 1.0f))) << own;
}

TEST_F(StudioGaitLegs, StandingTurnsTheLegsTowardsTheBody) {
  renderer().m_playerRecord = &world().playerRecords[2];
  // A frame number that cannot be the current one keeps the first call from being taken for a
  // repeat. In the 0.1 s given below, the yaw closes 4 x 0.1 of the gap of 30 degrees, which is
  // 12.
  world().playerRecords[2].renderFrame = -1;
  renderer().m_previousTime = renderer().m_currentTime - 0.1;
  entity->angles[1] = 30.0f;
  world().playerRecords[2].gaitYaw = 0.0f;
  renderer().ComputeGaitMovement(&state);
  EXPECT_NEAR(world().playerRecords[2].gaitYaw, 12.0f, 1e-4f);

  // Moving along x while the body faces 150 degrees away: the legs turn round and walk backwards.
  world().playerRecords[2].gaitYaw = 90.0f;
  world().playerRecords[2].prevGaitOrigin[0] = entity->origin[0] - 10.0f;
  entity->angles[1] = 150.0f;
  // The step of 10 along x means a course of 0 degrees. As the body is 150 away from it, the legs
  // face -180 and the distance turns negative. The entity takes the legs' yaw, written as 180, and
  // the remaining -30 degrees goes into the blend: 255 - 84.3 is cut to 170.
  renderer().ComputeYawBlend(&state);
  EXPECT_NEAR(world().playerRecords[2].gaitYaw, -180.0f, 1e-4f);
  EXPECT_NEAR(renderer().m_gaitMovement, -10.0f, 1e-4f);
  EXPECT_NEAR(entity->angles[1], 180.0f, 1e-4f);
  EXPECT_EQ(entity->curState.blending[0], 170) << "-30 degrees: 255 - (-30 / 90 x 128 + 127)";
  EXPECT_EQ(entity->prevSeqBlending[0], 170);

  // Once per frame: the same frame again moves nothing.
  world().playerRecords[2].renderFrame = world().frameCount;
  renderer().m_frameCount = world().frameCount;
  renderer().ComputeGaitMovement(&state);
  EXPECT_EQ(renderer().m_gaitMovement, 0.0f);
  renderer().m_playerRecord = nullptr;
}

// The blend runs down from 255 at -15 degrees to 0 at 15, with 127 for level. The pitch comes back
// as zero because the pose now carries it; left in place, it would tilt the whole model as well.
// Starting at -1 shows a blend that was never written.
TEST_F(StudioGaitLegs, PitchBlendOfTheGameClass) {
  struct Case {
    float pitch;
    int blend;
  } cases[] = {{0.0f, 127}, {15.0f, 0}, {-15.0f, 255}, {7.5f, 65}};
  for (const Case& c : cases) {
    int blend = -1;
    float pitch = c.pitch;
    renderer().ComputePlayerBlend(nullptr, &blend, &pitch);
    EXPECT_EQ(blend, c.blend) << c.pitch;
    EXPECT_EQ(pitch, 0.0f);
  }
}

using StudioGroups = CStudioTest;

TEST_F(StudioGroups, AGroupFileIsLoadedOnceAndAnimates) {
  CModelBuilder b = OneBone(1, 0);
  b.groups.push_back({"walk", "models/test01.mdl"});
  // Group 0 is the model file itself, so the first group added is number 1, and its bytes are
  // served to the engine under the name given above.
  b.sequences[0].group = 1;
  b.sequences[0].Track(0, 0, 0) = {7};
  CModelBuilder::Files files = b.BuildAll();
  engine.files.Add("models/test01.mdl", std::string(files.groups[1].begin(), files.groups[1].end()));
  entity->model = world().AddModel(10, b.name, files.model);
  // Three draws with a single load show that the group's data is kept between frames.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(client->drawEntity(kStudioDraw), 1);
  EXPECT_EQ(world().loads, 1);
  EXPECT_EQ(engine.log.Count("studioApi.allocCleared"), 1);
  EXPECT_EQ(engine.log.Args("studioApi.allocCleared")[0], "16, 16") << "a cache slot and what is known of its file";
  EXPECT_NEAR(world().draws.back().bones[0][3], 7.0f, 1e-5f);
}

TEST_F(StudioGroups, AMissingGroupFilePosesTheRestAndSaysSoEachTime) {
  engine.cvars.SetFloat("developer", 1);
  CModelBuilder b = OneBone(1, 0);
  b.groups.push_back({"walk", "models/gone01.mdl"});
  b.sequences[0].group = 1;
  b.sequences[0].Track(0, 0, 0) = {7};
  b.bones[0].value[0] = 3;
  Give(b);
  // With no data to animate from, the root stays at its base value 3 instead of 3 + 7 = 10, and
  // the draw still counts as done. The failure is not remembered, so the second draw tries to load
  // again and prints the line once more.
  ASSERT_EQ(client->drawEntity(kStudioDraw), 1);
  ASSERT_EQ(client->drawEntity(kStudioDraw), 1);
  EXPECT_NEAR(world().draws.back().bones[0][3], 3.0f, 1e-5f);
  EXPECT_EQ(engine.log.Args("conDevPrintf"),
            (std::vector<std::string>{"\"loading models/gone01.mdl\n\"", "\"loading models/gone01.mdl\n\""}));
}

}  // namespace
