// Hand-over of the tables, version checks, interfaces and the per-entity hooks, through the built library.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/touch_buttons.h"
#include "tests/library_fixture.h"

namespace {

// The tests drive the loaded library as an engine would, through its function table and its named
// exports, with a test engine that logs the calls made back to it. The usual order is initialize,
// the render and mobile interfaces, then hudInit and hudVidInit; lib.Start covers this for tests
// that are not about the start-up itself. Results are mostly judged by logged names and arguments,
// where text appears in quotes, so expected text gets the same quotes here. State kept inside the
// library lasts until it is unloaded.
std::string Quoted(const char* text) { return std::string("\"") + text + "\""; }

}  // namespace

using TableHandOver = CLibraryTest;

TEST_F(TableHandOver, InitializeRefusesOtherVersionsAndKeepsNothing) {
  // Version 7 is the one the other tests pass; its neighbours 6 and 8 show that newer is refused
  // as well as older.
  for (int version : {6, 8, 0, -7}) {
    EXPECT_EQ(lib.table.initialize(&engine.table, version), 0) << version;
  }
  EXPECT_TRUE(engine.log.All().empty());
  // Nothing was kept, so later entry points still leave the engine alone.
  lib.table.hudInit();
  EXPECT_TRUE(engine.log.All().empty());
}

TEST_F(TableHandOver, InitializeRegistersTheTouchMenuSwitchThenReadsTheBuild) {
  ASSERT_EQ(lib.table.initialize(&engine.table, 7), 1);
  std::vector<std::string> entries = engine.log.Entries();
  ASSERT_GE(entries.size(), 2u);
  EXPECT_EQ(entries[0], "registerCvar");
  EXPECT_EQ(engine.log.All()[0].args, "\"cl_oldtouchmenus\", \"0\", 17");
  EXPECT_EQ(entries[1], "cvarString");
  EXPECT_EQ(engine.log.All()[1].args, "\"host_ver\"");
}

TEST_F(TableHandOver, TheEngineBuildDecidesTheRenderWarning) {
  struct Case {
    const char* hostVersion;
    bool warned;
  };
  // The leading number of the text counts: "4242 beta" reads as 4242, while "abc" and an empty
  // text have none and are treated as too old. The limit lies between 4189 and 4190.
  const Case cases[] = {{"abc", true}, {"", true}, {"4189", true}, {"4190", false}, {"4242 beta", false}};
  for (const Case& c : cases) {
    // Each case starts from a freshly loaded library, so neither the build number nor the
    // interfaces of the case before are still held.
    engine.Reset();
    lib.Unload();
    ASSERT_TRUE(lib.Load());
    lib.FillTable();
    engine.cvars.Set("host_ver", c.hostVersion);
    ASSERT_EQ(lib.table.initialize(&engine.table, 7), 1);
    // An old build still gets 1: the interface is accepted and the warning goes through it.
    EXPECT_EQ(Export<HudGetRenderInterfaceFn>("HUD_GetRenderInterface")(37, &engine.render), 1);
    EXPECT_EQ(engine.log.Count("renderApi.errorBox"), c.warned ? 1 : 0) << c.hostVersion;
    if (c.warned) {
      EXPECT_EQ(engine.log.Args("renderApi.errorBox")[0],
                Quoted("Fornax3D Grell version check failed!\nPlease update your Fornax3D Grell!\n"));
    }
  }
}

TEST_F(TableHandOver, ARefusedRenderInterfaceIsNeverCalled) {
  engine.cvars.Set("host_ver", "4300");
  ASSERT_EQ(lib.table.initialize(&engine.table, 7), 1);
  auto render = Export<HudGetRenderInterfaceFn>("HUD_GetRenderInterface");
  EXPECT_EQ(render(36, &engine.render), 0);
  EXPECT_EQ(render(38, &engine.render), 0);
  for (const char* entry : {"renderApi.errorBox", "renderApi.loadTexture"}) engine.log.Forbid(entry);
  // No "number_0" sprite: with the render interface held this would be an error box.
  lib.table.hudInit();
  lib.table.hudVidInit();
  EXPECT_EQ(ConsoleLinesBesideMissingData(engine.log).size(), 6u)
      << "menu factory, number_0, bucket1, selection and the radar's two sprite lines";
}

