// Fuzz entry: the HUD text drawers and the key expansion on any text, with the UTF-8 switch on and off.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hud/hud.h"
#include "hud/hud_text.h"
#include "hud/text_message.h"
#include "tests/quietengine/quiet_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietEngine_StartHud();
  if (size < 1) return 0;
  uint8_t mode = data[0];
  g_hud.m_utf8Input = (mode & 1) != 0;
  g_hud.m_codePage = (mode & 6) == 2 ? 1251 : (mode & 6) == 4 ? 1252 : 0;
  g_client.cvars.colored->value = (mode & 8) ? 1.0f : 0.0f;
  float scale = (mode & 16) ? 1.5f : 0.0f;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const char* t = text.c_str();
  int end = HudDrawText(10, 10, (mode & 32) ? 0 : 300, t, 1, 2, 3, scale);
  int start = HudDrawTextRight(600, 20, (mode & 64) ? 0 : 100, t, 1, 2, 3, scale);
  // A byte of an unfinished UTF-8 sequence is measured as nothing but drawn, so x may pass a limit.
  int width = HudTextWidth(t, scale);
  if (width < 0) std::abort();
  (void)end;
  (void)start;
  char small[16];
  ExpandTextKeysInto(t, small, sizeof small);
  if (small[sizeof small - 1] != '\0') std::abort();
  const char* big = ExpandTextKeys(t);
  if (std::strlen(big) > 1023) std::abort();
  HudDrawNumber(0, 0, mode & 7, static_cast<int>(size) * 37 - 500, 1, 1, 1);
  return 0;
}
