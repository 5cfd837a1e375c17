// Fuzz entry: the TextMsg, scoreboard, train and armour handlers on messages of any bytes, then a drawn board.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "hud/hud.h"
#include "tests/quietengine/quiet_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietEngine_StartHud();
  if (size < 1) return 0;
  // The message in a buffer of exactly its size, so a read past it is caught.
  size_t n = size - 1;
  std::unique_ptr<uint8_t[]> message(new uint8_t[n ? n : 1]);
  if (n) std::memcpy(message.get(), data + 1, n);
  int length = static_cast<int>(n);
  CHud& h = g_hud;
  int result = 0;
  switch (data[0] % 7) {
    case 0: result = h.m_textMessage.OnTextMsg("TextMsg", length, message.get()); break;
    case 1: result = h.m_scoreboard.HandleScoreInfoMsg("ScoreInfo", length, message.get()); break;
    case 2: result = h.m_scoreboard.HandleTeamInfoMsg("TeamInfo", length, message.get()); break;
    case 3: result = h.m_scoreboard.HandleTeamScoreMsg("TeamScore", length, message.get()); break;
    case 4: result = h.m_train.OnTrain("Train", length, message.get()); break;
    case 5: result = h.m_battery.OnBattery("Battery", length, message.get()); break;
    default: result = h.m_battery.OnArmorType("ArmorType", length, message.get()); break;
  }
  if (result != 1) std::abort();
  h.m_gameMode = data[0] & 8 ? 1 : 0;
  h.m_scoreboard.m_keyHeld = 1;
  h.m_scoreboard.VidInit();
  h.m_scoreboard.Draw(1.0f);
  h.m_weaponBits = static_cast<int>(1u << 31);
  h.m_battery.Draw(1.0f);
  h.m_train.Draw(1.0f);
  return 0;
}