TEST_F(TableHandOver, TheMobileInterfaceAddsTheDefaultButtonsInOrder) {
  ASSERT_EQ(lib.table.initialize(&engine.table, 7), 1);
  size_t mark = engine.log.Mark();
  // 0 means accepted here, the reverse of initialize and HUD_GetRenderInterface, which return 1.
  EXPECT_EQ(Export<HudMobilityInterfaceFn>("HUD_MobilityInterface")(&engine.mobile), 0);
  std::vector<std::string> entries = engine.log.Entries(mark);
  ASSERT_EQ(entries.size(), 35u);
  // The reset has to precede the first added button; the first, the 27th and the last button then
  // pin the order of the list.
  EXPECT_EQ(entries[0], "mobileApi.resetDefaultButtons");
  std::vector<std::string> buttons = engine.log.Args("mobileApi.addDefaultButton");
  ASSERT_EQ(buttons.size(), static_cast<size_t>(kDefaultTouchButtons));
  EXPECT_EQ(buttons.front(), "\"move\", \"\", \"_move\", 0, 0.444444, 0.46, 0.995556, ffffff96, 0, 0.673353, 0");
  EXPECT_EQ(buttons[26], "\"duck\", \"touch/gfx/duck\", \"+duck\", 0, 0.817021, 0.1, 0.994947, ffffff96, 2, 1, 512");
  EXPECT_EQ(buttons.back(), "\"walk\", \"touch/gfx/walk\", \"+speed\", 0, 0.64, 0.1, 0.817926, ffffff96, 2, 1, 0");
}

TEST_F(TableHandOver, AnotherMobileVersionIsRefusedAndNeverCalled) {
  struct Case {
    bool renderFirst;
  };
  // With the render interface already held the mismatch is also shown as an error box; without it
  // no box can appear and the console line has to do.
  for (Case c : {Case{true}, Case{false}}) {
    engine.Reset();
    lib.Unload();
    ASSERT_TRUE(lib.Load());
    lib.FillTable();
    // A new enough build, so that the one error box counted below is the mismatch and not the
    // version warning.
    engine.cvars.Set("host_ver", "4500");
    ASSERT_EQ(lib.table.initialize(&engine.table, 7), 1);
    if (c.renderFirst) Export<HudGetRenderInterfaceFn>("HUD_GetRenderInterface")(37, &engine.render);
    MobileInterface wrong = engine.mobile;
    wrong.version = 3;
    for (const char* entry : {"mobileApi.resetDefaultButtons", "mobileApi.addDefaultButton",
                              "mobileApi.getNativeObject", "mobileApi.printWarning"})
      engine.log.Forbid(entry);
    EXPECT_EQ(Export<HudMobilityInterfaceFn>("HUD_MobilityInterface")(&wrong), 1);
    EXPECT_EQ(engine.log.Args("conPrintf")[0], Quoted("Client Error: Mobile API version mismatch. Got: 3, want: 2\n"));
    EXPECT_EQ(engine.log.Count("renderApi.errorBox"), c.renderFirst ? 1 : 0);
    // HUD start-up looks for the menu through the mobile interface, so this would hit a forbidden
    // call if the refused one had been kept.
    lib.table.hudInit();
  }
}

using GameMenu = CLibraryTest;

TEST_F(GameMenu, WithoutAMenuFactoryTheErrorIsPrintedAndWarned) {
  ASSERT_TRUE(lib.Start(engine));
  const std::string error = Quoted("Error: native object \"MenuFactory\" is unavailable\n");
  EXPECT_EQ(engine.log.Args("conPrintf")[0], error);
  EXPECT_EQ(engine.log.Args("mobileApi.printWarning"), std::vector<std::string>{error});
}

