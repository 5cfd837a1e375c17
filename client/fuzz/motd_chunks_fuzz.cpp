// Fuzz entry: a sequence of "MOTD" chunks of any bytes, assembled, shown both ways, dumped and measured.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/bridge.h"
#include "extensions/motd.h"
#include "extensions/motd_panel.h"
#include "fuzz/fuzz_engine.h"
#include "hud/hud.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzEngine_Start();
  CHudMOTD& motd = g_hud.m_motd;
  static CvarRecord* const type = g_bridge.engine.registerCvar("orza_motd_type", "0", 0);
  motd.m_type = type;
  // Every input twice: shown by the element's own lines, then by the page panel.
  for (const char* kind : {"0", "1"}) {
    SetCvarForFuzz("orza_motd_type", kind);
    Motd_Close();
    // Each chunk: a length byte (times 9, so the 2047-byte cut is reached), then that many bytes.
    size_t pos = 0;
    while (pos < size) {
      const size_t n = std::min<size_t>(static_cast<size_t>(data[pos]) * 9, size - pos - 1);
      ++pos;
      // The message in a buffer of exactly its size, so a read past it is caught.
      std::unique_ptr<uint8_t[]> message(new uint8_t[n ? n : 1]);
      if (n) std::memcpy(message.get(), data + pos, n);
      pos += n;
      if (Motd_OnMessage("MOTD", static_cast<int>(n), message.get()) != 1) std::abort();
      if (motd.m_text.size() > kMotdMaxBytes) std::abort();
      motd.Think();
    }
    if (motd.m_open && motd.m_pageKind == 1) {
      // One frame of the panel: a text version is wrapped and measured there.
      motd.m_panel->Draw();
      const std::string& text = motd.m_panel->m_text;
      Motd_DumpToConsole(text.data(), text.size(), true);
    } else if (motd.m_open) {
      Motd_DumpToConsole(motd.m_text.data(), motd.m_text.size(), false);
      if (motd.m_lineCount < 1) std::abort();
    }
  }
  Motd_Close();
  return 0;
}
