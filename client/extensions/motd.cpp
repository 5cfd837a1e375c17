// The message-of-the-day element: chunk assembly, the text box, the cache copy, the dump and the menus around the page.
#include "extensions/motd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/bridge.h"
#include "core/load_order.h"
#include "core/player_records.h"
#include "extensions/ext_lookup.h"
#include "extensions/game_menu_ext.h"
#include "extensions/text_ext.h"
#include "hud/hud.h"
#include "hud/hud_text.h"

namespace {

constexpr int kPageDrawnBit = 2;
constexpr int kLineHeight = 13;
constexpr size_t kChunkMax = 2047;
constexpr size_t kDumpMax = 65536;
constexpr size_t kDumpLine = 900;

struct MotdModule {
  // Level name when the first chunk arrived. Think compares it with the current one and closes the
  // page after a change of level.
  char level[64]{};
  // Once a chunk is dropped for size the rest of that message goes too, so no
  // later short chunk is spliced in after a gap.
  bool droppingRest = false;
  // Menu id held back until no page is visible, 0 when none. Motd_MenuFrame shows it again.
  int deferredId = 0;
  bool reshowing = false;
  // Set when a menu is requested while a page is visible. It keeps Motd_MenuFrame from closing
  // that menu, and the next Motd_AfterOpen clears it.
  bool requestedDuringPage = false;
  bool hadTeam = false;
  int lastTeamId = 0;
  // Id of the team menu closed because the scoreboard key is down, 0 when none. Releasing the key
  // brings it back.
  int pushedId = 0;
  // Time of the last team menu request. The start value lies far enough back that Motd_AfterOpen
  // never counts it as recent.
  float requestTime = -1000.0f;
};
MotdModule g_module;

std::tm SystemLocalTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}
MotdClockFn g_clock = SystemLocalTime;

float Now() { return Engine().clientTime ? Engine().clientTime() : 0.0f; }

const char* LevelName() {
  const char* level = Engine().levelName ? Engine().levelName() : nullptr;
  return level ? level : "";
}

bool LocalHasTeam() {
  const EntityRecord* local = Engine().localPlayer ? Engine().localPlayer() : nullptr;
  if (!local || local->index < 1 || local->index > 64) return false;
  const HudPlayerRecord* record = HudPlayer(local->index);
  return record && (record->teamNumber == 1 || record->teamNumber == 2);
}

bool CvarSet(const CvarRecord* cvar) { return cvar && cvar->value != 0.0f; }

// Motd_DeferMenu returns at once while the flag is set, so a menu being put back is neither
// deferred again nor recorded as a new request.
void Reshow(int id) {
  g_module.reshowing = true;
  g_hud.m_menu.ShowMenuById(id);
  g_module.reshowing = false;
}

void CloseRequestedMenu() {
  if (GameMenu_EngineMenusInUse()) {
    if (g_bridge.gameMenu) g_bridge.gameMenu->Close();
  } else {
    g_hud.m_menu.Close();
  }
}

// Counts newlines plus one, so empty text is one line of length 0, and "ab\ncdef\n" gives 3 lines
// with a longest of 4 bytes.
void MeasureLines(const std::string& text, int& lines, int& longest) {
  lines = 1;
  longest = 0;
  size_t start = 0;
  while (true) {
    const size_t nl = text.find('\n', start);
    const size_t end = nl == std::string::npos ? text.size() : nl;
    longest = std::max(longest, static_cast<int>(std::min<size_t>(end - start, 1 << 30)));
    if (nl == std::string::npos) break;
    ++lines;
    start = nl + 1;
  }
}

}  // namespace

CHudMOTD g_motd DM_LOAD_ORDER(DM_ORDER_MOTD);

CHudMOTD::CHudMOTD() : m_panel(std::make_unique<MotdPanel>()) {}

CHudMOTD::~CHudMOTD() = default;