TEST_F(GameMenu, TheFactoryMenuIsInitialisedWithCreateInterfaceAfterTheHud) {
  // With the sprites present the HUD start-up prints no errors of its own, so the console can be
  // compared as a whole.
  AddHudSprites();
  engine.OfferGameMenu();
  ASSERT_TRUE(lib.Start(engine));
  EXPECT_EQ(engine.log.Args("mobileApi.getNativeObject")[0], Quoted("MenuFactory"));
  EXPECT_EQ(engine.log.Args("MenuFactory"), std::vector<std::string>{Quoted("GameMenuExports001")});
  // The menu gets the library's own exported function, by which it can ask for the client's
  // exports in return.
  EXPECT_EQ(engine.gameMenu.initArgument, lib.Symbol("CreateInterface"));
  std::vector<std::string> entries = engine.log.Entries();
  // The first message hook stands for the HUD start-up: its place in the log must come before that
  // of the menu's Init.
  auto hudCvar = std::find(entries.begin(), entries.end(), "hookUserMessage");
  auto menuInit = std::find(entries.begin(), entries.end(), "GameMenuObject::Init");
  EXPECT_LT(hudCvar, menuInit) << "the menu is initialised after the HUD start-up";
  EXPECT_EQ(ConsoleLinesBesideMissingData(engine.log), std::vector<std::string>{});
}

TEST_F(GameMenu, AFailedMenuInitialisationWarnsAndKeepsTheMenu) {
  AddHudSprites();
  engine.OfferGameMenu();
  engine.gameMenu.initResult = false;
  ASSERT_TRUE(lib.Start(engine));
  EXPECT_EQ(ConsoleLinesBesideMissingData(engine.log),
            std::vector<std::string>{Quoted("Warning: Menu initialization failed\n")});
  // A frame asks the menu whether it is open, which could not happen had the failed menu been
  // dropped.
  lib.table.hudFrame(1.0);
  EXPECT_EQ(engine.log.Count("GameMenuObject::IsOpen"), 1) << "the menu stays in use";
}

TEST_F(GameMenu, TheCursorFollowsOnlyWhileTheMenuIsOpen) {
  engine.OfferGameMenu();
  ASSERT_TRUE(lib.Start(engine));
  lib.table.hudFrame(1.0);
  EXPECT_EQ(engine.log.Count("mousePosition"), 0);
  engine.gameMenu.open = true;
  engine.mouseX = 5;
  engine.mouseY = 7;
  lib.table.hudFrame(1.1);
  EXPECT_EQ(engine.log.Args("GameMenuObject::SetCursorPos"), std::vector<std::string>{"5, 7"});
}

TEST_F(GameMenu, AMobileInterfaceAfterHudInitLosesOnlyTheMenu) {
  engine.OfferGameMenu();
  // The mobile interface is held back, so hudInit runs without a way to reach the menu factory.
  // Handing it over later does not make up for that, because the factory is looked up in hudInit
  // and not at the hand-over.
  ASSERT_TRUE(lib.Start(engine, {.render = true, .mobile = false, .vidInit = true}));
  EXPECT_EQ(Export<HudMobilityInterfaceFn>("HUD_MobilityInterface")(&engine.mobile), 0);
  EXPECT_EQ(engine.log.Count("MenuFactory"), 0);
  lib.table.hudInit();  // a second start-up asks again
  EXPECT_EQ(engine.log.Count("MenuFactory"), 1);
}

TEST_F(GameMenu, KeysGoToTheMenuFirst) {
  engine.OfferGameMenu();
  ASSERT_TRUE(lib.Start(engine));
  EXPECT_EQ(lib.table.hudKeyEvent(1, 27, "cancelselect"), 1);
  // The entry point takes the down flag first and the key second; the menu takes them the other
  // way round.
  EXPECT_EQ(engine.log.Args("GameMenuObject::KeyEvent"), std::vector<std::string>{"27, 1"});
}

using ClientInterfaces = CLibraryTest;

