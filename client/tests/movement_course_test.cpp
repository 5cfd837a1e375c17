// The movement course through the loaded library's exports and through the linked code: checked and bit-identical.
#include <cstring>
#include <fstream>

#include "core/engine/movement_records.h"
#include "prediction/move_internal.h"
#include "prediction/player_move.h"
#include "tests/course_runner.h"
#include "tests/library_fixture.h"
#include "tests/testengine/box_world_host.h"

namespace {

// Runs one course through the functions exported by the library and through those linked into the
// test, both over the test engine. Run builds a new world and player each time and lets RunCourse
// drive them with the given init and move functions, returning the recorded frames. The linked
// code keeps module state outside the world, so PlayerMove_ResetModuleState has to come before
// each linked run.
class MovementCourse : public CLibraryTest {
 protected:
  void SetUp() override {
    CLibraryTest::SetUp();
    // Has to be in place before a run, because the movement loads its materials from the engine's
    // files.
    engine.files.Add("sound/materials.txt", CourseMaterials());
  }

  // A fresh world and record over the test engine, the course run by `init` and `run`.
  std::vector<CCourseFrame> Run(CourseInitFn init, CourseMoveFn run) {
    // The frames are returned by value, so results of an earlier run outlive the world that is
    // replaced here.
    world = std::make_unique<CBoxWorld>();
    world->host = &host;
    world->time = 5.0;
    BuildCourse(*world);
    float start[3];
    CourseStart(start);
    pm = world->NewPlayer(start);
    return RunCourse(*world, *pm, init, run);
  }

  void WriteLog(const std::vector<CCourseFrame>& frames, const char* name) {
    const std::string path = testing::TempDir() + name;
    std::ofstream(path) << CourseLog(frames);
    std::printf("per-command log: %s\n", path.c_str());
  }

  CTestEngineBoxHost host{engine};
  std::unique_ptr<CBoxWorld> world;
  // Declared after world, so the player record is destroyed before the world it came from.
  std::unique_ptr<PlayerMoveState> pm;
};

TEST_F(MovementCourse, ThroughTheLibraryExports) {
  auto init = Export<CourseInitFn>("HUD_PlayerMoveInit");
  auto run = Export<CourseMoveFn>("HUD_PlayerMove");
  ASSERT_TRUE(init && run);
  // The counts below start at this mark and leave out calls made during setup.
  const size_t mark = engine.log.Mark();
  const std::vector<CCourseFrame> frames = Run(init, run);
  WriteLog(frames, "movement_course_library.log");
  CheckCourse(frames);
  // The materials came from the engine's game files and went back; sounds reached the call log.
  EXPECT_EQ(engine.log.Count("moveOps.loadFile", mark), 1);
  EXPECT_EQ(engine.log.Count("moveOps.freeFile", mark), 1);
  // The world keeps its own count of sounds; equal numbers show that as many reached the engine as
  // were played.
  EXPECT_EQ(engine.log.Count("moveOps.playSound", mark), world->soundCount);
  EXPECT_GT(world->soundCount, 10);
  // The texture lookup export answers from the same table.
  auto texture = Export<char (*)(char*)>("HUD_PlayerMoveTexture");
  // Writable arrays, because the export takes a plain char pointer and not a const one.
  char grate[] = "grate";
  char unknown[] = "NOSUCH";
  EXPECT_EQ(texture(grate), 'G');
  EXPECT_EQ(texture(unknown), 'C');
}

TEST_F(MovementCourse, LibraryAndLinkedCodeAgreeBitForBit) {
  const std::vector<CCourseFrame> library =
      Run(Export<CourseInitFn>("HUD_PlayerMoveInit"), Export<CourseMoveFn>("HUD_PlayerMove"));
  PlayerMove_ResetModuleState();
  const std::vector<CCourseFrame> linked = Run(PlayerMove_Init, PlayerMove_Run);
  PlayerMove_ResetModuleState();
  // A second linked run tells a difference between library and linked code apart from code that
  // does not repeat its own result.
  const std::vector<CCourseFrame> again = Run(PlayerMove_Init, PlayerMove_Run);
  // The loop indexes both by the library's size, so unequal lengths have to stop the test here.
  ASSERT_EQ(library.size(), linked.size());
  int differing = 0;
  for (size_t i = 0; i < library.size(); ++i) {
    // memcmp compares bits, which is stricter than ==: 0.0 and -0.0 count as different.
    const bool same = std::memcmp(library[i].origin, linked[i].origin, sizeof library[i].origin) == 0 &&
                      std::memcmp(library[i].velocity, linked[i].velocity, sizeof library[i].velocity) == 0 &&
                      std::memcmp(linked[i].origin, again[i].origin, sizeof linked[i].origin) == 0 &&
                      std::memcmp(linked[i].velocity, again[i].velocity, sizeof linked[i].velocity) == 0 &&
                      library[i].sounds == linked[i].sounds;
    // The counter rises with each mismatch, but only the first five are reported one by one.
    if (!same && differing++ < 5) ADD_FAILURE() << "command " << i << " differs";
  }
  EXPECT_EQ(differing, 0);
}

}  // namespace
