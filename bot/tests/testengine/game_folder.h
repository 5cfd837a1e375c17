// GameFolder: a temporary working folder laid out as the engine's game tree, removed again at the end.
#pragma once

#include <string>

#include "tests/testengine/server_test_engine.h"

namespace bot::test {

class BOT_TEST_EXPORT GameFolder {
 public:
  // A new empty folder below base.
  explicit GameFolder(const std::string& base);
  ~GameFolder();
  GameFolder(const GameFolder&) = delete;
  GameFolder& operator=(const GameFolder&) = delete;

  const std::string& root() const { return root_; }
  std::string Path(const std::string& relative) const { return root_ + "/" + relative; }
  // Puts a built file at a path below the root (a hard link where it can, else a copy).
  void Place(const std::string& built, const std::string& relative) const;
  void Write(const std::string& relative, const std::string& content) const;
  void MakeFolder(const std::string& relative) const;
  // The engine's working folder is the root while entered.
  void Enter();
  void Leave();

 private:
  std::string root_;
  std::string previous_;  // working folder before Enter
  bool entered_ = false;
};

}  // namespace bot::test
