// Launches against the tests' own engine: the exact argument list, the stop
// of the previous tree, Skyport links, errors and the one-at-a-time rule.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>

#include "internal/a2s/fake_dns.h"
#include "internal/a2s/resolver.h"
#include "internal/app/launcher/launcher.h"
#include "internal/i18n/testing.h"
#include "internal/platform/fake_engine.h"
#include "internal/platform/platform.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using namespace std::chrono_literals;
using platform::testing::FakeEngine;
using platform::testing::StartRecord;
using platform::testing::WaitUntil;

// Drives the launcher against a fake engine whose started processes each leave a start record,
// and, when they end on request, an end time. The fixture replaces the launcher's callbacks with
// recorders and a small host table, so tests compare argument lists, links and status texts. Most
// tests call the blocking Run and look at the results afterwards; the last two go through Launch
// and use a promise to hold the background task inside its lookup. Engine processes come up on
// their own time, so a test waits for the expected number of records before it reads them.
#define ASSERT_OK(expr)                              \
  do {                                               \
    const i18n::Error err_ = (expr);                 \
    ASSERT_EQ(err_, nullptr) << i18n::Message(err_); \
  } while (0)

class LaunchTest : public ::testing::Test {
 protected:
  // The locale is set before i18n is reset because the tests compare English texts such as "Game
  // launched" and the engine argument "english".
  void SetUp() override {
    ::setenv("LC_ALL", "en_US.UTF-8", 1);
    i18n::testing::Reset();
    // The recorders take the lock because Launch calls them from a background task, while Run
    // calls them on the test's own thread.
    launcher.SetStatus = [this](const std::string& s) {
      std::lock_guard lock(mu);
      statuses.push_back(s);
    };
    launcher.OpenURL = [this](const std::string& url) -> i18n::Error {
      std::lock_guard lock(mu);
      urls.push_back(url);
      return nullptr;
    };
    launcher.Lookup = [](const std::string& host) -> std::pair<std::vector<std::string>, i18n::Error> {
      if (host == "127.0.0.1" || host == "::1") return {{host}, nullptr};  // literals stand for themselves
      if (host == "game.test") return {{"10.0.0.7", "10.0.0.8"}, nullptr};
      if (host == "v6.test") return {{"2001:db8::5"}, nullptr};
      // Any other name fails, which targetAddress turns into "Could not resolve host" with the
      // name.
      return {{}, i18n::NewError("no such host")};
    };
  }

  // The method is given but has no effect here: a Mode other than "skyport" goes straight to the
  // engine start.
  launcher::Options direct(std::string params = "") const { return {"custom", "rungameid", engine.Exe(), params}; }
  // Exe and Params stay empty because the Skyport branch of run reads only the method.
  static launcher::Options skyport(std::string method) { return {"skyport", std::move(method), "", ""}; }

  // The records of the processes started by the most recent launch's root.
  std::vector<StartRecord> rootsOf(const std::vector<StartRecord>& all) const {
    // Picks by role alone, so after two launches the result holds the roots of both, and the
    // caller tells them apart by process id.
    std::vector<StartRecord> out;
    for (const auto& r : all)
      if (r.role == "root") out.push_back(r);
    return out;
  }

  bool gone(int pid) const { return !platform::ProcessAlive(pid); }

  // Starts the game without a server and waits for n processes of its tree.
  std::vector<StartRecord> launchAndWait(size_t n) {
    // n counts all records so far and not just the new ones: after a first tree of 5, the second
    // call must ask for 10. The check is an EXPECT because gtest's ASSERT macros cannot be used in
    // a function that returns a value.
    const i18n::Error err = launcher.Run(direct(), std::nullopt);
    EXPECT_EQ(err, nullptr) << i18n::Message(err);
    return engine.WaitStarts(n);
  }

  FakeEngine engine;
  launcher::Launcher launcher;
  // Covers the two vectors below. Tests that only use the blocking Run read them without it, as no
  // callback is running by then.
  std::mutex mu;
  std::vector<std::string> statuses, urls;
};

TEST_F(LaunchTest, WithoutAServerTheEngineGetsOnlyTheLanguage) {
  ASSERT_OK(launcher.Run(direct(), std::nullopt));
  auto starts = engine.WaitStarts(1);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_THAT(starts[0].args, ElementsAre("-language", "english"));
  // The launcher starts the engine in the folder of its executable, whatever the test's own
  // working folder is.
  EXPECT_EQ(starts[0].cwd, engine.GameDir());
  EXPECT_THAT(statuses, ElementsAre("Game launched"));
}

