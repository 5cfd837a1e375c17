// The spectator HUD linked in: director messages, the spec_ commands, buttons, modes, targets and the camera spot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/view.h"
#include "hud/hud.h"
#include "hud/spectator_state.h"
#include "prediction/director_camera.h"
#include "tests/unit_fixture.h"

namespace {

// The records this suite checks are globals that outlive a test, so the fixture clears them on
// both sides of each one. The suites below are aliases of this one class, which gives each group
// of tests its own name over the same setup.
class SpectatorTest : public CUnitTest {
 protected:
  void SetUp() override {
    CUnitTest::SetUp();
    StartHud();
    // Cleared after StartHud, so a test begins with zeroed records whatever the start wrote into
    // them: mode 0, target 0, camera unchanged.
    SpectatorState = SpectatorStateRecord{};
    DirectorCamera = DirectorCameraRecord{};
  }
  void TearDown() override {
    SpectatorState = SpectatorStateRecord{};
    DirectorCamera = DirectorCameraRecord{};
    // The sound and spray tests place the last view themselves, so it is put back here to keep
    // their position out of later tests.
    LastView = LastViewRecord{};
  }

  // Hands the bytes over as the engine would. An empty builder becomes size 0 with a null pointer,
  // which the unknown-command test uses.
  void Send(const CMessageBuilder& message) {
    std::vector<uint8_t> bytes = message.Bytes();
    HUD_DirectorMessage(static_cast<int>(bytes.size()), bytes.empty() ? nullptr : bytes.data());
  }
  // A player in play whom a watch-only spectator may watch.
  void LivePlayer(int index) {
    // Position and yaw grow with the index, so a test can tell whose place the camera took: player
    // 7 stands at x 70 with yaw 35. The non-zero solidity makes the player a valid target.
    engine.SetPlayer(index, std::string("p").append(std::to_string(index)));
    EntityRecord* e = engine.Entity(index);
    e->player = 1;
    e->curState.solid = 3;
    e->origin[0] = 10.0f * index;
    e->angles[1] = 5.0f * index;
  }
  // A failed ASSERT leaves this helper but not the calling test, which goes on with its own
  // checks.
  void Run(const std::string& line) { ASSERT_TRUE(engine.commands.Run(line)) << line; }
  float Cvar(const char* name) { return engine.cvars.Float(name); }
  std::vector<std::string> Lines(const char* entry, size_t mark) { return engine.log.Args(entry, mark); }

  // A reference to the HUD's own member, so direct calls here and console commands act on the same
  // object.
  CHudSpectator& spec = g_hud.m_spectator;
};

// The call log writes string arguments in quotes; this builds the expected form.
std::string Q(const std::string& text) { return "\"" + text + "\""; }

using Director = SpectatorTest;

// A field missing from a message reads as -1, and camera fields are sent in eighths of a unit, so
// each missing one becomes -1 / 8 = -0.125. A short message is still carried out, not dropped.
TEST_F(Director, AOneByteCameraMessagePlacesTheCameraAtMinusAnEighthEverywhere) {
  // Camera messages take effect while this variable is on; the next test shows them ignored when
  // it is 0.
  engine.cvars.Set("spec_autodirector_internal", "1");
  size_t mark = engine.log.Mark();
  Send(CMessageBuilder().Byte(4));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(DirectorCamera.origin[i], -0.125f);
    EXPECT_EQ(DirectorCamera.angles[i], -0.125f);
  }
  EXPECT_EQ(DirectorCamera.changed, 1);
  EXPECT_EQ(Lines("setViewAngles", mark), std::vector<std::string>{"(-0.125 -0.125 -0.125)"});

  // Cleared by hand so that the later check proves the second message raised the flag again.
  DirectorCamera.changed = 0;
  // Three shorts for the position, then three for the angles, each divided by 8: 80 gives 10, -16
  // gives -2, 240 gives 30 and 720 gives 90.
  Send(CMessageBuilder().Byte(4).Short(80).Short(-16).Short(8).Short(240).Short(720).Short(0));
  EXPECT_EQ(DirectorCamera.origin[0], 10.0f);
  EXPECT_EQ(DirectorCamera.origin[1], -2.0f);
  EXPECT_EQ(DirectorCamera.origin[2], 1.0f);
  EXPECT_EQ(DirectorCamera.angles[0], 30.0f);
  EXPECT_EQ(DirectorCamera.angles[1], 90.0f);
  EXPECT_EQ(DirectorCamera.changed, 1);
}

