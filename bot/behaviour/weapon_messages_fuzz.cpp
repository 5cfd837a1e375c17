// Fuzzes the weapon messages into a bot, then its weapon choice and reload machine, with any weapon bit set.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "behaviour/bot.h"
#include "behaviour/message_dispatch.h"
#include "behaviour/roster.h"
#include "console/config.h"
#include "console/weapon_table.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "server/hooks.h"
#include "tests/testengine/fuzz_input.h"
#include "tests/testengine/quiet_engine.h"

using namespace bot;

namespace {

// The script: one operation byte, then its operands.
enum Op : uint8_t { kWeaponList, kCurWeapon, kAmmo, kOwned, kSenses, kSelect, kReload, kState, kOps };

// The quiet engine gets eight entities; only edict 1 carries the bot, so the messages and the
// owned-weapon bits below go to that one.
constexpr int kEdicts = 8;
constexpr int kWeaponListId = 64, kCurWeaponId = 65, kAmmoId = 66;

struct World {
  World() {
    q.FillMessages(kWeaponListId);
    q.FillEntities(kEdicts);
    q.globals.max_clients = 4;
    q.Take();
    // The hook table starts as a copy of the quiet one, so an entry that WriteEngineHooks does not
    // replace still has its quiet answer.
    hooks = q.table;
    WriteEngineHooks(hooks);
    FillBuiltinWeapons(config().weapons);
    config().ResetWeaponRules();
    q.edicts[1].v.flags = kFlagFakeClient;
    bot = std::make_unique<Bot>(&q.edicts[1], 3, 0, -1, 0, true);
    roster().bots.push_back(bot->node);
    roster().slots[0] = bot.get();
    // Registering through the hooked entry lets the bot's side see the names; their order matches
    // the ids 64, 65 and 66 that Send uses.
    for (const char* name : {"WeaponList", "CurWeapon", "AmmoX"}) hooks.get<EngineSlot::RegUserMsg>()(name, -1);
  }
  // This body runs before the members are destroyed, so the roster lets go of the node and the raw
  // pointer while the bot still exists.
  ~World() {
    roster().bots.unlink(bot->node);
    roster().slots[0] = nullptr;
  }
  // One whole message to the bot: the numbers as bytes (the dispatcher keeps them as written), a text first.
  void Send(int id, const char* text, const int32_t* values, int count) {
    hooks.get<EngineSlot::MessageBegin>()(kMsgOne, id, nullptr, &q.edicts[1]);
    if (text != nullptr) hooks.get<EngineSlot::WriteString>()(text);
    for (int i = 0; i < count; ++i) hooks.get<EngineSlot::WriteByte>()(values[i]);
    hooks.get<EngineSlot::MessageEnd>()();
  }
  test::QuietEngine& q = test::QuietEngine::instance();
  EngineFunctions hooks{};
  std::unique_ptr<Bot> bot;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built on the first input and kept: weapon rules and bot state left by one input are where the
  // next one starts.
  static World world;
  Bot& b = *world.bot;
  test::FuzzInput r{data, size};
  int steps = 0;
  // The counter is raised before the test, so one input runs at most 2047 operations.
  while (r.more() && ++steps < 2048) {
    // The remainder makes any byte a valid operation: 9 % 8 = 1 is kCurWeapon.
    switch (r.byte() % kOps) {
      case kWeaponList: {
        char name[24];
        size_t n = r.byte() % sizeof name;
        size_t i = 0;
        // The length is 0 to 23 and the loop stops at 23 letters, or earlier when the input ends,
        // so the terminator always has room.
        for (; i + 1 < sizeof name && i < n && r.more(); ++i) name[i] = static_cast<char>(r.byte());
        name[i] = '\0';
        int32_t values[8];
        // From none to all eight numbers, so cut-off messages are sent too; Send reads only the
        // first count values, the ones filled here.
        int count = r.byte() % 9;
        for (int k = 0; k < count; ++k) values[k] = r.int32();
        world.Send(kWeaponListId, name, values, count);
        break;
      }
      case kCurWeapon: {
        int32_t values[3] = {r.int32(), r.int32(), r.int32()};
        // All three values are read first, then the count of 0 to 3 decides how many are sent.
        world.Send(kCurWeaponId, nullptr, values, r.byte() % 4);
        break;
      }
      case kAmmo: {
        int32_t values[2] = {r.int32(), r.int32()};
        world.Send(kAmmoId, nullptr, values, r.byte() % 3);
        break;
      }
      case kOwned: world.q.edicts[1].v.weapons = r.int32(); break;
      case kSenses: b.senseFlags = r.byte(); break;
      case kSelect: b.SelectBestWeapon(); break;
      case kReload: b.CheckReload(); break;
      case kState:
        // Kept within 0 to 2 because the check after the loop traps on other values; the script
        // itself must not cause that.
        b.reloadState = r.byte() % 3;
        b.isReloading = (r.byte() & 1) != 0;
        b.lastButtons = r.int32();
        break;
      default: break;
    }
  }
  b.SelectBestWeapon();
  b.CheckReload();
  // The queries answer from inside the arrays whatever was sent.
  if (b.currentWeapon < 0 || b.currentWeapon > 31 || b.reloadState < 0 || b.reloadState > 2) __builtin_trap();
  // Two ids beyond each end of 0 to 31: those must answer -1 for reserve and 0 for clip. The other
  // queries only have to return.
  for (int id = -2; id < 34; ++id) {
    if ((id < 0 || id > 31) && (b.ReserveAmmoOf(id) != -1 || b.ClipOf(id) != 0)) __builtin_trap();
    (void)b.IsClipLow(id, 0.75f);
    (void)b.HasOtherLoadedWeapon(id);
  }
  (void)b.HasLoadedWeapon();
  (void)b.HasReserveAmmo();
  return 0;
}