// The parameter line is split into separate arguments, while the password "a b" goes in as a
// single element and must arrive unsplit despite its space. With a server the status names its
// title instead of "Game launched".
TEST_F(LaunchTest, ParametersLanguageServerAndPasswordInThatOrder) {
  launcher::Target t{"127.0.0.1", 27015, "My Server", "a b"};
  ASSERT_OK(launcher.Run(direct("-game dunmark -console"), t));
  auto starts = engine.WaitStarts(1);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_THAT(starts[0].args, ElementsAre("-game", "dunmark", "-console", "-language", "english", "+connect",
                                          "127.0.0.1:27015", "+password", "a b"));
  EXPECT_THAT(statuses, ElementsAre("Launching: My Server"));
}

TEST_F(LaunchTest, TheServerIsJoinedByItsFirstAddress) {
  // Each tail is what the target adds after the language. IPv6 addresses must come out in
  // brackets, since "::1" and port 27018 could not be told apart in "::1:27018".
  const struct {
    launcher::Target target;
    std::vector<std::string> tail;
  } cases[] = {
      {{"game.test", 27016, "n", ""}, {"+connect", "10.0.0.7:27016"}},
      {{"v6.test", 27017, "n", ""}, {"+connect", "[2001:db8::5]:27017"}},
      {{"::1", 27018, "n", ""}, {"+connect", "[::1]:27018"}},
  };
  for (const auto& c : cases) {
    ASSERT_OK(launcher.Run(direct("-x"), c.target));
    ASSERT_TRUE(WaitUntil([&] { return engine.Starts().size() == 1; }));
    auto starts = engine.Starts();
    std::vector<std::string> want = {"-x", "-language", "english"};
    want.insert(want.end(), c.tail.begin(), c.tail.end());
    EXPECT_THAT(starts[0].args, ElementsAreArray(want)) << c.target.Host;
    // The next launch stops this one, so one engine runs at a time.
    ASSERT_OK(launcher.Run(direct("-x"), c.target));
    ASSERT_TRUE(WaitUntil([&] { return gone(starts[0].pid); }));
    // The record outlives its process. With it removed, the wait for exactly one record can only
    // be met by the second engine.
    std::filesystem::remove(engine.Folder() + "/records/" + std::to_string(starts[0].pid) + ".start");
    ASSERT_TRUE(WaitUntil([&] { return engine.Starts().size() == 1; }));
    // Ends the second engine and drops its record as well, so the next case again starts from zero
    // records.
    for (const auto& r : engine.Starts()) {
      ::kill(r.pid, SIGKILL);
      ASSERT_TRUE(WaitUntil([&] { return gone(r.pid); }));
      std::filesystem::remove(engine.Folder() + "/records/" + std::to_string(r.pid) + ".start");
    }
  }
}

// Without a lookup of its own the launcher asks the process's resolver: here
// c-ares with the hosts file and, for the rest, only the tests' own name
// server, so that nothing goes to the system's name servers.
TEST_F(LaunchTest, TheResolverAnswersLocalhostFromTheHostsFile) {
  a2s::fake::FakeDNS dns;
  a2s::AresOptions o;
  o.servers = "127.0.0.1:" + std::to_string(dns.Port());
  o.search = false;
  a2s::SetResolver(a2s::NewAresResolver(o));
  // An empty Lookup sends targetAddress to systemLookup. The resolver has to be in place before
  // Run, as the lookup happens inside it.
  launcher.Lookup = nullptr;
  ASSERT_OK(launcher.Run(direct(), launcher::Target{"localhost", 27015, "n", ""}));
  auto starts = engine.WaitStarts(1);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_THAT(starts[0].args, ElementsAre("-language", "english", "+connect", "127.0.0.1:27015"));
}

