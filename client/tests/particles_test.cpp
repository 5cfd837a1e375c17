// The particle manager: set-up, timed changes, motion and collision, visibility, the quad, order, forces, stats.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/bridge.h"
#include "core/engine/movement_records.h"
#include "core/particles/particle_man.h"
#include "tests/unit_fixture.h"

namespace {

// Scripted renderer and world answers.
float g_projection[16];
// SetUp puts every answer that a test changes back to its default, so a test need only set the
// ones it cares about.
int g_pvsAnswer = 1;
int g_pvsCalls = 0;
float g_light[3] = {255.0f, 255.0f, 255.0f};
int g_contents = -1;
TraceResult g_trace{};
ModelRecord g_brushModel{};
ModelRecord g_studioModel{};
PhysEntRecord g_physEnt{};

// Every matrix other than the one taken from g_projection reads as the identity (indices 0, 5, 10
// and 15 are the diagonal). The view volume therefore depends on SetView alone.
void ReadMatrix(int which, float* m) {
  for (int i = 0; i < 16; ++i) m[i] = i % 5 == 0 ? 1.0f : 0.0f;
  if (which == 0x0BA1) std::memcpy(m, g_projection, sizeof g_projection);
}
// The call count matters as much as the answer: the two visibility-rate tests measure how often
// the manager asks.
int Pvs(const float*, const float*) {
  ++g_pvsCalls;
  return g_pvsAnswer;
}
void SampleLight(const float*, float* c) {
  for (int i = 0; i < 3; ++i) c[i] = g_light[i];
}
int Contents(const float*, int* trueContents) {
  if (trueContents) *trueContents = g_contents;
  return g_contents;
}
// Every trace gets the same scripted result. A clear trace (fraction 1 or more) ends at the
// requested point. On a hit endPos keeps its scripted value, which no test sets, so the places
// expected after a hit are worked out from the fraction.
void Trace(const float*, const float* end, int, int, TraceResult* out) {
  *out = g_trace;
  if (g_trace.fraction >= 1.0f)
    for (int i = 0; i < 3; ++i) out->endPos[i] = end[i];
}
// The index is ignored, so a test chooses what was hit by changing the model in the one shared
// record.
PhysEntRecord* PhysEnt(int) { return &g_physEnt; }

// A particle that counts its impacts and expiries.
struct CCountingParticle : CBaseParticle {
  // The counters are static, so they can still be read after the particle that raised them is
  // gone. They are shared by all instances and have to be zeroed between tests.
  static inline int impacts = 0, waterImpacts = 0, expiries = 0;
  // A water impact raises both counters, so impacts includes waterImpacts.
  void OnImpact(const float*, const float*, int, bool inWater) override {
    ++impacts;
    if (inWater) ++waterImpacts;
  }
  void OnExpire() override { ++expiries; }
};

class CParticleTest : public CUnitTest {
 protected:
  void SetUp() override {
    CUnitTest::SetUp();
    SetView(100.0f);
    g_pvsAnswer = 1;
    g_pvsCalls = 0;
    for (float& c : g_light) c = 255.0f;
    g_contents = -1;
    g_trace = TraceResult{};
    // The fraction has to be raised to 1 after the reset, because Trace treats anything lower as a
    // hit and colliding particles would strike something in their first frame.
    g_trace.fraction = 1.0f;
    std::strcpy(g_brushModel.name, "*3");
    std::strcpy(g_studioModel.name, "models/crate.mdl");
    g_physEnt.model = &g_brushModel;
    CCountingParticle::impacts = CCountingParticle::waterImpacts = CCountingParticle::expiries = 0;
    // The hooks go in before StartHud, so anything it asks of these tables already gets the
    // scripted answers.
    engine.triangleApi.readMatrix = ReadMatrix;
    engine.triangleApi.boxPotentiallyVisible = Pvs;
    engine.triangleApi.sampleLight = SampleLight;
    engine.eventApi.playerTrace = Trace;
    engine.eventApi.physEntByIndex = PhysEnt;
    engine.table.pointContents = Contents;
    StartHud();
    ASSERT_NE(g_particleMan, nullptr);
    std::strcpy(sprite.name, "sprites/a.spr");
  }
  // Clearing here keeps particles and forces of one test out of the next. It needs a live manager,
  // so a test that shuts the HUD down must start it again.
  void TearDown() override { g_particleMan->ClearAll(); }