TEST_F(Director, WithTheAutoDirectorOffTargetsModesAndCameraStayButTheEventIsStored) {
  engine.spectatorOnly = 1;
  LivePlayer(3);
  engine.cvars.Set("spec_autodirector_internal", "0");
  // Mode and target start at values the messages don't carry, so any write by a switched-off
  // director would show.
  SpectatorState.mode = 2;
  SpectatorState.target = 5;
  // The first short is the main target, the second the other one, and the long holds the event
  // flags. All three are kept even with the director off; just the step that changes the watched
  // target is held back.
  Send(CMessageBuilder().Byte(2).Short(3).Short(7).Long(16 | 128));
  EXPECT_EQ(spec.m_directorPrimary, 3);
  EXPECT_EQ(spec.m_directorSecondary, 7);
  EXPECT_EQ(DirectorEventFlags, 16 | 128);
  EXPECT_EQ(SpectatorState.target, 5);
  Send(CMessageBuilder().Byte(3).Byte(4));
  EXPECT_EQ(SpectatorState.mode, 2);
  Send(CMessageBuilder().Byte(4).Short(80).Short(80).Short(80).Short(0).Short(0).Short(0));
  EXPECT_EQ(DirectorCamera.changed, 0);
  EXPECT_EQ(DirectorCamera.origin[0], 0.0f);

  engine.cvars.Set("spec_autodirector_internal", "1");
  // The same message with the director on now reaches the live targets, so the variable alone made
  // the difference.
  Send(CMessageBuilder().Byte(2).Short(3).Short(7).Long(0));
  EXPECT_EQ(SpectatorState.target, 3);
  EXPECT_EQ(SpectatorState.secondTarget, 7);
  Send(CMessageBuilder().Byte(3).Byte(4));
  EXPECT_EQ(SpectatorState.mode, 4);
  // Targets outside the player range are only stored; nothing indexes with them.
  Send(CMessageBuilder().Byte(2).Short(30000).Short(-2).Long(0));
  EXPECT_EQ(SpectatorState.target, 30000);
  // No expectation follows these calls: drawing and the attack button just have to get through
  // with target 30000 and second target -2 in place.
  g_hud.Redraw(2.0f, 0);
  HUD_DrawNormalTriangles();
  Run("+attack");
}

TEST_F(Director, TitlesKeepTheirFirst127CharactersAndTheNinthReusesTheFirstRecord) {
  const std::string text(300, 'x');
  // Field order is effect, packed colour, x, y, fade in, fade out, hold time, effect time, text.
  // The numbers all differ, so two swapped fields would fail a check below.
  Send(CMessageBuilder()
           .Byte(6)
           .Byte(2)
           .Long(0x00102030)
           .Float(0.25f)
           .Float(0.5f)
           .Float(0.1f)
           .Float(0.2f)
           .Float(3.0f)
           .Float(0.05f)
           .String(text));
  const HudTitleMessage& first = spec.m_titles[0];
  EXPECT_EQ(std::string(first.text), std::string(127, 'x'));
  EXPECT_STREQ(first.name, "HUD_MESSAGE");
  EXPECT_EQ(first.effect, 2);
  // The colour is unpacked from the higher bytes down: 0x00102030 gives 0x10, 0x20, 0x30. The
  // fourth component is 255 although the top byte sent is 0.
  EXPECT_EQ(first.color1[0], 0x10);
  EXPECT_EQ(first.color1[1], 0x20);
  EXPECT_EQ(first.color1[2], 0x30);
  EXPECT_EQ(first.color1[3], 255);
  EXPECT_EQ(first.color2[2], 0x30);
  EXPECT_EQ(first.x, 0.25f);
  EXPECT_EQ(first.y, 0.5f);
  EXPECT_EQ(first.fadeIn, 0.1f);
  EXPECT_EQ(first.fadeOut, 0.2f);
  EXPECT_EQ(first.holdTime, 3.0f);
  EXPECT_EQ(first.fxTime, 0.05f);
  bool shown = false;
  // Addresses are compared, not contents: the title display holds the spectator's own record. A
  // record that is reused while still shown therefore changes what is on the screen.
  for (HudTitleMessage* slot : g_hud.m_message.m_messages) shown |= slot == &first;
  EXPECT_TRUE(shown) << "the record is handed to the title messages";

  // Seven more titles fill records 1 to 7, after which the index wraps from 8 to 0.
  for (int i = 1; i < 8; ++i) {
    CMessageBuilder title;
    title.Byte(6).Byte(0).Long(0);
    // The six floats are x, y, the two fades, the hold time and the effect time.
    for (int f = 0; f < 6; ++f) title.Float(1.0f);
    Send(title.String(std::string("t").append(std::to_string(i))));
  }
  EXPECT_EQ(spec.m_textIndex, 0);
  // A missing byte reads as 255, a missing float as -1 and a missing string as empty. The missing
  // colour reads as -1, with all bits set, so its parts are 255.
  Send(CMessageBuilder().Byte(6));  // every field missing
  EXPECT_STREQ(spec.m_titles[0].text, "");
  EXPECT_EQ(spec.m_titles[0].effect, 255);
  EXPECT_EQ(spec.m_titles[0].x, -1.0f);
  EXPECT_EQ(spec.m_titles[0].color1[0], 255);
  // The neighbouring record keeps its text, so the ninth title overwrote the first record and
  // nothing else.
  EXPECT_STREQ(spec.m_titles[1].text, "t1");
}

