// The map overview linked in: its file, the tile grid, heights, icons, poles, names, the cone and gl_clear.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "core/view.h"
#include "hud/hud.h"
#include "hud/spectator_state.h"
#include "prediction/director_camera.h"
#include "tests/unit_fixture.h"

namespace {

// The numbers of one logged call, "(", ")" and "," taken as blanks.
std::vector<float> Numbers(std::string text) {
  for (char& c : text)
    if (c == '(' || c == ')' || c == ',') c = ' ';
  std::istringstream in(text);
  std::vector<float> out;
  std::string word;
  while (in >> word) {
    char* end = nullptr;
    float v = std::strtof(word.c_str(), &end);
    // A word is kept only if strtof used all of it, so quoted names in a logged call drop out and
    // only its numbers remain.
    if (end && *end == '\0') out.push_back(v);
  }
  return out;
}

// The call log writes string arguments in quotes, so expected texts need them too.
std::string Q(const std::string& text) { return "\"" + text + "\""; }

// Tests load a text as the level's overview file, run a triangle pass in some mode and then read
// the drawing calls logged since a mark. SpectatorState, LastView and OverviewViewPass are
// globals, so they are reset both before and after each test. The spectator element is part of the
// global HUD and keeps its fields from one test to the next.
class OverviewTest : public CUnitTest {
 protected:
  void SetUp() override {
    CUnitTest::SetUp();
    // The overview file's name follows from this one: maps/de_x.bsp leads to overviews/de_x.txt.
    engine.levelName = "maps/de_x.bsp";
    StartHud();
    SpectatorState = SpectatorStateRecord{};
    LastView = LastViewRecord{};
    // Heights are scaled by (90 - pitch) / 90, so with this pitch the map lies at z = 0 until a
    // test looks another way.
    LastView.angles[0] = 90.0f;
    OverviewViewPass = 0;
    engine.cvars.Set("spec_pip_internal", "0");
    // The element outlives a test; the first frame without the overview would forget a saved gl_clear.
    spec.m_clearSaved = false;
  }
  void TearDown() override {
    SpectatorState = SpectatorStateRecord{};
    LastView = LastViewRecord{};
    OverviewViewPass = 0;
  }
  // The overview file of the current map, loaded as a level start loads it.
  bool Load(const std::string& text) {
    engine.files.Add("overviews/de_x.txt", text);
    bool ok = spec.LoadOverview();
    // Runs after a failed parse too, with whatever layer was read before the error.
    spec.LoadOverviewImage();
    EXPECT_EQ(engine.files.Outstanding(), 0u) << "the file is freed";
    return ok;
  }
  // One triangle pass of the main view in a mode.
  size_t Pass(int mode, float time = 1.0f) {
    SpectatorState.mode = mode;
    engine.time = time;
    // Taken after mode and time are set and handed back, so that callers look only at the calls of
    // this pass.
    size_t mark = engine.log.Mark();
    HUD_DrawNormalTriangles();
    return mark;
  }
  EntityRecord* Player(int index, float x, float y, float z, int team = 0) {
    EntityRecord* e = engine.Entity(index);
    e->player = 1;
    // A player whose solid is 0 is refused by TrackOverviewEntity, so a tracked one needs a
    // non-zero value.
    e->curState.solid = 3;
    e->origin[0] = x;
    e->origin[1] = y;
    e->origin[2] = z;
    g_hudPlayers[index].teamNumber = static_cast<int16_t>(team);
    return e;
  }
  std::string SpriteName(SpriteHandle sprite) { return engine.sprites.Path(sprite); }