int CHudMOTD::Init() {
  m_bits = 0;
  g_hud.RegisterElement(this);
  Engine().hookUserMessage("MOTD", Motd_OnMessage);
  m_hideMotd = Engine().registerCvar("cl_hide_motd", "0", 1);
  m_type = Engine().registerCvar("orza_motd_type", "1", kExtCvarFlags);
  m_save = Engine().registerCvar("orza_motd_save", "0", kExtCvarFlags);
  m_panel->RegisterCvars();
  Motd_Close();
  // The draw flag is not set here. Motd_OnMessage adds it when a page opens and Motd_Close takes
  // it away, while thinking goes on without a page because deferred menus depend on it.
  m_iFlags |= kHudThink | kHudIntermission;
  return 1;
}

int CHudMOTD::Draw(float) {
  // Cleared on each call and set again only when something is painted, so the bit tells whether
  // the last Draw showed the page, not whether it is open.
  m_bits &= ~kPageDrawnBit;
  if (!m_open) return 1;
  if (CvarSet(m_hideMotd)) {
    Motd_Close();
    return 1;
  }
  // The page stays open with its text and scroll position and is only left unpainted while the
  // scoreboard is held.
  if (GameMenu_ScoreboardHeld()) return 1;
  m_bits |= kPageDrawnBit;
  if (m_pageKind == 1) m_panel->Draw();
  else DrawTextBox();
  return 1;
}

void CHudMOTD::DrawTextBox() {
  const int W = g_client.screenInfo.width;
  const int H = g_client.screenInfo.height;
  const int c = Glyphs_HudCharWidth('M', g_client.screenInfo.charWidths['M']);
  const int L = m_lineCount;
  // Width is estimated as if each byte were an 'M', in 64 bits so a huge line cannot overflow.
  // With W 640 and c 8, 40 bytes give x 160 and r 480, while 100 bytes are clamped to x 30 and r
  // 610.
  const long long textWidth = static_cast<long long>(c) * m_longestLine;
  const int x = static_cast<int>(std::max<long long>(30, (W - textWidth) / 2));
  const int r = static_cast<int>(std::min<long long>(x + textWidth, W - 30));
  int h = kLineHeight * L;
  int t = (H - h) / 2;
  int y = t;
  // Text taller than H - 100 scrolls. Past either end, a third of the overshoot is taken back per
  // frame, so the text eases into place. With H 480 and h 520, y -160 ends the text at 360, 20
  // short of 380, and m_scroll grows by about 6.7 for the next frame.
  if (h > H - 100) {
    float s = m_scroll;
    y = static_cast<int>(std::trunc(s + 37.0f));
    if (y > 34) s -= static_cast<float>(y - 34) / 3.0f;
    if (h + y < H - 100) s += static_cast<float>(H - h - y - 100) / 3.0f;
    m_scroll = s;
    h = H - 100;
    t = 30;
  }
  const EngineFuncTable& e = Engine();
  e.fillRectBlend(x - 5, t - 5, r - x + 10, h + 10, 0, 0, 0, 153);
  e.fillRect(x - 4, t - 5, r - x + 9, 1, 255, 140, 0, 255);
  e.fillRect(x - 5, t - 5, 1, h + 9, 255, 140, 0, 255);
  e.fillRect(r + 4, t - 4, 1, h + 9, 255, 140, 0, 255);
  e.fillRect(x - 5, t + h + 4, r - x + 9, 1, 255, 140, 0, 255);
  const MotdColor color = MotdPanel_ConsoleColor();
  std::string line;
  size_t start = 0;
  // The comparison includes the end of the text, so the empty line after a final newline is walked
  // too, matching the count from MeasureLines.
  while (start <= m_text.size()) {
    if (y > H - 20) break;
    size_t nl = m_text.find('\n', start);
    if (nl == std::string::npos) nl = m_text.size();
    // Only whole rows inside the box are drawn. Rows scrolled above it still advance y, which
    // keeps the later ones in position.
    if (y > 30 && y + kLineHeight <= t + h) {
      line.assign(m_text, start, nl - start);
      HudDrawText(x, y, r, line.c_str(), color.r, color.g, color.b, 0.0f);
    }
    y += kLineHeight;
    start = nl + 1;
  }
}