TEST_F(Director, SoundsPlayAtTheViewOriginUnlessTheirNameLeavesTheSoundFolder) {
  LastView.origin[0] = 1.0f;
  LastView.origin[1] = 2.0f;
  LastView.origin[2] = 3.0f;
  struct Case {
    const char* name;
    bool played;
  };
  // Names with two dots, a backslash, a colon or a leading slash are refused. The dots count
  // wherever they stand: "fine/a..b.wav" stays inside the folder and is refused all the same.
  const Case cases[] = {{"misc/cheer.wav", true}, {"../cfg/x.wav", false}, {"a\\b.wav", false},
                        {"c:/sound.wav", false},  {"/etc/x.wav", false},   {"fine/a..b.wav", false},
                        {"radio/go.wav", true}};
  for (const Case& c : cases) {
    size_t mark = engine.log.Mark();
    Send(CMessageBuilder().Byte(7).String(c.name).Float(0.7f));
    std::vector<std::string> played = Lines("eventApi.playSound", mark);
    if (c.played) {
      // The position comes from the last view and the 0.7 from the message; the remaining numbers
      // are the same for each sound.
      EXPECT_EQ(played, std::vector<std::string>{"0, (1 2 3), 4, " + Q(c.name) + ", 0.7, 0.8, 0, 100"}) << c.name;
    } else {
      EXPECT_TRUE(played.empty()) << c.name;
    }
  }
}

TEST_F(Director, ServerTextGoesToTheFilteredCommandOnlyAndUnknownCommandsAreReported) {
  size_t mark = engine.log.Mark();
  Send(CMessageBuilder().Byte(12).String("say hi"));
  // A missing string reads as empty, and the empty command is still passed on rather than skipped.
  Send(CMessageBuilder().Byte(12));
  EXPECT_EQ(Lines("filteredClientCommand", mark), (std::vector<std::string>{Q("say hi"), Q("")}));
  // Text from the server must not reach the unfiltered command or go back to the server as a
  // command.
  EXPECT_EQ(engine.log.Count("clientCommand", mark), 0);
  EXPECT_EQ(engine.log.Count("serverCommand", mark), 0);

  mark = engine.log.Mark();
  // These three commands are accepted without a developer line; the long after them is ignored
  // data.
  for (int command : {5, 8, 9}) Send(CMessageBuilder().Byte(command).Long(7));
  EXPECT_EQ(engine.log.Count("conDevPrintf", mark), 0);
  Send(CMessageBuilder().Byte(10));
  Send(CMessageBuilder().Byte(200));
  // With no bytes at all the command itself is missing and reads as 255, hence the third line
  // expected below.
  Send(CMessageBuilder());
  EXPECT_EQ(Lines("conDevPrintf", mark),
            (std::vector<std::string>{Q("CHudSpectator::DirectorMessage: unknown command 10.\n"),
                                      Q("CHudSpectator::DirectorMessage: unknown command 200.\n"),
                                      Q("CHudSpectator::DirectorMessage: unknown command 255.\n")}));
}

TEST_F(Director, TheStartCommandClearsTheTeamAndRunsInitHudAndResetHud) {
  engine.levelName = "maps/de_x.bsp";
  // A team other than 0, so that the clearing can be seen.
  SpectatorState.localTeam = 2;
  size_t mark = engine.log.Mark();
  Send(CMessageBuilder().Byte(1));
  EXPECT_EQ(SpectatorState.localTeam, 0);
  // ResetHUD's mark: the map name variables.
  std::vector<std::string> set = Lines("setCvarString", mark);
  // Searched for in the list rather than compared with it, so other variables set on the way don't
  // break the test.
  EXPECT_NE(std::find(set.begin(), set.end(), "\"dkcl_currentmap\", \"de_x\""), set.end());
  // InitHUD's: the spectator asks the server for the chase view.
  EXPECT_EQ(Lines("serverCommand", mark), std::vector<std::string>{Q("specmode 2")});
}

using SpecCommands = SpectatorTest;

