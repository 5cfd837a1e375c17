// The third-person camera: its commands and variables, single player only, cursor, buttons and easing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/entry_points.h"
#include "core/spectator_state.h"
#include "core/view.h"
#include "tests/unit_fixture.h"

namespace {

// Drives the third-person camera through its console commands and cvars, with an in-memory cursor
// in place of the real one. Each CCameraTest test starts with one client, a started HUD and a
// centred cursor, then runs commands, sets cvars or moves the cursor. CAM_Think turns that input
// into ideal angles and distance and moves the offset towards them, and the test reads the result
// through Cvar, Offset or CL_IsThirdPerson. The easing function is also tested by itself, without
// the fixture.
int g_cursorX = 0, g_cursorY = 0;
std::vector<std::pair<int, int>> g_cursorSets;
void FakeGet(int* x, int* y) {
  *x = g_cursorX;
  *y = g_cursorY;
}
// Logs the move and also carries it out, so the next FakeGet sees the recentred position and the
// same movement is not counted twice.
void FakeSet(int x, int y) {
  g_cursorSets.emplace_back(x, y);
  g_cursorX = x;
  g_cursorY = y;
}
const CursorSeam kFakeCursor{FakeGet, FakeSet};

class CCameraTest : public CUnitTest {
 protected:
  void SetUp() override {
    CUnitTest::SetUp();
    engine.maxClients = 1;
    StartHud();
    Cursor_SetSeam(&kFakeCursor);
    g_cursorX = 320;
    g_cursorY = 240;  // the window centre of 640 x 480
    g_cursorSets.clear();
    // This record is global, and a spectator mode left by an earlier test would make
    // CL_IsThirdPerson report 1.
    SpectatorState = SpectatorStateRecord{};
  }
  // Detaches the fake, so later tests do not run against it.
  void TearDown() override { Cursor_SetSeam(nullptr); }

  float Cvar(const char* name) { return engine.cvars.Float(name); }
  std::vector<float> Offset() {
    float o[3];
    CL_CameraOffset(o);
    return {o[0], o[1], o[2]};
  }
};

// The names registered from the first camera name on, as many as asked.
std::vector<std::string> NamesFrom(const std::vector<std::string>& args, const std::string& first, size_t count) {
  std::vector<std::string> names;
  for (const std::string& a : args) {
    // Each logged argument string starts with a quoted name. For "snapto" in quotes the closing
    // quote is at index 7, which gives a length of 6.
    const std::string name = a.substr(1, a.find('"', 1) - 1);
    // Skips entries only until the first name is found; after that the list is no longer empty and
    // entries are taken in order.
    if (names.empty() && name != first) continue;
    if (names.size() < count) names.push_back(name);
  }
  return names;
}

TEST_F(CCameraTest, RegistersNineteenCommandsThenTwelveVariablesInOrder) {
  EXPECT_EQ(NamesFrom(engine.log.Args("addCommand"), "+campitchup", 19),
            (std::vector<std::string>{"+campitchup", "-campitchup", "+campitchdown", "-campitchdown", "+camyawleft",
                                      "-camyawleft", "+camyawright", "-camyawright", "+camin", "-camin", "+camout",
                                      "-camout", "thirdperson", "firstperson", "+cammousemove", "-cammousemove",
                                      "+camdistance", "-camdistance", "snapto"}));
  EXPECT_EQ(NamesFrom(engine.log.Args("registerCvar"), "cam_command", 12),
            (std::vector<std::string>{"cam_command", "cam_snapto", "cam_idealyaw", "cam_idealpitch", "cam_idealdist",
                                      "cam_contain", "c_maxpitch", "c_minpitch", "c_maxyaw", "c_minyaw",
                                      "c_maxdistance", "c_mindistance"}));
  EXPECT_EQ(engine.cvars.Text("cam_idealyaw"), std::string("90"));
  EXPECT_EQ(engine.cvars.Text("c_minyaw"), std::string("-135.0"));
  // The variables come right after the last command: nothing between the last addCommand and cam_command.
  size_t snap = 0, cam = 0;
  const std::vector<CCall>& all = engine.log.All();
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i].entry == "addCommand" && all[i].args == "\"snapto\"") snap = i;
    if (all[i].entry == "registerCvar" && all[i].args.rfind("\"cam_command\"", 0) == 0) cam = i;
  }
  // If neither entry had been logged, both indexes would still be 0 and the comparison of 0 with 1
  // would fail.
  EXPECT_EQ(cam, snap + 1);
}