  // The view volume becomes the cube of half-edge h around the world origin.
  static void SetView(float h) {
    // Scaling by 1/h maps a coordinate of h to 1, the edge of the volume. With h = 100, x = 50
    // becomes 0.5 and is inside, while x = 150 becomes 1.5 and is outside.
    for (int i = 0; i < 16; ++i) g_projection[i] = i % 5 == 0 ? 1.0f / h : 0.0f;
    // The loop also wrote 1/h to element 15, since 15 is a multiple of 5. It must be 1 again, or
    // the scaling of the other three axes would cancel out.
    g_projection[15] = 1.0f;
  }

  CBaseParticle* Spawn(const float* origin, float size = 10.0f, float alpha = 255.0f) {
    const float angles[3] = {0, 0, 0};
    return g_particleMan->SpawnParticle(origin, angles, &sprite, size, alpha, "test");
  }
  // SpawnParticle hands back a plain CBaseParticle, so a particle with overrides is made with
  // ParticleNew and then given its values by Setup, with the same size and alpha as Spawn uses.
  CCountingParticle* SpawnCounting(const float* origin) {
    const float angles[3] = {0, 0, 0};
    CCountingParticle* p = ParticleNew<CCountingParticle>();
    p->Setup(origin, angles, &sprite, 10.0f, 255.0f);
    return p;
  }
  // Runs one frame at the absolute time t, not after a step of t, so successive calls need rising
  // times for anything to move. Gravity and view position are set before the update that uses
  // them.
  void Frame(float t, float gravity = 800.0f) {
    engine.time = t;
    const float view[3] = {0, 0, 0};
    g_particleMan->SetFrameState(gravity, view);
    g_particleMan->UpdateAndDraw();
  }
  // Only addresses are compared and p is never dereferenced, so this may be asked about a particle
  // that has already been freed. Ask before spawning more, as a new particle could receive the
  // same address.
  bool Alive(const CBaseParticle* p) const {
    for (const CBaseParticle* q : ParticleList())
      if (q == p) return true;
    return false;
  }

  // Steps on from the current engine time, so the frame has a positive duration whatever time the
  // test had reached.
  size_t ParticleSpawnAfterRestart() {
    Spawn(zero);
    Frame(engine.time + 0.1f);
    return ParticleList().size();
  }

  ModelRecord sprite{};
  const float zero[3] = {0, 0, 0};
};

TEST_F(CParticleTest, SetupGivesTheDocumentedDefaults) {
  engine.time = 2.5f;
  const float origin[3] = {1, 2, 3}, angles[3] = {10, 20, 30};
  CBaseParticle* p =
      g_particleMan->SpawnParticle(origin, angles, &sprite, 8.0f, 200.0f, "a_class_name_longer_than_thirty_one_chars");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->renderFlags, 0);
  EXPECT_EQ(p->motionFlags, 0);
  // The first visibility test is due at the spawn time itself, so a new particle is tested in its
  // first frame and does not wait for an interval.
  EXPECT_FLOAT_EQ(p->nextVisibilityTest, 2.5f);
  EXPECT_TRUE(p->potentiallyVisible);
  EXPECT_FLOAT_EQ(p->fadeRate, -1.0f);
  EXPECT_FLOAT_EQ(p->widthFactor, 1.0f);
  EXPECT_FLOAT_EQ(p->heightFactor, 1.0f);
  EXPECT_FLOAT_EQ(p->spawnTime, 2.5f);
  // Zero stands for no set end: particles in the other tests keep this value and live on at later
  // times.
  EXPECT_FLOAT_EQ(p->dieTime, 0.0f);
  EXPECT_FLOAT_EQ(p->bounceFactor, 1.0f);
  EXPECT_FLOAT_EQ(p->mass, 0.0f);
  EXPECT_FLOAT_EQ(p->colour[1], 255.0f);
  EXPECT_FLOAT_EQ(p->baseSize, 8.0f);
  EXPECT_FLOAT_EQ(p->baseAlpha, 200.0f);
  EXPECT_FLOAT_EQ(p->baseAngles[2], 30.0f);
  EXPECT_FLOAT_EQ(p->previousOrigin[1], 2.0f);
  EXPECT_EQ(p->sprite, &sprite);
  // The name given has 41 characters. Only the first 31 are kept,
  // "a_class_name_longer_than_thirty", and the result must still be terminated to compare equal.
  EXPECT_EQ(std::string(p->className), std::string("a_class_name_longer_than_thirty_one_chars").substr(0, 31));
  EXPECT_EQ(ParticleList().size(), 1u);
}