TEST_F(ClientInterfaces, CreateInterfaceKnowsOnlyTheExactName) {
  auto create = Export<CreateInterfaceFn>("CreateInterface");
  // Starts at a value that is neither result, so 0 for found and 1 for not found both prove a
  // write. The status pointer itself may be null.
  int status = -1;
  void* exports = create("GameClientExports001", &status);
  EXPECT_NE(exports, nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(create("GameClientExports001", nullptr), exports);
  EXPECT_EQ(create("gameclientexports001", &status), nullptr);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(create(nullptr, &status), nullptr);
  EXPECT_EQ(status, 1);
}

TEST_F(ClientInterfaces, TheExportsObjectAnswersFromTheHud) {
  ASSERT_TRUE(lib.Start(engine));
  auto* exports =
      static_cast<IGameClientExports*>(Export<CreateInterfaceFn>("CreateInterface")(kClientExportsName, nullptr));
  ASSERT_NE(exports, nullptr);
  EXPECT_STREQ(exports->GetServerName(), "");
  engine.messages.Send("ServerName", CMessageBuilder().String(std::string(100, 'n')));
  EXPECT_EQ(std::string(exports->GetServerName()), std::string(63, 'n'));
  EXPECT_FALSE(exports->IsPlayerMuted(1));
  EXPECT_EQ(exports->GetLocalTeam(), 0);

  struct Case {
    const char* level;
    const char* map;
  };
  // The "maps/" in front and the ".bsp" behind are removed independently, each only if present:
  // "cs_italy.bsp" loses just the end, "maps/" leaves nothing, and "ab" is shorter than either and
  // passes whole.
  const Case cases[] = {{"maps/de_dust2.bsp", "de_dust2"},
                        {"de_dust2", "de_dust2"},
                        {"maps/x.bsp", "x"},
                        {"", ""},
                        {"maps/", ""},
                        {"ab", "ab"},
                        {"cs_italy.bsp", "cs_italy"}};
  for (const Case& c : cases) {
    engine.levelName = c.level;
    EXPECT_STREQ(exports->GetMapName(), c.map) << c.level;
  }
  // The cut to 63 comes after the folder is removed; the other way round only 58 letters would
  // remain.
  engine.levelName = "maps/" + std::string(200, 'm') + ".bsp";
  EXPECT_EQ(std::string(exports->GetMapName()), std::string(63, 'm'));
}

using EntryQueries = CLibraryTest;

TEST_F(EntryQueries, HullBoundsForTheThreeHulls) {
  ASSERT_TRUE(lib.Start(engine));
  struct Case {
    int hull;
    int result;
    float mins[3], maxs[3];
  };
  // An unknown hull returns 0 and leaves both arrays alone, which the 7s show. Hull 2 is a point,
  // so its zeros must really be written over the 7s. Hull 0 is 72 tall and hull 1 is 36.
  const Case cases[] = {{0, 1, {-16, -16, -36}, {16, 16, 36}},
                        {1, 1, {-16, -16, -18}, {16, 16, 18}},
                        {2, 1, {0, 0, 0}, {0, 0, 0}},
                        {3, 0, {7, 7, 7}, {7, 7, 7}},
                        {-1, 0, {7, 7, 7}, {7, 7, 7}}};
  for (const Case& c : cases) {
    float mins[3] = {7, 7, 7}, maxs[3] = {7, 7, 7};
    EXPECT_EQ(lib.table.hudGetHullBounds(c.hull, mins, maxs), c.result) << c.hull;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(mins[i], c.mins[i]) << c.hull;
      EXPECT_EQ(maxs[i], c.maxs[i]) << c.hull;
    }
  }
}

TEST_F(EntryQueries, FixedAnswers) {
  ASSERT_TRUE(lib.Start(engine));
  for (int player : {0, 65, -1, 1000}) EXPECT_EQ(lib.table.hudGetPlayerTeam(player), 0) << player;
  EXPECT_EQ(lib.table.hudGetUserEntity(0), nullptr);
  char reply[32] = "x";
  // In goes the room for a reply, 32 bytes; out comes its length, 0 for no reply.
  int size = 32;
  NetAddress from{};
  EXPECT_EQ(lib.table.hudConnectionlessPacket(&from, "ping", reply, &size), 0);
  EXPECT_EQ(size, 0);
}

TEST_F(EntryQueries, VoiceStatusOfAnyEntityNumberIsSafe) {
  engine.maxClients = 255;  // more clients than the HUD has records
  ASSERT_TRUE(lib.Start(engine));
  // Only a positive number is checked against the engine's client count; none
  // reaches a trap, and a number past the HUD's 64 records is dropped quietly.
  for (int entity : {0, -3, 1, 64, 65, 200, 255}) {
    for (int talking : {1, 0}) {
      size_t mark = engine.log.Mark();
      lib.table.hudVoiceStatus(entity, talking);
      std::vector<std::string> expected;
      if (entity >= 1) expected.push_back("maxClients");
      expected.push_back("levelName");  // the voice status asks for a map before anything else
      EXPECT_EQ(engine.log.Entries(mark), expected) << entity << " " << talking;
    }
  }
  EXPECT_EQ(engine.log.Violations(), 0);
}

