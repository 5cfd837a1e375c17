// Utility: game utilities of the binding (the help text of the weapon restriction, the host's greeting state).
#pragma once

namespace bot {

class Utility {
 public:
  // Rebuilds the help text of tn_restricted_weapons from the weapon table.
  static void SetRestrictedWeaponsHelp();
  // The listen-server host's greeting step, each slow frame.
  static void Greet() {}

  static inline bool greeting_pending = false;
  static inline float greeting_time = -1.0f;
};

}  // namespace bot
