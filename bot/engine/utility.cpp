// Game utilities: the weapon restriction's help text.
#include "engine/utility.h"

#include "console/config.h"
#include "console/convar.h"

namespace bot {

// Does nothing when the variable is not registered. The text is built whole, then moved into the
// record: two weapons a and b end it "Weapons: a, b.", an empty table "Weapons:.".
void Utility::SetRestrictedWeaponsHelp() {
  ConVarRecord* record = ConVarRegistry::instance().FindRecord("tn_restricted_weapons");
  if (record == nullptr) return;
  String help("Semicolon-separated list of weapons that bots may neither buy nor pick up. Weapons:");
  const auto& weapons = config().weapons;
  for (size_t i = 0; i < weapons.length(); ++i) {
    help.append(i == 0 ? " " : ", ");
    help.append(weapons[i].alias);
  }
  help.append(".");
  record->help = std::move(help);
}

}  // namespace bot
