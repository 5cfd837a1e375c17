// The numbered HUD menu: ShowMenu parts, the time-out, drawing, keys, BuyClose, AllowSpec and the menu commands.
#include "hud/hud_menu.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/bridge.h"
#include "core/input.h"
#include "core/msg_reader.h"
#include "extensions/game_menu_ext.h"
#include "extensions/motd.h"
#include "extensions/streamer.h"
#include "extensions/text_ext.h"
#include "hud/hud.h"
#include "hud/hud_text.h"
#include "hud/text_message.h"

namespace {

// Takes a numbered menu from the server's message to the pressed key. ShowMenu joins its parts in
// menuRawText, and the last part is expanded into menuDisplayText, which Draw prints until
// m_closeTime. ChooseItem checks the key against m_keyMask, sends the choice to the server and
// closes the menu. Radio texts and KGUIMenu ids lead to touch or game menus instead, sharing the
// same key mask. The free functions here only pass each message on to g_hud.m_menu.
int ShowMenuMsg(const char* n, int s, void* d) { return g_hud.m_menu.HandleShowMenuMsg(n, s, d); }
int KGUIMenuMsg(const char* n, int s, void* d) { return g_hud.m_menu.HandleKGUIMenuMsg(n, s, d); }
int BuyCloseMsg(const char* n, int s, void* d) { return g_hud.m_menu.HandleBuyCloseMsg(n, s, d); }
int AllowSpecMsg(const char* n, int s, void* d) { return g_hud.m_menu.HandleAllowSpecMsg(n, s, d); }

constexpr int kRadioFirstId = 35;  // "#RadioA" .. "#RadioC" become touch menus 35 .. 37
constexpr int kMenuGlyphElement = 8;
constexpr int kMenuX = 20;
constexpr int kMenuRightLimit = 320;

// The radio menu's letter when the text names one, else 0.
char RadioLetter(const char* text) {
  // "#RadioB" gives 'B'; "#RadioD" and a bare "#Radio" give 0. Reading index 6 stays inside the
  // text, since six matching characters leave at least the terminator there.
  if (std::strncmp(text, "#Radio", 6) != 0) return 0;
  char c = text[6];
  return c == 'A' || c == 'B' || c == 'C' ? c : 0;
}

}  // namespace

int CHudMenu::Init() {
  EngineFuncTable& e = Engine();
  g_hud.RegisterElement(this);
  e.hookUserMessage("ShowMenu", ShowMenuMsg);
  e.hookUserMessage("KGUIMenu", KGUIMenuMsg);
  e.hookUserMessage("BuyClose", BuyCloseMsg);
  e.hookUserMessage("AllowSpec", AllowSpecMsg);
  e.addCommand("client_buy_open", CmdClientBuyOpen);
  e.addCommand("client_buy_close", CmdClientBuyClose);
  e.addCommand("showkguimenu", CmdShowKGUIMenu);
  m_extendedMenus = e.registerCvar("_extended_menus", "1", 1);
  CHudMenu::OnInitHUD();
  // OnInitHUD leaves this alone, so the last AllowSpec value lasts through later InitHUD messages.
  m_allowSpectate = 1;
  return 1;
}

void CHudMenu::OnInitHUD() {
  // Hidden means both: a text menu of the last level must not stay drawn, with its keys no longer taken.
  m_iFlags &= ~kHudDraw;
  m_menuShown = 0;
  // With no bit set, ChooseItem refuses every key.
  m_keyMask = 0;
  Reset();
}

// Forgets only a half-received text: the next ShowMenu part starts afresh instead of being
// appended. A menu already on screen keeps its display text, keys and time-out.
void CHudMenu::Reset() {
  menuRawText[0] = '\0';
  m_awaitingMore = 0;
}

// The common end of text and touch menus. The key mask and both texts stay as they were;
// m_menuShown and the draw flag are what mark the menu as hidden.
void CHudMenu::Close() {
  m_iFlags &= ~kHudDraw;
  m_menuShown = 0;
  if (MobileHeld()) {
    if (g_bridge.mobile.removeButtons) g_bridge.mobile.removeButtons("_menu_*");
    if (g_bridge.mobile.setClientOnly) g_bridge.mobile.setClientOnly(0);
  }
}

void CHudMenu::CloseOpenGameMenu() {
  if (!GameMenu_EngineMenusInUse()) return;
  if (g_bridge.gameMenu->IsOpen()) g_bridge.gameMenu->Close();
}