TEST_F(SpecCommands, SpecModeUsageInvalidModesSameModeAndTheServersWay) {
  size_t mark = engine.log.Mark();
  Run("spec_mode");
  EXPECT_EQ(Lines("conPrintf", mark), std::vector<std::string>{Q("usage:  spec_mode <Main Mode> [<Inset Mode>]\n")});

  SpectatorState.mode = 3;
  engine.cvars.Set("spec_pip_internal", "2");
  mark = engine.log.Mark();
  Run("spec_mode 7");
  EXPECT_EQ(Lines("conPrintf", mark), std::vector<std::string>{Q("Invalid spectator mode.\n")});
  // Without a second argument the inset variable is written back with its current value, here 2,
  // and this happens even though mode 7 is refused.
  EXPECT_EQ(Lines("setCvarFloat", mark), std::vector<std::string>{"\"spec_pip_internal\", 2"});

  engine.spectatorOnly = 1;
  mark = engine.log.Mark();
  Run("spec_mode 3");
  EXPECT_EQ(SpectatorState.mode, 3);
  EXPECT_EQ(engine.log.Count("serverCommand", mark), 0);
  EXPECT_EQ(engine.log.Count("centerPrint", mark), 0) << "no announcement without a change";

  // For a normal client the server owns the mode: the command sends a request and the local mode
  // stays 3. The inset is the client's own matter and changes at once.
  engine.spectatorOnly = 0;
  mark = engine.log.Mark();
  Run("spec_mode 5 0");
  EXPECT_EQ(Lines("serverCommand", mark), std::vector<std::string>{Q("specmode 5")});
  EXPECT_EQ(SpectatorState.mode, 3);
  EXPECT_EQ(Cvar("spec_pip_internal"), 0.0f);
  mark = engine.log.Mark();
  // Three arguments are one too many, so not even the inset variable is written.
  Run("spec_mode 1 2 3");
  EXPECT_EQ(engine.log.Count("setCvarFloat", mark), 0);
}

TEST_F(SpecCommands, WatchOnlyModeChangesAreLocalAndAnnounced) {
  engine.spectatorOnly = 1;
  // The single live player, so the target search that the mode change starts can end nowhere else.
  LivePlayer(4);
  SpectatorState.mode = 1;
  size_t mark = engine.log.Mark();
  Run("spec_mode 2");
  EXPECT_EQ(SpectatorState.mode, 2);
  EXPECT_EQ(SpectatorState.target, 4) << "no target: the next live player";
  std::vector<std::string> centre = Lines("centerPrint", mark);
  ASSERT_EQ(centre.size(), 1u);
  EXPECT_NE(centre[0].find("Spec_Mode2"), std::string::npos) << centre[0];

  // The overview modes start from the layout's view.
  OverviewMapView.zoom = 2.5f;
  // Entering the mode drops the zoom of 2.5 left from before.
  Run("spec_mode 5");
  EXPECT_EQ(OverviewMapView.zoom, 1.0f);

  // The roaming camera starts behind the target.
  DirectorCamera.changed = 0;
  mark = engine.log.Mark();
  Run("spec_mode 3");
  // The changed flag and the engine's view angles are set together, so the camera and the engine's
  // idea of the view agree.
  EXPECT_EQ(DirectorCamera.changed, 1);
  EXPECT_EQ(engine.log.Count("setViewAngles", mark), 1);
}

TEST_F(SpecCommands, PictureInPictureTogglesWithTheOverviewReloaded) {
  engine.levelName = "maps/de_x.bsp";
  engine.files.Add("overviews/de_x.txt", "global { zoom 2 }");
  SpectatorState.mode = 2;
  engine.cvars.Set("spec_pip_internal", "0");
  size_t mark = engine.log.Mark();
  Run("spec_pip t");
  // What "t" turns on depends on the main view: 4 beside mode 2, and further down 1 beside mode 6.
  // Turning off gives 0 from either.
  EXPECT_EQ(Cvar("spec_pip_internal"), 4.0f);
  // No reset is sent between the mark and this check, so the command itself loads the layout.
  EXPECT_EQ(Lines("loadGameFile", mark), std::vector<std::string>{"\"overviews/de_x.txt\", 5"});
  Run("spec_pip t");
  EXPECT_EQ(Cvar("spec_pip_internal"), 0.0f);
  SpectatorState.mode = 6;
  Run("spec_pip t");
  EXPECT_EQ(Cvar("spec_pip_internal"), 1.0f);
  // A number is written as it stands, whatever the main view is.
  Run("spec_pip 3");
  EXPECT_EQ(Cvar("spec_pip_internal"), 3.0f);
  mark = engine.log.Mark();
  Run("spec_pip");
  EXPECT_EQ(Lines("conPrintf", mark), std::vector<std::string>{Q("usage:  spec_pip <0|1>\n")});
}

