// Rain and snow through the loaded library over a box world with open sky, a roof and a pond, as the engine
// draws them: only the quads the library hands to the renderer are looked at.
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/engine/movement_records.h"
#include "tests/library_fixture.h"

namespace {

// One drawn quad: its sprite and the middle of its four corners.
struct CQuad {
  std::string sprite;
  float centre[3];
};

constexpr float kRoofX = 100.0f;   // the roof covers x 100..500
constexpr float kPondX = -100.0f;  // the pond covers x -500..-100
constexpr float kPondTop = 48.0f;

class WeatherScenario : public CLibraryTest {
 protected:
  void SetUp() override {
    CLibraryTest::SetUp();
    Box(-4096, 4096, -4096, 4096, -64, 0, kContentsSolid, "floor");
    world.AddSkyCeiling(1200.0f);
    Box(kRoofX, 500, -500, 500, 380, 396, kContentsSolid, "roof");
    Box(-500, kPondX, -500, 500, 0, kPondTop, kContentsWater, "");
    engine.world = &world;
    engine.localPlayerIndex = 1;
    engine.uniformRandom = true;
    engine.log.enabled = false;
  }
  void Box(float x0, float x1, float y0, float y1, float z0, float z1, int contents, const char* texture) {
    const float mins[3] = {x0, y0, z0}, maxs[3] = {x1, y1, z1};
    world.AddBrush(mins, maxs, contents, texture);
  }
  void Start() {
    ASSERT_TRUE(lib.Start(engine));
    ClientStudioInterface* studio = nullptr;
    ASSERT_EQ(lib.table.hudGetStudioModelInterface(kStudioInterfaceVersion, &studio, &engine.studio), 1);
    ASSERT_EQ(engine.messages.Send("InitHUD"), 1);
  }

  // One frame at time t: the quads drawn in order.
  std::vector<CQuad> Frame(float t) {
    engine.time = t;
    engine.log.Clear();
    engine.log.enabled = true;
    lib.table.hudDrawTransparentTriangles();
    engine.log.enabled = false;
    std::vector<CQuad> quads;
    const std::vector<CCall>& calls = engine.log.All();
    for (size_t i = 0; i < calls.size(); ++i) {
      if (calls[i].entry != "triangleApi.useSpriteFrame") continue;
      CQuad q{calls[i].args.substr(1, calls[i].args.find('"', 1) - 1), {0, 0, 0}};
      int corners = 0;
      for (size_t j = i + 1; j < calls.size() && corners < 4; ++j) {
        if (calls[j].entry != "triangleApi.vertexFromVector") continue;
        float v[3];
        if (std::sscanf(calls[j].args.c_str(), "(%f %f %f)", &v[0], &v[1], &v[2]) != 3) continue;
        for (int a = 0; a < 3; ++a) q.centre[a] += v[a] / 4.0f;
        ++corners;
      }
      EXPECT_EQ(corners, 4);
      quads.push_back(q);
    }
    return quads;
  }
  static int Count(const std::vector<CQuad>& quads, const char* sprite) {
    int n = 0;
    for (const CQuad& q : quads) n += q.sprite == sprite;
    return n;
  }
  // Far to near from the local player at the origin.
  static void ExpectFarToNear(const std::vector<CQuad>& quads) {
    float last = INFINITY;
    for (const CQuad& q : quads) {
      float d = q.centre[0] * q.centre[0] + q.centre[1] * q.centre[1] + q.centre[2] * q.centre[2];
      // The quad's middle is the particle's origin, up to rounding of the logged corners.
      EXPECT_LE(d, last * 1.001f + 1.0f);
      last = d;
    }
  }

  CBoxWorld world;
};

constexpr const char* kDrop = "sprites/effects/rain.spr";
constexpr const char* kSplash = "sprites/wsplash3.spr";
constexpr const char* kRipple = "sprites/effects/ripple.spr";
constexpr const char* kFlake = "sprites/effects/snowflake.spr";
constexpr const char* kPuff = "sprites/gas_puff_01.spr";

TEST_F(WeatherScenario, RainFallsUnderTheSkySplashesAndRipplesThenSnowThenAVideoRestartAndShutdown) {
  Start();
  ASSERT_EQ(engine.messages.Send("ReceiveW", CMessageBuilder().Byte(1)), 1);
  float t = 10.0f;
  int drops = 0, splashes = 0, ripples = 0;
  for (int frame = 0; frame < 90; ++frame, t += 1.0f / 60.0f) {
    std::vector<CQuad> quads = Frame(t);
    ExpectFarToNear(quads);
    for (const CQuad& q : quads) {
      if (q.sprite == kDrop) {
        ++drops;
        // Drops start at 36 + 100..300 above the viewer and fall in the open only; wind may carry them a little.
        EXPECT_LT(q.centre[0], kRoofX + 2.0f * 80.0f * 1.5f) << "a drop under the roof";
      } else if (q.sprite == kSplash) {
        ++splashes;
        EXPECT_GT(q.centre[0], kPondX - 10.0f) << "a splash on the pond";
        EXPECT_LT(q.centre[2], 40.0f);
      } else if (q.sprite == kRipple) {
        ++ripples;
        EXPECT_LT(q.centre[0], kPondX + 1.0f) << "a ripple beside the pond";
        EXPECT_NEAR(q.centre[2], kPondTop + 2.0f, 2.5f);
      }
    }
  }
  EXPECT_GT(drops, 0);
  EXPECT_GT(splashes, 0);
  EXPECT_GT(ripples, 0);

  // Snow joins the rain.
  CMessageBuilder snow;
  snow.Long(1).Short(1).Short(200).Short(0).Short(300);
  ASSERT_EQ(engine.messages.Send("Snow", snow), 1);
  int flakes = 0;
  for (int frame = 0; frame < 30; ++frame, t += 1.0f / 60.0f) {
    std::vector<CQuad> quads = Frame(t);
    ExpectFarToNear(quads);
    flakes += Count(quads, kFlake);
  }
  EXPECT_GT(flakes, 0);

  // A video restart clears every particle and brings back only the default rain.
  lib.table.hudVidInit();
  EXPECT_TRUE(Frame(t).empty());
  t += 1.0f / 60.0f;
  std::vector<CQuad> after = Frame(t);
  int fresh = Count(after, kDrop);
  EXPECT_GT(fresh, 0);
  EXPECT_EQ(Count(after, kFlake), 0);
  EXPECT_EQ(Count(after, kSplash) + Count(after, kRipple), 0);
  // One pass: a puff with the 16th drop and every 15th after it (every drop column is open to the sky).
  EXPECT_EQ(Count(after, kPuff), (fresh - 1) / 15);

  // Shutdown frees every particle and emitter (the leak check at exit sees any left); nothing is drawn after.
  lib.table.hudShutdown();
  t += 1.0f / 60.0f;
  EXPECT_TRUE(Frame(t).empty());
}

TEST_F(WeatherScenario, NoWeatherWithoutHardwareAcceleration) {
  Start();
  engine.studioWorld.accelerated = 0;
  ASSERT_EQ(engine.messages.Send("ReceiveW", CMessageBuilder().Byte(2)), 1);
  float t = 10.0f;
  for (int frame = 0; frame < 20; ++frame, t += 0.05f) EXPECT_TRUE(Frame(t).empty());
}

}  // namespace