TEST_F(LaunchTest, LaunchingTwiceStopsTheFirstTreeBeforeTheSecondStarts) {
  engine.Set("FAKE_ENGINE_CHILDREN", "2");
  engine.Set("FAKE_ENGINE_GRANDCHILD", "1");
  // Five processes: the root, its two children and one grandchild under each child, 1 + 2 + 2.
  const auto first = launchAndWait(5);
  ASSERT_EQ(first.size(), 5u);
  const int firstRoot = rootsOf(first).at(0).pid;
  // Read while the root still runs. The later check compares creation times, so a new process that
  // happens to get the same id does not pass for the old root.
  const int64_t firstCreated = platform::ProcessCreationTime(firstRoot);

  const auto all = launchAndWait(10);
  ASSERT_EQ(all.size(), 10u);
  // The start of the second root is the mark that every end time of the first tree is held
  // against. Zero means that no second root was found.
  long long secondStart = 0;
  for (const auto& r : rootsOf(all))
    if (r.pid != firstRoot) secondStart = r.startMs;
  ASSERT_NE(secondStart, 0);
  // An end time shows that the process got the polite request and was not simply killed. It may
  // not be later than the second start, because launch stops the old tree and waits for it before
  // it calls StartProcess.
  for (const auto& r : first) {
    auto end = engine.EndMs(r.pid);
    ASSERT_TRUE(end.has_value()) << r.role << " " << r.pid << " was not asked to end";
    EXPECT_LE(*end, secondStart) << r.role;
    EXPECT_TRUE(gone(r.pid)) << r.role;
  }
  // Our own child is collected: not even a zombie remains.
  EXPECT_TRUE(WaitUntil([&] { return platform::ProcessCreationTime(firstRoot) != firstCreated; }));
  // The second tree runs on.
  for (const auto& r : all) {
    // Processes without an end time are those of the second tree, which nothing has asked to stop.
    if (!engine.EndMs(r.pid)) {
      EXPECT_TRUE(platform::ProcessAlive(r.pid)) << r.role;
    }
  }
}

TEST_F(LaunchTest, ATreeThatIgnoresThePoliteRequestIsForced) {
  engine.Set("FAKE_ENGINE_CHILDREN", "1");
  engine.Set("FAKE_ENGINE_IGNORE_TERM", "1");
  const auto first = launchAndWait(2);
  ASSERT_EQ(first.size(), 2u);
  // Times the whole second Run, which must sit through the full polite wait, force the tree down
  // and then start the new engine. The lower bound would fail if force were used at once, the
  // upper one if the forced end did not work promptly.
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_OK(launcher.Run(direct(), std::nullopt));
  const auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_GE(took, 4500ms) << "the polite wait comes first";
  EXPECT_LT(took, 15s);
  for (const auto& r : first) EXPECT_TRUE(gone(r.pid)) << r.role;
  // Records stay after their processes end, so two trees of two make four.
  EXPECT_EQ(engine.WaitStarts(4).size(), 4u);
}

TEST_F(LaunchTest, AGameThatRestartedItselfIsStoppedWithItsChildren) {
  engine.Set("FAKE_ENGINE_RESTART", "1");
  engine.Set("FAKE_ENGINE_CHILDREN", "1");
  ASSERT_OK(launcher.Run(direct(), std::nullopt));
  const auto first = engine.WaitStarts(3);  // root, restarted copy, its child
  ASSERT_EQ(first.size(), 3u);
  ::unsetenv("FAKE_ENGINE_RESTART");
  // The restart setting is removed first, so this launch only has to stop the old tree and does
  // not restart itself in turn. The process id the launcher remembers is that of the first root,
  // so the copy has to be found by its executable and start time.
  ASSERT_OK(launcher.Run(direct(), std::nullopt));
  for (const auto& r : first) {
    EXPECT_TRUE(WaitUntil([&] { return gone(r.pid); })) << r.role;
    // The root is left out because it handed over to its copy, so no polite end is required of it.
    // The copy and its child must have been asked.
    if (r.role != "root") {
      EXPECT_TRUE(engine.EndMs(r.pid).has_value()) << r.role;
    }
  }
}

TEST_F(LaunchTest, ProcessesTheLaunchDidNotStartAreLeftAlone) {
  // The same program started earlier by someone else, and another program
  // started after the launch.
  auto [early, err1] = platform::StartProcess(engine.Exe(), {"early"}, engine.GameDir());
  ASSERT_EQ(err1, nullptr);
  // The pause moves the creation time of the early process further back than kRootTimeTolerance
  // allows. Without it the early engine, which runs the same executable, could be counted as part
  // of the launched game.
  std::this_thread::sleep_for(1200ms);
  ASSERT_OK(launcher.Run(direct(), std::nullopt));
  auto [other, err2] = platform::StartProcess("/bin/sleep", {"30"}, "/");
  ASSERT_EQ(err2, nullptr);
  // One record is from the early engine and one from the launch; sleep runs no engine code and
  // leaves none. The second launch brings the count to three.
  ASSERT_EQ(engine.WaitStarts(2).size(), 2u);

  ASSERT_OK(launcher.Run(direct(), std::nullopt));
  ASSERT_EQ(engine.WaitStarts(3).size(), 3u);
  EXPECT_TRUE(platform::ProcessAlive(early));
  EXPECT_TRUE(platform::ProcessAlive(other));
  ::kill(other, SIGKILL);
  // The test started these two itself, so it also has to collect them; the launcher only waits for
  // the processes of its own launches.
  platform::WaitProcess(other);
  ::kill(early, SIGKILL);
  platform::WaitProcess(early);
}