void CHudMOTD::Think() {
  if ((m_open || m_receiving) && g_module.level[0]) {
    const char* level = LevelName();
    // The stored name may be cut to 63 characters, so only that many are compared. Otherwise a
    // longer level name would look like a change on each frame.
    if (level[0] && std::strncmp(level, g_module.level, sizeof g_module.level - 1) != 0) Motd_Close();
  }
  Motd_MenuFrame();
  // Runs after Motd_MenuFrame so that the cursor follows the scoreboard state worked out in this
  // same frame.
  m_panel->UpdateCursor(m_open && m_pageKind == 1 && !GameMenu_ScoreboardHeld() ? 1 : 0);
}

// Drops all menu bookkeeping, first closing a team menu that is still recorded, so that nothing
// deferred earlier is shown after the reset.
void CHudMOTD::OnInitHUD() {
  MotdModule& m = g_module;
  if (m.lastTeamId || m.pushedId) {
    if (!GameMenu_EngineMenusInUse()) g_hud.m_menu.Close();
    else if (g_bridge.gameMenu) g_bridge.gameMenu->Close();
    if (m.pushedId) g_motd.m_scoreboardHeld = false;
  }
  m.requestTime = -1000.0f;
  m.deferredId = 0;
  m.reshowing = false;
  m.requestedDuringPage = false;
  m.hadTeam = false;
  m.lastTeamId = 0;
  m.pushedId = 0;
}

void CHudMOTD::Shutdown() { m_panel->Shutdown(); }

int Motd_OnMessage(const char*, int size, void* data) {
  CHudMOTD& motd = g_motd;
  if (motd.m_open) Motd_Close();
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  const size_t count = size > 0 && bytes ? static_cast<size_t>(size) : 0;
  // The first byte is a flag: nonzero marks the final chunk. A message with no bytes also counts
  // as final, so it ends the assembly.
  const bool last = count == 0 || bytes[0] != 0;
  size_t length = 0;
  if (count > 1) {
    const unsigned char* text = bytes + 1;
    const size_t limit = std::min(count - 1, kChunkMax);
    while (length < limit && text[length] != 0 && text[length] != 255) ++length;
  }
  // The page kind is fixed by the first chunk, so changing the cvar halfway through a message does
  // not affect it.
  if (!motd.m_receiving) {
    motd.m_pageKind = CvarSet(motd.m_type) ? 1 : 0;
    motd.m_receiving = true;
    motd.m_tooLarge = false;
    g_module.droppingRest = false;
    motd.m_text.clear();
    std::snprintf(g_module.level, sizeof g_module.level, "%s", LevelName());
  }
  motd.m_lastChunkTime = Now();
  // A chunk that would pass the limit is dropped whole, not trimmed. The text already gathered is
  // kept and still shown.
  if (g_module.droppingRest || motd.m_text.size() + length > kMotdMaxBytes) {
    motd.m_tooLarge = true;
    g_module.droppingRest = true;
  } else if (length > 0) {
    motd.m_text.append(reinterpret_cast<const char*>(bytes + 1), length);
  }
  if (!last) return 1;
  motd.m_receiving = false;
  if (motd.m_tooLarge) ExtLog_Print(0, "^5MOTD ^8| ^3larger than ^3%d MB^8, the rest is dropped^7\n", 4);
  // Dump and save come before the hide check because Motd_Close empties m_text. A hidden message
  // is therefore still printed and cached.
  if (ExtLog_DebugLevel() > 2) Motd_DumpToConsole(motd.m_text.data(), motd.m_text.size(), motd.m_pageKind == 1);
  if (CvarSet(motd.m_save)) Motd_SaveToCache(motd.m_text);
  if (CvarSet(motd.m_hideMotd)) {
    Motd_Close();
    return 1;
  }
  if (motd.m_pageKind == 1) {
    motd.m_panel->Open(motd.m_text);
    motd.m_text.clear();
    motd.m_text.shrink_to_fit();
    motd.m_iFlags |= kHudDraw;
    motd.m_open = 1;
    motd.m_shown = 1;
    Motd_AfterOpen();
  } else if (Motd_PrepareText()) {
    motd.m_iFlags |= kHudDraw;
    motd.m_open = 1;
    motd.m_shown = 1;
    Motd_AfterOpen();
  } else {
    Motd_Close();
  }
  return 1;
}