TEST_F(SpecCommands, TogglesPrintUsageFlipOnTAndWriteAnythingElse) {
  engine.cvars.Register("spec_menu_internal", "0", 0);
  const char* const toggles[][2] = {{"spec_autodirector", "spec_autodirector_internal"},
                                    {"spec_drawnames", "spec_drawnames_internal"},
                                    {"spec_drawcone", "spec_drawcone_internal"},
                                    {"spec_drawstatus", "spec_drawstatus_internal"},
                                    {"hud_saytext", "hud_saytext_internal"},
                                    {"spec_menu", "spec_menu_internal"}};
  // One set of rules for all the pairs of command and variable: no argument prints the usage, "t"
  // flips, anything else is stored.
  for (const auto& t : toggles) {
    size_t mark = engine.log.Mark();
    Run(t[0]);
    EXPECT_EQ(Lines("conPrintf", mark), std::vector<std::string>{Q(std::string("usage:  ") + t[0] + " <0|1>\n")});
    engine.cvars.Set(t[1], "0");
    Run(std::string(t[0]) + " t");
    EXPECT_EQ(Cvar(t[1]), 1.0f) << t[0];
    Run(std::string(t[0]) + " t");
    EXPECT_EQ(Cvar(t[1]), 0.0f) << t[0];
    // Flipping asks whether the value is non-zero, so 7 becomes 0 and not 1 - 7 = -6.
    engine.cvars.Set(t[1], "7");
    Run(std::string(t[0]) + " t");
    EXPECT_EQ(Cvar(t[1]), 0.0f) << t[0];
    // The toggle needs exactly "t". "tt" is stored as text, without a check that it is a number.
    Run(std::string(t[0]) + " tt");
    EXPECT_EQ(engine.cvars.Text(t[1]), std::string("tt")) << t[0];
  }
}

TEST_F(SpecCommands, HelpIsCentredAtAThirdOfTheScreenAndSprayingOnlyForWatchOnlyClients) {
  size_t mark = engine.log.Mark();
  Run("spec_help");
  // The key has no text: the key's name, 14 characters of 8 pixels, drawn as a console string.
  EXPECT_EQ(Lines("drawConsoleString", mark), std::vector<std::string>{"264, 160, \"Spec_Help_Text\""});

  LastView.origin[2] = 64.0f;
  LastView.angles[0] = 90.0f;  // straight down
  // A fraction below 1 means the trace hit something. The end position and entity set here are
  // what the server command must repeat, the coordinates with two decimals.
  engine.trace.fraction = 0.5f;
  engine.trace.endPos[0] = 1.5f;
  engine.trace.endPos[2] = 0.25f;
  engine.trace.hitEntity = 9;
  mark = engine.log.Mark();
  Run("spec_decal");
  // A normal client is turned away before the trace, not after it.
  EXPECT_EQ(engine.log.Count("traceLine", mark), 0);
  engine.spectatorOnly = 1;
  Run("spec_decal");
  std::vector<std::string> traces = Lines("traceLine", mark);
  ASSERT_EQ(traces.size(), 1u);
  EXPECT_NE(traces[0].find(", 0, 2, -1"), std::string::npos) << traces[0];
  EXPECT_EQ(Lines("serverCommand", mark), std::vector<std::string>{Q("drc_spray 1.50 0.00 0.25 9")});
  // A fraction of 1 means that nothing was hit, so there is no surface to spray and nothing is
  // sent.
  engine.trace.fraction = 1.0f;
  mark = engine.log.Mark();
  Run("spec_decal");
  EXPECT_EQ(engine.log.Count("serverCommand", mark), 0);
}

using SpecButtons = SpectatorTest;

TEST_F(SpecButtons, JumpCyclesTheModesOncePerFifthOfASecond) {
  engine.spectatorOnly = 1;
  LivePlayer(2);
  SpectatorState.mode = 1;
  SpectatorState.target = 2;
  // Starting from mode 1, the last step goes from 6 back to 2: the cycle itself leaves mode 1 out.
  const int cycle[] = {2, 4, 3, 5, 6, 2};
  for (int expected : cycle) {
    // Each round accepts one press, tries again 0.05 s later, and reaches the next round 0.35 s
    // after the accepted press, well past the 0.2 s limit.
    engine.time += 0.1f;
    spec.OnButtonsPressed(2);
    engine.time += 0.05f;
    spec.OnButtonsPressed(2);  // within 0.2 s: ignored
    EXPECT_EQ(SpectatorState.mode, expected);
    engine.time += 0.2f;
  }
  // A normal client leaves the jump to the server.
  engine.spectatorOnly = 0;
  // This is 0.25 s after the last accepted press, so the time limit can't be what keeps the mode
  // at 2.
  spec.OnButtonsPressed(2);
  EXPECT_EQ(SpectatorState.mode, 2);
  // Nothing while not spectating or during the intermission.
  engine.spectatorOnly = 1;
  // Moves past the time limit, so the intermission is the one reason left for ignoring the press.
  engine.time += 1.0f;
  g_hud.m_intermission = 1;
  spec.OnButtonsPressed(2);
  EXPECT_EQ(SpectatorState.mode, 2);
  // The HUD object is global, so the intermission must not be left on for later tests.
  g_hud.m_intermission = 0;
}

