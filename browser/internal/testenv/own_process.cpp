// A test run again, alone, in a child process: posix_spawn of this binary
// with --gtest_filter naming the test and an environment mark that tells the
// child it is the one to run the body.
#include "internal/testenv/own_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Runs the calling test again in a child process and turns the child's outcome into the parent
// test's own. Both sides enter the same function: in the child the mark equals the test's name and
// the call returns false at once, while the parent spawns, waits, reads the captured output and
// records a failure, a skip or nothing. The exit status alone does not decide; the output must
// also hold gtest's result line for the test.
extern char** environ;

namespace testenv {
namespace {

// own_process_test.cpp spells this name out again, so the two have to change together.
constexpr const char* kMark = "DM_OWN_PROCESS_TEST";

// Gives "Suite.Name", the form --gtest_filter takes, or an empty string outside a running test.
std::string currentTestName() {
  const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
  return t ? std::string(t->test_suite_name()) + "." + t->name() : std::string();
}

// GTEST_SKIP returns without a value, so it cannot stand in a function that returns bool; here it
// leaves only this helper.
void skip(const std::string& why) { GTEST_SKIP() << why; }

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

bool RanInOwnProcess(std::chrono::seconds limit) {
  const std::string name = currentTestName();
  // The mark has to equal the name, not merely be set: another test that inherits it still starts
  // its own child.
  if (const char* mark = std::getenv(kMark); mark && name == mark) return false;

  // The child's output goes to a file: a pipe would stay open as long as
  // any process the test started keeps it.
  char path[] = "/tmp/dm-own-process-XXXXXX";
  const int out = ::mkstemp(path);
  if (out < 0) {
    ADD_FAILURE() << "mkstemp: " << std::strerror(errno);
    return true;
  }
  std::vector<std::string> env;
  // An inherited mark is dropped, as two entries of one name would leave it open which one getenv
  // finds. The test for '=' keeps variables that merely begin with the same text.
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, kMark, std::strlen(kMark)) != 0 || (*e)[std::strlen(kMark)] != '=') env.emplace_back(*e);
  env.push_back(std::string(kMark) + "=" + name);
  std::vector<char*> envp;
  // These pointers lead into the strings of env, which must not change until the spawn is done.
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string exe = "/proc/self/exe", filter = "--gtest_filter=" + name;
  char* argv[] = {exe.data(), filter.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_adddup2(&actions, out, 2);
  std::fflush(nullptr);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out);
  if (rc != 0) {
    ::unlink(path);
    ADD_FAILURE() << "starting the test's own process: " << std::strerror(rc);
    return true;
  }

  int status = 0;
  bool ended = false;
  const auto end = std::chrono::steady_clock::now() + limit;
  // waitpid has no time limit of its own, so the wait polls every 5 ms; ended becomes true only
  // once the child has been reaped.
  while (!(ended = ::waitpid(pid, &status, WNOHANG) == pid) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  const std::string output = slurp(path);
  ::unlink(path);

  if (!ended) {
    ADD_FAILURE() << "its own process did not end within " << limit.count() << " s and was killed:\n" << output;
  } else if (output.find("[  SKIPPED ] " + name) != std::string::npos && WIFEXITED(status) &&
             WEXITSTATUS(status) == 0) {
    skip("skipped in its own process:\n" + output);
  } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
             output.find("[       OK ] " + name) == std::string::npos) {
    // Exit code 0 can arrive here too, when the process ended without an OK line for this test.
    std::string how = WIFEXITED(status) ? "exit code " + std::to_string(WEXITSTATUS(status))
                                        : "signal " + std::to_string(WTERMSIG(status));
    ADD_FAILURE() << "in its own process (" << how << "):\n" << output;
  }
  return true;
}

}  // namespace testenv
