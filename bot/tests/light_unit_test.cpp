// World light sampling in each record layout, the variant choice, the light-level query and the node light levels.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "engine/light_sampler.h"
#include "engine/round_state.h"
#include "graph/data_store.h"
#include "graph/graph.h"
#include "server/hooks.h"
#include "server/server.h"
#include "support/thread_pool.h"
#include "support/ulz.h"
#include "tests/bot_world_fixture.h"
#include "tests/graph/graph_builders.h"
#include "tests/testengine/world_model_builder.h"

namespace bot::test {
namespace {

using world::LightVariant;
using Builder = WorldModelBuilder;

// There is no default case, so a compiler can warn when a new layout is not mapped here. None is
// left for values outside the enumeration.
LightVariant VariantOf(WorldLayout layout) {
  switch (layout) {
    case WorldLayout::A112: return LightVariant::A112;
    case WorldLayout::B128: return LightVariant::B128;
    case WorldLayout::B144: return LightVariant::B144;
    case WorldLayout::B176: return LightVariant::B176;
  }
  return LightVariant::None;
}

// A floor at z = 0 lit by one surface of 3 x 2 grid points (extents 32 and 16), texture s = x and t = y.
// Each grid point's bytes are its number: point (column c, row r) holds 40 + 3 (3r + c) + {0, 1, 2}, and each
// further style map 50 more.
struct Floor {
  explicit Floor(WorldLayout layout) : b(layout) {}
  Builder b;
  // A test must set info with AddTexInfo before it calls Lit(), which copies the number into the
  // surface. Build() sets plane itself.
  int plane = -1, info = -1;
  // The count sets how many style maps are stored. Unused places in the style list get 255, the
  // end mark.
  Builder::SurfaceSpec Lit(int styles = 1) {
    Builder::SurfaceSpec s;
    s.texinfo = info;
    // Grid points lie 16 units apart with one at each end, so an extent of 32 gives 32 / 16 + 1 =
    // 3 columns and 16 gives 2 rows.
    s.extents[0] = 32;
    s.extents[1] = 16;
    for (int k = 0; k < 4; ++k) s.styles[k] = k < styles ? static_cast<uint8_t>(k) : 255;
    // Samples are stored map after map, row by row, three bytes to a point. With four maps the
    // highest byte is 40 + 15 + 2 + 150 = 207, so none wraps around.
    for (int map = 0; map < (styles > 0 ? styles : 1); ++map)
      for (int p = 0; p < 6; ++p)
        for (int c = 0; c < 3; ++c) s.samples.push_back(static_cast<uint8_t>(40 + 3 * p + c + 50 * map));
    return s;
  }
  // Root splitting at z = 0 with leaves on both sides and the given surfaces on its plane.
  void Build(std::vector<Builder::SurfaceSpec> surfaces) {
    plane = b.AddPlane(0, 0, 1, 0);
    for (auto& s : surfaces) b.AddSurface(std::move(s));
    Builder::NodeSpec root;
    root.plane = plane;
    root.front = Builder::Child::ToLeaf();
    root.back = Builder::Child::ToLeaf();
    // The surfaces have been moved from by now, but the vector still has its elements, so its size
    // is still the right count.
    root.surface_count = static_cast<uint16_t>(surfaces.size());
    b.AddNode(root);
  }
};

class LightSampling : public ::testing::TestWithParam<WorldLayout> {
 protected:
  // The style values are shared by the whole process. Resetting them before and after keeps one
  // test's weights out of the next.
  void SetUp() override { LightStyles::instance().ResetValues(); }
  void TearDown() override { LightStyles::instance().ResetValues(); }
  LightVariant variant() const { return VariantOf(GetParam()); }
  // Names the variant explicitly instead of using the one the process has chosen, so all four
  // layouts can be sampled in one run.
  bool Sample(void* world, tstd::Vec3D a, tstd::Vec3D b, ColourSums& out) {
    return LightSampler::SampleWorld(variant(), world, a, b, out);
  }
  // Values that no case checked against them produces, so a caller can tell whether the result was
  // written at all.
  static ColourSums Marked() { return ColourSums{-7, -8, -9}; }
};

TEST_P(LightSampling, TheFloorsGridPointAtTheCrossing) {
  Floor f(GetParam());
  f.info = f.b.AddTexInfo({1, 0, 0, 0}, {0, 1, 0, 0});
  f.Build({f.Lit()});
  void* w = f.b.Build();
  // A style value of 256 weighs a map by exactly one, because the product is shifted right by 8.
  // The results are then the stored bytes themselves.
  LightStyles::instance().set_value(0, 256);
  struct Case {
    const char* what;
    tstd::Vec3D from, to;
    bool hit;
    int point;  // grid point read
  };
  // The point is 3 * (t / 16) + s / 16 in whole numbers. For example, (17, 3) gives column 1 and
  // row 0, hence point 1, while (32, 16) gives column 2 and row 1, hence point 5. Both ends of an
  // extent belong to the surface.
  const Case cases[] = {
      {"origin", {0, 0, 100}, {0, 0, -100}, true, 0},
      {"second column", {17, 3, 100}, {17, 3, -100}, true, 1},
      {"far edge: ds equals the extent", {32, 0, 100}, {32, 0, -100}, true, 2},
      {"one past the extent", {33, 0, 100}, {33, 0, -100}, false, 0},
      {"second row, last column", {32, 16, 50}, {32, 16, -50}, true, 5},
      {"below the texture minimum", {-1, 0, 100}, {-1, 0, -100}, false, 0},
      {"slanted", {0, 0, 100}, {20, 0, -100}, true, 0},  // crosses at x = 10
      {"start on the plane counts as the front", {5, 5, 0}, {5, 5, -100}, true, 0},
      {"start on the plane going up stays in front", {5, 5, 0}, {5, 5, 100}, false, 0},
      {"above the floor only", {0, 0, 100}, {0, 0, 1}, false, 0},
      {"from below", {0, 0, -100}, {0, 0, 100}, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ColourSums s = Marked();
    EXPECT_EQ(Sample(w, c.from, c.to, s), c.hit);
    if (!c.hit) {
      EXPECT_EQ(s.red, -7);  // untouched
      continue;
    }
    // Point 5 of the first map, for example, has to read 55, 56 and 57.
    EXPECT_EQ(s.red, 40 + 3 * c.point);
    EXPECT_EQ(s.green, 41 + 3 * c.point);
    EXPECT_EQ(s.blue, 42 + 3 * c.point);
  }
}

TEST_P(LightSampling, StyleListsAndValuesWeightTheMaps) {
  struct Case {
    const char* what;
    std::array<uint8_t, 4> styles;
    std::array<int32_t, 3> values;  // of styles 0, 1, 2 (3 and beyond keep 264)
    int32_t red;                    // of grid point 0: the maps hold 40, 90, 140, 190
  };
  // Each listed map adds its byte times its style's value, scaled down by 256. At 264, 40 becomes
  // 10560 >> 8 = 41; styles 0 and 1 at 256 and 512 give 40 + 180 = 220. An end mark in first place
  // leaves no map to add, yet the surface is still hit.
  const Case cases[] = {
      {"one style at 256", {0, 255, 255, 255}, {256, 0, 0}, 40},
      {"load value 264", {1, 255, 255, 255}, {0, 264, 0}, 41},
      {"list begins with the end mark", {255, 0, 0, 0}, {256, 256, 256}, 0},
      {"two styles", {0, 1, 255, 255}, {256, 512, 0}, 40 + 180},
      {"four styles, no end mark", {0, 1, 2, 0}, {256, 256, 256}, 40 + 90 + 140 + 190},
      {"style 64 and above scales by 264", {200, 255, 255, 255}, {0, 0, 0}, 41},
      {"negative values stay negative", {0, 255, 255, 255}, {-22, 0, 0}, -4},  // -880 >> 8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Floor f(GetParam());
    f.info = f.b.AddTexInfo({1, 0, 0, 0}, {0, 1, 0, 0});
    // Four maps are always stored, and the style list is replaced afterwards. Maps follow the
    // position in the list, not the style number: a list starting with style 1 still reads the
    // first map, the one holding 40.
    Builder::SurfaceSpec s = f.Lit(4);
    std::copy(c.styles.begin(), c.styles.end(), s.styles);
    f.Build({s});
    void* w = f.b.Build();
    for (int i = 0; i < 3; ++i) LightStyles::instance().set_value(i, c.values[i]);
    ColourSums out = Marked();
    ASSERT_TRUE(Sample(w, {0, 0, 10}, {0, 0, -10}, out));
    EXPECT_EQ(out.red, c.red);
  }
  // A byte of 255 at the load value gives 262; one of 1 at -1 stays -1 after the arithmetic shift.
  for (auto [byte, value, want] : {std::tuple{255, 264, 262}, {1, -1, -1}}) {
    Floor f(GetParam());
    f.info = f.b.AddTexInfo({1, 0, 0, 0}, {0, 1, 0, 0});
    Builder::SurfaceSpec s = f.Lit(1);
    s.samples.assign(s.samples.size(), static_cast<uint8_t>(byte));
    f.Build({s});
    void* w = f.b.Build();
    LightStyles::instance().set_value(0, value);
    ColourSums out;
    ASSERT_TRUE(Sample(w, {0, 0, 10}, {0, 0, -10}, out));
    // 262 is more than a byte can hold, so the sums must not be cut off at 255.
    EXPECT_EQ(out.blue, want) << byte << " at " << value;
  }
}

// All seven surfaces share one plane and one grid, so the segment crosses each of them. The first
// six are each unusable for a different reason, and the search has to go on to the last.
TEST_P(LightSampling, SkippedSurfacesLetTheNextOneDecide) {
  Floor f(GetParam());
  f.info = f.b.AddTexInfo({1, 0, 0, 0}, {0, 1, 0, 0});
  // Shifts s to about three billion, past the range of a 32-bit int. The texture info further down
  // does the same on the negative side, so the range has to be checked before the conversion.
  int huge = f.b.AddTexInfo({1, 0, 0, 3e9f}, {0, 1, 0, 0});
  float nan = std::numeric_limits<float>::quiet_NaN();
  int broken = f.b.AddTexInfo({nan, 0, 0, 0}, {0, 1, 0, 0});
  int below = f.b.AddTexInfo({1, 0, 0, -3e9f}, {0, 1, 0, 0});
  Builder::SurfaceSpec unlit = f.Lit();
  unlit.flags = 0x20;
  Builder::SurfaceSpec no_info = f.Lit();
  no_info.texinfo = -1;
  Builder::SurfaceSpec outside = f.Lit();
  // A readable address that is not in the world's texture-info array. The surface must be skipped
  // because of where the pointer leads, not because reading it fails.
  static const uint8_t elsewhere[64] = {};
  outside.texinfo_raw = elsewhere;
  Builder::SurfaceSpec beyond = f.Lit();
  beyond.texinfo = huge;
  Builder::SurfaceSpec not_a_number = f.Lit();
  not_a_number.texinfo = broken;
  Builder::SurfaceSpec far_below = f.Lit();
  far_below.texinfo = below;
  Builder::SurfaceSpec last = f.Lit();
  // Only the bytes differ from the skipped surfaces, so a result of 99 proves which one was read.
  for (uint8_t& byte : last.samples) byte = 99;
  f.Build({unlit, no_info, outside, beyond, not_a_number, far_below, last});
  void* w = f.b.Build();
  LightStyles::instance().set_value(0, 256);
  ColourSums out;
  ASSERT_TRUE(Sample(w, {0, 0, 10}, {0, 0, -10}, out));
  EXPECT_EQ(out.red, 99);
}

TEST_P(LightSampling, ASurfaceWithoutSamplesReadsAsDarkNotAsTheLastHit) {
  Floor f(GetParam());
  f.info = f.b.AddTexInfo({1, 0, 0, 0}, {0, 1, 0, 0});
  Builder::SurfaceSpec dark = f.Lit();
  dark.samples.clear();
  f.Build({dark});
  void* w = f.b.Build();
  // The call must overwrite these values. It returns true because a surface was found, even though
  // it has no light to add.
  ColourSums out{50, 60, 70};  // a bright earlier hit
  EXPECT_TRUE(Sample(w, {0, 0, 10}, {0, 0, -10}, out));
  EXPECT_EQ(out.red, 0);
  EXPECT_EQ(out.green, 0);
  EXPECT_EQ(out.blue, 0);
}

TEST_P(LightSampling, ABadSurfaceRangeEndsOnlyItsOwnNode) {
  // Root at z = 0 (lit, 42) with its front child at z = 50 (surface range past the count), whose back child at
  // z = 25 would be lit (77) but is never reached.
  Builder b(GetParam());
  int info = b.AddTexInfo({1, 0, 0, 0}, {0, 1, 0, 0});
  int z0 = b.AddPlane(0, 0, 1, 0), z50 = b.AddPlane(0, 0, 1, 50), z25 = b.AddPlane(0, 0, 1, 25);
  auto surface = [&](uint8_t byte) {
    Builder::SurfaceSpec s;
    s.texinfo = info;
    s.extents[0] = s.extents[1] = 16;
    // Extents of 16 by 16 give 2 x 2 grid points of three bytes each.
    s.samples.assign(3 * 4, byte);
    return b.AddSurface(s);
  };
  int root_surface = surface(42), deep_surface = surface(77);
  Builder::NodeSpec root{z0, Builder::Child::ToNode(1), Builder::Child::ToLeaf(), static_cast<uint16_t>(root_surface),
                         1};
  // Surfaces 1 to 5 are claimed where only two exist. Its back child would be crossed at z = 25,
  // before the root's plane, so a walk that went on past this node would return 77.
  Builder::NodeSpec bad{z50, Builder::Child::ToLeaf(), Builder::Child::ToNode(2), 1, 5};
  Builder::NodeSpec deep{z25, Builder::Child::ToLeaf(), Builder::Child::ToLeaf(), static_cast<uint16_t>(deep_surface),
                         1};
  b.AddNode(root);
  b.AddNode(bad);
  b.AddNode(deep);
  void* w = b.Build();
  LightStyles::instance().set_value(0, 256);
  ColourSums out;
  ASSERT_TRUE(Sample(w, {0, 0, 100}, {0, 0, -100}, out));
  // The failure in the front child counts as no hit there. The root then still tests its own
  // surface at z = 0.
  EXPECT_EQ(out.red, 42);
}

// Each kind of damage has to come back as "no hit" without a read outside the arrays. The intact
// tree among the links shows that the same setup is lit when nothing is broken.
TEST_P(LightSampling, DamagedTreesAndMissingArraysEndTheBranch) {
  struct Case {
    const char* what;
    std::function<void(Builder&, int root_surface)> damage;
  };
  const Case cases[] = {
      {"no surface array", [](Builder& b, int) { b.null_surface_array = true; }},
      {"no texture-info array", [](Builder& b, int) { b.null_texinfo_array = true; }},
      {"texture-info count 0", [](Builder& b, int) { b.texinfo_count_override = 0; }},
      {"surface count short", [](Builder& b, int) { b.surface_count_override = 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Floor f(GetParam());
    f.info = f.b.AddTexInfo({1, 0, 0, 0}, {0, 1, 0, 0});
    f.Build({f.Lit()});
    // The damage has to be set before Build(), which lays out the world from these members.
    c.damage(f.b, 0);
    void* w = f.b.Build();
    ColourSums out;
    EXPECT_FALSE(Sample(w, {0, 0, 10}, {0, 0, -10}, out));
  }
  // Node 0 (z = 0) leads in front to node 1 (z = 50), whose lit surface a segment from 100 to 10 meets; damaged
  // child pointers of node 0 must end the branch without reading outside the node array.
  struct Link {
    const char* what;
    int kind;  // 0 intact, 1 past the counted nodes, 2 one past the array, 3 misaligned at its end, 4 stray
  };
  static const uint8_t stray[8] = {};
  for (Link l : {Link{"intact", 0}, Link{"past the count", 1}, Link{"one past the array", 2},
                 Link{"misaligned at the end", 3}, Link{"stray", 4}}) {
    SCOPED_TRACE(l.what);
    Builder b(GetParam());
    int info = b.AddTexInfo({1, 0, 0, 0}, {0, 1, 0, 0});
    Builder::SurfaceSpec lit;
    lit.texinfo = info;
    // Three bytes are a single grid point, enough for a segment running straight down at x = y =
    // 0.
    lit.samples.assign(3, 60);
    b.AddSurface(lit);
    int z0 = b.AddPlane(0, 0, 1, 0), z50 = b.AddPlane(0, 0, 1, 50);
    b.AddNode({z0, Builder::Child::ToNode(1), Builder::Child::ToLeaf(), 0, 0});
    b.AddNode({z50, Builder::Child::ToLeaf(), Builder::Child::ToLeaf(), 0, 1});
    if (l.kind == 1) b.node_count_override = 1;
    void* w = b.Build();
    // These patches come after Build() because they need the addresses of the finished nodes. With
    // two nodes, number 2 is the address just past the array.
    if (l.kind == 2) b.Patch(0, false, b.node_address(2));
    if (l.kind == 3) b.Patch(0, false, b.node_address(1) + 8);
    if (l.kind == 4) b.Patch(0, false, stray);
    ColourSums out;
    EXPECT_EQ(Sample(w, {0, 0, 100}, {0, 0, 10}, out), l.kind == 0);
  }
  // A tree that loops through itself ends at the depth limit, never the stack.
  Builder loop(GetParam());
  int z0 = loop.AddPlane(0, 0, 1, 0);
  // Both nodes split at the same plane and point to each other on both sides. The segment from 10
  // to 5 stays in front, so it is handed from one to the other without ever reaching a leaf.
  loop.AddNode({z0, Builder::Child::ToNode(1), Builder::Child::ToNode(1), 0, 0});
  loop.AddNode({z0, Builder::Child::ToNode(0), Builder::Child::ToNode(0), 0, 0});
  void* lw = loop.Build();
  ColourSums out;
  EXPECT_FALSE(Sample(lw, {0, 0, 10}, {0, 0, 5}, out));
  EXPECT_FALSE(Sample(nullptr, {0, 0, 10}, {0, 0, -10}, out));
}

// The generator turns each parameter into a readable test name; such names have to be unique and
// free of punctuation.
INSTANTIATE_TEST_SUITE_P(Layouts, LightSampling,
                         ::testing::Values(WorldLayout::A112, WorldLayout::B128, WorldLayout::B144, WorldLayout::B176),
                         [](const auto& info) {
                           switch (info.param) {
                             case WorldLayout::A112: return "A112";
                             case WorldLayout::B128: return "B128";
                             case WorldLayout::B144: return "B144";
                             case WorldLayout::B176: return "B176";
                           }
                           return "unknown";
                         });

TEST(LightVariantChoice, EachEngineGetsItsLayout) {
  Builder b(WorldLayout::A112);
  int p = b.AddPlane(0, 0, 1, 0);
  b.AddNode({p, Builder::Child::ToNode(1), Builder::Child::ToLeaf(), 0, 0});
  b.AddNode({p, Builder::Child::ToLeaf(), Builder::Child::ToLeaf(), 0, 0});
  void* software_tree = b.Build();
  const uint32_t fornax = static_cast<uint32_t>(GameFlag::Fornax3D), sf25 = static_cast<uint32_t>(GameFlag::SF25);
  const uint32_t ember = static_cast<uint32_t>(GameFlag::EmberlineClient);
  struct Case {
    const char* what;
    uint32_t flags;
    bool dedicated;
    LightVariant want;
  };
  // The flags are bit masks and can be combined. On a dedicated server SF25 decides even beside
  // Fornax3D or Emberline, and without any of them the choice is A112. The tree is the same in
  // every row, so the differences come from the flags and the server kind alone.
  const Case cases[] = {
      {"Fornax3D dedicated", fornax, true, LightVariant::B128},
      {"Fornax3D with SF25", fornax | sf25, true, LightVariant::B144},
      {"dedicated", 0, true, LightVariant::A112},
      {"dedicated SF25", sf25, true, LightVariant::B144},
      {"dedicated SF25 and Emberline", sf25 | ember, true, LightVariant::B144},
      {"listen Emberline", ember, false, LightVariant::B176},
      // The software renderer's module is looked for only on Windows.
      {"listen with a software tree", 0, false, LightVariant::B128},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LightSampler::ChooseVariant(software_tree, LightEngineFacts{c.flags, c.dedicated}), c.want) << c.what;

  LightSampler& s = light_sampler();
  // The sampler is shared by the process, so an earlier choice is dropped here, and this test's
  // own choice is dropped at the end.
  s.ForgetVariant();
  EXPECT_EQ(s.EnsureVariant(LightEngineFacts{sf25, true}), LightVariant::B144);
  EXPECT_EQ(s.EnsureVariant(LightEngineFacts{0, true}), LightVariant::B144);  // kept for the process
  s.ForgetVariant();
}

// ---- the light-level query and the node light levels ----

class LightLevels : public BotWorldTest {
 protected:
  // The base class comes first because it builds the bot world that the variables belong to. Each
  // test then starts with no world model and no variant chosen.
  void SetUp() override {
    BotWorldTest::SetUp();
    LightStyles::instance().ResetValues();
    light_sampler().ForgetVariant();
    light_sampler().world_model = nullptr;
    cv("graph_light").set(1.0f);
  }
  void TearDown() override {
    // The shared sampler must let go of the world before the builder member behind it is
    // destroyed, which happens after TearDown().
    light_sampler().world_model = nullptr;
    light_sampler().ForgetVariant();
    LightStyles::instance().ResetValues();
    BotWorldTest::TearDown();
  }
  // A dedicated plain engine samples layout A; the floor lies at the given height, every byte the same.
  void* FloorAt(float z, uint8_t byte, bool light_data = true) {
    // The builder is a member so that it outlives the pointer returned from here. A second call
    // replaces it, so a world from an earlier call must no longer be used.
    builder_ = std::make_unique<Builder>(WorldLayout::A112);
    Builder& b = *builder_;
    int info = b.AddTexInfo({1, 0, 0, 0}, {0, 1, 0, 0});
    Builder::SurfaceSpec s;
    s.texinfo = info;
    s.extents[0] = s.extents[1] = 256;
    // An extent of 256 gives 256 / 16 + 1 = 17 grid points each way, at three bytes each.
    s.samples.assign(3 * 17 * 17, byte);
    b.AddSurface(s);
    int p = b.AddPlane(0, 0, 1, z);
    b.AddNode({p, Builder::Child::ToLeaf(), Builder::Child::ToLeaf(), 0, 1});
    b.SetLightData(light_data);
    return b.Build();
  }
  std::unique_ptr<Builder> builder_;
};

TEST_F(LightLevels, TheQueryAnswersItsFixedValuesAndTheScaledAverage) {
  LightStyles::instance().set_value(0, 256);
  struct Case {
    const char* what;
    float floor_z;
    uint8_t byte;
    bool light_data;
    float want;
  };
  // The level is 100 * sqrt(average / 75), capped at 100: an average of 27 gives sqrt(0.36), or
  // 60. The query looks straight down from z = 10, so 2000 units are within reach and 2110 are
  // not. A miss gives 9999999, and a world without light data gives 255.
  const Case cases[] = {
      {"black", -10, 0, true, 0.0f},
      {"average 27", -10, 27, true, 100.0f * std::sqrt(27.0f / 75.0f)},
      {"average 75", -10, 75, true, 100.0f},
      {"brighter than 75", -10, 200, true, 100.0f},
      {"floor 2000 below", -1990, 50, true, 100.0f * std::sqrt(50.0f / 75.0f)},
      {"floor out of reach", -2100, 50, true, 9999999.0f},
      {"no light data", -10, 50, false, 255.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    light_sampler().world_model = FloorAt(c.floor_z, c.byte, c.light_data);
    EXPECT_FLOAT_EQ(LightLevelAt(tstd::Vec3D(10, 10, 10)), c.want);
  }
  EXPECT_EQ(light_sampler().variant(), LightVariant::A112);  // dedicated, no SF25
  // Light styles below black read as black, not as a NaN.
  light_sampler().world_model = FloorAt(-10, 100, true);
  // The sum becomes 100 * -22 >> 8 = -9, whose square root would not be a number. It has to be
  // raised to zero first.
  LightStyles::instance().set_value(0, -22);
  EXPECT_FLOAT_EQ(LightLevelAt(tstd::Vec3D(10, 10, 10)), 0.0f);
}

TEST_F(LightLevels, WithoutWorldOrLightOrOnLegacyNothingIsMeasured) {
  void* w = FloorAt(-10, 50);
  // The world has been built but not yet handed to the sampler, whose pointer is still null from
  // SetUp().
  EXPECT_FLOAT_EQ(LightLevelAt(tstd::Vec3D(10, 10, 10)), 9999999.0f);  // no world model
  light_sampler().world_model = w;
  cv("graph_light").set(0.0f);
  EXPECT_FLOAT_EQ(LightLevelAt(tstd::Vec3D(10, 10, 10)), 9999999.0f);
  cv("graph_light").set(1.0f);
  game().flags.assign(static_cast<uint32_t>(GameFlag::Legacy));
  EXPECT_FLOAT_EQ(LightLevelAt(tstd::Vec3D(10, 10, 10)), 9999999.0f);
  EXPECT_EQ(light_sampler().variant(), LightVariant::None);  // the choice waits for a call that gets through
}

TEST_F(LightLevels, TheMovementRecordHandsOverTheWorldOnce) {
  void* w = FloorAt(-10, 75);
  // The hooks are written into a copy of the table, so the call below goes through the hooked
  // entry and the fixture's own table stays as it was.
  EntityApiFunctions hooked = relay_;
  WriteEntityHooks(hooked);
  auto move = std::make_unique<PlayerMove>();
  move->num_physents = 1;
  move->physents[0].model = w;
  hooked.get<EntitySlot::PlayerMove>()(move.get(), 1);
  EXPECT_EQ(light_sampler().world_model.load(), w);
  // This address is no world at all. Taking it over would make the light query at the end walk
  // through unrelated memory.
  move->physents[0].model = &move;
  hooked.get<EntitySlot::PlayerMove>()(move.get(), 1);
  EXPECT_EQ(light_sampler().world_model.load(), w);
  EXPECT_FLOAT_EQ(LightLevelAt(tstd::Vec3D(0, 0, 0)), 100.0f);
}

TEST_F(LightLevels, EveryNodeIsMeasuredSixteenAboveItsOriginInlineOrOnThePool) {
  LightStyles::instance().set_value(0, 256);
  Graph& g = graph();
  // The floor sits at z = 0: node 1 samples from below it, node 2 from 2056 above it, and both miss.
  light_sampler().world_model = FloorAt(0, 48);
  // Sampling starts 16 above each origin: at 16, -4 and 2056. Only the first has the floor below
  // it and within reach.
  const float heights[] = {0, -20, 2040};
  for (int i = 0; i < 3; ++i) g.nodes[i].origin = tstd::Vec3D(5, 5, heights[i]);
  // 48 / 75 is 0.64, whose root is 0.8, so the lit level is 80.
  const float lit = 100.0f * std::sqrt(48.0f / 75.0f);
  for (bool pooled : {false, true}) {
    SCOPED_TRACE(pooled ? "pool" : "inline");
    // Both passes start from a level that no measurement gives, so values left by the inline pass
    // can't make the pooled one succeed.
    for (Node& n : g.nodes) n.light = 1.0f;
    g.lightReady.store(false);
    LightStyles::instance().capturing = true;
    tstd::ThreadPool pool;
    if (pooled) pool.startup(2);
    g.InitLightLevels(pooled ? &pool : nullptr);
    // The deadline turns a worker that never finishes into a failed check instead of a test that
    // hangs.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!g.lightReady.load() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      g.PollLightLevels();  // the server thread takes the worker's levels
    }
    // The pool is stopped before the ASSERT, which may leave the test early.
    pool.shutdown();
    ASSERT_TRUE(g.lightReady.load());
    EXPECT_FLOAT_EQ(g.nodes[0].light, lit);
    EXPECT_FLOAT_EQ(g.nodes[1].light, 9999999.0f);
    EXPECT_FLOAT_EQ(g.nodes[2].light, 9999999.0f);
    // The flag was set before the measurement started, and finishing has to clear it.
    EXPECT_FALSE(LightStyles::instance().capturing.load());
    EXPECT_FALSE(g.lightQueued.load());
  }
}

TEST_F(LightLevels, AGraphSaveMeasuresEveryNodeAgainAtItsOrigin) {
  LightStyles::instance().set_value(0, 256);
  light_sampler().world_model = FloorAt(0, 48);
  // Node 1 stands 10 below the floor: at its origin nothing is lit, 16 above it would be.
  tstd::Array<Node> nodes;
  for (int i = 0; i < 8; ++i) {
    // Seven nodes stand 4 above the floor and see it from their origins. Node 1 at -10 does not,
    // although 16 higher, at 6, it would, so it tells the two starting heights apart.
    Node n = MakeNode(i, 5.0f, 5.0f, i == 1 ? -10.0f : 4.0f);
    n.light = 1.0f;
    // Both this and the light value are markers: the file must hold measured light and a zero
    // here, while the caller's array keeps what it had.
    n.reserved = 3.0f;
    nodes.push(n);
  }
  // The process number keeps test runs at the same time from writing to the same file.
  const std::string path = ::testing::TempDir() + "light_save_" + std::to_string(getpid()) + ".graph";
  ASSERT_TRUE(DataStore::instance().SaveGraph(nodes, nullptr, 0, String(tstd::StringRef(path.c_str()))));
  std::ifstream in(path, std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Removed before the checks, so a failed ASSERT leaves no file behind.
  std::remove(path.c_str());
  ASSERT_GT(file.size(), 24u);
  int32_t packed = 0;
  // The packed size is a 32-bit number at offset 16, and the packed nodes begin at 24. It is
  // copied out because the string's bytes need not be aligned for an int.
  std::memcpy(&packed, file.data() + 16, 4);
  std::vector<Node> saved(8);
  // The returned size must be exactly that of eight nodes, or the comparisons below would read
  // incomplete data.
  ASSERT_EQ(tstd::ULZ::decompress(reinterpret_cast<const uint8_t*>(file.data()) + 24, packed,
                                  reinterpret_cast<uint8_t*>(saved.data()), 8 * sizeof(Node)),
            static_cast<int32_t>(8 * sizeof(Node)));
  const float lit = 100.0f * std::sqrt(48.0f / 75.0f);
  for (int i = 0; i < 8; ++i) {
    EXPECT_FLOAT_EQ(saved[static_cast<size_t>(i)].light, i == 1 ? 9999999.0f : lit) << i;
    EXPECT_EQ(saved[static_cast<size_t>(i)].reserved, 0.0f) << i;
  }
  EXPECT_FLOAT_EQ(nodes[0].light, 1.0f) << "the caller's nodes are left as they were";
}

TEST_F(LightLevels, TheSlowFrameMeasuresOnceAPlayerIsOnATeam) {
  LightStyles::instance().set_value(0, 256);
  light_sampler().world_model = FloorAt(0, 75);
  Graph& g = graph();
  g.lightReady.store(false);
  for (Node& n : g.nodes) n.light = 1.0f;
  Server& gm = server();
  // A time in the past makes the slow frame due at once. It is set again before the second call,
  // which would otherwise depend on how much time had passed.
  gm.slow_frame.next = -1.0f;
  gm.SlowFrame();
  EXPECT_FALSE(g.lightReady.load());  // nobody plays yet
  Edict* human = E().ConnectHuman("Ann", "10.0.0.3");
  // The measurement waits for a player on a team, so the test puts the connected player on one
  // before the next slow frame.
  SetTeam(human, 1);
  gm.slow_frame.next = -1.0f;
  gm.SlowFrame();  // no pool: inline
  EXPECT_TRUE(g.lightReady.load());
  EXPECT_FLOAT_EQ(g.nodes[0].light, 100.0f);
}

// Checks that a queued measurement is tied to the graph's state at the time it was queued, both
// when the graph changes and when the work is cancelled.
TEST_F(LightLevels, AWorkerResultIsTakenOnlyForTheGraphItWasMadeFor) {
  LightStyles::instance().set_value(0, 256);
  light_sampler().world_model = FloorAt(0, 75);
  Graph& g = graph();
  for (Node& n : g.nodes) n.light = 1.0f;
  g.lightReady.store(false);
  tstd::ThreadPool pool;
  // With a single worker, one blocked job holds up everything queued after it.
  pool.startup(1);
  // A gate keeps the worker busy, so the light task waits in the queue.
  std::atomic<bool> open{false}, started{false};
  // Returns once the worker has picked up the blocking job, or after the deadline. From then on
  // that job no longer counts as queued, so queued() shows only the light work.
  auto gate = [&] {
    started.store(false);
    pool.enqueue([&open, &started] {
      started.store(true);
      while (!open.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    auto by = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!started.load() && std::chrono::steady_clock::now() < by)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  gate();
  g.InitLightLevels(&pool);
  g.InitLightLevels(&pool);  // busy: not queued again
  // Exactly one job: the first call queued it, and the second added nothing.
  EXPECT_EQ(pool.queued(), 1u);
  g.BumpGeneration();  // the graph changed meanwhile
  open.store(true);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Waits for the job to be let go, not for lightReady, which a dropped result must never set.
  while (g.lightQueued.load() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    g.PollLightLevels();
  }
  EXPECT_FALSE(g.lightQueued.load());
  EXPECT_FALSE(g.lightReady.load());
  EXPECT_FLOAT_EQ(g.nodes[0].light, 1.0f) << "a stale result is dropped";
  // Cancelling marks a queued computation stale and lets go of it while the worker is still held.
  open.store(false);
  // The gate has to be shut again before this call, or the blocking job would end at once and the
  // light job would not stay in the queue.
  gate();
  g.InitLightLevels(&pool);
  g.CancelLightLevels();
  EXPECT_FALSE(g.lightQueued.load());
  EXPECT_EQ(pool.queued(), 1u) << "the stale job still waits behind the gate";
  open.store(true);
  pool.shutdown();
  // Polling after the pool has stopped gives a stale result its last chance to be applied. The
  // light value of 1 must still be there.
  g.PollLightLevels();
  EXPECT_FALSE(g.lightReady.load());
  EXPECT_FLOAT_EQ(g.nodes[0].light, 1.0f);
  // Nothing stands in the way of the next one.
  pool.startup(1);
  // No new generation is needed here: the cancelled job must not leave anything marked as busy.
  // This result is taken, and an average of 75 gives the full 100.
  g.InitLightLevels(&pool);
  until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!g.lightReady.load() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    g.PollLightLevels();
  }
  pool.shutdown();
  EXPECT_FLOAT_EQ(g.nodes[0].light, 100.0f);
}

}  // namespace
}  // namespace bot::test