TEST_F(SpecButtons, AttacksCycleTargetsAndWithNoneTheCameraGoesToTheMapSpot) {
  engine.spectatorOnly = 1;
  engine.cvars.Set("spec_autodirector_internal", "1");
  SpectatorState.mode = 2;
  MapCameraSpot = MapCameraSpotRecord{{1, 2, 3}, {4, 5, 6}};
  size_t mark = engine.log.Mark();
  engine.time = 5.0f;
  spec.OnButtonsPressed(1);
  EXPECT_EQ(SpectatorState.target, 0);
  EXPECT_EQ(Lines("conDevPrintf", mark), std::vector<std::string>{Q("No observer targets.\n")});
  // The third numbers of the spot, 3 and 6, show that both its position and its angles reached the
  // camera.
  EXPECT_EQ(DirectorCamera.origin[2], 3.0f);
  EXPECT_EQ(DirectorCamera.angles[2], 6.0f);
  EXPECT_EQ(DirectorCamera.changed, 1);
  // The variable was set to 1 above, so the failed search is what switched the director off.
  EXPECT_EQ(Cvar("spec_autodirector_internal"), 0.0f);

  // One other player: both directions keep watching them. The local player never counts.
  LivePlayer(7);
  LivePlayer(1);
  engine.localPlayerIndex = 1;
  // The two attack buttons search in opposite directions; with a single candidate both come round
  // to player 7 again.
  for (int bits : {1, 2048, 1}) {
    // Half a second apart, so none of the presses falls within the 0.2 s limit.
    engine.time += 0.5f;
    spec.OnButtonsPressed(bits);
    EXPECT_EQ(SpectatorState.target, 7) << bits;
    EXPECT_EQ(DirectorCamera.origin[0], 70.0f);
  }
  // A dead or spectating player (no solidity) is skipped.
  LivePlayer(9);
  engine.Entity(9)->curState.solid = 0;
  engine.time += 0.5f;
  spec.OnButtonsPressed(2048);
  EXPECT_EQ(SpectatorState.target, 7);
  // In the roaming view the status bar and the watched player's health follow the new target.
  LivePlayer(12);
  SpectatorState.mode = 3;
  g_hud.m_time = 20.0f;
  engine.time += 0.5f;
  mark = engine.log.Mark();
  // Player 9 is still not solid and player 1 is the local one, so 12 is the one other candidate.
  spec.OnButtonsPressed(1);
  EXPECT_EQ(SpectatorState.target, 12);
  EXPECT_EQ(g_hud.m_health.m_statusPlayer, 12);
  // The HUD's own time of 20 plus 3 seconds; the engine's time plays no part in it.
  EXPECT_EQ(g_hudPlayers[12].reportedUntil, 23.0f);
  EXPECT_EQ(engine.log.Count("setViewAngles", mark), 1);

  // A normal client asks the server.
  engine.spectatorOnly = 0;
  engine.time += 0.5f;
  mark = engine.log.Mark();
  // Called directly, past the button handling and its time limit. The argument goes into the
  // server command unchanged.
  spec.CycleTarget(1);
  EXPECT_EQ(Lines("serverCommand", mark), std::vector<std::string>{Q("follownext 1")});
}

TEST_F(SpecButtons, TheFreeOverviewZoomsAndMovesWhileTheButtonsAreHeld) {
  engine.spectatorOnly = 1;
  LivePlayer(2);
  SpectatorState.mode = 5;
  SpectatorState.target = 2;
  OverviewMapView.zoom = 1.0f;
  // The press just sets a zoom speed; the drawing of each frame applies it. Five draws at 0.01
  // take the zoom from 1 to 1.05.
  spec.OnButtonsPressed(8);
  for (int i = 0; i < 5; ++i) g_hud.Redraw(1.0f + i * 0.01f, 0);
  EXPECT_NEAR(OverviewMapView.zoom, 1.05f, 1e-5f);
  spec.OnButtonsReleased(8);
  g_hud.Redraw(2.0f, 0);
  EXPECT_NEAR(OverviewMapView.zoom, 1.05f, 1e-5f);
  // The zoom stops at 3.
  spec.m_zoomSpeed = 1.0f;
  // Two draws at a speed of 1 would take 1.05 to 3.05, so the limit is what gives exactly 3.
  g_hud.Redraw(2.1f, 0);
  g_hud.Redraw(2.2f, 0);
  EXPECT_EQ(OverviewMapView.zoom, 3.0f);
  // Stopped by hand, as no button release follows to do it.
  spec.m_zoomSpeed = 0.0f;
  // Moving goes along the view's forward direction.
  engine.viewAngles[1] = 90.0f;
  engine.time += 1.0f;
  spec.OnButtonsPressed(1024);
  g_hud.Redraw(3.0f, 0);
  // With a yaw of 90 degrees forward is the y axis, so one draw moves y by 12 and leaves x at 0.
  // The comparison is approximate because the direction comes from rounded sines and cosines.
  EXPECT_NEAR(OverviewMapView.origin[1], 12.0f, 1e-4f);
  EXPECT_NEAR(OverviewMapView.origin[0], 0.0f, 1e-4f);
}