int CHudMenu::HandleShowMenuMsg(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  // The reads follow the message layout: key mask, seconds, continuation flag, then the text.
  // Changing their order would misread all that comes after.
  m_keyMask = msg.ReadShort();
  int displayTime = msg.ReadChar();
  int more = msg.ReadByte();
  // At HUD time 100, a display time of 10 closes the menu at 110; zero or a negative time keeps it
  // open until something else closes it.
  m_closeTime = displayTime > 0 ? g_hud.m_time + static_cast<float>(displayTime) : -1.0f;
  // An empty mask is the server's way to hide the menu, so the text is not even read.
  if (m_keyMask == 0) {
    Close();
    return 1;
  }
  std::string text = msg.ReadString();

  bool extended = m_extendedMenus && m_extendedMenus->value != 0.0f;
  // A radio text becomes a touch layout, so it returns before the text buffers and without setting
  // kHudDraw: "#RadioB" gives id 36 and runs touch/radiob.cfg.
  if (char letter = extended ? RadioLetter(text.c_str()) : 0) {
    int id = kRadioFirstId + (letter - 'A');
    if (Motd_DeferMenu(id)) return 1;
    GameMenu_ApplySwitches(id);
    CloseOpenGameMenu();
    m_menuShown = 1;
    char command[32];
    std::snprintf(command, sizeof command, "exec touch/radio%c.cfg", letter - 'A' + 'a');
    Engine().clientCommand(command);
    return 1;
  }

  // A text menu has no id, hence -1. If it is deferred, the open game menu stays, but the text is
  // still stored below.
  if (!Motd_DeferMenu(-1)) {
    GameMenu_ApplySwitches(-1);
    CloseOpenGameMenu();
  }
  // m_awaitingMore still holds the previous part's flag here, which tells whether this part
  // continues that text; it is updated only at the end.
  if (m_awaitingMore) StrAppendBounded(menuRawText, text.c_str(), sizeof menuRawText);
  else StrCopyBounded(menuRawText, text.c_str(), sizeof menuRawText);

  // Expansion waits for the last part, because a text key may be split between two parts.
  if (more == 0) {
    ExpandTextKeysInto(menuRawText, menuDisplayText, sizeof menuDisplayText);
    char* bound = nullptr;
    // The replacement text comes back in a block this function owns, so it is copied and then
    // freed.
    if (ReplaceBindingsInText(menuDisplayText, &bound) && bound) {
      StrCopyBounded(menuDisplayText, bound, sizeof menuDisplayText);
      std::free(bound);
    }
    Streamer_ReplaceNames(menuDisplayText, sizeof menuDisplayText);
  }
  m_iFlags |= kHudDraw;
  m_menuShown = 1;
  if (more == 0) GameMenu_CloseIfReplaced();
  m_awaitingMore = more;
  return 1;
}

int CHudMenu::Draw(float) {
  // The time-out is tested only here, so it runs only while the menu is being drawn.
  if (m_closeTime > 0.0f && g_hud.m_time >= m_closeTime) {
    Close();
    return 1;
  }
  const char* text = menuDisplayText;
  size_t length = strnlen(text, sizeof menuDisplayText);
  int lines = 0;
  for (size_t i = 0; i < length; ++i)
    if (text[i] == '\n') ++lines;

  float scale = Glyphs_TextScaleForMessage(nullptr);
  // The glyph element is shared by all HUD text, so the previous one is put back after the loop.
  int previous = Glyphs_SetElement(kMenuGlyphElement);
  int half = g_hud.m_screenInfo.height / 2;
  int y = scale == 1.0f ? half - (lines / 2) * 12 - 40
                        : half - static_cast<int>(static_cast<float>(lines / 2) * 24.0f * scale * 0.5f) - 40;
  int step = scale == 1.0f ? 24 : static_cast<int>(scale * 24.0f + 0.5f);
  int limit = Glyphs_MaxMessageWidth(kMenuRightLimit);
  // As large as the whole display text, so a text without line breaks still fits with its
  // terminator.
  char line[kMenuTextSize];
  for (size_t start = 0; start < length;) {
    size_t end = start;
    while (end < length && text[end] != '\n') ++end;
    std::memcpy(line, text + start, end - start);
    line[end - start] = '\0';
    HudDrawText(kMenuX, y, limit, line, 255, 255, 255, scale == 1.0f ? 0.0f : scale);
    y += step;
    start = end + 1;
  }
  Glyphs_SetElement(previous);
  return 1;
}

void CHudMenu::ChooseItem(int key) {
  // Key 1 tests bit 0 and key 10 tests bit 9, so a mask of 3 accepts keys 1 and 2 only. Keys below
  // 1 are refused first, as they would make the shift count negative.
  if (key <= 0 || !(static_cast<unsigned>(m_keyMask) & (1u << ((key - 1) % 32)))) return;
  char text[32];
  std::snprintf(text, sizeof text, "menuselect %d\n", key);
  Engine().clientCommand(text);
  Close();
}

int CHudMenu::HandleKGUIMenuMsg(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  int id = msg.ReadByte();
  // The mask is optional: a message with fewer than three bytes has only the id, and -1 then
  // offers every key.
  m_keyMask = size >= 3 ? msg.ReadShort() : -1;
  ShowMenuById(id);
  return 1;
}

int CHudMenu::HandleBuyCloseMsg(const char*, int, void*) {
  GameMenu_OnBuyClose();
  if (MobileHeld()) {
    if (g_bridge.mobile.removeButtons) g_bridge.mobile.removeButtons("_menu_*");
    if (g_bridge.mobile.setClientOnly) g_bridge.mobile.setClientOnly(0);
  }
  if (g_bridge.gameMenu) g_bridge.gameMenu->Close();
  return 1;
}

int CHudMenu::HandleAllowSpecMsg(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  m_allowSpectate = msg.ReadByte() != 0 ? 1 : 0;
  return 1;
}

void CHudMenu::CmdClientBuyOpen() {
  CHudMenu& menu = g_hud.m_menu;
  menu.m_closeTime = -1.0f;
  ExpandTextKeysInto("Buy", menu.menuDisplayText, sizeof menu.menuDisplayText);
}

void CHudMenu::CmdClientBuyClose() { g_hud.m_menu.Close(); }

void CHudMenu::CmdShowKGUIMenu() {
  EngineFuncTable& e = Engine();
  // The count includes the command's own name, so 2 means one argument was given.
  if (e.cmdArgc() < 2) {
    e.consolePrint("usage: showkguimenu <menuType>\n");
    return;
  }
  g_hud.m_menu.ShowMenuById(ParseCommandInteger(e.cmdArgv(1)));
}
