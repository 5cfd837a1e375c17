// The kill feed and the text helper it shares with the chat.
#include "hud/death_notice.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/bridge.h"
#include "core/msg_reader.h"
#include "core/spectator_state.h"
#include "hud/hud.h"
#include "hud/hud_hooks.h"
#include "hud/hud_text.h"

// Keeps recent kills in a small table, oldest first, and draws them right-aligned below the top of
// the screen. OnDeathMsg fills the first free row, plays the kill sound and prints a console line;
// Draw shows the rows and removes those that have expired. A sprite of 0 marks a free row and ends
// the list, so used rows must stay packed at the front. Text goes through either the HUD font or
// the console font, and measuring, colouring and drawing must all make the same choice.
DeathNoticeRow deathNoticeRows[kDeathNoticeRows];
const float deathNoticeMaxTime = 6.0f;
float pendingTextColor[3] = {1.0f, 1.0f, 1.0f};

namespace {
CvarRecord* g_killSound = nullptr;
CvarRecord* g_killSoundPath = nullptr;

int DeathMsgMessage(const char* n, int s, void* d) { return g_hud.m_deathNotice.OnDeathMsg(n, s, d); }

bool TextMode() { return g_client.cvars.textMode && g_client.cvars.textMode->value != 0.0f; }
bool IsPlayer(int n) { return n >= 1 && n <= kMaxHudPlayers; }

int TextWidth(const char* text) {
  if (TextMode()) return HudTextWidth(text, 1.0f);
  int w = 0, h = 0;
  Engine().consoleStringSize(text, &w, &h);
  return w;
}

// In text mode the colour is only stored, and the next HudDrawTextAt uses it, so it must be set
// right before the text it belongs to. A null colour leaves the current one alone.
void ApplyColor(const float* color) {
  if (!color) return;
  if (TextMode()) std::memcpy(pendingTextColor, color, sizeof pendingTextColor);
  else Engine().setTextColor(color[0], color[1], color[2]);
}

int SpriteWidth(int index) {
  HudSpriteRect r = GetSpriteBounds(index);
  return r.right - r.left;
}
int SpriteHeight(int index) {
  HudSpriteRect r = GetSpriteBounds(index);
  return r.bottom - r.top;
}

// Names are cut to 63 bytes plus the terminator, and a null name becomes empty text.
void CopyName(char* out, const char* text) { std::snprintf(out, 64, "%s", text ? text : ""); }

void RemoveRow(int i) {
  // Closing the hole keeps the used rows packed. The last row is then cleared so that its old copy
  // does not show up as a second notice.
  std::memmove(&deathNoticeRows[i], &deathNoticeRows[i + 1], sizeof(DeathNoticeRow) * (kDeathNoticeRows - 1 - i));
  std::memset(&deathNoticeRows[kDeathNoticeRows - 1], 0, sizeof(DeathNoticeRow));
}
}  // namespace

int HudDrawTextAt(int x, int y, const char* text) {
  if (TextMode()) {
    int end = HudDrawText(x, y, 9999, text, static_cast<int>(pendingTextColor[0] * 255.0f),
                          static_cast<int>(pendingTextColor[1] * 255.0f),
                          static_cast<int>(pendingTextColor[2] * 255.0f), 0.0f);
    // The stored colour serves one text only. Without the reset, a later text drawn without a
    // colour would inherit it.
    pendingTextColor[0] = pendingTextColor[1] = pendingTextColor[2] = 1.0f;
    return end;
  }
  return Engine().drawConsoleString(x, y, ConsoleColors_StripIfPlain(text));
}

int CHudDeathNotice::Init() {
  g_hud.RegisterElement(this);
  EngineFuncTable& e = Engine();
  e.hookUserMessage("DeathMsg", DeathMsgMessage);
  m_pCvarTime = e.registerCvar("hud_deathnotice_time", "6", 1);
  g_killSound = e.registerCvar("cl_killsound", "0", 1);
  g_killSoundPath = e.registerCvar("cl_killsound_path", "buttons/bell1.wav", 1);
  g_hudExt.killfeed.registerCvars();
  m_iFlags = 0;
  return 1;
}

int CHudDeathNotice::VidInit() {
  m_skullSprite = GetSpriteIndex("d_skull");
  m_headshotSprite = GetSpriteIndex("d_headshot");
  return 1;
}