TEST_F(CParticleTest, FadeRateTwoFromFullAlphaEndsAfterAboutFourPointTwoThreeSeconds) {
  CBaseParticle* fading = Spawn(zero);
  fading->fadeRate = 2.0f;
  // Keeps the negative fade rate from Setup, which must leave alpha alone.
  CBaseParticle* steady = Spawn(zero);
  float ended = -1.0f;
  // The bound of 600 steps, 6 seconds, ends the loop if the particle never fades. In that case
  // ended stays at -1 and the check below fails.
  for (int i = 1; i <= 600 && ended < 0.0f; ++i) {
    Frame(i * 0.01f);
    if (!Alive(fading)) ended = i * 0.01f;
  }
  // Alpha falls by 2 x 30 = 60 a second, and 255 - 60t reaches 1 at t = 4.233. The first step past
  // that is 4.24, which the tolerance of 0.015 allows for.
  EXPECT_NEAR(ended, 254.0f / 60.0f, 0.015f);
  ASSERT_TRUE(Alive(steady));
  EXPECT_FLOAT_EQ(steady->alpha, 255.0f);
}

TEST_F(CParticleTest, TimedChangesFollowTheElapsedTime) {
  CBaseParticle* grow = Spawn(zero);
  grow->growRate = 1.0f;
  CBaseParticle* shrink = Spawn(zero);
  shrink->shrinkRate = 1.0f;  // 10 - 30 e: gone after a third of a second
  CBaseParticle* cycle = Spawn(zero);
  cycle->framesPerSecond = 10;
  cycle->frameCount = 4;
  CBaseParticle* once = Spawn(zero);
  once->framesPerSecond = 10;
  once->frameCount = 4;
  once->motionFlags = kPartAnimateOnce;
  CBaseParticle* spin = Spawn(zero);
  spin->angularVelocity[0] = 1.0f;
  spin->angularVelocity[1] = 0.5f;

  Frame(0.25f);
  EXPECT_FLOAT_EQ(grow->size, 10.0f + 0.25f * 30.0f);
  EXPECT_FLOAT_EQ(shrink->size, 10.0f - 0.25f * 30.0f);
  // 0.25 s at 10 frames a second is 2.5 frames, and the fraction is dropped.
  EXPECT_EQ(cycle->currentFrame, 2);
  EXPECT_EQ(once->currentFrame, 2);
  // The turn is scaled by the length of the angular velocity as well as by its components: |(1,
  // 0.5)| = 1.118, so the first axis turns 0.25 x 1.118 x 30 = 8.39 and the second half of that.
  const float k = 0.25f * std::sqrt(1.25f) * 30.0f;
  EXPECT_NEAR(spin->angles[0], k, 1e-4);
  EXPECT_NEAR(spin->angles[1], 0.5f * k, 1e-4);

  // The shrinking size would be 10 - 0.35 x 30 = -0.5, so that particle has ended. The animation
  // stands at 3.5 frames and shows its last one, 3.
  Frame(0.35f);
  EXPECT_FALSE(Alive(shrink));
  EXPECT_EQ(cycle->currentFrame, 3);
  Frame(0.55f);
  EXPECT_EQ(cycle->currentFrame, 1);  // 5 mod 4
  EXPECT_FALSE(Alive(once));          // 5.5 frames of 4
  EXPECT_TRUE(Alive(grow));
}

TEST_F(CParticleTest, FallingMovesByTheOldVelocityThenAddsGravity) {
  CBaseParticle* p = Spawn(zero);
  p->gravityScale = 0.5f;
  p->velocity[0] = 100.0f;
  Frame(0.1f, 800.0f);
  // The first step moves x by 100 x 0.1 = 10. Height stays 0 because the downward speed, 800 x 0.5
  // x 0.1 = 40, is added only after the move and first shows in the next frame as -4.
  EXPECT_FLOAT_EQ(p->origin[0], 10.0f);
  EXPECT_FLOAT_EQ(p->origin[2], 0.0f);
  EXPECT_FLOAT_EQ(p->velocity[2], -40.0f);
  Frame(0.2f, 800.0f);
  EXPECT_FLOAT_EQ(p->origin[2], -4.0f);
  EXPECT_FLOAT_EQ(p->velocity[2], -80.0f);

  CBaseParticle* still = Spawn(zero);  // no velocity, no gravity scale: never moves
  Frame(0.3f);
  EXPECT_FLOAT_EQ(still->origin[2], 0.0f);
}

