// The temporary game tree of a test.
#include "tests/testengine/game_folder.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace bot::test {

namespace {

// Folders of test processes that ended without cleaning up (a death test's
// child ends by abort): their process is gone.
void SweepAbandoned(const std::string& base) {
  std::error_code ec;
  // With the error code, a base that cannot be opened gives an empty loop instead of an exception.
  for (const fs::directory_entry& entry : fs::directory_iterator(base, ec)) {
    std::string name = entry.path().filename().string();
    if (name.rfind("world-", 0) != 0) continue;
    // Parsing stops at the dash after the number: "world-1234-ab12cd" gives 1234.
    long pid = std::strtol(name.c_str() + 6, nullptr, 10);
    // Zero and negative values would make kill address process groups instead of one process.
    if (pid <= 0 || pid == static_cast<long>(getpid())) continue;
    // Signal 0 only asks whether the process exists; a refusal for lack of rights means it is
    // alive, so just ESRCH removes the folder.
    if (kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH) fs::remove_all(entry.path(), ec);
  }
}

}  // namespace

GameFolder::GameFolder(const std::string& base) {
  fs::create_directories(base);
  SweepAbandoned(base);
  std::string pattern = (fs::path(base) / ("world-" + std::to_string(getpid()) + "-XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkdtemp replaces the X's in place, hence the writable, zero-terminated copy. On failure root_
  // stays empty and the destructor removes nothing.
  if (mkdtemp(name.data()) != nullptr) root_ = name.data();
}

GameFolder::~GameFolder() {
  // Step out first, so the process is not left working in a deleted folder.
  Leave();
  std::error_code ec;
  if (!root_.empty()) fs::remove_all(root_, ec);
}

void GameFolder::Place(const std::string& built, const std::string& relative) const {
  fs::path target = fs::path(root_) / relative;
  fs::create_directories(target.parent_path());
  std::error_code ec;
  fs::create_hard_link(built, target, ec);
  // A link fails across file systems or when the target exists; the copy covers both.
  if (ec) fs::copy_file(built, target, fs::copy_options::overwrite_existing);
}

void GameFolder::Write(const std::string& relative, const std::string& content) const {
  fs::path target = fs::path(root_) / relative;
  fs::create_directories(target.parent_path());
  std::ofstream(target, std::ios::binary) << content;
}

void GameFolder::MakeFolder(const std::string& relative) const { fs::create_directories(fs::path(root_) / relative); }

void GameFolder::Enter() {
  // A second Enter would otherwise store the root itself as the folder to return to.
  if (entered_) return;
  previous_ = fs::current_path().string();
  fs::current_path(root_);
  entered_ = true;
}

void GameFolder::Leave() {
  if (!entered_) return;
  std::error_code ec;
  fs::current_path(previous_, ec);
  entered_ = false;
}

}  // namespace bot::test