void CHudDeathNotice::OnInitHUD() { std::memset(deathNoticeRows, 0, sizeof deathNoticeRows); }

int CHudDeathNotice::OnDeathMsg(const char*, int size, void* data) {
  m_iFlags |= kHudDraw;
  CMessageReader msg(data, size);
  // The fields have to be read in the order they were sent: three bytes, then the weapon text.
  int killer = msg.ReadByte();
  int victim = msg.ReadByte();
  int headshot = msg.ReadByte();
  std::string weapon = msg.ReadString();
  char spriteName[32];
  std::snprintf(spriteName, sizeof spriteName, "d_%s", weapon.c_str());

  g_hud.m_spectator.AddDeadPlayerIcon(victim);

  int i = 0;
  while (i < 4 && deathNoticeRows[i].sprite != 0) ++i;
  // With four notices showing, the oldest is dropped and the new one takes the last of the four
  // places.
  if (i == 4) {
    RemoveRow(0);
    i = 3;
  }
  DeathNoticeRow& row = deathNoticeRows[i];
  // Clearing the row first means that a killer or victim who is not a known player is left with an
  // empty name and no colour.
  std::memset(&row, 0, sizeof row);

  CHudScoreboard& board = g_hud.m_scoreboard;
  board.RefreshPlayerInfo();
  int k = g_hudExt.killfeed.resolveKiller(killer);
  if (IsPlayer(k)) {
    row.killerIsLocal = board.m_playerInfo[k].thisPlayer ? 1 : 0;
    const char* name = g_hudExt.killfeed.resolveKillerName(k, board.m_playerInfo[k].name);
    if (name) {
      row.killerColor = GetClientTeamColor(k);
      CopyName(row.killerName, name);
    }
  }
  if (IsPlayer(victim) && board.m_playerInfo[victim].name) {
    row.victimColor = GetClientTeamColor(victim);
    CopyName(row.victimName, board.m_playerInfo[victim].name);
  }
  // For victim 255 the weapon text carries the name of what was killed, and the row can be neither
  // a suicide nor a team kill.
  if (victim == 255) {
    row.nonPlayerVictim = 1;
    CopyName(row.victimName, weapon.c_str());  // at most 63 bytes of the weapon text
    row.headshot = headshot;
    row.victimIsLocal = 0;
  } else {
    // A killer of 0 counts as a suicide too, so Draw leaves out the killer's name.
    row.suicide = (victim == k || k == 0) ? 1 : 0;
    row.teamKill = std::strncmp(spriteName, "d_teammate", 32) == 0 ? 1 : 0;
    row.headshot = headshot;
    row.victimIsLocal = IsPlayer(victim) && board.m_playerInfo[victim].thisPlayer ? 1 : 0;
  }
  row.team = g_hudExt.killfeed.rowTeam(k, victim);
  // An unknown weapon name gives -1, which still marks the row as used. Draw then shows the skull
  // in its place.
  row.sprite = GetSpriteIndex(spriteName);
  row.expire = g_client.time + (m_pCvarTime ? m_pCvarTime->value : 6.0f);

  EngineFuncTable& e = Engine();
  // The sound plays for kills by the local player or by the spectated target. The value of
  // cl_killsound is both the switch and the volume.
  if ((row.killerIsLocal || k == SpectatorState.target) && !row.nonPlayerVictim && !row.suicide && g_killSound &&
      g_killSound->value > 0.0f)
    e.playSoundByName(g_killSoundPath ? g_killSoundPath->text : "", g_killSound->value);

  std::string line;
  const char* killerText = ConsoleColors_StripIfPlain(row.killerName);
  line = killerText ? killerText : "";
  const char* victimText = ConsoleColors_StripIfPlain(row.victimName);
  std::string victimName = victimText ? victimText : "";
  if (row.nonPlayerVictim) {
    line += " killed a " + victimName + "\n";
    e.consolePrint(line.c_str());
    return 1;
  }
  // The line is built in steps: a headshot reads "*** A killed B with a headshot from ak47 ***", a
  // plain suicide "B killed self with" and the weapon, and a death by the world just "B died".
  bool world = std::strcmp(spriteName, "d_world") == 0;
  if (row.suicide) {
    line = victimName + (world ? " died" : " killed self");
  } else if (row.teamKill) {
    line += " killed his teammate " + victimName;
  } else {
    line = (row.headshot ? "*** " : "") + line + " killed " + victimName;
  }
  if (!world && !row.teamKill) line += (row.headshot ? " with a headshot from " : " with ") + weapon;
  if (row.headshot) line += " ***";
  line += "\n";
  e.consolePrint(line.c_str());
  return 1;
}