TEST_F(CParticleTest, AParticleFallingOnAFlatFloorComesToRest) {
  CBaseParticle* p = Spawn(zero);
  p->motionFlags = kPartCollide;
  p->gravityScale = 1.0f;
  // The trace is still clear in this frame, which serves only to build up falling speed before the
  // floor appears.
  Frame(0.1f);  // velocity -80 after the first frame
  g_trace.fraction = 0.5f;
  g_trace.planeNormal[2] = 1.0f;
  g_trace.hitEntity = 0;
  Frame(0.2f);
  // Moved to -8 with -160 after gravity; the hit leaves -96, under three frames of gravity (240): it lies
  // down half-way, at 0 + (-96 x 0.1 x 0.5).
  EXPECT_EQ(p->motionFlags, 0);
  EXPECT_FLOAT_EQ(p->velocity[2], 0.0f);
  EXPECT_FLOAT_EQ(p->origin[2], -4.8f);
  float restZ = p->origin[2];
  // Gravity is still 800 and the trace still reports a hit, so two more frames would reveal any
  // motion left in the resting particle.
  Frame(0.3f);
  Frame(0.4f);
  EXPECT_FLOAT_EQ(p->origin[2], restZ);
}

TEST_F(CParticleTest, AWallHitBouncesWithHalfTheBounceFactor) {
  CBaseParticle* p = Spawn(zero);
  p->motionFlags = kPartCollide;
  p->velocity[0] = 100.0f;
  p->angles[1] = 40.0f;
  g_trace.fraction = 0.5f;
  g_trace.planeNormal[0] = -1.0f;
  Frame(0.1f);
  EXPECT_FLOAT_EQ(p->velocity[0], -30.0f);  // 100 x 0.6, reflected, times 0.5
  EXPECT_FLOAT_EQ(p->angles[1], -36.0f);    // yaw negated, then x 0.9
  EXPECT_FLOAT_EQ(p->origin[0], 3.0f);      // 60 x 0.1 x 0.5 from the previous origin
  // The flag survives a wall hit, unlike the floor hit above that brings a particle to rest and
  // clears it.
  EXPECT_EQ(p->motionFlags, kPartCollide);

  CBaseParticle* killer = Spawn(zero);
  killer->motionFlags = kPartCollide | kPartDieOnImpact;
  killer->velocity[0] = 100.0f;
  Frame(0.2f);
  EXPECT_FALSE(Alive(killer));
}

TEST_F(CParticleTest, WorldOnlyCollisionCountsOnlyBrushEntities) {
  struct Case {
    int entity;
    ModelRecord* model;
    bool hits;
  };
  // Entity 0 carries a studio model here and must still count, so the world is accepted without
  // regard to its model. Entity 5 counts only with the brush model, and a null model has to be
  // taken as a miss.
  const Case cases[] = {
      {0, &g_studioModel, true}, {5, &g_brushModel, true}, {5, &g_studioModel, false}, {5, nullptr, false}};
  float t = 0.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entity);
    g_physEnt.model = c.model;
    g_trace.fraction = 0.5f;
    g_trace.planeNormal[0] = -1.0f;
    g_trace.hitEntity = c.entity;
    CCountingParticle* p = SpawnCounting(zero);
    CCountingParticle::impacts = 0;
    p->motionFlags = kPartCollideWorldOnly;
    p->velocity[0] = 100.0f;
    t += 0.1f;
    Frame(t);
    EXPECT_EQ(CCountingParticle::impacts, c.hits ? 1 : 0);
    EXPECT_FLOAT_EQ(p->velocity[0], c.hits ? -30.0f : 100.0f);
    // Freed before the next case, so that each frame moves one particle and the shared impact
    // counter belongs to that case alone.
    ParticleFree(p);
  }
}