using DemoRecords = CLibraryTest;

TEST_F(DemoRecords, WrongSizesAndTypesAreReportedAndSkipped) {
  ASSERT_TRUE(lib.Start(engine));
  size_t mark = engine.log.Mark();
  // Four bytes of type, then a float, low byte first: type 2 and 0x42200000, which is 40.
  uint8_t fovTwo[8] = {2, 0, 0, 0, 0, 0, 0x20, 0x42};
  lib.table.demoReadBuffer(8, fovTwo);
  uint8_t shortRecord[4] = {1, 0, 0, 0};
  lib.table.demoReadBuffer(4, shortRecord);
  // The type is wrong too, but the size is what gets reported: it is checked before the type.
  lib.table.demoReadBuffer(6, fovTwo);
  EXPECT_EQ(engine.log.Args("conDevPrintf", mark),
            (std::vector<std::string>{Quoted("Demo_ReadBuffer: unexpected demo buffer type 2, skipping.\n"),
                                      Quoted("Demo_ReadBuffer: unexpected size 4\n"),
                                      Quoted("Demo_ReadBuffer: unexpected size 6\n")}));
}

TEST_F(DemoRecords, PlaybackTakesTheFieldOfViewAndRecordingWritesIt) {
  ASSERT_TRUE(lib.Start(engine));
  engine.messages.Send("SetFOV", CMessageBuilder().Byte(40));
  engine.demoRecording = true;
  ClientDataRecord data{};
  // One update does both jobs: it hands the engine the field of view and, while a demo is being
  // recorded, writes the same value as a record of type 1.
  lib.table.hudUpdateClientData(&data, 1.0f);
  EXPECT_EQ(data.fov, 40.0f);
  float forty = 40.0f;
  uint8_t expected[8] = {1, 0, 0, 0};
  std::memcpy(expected + 4, &forty, 4);
  EXPECT_EQ(engine.log.Args("demoApi.writeBuffer"), std::vector<std::string>{"8, " + Bytes(expected, 8)});

  engine.demoRecording = false;
  engine.demoPlayingBack = true;
  uint8_t record[8] = {1, 0, 0, 0};
  float fifty = 55.0f;
  std::memcpy(record + 4, &fifty, 4);
  lib.table.demoReadBuffer(8, record);
  lib.table.hudUpdateClientData(&data, 1.1f);
  EXPECT_EQ(data.fov, 55.0f);
}

TEST_F(DemoRecords, AFieldOfViewThatIsNoNumberTakesTheDefaultAndAHugeOneSaturates) {
  ASSERT_TRUE(lib.Start(engine));
  engine.demoPlayingBack = true;
  // The value passes through a whole number, so 55.5 comes out as 55. In C++ converting a float
  // outside the range of int is undefined, so 3e9 and -3e9 have to stop at the limits first, and a
  // NaN or an infinity becomes 90.
  const struct {
    float recorded;
    float sent;
  } cases[] = {
      {std::nanf(""), 90.0f},
      {INFINITY, 90.0f},
      {-INFINITY, 90.0f},
      {3e9f, static_cast<float>(INT_MAX)},
      {-3e9f, static_cast<float>(INT_MIN)},
      {55.5f, 55.0f},
  };
  float time = 1.0f;
  for (const auto& c : cases) {
    uint8_t record[8] = {1, 0, 0, 0};
    std::memcpy(record + 4, &c.recorded, 4);
    lib.table.demoReadBuffer(8, record);
    ClientDataRecord data{};
    lib.table.hudUpdateClientData(&data, time += 0.1f);
    EXPECT_EQ(data.fov, c.sent) << c.recorded;
  }
}

using ModelEvents = CLibraryTest;