TEST_F(SpecButtons, TheAutoDirectorSwitchTellsTheServerAndSwapsTheChaseModes) {
  engine.spectatorOnly = 1;
  LivePlayer(2);
  SpectatorState.mode = 1;
  SpectatorState.target = 2;
  spec.m_lastAutoDirector = 1.0f;
  engine.cvars.Set("spec_autodirector_internal", "0");
  size_t mark = engine.log.Mark();
  // Each draw compares the variable with the value remembered from before, here 1 against 0. A
  // change is told to the server and also swaps the mode: off turns 1 into 2, on turns 2 back into
  // 1.
  g_hud.Redraw(1.0f, 0);
  EXPECT_EQ(Lines("clientCommand", mark), std::vector<std::string>{Q("spec_set_ad 0.000000")});
  EXPECT_EQ(SpectatorState.mode, 2);
  engine.cvars.Set("spec_autodirector_internal", "1");
  g_hud.Redraw(1.1f, 0);
  EXPECT_EQ(SpectatorState.mode, 1);
  mark = engine.log.Mark();
  g_hud.Redraw(1.2f, 0);
  EXPECT_EQ(engine.log.Count("clientCommand", mark), 0) << "only a change is told";
}

using SpecLevel = SpectatorTest;

TEST_F(SpecLevel, InitHudStartsTheChaseViewWithTheDirectorOnlyForWatchOnlyClients) {
  engine.cvars.Set("default_fov", "100");
  engine.spectatorOnly = 1;
  LivePlayer(3);
  engine.messages.Send("InitHUD");
  EXPECT_EQ(SpectatorState.mode, 2);
  // Player 3 could be watched, yet the start leaves the target empty.
  EXPECT_EQ(SpectatorState.target, 0);
  EXPECT_EQ(Cvar("spec_autodirector_internal"), 1.0f);
  EXPECT_EQ(Cvar("spec_pip_internal"), 0.0f);
  EXPECT_EQ(g_hud.m_fov, 100);
  engine.spectatorOnly = 0;
  engine.messages.Send("InitHUD");
  EXPECT_EQ(SpectatorState.mode, 0);
  EXPECT_EQ(Cvar("spec_autodirector_internal"), 0.0f);
  engine.demoPlayingBack = true;
  // Still a normal client, but playing a demo also turns the director on.
  engine.messages.Send("InitHUD");
  EXPECT_EQ(Cvar("spec_autodirector_internal"), 1.0f);
}

TEST_F(SpecLevel, ResetReloadsTheOverviewOnlyForANewMapAndFindsTheCameraSpot) {
  engine.levelName = "maps/de_x.bsp";
  engine.SetMapEntities(
      "{ \"classname\" \"worldspawn\" \"origin\" \"9 9 9\" }\n"
      "{ \"classname\" \"info_player_deathmatch\" \"origin\" \"1 2 3\" \"angle\" \"90\" }\n"
      "{ \"origin\" \"10 20\" \"classname\" \"info_player_start\" \"angles\" \"5 6 7\" }\n");
  size_t mark = engine.log.Mark();
  engine.messages.Send("ResetHUD");
  // The second reset finds the same map name and must not load the file again.
  engine.messages.Send("ResetHUD");
  EXPECT_EQ(Lines("loadGameFile", mark), std::vector<std::string>{"\"overviews/de_x.txt\", 5"});
  // info_player_start is asked for before info_player_deathmatch; a missing third number is 0.
  EXPECT_EQ(MapCameraSpot.origin[0], 10.0f);
  EXPECT_EQ(MapCameraSpot.origin[1], 20.0f);
  EXPECT_EQ(MapCameraSpot.origin[2], 0.0f);
  EXPECT_EQ(MapCameraSpot.angles[2], 7.0f);
  // The reset also moves the camera to the spot it found, so the view has a place before any
  // target is known.
  EXPECT_EQ(DirectorCamera.origin[0], 10.0f);
  EXPECT_EQ(DirectorCamera.changed, 1);

  engine.levelName = "de_y";  // a name without the folder
  engine.SetMapEntities("{ \"classname\" \"trigger_camera\" \"angle\" \"-1\" }");
  mark = engine.log.Mark();
  engine.messages.Send("ResetHUD");
  EXPECT_EQ(Lines("loadGameFile", mark), std::vector<std::string>{"\"overviews/de_y.txt\", 5"});
  // A single "angle" is stored as the yaw; the value -1 stands for straight up and sets the pitch
  // to -90 as well.
  EXPECT_EQ(MapCameraSpot.angles[0], -90.0f);
  EXPECT_EQ(MapCameraSpot.angles[1], -1.0f);

  // InitHUD forgets the layout, so the same map loads again; an empty name loads nothing.
  mark = engine.log.Mark();
  engine.messages.Send("InitHUD");
  // No ResetHUD was sent here, so this one load belongs to InitHUD itself.
  EXPECT_EQ(engine.log.Count("loadGameFile", mark), 1);
  engine.levelName = "";
  engine.SetMapEntities("{ \"classname\" \"nothing\" \"origin\" \"4 4 4\" }");
  mark = engine.log.Mark();
  engine.messages.Send("ResetHUD");
  EXPECT_EQ(engine.log.Count("loadGameFile", mark), 0);
  EXPECT_EQ(MapCameraSpot.origin[0], 0.0f) << "no spot: the origin";
}