TEST_F(CParticleTest, TheWaterTestFiresOnceAndCanEndTheParticle) {
  CCountingParticle* p = SpawnCounting(zero);
  p->motionFlags = kPartTestWater;
  CCountingParticle* q = SpawnCounting(zero);
  q->motionFlags = kPartTestWater | kPartDieInWater;
  Frame(0.1f);
  EXPECT_EQ(CCountingParticle::waterImpacts, 0);
  // From here the contents read -3, which has to count as water, where the -1 of the first frame
  // did not.
  g_contents = -3;
  Frame(0.2f);
  Frame(0.3f);
  Frame(0.4f);
  // One impact for each particle over three frames in water: p remembers that it has splashed, and
  // q is gone after its first. Only q reports an expiry.
  EXPECT_EQ(CCountingParticle::waterImpacts, 2);
  EXPECT_TRUE(p->splashed);
  EXPECT_FALSE(Alive(q));
  EXPECT_EQ(CCountingParticle::expiries, 1);
}

TEST_F(CParticleTest, VisibilityIsTestedAtMostEveryTenthOfASecond) {
  const float origin[3] = {10, 0, 0};
  for (int i = 0; i < 5; ++i) Spawn(origin);
  for (int f = 1; f <= 60; ++f) Frame(f / 60.0f);
  // A first test at once, then one per 0.1 s of the second: at most 11 per particle.
  EXPECT_GE(g_pvsCalls, 5 * 9);
  EXPECT_LE(g_pvsCalls, 5 * 11);
}

TEST_F(CParticleTest, ParticlesSpawnedTogetherSpreadTheirVisibilityTestsOverTheFrames) {
  const int n = 1200;
  // Recording every renderer call of 1200 particles over 180 frames would serve nothing here, as
  // the test reads only g_pvsCalls.
  engine.log.enabled = false;
  const float origin[3] = {10, 0, 0};
  for (int i = 0; i < n; ++i) Spawn(origin);
  Frame(1.0f / 60.0f);  // the spawn frame tests every new particle once
  int worst = 0, total = 0;
  for (int f = 2; f <= 180; ++f) {
    // Reset for each frame, so that worst is a per-frame peak. It also leaves the spawn frame,
    // where all 1200 are tested together, out of both figures.
    g_pvsCalls = 0;
    Frame(f / 60.0f);
    worst = std::max(worst, g_pvsCalls);
    total += g_pvsCalls;
  }
  // 1200 / 6 = 200 is the even share when each particle is tested every sixth frame. If the
  // particles kept in step after spawning, one frame would take all 1200.
  EXPECT_LE(worst, n / 6);
  // Every particle is still tested about ten times a second: 179 frames hold at least 28 full periods.
  EXPECT_GE(total, n * 28);
}

TEST_F(CParticleTest, HiddenOutsideThePvsOnlyWithFlagEight) {
  g_pvsAnswer = 0;
  const float origin[3] = {10, 0, 0};
  CBaseParticle* plain = Spawn(origin);
  CBaseParticle* hides = Spawn(origin);
  hides->renderFlags = kPartHideOutsidePvs;
  Frame(0.1f);
  // The plain particle is drawn although the scripted answer is "not visible", because it lacks
  // the flag. Drawn particles come first in the list, so the plain one must be at index 0.
  EXPECT_EQ(ParticlesDrawn(), 1);
  EXPECT_EQ(ParticleList()[0], plain);
  EXPECT_TRUE(Alive(hides));  // kept behind the drawn ones
}

TEST_F(CParticleTest, FrustumTestsFollowTheFlags) {
  // View volume: the cube of half-edge 100; size 500 gives r = 100.
  struct Case {
    int flags;
    float x;
    float size;
    bool drawn;
  };
  // Without flags nothing is culled, even at 500. The sphere at 150 with r = 100 reaches back to
  // 50 and is drawn, while at 250 it reaches only 150. The box is stricter: at 50 with size 500 it
  // crosses the plane at 100 and is dropped. With both flags set, the sphere's milder answer wins.
  const Case cases[] = {
      {0, 500, 10, true},
      {kPartCullPoint, 50, 10, true},
      {kPartCullPoint, 150, 10, false},
      {kPartCullPoint, 100, 10, false},  // on the plane counts as outside
      {kPartCullSphere, 150, 500, true},
      {kPartCullSphere, 250, 500, false},
      {kPartCullBox, 50, 500, false},
      {kPartCullBox, 50, 100, true},
      {kPartCullSphere | kPartCullBox, 150, 500, true},
  };
  float t = 0.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.flags << " at " << c.x);
    const float origin[3] = {c.x, 0, 0};
    CBaseParticle* p = Spawn(origin, c.size);
    p->renderFlags = c.flags;
    t += 0.1f;
    Frame(t);
    EXPECT_EQ(ParticlesDrawn(), c.drawn ? 1 : 0);
    ParticleFree(p);
  }
}