// With eight clients both the command and cam_command are ignored, and the cvar keeps its value.
// With one client the offset starts from the view angles at distance 30.
TEST_F(CCameraTest, ThirdPersonOnlyInSinglePlayer) {
  engine.maxClients = 8;
  engine.cvars.SetFloat("cam_command", 1.0f);
  ASSERT_TRUE(engine.commands.Run("thirdperson"));
  CAM_Think();
  EXPECT_EQ(CL_IsThirdPerson(), 0);
  EXPECT_EQ(Cvar("cam_command"), 1.0f);  // untouched

  engine.maxClients = 1;
  engine.viewAngles[0] = 10.0f;
  engine.viewAngles[1] = 200.0f;
  ASSERT_TRUE(engine.commands.Run("thirdperson"));
  EXPECT_EQ(CL_IsThirdPerson(), 1);
  EXPECT_EQ(Offset(), (std::vector<float>{10.0f, 200.0f, 30.0f}));
  // The 1 left over from the multiplayer part is cleared by the command itself, before any
  // CAM_Think.
  EXPECT_EQ(Cvar("cam_command"), 0.0f);

  // cam_command is a one-time request: 2 leaves third person, 1 enters it, and the value returns
  // to 0 once handled.
  engine.cvars.SetFloat("cam_command", 2.0f);
  CAM_Think();
  EXPECT_EQ(CL_IsThirdPerson(), 0);
  EXPECT_EQ(Cvar("cam_command"), 0.0f);
  engine.cvars.SetFloat("cam_command", 1.0f);
  CAM_Think();
  EXPECT_EQ(CL_IsThirdPerson(), 1);
  ASSERT_TRUE(engine.commands.Run("firstperson"));
  EXPECT_EQ(CL_IsThirdPerson(), 0);
}

// The thirdperson command is not run here, so the 1 comes from spectating alone. It needs both an
// active mode and the local player as the target.
TEST_F(CCameraTest, SpectatingOneselfReportsThirdPerson) {
  engine.localPlayerIndex = 3;
  SpectatorState.mode = 4;
  SpectatorState.target = 3;
  EXPECT_EQ(CL_IsThirdPerson(), 1);
  SpectatorState.target = 2;
  EXPECT_EQ(CL_IsThirdPerson(), 0);
  SpectatorState.mode = 0;
  SpectatorState.target = 3;
  EXPECT_EQ(CL_IsThirdPerson(), 0);
}

TEST_F(CCameraTest, CamInBelowThirtySnapsToTheClosestView) {
  ASSERT_TRUE(engine.commands.Run("thirdperson"));
  // One pass moves the distance by 1, as the step from 30 to 31 below shows. From 30.5 that gives
  // 29.5, which is under 30, so the distance is held at 30 and pitch and yaw are zeroed.
  engine.cvars.SetFloat("cam_idealdist", 30.5f);
  engine.cvars.SetFloat("cam_idealpitch", 20.0f);
  ASSERT_TRUE(engine.commands.Run("+camin"));
  CAM_Think();
  EXPECT_EQ(Cvar("cam_idealdist"), 30.0f);
  EXPECT_EQ(Cvar("cam_idealpitch"), 0.0f);
  EXPECT_EQ(Cvar("cam_idealyaw"), 0.0f);
  ASSERT_TRUE(engine.commands.Run("-camin"));
  ASSERT_TRUE(engine.commands.Run("+camout"));
  ASSERT_TRUE(engine.commands.Run("+campitchup"));
  ASSERT_TRUE(engine.commands.Run("+campitchdown"));  // read only while pitch up has no weight
  ASSERT_TRUE(engine.commands.Run("+camyawright"));
  CAM_Think();
  EXPECT_EQ(Cvar("cam_idealdist"), 31.0f);
  EXPECT_EQ(Cvar("cam_idealpitch"), 2.5f);
  EXPECT_EQ(Cvar("cam_idealyaw"), 2.5f);
}

TEST_F(CCameraTest, TheCursorTurnsTheCameraAndReturnsToTheCentre) {
  ASSERT_TRUE(engine.commands.Run("thirdperson"));
  ASSERT_TRUE(engine.commands.Run("+cammousemove"));
  // Rows build on each other: each starts from the yaw and pitch the row before it left, beginning
  // at 90 and 0. In the fourth row pitch 10 - 25 is held at 0, and in the fifth yaw 92 + 125 is
  // held at 135.
  struct Row {
    int dx, dy;
    float yaw, pitch;
  } rows[] = {
      {10, 0, 92.5f, 0.0f},    // 10 / 2 x 0.5
      {-3, 0, 92.0f, 0.0f},    // 3 / 2 truncates to 1
      {0, 40, 92.0f, 10.0f},   // pitch grows downwards
      {0, -100, 92.0f, 0.0f},  // limited by c_minpitch
      {500, 0, 135.0f, 0.0f},  // limited by c_maxyaw
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.dx << ", " << row.dy);
    g_cursorX = 320 + row.dx;
    g_cursorY = 240 + row.dy;
    g_cursorSets.clear();
    CAM_Think();
    EXPECT_EQ(Cvar("cam_idealyaw"), row.yaw);
    EXPECT_EQ(Cvar("cam_idealpitch"), row.pitch);
    // The cursor is put back exactly once per pass.
    EXPECT_EQ(g_cursorSets, (std::vector<std::pair<int, int>>{{320, 240}}));
  }
  ASSERT_TRUE(engine.commands.Run("-cammousemove"));
  g_cursorX = 400;
  CAM_Think();
  EXPECT_EQ(Cvar("cam_idealyaw"), 135.0f);
}

