// Input linked in: key-down and key-up, weights, the movement command, events, stick and ladder, bindings.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/input_state.h"
#include "core/spectator_state.h"
#include "extensions/motd.h"
#include "hud/hud.h"
#include "tests/testengine/frame_driver.h"
#include "tests/unit_fixture.h"

namespace {

// Turns console lines into the steps of a single frame, in the given order. Order matters to the
// callers: a press followed by its release is a tap, the reverse leaves the button held.
std::vector<CInputStep> Lines(const std::vector<std::string>& lines) {
  std::vector<CInputStep> steps;
  for (const std::string& line : lines) steps.push_back(CInputStep::Line(line));
  return steps;
}

// Writes the engine's angles, in degrees. The next command of a living player starts from these,
// so a test can place the view without sending look events.
void SetAngles(CTestEngine& engine, float pitch, float yaw, float roll) {
  engine.viewAngles[0] = pitch;
  engine.viewAngles[1] = yaw;
  engine.viewAngles[2] = roll;
}

// Base of the groups below, which are aliases of it so that each gets its own suite name. The
// input code is linked in and keeps its state in globals, so the fixture resets those that the
// tests change, and the driver runs frames against the same engine object.
class InputTest : public CUnitTest {
 protected:
  void SetUp() override {
    CUnitTest::SetUp();
    // Held keys, stick marks and saved angles would otherwise carry over from the previous test,
    // because these globals live as long as the program.
    g_buttons = InputButtons{};
    g_input = InputState{};
    Input_SetScoreboardQuery(nullptr);
    StartHud();
    // The player has to be alive: with health 0 the commands would repeat the last living angles
    // and the turning tests would see no change.
    g_hud.m_health.m_iHealth = 100;
    // An open page takes the attack bit and the look events, so every test starts with it closed
    // and opens it where needed.
    g_motd.m_open = 0;
    g_motd.m_pageKind = 0;
    g_motd.m_scroll = 0.0f;
    // At 0 the look events are scaled by the sensitivity variable; a zoom value above 0 takes its
    // place.
    g_client.zoomSensitivity = 0.0f;
  }
  // A test may leave its own query installed; removing it keeps that function from being asked by
  // tests that run later.
  void TearDown() override { Input_SetScoreboardQuery(nullptr); }

  // Runs the lines, then builds one command, and returns it decoded. Frame time only matters where
  // keys turn the view; active 0 builds a command without moves. An empty list is still a full
  // frame, which uses up the press and release bits left by earlier ones.
  CDecodedMove Frame(const std::vector<std::string>& lines, float frameTime = 0.01f, int active = 1) {
    return driver.Frame(Lines(lines), frameTime, active);
  }
  CDecodedMove Events(const std::vector<CInputStep>& steps) { return driver.Frame(steps); }

