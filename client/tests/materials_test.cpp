// Texture materials and footsteps: the file's rules, the lookup, the ground probe, cadence and volumes.
#include <string>

#include "tests/move_fixture.h"

namespace {

// Checks the texture materials table and the footsteps of the player movement code. Load gives the
// host a materials file, drops the loaded table and spawns a player, after which the table is
// filled. The tests then look up texture names, probe the floor of a box world, or emit steps and
// read the host's list of sounds. The Footsteps tests run whole movement commands and note when a
// sound appears. The table, the step side and the wade counter outlive a call, so the order of
// calls within a test matters.
class Materials : public CMoveTest {
 protected:
  void Load(const std::string& text) {
    host.files["sound/materials.txt"] = text;
    PlayerMove_ResetMaterials();
    Spawn(0, 0, kStand);
  }
};

TEST_F(Materials, LinesFollowTheFileRules) {
  Load(
      "// comment line\n"
      "m  ABCDEFGHIJKLMNOPQRST \n"  // 20 characters: the first 16 are kept
      "  \tv\tDUCT_A\n"
      "/M SLASHED\n"
      "5 DIGIT\n"
      "G\n"
      "\n"
      "t tile_floor\r\n"
      "D NOEND");  // the last line has no white space after its name
  // The entries are M ABCDEFGHIJKLMNOP, V DUCT_A and T tile_floor. Lines beginning with a slash or
  // a digit, a type without a name, and a name with nothing after it give no entry. C is the
  // answer for a name that is not in the table.
  EXPECT_EQ(PlayerMove_MaterialCount(), 3);
  EXPECT_EQ(PlayerMove_FindTextureType("ABCDEFGHIJKLMNOP"), 'M');
  EXPECT_EQ(PlayerMove_FindTextureType("abcdefghijklmnopXYZ"), 'M') << "16 characters are compared";
  EXPECT_EQ(PlayerMove_FindTextureType("duct_a"), 'V');
  EXPECT_EQ(PlayerMove_FindTextureType("TILE_FLOOR"), 'T');
  EXPECT_EQ(PlayerMove_FindTextureType("SLASHED"), 'C');
  EXPECT_EQ(PlayerMove_FindTextureType("DIGIT"), 'C');
  EXPECT_EQ(PlayerMove_FindTextureType("NOEND"), 'C');
  EXPECT_EQ(PlayerMove_FindTextureType(nullptr), 'C');
}

TEST_F(Materials, SortedIgnoringCaseAndSearchedByHalves) {
  std::string text;
  const char* names[] = {"zeta", "Alpha", "mid", "ALPHA", "beta", "Omega", "gamma", "delta"};
  const char types[] = {'Z', 'A', 'M', 'B', 'E', 'O', 'G', 'D'};
  // The names go in unsorted and in mixed case. A search by halves finds them only if the sort
  // uses the same caseless order as the search.
  for (int i = 0; i < 8; ++i) text += std::string(1, types[i]) + " " + names[i] + "\n";
  Load(text);
  ASSERT_EQ(PlayerMove_MaterialCount(), 8);
  // Alpha and ALPHA are equal when case is ignored, so the search may meet either one. The loop
  // below leaves both out for that reason.
  const char alpha = PlayerMove_FindTextureType("alpha");
  EXPECT_TRUE(alpha == 'A' || alpha == 'B') << alpha;
  for (int i = 0; i < 8; ++i) {
    if (i == 1 || i == 3) continue;
    EXPECT_EQ(PlayerMove_FindTextureType(names[i]), types[i]) << names[i];
  }
}

TEST_F(Materials, MissingFileLeavesEverythingConcreteAndIsTriedAgain) {
  Load("");
  // The table is emptied first and the file then removed, so this spawn meets a missing file
  // rather than an empty one.
  host.files.clear();
  PlayerMove_ResetMaterials();
  Spawn(0, 0, kStand);
  EXPECT_EQ(PlayerMove_MaterialCount(), 0);
  host.files["sound/materials.txt"] = "M METAL1\n";
  PlayerMove_Init(pm.get());
  EXPECT_EQ(PlayerMove_FindTextureType("METAL1"), 'M');
  // The table now has an entry, so PlayerMove_Init must not read the file again and the changed
  // letter has no effect.
  host.files["sound/materials.txt"] = "D METAL1\n";
  PlayerMove_Init(pm.get());
  EXPECT_EQ(PlayerMove_FindTextureType("METAL1"), 'M') << "loaded once for the library's life";
}

TEST_F(Materials, BadFilesStayInsideTheTable) {
  std::string text;
  for (int i = 0; i < 1100; ++i) text += "X NAME" + std::to_string(i) + "\n";
  Load(text);
  EXPECT_EQ(PlayerMove_MaterialCount(), 1024);
  EXPECT_EQ(PlayerMove_FindTextureType("NAME1023"), 'X');
  EXPECT_EQ(PlayerMove_FindTextureType("NAME1024"), 'C') << "lines past the 1024th entry are ignored";

  // An overlong line comes in pieces of 511; binary bytes are neither letters nor blanks.
  std::string odd = "M " + std::string(2000, 'Q') + " \n";
  // The explicit length carries the zero byte and what follows it into the string; a plain C
  // string would end there.
  odd += std::string("\x80\xff\x01 B\x00X \n", 10);
  odd += "\xe9 ACCENT\n";
  for (int i = 0; i < 256; ++i) odd += static_cast<char>(i);
  odd += "\nS SLOSHY\n";
  Load(odd);
  // Only a bound is checked, since odd bytes may or may not form entries. SLOSHY comes after them
  // and must still be found, so they must not end the reading early.
  EXPECT_LE(PlayerMove_MaterialCount(), 10);
  EXPECT_EQ(PlayerMove_FindTextureType("SLOSHY"), 'S');
  EXPECT_EQ(PlayerMove_FindTextureType("ACCENT"), 'C');
}

TEST_F(Materials, GroundTextureLosesItsPrefix) {
  struct Case {
    const char* texture;
    const char* stored;
    char type;
  };
  // A minus or plus goes together with the character after it, so -0CRATE gives CRATE; the brace,
  // the exclamation mark and the tilde go alone. A bare minus has no second character, and the
  // skip must stop at its end and leave an empty name. The 22 letters are cut to 16.
  const Case cases[] = {
      {"-0CRATE", "CRATE", 'W'},
      {"+ALIGHT", "LIGHT", 'G'},
      {"{FENCE", "FENCE", 'G'},
      {"!WATER1", "WATER1", 'S'},
      {"~LIGHT", "LIGHT", 'G'},
      {"-", "", 'C'},
      {"+", "", 'C'},
      {"+{", "", 'C'},
      {"CRATE", "CRATE", 'W'},
      {"ABCDEFGHIJKLMNOPQRSTUV", "ABCDEFGHIJKLMNOP", 'C'},
  };
  Load("W CRATE\nG LIGHT\nG FENCE\nS WATER1\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.texture);
    world = CBoxWorld();
    // The fresh world has no link to the host any more, so it is set again before the player
    // spawns.
    world.host = &host;
    Box(-2048, -2048, -64, 2048, 2048, 0, kContentsSolid, c.texture);
    Spawn(0, 0, kStand);
    // No movement command runs here to find the floor, so the ground entity is set by hand before
    // the probe.
    pm->groundEntity = 0;
    PlayerMove_ProbeGroundTexture();
    EXPECT_STREQ(pm->textureName, c.stored);
    EXPECT_EQ(pm->textureType, c.type);
  }
}

TEST_F(Materials, StepKindsAndFiles) {
  struct Case {
    char type;
    int kind;
    const char* first;  // the file of pick 0
  };
  const Case cases[] = {
      {'C', 0, "player/pl_step1.wav"},  {'M', 1, "player/pl_metal1.wav"}, {'D', 2, "player/pl_dirt1.wav"},
      {'V', 3, "player/pl_duct1.wav"},  {'G', 4, "player/pl_grate1.wav"}, {'T', 5, "player/pl_tile1.wav"},
      {'S', 6, "player/pl_slosh1.wav"}, {'N', 9, "player/pl_snow1.wav"},  {'X', 0, "player/pl_step1.wav"}};
  Spawn(0, 0, kStand);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(PlayerMove_StepKindOfTexture(c.type), c.kind);
    pm->stepLeft = 1;  // turns to 0: pick = randomLong
    // The 0 picks the first file. The 1 is for the tile's second draw, where a 0 would switch to
    // file 5.
    world.randomLongs = {0, 1};
    host.sounds.clear();
    PlayerMove_EmitStepSound(c.kind, 0.5f);
    ASSERT_EQ(host.sounds.size(), 1u);
    EXPECT_EQ(host.sounds[0].sample, c.first);
  }
  // Picks 0..3 name files 1, 3, 2, 4; a tile's second draw of 0 picks file 5.
  struct Pick {
    int stepLeftBefore, random;
    const char* file;
  };
  // The side turns before the pick is made. From 1 it becomes 0 and the draw alone counts, giving
  // files 1 and 3. From 0 it becomes 1 and adds 2, so the picks are 2 and 3, files 2 and 4.
  const Pick picks[] = {{1, 0, "player/pl_step1.wav"},
                        {1, 1, "player/pl_step3.wav"},
                        {0, 0, "player/pl_step2.wav"},
                        {0, 1, "player/pl_step4.wav"}};
  for (const Pick& p : picks) {
    pm->stepLeft = p.stepLeftBefore;
    world.randomLongs = {p.random};
    host.sounds.clear();
    PlayerMove_EmitStepSound(0, 1.0f);
    ASSERT_EQ(host.sounds.size(), 1u);
    EXPECT_EQ(host.sounds[0].sample, p.file);
  }
  pm->stepLeft = 1;
  // The first draw alone would name file 3; the second draw of 0 replaces it with file 5.
  world.randomLongs = {1, 0};
  host.sounds.clear();
  PlayerMove_EmitStepSound(5, 1.0f);
  ASSERT_EQ(host.sounds.size(), 1u);
  EXPECT_EQ(host.sounds[0].sample, "player/pl_tile5.wav");
}

