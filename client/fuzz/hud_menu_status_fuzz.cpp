// Fuzz entry: the menu, status, money, timer and progress-bar messages on bytes of any kind, then drawn frames
// and a menu key.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/bridge.h"
#include "core/prediction_outputs.h"
#include "hud/hud.h"
#include "tests/quietengine/quiet_engine.h"

namespace {

// Must match the switch in Deliver, where cases 0 to 12 plus the default make 14; a larger count
// would only send more picks to the default.
constexpr int kMessages = 14;

// One of the messages these elements hook, by number.
int Deliver(int which, int size, void* data) {
  CHud& h = g_hud;
  const char* name = "fuzz";
  switch (which) {
    case 0: return h.m_menu.HandleShowMenuMsg(name, size, data);
    case 1: return h.m_menu.HandleKGUIMenuMsg(name, size, data);
    case 2: return h.m_menu.HandleBuyCloseMsg(name, size, data);
    case 3: return h.m_menu.HandleAllowSpecMsg(name, size, data);
    case 4: return h.m_statusIcons.OnStatusIcon(name, size, data);
    case 5: return h.m_statusBar.OnStatusText(name, size, data);
    case 6: return h.m_statusBar.OnStatusValue(name, size, data);
    case 7: return h.m_money.HandleMoneyMsg(name, size, data);
    case 8: return h.m_money.HandleBlinkAcctMsg(name, size, data);
    case 9: return h.m_timer.HandleRoundTimeMsg(name, size, data);
    case 10: return h.m_timer.HandleShowTimerMsg(name, size, data);
    case 11: return h.m_progressBar.HandleBarTimeMsg(name, size, data);
    case 12: return h.m_progressBar.HandleBarTime2Msg(name, size, data);
    default: return h.m_progressBar.HandleBotProgressMsg(name, size, data);
  }
}

}  // namespace

// The first byte is both the message number and the switches, so they vary together. With 0x21
// (33), 33 % 14 picks OnStatusText, extended menus are off, the clock starts at 11 and the bomb
// zone is on.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietEngine_StartHud();
  if (size < 1) return 0;
  // The message in a buffer of exactly its size, so a read past it is caught.
  size_t n = size - 1;
  std::unique_ptr<uint8_t[]> message(new uint8_t[n ? n : 1]);
  if (n) std::memcpy(message.get(), data + 1, n);
  CHud& h = g_hud;
  // Registered once and kept by the static; later inputs change only the value.
  static CvarRecord* extended = g_bridge.engine.registerCvar("_extended_menus", "1", 1);
  extended->value = data[0] & 0x20 ? 0.0f : 1.0f;
  h.m_menu.m_extendedMenus = extended;
  h.m_menu.OnInitHUD();
  h.m_statusIcons.Reset();
  h.m_statusBar.Reset();
  h.m_progressBar.Reset();
  // Shifted as unsigned because 1 << 31 does not fit a signed int.
  h.m_weaponBits = static_cast<int>(1u << 31);
  // Starts between 10 and 25 on each input, so the 1.2 seconds added by the frames below do not
  // pile up from run to run.
  g_client.time = 10.0f + static_cast<float>(data[0] & 0x0F);
  g_client.frameTime = 0.1;
  PredictionOutputs.inBombZone = data[0] & 1;
  // Each of these handlers must answer 1 even for a truncated or empty message; any other answer
  // ends the run as a finding.
  if (Deliver(data[0] % kMessages, static_cast<int>(n), message.get()) != 1) std::abort();

  for (int frame = 0; frame < 3; ++frame) {
    g_client.time += 0.4f;
    h.m_menu.Draw(g_client.time);
    h.m_statusIcons.Draw(g_client.time);
    h.m_statusBar.Draw(g_client.time);
    h.m_money.Draw(g_client.time);
    h.m_timer.Draw(g_client.time);
    h.m_progressBar.Draw(g_client.time);
  }
  // Tested after the frames, since the message or the drawing decides whether a menu is still up.
  // The item is 1 to 10: 33 gives 4.
  if (h.m_menu.m_menuShown) h.m_menu.ChooseItem(1 + data[0] % 10);
  return 0;
}
