// The scoreboard: per-player and per-team scores from the server, and the board drawn while the score key is held.
#include "hud/scoreboard.h"

#include <strings.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/bridge.h"
#include "core/localize.h"
#include "core/msg_reader.h"
#include "core/spectator_state.h"
#include "hud/hud.h"
#include "hud/hud_hooks.h"
#include "hud/hud_text.h"

namespace {

// Collects scores and team names from server messages and lays them out as a table. The handlers
// write g_hudPlayers and the team slots; Draw decides whether the board is visible and sets its
// box, and DrawBoard fetches fresh player information, places the columns from right to left and
// hands over to the team or player rows. Row drawing uses up the fetched names to mark who is
// done, so each drawing has to start with RefreshPlayerInfo. Team slots and players both count
// from 1, which leaves 0 to mean none.
CHudScoreboard& Board() { return g_hud.m_scoreboard; }

int ScoreInfoMessage(const char* n, int s, void* d) { return Board().HandleScoreInfoMsg(n, s, d); }
int TeamScoreMessage(const char* n, int s, void* d) { return Board().HandleTeamScoreMsg(n, s, d); }
int TeamInfoMessage(const char* n, int s, void* d) { return Board().HandleTeamInfoMsg(n, s, d); }

void ShowScores() { Board().m_keyHeld = 1; }
// Also bound to "hidescoreboard2", so letting go of the score key ends a forced board too.
void HideScores() {
  Board().m_keyHeld = 0;
  Board().m_forced = 0;
}
void ShowScoreboard2() { Board().CmdShowScoreboard2(); }

struct Rgb {
  int r, g, b;
};
constexpr Rgb kOrange{255, 140, 0};

// Turns fractions into bytes by cutting, not rounding: 0.25 becomes 63.
Rgb Scaled(float r, float g, float b) {
  return Rgb{static_cast<int>(r * 255.0f), static_cast<int>(g * 255.0f), static_cast<int>(b * 255.0f)};
}

// A null variable counts as off, so IsShown can be asked before Init has registered its variables.
bool CvarOn(const CvarRecord* cvar) { return cvar && cvar->value != 0.0f; }

bool IsSpectatorTeam(const char* team) { return team && strcasecmp(team, "SPECTATOR") == 0; }

void Line(int x, int y, int w, int h, const Rgb& c) { Engine().fillRectBlend(x, y, w, h, c.r, c.g, c.b, 255); }

}  // namespace

int CHudScoreboard::Init() {
  EngineFuncTable& e = Engine();
  g_hud.RegisterElement(this);
  e.addCommand("+showscores", ShowScores);
  e.addCommand("-showscores", HideScores);
  e.addCommand("showscoreboard2", ShowScoreboard2);
  e.addCommand("hidescoreboard2", HideScores);
  e.hookUserMessage("ScoreInfo", ScoreInfoMessage);
  e.hookUserMessage("TeamScore", TeamScoreMessage);
  e.hookUserMessage("TeamInfo", TeamInfoMessage);
  OnInitHUD();
  m_showPacketLoss = e.registerCvar("cl_showpacketloss", "0", 1);
  m_showPlayerVersion = e.registerCvar("cl_showplayerversion", "0", 0);
  m_showOnDeath = e.registerCvar("cl_show_scoreboard_on_death", "0", 1);
  g_hudExt.scoreboard.registerCvars();
  return 1;
}

int CHudScoreboard::VidInit() {
  int w = g_client.screenInfo.width;
  m_y0 = 100;
  // One eighth of the width is left free on each side: 640 pixels give a box from 80 to 560. Draw
  // works the box out again whenever the board is shown.
  m_x0 = static_cast<int>(static_cast<float>(w) * 0.125f);
  m_x1 = w - m_x0;
  m_y1 = g_client.screenInfo.height - 100;
  m_forced = 0;
  for (float& f : m_forcedBox) f = 0.0f;
  return 1;
}