TEST_F(SpecLevel, TheEntityTextReaderReportsBrokenTexts) {
  struct Case {
    const char* text;
    int found;
    const char* line;  // developer line, or null
  };
  // Class names are compared with their case, so "Info_Player_Start" isn't found, while spaces at
  // the end of a key are dropped. A closing brace before any opening one ends the search without a
  // report.
  const Case cases[] = {
      {"{ \"classname\" \"info_player_start\" }", 1, nullptr},
      {"", 0, nullptr},
      {"} {", 0, nullptr},
      {"{ \"classname\" \"other\" }", 0, nullptr},
      {"{ \"classname\" \"info_player_start\"", 0, "UTIL_FindEntityInMap: EOF without closing brace\n"},
      {"{ \"classname\" ", 0, "UTIL_FindEntityInMap: EOF without closing brace\n"},
      {"word { }", 0, "UTIL_FindEntityInMap: expected {\n"},
      {"{ \"origin\" } ", 0, "UTIL_FindEntityInMap: closing brace without data"},
      {"{ \"classname\" \"Info_Player_Start\" }", 0, nullptr},
      {"{ \"classname   \" \"info_player_start\" }", 1, nullptr},
  };
  for (const Case& c : cases) {
    engine.SetMapEntities(c.text);
    float origin[3]{}, angles[3]{};
    size_t mark = engine.log.Mark();
    EXPECT_EQ(UTIL_FindEntityInMap("info_player_start", origin, angles), c.found) << c.text;
    std::vector<std::string> lines = Lines("conDevPrintf", mark);
    if (c.line) {
      EXPECT_EQ(lines, std::vector<std::string>{Q(c.line)}) << c.text;
    } else {
      EXPECT_TRUE(lines.empty()) << c.text;
    }
  }
  // The entity text is reached through the model of entity 0, the world; without a model the
  // answer is 0, as for an empty text.
  engine.Entity(0)->model = nullptr;
  float origin[3], angles[3];
  EXPECT_EQ(UTIL_FindEntityInMap("info_player_start", origin, angles), 0);
}

TEST_F(SpecLevel, SpecHealthMessagesFillTheReportedHealth) {
  // Set before StartHud runs again, so the HUD starts with this engine version.
  engine.cvars.Set("host_ver", "4500");
  StartHud();
  SpectatorState.target = 5;
  // This message carries the health alone; the player it belongs to is the current target, 5.
  engine.messages.Send("SpecHealth", CMessageBuilder().Byte(77));
  EXPECT_EQ(g_hudPlayers[5].reportedHealth, 77);
  EXPECT_EQ(g_hud.m_health.m_statusPlayer, 5);
  // This one names its player after the health. Player 9 isn't the target, so the status bar stays
  // with 5.
  engine.messages.Send("SpecHealth2", CMessageBuilder().Byte(40).Byte(9));
  EXPECT_EQ(g_hudPlayers[9].reportedHealth, 40);
  EXPECT_EQ(g_hud.m_health.m_statusPlayer, 5);
  // Index 255 lies outside players 1 to 64, so the value 33 must not turn up in any of their
  // records.
  engine.messages.Send("SpecHealth2", CMessageBuilder().Byte(33));  // the player is missing: 255
  for (int i = 1; i <= 64; ++i) EXPECT_NE(g_hudPlayers[i].reportedHealth, 33) << i;
}

}  // namespace