TEST_F(Materials, EveryFourthWadeStepIsSilent) {
  Spawn(0, 0, kStand);
  int played[8];
  for (int i = 0; i < 8; ++i) {
    const size_t before = host.sounds.size();
    PlayerMove_EmitStepSound(7, 0.65f);
    played[i] = static_cast<int>(host.sounds.size() - before);
  }
  // The silent step is the first of each four, so steps 0 and 4 play nothing.
  const int expected[8] = {0, 1, 1, 1, 0, 1, 1, 1};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(played[i], expected[i]) << "step " << i;
}

TEST_F(Materials, SilentFootstepsInMultiplayerStillAlternate) {
  Spawn(0, 0, kStand);
  world.settings.footsteps = 0;
  for (int i = 0; i < 3; ++i) PlayerMove_EmitStepSound(0, 1.0f);
  EXPECT_TRUE(host.sounds.empty());
  // Three silent steps turn the side 0, 1, 0, 1, so it moves on without a sound.
  EXPECT_EQ(pm->stepLeft, 1);
  pm->multiplayer = 0;
  PlayerMove_EmitStepSound(0, 1.0f);
  EXPECT_EQ(host.sounds.size(), 1u) << "single player ignores the setting";
  pm->playEffects = 0;
  PlayerMove_EmitStepSound(0, 1.0f);
  EXPECT_EQ(host.sounds.size(), 1u);
  // The heard step turned the side to 0, and the one silenced by playEffects turned it back to 1.
  EXPECT_EQ(pm->stepLeft, 1);
}