void CHudScoreboard::OnInitHUD() {
  std::memset(g_hudPlayers, 0, sizeof g_hudPlayers);
  std::memset(m_teams, 0, sizeof m_teams);
  m_localPlayer = 0;
  m_numTeams = 0;
  const CvarRecord* pip = Engine().findCvar("spec_pip_internal");
  int mode = SpectatorState.mode;
  // While observing, the player looked for is the watched target instead of the one at this
  // machine.
  bool observing = mode == 4 || (mode != 0 && pip && pip->value == 3.0f);
  EventApi* events = Engine().eventApi;
  for (int player = 1; player <= kMaxHudPlayers && m_localPlayer == 0; ++player) {
    if (observing) {
      if (player == SpectatorState.target) m_localPlayer = player;
    } else if (events && events->isLocalPlayer(player - 1)) {
      m_localPlayer = player;
    }
  }
  // The memset left zeros, which are valid amounts. -1 marks health and money as unknown, and
  // DrawPlayerRows prints neither while it is negative.
  for (int player = 1; player <= kMaxHudPlayers; ++player) {
    g_hudPlayers[player].health = -1;
    g_hudPlayers[player].account = -1;
  }
  g_hudExt.scoreboard.resetColumnFlags();
  m_iFlags |= kHudDraw | kHudIntermission;
}

// A forced board or a held key wins over everything else. In intermission the board gives way to
// the message of the day, and the death rule is not consulted at all; otherwise it shows at health
// below 1 if the variable allows.
bool CHudScoreboard::IsShown() const {
  if (m_forced || m_keyHeld) return true;
  if (g_client.intermission) return !g_hudExt.motdShown();
  return CvarOn(m_showOnDeath) && g_hud.m_health.m_iHealth < 1;
}

// Every player slot is refreshed, 64 included: a full server's last player must show too.
void CHudScoreboard::RefreshPlayerInfo() {
  m_playerInfo[0] = PlayerInfoRecord{};
  for (int player = 1; player <= kMaxHudPlayers; ++player) {
    // Cleared before the query so that nothing from the previous occupant of the slot can remain.
    // This also brings back the names that DrawPlayerRows set to null in the last drawing.
    m_playerInfo[player] = PlayerInfoRecord{};
    Engine().getPlayerInfo(player, &m_playerInfo[player]);
  }
}

int CHudScoreboard::HandleScoreInfoMsg(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  int player = msg.ReadByte();
  int frags = msg.ReadShort();
  int deaths = msg.ReadShort();
  int third = msg.ReadShort();
  // The fields are read in message order first; a player number without a record then drops them.
  if (HudPlayerRecord* record = HudPlayer(player)) {
    record->frags = static_cast<int16_t>(frags);
    record->deaths = static_cast<int16_t>(deaths);
    record->thirdScore = static_cast<int16_t>(third);
  }
  m_iFlags |= kHudDraw;
  return 1;
}

int CHudScoreboard::FindTeam(const char* name) const {
  // Compares without regard to case, over at most the 16 bytes of a slot name. Slots start at 1,
  // so 0 can report that no team matched.
  for (int slot = 1; slot <= m_numTeams; ++slot) {
    if (strncasecmp(m_teams[slot].name, name, sizeof m_teams[slot].name) == 0) return slot;
  }
  return 0;
}