TEST_F(LaunchTest, FailuresStartNothing) {
  // A path of blanks counts as unset, because it is trimmed before the check.
  i18n::Error err = launcher.Run({"custom", "", "  ", ""}, std::nullopt);
  EXPECT_EQ(i18n::Message(err), "Game path is not set");
  err = launcher.Run({"custom", "", engine.Folder() + "/missing", ""}, std::nullopt);
  EXPECT_EQ(i18n::Message(err), "Game executable not found: " + engine.Folder() + "/missing");
  err = launcher.Run(direct(), launcher::Target{"nowhere.test", 27015, "n", ""});
  EXPECT_EQ(i18n::Message(err), "Could not resolve host: nowhere.test");
  // 0 and 70000 lie just below and well above the accepted range of 1 to 65535, and run turns them
  // down before it looks at the mode.
  err = launcher.Run(direct(), launcher::Target{"127.0.0.1", 0, "n", ""});
  EXPECT_NE(err, nullptr);
  err = launcher.Run(direct(), launcher::Target{"127.0.0.1", 70000, "n", ""});
  EXPECT_NE(err, nullptr);
  // The file exists, so the path checks pass and the error has to come from the attempt to start
  // it.
  platform::testing::WriteFile(engine.GameDir() + "/not-a-program", "text", false);
  err = launcher.Run({"custom", "", engine.GameDir() + "/not-a-program", ""}, std::nullopt);
  EXPECT_NE(err, nullptr);
  // Leaves time for a process started by mistake to write its record; an immediate check could
  // miss it.
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(engine.Starts().empty());
}

TEST_F(LaunchTest, UnsafePasswordsAreRefusedInEveryModeAndStopNothing) {
  const auto first = launchAndWait(1);
  ASSERT_EQ(first.size(), 1u);
  // Covers a leading "-" or "+", a semicolon, a quote, a line break and a lone tab. The password
  // is checked in run before the mode is chosen, so neither the stop of the old game nor the
  // opener is reached.
  for (const char* pw : {"-x", "+exec evil", "a;b", "a\"b", "a\nb", "\t"}) {
    launcher::Target t{"127.0.0.1", 27015, "n", pw};
    i18n::Error err = launcher.Run(direct(), t);
    EXPECT_THAT(i18n::Message(err), HasSubstr("cannot be passed to the game")) << pw;
    EXPECT_NE(launcher.Run(skyport("connect"), t), nullptr) << pw;
  }
  EXPECT_TRUE(urls.empty());
  EXPECT_EQ(engine.Starts().size(), 1u);
  EXPECT_TRUE(platform::ProcessAlive(first[0].pid));
}

TEST_F(LaunchTest, SkyportOpensTheLinkAndStopsNothing) {
  const auto game = launchAndWait(1);
  ASSERT_EQ(game.size(), 1u);
  // Drops the "Game launched" of the direct start, so that the list below holds only the Skyport
  // launches.
  statuses.clear();

  launcher::Target t{"game.test", 27015, "Srv", "a b/c"};
  ASSERT_OK(launcher.Run(skyport("connect"), t));
  ASSERT_OK(launcher.Run(skyport("runspec"), t));
  ASSERT_OK(launcher.Run(skyport("rungameid"), std::nullopt));
  // The plain "run" form puts the password in unescaped, so this one has no space; its slash stays
  // as it is, while runspec and connect write it as %2F.
  ASSERT_OK(launcher.Run(skyport("run"), launcher::Target{"game.test", 27015, "Srv", "ab/9"}));
  EXPECT_THAT(urls, ElementsAre("skyport://connect/10.0.0.7:27015/a%20b%2Fc",
                                "skyport://run/10//+connect%2010.0.0.7:27015%20+password%20a%20b%2Fc",
                                "skyport://rungameid/10", "skyport://run/10//+connect 10.0.0.7:27015 +password ab/9"));
  EXPECT_THAT(statuses, ElementsAre("Launching: Srv", "Launching: Srv", "Game launched", "Launching: Srv"));

  // Space-separated forms cannot carry a password with a space or "%".
  urls.clear();
  for (const char* method : {"run", "rungameid"}) {
    // The third password holds a no-break space, which is two bytes in UTF-8 and is found only by
    // decoding whole characters. The literal is split because a "b" directly after \xA0 would be
    // read as another hex digit.
    for (const char* pw : {"a b", "100%",
                           "a\xC2\xA0"
                           "b"}) {
      EXPECT_NE(launcher.Run(skyport(method), launcher::Target{"game.test", 27015, "Srv", pw}), nullptr);
    }
  }
  EXPECT_TRUE(urls.empty());
  // The address is resolved before a link is built, so an unknown host fails here just as it does
  // in a direct launch.
  EXPECT_EQ(i18n::Message(launcher.Run(skyport("run"), launcher::Target{"nowhere.test", 1, "Srv", ""})),
            "Could not resolve host: nowhere.test");

  EXPECT_TRUE(platform::ProcessAlive(game[0].pid));
  EXPECT_EQ(engine.Starts().size(), 1u);
}