  // The engine belongs to the base class and so exists before this member is built. Only function
  // addresses are stored here; nothing is called until a test runs a frame, after SetUp.
  CFrameDriver driver{engine, {CL_CreateMove, IN_ClientLookEvent, IN_ClientMoveEvent}};
};

// ---- Key-down and key-up ----

using InputKeys = InputTest;

// A button remembers up to two keys, with 0 marking a free slot, and a state made of 1 held, 2
// pressed and 4 released. No command is built here, so the bits pile up: a press gives 1 + 2 = 3,
// and letting go of the last key drops held and adds released, 2 + 4 = 6. A release without a
// number empties both slots and leaves only 4.
TEST_F(InputKeys, KeyNumbersAndStatesAfterEachSequence) {
  struct Case {
    std::vector<std::string> lines;
    int32_t first, second, state;
  };
  const Case cases[] = {
      {{"+forward 87"}, 87, 0, 3},
      {{"+forward 87", "+forward 87"}, 87, 0, 3},  // key repeat
      {{"+forward 87", "+forward 38"}, 87, 38, 3},
      {{"+forward 87", "+forward 38", "-forward 87"}, 0, 38, 3},  // still held by the other key
      {{"+forward 87", "+forward 38", "-forward 87", "-forward 38"}, 0, 0, 6},
      {{"+forward 87", "+forward 38", "-forward 38", "-forward 87"}, 0, 0, 6},
      {{"+forward 87", "+forward 38", "-forward"}, 0, 0, 4},  // typed release: whatever holds it
      {{"+forward 87", "-forward 65"}, 87, 0, 3},             // a release without its press
      {{"-forward 65"}, 0, 0, 0},
      {{"+forward"}, -1, 0, 3},
      {{"+forward", "-forward -1"}, 0, 0, 6},
      {{"+forward 87", "+forward 38", "+forward 65"}, 87, 38, 3},  // a third key is ignored
      // The integer rules: not a number is 0 (a free slot, so nothing), signs and
      // trailing text are read as far as they go, huge values saturate.
      {{"+forward abc"}, 0, 0, 0},
      {{"+forward -5"}, -5, 0, 3},
      {{"+forward -5", "-forward -5"}, 0, 0, 6},
      {{"+forward 12abc"}, 12, 0, 3},
      {{"+forward 99999999999"}, INT32_MAX, 0, 3},
      {{"+forward -99999999999"}, INT32_MIN, 0, 3},
  };
  for (const Case& c : cases) {
    // The cases share one button, so the keys and bits of the previous case are wiped first.
    g_buttons.forward = KeyButton{};
    for (const std::string& line : c.lines) ASSERT_TRUE(engine.commands.Run(line)) << line;
    std::string label = c.lines.back() + " after " + std::to_string(c.lines.size()) + " lines";
    EXPECT_EQ(g_buttons.forward.keys[0], c.first) << label;
    EXPECT_EQ(g_buttons.forward.keys[1], c.second) << label;
    EXPECT_EQ(g_buttons.forward.state, c.state) << label;
  }
}

TEST_F(InputKeys, AThirdKeyPrintsTheKeyNumbersAsCharacters) {
  size_t mark = engine.log.Mark();
  Frame({"+jump 87", "+jump 38", "+jump 65"});
  EXPECT_EQ(engine.log.Args("conDevPrintf", mark),
            std::vector<std::string>{"\"Three keys down for a button 'W' '&' 'A'!\n\""});
}

TEST_F(InputKeys, TheSpectatorHudHearsTheMovementAndAttackButtons) {
  // A watch-only client on the free overview with three players to watch, the middle one watched.
  engine.spectatorOnly = 1;
  // The watched player 4 has one neighbour on each side, so moving on (6) and moving back (2) give
  // different targets.
  for (int i : {2, 4, 6}) {
    engine.SetPlayer(i, "p" + std::to_string(i));
    engine.Entity(i)->player = 1;
    engine.Entity(i)->curState.solid = 3;
  }
  struct Case {
    const char* command;
    int mode, target, menuCalls, pip;  // after the press
    float zoom, move;                  // speeds after the press
    bool zoomStops, moveStops;         // the release stops them
  };
  // Starting from mode 5 and target 4, attack moves to 6, attack2 to 2, and jump raises the mode
  // to 6. Duck causes one menu call and use turns spec_pip_internal on. Forward and back set a
  // zoom speed, moveleft and moveright a move speed, and the last four buttons change nothing.
  const Case cases[] = {
      {"attack", 5, 6, 0, 0, 0.0f, 0.0f, false, false},    {"attack2", 5, 2, 0, 0, 0.0f, 0.0f, false, false},
      {"jump", 6, 4, 0, 0, 0.0f, 0.0f, false, false},      {"duck", 5, 4, 1, 0, 0.0f, 0.0f, false, false},
      {"forward", 5, 4, 0, 0, 0.01f, 0.0f, true, false},   {"back", 5, 4, 0, 0, -0.01f, 0.0f, true, false},
      {"use", 5, 4, 0, 1, 0.0f, 0.0f, false, false},       {"moveleft", 5, 4, 0, 0, 0.0f, -12.0f, false, true},
      {"moveright", 5, 4, 0, 0, 0.0f, 12.0f, false, true}, {"reload", 5, 4, 0, 0, 0.0f, 0.0f, false, false},
      {"left", 5, 4, 0, 0, 0.0f, 0.0f, false, false},      {"score", 5, 4, 0, 0, 0.0f, 0.0f, false, false},
  };
  for (const Case& c : cases) {
    CHudSpectator& spec = g_hud.m_spectator;
    // The mode, target, speeds and menu are put back for each case, so that a result comes from
    // this press alone and not from the one before.
    SpectatorState.mode = 5;
    SpectatorState.target = 4;
    engine.cvars.Set("spec_pip_internal", "0");
    spec.m_zoomSpeed = spec.m_moveSpeed = 0.0f;
    spec.m_nextInput = 0.0f;
    g_hud.m_spectatorGui.m_menu = 0;
    size_t mark = engine.log.Mark();
    engine.commands.Run(std::string("+") + c.command + " 5");
    EXPECT_EQ(SpectatorState.mode, c.mode) << c.command;
    EXPECT_EQ(SpectatorState.target, c.target) << c.command;
    EXPECT_EQ(engine.log.Count("mobileApi.setClientOnly", mark), c.menuCalls) << c.command;
    EXPECT_EQ(engine.cvars.Float("spec_pip_internal"), static_cast<float>(c.pip)) << c.command;
    EXPECT_EQ(spec.m_zoomSpeed, c.zoom) << c.command;
    EXPECT_EQ(spec.m_moveSpeed, c.move) << c.command;
    // Both speeds are set to 1 before the release, so a release that stops a speed (0) can be told
    // from one that leaves it alone (1).
    spec.m_zoomSpeed = spec.m_moveSpeed = 1.0f;
    engine.commands.Run(std::string("-") + c.command + " 5");
    EXPECT_EQ(spec.m_zoomSpeed, c.zoomStops ? 0.0f : 1.0f) << c.command;
    EXPECT_EQ(spec.m_moveSpeed, c.moveStops ? 0.0f : 1.0f) << c.command;
  }
  // This record is a global outside the fixture's own reset, so the watching state is cleared here
  // for the tests that follow.
  SpectatorState = SpectatorStateRecord{};
}

// The weight of the forward button, seen as the forward move of each frame (no speed limit).
TEST_F(InputKeys, WeightsOfPressAndReleaseSequencesPerFrame) {
  // A limit of 0 means no limit. With the default of 250, a weight of 1 and one of 0.75 would both
  // come out as 250.
  engine.clientMaxSpeed = 0.0f;
  struct Case {
    const char* name;
    std::vector<std::vector<std::string>> frames;
    std::vector<float> forward;  // 400 x weight
  };
  // The weight depends on what happened during the frame: 1 when held throughout, 0.5 when pressed
  // and still held, 0.25 for a tap, 0.75 when released and pressed again. Three quarters of 400 is
  // the 300 below. Building the command uses up the press and release bits, so a button still held
  // gives the full 400 in the next frame.
  const Case cases[] = {
      {"a tap within one frame", {{"+forward 87", "-forward 87"}, {}}, {100.0f, 0.0f}},
      {"held from its first frame on", {{"+forward 87"}, {}, {}}, {200.0f, 400.0f, 400.0f}},
      {"released in the frame after being held", {{"+forward 87"}, {"-forward 87"}, {}}, {200.0f, 0.0f, 0.0f}},
      {"down, up and down again", {{"+forward 87", "-forward 87", "+forward 87"}, {}}, {300.0f, 400.0f}},
      {"held, then up and down in one frame", {{"+forward 87"}, {"-forward 87", "+forward 87"}}, {200.0f, 300.0f}},
      {"held by two keys, one let go", {{"+forward 87", "+forward 38"}, {"-forward 87"}}, {200.0f, 400.0f}},
      {"the last of two keys let go", {{"+forward 87", "+forward 38"}, {"-forward 87", "-forward 38"}}, {200.0f, 0.0f}},
      {"never pressed", {{}, {"-forward 87"}}, {0.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    g_buttons.forward = KeyButton{};
    for (size_t i = 0; i < c.frames.size(); ++i) {
      EXPECT_FLOAT_EQ(Frame(c.frames[i]).forward, c.forward[i]) << c.name << ", frame " << i;
    }
  }
}

TEST_F(InputKeys, ImpulsesFollowTheIntegerRulesAndGoOutOnce) {
  struct Case {
    const char* line;
    uint8_t impulse;
  };
  // The number is read as a 32-bit integer and its low eight bits go out: 300 - 256 = 44, and -1
  // becomes 255. The huge value first saturates at INT32_MAX, whose low byte is 255 as well.
  const Case cases[] = {{"impulse 101", 101},         {"impulse 300", 44}, {"impulse -1", 255}, {"impulse abc", 0},
                        {"impulse 99999999999", 255}, {"impulse 7x", 7},   {"impulse", 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(Frame({c.line}).impulse, c.impulse) << c.line;
    // An empty frame follows each case, because an impulse has to leave with exactly one command.
    EXPECT_EQ(Frame({}).impulse, 0) << c.line << " is consumed";
  }
  // A command built while inactive still carries and consumes them.
  Input_SetWeaponSelection(26);
  Frame({"impulse 100"});
  // 282 goes out as 26, since only the low eight bits are carried. The frame before has already
  // used up the first selection and impulse 100, so the inactive command carries only what is set
  // from here on.
  Input_SetWeaponSelection(26 + 256);
  CDecodedMove inactive = Frame({"impulse 201"}, 0.01f, 0);
  EXPECT_EQ(inactive.impulse, 201);
  EXPECT_EQ(inactive.weaponSelect, 26);
  EXPECT_EQ(Frame({}, 0.01f, 0).weaponSelect, 0);
}

// ---- The movement command ----

using InputCommand = InputTest;

TEST_F(InputCommand, MovesFromHeldButtons) {
  engine.clientMaxSpeed = 0.0f;
  struct Case {
    std::vector<std::string> held;
    float forward, side, up;
  };
  // Opposite keys cancel. With strafe held, left and right move sideways instead of turning, and
  // with klook held, forward looks instead of walking. The speed key scales the move by 0.52, so
  // 400 becomes 208 and the upward 320 becomes 166.4.
  const Case cases[] = {
      {{"+forward 1"}, 400, 0, 0},
      {{"+back 1"}, -400, 0, 0},
      {{"+forward 1", "+back 2"}, 0, 0, 0},
      {{"+moveright 1"}, 0, 400, 0},
      {{"+moveleft 1"}, 0, -400, 0},
      {{"+moveup 1"}, 0, 0, 320},
      {{"+movedown 1"}, 0, 0, -320},
      {{"+strafe 1", "+right 2"}, 0, 400, 0},
      {{"+strafe 1", "+left 2"}, 0, -400, 0},
      {{"+right 2"}, 0, 0, 0},                // turns instead
      {{"+klook 1", "+forward 2"}, 0, 0, 0},  // looks instead
      {{"+speed 1", "+forward 2"}, 400 * 0.52f, 0, 0},
      {{"+speed 1", "+moveup 2"}, 0, 0, 320 * 0.52f},
  };
  for (const Case& c : cases) {
    g_buttons = InputButtons{};
    // In the frame of the press the weight is only 0.5, so this command is thrown away; the next
    // one has weight 1 and shows the full speeds.
    Frame(c.held);
    CDecodedMove m = Frame({});
    std::string label = c.held.back();
    EXPECT_FLOAT_EQ(m.forward, c.forward) << label;
    EXPECT_FLOAT_EQ(m.side, c.side) << label;
    EXPECT_FLOAT_EQ(m.up, c.up) << label;
  }
}

TEST_F(InputCommand, TheSpeedKeyNeverScalesByMoreThanItsCap) {
  engine.clientMaxSpeed = 0.0f;
  // The setting is used as the factor up to 0.52 and no further: 1 still gives 400 x 0.52 = 208,
  // while 0.3 gives 120 and 0 stops the player. Only the first pair names its type; the others
  // take it over.
  for (auto [setting, factor] : {std::pair{"1", 0.52f}, {"0.52", 0.52f}, {"0.3", 0.3f}, {"0", 0.0f}}) {
    g_buttons = InputButtons{};
    engine.cvars.Set("cl_movespeedkey", setting);
    Frame({"+speed 1", "+moveright 2"});
    EXPECT_FLOAT_EQ(Frame({}).side, 400 * factor) << setting;
  }
}

TEST_F(InputCommand, TheEnginesSpeedLimitScalesTheWholeMove) {
  Frame({"+forward 1", "+moveright 2"});
  CDecodedMove m = Frame({});
  // Forward and side are both 400, a length of 565.7. The whole vector is scaled by 250 / 565.7,
  // so each part becomes 176.8 and the direction stays at 45 degrees.
  EXPECT_FLOAT_EQ(m.forward, 250.0f / std::sqrt(2.0f));
  EXPECT_FLOAT_EQ(m.side, 250.0f / std::sqrt(2.0f));
  EXPECT_FLOAT_EQ(std::hypot(m.forward, m.side), 250.0f);
  // The speed key applies after the limit.
  Frame({"+speed 3"});
  m = Frame({});
  // The order shows in the number: 250 x 0.52 = 130. With the key applied first, 565.7 x 0.52 =
  // 294.2 would still be over the limit and come out as 250.
  EXPECT_FLOAT_EQ(std::hypot(m.forward, m.side), 250.0f * 0.52f);
  // A move inside the limit is left alone.
  engine.clientMaxSpeed = 1000.0f;
  // Releasing the speed key restores the full 400 on each axis; their length of 565.7 is below
  // 1000, so nothing is scaled.
  EXPECT_FLOAT_EQ(Frame({"-speed 3"}).forward, 400.0f);
}

TEST_F(InputCommand, TurningByKeysOnTheAngleGrid) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    const char* cvar;  // set to cvarValue for this case
    const char* cvarValue;
    float start[3];
    // Yaw is cut down to a whole number of steps of 360/65536 degrees: 76.875 is 13994.67 steps,
    // and 13994 steps are 76.87134. This happens even without a turning key, except while
    // strafing, when 10.3 stays as it was. Pitch stops at its two limits (85 + 14.0625 gives 89)
    // and roll at 50 either way.
    float pitch, yaw, roll;  // after a first frame of 0.125 s, weight 0.5
  };
  // A first frame has weight 0.5: 0.125 s x 210 deg/s x 0.5 = 13.125 of yaw, x 225 = 14.0625 of pitch.
  const Case cases[] = {
      {"right", {"+right 1"}, nullptr, nullptr, {0, 90, 0}, 0, 76.871337890625f, 0},  // 76.875 on the grid
      {"left", {"+left 1"}, nullptr, nullptr, {0, 90, 0}, 0, 103.1231689453125f, 0},
      {"speed key", {"+speed 1", "+right 2"}, nullptr, nullptr, {0, 90, 0}, 0, 81.2054443359375f, 0},  // x 0.67
      {"unturned yaw snaps", {}, nullptr, nullptr, {0, 10.3f, 0}, 0, 10.2996826171875f, 0},
      {"strafing keeps yaw", {"+strafe 1", "+right 2"}, nullptr, nullptr, {0, 10.3f, 0}, 0, 10.3f, 0},
      {"negative yaw wraps", {}, nullptr, nullptr, {0, -90, 0}, 0, 270, 0},
      {"look up", {"+lookup 1"}, nullptr, nullptr, {0, 0, 0}, -14.0625f, 0, 0},
      {"look down", {"+lookdown 1"}, nullptr, nullptr, {0, 0, 0}, 14.0625f, 0, 0},
      {"keyboard look forward", {"+klook 1", "+forward 2"}, nullptr, nullptr, {0, 0, 0}, -14.0625f, 0, 0},
      {"keyboard look back", {"+klook 1", "+back 2"}, nullptr, nullptr, {0, 0, 0}, 14.0625f, 0, 0},
      {"down limit", {"+lookdown 1"}, nullptr, nullptr, {85, 0, 0}, 89, 0, 0},
      {"up limit", {"+lookup 1"}, nullptr, nullptr, {-85, 0, 0}, -89, 0, 0},
      {"cl_pitchup", {"+lookup 1"}, "cl_pitchup", "10", {0, 0, 0}, -10, 0, 0},
      {"cl_pitchdown", {"+lookdown 1"}, "cl_pitchdown", "5", {0, 0, 0}, 5, 0, 0},
      {"roll up", {}, nullptr, nullptr, {0, 0, 70}, 0, 0, 50},
      {"roll down", {}, nullptr, nullptr, {0, 0, -70}, 0, 0, -50},
  };
  for (const Case& c : cases) {
    g_buttons = InputButtons{};
    // Two cases change these limits, so both are put back before every case; otherwise a 10 or 5
    // would leak into the next one.
    engine.cvars.Set("cl_pitchup", "89");
    engine.cvars.Set("cl_pitchdown", "89");
    if (c.cvar) engine.cvars.Set(c.cvar, c.cvarValue);
    SetAngles(engine, c.start[0], c.start[1], c.start[2]);
    CDecodedMove m = Frame(c.keys, 0.125f);
    EXPECT_FLOAT_EQ(engine.viewAngles[0], c.pitch) << c.name;
    EXPECT_FLOAT_EQ(engine.viewAngles[1], c.yaw) << c.name;
    EXPECT_FLOAT_EQ(engine.viewAngles[2], c.roll) << c.name;
    // The angles are written to the engine and into the command; comparing them exactly makes sure
    // both got the same limited and snapped values.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m.angles[i], engine.viewAngles[i]) << c.name << ", command angle " << i;
  }
}

TEST_F(InputCommand, ButtonBitsAndTheirConsumption) {
  struct Case {
    std::vector<std::string> lines;
    int bits;
  };
  // Each bit is a power of two, so several buttons can share one number. The buttons expected to
  // give 0 act in other ways, for instance by changing speeds or what other keys do, and must not
  // show up as bits.
  const Case cases[] = {
      {{"+attack 1"}, 1},     {{"+jump 1"}, 2},         {{"+duck 1"}, 4},       {{"+forward 1"}, 8},
      {{"+back 1"}, 16},      {{"+use 1"}, 32},         {{"+left 1"}, 128},     {{"+right 1"}, 256},
      {{"+moveleft 1"}, 512}, {{"+moveright 1"}, 1024}, {{"+attack2 1"}, 2048}, {{"+reload 1"}, 8192},
      {{"+alt1 1"}, 16384},   {{"+score 1"}, 32768},    {{"+speed 1"}, 0},      {{"+moveup 1"}, 0},
      {{"+klook 1"}, 0},      {{"+strafe 1"}, 0},       {{"+mlook 1"}, 0},      {{"+break 1"}, 0},
  };
  for (const Case& c : cases) {
    g_buttons = InputButtons{};
    EXPECT_EQ(Frame(c.lines).buttons, c.bits) << c.lines[0];
    // The first command used up the pressed bit, so this one shows that the held bit alone keeps
    // the button in the command.
    EXPECT_EQ(Frame({}).buttons, c.bits) << c.lines[0] << " still held";
  }
  // A tap shows for one command only; the released bit stays for the weights.
  g_buttons = InputButtons{};
  EXPECT_EQ(Frame({"+use 1", "-use 1", "+jump 2", "-jump 2"}).buttons, 32 | 2);
  EXPECT_EQ(Frame({}).buttons, 0);
}

TEST_F(InputCommand, AnOpenPageTakesTheAttackBitUnlessTheScoreboardIsUp) {
  for (int kind : {0, 1}) {
    g_buttons = InputButtons{};
    g_motd.m_open = 1;
    g_motd.m_pageKind = kind;
    // Attack and attack2 would give 1 + 2048, but the open page of either kind removes the 1 and
    // leaves the other bit.
    EXPECT_EQ(Frame({"+attack 1", "+attack2 2"}).buttons, 2048) << "page kind " << kind;
    g_motd.m_open = 0;
    // No key is pressed again here: the attack button stayed held behind the page, so its bit
    // returns with the first command after closing.
    EXPECT_EQ(Frame({}).buttons, 2048 | 1) << "page kind " << kind;
  }
}

TEST_F(InputCommand, TheScoreBitAlsoWhileTheScoreboardIsShown) {
  // The query is a plain function pointer, so the lambda cannot capture anything; a static
  // variable is what it can read without a capture.
  static bool shown = false;
  Input_SetScoreboardQuery([] { return shown; });
  EXPECT_EQ(Frame({}).buttons, 0);
  shown = true;
  EXPECT_EQ(Frame({}).buttons, 32768);
  // The bits can be asked for without building a command, and that path takes the scoreboard into
  // account too.
  EXPECT_EQ(Input_ButtonBits(0), 32768);
  shown = false;
  // With the query answering false, the held key alone is enough to set the bit.
  EXPECT_EQ(Frame({"+score 9"}).buttons, 32768);
}

TEST_F(InputCommand, JoystickModeTurnsTheForwardMoveIntoBits) {
  engine.cvars.Set("joystick", "1");
  // 0.5 does not reach the 0.7 at which the stick presses the button, so the 8 comes from the sign
  // of the forward move. With the variable at 0 the same stick value gives no bit, as the last
  // check shows.
  EXPECT_EQ(Events({CInputStep::Move(0.5f, 0)}).buttons, 8) << "a stick short of the mark";
  EXPECT_EQ(Events({CInputStep::Move(-0.5f, 0)}).buttons, 16);
  EXPECT_EQ(Events({CInputStep::Move(0, 0)}).buttons, 0);
  engine.cvars.Set("joystick", "0");
  EXPECT_EQ(Events({CInputStep::Move(0.5f, 0)}).buttons, 0);
}

TEST_F(InputCommand, AnInactiveCommandCarriesOnlyBitsAndAngles) {
  SetAngles(engine, 5, 90, 0);
  Frame({"+forward 1"});
  // Forward is held with full weight, yet an inactive command gets no moves from it: only its bit
  // and the angles are written, and the sampled bytes below keep the driver's fill value.
  CDecodedMove m = Frame({}, 0.01f, 0);
  EXPECT_EQ(m.buttons, 8);
  EXPECT_EQ(m.angles[1], 90.0f);
  // The engine's own bytes are not cleared: the moves are as the engine left them.
  for (int offset : {16, 17, 18, 19, 20, 24, 28, 36, 40})
    EXPECT_EQ(m.bytes[static_cast<size_t>(offset)], CFrameDriver::kFill) << offset;
  // An active one is cleared whole before it is filled.
  CDecodedMove active = Frame({});
  // The sampled bytes would hold the fill value if the command were only written field by field,
  // so zeros here show that it was cleared first.
  for (int offset : {0, 1, 3, 28, 29, 34, 35, 36, 40, 51})
    EXPECT_EQ(active.bytes[static_cast<size_t>(offset)], 0) << offset;
}

// ---- Look and move events ----

using InputEvents = InputTest;

TEST_F(InputEvents, LookEventsTurnScaledBySensitivityOrZoom) {
  SetAngles(engine, 0, 90, 0);
  // Events of one frame add up before scaling: yaw turns by (5 + 2.5) x 3 = 22.5 from 90, and
  // pitch by -1 x 3.
  CDecodedMove m = Events({CInputStep::Look(5, -1), CInputStep::Look(2.5f, 0)});
  EXPECT_FLOAT_EQ(engine.viewAngles[0], -3.0f);  // sensitivity 3
  EXPECT_FLOAT_EQ(engine.viewAngles[1], 112.5f);
  EXPECT_FLOAT_EQ(m.angles[1], 112.5f);
  EXPECT_FLOAT_EQ(Input_LastViewAngles()[1], 112.5f);
  g_client.zoomSensitivity = 0.5f;
  Events({CInputStep::Look(45, 200)});
  // The zoom value replaces the sensitivity of 3: yaw is 112.5 + 45 x 0.5 = 135. Pitch would be -3
  // + 200 x 0.5 = 97 and stops at the down limit of 89.
  EXPECT_FLOAT_EQ(engine.viewAngles[1], 135.0f);
  EXPECT_FLOAT_EQ(engine.viewAngles[0], 89.0f) << "clamped like the keys";
}

TEST_F(InputEvents, ADeadPlayersCommandsKeepTheLastLivingAngles) {
  SetAngles(engine, 10, 45, 0);
  CDecodedMove alive = Frame({});
  EXPECT_FLOAT_EQ(alive.angles[0], 10.0f);
  EXPECT_FLOAT_EQ(alive.angles[1], 45.0f);
  // From here on two sets of angles part ways. The command and the engine stay at (10, 45), while
  // the saved input angles take the look event x 3 and reach (25, 75).
  g_hud.m_health.m_iHealth = 0;
  CDecodedMove dead = Events({CInputStep::Look(10, 5)});
  EXPECT_FLOAT_EQ(dead.angles[0], 10.0f);
  EXPECT_FLOAT_EQ(dead.angles[1], 45.0f);
  EXPECT_FLOAT_EQ(engine.viewAngles[1], 45.0f) << "the engine's angles are not written while dead";
  EXPECT_FLOAT_EQ(Input_LastViewAngles()[0], 25.0f);
  EXPECT_FLOAT_EQ(Input_LastViewAngles()[1], 75.0f);
  Events({CInputStep::Look(-5, 0)});
  EXPECT_FLOAT_EQ(Input_LastViewAngles()[1], 60.0f) << "the saved input angles go on turning";
  g_hud.m_health.m_iHealth = 40;
  SetAngles(engine, 0, 180, 0);
  // Alive again, the command starts from the engine's 180 and not from the 60 that the saved
  // angles had reached.
  EXPECT_FLOAT_EQ(Frame({}).angles[1], 180.0f);
}

TEST_F(InputEvents, TheIntermissionKeepsTheEventsForLater) {
  SetAngles(engine, 0, 90, 0);
  // The second argument switches the intermission on. While it is on, events are collected but not
  // applied, so the command below has no move and the view does not turn.
  HUD_Redraw(1.0f, 1);
  CDecodedMove during = Events({CInputStep::Look(1, 0), CInputStep::Move(0.5f, 0)});
  EXPECT_FLOAT_EQ(during.forward, 0.0f);
  EXPECT_FLOAT_EQ(engine.viewAngles[1], 90.0f);
  HUD_Redraw(1.1f, 0);
  CDecodedMove after = Frame({});
  // The kept stick event now gives 0.5 x 400 = 200, and the kept look turns the yaw by 1 x 3 to
  // 93. Each is applied once, so the frame after has no move.
  EXPECT_FLOAT_EQ(after.forward, 200.0f);
  EXPECT_FLOAT_EQ(engine.viewAngles[1], 93.0f);
  EXPECT_FLOAT_EQ(Frame({}).forward, 0.0f) << "then they are used up";
}

TEST_F(InputEvents, TheTextPageScrollsWithForwardBackAndLook) {
  SetAngles(engine, 0, 90, 0);
  g_motd.m_open = 1;
  g_motd.m_pageKind = 0;
  CDecodedMove m = Frame({"+forward 1"});
  EXPECT_FLOAT_EQ(m.forward, 0.0f);
  // The key's weight goes to the page instead of the move: a fresh press of forward weighs 0.5 and
  // scrolls by -0.5. Back then adds 0.5 in the next frame, which returns the page to 0.
  EXPECT_FLOAT_EQ(g_motd.m_scroll, -0.5f);
  Frame({"-forward 1", "+back 2"});
  EXPECT_FLOAT_EQ(g_motd.m_scroll, -0.5f + 0.5f);
  Events({CInputStep::Look(7, 2)});
  // Back is still held and now weighs 1, and the look adds its pitch part, 2 x 3 = 6. The sideways
  // part of 7 is dropped.
  EXPECT_FLOAT_EQ(g_motd.m_scroll, 1.0f + 6.0f);
  EXPECT_FLOAT_EQ(engine.viewAngles[1], 90.0f) << "the page took the look";
  EXPECT_FLOAT_EQ(engine.viewAngles[0], 0.0f);

  // With cl_hide_motd the look turns the view again; the keys still scroll.
  engine.cvars.Set("cl_hide_motd", "1");
  m = Events({CInputStep::Look(1, 1)});
  EXPECT_FLOAT_EQ(engine.viewAngles[1], 93.0f);
  EXPECT_FLOAT_EQ(m.forward, 0.0f);
  // Only the held back key adds its 1 to the 7 from before; the look went to the view and no
  // longer scrolls.
  EXPECT_FLOAT_EQ(g_motd.m_scroll, 8.0f);
}

TEST_F(InputEvents, TheHtmlPageDropsLookEventsAndLeavesTheKeysAlone) {
  SetAngles(engine, 0, 90, 0);
  g_motd.m_open = 1;
  g_motd.m_pageKind = 1;
  engine.clientMaxSpeed = 0.0f;
  Frame({"+forward 1"});
  CDecodedMove m = Events({CInputStep::Look(5, 5)});
  // Unlike on the text page, the held key still moves the player, here with its full weight in the
  // second frame.
  EXPECT_FLOAT_EQ(m.forward, 400.0f);
  EXPECT_FLOAT_EQ(engine.viewAngles[1], 90.0f);
  // Closing the page and running a frame tells dropping from keeping: an event held back, as in
  // the intermission, would turn the view now.
  g_motd.m_open = 0;
  Frame({});
  EXPECT_FLOAT_EQ(engine.viewAngles[1], 90.0f) << "the dropped event never comes back";
  EXPECT_FLOAT_EQ(g_motd.m_scroll, 0.0f);
}

TEST_F(InputEvents, MoveEventsReplaceTheKeysMovesAveragedOverTheFrame) {
  engine.clientMaxSpeed = 0.0f;
  Frame({"+moveright 1"});
  CDecodedMove m = Events({CInputStep::Move(0.5f, -0.25f), CInputStep::Move(0.1f, -0.25f)});
  // The two events are added up and divided by their number: 0.6 x 400 / 2 = 120 forward and -0.5
  // x 400 / 2 = -100 to the side. The held key's 400 is replaced, not added.
  EXPECT_FLOAT_EQ(m.forward, 0.6f * 400.0f / 2.0f);
  EXPECT_FLOAT_EQ(m.side, -0.5f * 400.0f / 2.0f);
  EXPECT_FLOAT_EQ(Frame({}).side, 400.0f) << "the key again once the events stop";
}

// The stick presses forward past 0.7 and holds it until its axis is exactly 0:
// any other forward value clears the stick's marks, so the release at "below 0.7"
// never comes. Kept as designed.
TEST_F(InputEvents, StickMarksHoldTheForwardButtonUntilTheAxisIsZero) {
  struct Step {
    bool event;  // a move event this frame
    float forward;
    int buttons;
    float commandForward;
  };
  // The rows are one continuous run, so each depends on the marks and held buttons left by those
  // above. An event of 0 does not replace the key's move: in the fifth row the button still held
  // gives 400, cut to 250, and only then does the stick let go. In the last row 0.7 x 400 = 280 is
  // cut to 250 without a press.
  const Step steps[] = {
      {true, 0.8f, 8, 250.0f},                                // pressed: 320 scaled to the engine's 250
      {true, 0.3f, 8, 120.0f},                                // still held; the event's move replaces the key's
      {false, 0, 8, 250.0f},                                  // no events: the held button moves at full speed
      {true, 0.5f, 8, 200.0f},   {true, 0.0f, 0, 250.0f},     // released now, after this frame's key weight was read
      {false, 0, 0, 0.0f},       {true, -0.8f, 16, -250.0f},  // back
      {true, -0.2f, 16, -80.0f}, {true, 0.0f, 0, -250.0f},
      {true, 0.7f, 0, 250.0f},  // exactly at the mark: not pressed
  };
  int i = 0;
  for (const Step& s : steps) {
    std::vector<CInputStep> frame;
    // No event and an event of 0 are different inputs: without one the held button keeps moving
    // the player, while a 0 makes the stick release it.
    if (s.event) frame.push_back(CInputStep::Move(s.forward, 0));
    CDecodedMove m = Events(frame);
    EXPECT_EQ(m.buttons, s.buttons) << "frame " << i;
    EXPECT_FLOAT_EQ(m.forward, s.commandForward) << "frame " << i;
    EXPECT_EQ(g_buttons.forward.state & ~kKeyHeld, 0) << "the stick never sets pressed or released bits";
    ++i;
  }
}

TEST_F(InputEvents, StickMarksOnTheSideAxisAtZeroPointNine) {
  engine.clientMaxSpeed = 0.0f;
  // The side axis has to pass 0.9 to press a button. 0.95 does, giving moveright's bit of 1024 and
  // a move of 0.95 x 400 = 380.
  CDecodedMove m = Events({CInputStep::Move(0, 0.95f)});
  EXPECT_EQ(m.buttons, 1024);
  EXPECT_FLOAT_EQ(m.side, 380.0f);
  EXPECT_EQ(Events({CInputStep::Move(0, 0.5f)}).buttons, 1024) << "held until the axis is 0";
  EXPECT_EQ(Events({CInputStep::Move(0, 0)}).buttons, 0);
  m = Events({CInputStep::Move(0, -0.95f)});
  EXPECT_EQ(m.buttons, 512);
  // The stick has swung to the right, but without reaching a press or passing through exactly 0 in
  // an event, so the left button stays down.
  EXPECT_EQ(Events({CInputStep::Move(0, 0.9f)}).buttons, 512) << "0.9 presses nothing; the left stays held";
  EXPECT_EQ(Events({CInputStep::Move(0, 0)}).buttons, 0);
  // A key holding the button is let go by the stick's release too: it only knows the held bit.
  Events({CInputStep::Line("+moveright 1"), CInputStep::Move(0, 0.95f)});
  EXPECT_EQ(Events({CInputStep::Move(0, 0)}).buttons, 0);
}

TEST_F(InputEvents, LadderModesOnALadder) {
  struct Case {
    const char* mode;
    int moveType;
    float yaw, side;  // after a side event of 1 with yaw 45
  };
  // Mode 1 turns by 5 degrees per unit of side movement, 45 - 5 = 40, and takes the side move
  // away. Modes 0 and 3 lose the event altogether. Mode 2, or a move type other than 5, leaves the
  // ordinary side move of 1 x 400.
  const Case cases[] = {
      {"1", 5, 40.0f, 0.0f},    // 5 degrees per unit, to the right, no side move
      {"0", 5, 45.0f, 0.0f},    // dropped
      {"3", 5, 45.0f, 0.0f},    // dropped
      {"2", 5, 45.0f, 400.0f},  // ladders left alone
      {"1", 3, 45.0f, 400.0f},  // not on a ladder
  };
  engine.clientMaxSpeed = 0.0f;
  for (const Case& c : cases) {
    g_buttons = InputButtons{};
    // The full side event of one case leaves the stick marked as pushed. Clearing the buttons does
    // not clear those marks, so they are set back to idle separately.
    g_input.stickMarks = kStickForwardIdle | kStickSideIdle;
    engine.cvars.Set("cl_laddermode", c.mode);
    SetLocalMoveType(engine, c.moveType);
    SetAngles(engine, 0, 45, 0);
    CDecodedMove m = Events({CInputStep::Move(0, 1)});
    std::string label = std::string("mode ") + c.mode + ", move type " + std::to_string(c.moveType);
    EXPECT_FLOAT_EQ(engine.viewAngles[1], c.yaw) << label;
    EXPECT_FLOAT_EQ(m.angles[1], c.yaw) << label;
    EXPECT_FLOAT_EQ(m.side, c.side) << label;
  }
  // Without a local player entity nobody is on a ladder.
  engine.cvars.Set("cl_laddermode", "1");
  engine.localPlayerIndex = 0;
  SetAngles(engine, 0, 45, 0);
  // The mode is still 1, yet without an entity to ask for its move type the event takes the
  // ordinary way: 0.5 x 400 = 200 and no turn.
  EXPECT_FLOAT_EQ(Events({CInputStep::Move(0, 0.5f)}).side, 200.0f);
}

TEST_F(InputEvents, MouseButtonsBecomeKeyEventsOnChangesOnly) {
  size_t mark = engine.log.Mark();
  // Bit n stands for key 241 + n, and only changes against the previous mask are sent. The
  // repeated 1 is silent; 0b10110 releases 241 and presses 242, 243 and 245; 0 releases those
  // three. Bit 32 lies beyond the five buttons and sends nothing, so the last mask adds only 244.
  for (int mask : {1, 1, 0b10110, 0b10110, 0, 32, 32 | 8}) IN_MouseEvent(mask);
  EXPECT_EQ(engine.log.Args("keyEvent", mark),
            (std::vector<std::string>{"241, 1", "241, 0", "242, 1", "243, 1", "245, 1", "242, 0", "243, 0", "245, 0",
                                      "244, 1"}));
}

// ---- Start-up, the named list and the HUD's hand-back ----

using InputStartUp = InputTest;

TEST_F(InputStartUp, TheNamedListHoldsThreeButtonsOnceFoundWithoutCase) {
  EXPECT_EQ(Input_NamedButtonCount(), 3);
  HUD_Init();
  EXPECT_EQ(Input_NamedButtonCount(), 3) << "a second start-up adds nothing";
  // The addresses are compared, not the values: a lookup must return the button's own state word,
  // since its reader keeps the pointer and watches it change.
  EXPECT_EQ(KB_Find("IN_MLOOK"), &g_buttons.mlook.state);
  EXPECT_EQ(KB_Find("in_Graph"), &g_buttons.graph.state);
  EXPECT_EQ(KB_Find("in_jlook"), &g_buttons.jlook.state);
  EXPECT_EQ(KB_Find("in_forward"), nullptr);
  // A null name is a permitted question and finds nothing.
  EXPECT_EQ(KB_Find(nullptr), nullptr);
  HUD_Shutdown();
  EXPECT_EQ(Input_NamedButtonCount(), 0);
  EXPECT_EQ(KB_Find("in_mlook"), nullptr);
}

TEST_F(InputStartUp, TheHudsHandBackPressesOrDropsTheAttackButton) {
  ClientDataRecord data{};
  Frame({"+attack 7"});
  EXPECT_EQ(g_hud.m_keyBits, 0);
  // The HUD's copy of the button bits is filled here, not when the command is built, which is why
  // it was still 0 a line earlier.
  HUD_UpdateClientData(&data, 1.0f);
  EXPECT_EQ(g_hud.m_keyBits, 1);
  // An element clearing the bit lets go of the button, keeping its key numbers.
  Input_SyncButtonBits(0);
  EXPECT_EQ(g_buttons.attack.state, 0);
  // The key number stays because the key itself was never released; only the button's state was
  // cleared.
  EXPECT_EQ(g_buttons.attack.keys[0], 7);
  EXPECT_EQ(Frame({}).buttons, 0);
  // An element setting it presses the button through key-down (no key number outside a command).
  Input_SyncButtonBits(1);
  EXPECT_EQ(g_buttons.attack.state, kKeyHeld | kKeyPressed);
  // Slot 0 still holds key 7 from before, so the press without a number lands in the second slot
  // as -1.
  EXPECT_EQ(g_buttons.attack.keys[1], -1);
  EXPECT_EQ(Frame({}).buttons, 1);
  Input_SyncButtonBits(1 | 8);  // no change in the attack bit: nothing happens
  // The command just built used up the pressed bit, so only held is left. Bit 8 in the argument
  // does not press forward, because the hand-back acts on the attack bit alone.
  EXPECT_EQ(g_buttons.attack.state, kKeyHeld);
  EXPECT_EQ(g_buttons.forward.state, 0);
}

// ---- Key bindings in menu texts ----

using InputBindings = InputTest;

TEST_F(InputBindings, BoundWordsBecomeKeyNames) {
  engine.keyBindings["use"] = "E";
  engine.keyBindings["jump2"] = "SPACE";
  struct Case {
    const char* text;
    const char* expected;
  };
  // A word starts at "+" and runs over letters and digits; a space, a "!" or the next "+" ends it.
  // In "++use" the first "+" has no word and is copied, and the second becomes [E]. A word without
  // a bound key is copied with its "+".
  const Case cases[] = {
      {"+use ", "[E] "},
      {"Press +use to open", "Press [E] to open"},
      {"+attack here", "+attack here"},  // no key bound: the word stays
      {"+", "+"},
      {"a + b", "a + b"},
      {"++use", "+[E]"},
      {"+use+use", "[E][E]"},
      {"+jump2!", "[SPACE]!"},
      {"+USE", "+USE"},  // the engine's lookup decides about case
      {"", ""},
  };
  for (const Case& c : cases) {
    char* result = nullptr;
    ASSERT_EQ(ReplaceBindingsInText(c.text, &result), 1) << c.text;
    EXPECT_STREQ(result, c.expected) << c.text;
    // The caller owns the returned text and releases it with free, also when nothing was replaced.
    std::free(result);
  }
  // With nowhere to put the result, the call reports 0 instead of writing through the null
  // pointer.
  EXPECT_EQ(ReplaceBindingsInText("+use", nullptr), 0);
}

TEST_F(InputBindings, LongTextsWordsAndKeyNamesStayWithinTheBound) {
  // Seventy letters are longer than a word may be. The first 62 are looked up and become [K], and
  // the other 8 are copied as plain text.
  std::string word(70, 'a');
  engine.keyBindings[std::string(62, 'a')] = "K";  // a word is the "+" and 62 more at most
  engine.keyBindings["use"] = std::string(5000, 'N');
  struct Case {
    std::string text;
    std::string expected;
  };
  // A result is at most 4095 characters, and whatever is being written is cut there. "[" leaves
  // room for 4094 letters of the key name, so the closing bracket and the tail are lost. After
  // 4090 characters five more fit, "[NNNN", and after 4094 only the "+" of the unbound word.
  const Case cases[] = {
      {std::string(5000, 'x'), std::string(4095, 'x')},
      {"+" + word, "[K]" + std::string(8, 'a')},
      {"+use tail", "[" + std::string(4094, 'N')},
      {std::string(4090, 'x') + "+use", std::string(4090, 'x') + "[NNNN"},
      {std::string(4094, 'x') + "+jump", std::string(4094, 'x') + "+"},
  };
  for (const Case& c : cases) {
    char* result = nullptr;
    ASSERT_EQ(ReplaceBindingsInText(c.text.c_str(), &result), 1);
    EXPECT_EQ(std::string(result), c.expected) << c.text.substr(0, 20);
    std::free(result);
  }
}

}  // namespace
