// The spectator overlay of touch builds: bars with the map, time, scores and watched player, and a touch menu.
#include "hud/spectator_gui.h"

#include <cstdio>
#include <cstring>

#include "core/bridge.h"
#include "core/game_path.h"
#include "core/msg_reader.h"
#include "core/player_records.h"
#include "core/spectator_state.h"
#include "hud/hud.h"
#include "hud/hud_text.h"
#include "hud/pickup_history.h"
#include "hud/progress_bar.h"

namespace {

// The free functions below exist because the engine's hooks and commands take plain function
// pointers. They forward to the one overlay object inside g_hud.
CHudSpectatorGui& Gui() { return g_hud.m_spectatorGui; }
int SpecHealthMessage(const char* n, int s, void* d) { return Gui().HandleSpecHealthMsg(n, s, d); }
int SpecHealth2Message(const char* n, int s, void* d) { return Gui().HandleSpecHealth2Msg(n, s, d); }
void ToggleMenuCommand() { Gui().ToggleMenu(); }
void ToggleOptionsCommand() { Gui().ToggleOptions(); }
void ToggleSettingsCommand() { Gui().ToggleSettings(); }
void ToggleSpectateOptionsCommand() { Gui().ToggleSpectateOptions(); }
void FindNextPlayerCommand() { g_hud.m_spectator.CycleTarget(0); }
void FindPreviousPlayerCommand() { g_hud.m_spectator.CycleTarget(1); }

constexpr int kTextureFlags = 6145;
// The order matters: VidInit loads entry i into m_textures[i], and the drawing code picks textures
// by kTimer, kCheck and the arrow indices. Reordering this list alone would swap the pictures.
const char* const kTexturePaths[CHudSpectatorGui::kTextures] = {
    "gfx/kgui/timer.tga",        "gfx/kgui/640_checked.tga",    "gfx/kgui/1920_arrowdown.tga",
    "gfx/kgui/1920_arrowup.tga", "gfx/kgui/1920_arrowleft.tga", "gfx/kgui/1920_arrowright.tga"};

// A touch area and the console command it runs. The corners are fractions of the screen, so
// 0.03125 to 0.28125 covers a quarter of the width. DrawMenu paints the matching box from its own
// copy of these fractions, so a change here needs the same change there.
struct TouchButton {
  const char* name;
  const char* command;
  float x1, y1, x2, y2;
};
// Shown for as long as the menu is open. Every button name in these four tables starts with
// "_spec_", which lets ToggleMenu take them all away with one wildcard.
const TouchButton kBarButtons[] = {
    {"_spec_menu_options", "_spec_toggle_menu_options", 0.03125f, 0.85f, 0.28125f, 0.95f},
    {"_spec_menu_find_next_player_reverse", "_spec_find_next_player_reverse", 0.3125f, 0.85f, 0.375f, 0.95f},
    {"_spec_menu_find_next_player", "_spec_find_next_player", 0.625f, 0.85f, 0.6875f, 0.95f},
    {"_spec_menu_spectate_options", "_spec_toggle_menu_spectate_options", 0.71875f, 0.85f, 0.96875f, 0.95f}};
// Most commands also toggle the options column, which closes it after a choice. Close toggles the
// whole menu instead, and Settings opens a second column beside this one.
const TouchButton kOptionButtons[] = {
    {"_spec_opt_close", "_spec_toggle_menu", 0.03125f, 0.25f, 0.28125f, 0.35f},
    {"_spec_opt_help", "spec_help; _spec_toggle_menu_options", 0.03125f, 0.35f, 0.28125f, 0.45f},
    {"_spec_opt_settings", "_spec_toggle_menu_options_settings", 0.03125f, 0.45f, 0.28125f, 0.55f},
    {"_spec_opt_pip", "spec_pip t; _spec_toggle_menu_options", 0.03125f, 0.55f, 0.28125f, 0.65f},
    {"_spec_opt_ad", "spec_autodirector t; _spec_toggle_menu_options", 0.03125f, 0.65f, 0.28125f, 0.75f},
    {"_spec_opt_showscores", "_spec_toggle_menu_options; scoreboard", 0.03125f, 0.75f, 0.28125f, 0.85f}};
// These names share the "_spec_opt_" prefix with the options column, so closing the options
// removes them too. For the same reason ToggleSettings can't use that wildcard to close this
// column alone.
const TouchButton kSettingButtons[] = {
    {"_spec_opt_chat_msgs", "hud_saytext t; _spec_toggle_menu_options_settings", 0.28125f, 0.45f, 0.53125f, 0.55f},
    {"_spec_opt_set_status", "spec_drawstatus t; _spec_toggle_menu_options_settings", 0.28125f, 0.55f, 0.53125f, 0.65f},
    {"_spec_opt_draw_cones", "spec_drawcone t; _spec_toggle_menu_options_settings", 0.28125f, 0.65f, 0.53125f, 0.75f},
    {"_spec_opt_draw_names", "spec_drawnames t; _spec_toggle_menu_options_settings", 0.28125f, 0.75f, 0.53125f, 0.85f}};
// Rows run from mode 6 at the top to mode 1 at the bottom, and the labels in DrawMenu follow the
// same order. The third row, at 0.45, sends spec_mode 4 and is labelled "First Person".
const TouchButton kViewButtons[] = {
    {"_spec_spec_6", "spec_mode 6; _spec_toggle_menu_spectate_options", 0.71875f, 0.25f, 0.96875f, 0.35f},
    {"_spec_spec_5", "spec_mode 5; _spec_toggle_menu_spectate_options", 0.71875f, 0.35f, 0.96875f, 0.45f},
    {"_spec_spec_4", "spec_mode 4; _spec_toggle_menu_spectate_options", 0.71875f, 0.45f, 0.96875f, 0.55f},
    {"_spec_spec_3", "spec_mode 3; _spec_toggle_menu_spectate_options", 0.71875f, 0.55f, 0.96875f, 0.65f},
    {"_spec_spec_2", "spec_mode 2; _spec_toggle_menu_spectate_options", 0.71875f, 0.65f, 0.96875f, 0.75f},
    {"_spec_spec_1", "spec_mode 1; _spec_toggle_menu_spectate_options", 0.71875f, 0.75f, 0.96875f, 0.85f}};

template <size_t N>
void AddButtons(const TouchButton (&buttons)[N]) {
  // The touch buttons are passed an all-zero colour because DrawMenu paints what the player sees;
  // the buttons themselves just take the presses.
  static const uint8_t kInvisible[4] = {0, 0, 0, 0};
  for (const TouchButton& b : buttons)
    g_bridge.mobile.addClientButton(b.name, "*white", b.command, b.x1, b.y1, b.x2, b.y2, kInvisible, 0, 1.0f, 0);
}

// Looks the variable up by name on each call; one that isn't registered counts as off.
bool CvarOn(const char* name) {
  const CvarRecord* cvar = Engine().findCvar(name);
  return cvar && cvar->value != 0.0f;
}

// Reads a cached variable pointer, with null giving 0, so a caller treats a missing variable as
// switched off.
float Value(const CvarRecord* cvar) { return cvar ? cvar->value : 0.0f; }

// Converts to int without the undefined behaviour of casting an out-of-range float. The negated
// test catches NaN as well as very low values, since any comparison with NaN is false; NaN then
// becomes 0. An input of 3e9 gives 1000000000, and 4.5 is cut to 4.
int ScreenInt(float v) {
  if (!(v > -1.0e9f)) return v != v ? 0 : -1000000000;
  return v > 1.0e9f ? 1000000000 : static_cast<int>(v);
}

constexpr int kOrange[3] = {255, 140, 0};
// Both drawn and measured in DrawStatus: its width sets the left edge shared by the two score
// labels.
constexpr const char* kLongLabel = "Darorir-Terrorists:";

}  // namespace

