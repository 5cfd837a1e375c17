// The engine's console commands and the arguments of the running one.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/engine/engine.h"

class CCommandRegistry {
 public:
  bool Add(const char* name, CommandHandlerFn handler);  // false for a name already taken
  bool Has(const std::string& name) const;
  // Runs one command line as the console would; false when no such command.
  bool Run(const std::string& line);
  int Argc() const { return static_cast<int>(argv_.size()); }
  const char* Argv(int index) const;  // "" past the end
  std::vector<std::string> Names() const;
  void Clear();

 private:
  std::vector<std::pair<std::string, CommandHandlerFn>> commands_;
  std::vector<std::string> argv_;
};