  CHudSpectator& spec = g_hud.m_spectator;
};

using OverviewFile = OverviewTest;

TEST_F(OverviewFile, EntriesDefaultsAndErrorLines) {
  struct Case {
    const char* text;
    bool ok;
    const char* line;  // console line, or null
    float zoom;
    int rotated, insetX, insetWidth, layers;
    const char* image;
    float height;
  };
  // Keywords match in any letter case, 300.9 is cut to 300, and loose words outside a block are
  // skipped. What was read before an error stays: zoom 2 survives the unknown word, and a.bmp
  // survives the second layer. A file that ends right after zoom is no error and gives zoom 0.
  const Case cases[] = {
      {"// de_x\nglobal\n{\n ZOOM 2.5\n origin 100 -200 50\n Rotated 1\n inset 10 20 300.9 200\n}\n"
       "layer\n{\n image \"overviews/de_x.bmp\"\n height -120\n}\n",
       true, nullptr, 2.5f, 1, 10, 300, 1, "overviews/de_x.bmp", -120.0f},
      {"junk words global { zoom 3 }", true, nullptr, 3.0f, 0, 4, 240, 0, "", 0.0f},
      {"layer { image a.bmp height 5 } layer { image b.bmp }", false,
       "Error parsing overview file overviews/de_x.txt. ( too many layers )\n", 1.0f, 0, 4, 240, 1, "a.bmp", 5.0f},
      {"global { zoom 2 bogus 1 }", false, "Error parsing overview file overviews/de_x.txt. (bogus unknown)\n", 2.0f, 0,
       4, 240, 0, "", 0.0f},
      {"global { image x }", false, "Error parsing overview file overviews/de_x.txt. (image unknown)\n", 1.0f, 0, 4,
       240, 0, "", 0.0f},
      {"global zoom 2", false, "Error parsing overview file overviews/de_x.txt. (expected { )\n", 1.0f, 0, 4, 240, 0,
       "", 0.0f},
      {"global { zoom", true, nullptr, 0.0f, 0, 4, 240, 0, "", 0.0f},
  };
  // The cases load into the same element one after another, so the defaults expected in later ones
  // also show that a load clears the values of the file before it.
  for (const Case& c : cases) {
    // No case has zoom 7, so this value shows whether the load wrote to the map view.
    OverviewMapView.zoom = 7.0f;
    size_t mark = engine.log.Mark();
    EXPECT_EQ(Load(c.text), c.ok) << c.text;
    std::vector<std::string> lines = engine.log.Args("conPrintf", mark);
    if (c.line) {
      EXPECT_EQ(lines, std::vector<std::string>{Q(c.line)}) << c.text;
    } else {
      EXPECT_TRUE(lines.empty()) << c.text;
    }
    const OverviewLayout& l = spec.m_layout;
    EXPECT_EQ(l.zoom, c.zoom) << c.text;
    EXPECT_EQ(l.rotated, c.rotated) << c.text;
    EXPECT_EQ(l.insetX, c.insetX) << c.text;
    EXPECT_EQ(l.insetWidth, c.insetWidth) << c.text;
    EXPECT_EQ(OverviewInset.width, c.insetWidth) << "the view's inset follows the file";
    EXPECT_EQ(l.layers, c.layers) << c.text;
    EXPECT_STREQ(l.image, c.image) << c.text;
    EXPECT_EQ(l.height, c.height) << c.text;
    EXPECT_EQ(OverviewMapView.zoom, c.ok ? c.zoom : 7.0f) << "the map view takes the zoom only from a good file";
  }
  // The first case set the origin to 100 and the later ones gave none, so it has to be back at 0.
  EXPECT_EQ(spec.m_layout.origin[0], 0.0f);
  Load("global { origin 100 -200 50 }");
  EXPECT_EQ(OverviewMapView.origin[1], -200.0f);
  EXPECT_EQ(spec.m_layout.origin[2], 50.0f);

  engine.files.Remove("overviews/de_x.txt");
  size_t mark = engine.log.Mark();
  // A missing file fails with a console line, yet the layout still holds its defaults: zoom 1 and
  // an inset 180 high.
  EXPECT_FALSE(spec.LoadOverview());
  EXPECT_EQ(
      engine.log.Args("conPrintf", mark),
      std::vector<std::string>{Q("Couldn't open file overviews/de_x.txt. Using default values for overiew mode.\n")});
  EXPECT_EQ(spec.m_layout.zoom, 1.0f);
  EXPECT_EQ(spec.m_layout.insetHeight, 180);
}

TEST_F(OverviewFile, TheLayerPictureIsAskedForOnlyWithALayer) {
  // Only pictures entered here are known to the test engine's loadMapImage.
  engine.mapImages["overviews/de_x.bmp"] = engine.sprites.Add("overviews/de_x.bmp", 64, 64, 48);
  size_t mark = engine.log.Mark();
  Load("global { zoom 1 }");
  EXPECT_EQ(engine.log.Count("loadMapImage", mark), 0);
  EXPECT_EQ(spec.m_image, nullptr);
  Load("layer { image overviews/de_x.bmp }");
  // The mark still dates from before the first load, so this is the only request of both loads
  // together.
  EXPECT_EQ(engine.log.Args("loadMapImage", mark), std::vector<std::string>{Q("overviews/de_x.bmp")});
  ASSERT_NE(spec.m_image, nullptr);
  EXPECT_EQ(spec.m_image->frameCount, 48);
  // This picture is not registered, so the result is null; the one from the load before must not
  // be kept.
  Load("layer { image overviews/missing.bmp }");
  EXPECT_EQ(spec.m_image, nullptr);

  // A name from the map's files that leaves the game folder is never handed to the engine.
  for (const char* name : {"../../outside.bmp", "/etc/overview.bmp", "C:overview.bmp", "overviews\\de_x.bmp"}) {
    // Registered under the bad name on purpose: a null picture then comes from the name being
    // refused and not from the engine failing to find it.
    engine.mapImages[name] = engine.sprites.Add(name, 64, 64, 1);
    mark = engine.log.Mark();
    Load(std::string("layer { image \"") + name + "\" }");
    EXPECT_EQ(engine.log.Count("loadMapImage", mark), 0) << name;
    EXPECT_EQ(spec.m_image, nullptr) << name;
  }
}

using OverviewMap = OverviewTest;

TEST_F(OverviewMap, TheTileGridFollowsTheFramesOfThePicture) {
  struct Case {
    int frames;  // 0: no picture
    int quads;
  };
  // With 48 or 12 frames there is one tile for each frame, 11 frames give no tiles at all, and
  // without a picture 48 tiles repeat frame 0 of the plain tile sprite.
  for (const Case c : {Case{48, 48}, Case{12, 12}, Case{11, 0}, Case{0, 48}}) {
    if (c.frames) engine.mapImages["pic.bmp"] = engine.sprites.Add("pic.bmp", 64, 64, c.frames);
    Load(c.frames ? "layer { image pic.bmp }" : "global { zoom 1 }");
    // The element already holds its picture, so this only keeps the entry from the next case.
    engine.mapImages.clear();
    size_t mark = Pass(5);
    std::vector<std::string> frames = engine.log.Args("triangleApi.useSpriteFrame", mark);
    // If fewer tiles were drawn, this pads the list with empty strings, and the comparison fails
    // instead of reading out of range.
    frames.resize(static_cast<size_t>(c.quads));  // icons and cone come after the tiles
    for (int t = 0; t < c.quads; ++t) {
      const std::string expected = c.frames ? Q("pic.bmp") + ", " + std::to_string(t) : Q("sprites/tile.spr") + ", 0";
      EXPECT_EQ(frames[static_cast<size_t>(t)], expected) << c.frames << " " << t;
    }
    EXPECT_EQ(engine.log.Count("triangleApi.vertexFromFloats", mark), 4 * c.quads) << c.frames;
    if (c.quads == 0) continue;
    // The first quad in render mode 2, all later ones in 0.
    std::vector<std::string> modes = engine.log.Args("triangleApi.selectRenderMode", mark);
    // 48 quads need 49 entries here: one 2 followed by 48 zeros.
    ASSERT_GE(modes.size(), static_cast<size_t>(c.quads + 1));
    EXPECT_EQ(modes[0], "2");
    for (int t = 1; t <= c.quads; ++t) EXPECT_EQ(modes[static_cast<size_t>(t)], "0") << t;
  }
}

TEST_F(OverviewMap, CornersOfTheFirstQuadRotatedAndNot) {
  struct Case {
    const char* file;
    float corners[4][2];  // x, y in drawing order
    float tex[4][2];
  };
  // zoom 2: W = 4096, Hh = 3072; 8 columns and 6 rows without a picture; origin (100, 50).
  const Case cases[] = {
      {"global { zoom 2 origin 100 50 0 }",
       {{1636, 2098}, {1124, 2098}, {1124, 1586}, {1636, 1586}},
       {{0, 0}, {0, 1}, {1, 1}, {1, 0}}},
      {"global { zoom 2 origin 100 50 0 rotated 1 }",
       {{-1948, 1586}, {-1436, 1586}, {-1436, 1074}, {-1948, 1074}},
       {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
  };
  // A tile is 4096 / 8 = 3072 / 6 = 512 on a side. Unrotated, the long side lies along y and the
  // first corner is (100 + 1536, 50 + 2048) = (1636, 2098), with the tile extending to lower x and
  // y. Rotated, the long side lies along x, so it starts at (100 - 2048, 50 + 1536) = (-1948,
  // 1586) and extends to higher x and lower y.
  for (const Case& c : cases) {
    Load(c.file);
    size_t mark = Pass(5);
    std::vector<std::string> vertices = engine.log.Args("triangleApi.vertexFromFloats", mark);
    std::vector<std::string> tex = engine.log.Args("triangleApi.setTexCoord", mark);
    ASSERT_GE(vertices.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
      std::vector<float> v = Numbers(vertices[i]), t = Numbers(tex[i]);
      ASSERT_EQ(v.size(), 3u);
      // The log holds rounded decimals, so positions are compared with a tolerance.
      EXPECT_NEAR(v[0], c.corners[i][0], 0.01f) << c.file << " " << i;
      EXPECT_NEAR(v[1], c.corners[i][1], 0.01f) << c.file << " " << i;
      EXPECT_EQ(t, (std::vector<float>{c.tex[i][0], c.tex[i][1]})) << c.file << " " << i;
    }
  }
}

TEST_F(OverviewMap, HeightsScaleWithThePitchAndGlClearIsForcedWhileTheOverviewShows) {
  Load("layer { image none.bmp height 200 }");
  Player(3, 0, 0, 100);
  struct Case {
    float pitch;
    float mapZ;
  };
  // Starts at 0, so that both the forcing to 1 and the later return to 0 can be seen.
  engine.cvars.Register("gl_clear", "0", 0);
  // At pitch 45 the scale is (90 - 45) / 90 = 0.5, which puts the map at 200 * 0.5 = 100 and the
  // player's icon at 50. Looking straight down flattens both to 0, and looking level keeps their
  // full heights.
  for (const Case c : {Case{90.0f, 0.0f}, Case{0.0f, 200.0f}, Case{45.0f, 100.0f}}) {
    LastView.angles[0] = c.pitch;
    // Tracked again before each pass, because a tracked icon is gone once its frame is drawn.
    spec.TrackOverviewEntity(1, engine.Entity(3), "models/player.mdl");
    size_t mark = Pass(6);
    // Tiles and poles both log vertexFromFloats, but the tiles come first, so the front entry is a
    // corner of the map.
    std::vector<float> v = Numbers(engine.log.Args("triangleApi.vertexFromFloats", mark).front());
    EXPECT_NEAR(v[2], c.mapZ, 1e-3f) << c.pitch;
    // The icon's corners lie at the player's height scaled the same way.
    std::vector<float> corner = Numbers(engine.log.Args("triangleApi.vertexFromVector", mark).front());
    EXPECT_NEAR(corner[2], 100.0f * (90.0f - c.pitch) / 90.0f, 1e-3f) << c.pitch;
  }
  EXPECT_EQ(engine.cvars.Float("gl_clear"), 1.0f);
  engine.cvars.Set("gl_clear", "1");
  // The cvar holds 1 here, yet the first pass outside the overview writes back the 0 that was
  // saved before it was forced.
  size_t mark = Pass(2);
  EXPECT_EQ(engine.log.Args("setCvarFloat", mark), std::vector<std::string>{"\"gl_clear\", 0"});
  EXPECT_EQ(engine.cvars.Float("gl_clear"), 0.0f);
  mark = Pass(2);
  EXPECT_EQ(engine.log.Count("setCvarFloat", mark), 0) << "restored once";
  // The inset pass draws the overview only in the overview insets.
  engine.cvars.Set("spec_pip_internal", "3");
  // Pass 1 is the inset. The main view is in mode 2, which shows no overview, so the inset setting
  // decides: 3 draws nothing and 4 draws the map.
  OverviewViewPass = 1;
  mark = Pass(2);
  EXPECT_EQ(engine.log.Count("triangleApi.beginPrimitive", mark), 0);
  engine.cvars.Set("spec_pip_internal", "4");
  mark = Pass(2);
  EXPECT_GT(engine.log.Count("triangleApi.beginPrimitive", mark), 0);
  mark = Pass(0);
  EXPECT_EQ(engine.log.Count("triangleApi.beginPrimitive", mark), 0) << "never while not spectating";
}

using OverviewIcons = OverviewTest;

TEST_F(OverviewIcons, SpritesByTeamBombAndVipAndByModel) {
  struct Case {
    int type;
    int team;
    bool bomb, vip, solid;
    const char* model;
    const char* sprite;  // null: not tracked
  };
  // The bomb wins over the VIP sign and the VIP sign over the team colour; team 3 gets the neutral
  // sprite. The C4 model is found in any letter case, while the upper-case HOSTAGE is expected to
  // stay untracked. The scientist model is found even with another folder in front of its path.
  const Case cases[] = {
      {1, 1, false, false, true, "", "sprites/iplayerred.spr"},
      {1, 2, false, false, true, "", "sprites/iplayerblue.spr"},
      {1, 3, false, false, true, "", "sprites/iplayer.spr"},
      {1, 2, true, true, true, "", "sprites/iplayerc4.spr"},
      {1, 1, false, true, true, "", "sprites/iplayervip.spr"},
      {1, 1, false, false, false, "", nullptr},
      {0, 0, false, false, true, "MODELS/W_C4.MDL", "sprites/ic4.spr"},
      {0, 0, false, false, true, "models/w_backpack.mdl", "sprites/ibackpack.spr"},
      {0, 0, false, false, true, "models/hostageA.mdl", "sprites/ihostage.spr"},
      {0, 0, false, false, true, "x/models/scientist2.mdl", "sprites/ihostage.spr"},
      {0, 0, false, false, true, "MODELS/HOSTAGE.mdl", nullptr},
      {0, 0, false, false, true, "models/w_ak47.mdl", nullptr},
  };
  for (const Case& c : cases) {
    // Empties the table, so that the icon of each case lands in slot 0.
    spec.Reset();
    EntityRecord* e = engine.Entity(5);
    e->curState.solid = c.solid ? 3 : 0;
    g_hudPlayers[5].teamNumber = static_cast<int16_t>(c.team);
    g_hudPlayers[5].radar.hasBomb = c.bomb;
    g_hudPlayers[5].radar.vip = c.vip;
    engine.time = 4.0f;
    EXPECT_EQ(spec.TrackOverviewEntity(c.type, e, c.model), c.sprite != nullptr) << c.model << c.team;
    if (!c.sprite) continue;
    EXPECT_EQ(SpriteName(spec.m_icons[0].sprite), c.sprite) << c.model << c.team;
    // Tracked at 4.0 but stored as expired since 3.0: this is what limits a tracked icon to a
    // single drawn frame.
    EXPECT_EQ(spec.m_icons[0].expiry, 3.0);
  }
  EXPECT_FALSE(spec.TrackOverviewEntity(1, nullptr, "x"));
}

TEST_F(OverviewIcons, TrackedIconsLastOneDrawnFrameAndDeadPlayersTwoSeconds) {
  Load("global { zoom 1 }");
  SpectatorState.mode = 5;
  Player(2, 10, 20, 0);
  Player(4, 0, 0, 0);
  engine.time = 1.0f;
  // Goes through the entity export, which tracks the player by itself in an overview mode and
  // fills slot 0.
  EXPECT_EQ(HUD_AddEntity(1, engine.Entity(2), "models/player.mdl"), 1);
  // Added at 1.0 for two seconds, so it runs out at 3.0. It is drawn at 2.9, once more at 3.1
  // because expiry is checked after drawing, and no longer at 3.2.
  spec.AddDeadPlayerIcon(4);
  spec.AddDeadPlayerIcon(99);  // no player of that number
  // Slots 0 and 1 hold the tracked and the dead player; an empty slot 2 shows that number 99 was
  // refused.
  EXPECT_EQ(spec.m_icons[2].entity, nullptr);
  size_t mark = Pass(5, 1.0f);
  // An icon is one quad of four corners, so two icons give eight.
  EXPECT_EQ(engine.log.Count("triangleApi.vertexFromVector", mark), 8) << "two icons";
  EXPECT_EQ(spec.m_icons[0].entity, nullptr) << "the tracked icon is gone after its frame";
  mark = Pass(5, 2.9f);
  EXPECT_EQ(engine.log.Count("triangleApi.vertexFromVector", mark), 4) << "the dead one stays";
  mark = Pass(5, 3.1f);
  EXPECT_EQ(engine.log.Count("triangleApi.vertexFromVector", mark), 4) << "drawn, then found expired";
  mark = Pass(5, 3.2f);
  EXPECT_EQ(engine.log.Count("triangleApi.vertexFromVector", mark), 0);

  // A full table drops further icons.
  for (int i = 0; i < kOverviewIcons; ++i) EXPECT_TRUE(AddOverviewIcon(7, engine.Entity(2), 100.0));
  // The loop filled the table with one and the same entity, so duplicates are not merged and this
  // call fails for lack of room.
  EXPECT_FALSE(AddOverviewIcon(7, engine.Entity(2), 100.0));
  spec.Reset();
  EXPECT_TRUE(AddOverviewIcon(7, engine.Entity(2), 100.0)) << "a level start empties the table";
}

TEST_F(OverviewIcons, PlayersGetPolesDownToTheMapAndTheIconFaceFollowsTheirAngles) {
  Load("layer { image none.bmp height 8 }");
  LastView.angles[0] = 0.0f;  // k = 1
  EntityRecord* p = Player(3, 100, 200, 50);
  p->angles[1] = 90.0f;  // forward +y, right +x
  spec.TrackOverviewEntity(1, p, "");
  g_hud.m_hudColor = 0xFF8000;
  size_t mark = Pass(6);
  std::vector<std::string> corners = engine.log.Args("triangleApi.vertexFromVector", mark);
  ASSERT_EQ(corners.size(), 4u);
  // The centre (100, 200) plus or minus 64, in the order front right, back right, back left, front
  // left as the player faces +y.
  const float expected[4][2] = {{164, 264}, {164, 136}, {36, 136}, {36, 264}};
  for (size_t i = 0; i < 4; ++i) {
    std::vector<float> v = Numbers(corners[i]);
    EXPECT_NEAR(v[0], expected[i][0], 1e-3f) << i;
    EXPECT_NEAR(v[1], expected[i][1], 1e-3f) << i;
  }
  std::vector<std::string> colors = engine.log.Args("triangleApi.setColor", mark);
  // 0xFF8000 split into parts of 255: 255 gives 1, 128 gives 0.501961 and 0 gives 0, with 0.3 as
  // the fourth value.
  EXPECT_NE(std::find(colors.begin(), colors.end(), "1, 0.501961, 0, 0.3"), colors.end());
  std::vector<std::string> frames = engine.log.Args("triangleApi.useSpriteFrame", mark);
  EXPECT_NE(std::find(frames.begin(), frames.end(), Q("sprites/laserbeam.spr") + ", 0"), frames.end());
  // Two crossed quads from just under the icon (h - k = 49) to the map (8).
  std::vector<std::string> vertices = engine.log.Args("triangleApi.vertexFromFloats", mark);
  ASSERT_GE(vertices.size(), 8u);
  // Counted from the end, because the tiles log the same call earlier in the pass. The first quad
  // spans the diagonal from (104, 204) to (96, 196), 4 units to each side of the player; the
  // second starts and ends at (96, 204) on the other diagonal.
  EXPECT_EQ(Numbers(vertices[vertices.size() - 8]), (std::vector<float>{104, 204, 49}));
  EXPECT_EQ(Numbers(vertices[vertices.size() - 6]), (std::vector<float>{96, 196, 8}));
  EXPECT_EQ(Numbers(vertices[vertices.size() - 4]), (std::vector<float>{96, 204, 49}));
  EXPECT_EQ(Numbers(vertices[vertices.size() - 1]), (std::vector<float>{96, 204, 8}));
}

using OverviewNames = OverviewTest;

TEST_F(OverviewNames, NamesStandUnderTheirIconsButNotInsideTheInset) {
  Load("global { inset 10 20 300 200 }");
  engine.SetPlayer(2, "Ann");
  engine.SetPlayer(3, "Bo");
  Player(2, 0, 0, 0, 1);
  Player(3, 500, 0, 0, 2);
  // Player 2 at screen (160, 120), inside the inset (10..310, 20..220); player 3 at (480, 360), outside.
  engine.project = [](const float* world, float* screen) {
    const bool far = world[0] > 250.0f;
    // Points with y at 32 past a multiple of 64 land 320 / 64 = 5 pixels further right. This is
    // the screen distance by which a label is moved down from its icon.
    const bool side = static_cast<int>(world[1]) % 64 == 32;
    screen[0] = far ? 0.5f : -0.5f;
    screen[1] = far ? -0.5f : 0.5f;
    if (side) screen[0] += 1.0f / 64.0f;  // 5 pixels right
    return 0;
  };
  for (int i : {2, 3}) spec.TrackOverviewEntity(1, engine.Entity(i), "");
  engine.cvars.Set("spec_pip_internal", "0");
  engine.cvars.Set("spec_autodirector_internal", "0");
  spec.m_lastAutoDirector = 0.0f;
  // The triangle pass works out the label positions; the names themselves are drawn later by
  // Redraw, so the pass has to come first.
  Pass(5);
  EXPECT_EQ(spec.m_labels[2].x, 160.0f);
  EXPECT_EQ(spec.m_labels[2].y, 125.0f) << "one screen distance (5) lower";
  EXPECT_EQ(spec.m_labels[3].shown, 1.0f);
  // Player 4 was not tracked, and -1 marks a slot without a label.
  EXPECT_EQ(spec.m_labels[4].shown, -1.0f);
  size_t mark = engine.log.Mark();
  g_hud.Redraw(2.0f, 0);
  std::vector<std::string> drawn = engine.log.Args("drawConsoleString", mark);
  // Names are centred on the label: at 6 pixels a letter Ann is 18 wide, so 160 - 9 = 151, and Bo
  // is 12 wide, so 480 - 6 = 474.
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), "151, 125, \"Ann\""), drawn.end());
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), "474, 365, \"Bo\""), drawn.end());
  std::vector<std::string> colours = engine.log.Args("setTextColor", mark);
  EXPECT_NE(std::find(colours.begin(), colours.end(), "1, 0.25, 0.25"), colours.end());

  // With an inset showing, Ann's label at (160, 125) falls within it and is left out; no new pass
  // is needed, since Redraw checks the stored positions.
  engine.cvars.Set("spec_pip_internal", "1");
  mark = engine.log.Mark();
  g_hud.Redraw(2.1f, 0);
  drawn = engine.log.Args("drawConsoleString", mark);
  EXPECT_EQ(std::find(drawn.begin(), drawn.end(), "151, 125, \"Ann\""), drawn.end()) << "inside the inset";
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), "474, 365, \"Bo\""), drawn.end());

  // A point behind the view gets no label; names are drawn only in the overview modes and when asked for.
  engine.project = [](const float*, float*) { return 1; };
  // The pass before used up both icons, so they have to be tracked again for labels to be
  // considered at all.
  for (int i : {2, 3}) spec.TrackOverviewEntity(1, engine.Entity(i), "");
  Pass(5);
  // The label left from the earlier pass is withdrawn and does not stay at its old place.
  EXPECT_EQ(spec.m_labels[2].shown, -1.0f);
}