int CHudScoreboard::HandleTeamInfoMsg(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  int player = msg.ReadByte();
  std::string team = msg.ReadString();
  if (HudPlayerRecord* record = HudPlayer(player)) {
    char name[16];
    StrCopyBounded(name, team.c_str(), sizeof name);
    int number = 0;
    // The comparison is exact in case. "UNASSIGNED" is renamed to "SPECTATOR" but keeps number 0,
    // so both kinds share one slot; DrawTeamRows gives 0 and 3 the same header. Any other name is
    // kept as sent, with number 0.
    if (std::strcmp(name, "TERRORIST") == 0) number = 1;
    else if (std::strcmp(name, "CT") == 0) number = 2;
    else if (std::strcmp(name, "SPECTATOR") == 0) number = 3;
    else if (std::strcmp(name, "UNASSIGNED") == 0) StrCopyBounded(name, "SPECTATOR", sizeof name);
    std::memcpy(record->teamName, name, sizeof name);
    record->teamNumber = static_cast<int16_t>(number);
    g_hudExt.chat.onTeamInfo(player, number);
  }

  // The list is rebuilt from the stored player records. Teams take slots in the order their first
  // player appears: CT, TERRORIST, CT for players 1 to 3 gives slot 1 CT with two players and slot
  // 2 TERRORIST with one.
  for (int slot = 1; slot <= m_numTeams; ++slot) m_teams[slot].players = 0;
  RefreshPlayerInfo();
  m_numTeams = 0;
  for (int i = 1; i <= kMaxHudPlayers; ++i) {
    const HudPlayerRecord& p = g_hudPlayers[i];
    if (!p.teamName[0]) continue;
    int slot = FindTeam(p.teamName);
    if (!slot) {
      // There can be no more teams than players, so the slot stays within m_teams, which has room
      // for kMaxHudPlayers plus the unused 0.
      slot = ++m_numTeams;
      TeamScoreInfo& t = m_teams[slot];
      std::memcpy(t.name, p.teamName, sizeof t.name);
      t.teamNumber = p.teamNumber;
      t.players = 0;
    }
    ++m_teams[slot].players;
  }
  return 1;
}

int CHudScoreboard::HandleTeamScoreMsg(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  std::string team = msg.ReadString();
  int frags = msg.ReadShort();
  int slot = FindTeam(team.c_str());
  // A score for a team with no slot is dropped. The mark makes DrawTeamRows keep this figure
  // instead of adding up the players' frags.
  if (slot) {
    m_teams[slot].frags = static_cast<int16_t>(frags);
    m_teams[slot].scoresSet = 1;
  }
  return 1;
}

void CHudScoreboard::CmdShowScoreboard2() {
  EngineFuncTable& e = Engine();
  if (e.cmdArgc() != 9) e.consolePrint("showscoreboard2 <xstart> <xend> <ystart> <yend> <r> <g> <b> <a>");
  // Arguments 1 to 4 are the box in the order x start, x end, y start, y end; 5 to 8 are the fill.
  // Each fill value is cut to a byte, so 256 becomes 0.
  for (int i = 0; i < 4; ++i) m_forcedBox[i] = static_cast<float>(std::atof(e.cmdArgv(i + 1)));
  for (int i = 0; i < 4; ++i) m_background[i] = static_cast<uint8_t>(std::atoi(e.cmdArgv(i + 5)));
  m_border = 0;
  m_forced = 1;
}

