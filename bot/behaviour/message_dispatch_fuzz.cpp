// Fuzzes the message dispatcher through the hooked engine entries: any messages, destinations and writes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "behaviour/bot.h"
#include "behaviour/message_dispatch.h"
#include "behaviour/roster.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "engine/round_state.h"
#include "server/hooks.h"
#include "tests/testengine/fuzz_input.h"
#include "tests/testengine/quiet_engine.h"

using namespace bot;

namespace {

// The script: one operation byte, then its operands.
enum Op : uint8_t { kBegin, kByte, kChar, kShort, kLong, kAngle, kCoord, kString, kEntity, kEnd, kRegister, kOps };

// The order matters: the World constructor registers these in sequence, and the fuzz loop computes
// a message number as 64 plus the index, so "Damage" at index 7 is sent as 71. "Unknown" must stay
// last, because the constructor does not register the last entry and kBegin gives it an arbitrary
// number.
const char* const kNames[] = {"TextMsg",     "KGUIMenu",    "ShowMenu", "WeaponList", "CurWeapon", "AmmoX",
                              "AmmoPickup",  "Damage",      "Money",    "StatusIcon", "DeathMsg",  "ScreenFade",
                              "SFTV",        "TeamInfo",    "BarTime",  "ItemStatus", "NVGToggle", "FlashBat",
                              "ScoreInfo",   "ScoreAttrib", "ResetHUD", "BotVoice",   "SendAudio", "SayText",
                              "ScreenShake", "Unknown"};
constexpr int kNameCount = sizeof kNames / sizeof kNames[0];
constexpr int kEdicts = 48;

// Built once and kept for the whole process, so roster, bot and message state carries over from
// one input to the next. The roster only borrows these bots; the unique_ptrs here own them.
struct World {
  World() {
    q.FillMessages(64);
    q.FillEntities(kEdicts);
    q.globals.max_clients = 8;
    q.Take();
    hooks = q.table;
    WriteEngineHooks(hooks);
    // Bots sit on edicts 1 to 3 and in slots 0 to 2, because FindBot looks up an entity at its
    // index minus one.
    for (int i = 1; i <= 3; ++i) {
      q.edicts[i].v.flags = kFlagFakeClient;
      bots[i - 1] = std::make_unique<Bot>(&q.edicts[i], 3, 0, -1, 0, true);
      roster().bots.push_back(bots[i - 1]->node);
      roster().slots[i - 1] = bots[i - 1].get();
    }
    for (int i = 0; i < kNameCount - 1; ++i) hooks.get<EngineSlot::RegUserMsg>()(kNames[i], -1);
  }
  // The roster's links and slots are cleared first, since the bots are destroyed only after this
  // body has run.
  ~World() {
    for (auto& b : bots) roster().bots.unlink(b->node);
    for (Bot*& s : roster().slots) s = nullptr;
  }
  test::QuietEngine& q = test::QuietEngine::instance();
  EngineFunctions hooks{};
  std::unique_ptr<Bot> bots[3];
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  EngineFunctions& h = world.hooks;
  test::FuzzInput r{data, size};
  int steps = 0;
  // The cap bounds the time one input can take, at 4095 operations.
  while (r.more() && ++steps < 4096) {
    switch (r.byte() % kOps) {
      case kBegin: {
        int name = r.byte() % kNameCount;
        int destination = r.byte() % 10;
        int target = r.byte();
        // Known names use the number the engine gave them at registration, the last entry any number.
        int number = name < kNameCount - 1 ? 64 + name : r.int32();
        // A byte of 48 or more gives a null target, and 0 gives the first edict, which holds no
        // bot here.
        Edict* to = target < kEdicts ? &world.q.edicts[target] : nullptr;
        h.get<EngineSlot::MessageBegin>()(destination, number, nullptr, to);
        break;
      }
      case kByte: h.get<EngineSlot::WriteByte>()(r.int32()); break;
      case kChar: h.get<EngineSlot::WriteChar>()(r.int32()); break;
      case kShort: h.get<EngineSlot::WriteShort>()(r.int32()); break;
      case kLong: h.get<EngineSlot::WriteLong>()(r.int32()); break;
      // Raw bits become the float, so NaN, infinities and denormals are reached too.
      case kAngle: {
        int32_t bits = r.int32();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        h.get<EngineSlot::WriteAngle>()(f);
        break;
      }
      case kCoord: {
        int32_t bits = r.int32();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        h.get<EngineSlot::WriteCoord>()(f);
        break;
      }
      case kString: {
        char text[256];
        // One byte limits the length to 255, which leaves room in the buffer for the terminator. A
        // zero byte in the input ends the text early.
        size_t n = r.byte();
        size_t i = 0;
        for (; i < n && r.more(); ++i) text[i] = static_cast<char>(r.byte());
        text[i] = '\0';
        h.get<EngineSlot::WriteString>()(text);
        break;
      }
      case kEntity: h.get<EngineSlot::WriteEntity>()(r.int32()); break;
      case kEnd: h.get<EngineSlot::MessageEnd>()(); break;
      // This may rebind any name, "Unknown" included, to any number, so a later kBegin can send a
      // number whose meaning has changed.
      case kRegister: {
        int name = r.byte() % kNameCount;
        message_ids().Register(kNames[name], r.int32());
        break;
      }
      default: break;
    }
  }
  // Ends a message the input left open, so that its arguments do not run into the next input. When
  // none is open it exercises an end without a begin.
  h.get<EngineSlot::MessageEnd>()();
  // The round and bots survive any input with their invariants.
  for (auto& b : world.bots)
    if (b->currentWeapon < 0 || b->currentWeapon > 31) __builtin_trap();
  return 0;
}