TEST_F(OverviewNames, TheViewConeNeedsAnInsetAndItsSwitch) {
  Load("global { zoom 1 }");
  LastView.origin[0] = 10.0f;
  LastView.angles[0] = 0.0f;
  LastView.angles[1] = 0.0f;
  SpectatorState.mode = 3;
  struct Case {
    const char* pip;
    const char* cone;
    int triangles;
  };
  OverviewViewPass = 1;
  // The cone needs both an overview inset and its switch; the second and third case each take one
  // of them away.
  for (const Case c : {Case{"4", "1", 1}, Case{"4", "0", 0}, Case{"0", "1", 0}}) {
    engine.cvars.Set("spec_pip_internal", c.pip);
    engine.cvars.Set("spec_drawcone_internal", c.cone);
    size_t mark = Pass(3);
    std::vector<std::string> kinds = engine.log.Args("triangleApi.beginPrimitive", mark);
    // Kind 0 is the single triangle of the cone, so the count leaves out the quads of the map.
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "0"), c.triangles) << c.pip << c.cone;
    if (!c.triangles) continue;
    // From the roaming view's origin, 512 ahead turned 45 degrees each way.
    std::vector<std::string> corners = engine.log.Args("triangleApi.vertexFromVector", mark);
    // No icons are tracked here, so the cone is the only thing that logs this call.
    ASSERT_EQ(corners.size(), 3u);
    std::vector<float> plus = Numbers(corners[0]), at = Numbers(corners[1]), minus = Numbers(corners[2]);
    EXPECT_NEAR(at[0], 10.0f, 1e-3f);
    // The view looks along +x from x = 10, and 512 * cos 45 = 512 * sin 45 = 362.039, so the far
    // corners lie that much ahead and the same distance to either side.
    EXPECT_NEAR(plus[0], 10.0f + 362.039f, 1e-2f);
    EXPECT_NEAR(plus[1], 362.039f, 1e-2f);
    EXPECT_NEAR(minus[1], -362.039f, 1e-2f);
  }
  OverviewViewPass = 0;
}

}  // namespace