int CHudDeathNotice::Draw(float time) {
  int previous = g_hudExt.glyphs.setElement(3);
  EngineFuncTable& e = Engine();
  // The tallest sprite among the skull, the headshot icon and the current rows sets one height, so
  // the rows are evenly spaced.
  int hb = SpriteHeight(m_skullSprite);
  if (SpriteHeight(m_headshotSprite) > hb) hb = SpriteHeight(m_headshotSprite);
  for (int i = 0; i < 4 && deathNoticeRows[i].sprite != 0; ++i) {
    int s = deathNoticeRows[i].sprite == -1 ? m_skullSprite : deathNoticeRows[i].sprite;
    if (SpriteHeight(s) > hb) hb = SpriteHeight(s);
  }
  int step = g_hudExt.killfeed.rowHeight(hb);
  int H = g_client.screenInfo.height, W = g_client.screenInfo.width;
  // In mode 0 the list starts 32 rows down at a height of 480, or 64 at 960. In other modes it
  // starts a fifth of the way down.
  int y0 = SpectatorState.mode == 0 ? static_cast<int>(static_cast<float>(H) / 480.0f * 32.0f + 0.5f) : H / 5;

  int shown = 0;
  for (int i = 0; i < 4 && deathNoticeRows[i].sprite != 0 && shown < 4;) {
    DeathNoticeRow& row = deathNoticeRows[i];
    if (time > row.expire) {
      // Removal moves the next notice into place i, so the loop goes round again without
      // advancing.
      RemoveRow(i);
      continue;
    }
    // No notice may last more than six seconds from now. This limits a larger hud_deathnotice_time
    // and also shortens rows left far in the future when the clock goes back: at time 10, an
    // expiry of 500 becomes 16.
    if (row.expire > time + deathNoticeMaxTime) row.expire = time + deathNoticeMaxTime;
    int y = g_hudExt.killfeed.computeTop(y0 + 2 + shown * step);
    int s = row.sprite == -1 ? m_skullSprite : row.sprite;
    // The row is measured from the right edge leftwards, then drawn left to right. The widths
    // subtracted here must match the parts drawn below, or the victim's name would miss the edge.
    int x = W - SpriteWidth(s) - TextWidth(row.victimName);
    if (row.headshot) x -= SpriteWidth(m_headshotSprite);
    x = g_hudExt.killfeed.drawHighlight(x, y, row.suicide ? nullptr : row.killerName,
                                        row.killerIsLocal || row.victimIsLocal, hb, row.team);
    if (!row.suicide) {
      x -= TextWidth(row.killerName) + 5;
      ApplyColor(row.killerColor);
      x = HudDrawTextAt(x, y, row.killerName) + 5;
    }
    int r = row.teamKill ? 10 : 255, g = row.teamKill ? 240 : 80, b = row.teamKill ? 10 : 0;
    HudSpriteRect rc = GetSpriteBounds(s);
    e.setSprite(GetSpriteHandle(s), r, g, b);
    e.drawSpriteAdditive(0, x, y, &rc);
    x += SpriteWidth(s);
    if (row.headshot) {
      HudSpriteRect hr = GetSpriteBounds(m_headshotSprite);
      e.setSprite(GetSpriteHandle(m_headshotSprite), r, g, b);
      e.drawSpriteAdditive(0, x, y, &hr);
      x += SpriteWidth(m_headshotSprite);
    }
    if (!row.nonPlayerVictim) {
      ApplyColor(row.victimColor);
      HudDrawTextAt(x, y, row.victimName);
    }
    ++shown;
    ++i;
  }
  // With no notices left the element stops being drawn until OnDeathMsg sets the flag again.
  if (deathNoticeRows[0].sprite == 0) m_iFlags &= ~kHudDraw;
  g_hudExt.glyphs.setElement(previous);
  return 1;
}