// With a build number of 0 it returns before hooking or registering anything, so neither the
// messages nor the toggle commands exist in that case.
int CHudSpectatorGui::Init() {
  if (g_bridge.buildNumber == 0) return 0;
  EngineFuncTable& e = Engine();
  e.hookUserMessage("SpecHealth", SpecHealthMessage);
  e.hookUserMessage("SpecHealth2", SpecHealth2Message);
  e.addCommand("_spec_toggle_menu", ToggleMenuCommand);
  e.addCommand("_spec_toggle_menu_options", ToggleOptionsCommand);
  e.addCommand("_spec_toggle_menu_options_settings", ToggleSettingsCommand);
  e.addCommand("_spec_toggle_menu_spectate_options", ToggleSpectateOptionsCommand);
  e.addCommand("_spec_find_next_player", FindNextPlayerCommand);
  e.addCommand("_spec_find_next_player_reverse", FindPreviousPlayerCommand);
  g_hud.RegisterElement(this);
  m_iFlags = kHudDraw;
  m_menu = 0;
  m_textures[kTimer] = 0;
  return 1;
}

int CHudSpectatorGui::VidInit() {
  if (g_bridge.buildNumber == 0) {
    Engine().consolePrint("Warning: CHudSpectatorGui is disabled! Dude, are you running me on old Emberline?\n");
    m_iFlags = 0;
    return 0;
  }
  // Without the render interface the handles keep their values; the draw helpers skip a handle of
  // 0, so the overlay still works with boxes and text.
  if (RenderHeld()) {
    for (int i = 0; i < kTextures; ++i)
      m_textures[i] = g_bridge.render.loadTexture(kTexturePaths[i], nullptr, 0, kTextureFlags);
  }
  return 1;
}