TEST_F(CParticleTest, TheQuadHasItsCornersTextureCoordinatesAndColour) {
  CBaseParticle* p = Spawn(zero, 10.0f, 102.0f);
  p->renderFlags = kPartOwnColour;
  p->colour[0] = 255.0f;
  p->colour[1] = 51.0f;
  p->colour[2] = 0.0f;
  p->widthFactor = 2.0f;
  p->renderMode = 5;
  size_t mark = engine.log.Mark();
  Frame(0.1f);
  // Angles 0: right (0, -1, 0), up (0, 0, 1); R = (0, -20, 0), U = (0, 0, 10).
  std::vector<std::string> want = {
      "triangleApi.useSpriteFrame",   "triangleApi.selectRenderMode", "triangleApi.setCulling",
      "triangleApi.beginPrimitive",   "triangleApi.setColor",         "triangleApi.setTexCoord",
      "triangleApi.vertexFromVector", "triangleApi.setTexCoord",      "triangleApi.vertexFromVector",
      "triangleApi.setTexCoord",      "triangleApi.vertexFromVector", "triangleApi.setTexCoord",
      "triangleApi.vertexFromVector", "triangleApi.endPrimitive",     "triangleApi.selectRenderMode",
      "triangleApi.setCulling"};
  std::vector<std::string> got;
  // Keeps the calls that build the quad and change render state. The matrix, visibility and light
  // queries are left out, so the expected sequence does not depend on how often the manager asks
  // them.
  for (const std::string& entry : engine.log.Entries(mark))
    if (entry.rfind("triangleApi.", 0) == 0 && entry != "triangleApi.readMatrix" &&
        entry != "triangleApi.boxPotentiallyVisible" && entry != "triangleApi.sampleLight")
      got.push_back(entry);
  EXPECT_EQ(got, want);
  // The particle's own mode and culling setting are followed by a second call each, so that its
  // state does not leak into whatever is drawn next.
  EXPECT_EQ(engine.log.Args("triangleApi.selectRenderMode", mark), (std::vector<std::string>{Fmt(5), Fmt(0)}));
  EXPECT_EQ(engine.log.Args("triangleApi.setCulling", mark), (std::vector<std::string>{Fmt(0), Fmt(1)}));
  EXPECT_EQ(engine.log.Args("triangleApi.beginPrimitive", mark), std::vector<std::string>{Fmt(2)});
  // Each channel is divided by 255: 51 gives 0.2, and the alpha of 102 gives 0.4.
  EXPECT_EQ(engine.log.Args("triangleApi.setColor", mark),
            std::vector<std::string>{Fmt(1.0f) + ", " + Fmt(0.2f) + ", " + Fmt(0.0f) + ", " + Fmt(0.4f)});
  // The corners are -R/2 + U/2, -R/2 - U/2, R/2 - U/2 and R/2 + U/2, in that order. The width
  // factor of 2 doubles R only, hence 10 to each side but 5 up and down. The texture coordinates
  // below must follow the same order.
  const float D[3] = {0, 10, 5}, A[3] = {0, 10, -5}, B[3] = {0, -10, -5}, C[3] = {0, -10, 5};
  EXPECT_EQ(engine.log.Args("triangleApi.vertexFromVector", mark),
            (std::vector<std::string>{Vec(D), Vec(A), Vec(B), Vec(C)}));
  EXPECT_EQ(engine.log.Args("triangleApi.setTexCoord", mark),
            (std::vector<std::string>{Fmt(0.0f) + ", " + Fmt(0.0f), Fmt(0.0f) + ", " + Fmt(1.0f),
                                      Fmt(1.0f) + ", " + Fmt(1.0f), Fmt(1.0f) + ", " + Fmt(0.0f)}));
  // A particle with its own colour must not ask for the light at all.
  EXPECT_EQ(engine.log.Count("triangleApi.sampleLight", mark), 0);
}

