// The engine's console commands.
#include "tests/testengine/commands.h"

#include <strings.h>

#include "tests/testengine/tokens.h"

// Keeps name and handler pairs in the order they were added and runs one command line at a time.
// Run splits the line into tokens, finds the handler by the first token without regard to case,
// and keeps the tokens in argv_ while the handler runs. Add refuses a null name, a null handler or
// a taken name.
bool CCommandRegistry::Add(const char* name, CommandHandlerFn handler) {
  if (!name || !handler || Has(name)) return false;
  commands_.emplace_back(name, handler);
  return true;
}

bool CCommandRegistry::Has(const std::string& name) const {
  for (const auto& c : commands_) {
    if (strcasecmp(c.first.c_str(), name.c_str()) == 0) return true;
  }
  return false;
}

bool CCommandRegistry::Run(const std::string& line) {
  std::vector<std::string> argv;
  char token[kTokenSize];
  const char* rest = line.c_str();
  while ((rest = EngineParseToken(rest, token)) != nullptr) argv.emplace_back(token);
  if (argv.empty()) return false;
  for (const auto& c : commands_) {
    if (strcasecmp(c.first.c_str(), argv[0].c_str()) != 0) continue;
    // Stored before the call because handlers take no arguments and read them through Argc and
    // Argv.
    argv_ = std::move(argv);
    c.second();
    argv_.clear();
    return true;
  }
  return false;
}

const char* CCommandRegistry::Argv(int index) const {
  return index >= 0 && index < Argc() ? argv_[static_cast<size_t>(index)].c_str() : "";
}

std::vector<std::string> CCommandRegistry::Names() const {
  std::vector<std::string> names;
  for (const auto& c : commands_) names.push_back(c.first);
  return names;
}

void CCommandRegistry::Clear() {
  commands_.clear();
  argv_.clear();
}