// An empty map text is the signal for Draw to build it again from the current level name.
void CHudSpectatorGui::OnInitHUD() { m_mapText[0] = '\0'; }

void CHudSpectatorGui::Reset() {
  // Going through ToggleMenu removes the touch buttons and ends client-only mode. The assignment
  // after it covers the case where ToggleMenu returns early because the mobile interface isn't
  // held.
  if (m_menu & kSpecMenuBar) ToggleMenu();
  m_menu = 0;
}

void CHudSpectatorGui::Shutdown() {
  if (!RenderHeld()) return;
  // Handles are zeroed as they are freed, so a second call frees nothing and later drawing skips
  // them.
  for (int& texture : m_textures) {
    if (texture > 0) g_bridge.render.freeTexture(static_cast<unsigned>(texture));
    texture = 0;
  }
}

// The message holds one health byte and no player index, so the value goes to whoever is being
// watched when it arrives. Without a record for that target the value is dropped.
int CHudSpectatorGui::HandleSpecHealthMsg(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  const int health = msg.ReadByte();
  if (HudPlayerRecord* record = HudPlayer(SpectatorState.target)) record->reportedHealth = health;
  g_hud.m_health.m_statusPlayer = SpectatorState.target;
  return 1;
}

// The bytes must be read in this order, health and then player index. The health goes to the named
// player, while the status player is still set to the current target.
int CHudSpectatorGui::HandleSpecHealth2Msg(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  const int health = msg.ReadByte();
  const int player = msg.ReadByte();
  if (HudPlayerRecord* record = HudPlayer(player)) record->reportedHealth = health;
  g_hud.m_health.m_statusPlayer = SpectatorState.target;
  return 1;
}

// Opens or closes the whole menu. m_menu has to mirror the touch buttons that exist: closing
// clears all its bits at once because the "_spec_*" wildcard also removes the buttons of any open
// column.
void CHudSpectatorGui::ToggleMenu() {
  if (!MobileHeld()) return;
  if (m_menu & kSpecMenuBar) {
    g_bridge.mobile.setClientOnly(0);
    m_menu = 0;
    g_bridge.mobile.removeButtons("_spec_*");
  } else {
    g_bridge.mobile.setClientOnly(1);
    m_menu |= kSpecMenuBar;
    AddButtons(kBarButtons);
  }
}

void CHudSpectatorGui::ToggleOptions() {
  // Columns can't open without the bar, so a toggle command typed at the console does nothing
  // while the menu is closed.
  if (!MobileHeld() || !(m_menu & kSpecMenuBar)) return;
  if (m_menu & kSpecMenuOptions) {
    // The settings bit goes too, because the wildcard on the next line also matches the settings
    // buttons. Leaving it set would make the next settings toggle close a column that is no longer
    // there.
    m_menu &= static_cast<uint8_t>(~(kSpecMenuOptions | kSpecMenuSettings));
    g_bridge.mobile.removeButtons("_spec_opt_*");
  } else {
    m_menu |= kSpecMenuOptions;
    AddButtons(kOptionButtons);
  }
}

