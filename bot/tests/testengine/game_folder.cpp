// The temporary game tree of a test.
#include "tests/testengine/game_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace bot::test {

GameFolder::GameFolder(const std::string& base) {
  fs::create_directories(base);
  std::string pattern = (fs::path(base) / "world-XXXXXX").string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) != nullptr) root_ = name.data();
}

GameFolder::~GameFolder() {
  Leave();
  std::error_code ec;
  if (!root_.empty()) fs::remove_all(root_, ec);
}

void GameFolder::Place(const std::string& built, const std::string& relative) const {
  fs::path target = fs::path(root_) / relative;
  fs::create_directories(target.parent_path());
  std::error_code ec;
  fs::create_hard_link(built, target, ec);
  if (ec) fs::copy_file(built, target, fs::copy_options::overwrite_existing);
}

void GameFolder::Write(const std::string& relative, const std::string& content) const {
  fs::path target = fs::path(root_) / relative;
  fs::create_directories(target.parent_path());
  std::ofstream(target, std::ios::binary) << content;
}

void GameFolder::MakeFolder(const std::string& relative) const { fs::create_directories(fs::path(root_) / relative); }

void GameFolder::Enter() {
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
