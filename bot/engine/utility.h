// Utility: game utilities of the binding (the help text of the weapon restriction so far).
#pragma once

namespace bot {

class Utility {
 public:
  // Rebuilds the help text of tn_restricted_weapons from the weapon table.
  static void SetRestrictedWeaponsHelp();
};

}  // namespace bot