void CHudSpectatorGui::ToggleSettings() {
  if (!MobileHeld() || !(m_menu & kSpecMenuBar)) return;
  if (m_menu & kSpecMenuSettings) {
    m_menu &= static_cast<uint8_t>(~kSpecMenuSettings);
    // Removed one by one by name, since "_spec_opt_*" would take the options column as well.
    for (const TouchButton& b : kSettingButtons) g_bridge.mobile.removeButtons(b.name);
  } else {
    m_menu |= kSpecMenuSettings;
    AddButtons(kSettingButtons);
  }
}

void CHudSpectatorGui::ToggleSpectateOptions() {
  if (!MobileHeld() || !(m_menu & kSpecMenuBar)) return;
  if (m_menu & kSpecMenuViews) {
    m_menu &= static_cast<uint8_t>(~kSpecMenuViews);
    g_bridge.mobile.removeButtons("_spec_spec_*");
  } else {
    // Independent of the options column: both can be open together, as they use different bits,
    // name prefixes and sides of the screen.
    m_menu |= kSpecMenuViews;
    AddButtons(kViewButtons);
  }
}

void CHudSpectatorGui::DrawButtonBox(int x, int y, int w, int h, const char* text, int r, int g, int b,
                                     bool highlighted) {
  DrawFramedBox(x, y, w, h, 0, 0, 0, 153, true);
  if (highlighted) Engine().fillRectBlend(x, y, w, h, r, g, b, 48);
  // The text is indented by 1/32 of the screen width and centred vertically by character height.
  // With y 408, h 48 and a character height of 16 it starts at 424.
  const int W = g_client.screenInfo.width;
  HudDrawText(x + static_cast<int>(W * 0.03125f), y + h / 2 - g_client.screenInfo.charHeight / 2, x + w, text, r, g, b,
              0.0f);
}

// Draws at the texture's own size times the HUD scale, with x and y as the top left corner. Render
// mode and colour are left to the caller, unlike in DrawIcon.
void CHudSpectatorGui::DrawTextureAt(int texture, float x, float y) {
  TriangleApi* tri = Engine().triangleApi;
  if (!texture || !tri || !RenderHeld()) return;
  // The size queries below carry no texture handle, so the bind has to come before them.
  g_bridge.render.bindTexture(0, texture);
  const float scale = g_client.hudScale;
  const float w = static_cast<float>(g_bridge.render.getParameter(1, 0)) * scale;
  const float h = static_cast<float>(g_bridge.render.getParameter(2, 0)) * scale;
  TriFillRect(x, y, x + w, y + h);
}

void CHudSpectatorGui::DrawIcon(int x, int y, int w, int h, int texture, Placement placement, int r, int g, int b,
                                int inset) {
  TriangleApi* tri = Engine().triangleApi;
  if (!texture || !tri || !RenderHeld()) return;
  g_bridge.render.selectTextureUnit(0);
  g_bridge.render.bindTexture(0, texture);
  tri->selectRenderMode(4);
  tri->setColor(static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f, 1.0f);
  const float scale = g_client.hudScale;
  const float iw = static_cast<float>(g_bridge.render.getParameter(1, 0)) * scale;
  const float ih = static_cast<float>(g_bridge.render.getParameter(2, 0)) * scale;
  // Starts with the left placement, which the two tests below may replace. The inset counts for
  // left and right but not for centre: a 16 wide icon centred in a box 40 wide starts at x + 12.
  // Vertically the icon is centred in every case.
  float left = static_cast<float>(x + inset);
  if (placement == kCentre) left = static_cast<float>(x) + (static_cast<float>(w) - iw) / 2.0f;
  if (placement == kRight) left = static_cast<float>(x + w) - iw - static_cast<float>(inset);
  const float top = static_cast<float>(y) + (static_cast<float>(h) - ih) / 2.0f;
  TriFillRect(left, top, left + iw, top + ih);
}