TEST_F(ModelEvents, EventsByNumber) {
  engine.localPlayerIndex = 1;
  ASSERT_TRUE(lib.Start(engine));
  EntityRecord* local = engine.Entity(1);
  EntityRecord* other = engine.Entity(2);
  for (int a = 0; a < 4; ++a) {
    for (EntityRecord* e : {local, other}) {
      // The x of each attachment is its index plus 1, so a logged position tells which one was
      // used.
      e->attachment[a][0] = static_cast<float>(a + 1);
      e->attachment[a][1] = 0;
      e->attachment[a][2] = 0;
    }
  }
  auto event = [](int number, const char* options) {
    ModelEvent e{};
    e.event = number;
    std::snprintf(e.options, sizeof e.options, "%s", options);
    return e;
  };
  size_t mark = engine.log.Mark();
  // 5001 and 5021 flash at attachments 0 and 2, with the option text read as a number; 5002
  // showers sparks at attachment 0; 5004 plays the sound named in its options.
  ModelEvent e5001 = event(5001, "3"), e5021 = event(5021, "1"), e5002 = event(5002, "7"),
             e5004 = event(5004, "weapons/knife_hit.wav"), e5003 = event(5003, "9");
  lib.table.hudStudioEvent(&e5001, other);
  lib.table.hudStudioEvent(&e5021, other);
  lib.table.hudStudioEvent(&e5002, other);
  // The local player and the view model get the sound without a position; for another player it is
  // placed at attachment 0.
  lib.table.hudStudioEvent(&e5004, local);
  lib.table.hudStudioEvent(&e5004, engine.viewModelEntity.get());
  lib.table.hudStudioEvent(&e5004, other);
  // Taken just before the last event, so that an unchanged mark proves 5003 made no logged engine
  // call.
  size_t beforeUnknown = engine.log.Mark();
  lib.table.hudStudioEvent(&e5003, other);
  EXPECT_EQ(engine.log.Args("effectsApi.muzzleFlash", mark), (std::vector<std::string>{"(1 0 0), 3", "(3 0 0), 1"}));
  EXPECT_EQ(engine.log.Args("effectsApi.sparkShower", mark), std::vector<std::string>{"(1 0 0), 7, -100, 100"});
  EXPECT_EQ(engine.log.Args("playSoundByName", mark),
            (std::vector<std::string>{"\"weapons/knife_hit.wav\", 1", "\"weapons/knife_hit.wav\", 1"}));
  EXPECT_EQ(engine.log.Args("playSoundAt", mark), std::vector<std::string>{"\"weapons/knife_hit.wav\", 1, (1 0 0)"});
  EXPECT_EQ(engine.log.Mark(), beforeUnknown);
}

// Feeds states through hudProcessPlayerState to set up what the library remembers of players,
// which the later hooks act on. The destination record is dropped, as the copied fields are
// checked in a test of their own.
class EntityHooks : public CLibraryTest {
 protected:
  // The engine hands over a player's network state with the user integers given.
  void SendPlayerState(int number, int iuser0, int iuser1, int iuser2, int iuser3) {
    EntityStateRecord source{};
    source.number = number;
    source.iuser[0] = iuser0;
    source.iuser[1] = iuser1;
    source.iuser[2] = iuser2;
    source.iuser[3] = iuser3;
    EntityStateRecord destination{};
    destination.number = number;
    lib.table.hudProcessPlayerState(&destination, &source);
  }
};

