// The filter in front of the HUD's interface sounds: the chat beep and the clicks of the numbered menu.
#include "extensions/sound_block.h"

#include <strings.h>

#include "core/bridge.h"
#include "extensions/ext_lookup.h"
#include "hud/hud.h"

namespace {
// A click comes with the key that closes the menu, so the filter covers a
// short while after the last frame the menu was seen open.
constexpr float kClickWindow = 0.5f;
float g_lastMenuOpen = -100.0f;
CvarRecord* g_blockUi = nullptr;  // orza_sound_block_ui
}  // namespace

void SoundBlock_RegisterCvar() {
  g_blockUi = Engine().registerCvar("orza_sound_block_ui", "1", kExtCvarFlags);
  g_lastMenuOpen = -100.0f;
}

void SoundBlock_NoteMenu() {
  if (g_hud.m_menu.m_menuShown) g_lastMenuOpen = g_client.time;
}

void SoundBlock_FilterUiSound(const char* sound, float volume) {
  if (!sound) return;
  if (g_blockUi && g_blockUi->value != 0.0f) {
    if (strcasecmp(sound, "misc/talk.wav") == 0) return;
    if (strncasecmp(sound, "common/wpn_", 11) == 0 &&
        (g_hud.m_menu.m_menuShown || g_client.time - g_lastMenuOpen <= kClickWindow))
      return;
  }
  Engine().playSoundByName(sound, volume);
}