int CHudSpectatorGui::Draw(float) {
  EngineFuncTable& e = Engine();
  // Mode 0 means not spectating, so a menu left open is closed here, giving back the touch buttons
  // and client-only mode, and nothing is drawn.
  if (SpectatorState.mode == 0) {
    if (m_menu & kSpecMenuBar) ToggleMenu();
    m_menu = 0;
    return 1;
  }
  const int W = g_client.screenInfo.width, H = g_client.screenInfo.height;
  const int c = g_client.screenInfo.charHeight;

  if (m_mapText[0] == '\0') {
    // The engine may name the level with or without its folder and extension.
    char map[64], prefix[64];
    SplitLevelName(e.levelName(), map, sizeof map, prefix, sizeof prefix);
    // Built once and kept until OnInitHUD empties it. At most 55 characters of the level name are
    // used.
    std::snprintf(m_mapText, sizeof m_mapText, "Map: %.55s", map);
  }

  // Zeroed every frame so that a team missing from the scoreboard shows 0. The slot follows the
  // team number, not the position in the list: team 1 goes to m_scores[0] and team 2 to
  // m_scores[1].
  m_scores[0] = m_scores[1] = 0;
  for (int t = 1; t <= g_hud.m_scoreboard.m_numTeams && t <= kMaxHudPlayers; ++t) {
    const TeamScoreInfo& team = g_hud.m_scoreboard.m_teams[t];
    if (team.teamNumber == 1) m_scores[0] = team.frags;
    if (team.teamNumber == 2) m_scores[1] = team.frags;
  }

  // Time left is the round length plus its start minus the current time, never below zero. A
  // length of 300 started at 100 leaves 124.5 at time 275.5, which prints as 2:04.
  const float left = static_cast<float>(g_hud.m_timer.m_roundLength) + g_hud.m_timer.m_start - g_client.time;
  const int r = left > 0.0f ? static_cast<int>(left) : 0;
  std::snprintf(m_timeText, sizeof m_timeText, "%i:%02i", r / 60, r % 60);

  m_playerText[0] = '\0';
  const int watched = SpectatorState.target;
  const HudPlayerRecord* record = HudPlayer(watched);
  if (record) {
    PlayerInfoRecord info{};
    e.getPlayerInfo(watched, &info);
    // The health messages carry a single byte, so a value above 255 can only come from the
    // record's own health field; otherwise the reported value is shown.
    const int health = record->health > 255 ? record->health : record->reportedHealth;
    std::snprintf(m_playerText, sizeof m_playerText, "%s (%i)", info.name ? info.name : "", health);
  }

  // Both bars are a fifth of the screen height, 96 at a height of 480. DrawStatus works out the
  // same number for its rows, so the two must change together.
  const int bar = static_cast<int>(H * 0.2f);
  int d = 0;
  if (Value(g_hud.m_spectator.m_pip) != 0.0f) {
    const int real = g_client.vidWidth > 0 ? g_client.vidWidth : W;
    // Integer division, so this is 1 when the HUD is as wide as the real window and 0 when it is
    // narrower: 640 / 1280 gives 0. The top bar then starts at the left edge.
    const int unscaled = real > 0 ? W / real : 0;
    const OverviewLayout& layout = g_hud.m_spectator.m_layout;
    // A file's inset numbers may be as large as an int holds: the sum is kept on the screen.
    const int64_t right = static_cast<int64_t>(ScreenInt(static_cast<float>(layout.insetX) * W / 640.0f + 0.5f)) +
                          ScreenInt(static_cast<float>(layout.insetWidth) * W / 640.0f + 0.5f);
    // The inset's right edge, held within 0 to W. The layout is in 640 units: an insetX of 4 and a
    // width of 240 give 488 on a HUD 1280 wide. The top bar starts there and leaves the inset
    // uncovered.
    d = unscaled * static_cast<int>(right < 0 ? 0 : right > W ? W : right);
  }
  e.fillRectBlend(d, 0, W - d, bar, 0, 0, 0, 153);
  e.fillRectBlend(0, H - bar, W, bar, 0, 0, 0, 153);

  // The bars are painted first, as the background for the status and menu. The player's name comes
  // last because DrawMenu puts a dark box at the same place.
  if (Value(g_hud.m_spectator.m_drawStatus) != 0.0f) DrawStatus(W, H);
  if (m_menu & kSpecMenuBar) DrawMenu(W, H);

  int cr = 204, cg = 204, cb = 204;
  // -1 stands for no record and falls to the default grey, as does any team number not listed.
  switch (record ? record->teamNumber : -1) {
    case 1: cr = 255, cg = 63, cb = 63; break;
    case 2: cr = 153, cg = 204, cb = 255; break;
    case 0:
    case 3: cr = 255, cg = 178, cb = 0; break;
    default: break;
  }
  const int width = HudTextWidth(m_playerText, 0.0f);
  // Centred on 0.5 of the width and 0.9 of the height, the middle of the empty box DrawMenu leaves
  // between the two arrows.
  HudDrawText(static_cast<int>(W * 0.5f - width * 0.5f), static_cast<int>(static_cast<int>(H * 0.9f) - c * 0.5f), W,
              m_playerText, cr, cg, cb, 0.0f);
  return 1;
}