bool Motd_PrepareText() {
  CHudMOTD& motd = g_motd;
  // The search is exact and case-sensitive. A match in text mode makes Motd_OnMessage close the
  // message instead of showing raw markup.
  if (motd.m_text.find("<!DOCTYPE HTML>") != std::string::npos) return false;
  MeasureLines(motd.m_text, motd.m_lineCount, motd.m_longestLine);
  return true;
}

// Resets both an open page and a half-received one. The deferred menu id is left alone on purpose
// of order: Motd_MenuFrame shows that menu once the page is no longer visible.
void Motd_Close() {
  CHudMOTD& motd = g_motd;
  motd.m_iFlags &= ~kHudDraw;
  motd.m_text.clear();
  motd.m_text.shrink_to_fit();
  motd.m_lineCount = 0;
  motd.m_longestLine = 0;
  motd.m_open = 0;
  motd.m_shown = 0;
  motd.m_receiving = false;
  motd.m_tooLarge = false;
  g_module.droppingRest = false;
  motd.m_pageKind = 0;
  motd.m_scroll = 0.0f;
  motd.m_panel->Reset();
}

bool Motd_IsVisible() {
  const CHudMOTD& motd = g_motd;
  if (motd.m_open) return true;
  // A message still arriving counts as visible, so menus wait for it. Three seconds without a
  // chunk end that, and a stalled transfer cannot hold a menu back for good.
  return motd.m_receiving && Now() - motd.m_lastChunkTime < 3.0f;
}

void Motd_DumpToConsole(const char* text, size_t length, bool html) {
  ExtLog_Print(0, "^5MOTD ^8---- ^2from the server^8: ^3%d ^8bytes, ^3%s ^8mode ----^7\n",
               static_cast<int>(std::min<size_t>(length, 1u << 30)), html ? "HTML" : "text");
  const size_t shown = std::min(length, kDumpMax);
  char line[kDumpLine + 1];
  size_t pos = 0;
  while (pos < shown) {
    // Each pass prints up to a newline or at most 900 bytes, which is what the line buffer holds
    // besides its terminator. A longer line continues on the next pass with nothing skipped.
    const size_t avail = std::min(shown - pos, kDumpLine);
    const void* nlp = std::memchr(text + pos, '\n', avail);
    size_t take;
    size_t next;
    if (nlp) {
      take = static_cast<const char*>(nlp) - (text + pos);
      next = pos + take + 1;
    } else {
      take = avail;
      // A cut inside a character moves back to its first byte, unless nothing would be left.
      if (pos + take < length) {
        size_t back = take;
        while (back > 0 && (static_cast<unsigned char>(text[pos + back]) & 0xC0) == 0x80) --back;
        if (back > 0) take = back;
      }
      next = pos + take;
    }
    size_t printed = take;
    if (printed > 0 && text[pos + printed - 1] == '\r') --printed;
    std::memcpy(line, text + pos, printed);
    line[printed] = '\0';
    ExtLog_Print(0, "^5MOTD ^8| ^7%s^7\n", line);
    pos = next;
  }
  if (length > shown) {
    ExtLog_Print(0, "^5MOTD ^8| ... ^3%d ^3more bytes not printed^7\n",
                 static_cast<int>(std::min<size_t>(length - shown, 1u << 30)));
  }
  ExtLog_Print(0, "^5MOTD ^8----^7\n");
}

void Motd_SetClock(MotdClockFn clock) { g_clock = clock ? clock : SystemLocalTime; }

