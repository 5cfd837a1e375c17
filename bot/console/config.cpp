// The configuration object: its single instance and the built-in tables it starts with.
#include "console/config.h"

namespace bot {

Config& Config::instance() {
  static Config config;
  return config;
}

Config::Config() {
  weapons.reserve(64);
  ResetWeaponRules();
  ResetDifficulty();
  ResetCustomVariables();
  ParseBlockedCommands();
}

}  // namespace bot