// Fills the right part of the top bar. A vertical line at x separates the scores on its left from
// the map name and time on its right; both sides use rows at a quarter and half of the bar height.
void CHudSpectatorGui::DrawStatus(int W, int H) {
  EngineFuncTable& e = Engine();
  const int b = static_cast<int>(H * 0.2f);
  const int q = static_cast<int>(b * 0.25f);
  const int c = g_client.screenInfo.charHeight;
  const int a = 2 * c / 3 > 1 ? 2 * c / 3 : 1;
  const int x = static_cast<int>(W * 0.78125f);
  const int* o = kOrange;

  // The line runs from a little above the first row to the same distance below the second. With H
  // 480 and a character height of 16, b is 96, q 24 and a 10, so it starts at 14 and is 60 high,
  // ending at 74. The second row covers 48 to 64. The limits keep it on the screen when the font
  // is large.
  const int lineTop = q - a > 0 ? q - a : 0;
  const int reach = static_cast<int>(b * 0.5f + c) - q;
  int lineHeight = 2 * a + (reach > c ? reach : c);
  if (lineTop + lineHeight > H) lineHeight = H - lineTop;
  if (lineHeight > 0) e.fillRectBlend(x, lineTop, 1, lineHeight, o[0], o[1], o[2], 255);

  HudDrawText(x + 10, b / 4, W, m_mapText, o[0], o[1], o[2], 0.0f);
  if (m_textures[kTimer] && e.triangleApi) {
    // DrawTextureAt sets neither mode nor colour, so both are set here; white leaves the picture's
    // colours unchanged.
    e.triangleApi->selectRenderMode(4);
    e.triangleApi->setColor(1.0f, 1.0f, 1.0f, 1.0f);
    DrawTextureAt(m_textures[kTimer], static_cast<float>(x + 10), static_cast<float>(b / 2));
  }
  // Leaves room for the timer picture in front of the time, and stays the same when the picture
  // isn't loaded.
  const int timeX = static_cast<int>(x + 1.5f * c + HudTextWidth("M", 0.0f));
  HudDrawText(timeX, b / 2, W, m_timeText, o[0], o[1], o[2], 0.0f);

  // The longer label ends at x - 50, which leaves the strip from there to x - 10 for the scores.
  // The first row takes m_scores[1] and the second m_scores[0].
  const int labelX = x - 50 - HudTextWidth(kLongLabel, 0.0f);
  HudDrawText(labelX, b / 4, W, kLongLabel, o[0], o[1], o[2], 0.0f);
  HudDrawText(labelX, b / 2, W, "Terrorists:", o[0], o[1], o[2], 0.0f);
  HudDrawNumberRight(x - 10, b / 4, x - 50, m_scores[1], o[0], o[1], o[2], 0.0f);
  HudDrawNumberRight(x - 10, b / 2, x - 50, m_scores[0], o[0], o[1], o[2], 0.0f);
}