TEST_F(CParticleTest, ColourModesMixTheSampledLight) {
  g_light[0] = 255.0f;
  g_light[1] = 102.0f;
  g_light[2] = 0.0f;  // brightness 119
  struct Case {
    int flags;
    float want[3];
  };
  // The brightness 119 is the mean of 255, 102 and 0. With no flag the light is used as it is and
  // the particle's 127.5 is ignored. Times light halves each channel, and times brightness gives
  // 119 x 127.5 / 255 / 255 = 0.233 on all three.
  const Case cases[] = {
      {0, {1.0f, 0.4f, 0.0f}},
      {kPartColourTimesLight, {0.5f, 0.2f, 0.0f}},
      {kPartColourTimesBrightness,
       {119.0f * 127.5f / 255.0f / 255.0f, 119.0f * 127.5f / 255.0f / 255.0f, 119.0f * 127.5f / 255.0f / 255.0f}}};
  float t = 0.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    CBaseParticle* p = Spawn(zero);
    p->renderFlags = c.flags;
    for (float& ch : p->colour) ch = 127.5f;
    size_t mark = engine.log.Mark();
    t += 0.1f;
    Frame(t);
    std::vector<std::string> colour = engine.log.Args("triangleApi.setColor", mark);
    ASSERT_EQ(colour.size(), 1u);
    EXPECT_EQ(colour[0], Fmt(c.want[0]) + ", " + Fmt(c.want[1]) + ", " + Fmt(c.want[2]) + ", " + Fmt(1.0f));
    ParticleFree(p);
  }
}

TEST_F(CParticleTest, ParticlesAreDrawnFarToNearAndTheDieTimeFrameDrawsNothing) {
  ModelRecord names[3]{};
  const float xs[3] = {20, 60, 40};
  // Each particle gets a sprite name of its own, so the log shows who was drawn when. Distances
  // 20, 60 and 40 must come out as sprites 1, 2, 0.
  for (int i = 0; i < 3; ++i) {
    std::snprintf(names[i].name, sizeof names[i].name, "sprites/%d.spr", i);
    const float origin[3] = {xs[i], 0, 0};
    Spawn(origin)->sprite = &names[i];
  }
  const float origin[3] = {80, 0, 0};
  CBaseParticle* doomed = Spawn(origin);
  // Due exactly at the frame's time. At distance 80 it would have been drawn first, so its absence
  // from the log shows that it ended before drawing.
  doomed->dieTime = 0.1f;
  size_t mark = engine.log.Mark();
  Frame(0.1f);
  EXPECT_EQ(engine.log.Args("triangleApi.useSpriteFrame", mark),
            (std::vector<std::string>{Fmt("sprites/1.spr") + ", 0", Fmt("sprites/2.spr") + ", 0",
                                      Fmt("sprites/0.spr") + ", 0"}));
  EXPECT_FALSE(Alive(doomed));
  EXPECT_EQ(ParticleList().size(), 3u);
}

TEST_F(CParticleTest, ForcesAreCappedExpireAndStayFinite) {
  engine.time = 1.0f;
  const float up[3] = {0, 0, 1};
  // The lifetime of 0 sets the expiry to the time of adding, 1.0. The 129th force exceeds the
  // limit and is dropped.
  for (int i = 0; i < 129; ++i) g_particleMan->AddForce(zero, up, 50.0f, 10.0f, 0.0f);
  EXPECT_EQ(ParticleForceCount(), 128);

  CBaseParticle* pushed = Spawn(zero);
  // A mass of 0 must not turn the push into a division by zero, which the isfinite check below
  // would catch.
  pushed->forcesApply = true;  // mass left at 0 by Setup
  // Setup leaves forcesApply off, so this one stays still at the very centre of the forces, while
  // the distant one has it on but is out of reach.
  CBaseParticle* untouched = Spawn(zero);
  const float far[3] = {500, 0, 0};
  CBaseParticle* distant = Spawn(far);
  distant->forcesApply = true;
  Frame(1.0f);  // expiry 1.0 is not before 1.0: all 128 act
  EXPECT_EQ(ParticleForceCount(), 128);
  for (float v : pushed->velocity) EXPECT_TRUE(std::isfinite(v));
  EXPECT_GT(pushed->velocity[2], 0.0f);
  EXPECT_FLOAT_EQ(untouched->velocity[2], 0.0f);
  EXPECT_FLOAT_EQ(distant->velocity[2], 0.0f);
  Frame(1.1f);
  EXPECT_EQ(ParticleForceCount(), 0);
}