// Running at a steady speed: the footsteps' rhythm and volume.
class Footsteps : public CMoveTest {
 protected:
  // The times (ms from the first command) of the steps heard within `ms`, at `speed` along x.
  std::vector<int> Steps(int ms, bool crouched, float speed = 200) {
    std::vector<int> times;
    for (int t = 0; t < ms; t += 10) {
      // Speed and position are put back before each command, so friction cannot slow the run and
      // the player stays over the same piece of floor.
      pm->velocity[0] = speed;
      pm->origin[0] = 0;
      if (crouched) pm->duckTime = 0;
      const size_t before = host.sounds.size();
      Run(crouched ? kInDuck : 0);
      if (host.sounds.size() > before) times.push_back(t);
    }
    return times;
  }
};

TEST_F(Footsteps, RunningOnConcrete) {
  Spawn(0, 0, kStand);
  const std::vector<int> times = Steps(1000, false);
  const std::vector<int> expected = {0, 300, 600, 900};
  EXPECT_EQ(times, expected);
  EXPECT_FLOAT_EQ(host.sounds[0].volume, 0.5f);
}

TEST_F(Footsteps, CrouchedStepsAreSlowerAndQuieter) {
  Spawn(0, 0, kStand);
  for (int i = 0; i < 25; ++i) Run(kInDuck, 0, 0, 0, 20);
  ASSERT_TRUE(pm->flags & kFlDucking);
  // The commands spent crouching may leave time on the step timer and sounds in the list. Both are
  // cleared so that the first measured step falls at 0.
  pm->stepSoundTime = 0;
  host.sounds.clear();
  const std::vector<int> times = Steps(1000, true);
  const std::vector<int> expected = {0, 400, 800};
  EXPECT_EQ(times, expected);
  ASSERT_FALSE(host.sounds.empty());
  // 0.5 x 0.35 = 0.175, the running volume scaled down for crouching.
  EXPECT_NEAR(host.sounds[0].volume, 0.175f, 1e-6f);
}

