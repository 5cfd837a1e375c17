// Fuzzes the restriction texts and the money through the restriction test and one whole buy chain of a bot.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "behaviour/bot.h"
#include "behaviour/roster.h"
#include "console/config.h"
#include "console/weapon_table.h"
#include "engine/convar.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "engine/game_flags.h"
#include "graph/graph.h"
#include "tests/testengine/fuzz_input.h"
#include "tests/testengine/quiet_engine.h"

using namespace bot;

namespace {

constexpr int kEdicts = 8;
// AmxString returns pointers into these strings, so they are assigned before the restriction test
// runs and stay unchanged while it does.
std::string g_amx_weapons, g_amx_equipment;

const char* AmxString(const char* name) {
  if (std::strcmp(name, "amx_restrweapons") == 0) return g_amx_weapons.c_str();
  if (std::strcmp(name, "amx_restrequipammo") == 0) return g_amx_equipment.c_str();
  // Other variables read as null, which also runs the path for a missing string.
  return nullptr;
}
const char* NoString(EngineString) { return ""; }

// Built once and shared by all inputs, so whatever an input changes must be set again at the start
// of the next. The engine slots and weapon table are filled before the bot is created.
struct World {
  World() {
    test::QuietEngine& q = test::QuietEngine::instance();
    q.FillEntities(kEdicts);
    q.table.set<EngineSlot::CvarGetString>(&AmxString);
    q.table.set<EngineSlot::StringFromOffset>(&NoString);
    q.globals.max_clients = 4;
    q.globals.time = 10.0f;
    q.Take();
    FillBuiltinWeapons(config().weapons);
    config().ResetWeaponRules();
    restricted.name = "tn_restricted_weapons";
    restricted.text = "";
    // Binding hands over the record's address, so the record is a member and lives as long as the
    // static World.
    cv("restricted_weapons").bind(&restricted);
    q.edicts[1].v.flags = kFlagFakeClient;
    bot = std::make_unique<Bot>(&q.edicts[1], 3, 0, -1, 0, true);
  }
  EngineVariableRecord restricted{};
  std::unique_ptr<Bot> bot;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  test::FuzzInput r{data, size};
  // The order of these reads is the input format; changing it gives saved inputs another meaning.
  int32_t money = r.int32();
  uint8_t choice = r.byte();
  uint8_t weapons = r.byte();
  std::string restricted = r.text();
  g_amx_weapons = r.text();
  g_amx_equipment = r.text();
  // Points into a local string, so the text is set back to a literal before returning; the record
  // outlives this call.
  world.restricted.text = restricted.c_str();
  game().flags.assign(((choice & 1) != 0 ? static_cast<uint32_t>(GameFlag::Metamod) : 0u) |
                      ((choice & 2) != 0 ? static_cast<uint32_t>(GameFlag::Legacy) : 0u));
  game().map_flags = ((choice & 4) != 0 ? MapVip : 0u) | ((choice & 8) != 0 ? MapBomb : 0u);

  // Runs past both ends of the valid ids 0 to 31. The answers are ignored, as only a crash matters
  // here.
  for (int32_t id = -2; id < 40; ++id) (void)IsWeaponRestricted(id);

  Bot& b = *world.bot;
  // The choice byte is shared out by bits, some used twice. 0x5A sets Legacy and MapBomb, gives
  // personality 5 % 3 = 2 and team 1.
  b.personality = (choice >> 4) % 3;
  b.team = (choice >> 6) & 1;
  b.money = money;
  b.inBuyZone = true;
  // The knife is always owned; two input bits add one secondary and one primary, so the chain
  // meets bots with and without each.
  b.entityVars->weapons = (1 << 29) | (weapons & 1 ? 1 << 17 : 0) | (weapons & 2 ? 1 << 28 : 0);
  b.buyState = 0;
  b.fastBuy = true;
  b.buyingDone = false;
  b.messageQueue.clear();
  // One whole chain, every step due at once.
  for (int step = 0; step < 7; ++step) {
    b.BuyItems();
    // Buying never spends money on its own; the game tells the bot what it has left.
    if (b.money != money) __builtin_trap();
    // Each step must queue exactly one message, even when it finds nothing to buy, and seven steps
    // must end in state 7.
    if (b.messageQueue.length() != static_cast<size_t>(step + 1)) __builtin_trap();
  }
  if (b.buyState != 7) __builtin_trap();
  const Config& c = config();
  const WeaponInfo* w = b.PickPrimaryWeapon(c.weaponPrefsNormal, c.weapons, 0);
  // A pick is either null or a row of the table itself, so its address must lie between the first
  // and last rows.
  if (w != nullptr && (w < &c.weapons[0] || w > &c.weapons[c.weapons.length() - 1])) __builtin_trap();
  if (w != nullptr && IsWeaponRestricted(w->id)) __builtin_trap();
  w = b.PickSecondaryWeapon(c.weaponPrefsCareful, c.weapons);
  if (w != nullptr && (w->buy_group != 1 || IsWeaponRestricted(w->id))) __builtin_trap();
  b.lastBuyTime.clear();
  b.RebuyInBuyZone();
  // Cleared first, so that the check below proves this call set it, whichever way the method
  // returned.
  b.donationChecked = false;
  b.DonatePrimaryWeapon();
  if (!b.donationChecked) __builtin_trap();
  world.restricted.text = "";
  return 0;
}