int CHudScoreboard::Draw(float) {
  // The previous element is kept and put back at the end, whether or not the board was drawn.
  int previous = g_hudExt.glyphs.setElement(9);
  if (IsShown()) {
    float w = static_cast<float>(g_client.screenInfo.width);
    float h = static_cast<float>(g_client.screenInfo.height);
    float inset[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // left, top, right, bottom
    const CvarRecord* safeArea = Engine().findCvar("touch_safearea");
    // Insets count only on the mobile bridge, and a missing touch_safearea variable means they are
    // on.
    if (MobileHeld() && g_bridge.mobile.getNativeObject && (!safeArea || safeArea->value != 0.0f)) {
      if (const auto* insets = static_cast<const float*>(g_bridge.mobile.getNativeObject("WindowInsets"))) {
        // Each inset is limited to the range 0 to 0.5; a value that is not a number fails the
        // first test and becomes 0.
        for (int i = 0; i < 4; ++i) inset[i] = insets[i] > 0.0f ? (insets[i] < 0.5f ? insets[i] : 0.5f) : 0.0f;
        // Two opposite insets of 0.5 would leave no room at all, so in that case all four are
        // dropped.
        if (inset[0] + inset[2] >= 1.0f || inset[1] + inset[3] >= 1.0f)
          inset[0] = inset[1] = inset[2] = inset[3] = 0.0f;
      }
    }
    float left = w * inset[0];
    float usableW = w * (1.0f - inset[0] - inset[2]);
    float top = h * inset[1];
    float usableH = h * (1.0f - inset[1] - inset[3]);

    if (m_forced) {
      // Fractions apply to the usable area, and 0.5 rounds to the nearest pixel. With width 1000
      // and insets of 0.1 left and right, a fraction of 0.5 gives 800 * 0.5 + 100 = 500.
      m_x0 = static_cast<int>(usableW * m_forcedBox[0] + left + 0.5f);
      m_x1 = static_cast<int>(usableW * m_forcedBox[1] + left + 0.5f);
      m_y0 = static_cast<int>(usableH * m_forcedBox[2] + top + 0.5f);
      m_y1 = static_cast<int>(usableH * m_forcedBox[3] + top + 0.5f);
    } else {
      g_hudExt.scoreboard.place(&m_x0, &m_y0);
      // The right edge mirrors the left one. The limits below come last, since only the placed box
      // can be checked against the safe area.
      m_x1 = g_client.screenInfo.width - m_x0;
      m_y1 = g_hudExt.scoreboard.bottomY(m_y0);
      // A forced board overwrites the fill and the border, so the usual ones are set again on
      // every normal drawing.
      m_background[0] = m_background[1] = m_background[2] = 0;
      m_background[3] = 180;
      m_border = 1;
      if (static_cast<float>(m_x0) < left) m_x0 = static_cast<int>(left);
      if (static_cast<float>(m_x1) > left + usableW) m_x1 = static_cast<int>(left + usableW);
      if (static_cast<float>(m_y0) < top) m_y0 = static_cast<int>(top);
      if (static_cast<float>(m_y1) > top + usableH) m_y1 = static_cast<int>(top + usableH);
    }
    DrawBoard();
  }
  g_hudExt.glyphs.setElement(previous);
  return 1;
}

void CHudScoreboard::DrawBoard() {
  EngineFuncTable& e = Engine();
  RefreshPlayerInfo();
  float scale = g_hudExt.scoreboard.textScale();

  // Sets a column's right edge and takes the wider of title and sample as its width. With x 600, a
  // title of 40 and a sample of 30 pixels, left becomes 560 and the next column ends at 550. The
  // calls must run from right to left because each reads the left edge of the one before.
  auto place = [&](int column, int x, const char* key, const char* sample) {
    ScoreboardColumn& c = m_columns[column];
    c.x = x;
    c.title = key ? Localize_Lookup(key) : nullptr;
    int byTitle = x - (c.title ? g_hudExt.scoreboard.textWidth(c.title) : 0);
    int bySample = x - g_hudExt.scoreboard.textWidth(sample);
    c.left = byTitle < bySample ? byTitle : bySample;
  };
  place(kPing, m_x1 - 15, "#PlayerPing", "9999");
  place(kDeaths, m_columns[kPing].left - 10, "#PlayerDeath", "9999");
  place(kScore, m_columns[kDeaths].left - 10, "#PlayerScore", "9999");
  place(kAccount, m_columns[kScore].left - 10, "#Dunmark_ACCOUNT", "$999999");
  ScoreboardColumn& account = m_columns[kAccount];
  // The call gets pointers into the column and can change it, so the health column below must read
  // account.left after it.
  g_hudExt.scoreboard.columnFlags(0, &account.x, &account.left, &account.title, m_columns[kScore].left);
  place(kHealth, account.left - 10, "#Dunmark_HEALTH", "999999");
  ScoreboardColumn& health = m_columns[kHealth];
  g_hudExt.scoreboard.columnFlags(1, &health.x, &health.left, &health.title, account.left);
  ScoreboardColumn& status = m_columns[kStatus];
  // The status column has no title; the defuse kit text alone sets its width.
  status.x = health.left - 10;
  status.title = nullptr;
  status.left = status.x - g_hudExt.scoreboard.textWidth("#Dunmark_DEFUSE_KIT");
  m_nameX = m_x0 + 15;
  m_nameRight = status.left - 10;

  int width = m_x1 - m_x0;
  int height = m_y1 - m_y0;
  e.fillRectBlend(m_x0, m_y0, width, height, m_background[0], m_background[1], m_background[2], m_background[3]);
  if (m_border) {
    // Each strip stops one pixel short of a corner, so every corner pixel is painted once.
    Line(m_x0 + 1, m_y0, width - 1, 1, kOrange);
    Line(m_x0, m_y0, 1, height - 1, kOrange);
    Line(m_x0 + width - 1, m_y0 + 1, 1, height - 1, kOrange);
    Line(m_x0, m_y0 + height - 1, width - 1, 1, kOrange);
  }

  int y = static_cast<int>(static_cast<float>(m_y0 + 2 + g_hudExt.scoreboard.fontLineHeight()));
  char title[80];
  // The server's name comes first; without one the title depends on the game mode.
  const char* titleText = g_client.serverName[0] ? g_client.serverName : g_hud.m_gameMode ? "TEAMS" : "PLAYERS";
  StrCopyBounded(title, titleText, sizeof title);
  HudDrawText(m_nameX, y, health.left - 10, title, kOrange.r, kOrange.g, kOrange.b, scale);
  for (int column : {kHealth, kAccount, kScore, kDeaths, kPing}) {
    // A null title drops only the heading here; for health and account DrawPlayerRows tests the
    // title as well and leaves the values out.
    const ScoreboardColumn& c = m_columns[column];
    if (c.title) HudDrawTextRight(c.x, y, c.left, c.title, kOrange.r, kOrange.g, kOrange.b, scale);
  }

  float rowHeight = g_hudExt.scoreboard.rowHeight();
  Line(m_x0, static_cast<int>(static_cast<float>(m_y0) + rowHeight + 2.0f), width, 1, kOrange);

  // Rows are counted in row heights from the top of the box; 1.2 starts below the title and its
  // rule.
  if (g_hud.m_gameMode) DrawTeamRows(1.2f);
  else DrawPlayerRows(1.2f, 0, nullptr);
}

// Draws the matching players best first and returns the row reached, cut to a whole number. A null
// team takes everybody, while an empty string takes only players without a team name. Each pass of
// the loop searches all slots for the best player left, draws that one and removes the name.
int CHudScoreboard::DrawPlayerRows(float row, int indent, const char* team) {
  EngineFuncTable& e = Engine();
  float rowHeight = g_hudExt.scoreboard.rowHeight();
  float scale = g_hudExt.scoreboard.textScale();
  // False for a null team as well, so the plain player list shows neither frags, deaths nor state.
  bool listsScores = team && !IsSpectatorTeam(team);
  char text[64];
  for (;;) {
    int best = 0;
    for (int i = 1; i <= kMaxHudPlayers; ++i) {
      if (!m_playerInfo[i].name) continue;
      const HudPlayerRecord& p = g_hudPlayers[i];
      if (team && strncasecmp(p.teamName, team, sizeof p.teamName) != 0) continue;
      if (best) {
        const HudPlayerRecord& b = g_hudPlayers[best];
        // More frags rank higher, then fewer deaths: 10 frags and 3 deaths beat 10 and 5. On a
        // full tie the lower player number stays ahead.
        if (p.frags < b.frags || (p.frags == b.frags && p.deaths >= b.deaths)) continue;
      }
      best = i;
    }
    if (!best) break;
    int y = static_cast<int>(static_cast<float>(m_y0) + rowHeight * row);
    // Stops at the first row that starts below the box; the players left over keep their names.
    if (y > m_y1) break;

    const HudPlayerRecord& p = g_hudPlayers[best];
    const PlayerInfoRecord& info = m_playerInfo[best];
    const float* tc = GetClientTeamColor(best);
    Rgb c = Scaled(tc[0], tc[1], tc[2]);
    // The highlight goes down before the text so that it lies behind it.
    if (info.thisPlayer) e.fillRectBlend(m_x0, y, m_x1 - m_x0, static_cast<int>(rowHeight), 225, 225, 225, 50);
    y += g_hudExt.scoreboard.fontLineHeight();
    HudDrawText(m_nameX + indent, y, m_nameX + 350, info.name, c.r, c.g, c.b, scale);

    const ScoreboardColumn& status = m_columns[kStatus];
    const char* state = nullptr;
    if (CvarOn(m_showPlayerVersion)) {
      // Only one state fits the column, so the order is the priority: a dead player shows as dead
      // whatever else is set. The version display replaces all of these.
      state = e.playerInfoValue(best, "dkcl_ver");
    } else if (listsScores) {
      if (p.dead) state = Localize_Lookup("#Dunmark_DEAD");
      else if (p.radar.hasBomb) state = Localize_Lookup("#Dunmark_BOMB");
      else if (p.radar.vip) state = Localize_Lookup("#Dunmark_VIP");
      else if (p.hasDefuseKit) state = Localize_Lookup("#Dunmark_DEFUSE_KIT");
    }
    if (state && *state) HudDrawTextRight(status.x, y, status.left, state, c.r, c.g, c.b, scale);

    const ScoreboardColumn& health = m_columns[kHealth];
    if (health.title && p.health >= 0 && !p.dead && CvarOn(g_client.cvars.showHealth)) {
      std::snprintf(text, sizeof text, "%d", p.health);
      HudDrawTextRight(health.x, y, health.left, text, c.r, c.g, c.b, scale);
    }
    const ScoreboardColumn& account = m_columns[kAccount];
    if (account.title && p.account >= 0 && CvarOn(g_client.cvars.showMoney)) {
      std::snprintf(text, sizeof text, "$%d", p.account);
      HudDrawTextRight(account.x, y, account.left, text, c.r, c.g, c.b, scale);
    }
    if (listsScores) {
      std::snprintf(text, sizeof text, "%d", p.frags);
      HudDrawTextRight(m_columns[kScore].x, y, m_columns[kScore].left, text, c.r, c.g, c.b, scale);
      std::snprintf(text, sizeof text, "%d", p.deaths);
      HudDrawTextRight(m_columns[kDeaths].x, y, m_columns[kDeaths].left, text, c.r, c.g, c.b, scale);
    }
    // The "*bot" key is asked for only at a ping of 5 or less; a higher ping is printed as a
    // number without the lookup.
    const char* bot = info.ping <= 5 ? e.playerInfoValue(best, "*bot") : nullptr;
    if (bot && std::atoi(bot) > 0) StrCopyBounded(text, "BOT", sizeof text);
    else std::snprintf(text, sizeof text, "%d", info.ping);
    HudDrawTextRight(m_columns[kPing].x, y, m_columns[kPing].left, text, c.r, c.g, c.b, scale);

    // Marks the player as drawn. Without it the search would pick the same one again until the box
    // was full.
    m_playerInfo[best].name = nullptr;
    row += 1.0f;
  }
  return static_cast<int>(row);
}

void CHudScoreboard::DrawTeamRows(float row) {
  EngineFuncTable& e = Engine();
  float rowHeight = g_hudExt.scoreboard.rowHeight();
  float scale = g_hudExt.scoreboard.textScale();
  for (int slot = 1; slot <= m_numTeams; ++slot) {
    TeamScoreInfo& t = m_teams[slot];
    // Sums from the last drawing must go before players are added again; scores sent by the server
    // stay.
    if (!t.scoresSet) t.frags = t.deaths = 0;
    t.pingSum = 0;
    t.players = 0;
    t.drawn = 0;
  }
  for (int i = 1; i <= kMaxHudPlayers; ++i) {
    if (!m_playerInfo[i].name) continue;
    const HudPlayerRecord& p = g_hudPlayers[i];
    // A player without a team name counts for no team and is left to the last call of this method.
    int slot = p.teamName[0] ? FindTeam(p.teamName) : 0;
    if (!slot) continue;
    TeamScoreInfo& t = m_teams[slot];
    if (!t.scoresSet) {
      t.frags = static_cast<int16_t>(t.frags + p.frags);
      t.deaths = static_cast<int16_t>(t.deaths + p.deaths);
    }
    t.pingSum += m_playerInfo[i].ping;
    ++t.players;
  }

  char text[64];
  for (;;) {
    int best = 0;
    int spectators = 0;
    for (int slot = 1; slot <= m_numTeams; ++slot) {
      const TeamScoreInfo& t = m_teams[slot];
      if (t.players == 0 || t.drawn) continue;
      // Spectators are set aside here, so they cannot compete with the playing teams on frags.
      if (strncasecmp(t.name, "SPECTATOR", sizeof t.name) == 0) {
        spectators = slot;
        continue;
      }
      if (best) {
        const TeamScoreInfo& b = m_teams[best];
        if (t.frags < b.frags || (t.frags == b.frags && t.deaths >= b.deaths)) continue;
      }
      best = slot;
    }
    // Runs after the ranking and gets a pointer to the choice, so it can put another slot in its
    // place.
    g_hudExt.scoreboard.fixedTeamOrder(&best, m_numTeams);
    // The spectators' turn comes once no other team is left, and the loop ends when they are drawn
    // too.
    if (!best) {
      if (!spectators || m_teams[spectators].drawn) break;
      best = spectators;
    }
    TeamScoreInfo& t = m_teams[best];
    int y = static_cast<int>(static_cast<float>(m_y0) + rowHeight * row +
                             static_cast<float>(g_hudExt.scoreboard.fontLineHeight()));
    if (y > m_y1) break;

    char count[16];
    std::snprintf(count, sizeof count, "%d", t.players);
    const char* key = t.players == 1 ? "#Dunmark_ScoreBoard_Player" : "#Dunmark_ScoreBoard_Players";
    const char* translated = Localize_Lookup(key);
    char layout[32];
    // Getting the same pointer back means there is no translation, so an English layout steps in.
    // %s1 is the team's name and %s2 the player count.
    if (translated == key) translated = t.players == 1 ? "%s1    -   %s2 player" : "%s1    -   %s2 players";
    StrCopyBounded(layout, translated, sizeof layout);

    Rgb c;
    char header[64] = "";
    bool frags = false;
    const char* side = nullptr;
    switch (t.teamNumber) {
      case 1:
        c = Scaled(1.0f, 0.25f, 0.25f);
        side = "#Dunmark_ScoreBoard_Ter";
        break;
      case 2:
        c = Scaled(0.6f, 0.8f, 1.0f);
        side = "#Dunmark_ScoreBoard_CT";
        break;
      case 0:
      case 3:
        c = Scaled(1.0f, 0.7f, 0.0f);
        StrCopyBounded(header, Localize_Lookup("#Spectators"), sizeof header);
        break;
      default: c = Scaled(0.8f, 0.8f, 0.8f); break;
    }
    // Only teams 1 and 2 have a side, and with it a formatted header and a frag total. Numbers
    // other than 0 to 3 leave the header empty.
    if (side) {
      const char* args[2] = {Localize_Lookup(side), count};
      Localize_FormatString(header, sizeof header, layout, args, 2);
      frags = true;
    }
    HudDrawText(m_nameX, y, m_columns[kScore].left - 10, header, c.r, c.g, c.b, scale);
    if (frags) {
      std::snprintf(text, sizeof text, "%d", t.frags);
      HudDrawTextRight(m_columns[kScore].x, y, m_columns[kScore].left, text, c.r, c.g, c.b, scale);
    }
    // Whole-number average: a sum of 100 over three players gives 33.
    std::snprintf(text, sizeof text, "%d", t.players ? t.pingSum / t.players : 0);
    HudDrawTextRight(m_columns[kPing].x, y, m_columns[kPing].left, text, c.r, c.g, c.b, scale);
    t.drawn = 1;
    row += 1.0f;
    e.fillRectBlend(m_x0, static_cast<int>(static_cast<float>(m_y0) + rowHeight * row), m_x1 - m_x0, 1, c.r, c.g, c.b,
                    255);
    row += 0.2f;
    char name[16];
    std::memcpy(name, t.name, sizeof name);
    // Traced from the top: the header at row 1.2 moves to 2.2, the gap to 2.4, three players to
    // 5.4. The call returns 5, and 0.8 puts the next header at 5.8.
    row = static_cast<float>(DrawPlayerRows(row, 10, name)) + 0.8f;
  }
  row += 0.2f;
  // Lists players who have no team name; those under a team lost their names when they were drawn.
  DrawPlayerRows(row, 0, "");
}
