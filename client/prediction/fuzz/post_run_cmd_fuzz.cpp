// Fuzzes the weapon prediction's step with records and commands of any bytes; timers must end within their floors.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/entry_points.h"
#include "hud/hud.h"
#include "prediction/fuzz/quiet_weapon_engine.h"
#include "prediction/weapon_world.h"

namespace {

constexpr size_t kRecord = sizeof(PredictedState);
// Per command: the command, the predicting flag, the time and a byte of HUD state.
constexpr size_t kStep = sizeof(MoveCommand) + 1 + 4 + 1;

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
    quiet_engine::Install();
    return true;
  }();
  (void)started;
  static PredictedState before, after;
  std::memset(&before, 0, kRecord);
  std::memcpy(&before, data, size < kRecord ? size : kRecord);
  size_t at = size < kRecord ? size : kRecord;
  for (int n = 0; at + kStep <= size && n < 64; ++n, at += kStep) {
    MoveCommand command;
    std::memcpy(&command, data + at, sizeof command);
    const uint8_t* tail = data + at + sizeof command;
    const int predicting = tail[0] & 1;
    float time;
    std::memcpy(&time, tail + 1, 4);
    const uint8_t hud = tail[5];
    g_hud.m_lastFov = static_cast<float>(hud & 0x7F);
    quiet_engine::g_hasLocalPlayer = (hud & 0x80) != 0;
    after = before;
    // Let the after-record differ a little, as the movement leaves it.
    after.client.health = static_cast<float>(static_cast<int8_t>(tail[0])) * 2.0f;
    HUD_PostRunCmd(&before, &after, &command, predicting, time, static_cast<uint32_t>(n) * 2654435761u);
    Check(after, WeaponById(before.client.weaponId) != nullptr);
    before = after;
  }
  return 0;
}
