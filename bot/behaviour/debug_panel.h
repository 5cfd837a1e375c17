// DebugPanel: the three-column HUD panel that shows one watched bot's senses, body, aim, chat and navigation.
#pragma once

#include <cstdint>

#include "engine/names.h"
#include "support/string.h"

namespace bot {

class Bot;
struct Edict;

// One named bit of a bit-set shown by the panel.
struct BitName {
  uint32_t bit;
  const char* name;
};

// The names of the set bits in table order, joined by the separator; emptyText when none is set.
String FormatBitNames(uint32_t bits, const BitName* table, size_t count, tstd::StringRef separator,
                      tstd::StringRef emptyText);
// The name of a heard sound's kinds: the first matching bit in the panel's order, "None" when none matches.
const char* SoundKindName(uint32_t kinds);

class DebugPanel {
 public:
  static constexpr int kSections = 8;
  static constexpr int kLines = 6;
  static DebugPanel& instance() {
    static DebugPanel panel;
    return panel;
  }
  // Recomputes the 48 lines of the bot.
  void Fill(Bot& bot);
  // Composes the three columns and sends them to the host.
  void Show(Edict* host, tstd::StringRef botName);
  // The overlay colour of tn_debug_overlay_color: three parts clamped to 0..255, else white.
  static void OverlayColor(tstd::StringRef text, uint8_t (&rgb)[3]);

  String lines[kSections][kLines];
  String columns[3];
};

}  // namespace bot
