// Input through the built library: its registrations, the named buttons, mouse buttons and a scripted session.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/library_fixture.h"
#include "tests/testengine/frame_driver.h"

namespace {

// The engine log writes string arguments in double quotes, so expected names are wrapped the same
// way before they are compared with it.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The order is part of the test: entry i must be the i-th command registered at start-up. The 51
// button and impulse commands come first, then the camera's 19, so a new command has to be added
// at its real place and to the sum checked below.
const char* const kInputCommands[] = {
    "+moveup",
    "-moveup",
    "+movedown",
    "-movedown",
    "+left",
    "-left",
    "+right",
    "-right",
    "+forward",
    "-forward",
    "+back",
    "-back",
    "+lookup",
    "-lookup",
    "+lookdown",
    "-lookdown",
    "+strafe",
    "-strafe",
    "+moveleft",
    "-moveleft",
    "+moveright",
    "-moveright",
    "+speed",
    "-speed",
    "+attack",
    "-attack",
    "+attack2",
    "-attack2",
    "+use",
    "-use",
    "+jump",
    "-jump",
    "impulse",
    "+klook",
    "-klook",
    "+mlook",
    "-mlook",
    "+jlook",
    "-jlook",
    "+duck",
    "-duck",
    "+reload",
    "-reload",
    "+alt1",
    "-alt1",
    "+score",
    "-score",
    "+graph",
    "-graph",
    "+break",
    "-break",
    // the camera's
    "+campitchup",
    "-campitchup",
    "+campitchdown",
    "-campitchdown",
    "+camyawleft",
    "-camyawleft",
    "+camyawright",
    "-camyawright",
    "+camin",
    "-camin",
    "+camout",
    "-camout",
    "thirdperson",
    "firstperson",
    "+cammousemove",
    "-cammousemove",
    "+camdistance",
    "-camdistance",
    "snapto",
};
constexpr size_t kInputCommandCount = sizeof kInputCommands / sizeof kInputCommands[0];

// Each row is name, default value and flags, kept as text because the log records a registration
// as text. The default is compared literally, so "90.0" and "90" would not match. Rows stand in
// registration order.
const char* const kInputCvars[][3] = {
    {"lookstrafe", "0", "1"},
    {"lookspring", "0", "1"},
    {"cl_anglespeedkey", "0.67", "0"},
    {"cl_yawspeed", "210", "0"},
    {"cl_pitchspeed", "225", "0"},
    {"cl_upspeed", "320", "0"},
    {"cl_forwardspeed", "400", "1"},
    {"cl_backspeed", "400", "1"},
    {"cl_sidespeed", "400", "0"},
    {"cl_movespeedkey", "0.52", "0"},
    {"cl_pitchup", "89", "0"},
    {"cl_pitchdown", "89", "0"},
    {"cl_vsmoothing", "0.05", "1"},
    {"m_pitch", "0.022", "1"},
    {"m_yaw", "0.022", "1"},
    {"m_forward", "1", "1"},
    {"m_side", "0.8", "1"},
    // the camera's
    {"cam_command", "0", "0"},
    {"cam_snapto", "0", "0"},
    {"cam_idealyaw", "90", "0"},
    {"cam_idealpitch", "0", "0"},
    {"cam_idealdist", "64", "0"},
    {"cam_contain", "0", "0"},
    {"c_maxpitch", "90.0", "0"},
    {"c_minpitch", "0.0", "0"},
    {"c_maxyaw", "135.0", "0"},
    {"c_minyaw", "-135.0", "0"},
    {"c_maxdistance", "200.0", "0"},
    {"c_mindistance", "30.0", "0"},
    // the look variables
    {"sensitivity", "3", "1"},
    {"joystick", "0", "1"},
    {"cl_laddermode", "2", "1"},
    // the view's
    {"scr_ofsx", "0", "0"},
    {"scr_ofsy", "0", "0"},
    {"scr_ofsz", "0", "0"},
    {"v_centermove", "0.15", "0"},
    {"v_centerspeed", "500", "0"},
    {"cl_bobcycle", "0.8", "0"},
    {"cl_bob", "0.01", "1"},
    {"cl_bobup", "0.5", "0"},
    {"cl_waterdist", "4", "0"},
    {"cl_chasedist", "112", "0"},
    {"cl_quakeguns", "0", "1"},
    {"cl_weaponlag", "0", "1"},
};
constexpr size_t kInputCvarCount = sizeof kInputCvars / sizeof kInputCvars[0];

class InputLibrary : public CLibraryTest {
 protected:
  // The move command comes from the function table and the two events from exports found by name,
  // so the driver runs the code of the built library.
  CInputEntries Entries() {
    return {lib.table.clCreateMove, Export<InClientLookEventFn>("IN_ClientLookEvent"),
            Export<InClientMoveEventFn>("IN_ClientMoveEvent")};
  }
};

// HUD_Init: the commands, then the variables, the camera's, the three look
// variables, the named list and the view's, all before the HUD's.
TEST_F(InputLibrary, StartUpRegistersCommandsAndVariablesInOrder) {
  ASSERT_TRUE(lib.Start(engine));
  std::vector<std::string> added = engine.log.Args("addCommand");
  // Checks the table itself first: a row lost or added by mistake stops here with a clear count
  // instead of shifting the comparisons that follow.
  ASSERT_EQ(kInputCommandCount, 51u + 19u);
  ASSERT_GE(added.size(), kInputCommandCount + 1);
  for (size_t i = 0; i < kInputCommandCount; ++i) EXPECT_EQ(added[i], Quoted(kInputCommands[i])) << i;
  EXPECT_EQ(added[kInputCommandCount], Quoted("special")) << "the HUD's commands follow";

  std::vector<std::string> registered = engine.log.Args("registerCvar");
  ASSERT_EQ(kInputCvarCount, 20u + 12u + 12u);
  // Two registrations come before the table's first row and one after its last is read below, so
  // 44 rows need at least 47 entries for the indexing to stay in range.
  ASSERT_GE(registered.size(), kInputCvarCount + 3);
  EXPECT_EQ(registered[1], "\"cl_pmanstats\", \"0\", 0") << "the particle manager starts in Initialize";
  for (size_t i = 0; i < kInputCvarCount; ++i) {
    std::string expected = Quoted(kInputCvars[i][0]) + ", " + Quoted(kInputCvars[i][1]) + ", " + kInputCvars[i][2];
    // Row i is found at i + 2 because entries 0 and 1 were registered before the input variables;
    // "lookstrafe" is therefore entry 2 and "cl_weaponlag" entry 45.
    EXPECT_EQ(registered[i + 2], expected) << i;
  }
  EXPECT_EQ(registered[kInputCvarCount + 2], "\"_kgui_menus\", \"1\", 3");

  // A second start-up registers again (the engine keeps its records) and lists no button twice.
  engine.commands.Clear();
  // The command list was just emptied, so finding "+forward" afterwards shows that this call
  // registers it anew. The equal pointers below show that the named button still leads to the same
  // state word.
  lib.table.hudInit();
  EXPECT_TRUE(engine.commands.Has("+forward"));
  int32_t* graph = lib.table.kbFind("in_graph");
  ASSERT_NE(graph, nullptr);
  EXPECT_EQ(lib.table.kbFind("IN_GRAPH"), graph);
}

TEST_F(InputLibrary, TheEngineFindsTheStateWordsOfTheNamedButtons) {
  EXPECT_EQ(lib.table.kbFind("in_mlook"), nullptr) << "nothing listed before start-up";
  ASSERT_TRUE(lib.Start(engine));
  int32_t* mlook = lib.table.kbFind("In_MLook");
  int32_t* jlook = lib.table.kbFind("in_jlook");
  ASSERT_NE(mlook, nullptr);
  ASSERT_NE(jlook, nullptr);
  EXPECT_NE(mlook, jlook);
  EXPECT_EQ(lib.table.kbFind("in_forward"), nullptr);
  // The trailing space makes this a different name: letter case is ignored, but the whole name has
  // to match.
  EXPECT_EQ(lib.table.kbFind("in_mlook "), nullptr);
  EXPECT_EQ(*mlook & 1, 0);
  // The pointer fetched earlier is read again after each command without a new lookup, so it must
  // point at the live state word and not at a copy.
  engine.commands.Run("+mlook 241");
  EXPECT_EQ(*mlook & 1, 1) << "the engine reads the held bit";
  engine.commands.Run("-mlook 241");
  EXPECT_EQ(*mlook & 1, 0);
  lib.table.hudShutdown();
  EXPECT_EQ(lib.table.kbFind("in_mlook"), nullptr) << "the list is freed at shutdown";
}

TEST_F(InputLibrary, MouseButtonsReachTheEngineAsKeyEvents) {
  lib.table.inMouseEvent(1);
  EXPECT_TRUE(engine.log.All().empty()) << "nothing before Initialize";
  ASSERT_TRUE(lib.Start(engine));
  // Start-up calls are already in the log; the mark limits the comparison to what the mouse events
  // add.
  size_t mark = engine.log.Mark();
  lib.table.inMouseEvent(2);
  lib.table.inMouseEvent(2);
  lib.table.inMouseEvent(16);
  // The mask is compared with the previous one. The first 2 presses 242, the second 2 changes
  // nothing, and 16 releases 242 and presses 245, in button order. There is no release of 241, so
  // the mask of 1 sent before Initialize was not remembered.
  EXPECT_EQ(engine.log.Args("keyEvent", mark), (std::vector<std::string>{"242, 1", "242, 0", "245, 1"}));
}

TEST_F(InputLibrary, CommandsBeforeInitializeLeaveTheEngineAlone) {
  MoveCommand command{};
  // 7 is a marker: an active command is normally cleared before it is filled, so the value
  // survives only if the call returns without touching the command.
  command.forwardMove = 7.0f;
  lib.table.clCreateMove(0.01f, &command, 1);
  Export<InClientLookEventFn>("IN_ClientLookEvent")(1, 1);
  EXPECT_EQ(command.forwardMove, 7.0f);
  EXPECT_TRUE(engine.log.All().empty());
}

// Scripted frames of 0.05 s, keys pressed and released between and within frames,
// a look event and a stick move. Expected lines worked out by hand:
//  1 +forward: weight 0.5 -> 200 forward.
//  2 +moveright, look (-7.5, 2) x sensitivity 3: (400, 200) scaled to length 250;
//    yaw 90 - 22.5, pitch 6.
//  3 -forward, a tap of jump: forward 0, side 400 -> 250, jump shows once.
//  4 stick 0.8: forward held by the stick, 320 with side 400 scaled to 250.
//  5 -moveright, stick back to 0: the stick lets go after the weight of 1 was read.
//  6 +left: yaw + 0.05 x 210 x 0.5 = 72.75, on the 360/65536 grid 72.74597.
//  7 -left, +duck, +moveup: up 320 x 0.5.
TEST_F(InputLibrary, AScriptedSessionGivesTheCommandsWorkedOutByHand) {
  ASSERT_TRUE(lib.Start(engine));
  engine.viewAngles[1] = 90.0f;
  CFrameDriver driver(engine, Entries());
  using S = CInputStep;
  // Each inner list is one frame and its steps run in order. A release names the same key number
  // as its press, since a release with another number would leave the button held.
  const std::vector<std::vector<CInputStep>> frames = {
      {S::Line("+forward 87")},
      {S::Line("+moveright 68"), S::Look(-7.5f, 2.0f)},
      {S::Line("-forward 87"), S::Line("+jump 32"), S::Line("-jump 32")},
      {S::Move(0.8f, 0.0f)},
      {S::Line("-moveright 68"), S::Move(0.0f, 0.0f)},
      {S::Line("+left 75")},
      {S::Line("-left 75"), S::Line("+duck 17"), S::Line("+moveup 80")},
  };
  // Each line is forward, side, up and button bits, then pitch, yaw and roll. The bits add up:
  // 1032 is 8 + 1024 for forward and moveright, and 1026 is 1024 + 2 for moveright and the tapped
  // jump.
  const std::vector<std::string> expected = {
      "200.000 0.000 0.000 8 | 0.000 90.000 0.000",    "223.607 111.803 0.000 1032 | 6.000 67.500 0.000",
      "0.000 250.000 0.000 1026 | 6.000 67.500 0.000", "156.174 195.217 0.000 1032 | 6.000 67.500 0.000",
      "250.000 0.000 0.000 0 | 6.000 67.500 0.000",    "0.000 0.000 0.000 128 | 6.000 72.746 0.000",
      "0.000 0.000 160.000 4 | 6.000 72.746 0.000",
  };
  std::vector<std::string> printed;
  for (const auto& frame : frames) {
    CDecodedMove m = driver.Frame(frame, 0.05f);
    char line[160];
    // Three decimals absorb float rounding, so the hand-worked numbers can be compared as text: a
    // yaw of 72.74597 prints as 72.746.
    std::snprintf(line, sizeof line, "%.3f %.3f %.3f %u | %.3f %.3f %.3f", m.forward, m.side, m.up, m.buttons,
                  m.angles[0], m.angles[1], m.angles[2]);
    printed.emplace_back(line);
    EXPECT_EQ(m.durationMs, 50);
  }
  // The lines are compared together after the last frame, so a failure shows the whole session;
  // each frame builds on the keys and angles left by the one before.
  EXPECT_EQ(printed, expected);
}

}  // namespace