// Paints what the touch tables make pressable. The state comes from m_menu, so boxes and buttons
// agree as long as the toggles change both together.
void CHudSpectatorGui::DrawMenu(int W, int H) {
  const int* o = kOrange;
  const int bw = static_cast<int>(W * 0.25f), bh = static_cast<int>(H * 0.1f);
  auto X = [W](float f) { return static_cast<int>(W * f); };
  auto Y = [H](float f) { return static_cast<int>(H * f); };
  // The box size of 0.25 by 0.1 matches the entries in the column tables; the two arrow buttons
  // are narrower and are drawn without this helper.
  auto Box = [&](float fx, float fy, const char* text, bool highlighted) {
    DrawButtonBox(X(fx), Y(fy), bw, bh, text, o[0], o[1], o[2], highlighted);
  };
  auto Check = [&](float fx, float fy, bool on) {
    if (on) DrawIcon(X(fx), Y(fy), bw, bh, m_textures[kCheck], kLeft, o[0], o[1], o[2], 0);
  };

  const bool options = m_menu & kSpecMenuOptions, views = m_menu & kSpecMenuViews;
  Box(0.03125f, 0.85f, "Options", options);
  DrawIcon(X(0.03125f), Y(0.85f), bw, bh, m_textures[options ? kArrowUp : kArrowDown], kRight, o[0], o[1], o[2]);
  Box(0.71875f, 0.85f, "Spectate Options", views);
  DrawIcon(X(0.71875f), Y(0.85f), bw, bh, m_textures[views ? kArrowUp : kArrowDown], kRight, o[0], o[1], o[2]);
  const int aw = static_cast<int>(W * 0.0625f);
  DrawFramedBox(X(0.3125f), Y(0.85f), aw, bh, 0, 0, 0, 153, true);
  DrawIcon(X(0.3125f), Y(0.85f), aw, bh, m_textures[kArrowLeft], kCentre, o[0], o[1], o[2]);
  DrawFramedBox(X(0.625f), Y(0.85f), aw, bh, 0, 0, 0, 153, true);
  DrawIcon(X(0.625f), Y(0.85f), aw, bh, m_textures[kArrowRight], kCentre, o[0], o[1], o[2]);
  // Left empty here: Draw writes the watched player's name over it afterwards.
  DrawFramedBox(X(0.375f), Y(0.85f), bw, bh, 0, 0, 0, 153, true);

  if (options) {
    const bool settings = m_menu & kSpecMenuSettings;
    Box(0.03125f, 0.25f, "Close", false);
    Box(0.03125f, 0.35f, "Help", false);
    Box(0.03125f, 0.45f, "Settings", settings);
    DrawIcon(X(0.03125f), Y(0.45f), bw, bh, m_textures[kArrowRight], kRight, o[0], o[1], o[2]);
    Box(0.03125f, 0.55f, "Picture-in-Picture", false);
    // The ticks read the "_internal" variables, while the buttons run commands without that
    // suffix.
    Check(0.03125f, 0.55f, CvarOn("spec_pip_internal"));
    Box(0.03125f, 0.65f, "Autodirector", false);
    Check(0.03125f, 0.65f, CvarOn("spec_autodirector_internal"));
    Box(0.03125f, 0.75f, "Show scores", false);
    // Ticked whether the scoreboard is forced on or its key is held.
    Check(0.03125f, 0.75f, g_hud.m_scoreboard.m_forced || g_hud.m_scoreboard.m_keyHeld);
    // Nested under the options, so the settings column is painted only while the options column is
    // open.
    if (settings) {
      const struct {
        float row;
        const char* text;
        const char* cvar;
      } rows[] = {{0.45f, "Chat messages", "hud_saytext_internal"},
                  {0.55f, "Show status", "spec_drawstatus_internal"},
                  {0.65f, "View cone", "spec_drawcone_internal"},
                  {0.75f, "Player names", "spec_drawnames_internal"}};
      for (const auto& row : rows) {
        Box(0.28125f, row.row, row.text, false);
        Check(0.28125f, row.row, CvarOn(row.cvar));
      }
    }
  }
  if (views) {
    const char* const names[] = {"Chase Map Overview", "Free Map Overview", "First Person",
                                 "Free look",          "Free Chase Camera", "Locked Chase Camera"};
    // Row i sits at 0.25 + 0.1 * i and has to line up with entry i of kViewButtons, which sends
    // mode 6 - i.
    for (int i = 0; i < 6; ++i) Box(0.71875f, 0.25f + 0.1f * static_cast<float>(i), names[i], false);
  }
}