void Motd_SaveToCache(const std::string& text) {
  if (text.empty()) return;
  const std::tm t = g_clock();
  char path[96];
  // tm_mon counts from 0 and tm_year from 1900, so the values 0 and 124 are written as 01 and
  // 2024.
  std::snprintf(path, sizeof path, "motd_cache/%02d_%02d_%04d/%02d_%02d_%02d.html", t.tm_mday, t.tm_mon + 1,
                t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
  Motd_WriteFile(path, text);
}

bool Motd_WriteFile(const char* path, const std::string& text) {
  if (!path || !path[0] || text.empty()) return false;
  // The UTF-8 byte order mark goes first, so the file is three bytes longer than the text.
  std::string bytes = "\xEF\xBB\xBF";
  bytes += text;
  const bool ok = ExtFs_WriteFile(path, bytes.data(), bytes.size());
  if (ok) ExtLog_Print(0, "^5MOTD ^8| ^2saved ^8to ^7%s^7\n", path);
  else ExtLog_Print(0, "^5MOTD ^8| ^1not saved ^8to ^7%s^7\n", path);
  return ok;
}

bool Motd_IsSuspended() { return GameMenu_ScoreboardHeld(); }

// Returns true when the menu must not be shown now. Only team menus are held back, but each
// request updates the record that Motd_AfterOpen and Motd_MenuFrame use later.
bool Motd_DeferMenu(int menuId) {
  MotdModule& m = g_module;
  if (m.reshowing) return false;
  const bool team = GameMenu_IsTeamMenu(menuId);
  const bool visible = Motd_IsVisible();
  bool defer = false;
  if (team && visible) {
    m.deferredId = menuId;
    defer = true;
  }
  if (menuId == kTeamMenuId) m.requestTime = Now();
  m.lastTeamId = team ? menuId : 0;
  // True only if the player was already on team 1 or 2 when kTeamMenuId was requested. Such a menu
  // is not deferred by Motd_AfterOpen.
  m.hadTeam = menuId == kTeamMenuId && LocalHasTeam();
  if (visible) {
    m.requestedDuringPage = true;
    m.pushedId = 0;
  }
  return defer;
}

void Motd_AfterOpen() {
  MotdModule& m = g_module;
  m.requestedDuringPage = false;
  if (m.deferredId) return;
  const float age = Now() - m.requestTime;
  // Handles a team menu that came just before the page. Requested at 10.0 with the page opening at
  // 11.5, it is closed and deferred; at 12.0 the age is 2.0 and it stays. A negative age, after
  // the clock went back, is ignored.
  if (age >= 0.0f && age < 2.0f && !m.hadTeam) {
    CloseRequestedMenu();
    m.requestTime = -1000.0f;
    m.lastTeamId = 0;
    m.deferredId = kTeamMenuId;
  }
}

void Motd_MenuFrame() {
  MotdModule& m = g_module;
  CHudMOTD& motd = g_motd;
  const bool engineMenus = GameMenu_EngineMenusInUse();
  if (engineMenus && !ExtGameMenu().open) {
    const char* key = Engine().keyForBinding ? Engine().keyForBinding("+showscores") : nullptr;
    if (!key || !key[0]) key = "TAB";
    int held = MotdInput_KeyHeldByName(key);
    // A negative result for the bound key leads to a second try with TAB.
    if (held < 0) held = MotdInput_KeyHeldByName("TAB");
    if (m.pushedId == 0) {
      // While the key is down the open team menu makes way for the scoreboard, and its id is kept
      // for the release.
      if (held == 1 && m.lastTeamId && g_bridge.gameMenu->IsOpen()) {
        m.pushedId = m.lastTeamId;
        g_bridge.gameMenu->Close();
        motd.m_scoreboardHeld = true;
      }
    } else if (held == 1) {
      motd.m_scoreboardHeld = true;
    } else {
      const int id = m.pushedId;
      motd.m_scoreboardHeld = false;
      m.pushedId = 0;
      // On release the menu returns at once, or waits in deferredId if a page is visible.
      if (Motd_IsVisible()) m.deferredId = id;
      else Reshow(id);
    }
  } else {
    m.pushedId = 0;
  }
  // Closes a menu that was already open when the page came up. A recorded team menu is deferred
  // unless one is waiting already or the player had a team.
  if (engineMenus && motd.m_open && !m.requestedDuringPage && m.pushedId == 0 && g_bridge.gameMenu->IsOpen() &&
      !g_bridge.gameMenu->IsBusy()) {
    g_bridge.gameMenu->Close();
    if (m.lastTeamId && !m.deferredId && !m.hadTeam) m.deferredId = m.lastTeamId;
    m.lastTeamId = 0;
    m.hadTeam = false;
  }
  if (m.deferredId && !Motd_IsVisible() && m.pushedId == 0) {
    const int id = m.deferredId;
    // Cleared before the call so that the menu is shown once, not again on the next frame.
    m.deferredId = 0;
    Reshow(id);
  }
}

bool GameMenu_ScoreboardHeld() { return g_motd.m_scoreboardHeld; }
