// Fuzz entry: one health, kill-feed, title or chat message of any bytes, then six seconds of HUD frames.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

#include "hud/death_notice.h"
#include "hud/hud.h"
#include "hud/hud_random.h"
#include "hud/say_text.h"
#include "hud/title_messages.h"
#include "tests/quietengine/quiet_engine.h"

namespace {

using Handler = int (*)(const char* name, int size, void* data);

struct Message {
  const char* name;
  Handler handler;
  int result;  // what the handler answers
};

CHud& H() { return g_hud; }

const Message kMessages[] = {
    {"Health", [](const char* n, int s, void* d) { return H().m_health.OnHealth(n, s, d); }, 1},
    {"Damage", [](const char* n, int s, void* d) { return H().m_health.OnDamage(n, s, d); }, 1},
    {"ScoreAttrib", [](const char* n, int s, void* d) { return H().m_health.OnScoreAttrib(n, s, d); }, 1},
    {"ClCorpse", [](const char* n, int s, void* d) { return H().m_health.OnClCorpse(n, s, d); }, 0},
    {"HealthInfo", [](const char* n, int s, void* d) { return H().m_health.OnHealthInfo(n, s, d); }, 1},
    {"Account", [](const char* n, int s, void* d) { return H().m_health.OnAccount(n, s, d); }, 1},
    {"Flashlight", [](const char* n, int s, void* d) { return H().m_flashlight.OnFlashlight(n, s, d); }, 1},
    {"FlashBat", [](const char* n, int s, void* d) { return H().m_flashlight.OnFlashBat(n, s, d); }, 1},
    {"Geiger", [](const char* n, int s, void* d) { return H().m_geiger.OnGeiger(n, s, d); }, 1},
    {"DeathMsg", [](const char* n, int s, void* d) { return H().m_deathNotice.OnDeathMsg(n, s, d); }, 1},
    {"HudText", [](const char* n, int s, void* d) { return H().m_message.OnHudText(n, s, d); }, 1},
    {"GameTitle", [](const char* n, int s, void* d) { return H().m_message.OnGameTitle(n, s, d); }, 1},
    {"HudTextPro", [](const char* n, int s, void* d) { return H().m_message.OnHudTextPro(n, s, d); }, 1},
    {"HudTextArgs", [](const char* n, int s, void* d) { return H().m_message.OnHudTextArgs(n, s, d); }, 1},
    {"SayText", [](const char* n, int s, void* d) { return H().m_sayText.OnSayText(n, s, d); }, 1},
};
constexpr size_t kMessageCount = sizeof kMessages / sizeof kMessages[0];

void StartElements() {
  static bool started = false;
  if (started) return;
  started = true;
  CHud& h = H();
  for (CHudBase* element : std::initializer_list<CHudBase*>{&h.m_health, &h.m_sayText, &h.m_geiger, &h.m_flashlight,
                                                            &h.m_message, &h.m_deathNotice}) {
    element->Init();
    element->VidInit();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietEngine_StartHud();
  StartElements();
  if (size < 1) return 0;
  CHud& h = H();
  // Every input starts from the same state, so a replay finds what the fuzzer found.
  g_client.time = 1.0f;
  h.m_health.Reset();
  h.m_message.Reset();
  h.m_sayText.OnInitHUD();
  h.m_deathNotice.OnInitHUD();
  HudRandomSeed(1);
  g_client.cvars.textMode->value = data[0] & 0x80 ? 1.0f : 0.0f;

  // The message in a buffer of exactly its size, so a read past it is caught.
  size_t n = size - 1;
  std::unique_ptr<uint8_t[]> message(new uint8_t[n ? n : 1]);
  if (n) std::memcpy(message.get(), data + 1, n);
  const Message& m = kMessages[(data[0] & 0x7F) % kMessageCount];
  if (m.handler(m.name, static_cast<int>(n), message.get()) != m.result) std::abort();
  // The same bytes as a chat line too, so the wrapping and the colour runs see any text.
  std::string text(reinterpret_cast<const char*>(data + 1), n);
  h.m_sayText.PrintLine(text.c_str(), static_cast<int>(text.size()), data[0] & 0x40 ? 2 : -1);

  for (int frame = 0; frame < 60; ++frame) {
    float t = 1.0f + 0.1f * static_cast<float>(frame);
    g_client.time = t;
    h.m_health.Draw(t);
    h.m_flashlight.Draw(t);
    h.m_geiger.Draw(t);
    h.m_message.Draw(t);
    h.m_sayText.Draw(t);
    h.m_deathNotice.Draw(t);
  }
  return 0;
}