TEST_F(Footsteps, StandingStillDelaysTheFirstStep) {
  Spawn(0, 0, kStand);
  Run();
  EXPECT_EQ(pm->stepSoundTime, 400);
  // The first step comes 400 ms after the still command: 390 ms into the run.
  const std::vector<int> times = Steps(500, false);
  const std::vector<int> expected = {390};
  EXPECT_EQ(times, expected);
}

TEST_F(Footsteps, KindAndVolumeByWhereTheFeetAre) {
  struct Case {
    float waterTop;  // 0: dry
    const char* prefix;
    float volume;
    int next;
  };
  // Knee 0.3 x 72 = 21.6 below the origin, feet 36 below.
  const Case cases[] = {
      {0, "player/pl_step", 0.5f, 300}, {5, "player/pl_slosh", 0.5f, 300}, {20, "player/pl_wade", 0.65f, 600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.waterTop);
    world = CBoxWorld();
    world.host = &host;
    PlayerMove_ResetModuleState();
    host.sounds.clear();
    Box(-2048, -2048, -64, 2048, 2048, 0);
    // The water reaches into the floor, so the feet point on the floor's surface is wet.
    if (c.waterTop > 0) Box(-2048, -2048, -10, 2048, 2048, c.waterTop, kContentsWater);
    Spawn(0, 0, kStand);
    // The wade counter lets the second wade step through.
    if (c.waterTop >= 20) PlayerMove_EmitStepSound(7, 0.0f);
    host.sounds.clear();
    pm->velocity[0] = 200;
    Run();
    ASSERT_EQ(host.sounds.size(), 1u);
    // rfind from position 0 can match only at the start, so the file number after the prefix may
    // be any.
    EXPECT_EQ(host.sounds[0].sample.rfind(c.prefix, 0), 0u) << host.sounds[0].sample;
    EXPECT_FLOAT_EQ(host.sounds[0].volume, c.volume);
    EXPECT_EQ(pm->stepSoundTime, c.next);
  }
}

}  // namespace