TEST_F(CCameraTest, DistanceModeMovesTheCameraInAndOut) {
  ASSERT_TRUE(engine.commands.Run("+camdistance"));  // third person off: cleared, nothing read
  ASSERT_TRUE(engine.commands.Run("thirdperson"));
  // Distance mode uses the whole cursor offset, without the halving seen when turning. The later
  // move of -200 gives 74 - 100, which is below the minimum.
  g_cursorY = 260;
  ASSERT_TRUE(engine.commands.Run("+camdistance"));
  CAM_Think();
  EXPECT_EQ(Cvar("cam_idealdist"), 74.0f);  // 64 + 20 x 0.5
  EXPECT_EQ(Cvar("cam_idealyaw"), 90.0f);   // no turning in distance mode
  g_cursorY = 240 - 200;
  CAM_Think();
  EXPECT_EQ(Cvar("cam_idealdist"), 30.0f);  // limited by c_mindistance
  ASSERT_TRUE(engine.commands.Run("-camdistance"));
  g_cursorY = 400;
  CAM_Think();
  EXPECT_EQ(Cvar("cam_idealdist"), 30.0f);
}

TEST_F(CCameraTest, TheOffsetEasesAQuarterOfTheWayAndSnapsWithinADegree) {
  ASSERT_TRUE(engine.commands.Run("thirdperson"));  // offset (0, 0, 30)
  engine.viewAngles[1] = 20.0f;
  std::vector<float> yaws;
  // The goal is view yaw 20 plus ideal yaw 90. The limit of 40 passes ends the loop if the offset
  // never lands on 110 exactly; the gap is about 0.83 after 17 passes, so the 18th should snap.
  for (int i = 0; i < 40 && (yaws.empty() || yaws.back() != 110.0f); ++i) {
    CAM_Think();
    yaws.push_back(Offset()[1]);
  }
  EXPECT_FLOAT_EQ(yaws[0], 27.5f);    // a quarter of 110
  EXPECT_FLOAT_EQ(yaws[1], 48.125f);  // a quarter of the 82.5 left
  EXPECT_EQ(yaws.back(), 110.0f);
  // The value before the last was still short of the goal by at most one degree, which shows that
  // the final step was a snap and not another quarter.
  EXPECT_GT(110.0f - yaws[yaws.size() - 2], 0.0f);
  EXPECT_LE(110.0f - yaws[yaws.size() - 2], 1.0f);
  EXPECT_EQ(Offset()[2], 64.0f);

  ASSERT_TRUE(engine.commands.Run("snapto"));
  EXPECT_EQ(Cvar("cam_snapto"), 1.0f);
  // With cam_snapto on, one pass covers the whole way from 110 to 100 + 90; easing would have
  // stopped at 130.
  engine.viewAngles[1] = 100.0f;
  CAM_Think();
  EXPECT_EQ(Offset()[1], 190.0f);
  ASSERT_TRUE(engine.commands.Run("snapto"));
  EXPECT_EQ(Cvar("cam_snapto"), 0.0f);
}

// From 350 to 10 the short way is +20, and a quarter of it gives 355. From 359.5 to 360.2 the gap
// is under a degree, so the result is the goal itself, wrapped to 0.2. An equal pair is still
// wrapped: -4 becomes 356.
TEST(CameraEase, TakesTheShortWayAndStaysInRange) {
  struct Row {
    float current, goal, result;
  } rows[] = {
      {0.0f, 100.0f, 25.0f}, {100.0f, 0.0f, 75.0f}, {350.0f, 10.0f, 355.0f}, {10.0f, 350.0f, 5.0f},
      {10.0f, 10.5f, 10.5f}, {5.0f, 5.0f, 5.0f},    {-4.0f, -4.0f, 356.0f},  {359.5f, 360.2f, 0.2f},
  };
  for (const Row& row : rows) EXPECT_NEAR(CAM_EaseAngle(row.current, row.goal), row.result, 1e-4f) << row.current;
}

}  // namespace