TEST_F(EntityHooks, PlayerStateCopiesTheListedFieldsOnly) {
  engine.localPlayerIndex = 3;
  ASSERT_TRUE(lib.Start(engine));
  EntityStateRecord source;
  uint8_t* bytes = reinterpret_cast<uint8_t*>(&source);
  // Gives neighbouring bytes different values, so a field copied from the wrong place or not at
  // all stands out. The number is overwritten too and has to be set again afterwards.
  for (size_t i = 0; i < sizeof source; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  source.number = 5;

  EntityStateRecord other{};
  other.number = 5;
  lib.table.hudProcessPlayerState(&other, &source);
  // Compared as bytes because the pattern may form a NaN, which is unequal even to itself.
  EXPECT_EQ(std::memcmp(other.origin, source.origin, sizeof other.origin), 0);
  EXPECT_EQ(other.gaitSequence, source.gaitSequence);
  EXPECT_EQ(other.colorMap, source.colorMap);
  EXPECT_EQ(other.blending[1], source.blending[1]);
  EXPECT_EQ(other.blending[2], 0) << "only the first two blending bytes";
  EXPECT_EQ(other.iuser[0], 0) << "user integers only for the local player";
  EXPECT_EQ(std::memcmp(&other.fuser[1], &source.fuser[1], sizeof(float)), 0);
  EXPECT_EQ(other.fuser[0], 0.0f);
  EXPECT_EQ(other.health, 0);
  EXPECT_EQ(other.oldButtons, 0);

  EntityStateRecord local{};
  local.number = 3;
  lib.table.hudProcessPlayerState(&local, &source);
  EXPECT_EQ(local.iuser[0], source.iuser[0]);
  EXPECT_EQ(local.iuser[2], source.iuser[2]);
  EXPECT_EQ(local.iuser[3], 0);
}

TEST_F(EntityHooks, NoInterpolationAndTheSpectatedPlayer) {
  engine.localPlayerIndex = 1;
  ASSERT_TRUE(lib.Start(engine));
  // A last user integer of 1 turns interpolation off for player 5: the hook then puts the origin
  // and angles of curState over the entity's own, so 1 becomes 100.
  SendPlayerState(5, 0, 0, 0, 1);

  EntityRecord* five = engine.Entity(5);
  five->player = 1;
  five->curState.origin[0] = 100;
  five->curState.angles[1] = 90;
  five->origin[0] = 1;
  EXPECT_EQ(lib.table.hudAddEntity(1, five, "models/player.mdl"), 1);
  EXPECT_EQ(five->origin[0], 100.0f);
  EXPECT_EQ(five->angles[1], 90.0f);

  // Indices beyond the markers are left alone.
  EntityRecord far{};
  // The origin in its curState is 0, so a copy made by mistake would turn the 2 into 0.
  far.index = 4000;
  far.player = 1;
  far.origin[0] = 2;
  EXPECT_EQ(lib.table.hudAddEntity(0, &far, ""), 1);
  EXPECT_EQ(far.origin[0], 2.0f);

  // The local player watches player 7 in the in-eye mode.
  SendPlayerState(1, 4, 7, 0, 0);
  // 0 keeps the entity out of the scene: in this mode the view is from player 7's eyes, so that
  // player's own model is left out while player 8 is still added.
  EXPECT_EQ(lib.table.hudAddEntity(1, engine.Entity(7), ""), 0);
  EXPECT_EQ(lib.table.hudAddEntity(1, engine.Entity(8), ""), 1);
}

TEST_F(EntityHooks, PredictionTransferTakesSpectatorTargetsForSpectators) {
  engine.localPlayerIndex = 1;
  ASSERT_TRUE(lib.Start(engine));
  SendPlayerState(1, 3, 9, 11, 0);

  EntityStateRecord ps{}, pps{};
  LocalPlayerData pcd{}, ppcd{};
  pps.oldButtons = 33;
  pps.iuser[3] = 4;
  ppcd.weaponId = 28;
  ppcd.fov = 90;
  ppcd.iuser[0] = 1;
  ppcd.iuser[1] = 2;
  ppcd.iuser[3] = 44;
  ppcd.vuser[3][2] = 6;
  WeaponPredictionRecord wd[kWeaponRecordCount]{}, pwd[kWeaponRecordCount]{};
  pwd[31].clip = 30;
  pwd[0].idleDue = 2;

  // For a spectator, iuser 0 to 2 come from the player state sent above, 3, 9 and 11, and not from
  // ppcd with its 1 and 2. iuser 3 still comes from ppcd.
  engine.spectatorOnly = 1;
  lib.table.hudTxferPredictionData(&ps, &pps, &pcd, &ppcd, wd, pwd);
  EXPECT_EQ(ps.oldButtons, 33);
  EXPECT_EQ(ps.iuser[3], 4);
  EXPECT_EQ(pcd.weaponId, 28);
  EXPECT_EQ(pcd.iuser[0], 3);
  EXPECT_EQ(pcd.iuser[1], 9);
  EXPECT_EQ(pcd.iuser[2], 11);
  EXPECT_EQ(pcd.iuser[3], 44);
  EXPECT_EQ(pcd.vuser[3][2], 6.0f);
  EXPECT_EQ(std::memcmp(wd, pwd, sizeof wd), 0);

  // pcd still holds 3 and 9 from the first call, so reading 1 and 2 proves that both are copied
  // again.
  engine.spectatorOnly = 0;
  lib.table.hudTxferPredictionData(&ps, &pps, &pcd, &ppcd, wd, pwd);
  EXPECT_EQ(pcd.iuser[0], 1);
  EXPECT_EQ(pcd.iuser[1], 2);
}

TEST_F(EntityHooks, LocalOverridesComeFromTheClientData) {
  ASSERT_TRUE(lib.Start(engine));
  EntityStateRecord state{};
  LocalPlayerData client{};
  client.origin[2] = 64;
  client.iuser[0] = 4;
  client.iuser[3] = 8;
  // Here iuser[3] is taken over too, which hudProcessPlayerState leaves at 0.
  lib.table.hudTxferLocalOverrides(&state, &client);
  EXPECT_EQ(state.origin[2], 64.0f);
  EXPECT_EQ(state.iuser[0], 4);
  EXPECT_EQ(state.iuser[3], 8);
}

using Fog = CLibraryTest;

TEST_F(Fog, TheFogMessageDrivesTheTransparentPass) {
  ASSERT_TRUE(lib.Start(engine));
  float density = 0.25f;
  engine.messages.Send("Fog", CMessageBuilder().Byte(10).Byte(20).Byte(30).Float(density));
  size_t mark = engine.log.Mark();
  // The message supplies colour and density; the fog calls are expected from this pass. The last
  // argument of fog is the switch, 1 while a density is set.
  lib.table.hudDrawTransparentTriangles();
  EXPECT_EQ(engine.log.Args("triangleApi.fogParams", mark), std::vector<std::string>{"0.25, 0"});
  EXPECT_EQ(engine.log.Args("triangleApi.fog", mark), std::vector<std::string>{"(10 20 30), 100, 2000, 1"});

  // A HUD restart forgets the fog: the call still comes, but with black and the switch at 0, so
  // fog left on in the engine is turned off.
  engine.messages.Send("InitHUD");
  mark = engine.log.Mark();
  lib.table.hudDrawTransparentTriangles();
  EXPECT_EQ(engine.log.Args("triangleApi.fog", mark), std::vector<std::string>{"(0 0 0), 100, 2000, 0"});
}

TEST_F(Fog, DeveloperFogVariablesFollowTheMessage) {
  engine.cvars.Set("developer", "1");
  ASSERT_TRUE(lib.Start(engine));
  engine.messages.Send("Fog", CMessageBuilder().Byte(1).Byte(2).Byte(3).Float(0.5f));
  EXPECT_EQ(engine.cvars.Float("cl_fog_density"), 0.5f);
  EXPECT_EQ(engine.cvars.Float("cl_fog_g"), 2.0f);
  // In developer mode the variable is what the pass reads, so 0.75 set by hand wins over the 0.5
  // of the message.
  engine.cvars.SetFloat("cl_fog_density", 0.75f);
  size_t mark = engine.log.Mark();
  lib.table.hudDrawTransparentTriangles();
  EXPECT_EQ(engine.log.Args("triangleApi.fogParams", mark), std::vector<std::string>{"0.75, 0"});
}

using StudioInterface = CLibraryTest;

TEST_F(StudioInterface, OnlyVersionOneIsAccepted) {
  ASSERT_TRUE(lib.Start(engine));
  // A marker address that is only compared and never read through, to show whether the pointer was
  // written.
  ClientStudioInterface* studio = reinterpret_cast<ClientStudioInterface*>(0x1);
  EXPECT_EQ(lib.table.hudGetStudioModelInterface(2, &studio, &engine.studio), 0);
  EXPECT_EQ(studio, reinterpret_cast<ClientStudioInterface*>(0x1)) << "a refused version writes nothing";
  EXPECT_EQ(lib.table.hudGetStudioModelInterface(1, &studio, &engine.studio), 1);
  ASSERT_NE(studio, nullptr);
  EXPECT_EQ(studio->version, 1);
  EXPECT_NE(studio->drawEntity, nullptr);
  EXPECT_NE(studio->drawPlayer, nullptr);
}