TEST_F(LaunchTest, SkyportWithoutAnOpenerDoesNothing) {
  launcher.OpenURL = nullptr;
  // The host is still looked up, but without an opener the launch ends with success before any
  // status is shown.
  EXPECT_EQ(launcher.Run(skyport("connect"), launcher::Target{"game.test", 27015, "Srv", "pw"}), nullptr);
  EXPECT_TRUE(statuses.empty());
}

TEST_F(LaunchTest, TheOpenersErrorIsTheLaunchsError) {
  const i18n::Error refused = i18n::NewError("no handler for skyport");
  launcher.OpenURL = [&](const std::string&) { return refused; };
  // The error must come back as the same object, not wrapped in another. The status text is set
  // only after the opener succeeds, so none appears.
  EXPECT_EQ(launcher.Run(skyport("connect"), std::nullopt), refused);
  EXPECT_TRUE(statuses.empty());
}

TEST_F(LaunchTest, OneLaunchAtATime) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> lookups{0}, successes{0}, errors{0};
  launcher.Lookup = [&](const std::string&) -> std::pair<std::vector<std::string>, i18n::Error> {
    ++lookups;
    // Holds the first launch in its lookup until the test lets go; the limit keeps a failed test
    // from blocking the task forever.
    released.wait_for(20s);
    return {{"10.0.0.9"}, nullptr};
  };
  launcher.ShowError = [&](const i18n::Error&) { ++errors; };
  launcher::Target t{"game.test", 27015, "Srv", ""};
  launcher.Launch(skyport("connect"), t, [&] { ++successes; });
  // Once the lookup has been entered, the first task is certain to be under way, so the second
  // Launch really meets a busy launcher.
  ASSERT_TRUE(WaitUntil([&] { return lookups.load() == 1; }));
  EXPECT_TRUE(launcher.Busy());
  launcher.Launch(skyport("connect"), t, [&] { ++successes; });  // dropped
  release.set_value();
  ASSERT_TRUE(WaitUntil([&] { return !launcher.Busy(); }));
  // The busy flag is cleared after onSuccess has returned, so the count is final here. A single
  // lookup shows that the second request was dropped and not queued.
  EXPECT_EQ(successes.load(), 1);
  EXPECT_EQ(lookups.load(), 1);

  // The next request is taken, and a failure reaches ShowError.
  launcher.Launch(skyport("connect"), launcher::Target{"game.test", 27015, "Srv", "-bad"}, [&] { ++successes; });
  // Waits for both, because ShowError is called while the launcher is still busy. The password
  // "-bad" is refused before the lookup, so the opener keeps its single call from the first
  // launch.
  ASSERT_TRUE(WaitUntil([&] { return errors.load() == 1 && !launcher.Busy(); }));
  EXPECT_EQ(successes.load(), 1);
  std::lock_guard lock(mu);
  EXPECT_EQ(urls.size(), 1u);
}

TEST_F(LaunchTest, APendingLaunchOutlivesItsLauncher) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // Shared with the opener by value, as are the captures of the lookup: the task runs copies of
  // both callbacks after their launcher is gone.
  auto opened = std::make_shared<std::atomic<int>>(0);
  {
    launcher::Launcher own;
    own.Lookup = [released](const std::string&) -> std::pair<std::vector<std::string>, i18n::Error> {
      released.wait_for(20s);
      return {{"10.0.0.9"}, nullptr};
    };
    own.OpenURL = [opened](const std::string&) -> i18n::Error {
      ++*opened;
      return nullptr;
    };
    own.Launch(skyport("connect"), launcher::Target{"game.test", 27015, "Srv", ""});
  }
  // Released only after the block has destroyed the launcher. The task can still finish because it
  // holds its own copies of the callbacks and a share of the launch state.
  release.set_value();
  EXPECT_TRUE(WaitUntil([&] { return opened->load() == 1; }));
}

}  // namespace
