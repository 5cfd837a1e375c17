// Which processes make up the previous game, over made-up process lists.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/app/launcher/internal.h"

namespace {

using platform::ProcessInfo;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr int64_t kStart = 1'700'000'000'000;  // the launch's start, ms
const std::string kGame = "/games/dunmark/engine";

ProcessInfo proc(platform::Pid pid, platform::Pid ppid, int64_t created, std::string exe = "/bin/other",
                 bool own = true) {
  return ProcessInfo{pid, ppid, created, std::move(exe), own};
}

std::vector<platform::Pid> ids(const std::vector<ProcessInfo>& procs, platform::Pid root = 100,
                               int64_t rootTime = kStart + 20) {
  return launcher::gameProcessIDs(procs, kGame, root, rootTime, kStart);
}

TEST(GameProcessIDs, TheRootAndEverythingBelowIt) {
  const std::vector<ProcessInfo> procs = {
      proc(1, 0, kStart - 100000),       // init: far too old
      proc(100, 1, kStart + 20, kGame),  // the game
      proc(101, 100, kStart + 30),       // its helper
      proc(102, 101, kStart + 40),       // the helper's child
      proc(200, 1, kStart + 50),         // unrelated
  };
  EXPECT_THAT(ids(procs), ElementsAre(100, 101, 102));
}

TEST(GameProcessIDs, ARestartedGameIsFoundByItsExecutable) {
  const std::vector<ProcessInfo> procs = {
      proc(300, 1, kStart + 900, kGame),  // the game started itself again; the root is gone
      proc(301, 300, kStart + 950), proc(302, 1, kStart + 960, "/games/dunmark/engine2"),  // another program
      proc(303, 1, kStart + 970, "/GAMES/dunmark/engine"),                                 // paths compare exactly
  };
  EXPECT_THAT(ids(procs), ElementsAre(300, 301));
}

TEST(GameProcessIDs, AnIdReusedByAnotherProcessIsLeftAloneWithItsChildren) {
  const std::vector<ProcessInfo> procs = {
      proc(100, 1, kStart + 5000),    // carries the game's id, created later
      proc(101, 100, kStart + 5100),  // its child
  };
  EXPECT_THAT(ids(procs), IsEmpty());
  // Without a known root time the id is taken as the game's.
  EXPECT_THAT(ids(procs, 100, 0), ElementsAre(100, 101));
}

TEST(GameProcessIDs, OlderOtherUsersAndYoungerThanParentAreIgnored) {
  const std::vector<ProcessInfo> procs = {
      proc(100, 1, kStart + 20, kGame),
      proc(101, 100, kStart - 1001),                 // before the tolerance
      proc(102, 100, kStart - 999),                  // within it, but older than its parent
      proc(103, 100, kStart + 30, "/bin/x", false),  // another user's
      proc(104, 1, kStart + 40, kGame, false),       // another user's copy of the game
      proc(105, 100, 0),                             // creation time unknown
      proc(106, 100, kStart + 20),                   // same millisecond as its parent
  };
  EXPECT_THAT(ids(procs), ElementsAre(100, 106));
}

TEST(GameProcessIDs, ParentsListedAfterTheirChildrenStillCount) {
  const std::vector<ProcessInfo> procs = {
      proc(502, 501, kStart + 70),
      proc(501, 500, kStart + 60),
      proc(500, 1, kStart + 50, kGame),
  };
  EXPECT_THAT(ids(procs, 100, kStart + 20), ElementsAre(502, 501, 500));
}

TEST(GameProcessIDs, NothingListedNothingStopped) {
  EXPECT_THAT(ids({}), IsEmpty());
  EXPECT_THAT(launcher::alivePIDs({}), IsEmpty());
  EXPECT_TRUE(launcher::waitGone({}, std::chrono::milliseconds(0)));
  EXPECT_EQ(launcher::terminate({}, kGame), nullptr);
}

}  // namespace
