// Fuzzes the weapon prediction's step with records and commands of any bytes; timers must end within their floors.
//
// Input: a two-byte header, a block of the held weapon's own state, the before-record, then commands.
//   header[0]: bit 7 set keeps the record's weapon id as it came (any id); otherwise its low five bits
//              pick the held weapon, so every class is one byte away.
//   header[1]: bit 0 applies the block below to the held weapon and the player before the first command;
//              bit 1 the zoom to restore, bit 2 the latched trigger, bit 3 the armed empty trigger.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/entry_points.h"
#include "hud/hud.h"
#include "prediction/weapon_base.h"
#include "prediction/weapon_world.h"
#include "tests/quietengine/quiet_engine.h"

namespace {

// What the weapon keeps in itself between commands, beyond the engine's record.
struct ObjectState {
  float spreadFactor;
  float pistolBurstTime;
  float rifleBurstTime;
  float rifleBurstSpread;
  float recoilDecayTime;
  int32_t pistolBurstShots;
  int32_t rifleBurstShots;
  int32_t zoomToRestore;
};
static_assert(sizeof(ObjectState) == 32);

constexpr size_t kHeader = 2 + sizeof(ObjectState);
constexpr size_t kRecord = sizeof(PredictedState);
// Per command: the command, the predicting flag, the time and a byte of HUD state.
constexpr size_t kStep = sizeof(MoveCommand) + 1 + 4 + 1;

void Apply(const ObjectState& s, uint8_t flags, CBasePlayerWeapon& w) {
  w.spreadFactor = s.spreadFactor;
  w.pistolBurstTime = s.pistolBurstTime;
  w.rifleBurstTime = s.rifleBurstTime;
  w.rifleBurstSpread = s.rifleBurstSpread;
  w.recoilDecayTime = s.recoilDecayTime;
  w.pistolBurstShots = s.pistolBurstShots;
  w.rifleBurstShots = s.rifleBurstShots;
  w.triggerLatched = (flags & 4) ? 1 : 0;
  w.emptyTrigger = (flags & 8) ? 1 : 0;
  CBasePlayer& player = *LocalPlayerObject();
  player.restoreZoom = (flags & 2) ? 1 : 0;
  player.zoomToRestore = s.zoomToRestore;
}

// Without a held weapon the after-record stays as the engine handed it in.
void Check(const PredictedState& after, bool held) {
  if (!held) return;
  for (int i = 0; i < kWeaponIds; ++i) {
    const WeaponPredictionRecord& r = after.weapons[i];
    if (!WeaponById(i)) continue;
    if (!(r.primaryReady >= -1.0f) || !(r.aimBonusTimer >= -1.0f) || !(r.secondaryReady >= -0.001f) ||
        !(r.idleDue >= -0.001f) || !(r.nextReloadStep >= -0.001f))
      std::abort();
  }
  if (!(after.client.nextAttack >= -0.001f)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = [] {
    QuietEngine_Start();
    QuietEngine().localPlayer = 0;
    QuietEngine().worldAxes = true;  // the events the step plays need no real aim
    return true;
  }();
  (void)started;
  if (size < kHeader) return 0;
  const uint8_t pick = data[0], flags = data[1];
  ObjectState objects;
  std::memcpy(&objects, data + 2, sizeof objects);
  data += kHeader;
  size -= kHeader;

  static PredictedState before, after;
  std::memset(&before, 0, kRecord);
  std::memcpy(&before, data, size < kRecord ? size : kRecord);
  if (!(pick & 0x80)) before.client.weaponId = pick & 31;
  // The world is built on the first step; the held weapon's own state goes in once it exists.
  InitClientWeapons();
  if (CBasePlayerWeapon* held = WeaponById(before.client.weaponId); held && (flags & 1)) Apply(objects, flags, *held);

  size_t at = size < kRecord ? size : kRecord;
  for (int n = 0; at + kStep <= size && n < 64; ++n, at += kStep) {
    MoveCommand command;
    std::memcpy(&command, data + at, sizeof command);
    const uint8_t* tail = data + at + sizeof command;
    const int predicting = tail[0] & 1;
    float time;
    std::memcpy(&time, tail + 1, 4);
    const uint8_t hud = tail[5];
    g_client.lastFov = static_cast<float>(hud & 0x7F);
    QuietEngine().localPlayer = (hud & 0x80) ? 1 : 0;
    after = before;
    // Let the after-record differ a little, as the movement leaves it.
    after.client.health = static_cast<float>(static_cast<int8_t>(tail[0])) * 2.0f;
    HUD_PostRunCmd(&before, &after, &command, predicting, time, static_cast<uint32_t>(n) * 2654435761u);
    Check(after, WeaponById(before.client.weaponId) != nullptr);
    before = after;
  }
  return 0;
}
