// Fuzz entry: one weapon, ammunition, pickup, night-vision or secondary-ammunition message of any bytes, then a drawn
// frame of those elements, a slot command and the attack that confirms it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/bridge.h"
#include "core/spectator_state.h"
#include "hud/hud.h"
#include "tests/quietengine/quiet_engine.h"

namespace {

const char* const kMessages[] = {"CurWeapon", "WeaponList", "AmmoPickup", "WeapPickup", "ItemPickup",  "HideWeapon",
                                 "AmmoX",     "Crosshair",  "Brass",      "SecAmmoVal", "SecAmmoIcon", "NVGToggle"};
constexpr size_t kMessageCount = sizeof kMessages / sizeof kMessages[0];
const char* const kSlots[] = {"slot1", "slot2", "slot3", "slot4", "slot5", "slot6", "slot7", "invnext", "invprev"};

int Send(const char* name, const uint8_t* bytes, size_t size) {
  UserMessageHandlerFn handler = QuietEngine().Message(name);
  if (!handler) std::abort();
  // In a buffer of exactly its size, so a read past it is caught.
  std::unique_ptr<uint8_t[]> message(new uint8_t[size ? size : 1]);
  if (size) std::memcpy(message.get(), bytes, size);
  return handler(name, static_cast<int>(size), message.get());
}

// Two weapons every input starts from: a rifle in column 0 and a knife in column 2.
void AnnounceBaseline() {
  static const uint8_t kRifle[] = {'w', 'e', 'a', 'p', 'o',  'n',  '_', 'a', 'k', '4',
                                   '7', 0,   2,   90,  0xFF, 0xFF, 0,   1,   28,  0};
  static const uint8_t kKnife[] = {'w', 'e', 'a',  'p',  'o',  'n',  '_', 'k', 'n', 'i', 'f',
                                   'e', 0,   0xFF, 0xFF, 0xFF, 0xFF, 2,   0,   29,  0};
  if (Send("WeaponList", kRifle, sizeof kRifle) != 1 || Send("WeaponList", kKnife, sizeof kKnife) != 1) std::abort();
}

void DrawFrame(CHud& h, float time) {
  g_client.time = time;
  h.m_sniperScope.Draw(time);
  if (h.m_nvg.m_iFlags & kHudDraw) h.m_nvg.Draw(time);
  h.m_ammo.Draw(time);
  if (h.m_ammoSecondary.m_iFlags & kHudDraw) h.m_ammoSecondary.Draw(time);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietEngine_StartHud();
  CHud& h = g_hud;
  static bool started = false;
  if (!started) {
    started = true;
    g_bridge.buildNumber = 4500;  // the scope joins; the custom crosshair may be switched on below
    h.m_sniperScope.Init();
    h.m_nvg.Init();
    h.m_ammo.Init();
    h.m_ammoSecondary.Init();
    h.m_ammo.VidInit();
    h.m_sniperScope.VidInit();
  }
  if (size < 1) return 0;
  const uint8_t pick = data[0];

  // Every input from the same start: no records, selection, history, light or values.
  std::memset(g_weaponRegistry.weapons, 0, sizeof g_weaponRegistry.weapons);
  h.m_ammo.Reset();
  h.m_ammo.m_currentWeapon = nullptr;
  h.m_nvg.Reset();
  h.m_ammoSecondary.Reset();
  for (int32_t& v : h.m_ammoSecondary.m_values) v = -1;
  h.m_ammoSecondary.m_iFlags = 0;
  h.m_keyBits = 0;
  SpectatorState.mode = 4;  // in the eye of player 1, so the crosshair is drawn
  SpectatorState.target = 1;
  AnnounceBaseline();
  h.m_weaponBits = static_cast<int>((1u << 31) | (1u << 28) | (1u << 29));
  h.m_ammo.Think();

  const char* name = kMessages[(pick & 0x0F) % kMessageCount];  // the high bits pick the frame's switches
  const int result = Send(name, data + 1, size - 1);
  const bool mayRefuse = std::strcmp(name, "WeaponList") == 0 || std::strcmp(name, "CurWeapon") == 0;
  if (result != 1 && !(mayRefuse && result == 0)) std::abort();

  g_client.fov = pick & 0x10 ? 40 : 90;
  QuietEngine().Cvar("xhair_enable", pick & 0x20 ? "1" : "0");
  QuietEngine().Cvar("xhair_pad", pick & 0x40 ? "2" : "0");
  // Whatever weapons the message announced are held too.
  h.m_weaponBits = static_cast<int>((1u << 31) | ((pick & 0x80) ? 0x7FFFFFFFu : (1u << 28) | (1u << 29)));
  h.m_ammo.Think();
  DrawFrame(h, 2.0f);
  CommandHandlerFn slot = QuietEngine().Command(kSlots[(pick >> 4) % (sizeof kSlots / sizeof kSlots[0])]);
  if (!slot) std::abort();
  slot();
  DrawFrame(h, 3.0f);
  h.m_keyBits |= 1;
  h.m_ammo.Think();
  DrawFrame(h, 9.0f);
  return 0;
}