TEST_F(CParticleTest, APointForceWithoutDirectionPushesAway) {
  engine.time = 1.0f;
  const float origin[3] = {10, 0, 0};
  CBaseParticle* p = Spawn(origin);
  p->forcesApply = true;
  p->mass = 2.0f;
  g_particleMan->AddForce(zero, zero, 20.0f, 100.0f, 5.0f);
  Frame(1.0f);
  // s = 100 - 10 x 100 / 200 = 95, / mass 2; (unit (0,0,0) -> (0,0,1)) + (-1,0,0), times -47.5.
  EXPECT_NEAR(p->velocity[0], 47.5f, 0.2f);
  EXPECT_NEAR(p->velocity[2], -47.5f, 0.2f);
}

TEST_F(CParticleTest, StatsPrintBothLinesOnlyForTheValueOne) {
  const float origin[3] = {10, 0, 0};
  Spawn(origin);
  Spawn(origin)->renderFlags = kPartCullPoint;
  const float outside[3] = {500, 0, 0};
  Spawn(outside)->renderFlags = kPartCullPoint;
  CvarRecord* stats = Engine().registerCvar("cl_pmanstats", "0", 0);
  ASSERT_NE(stats, nullptr);
  // Any value other than exactly 1 has to stay silent, so 2 is tried first.
  stats->value = 2.0f;
  size_t mark = engine.log.Mark();
  Frame(0.1f);
  EXPECT_EQ(engine.log.Count("conNotifyPrintf", mark), 0);
  stats->value = 1.0f;
  mark = engine.log.Mark();
  Frame(0.2f);
  EXPECT_EQ(engine.log.Args("conNotifyPrintf", mark),
            (std::vector<std::string>{"15, " + Fmt("Number of Particles: 3"), "16, " + Fmt("Particles Drawn: 2")}));
}

TEST_F(CParticleTest, ClearAllExpiresEveryParticleAndEmptiesTheForces) {
  for (int i = 0; i < 4; ++i) SpawnCounting(zero);
  g_particleMan->AddForce(zero, zero, 10.0f, 1.0f, 10.0f);
  size_t mark = engine.log.Mark();
  g_particleMan->ClearAll();
  EXPECT_EQ(CCountingParticle::expiries, 4);
  EXPECT_TRUE(ParticleList().empty());
  EXPECT_EQ(ParticleForceCount(), 0);
  // ParticleFree prints a complaint about a particle that is not in the list. Silence here means
  // that clearing never met that case.
  EXPECT_EQ(engine.log.Count("conPrintf", mark), 0);
}

TEST_F(CParticleTest, VideoStartClearsAndShutdownFreesEveryParticle) {
  for (int i = 0; i < 3; ++i) Spawn(zero);
  HUD_VidInit();
  EXPECT_TRUE(ParticleList().empty());
  for (int i = 0; i < 3; ++i) Spawn(zero);
  Frame(0.1f);
  HUD_Shutdown();  // the leak check sees anything left behind
  EXPECT_EQ(g_particleMan, nullptr);
  EXPECT_TRUE(ParticleList().empty());
  // TearDown calls ClearAll on the manager, so one has to exist again before the test ends.
  StartHud();
  ASSERT_NE(g_particleMan, nullptr);
  EXPECT_EQ(ParticleSpawnAfterRestart(), 1u);
}

TEST_F(CParticleTest, LiveParticlesAreCapped) {
  for (size_t i = 0; i < kMaxLiveParticles; ++i) ASSERT_NE(Spawn(zero), nullptr);
  // A full list gives null, so callers of SpawnParticle have to check the result before using it.
  EXPECT_EQ(Spawn(zero), nullptr);
  EXPECT_EQ(ParticleList().size(), kMaxLiveParticles);
}

TEST_F(CParticleTest, FreeingAParticleNotInTheListSaysSo) {
  void* memory = std::calloc(1, sizeof(CBaseParticle));
  // The zeroed block is not yet an object. Constructing in place makes its virtual functions
  // callable without adding it to the list. The test does not release the block itself but leaves
  // that to ParticleFree.
  CBaseParticle* stray = new (memory) CBaseParticle();
  size_t mark = engine.log.Mark();
  ParticleFree(stray);
  EXPECT_EQ(engine.log.Args("conPrintf", mark),
            std::vector<std::string>{Fmt("Couldn't find a particle in the particles array to erase!\n")});
}

}  // namespace
