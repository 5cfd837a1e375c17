// The map overview: its file, the tiled picture, icons, poles, names and the view cone in the triangle pass.
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/bridge.h"
#include "core/game_path.h"
#include "core/view.h"
#include "hud/death_notice.h"
#include "hud/hud.h"
#include "hud/hud_text.h"
#include "hud/player_records.h"
#include "hud/spectator.h"
#include "hud/spectator_state.h"
#include "prediction/director_camera.h"

namespace {

constexpr int kToken = 1024;  // the engine's token buffer
constexpr int kInsetLimit = 32768;

const char* const kSpritePaths[kOverviewSprites] = {
    "sprites/iplayer.spr",    "sprites/iplayerblue.spr", "sprites/iplayerred.spr", "sprites/iplayerdead.spr",
    "sprites/iplayervip.spr", "sprites/iplayerc4.spr",   "sprites/tile.spr",       "sprites/laserbeam.spr",
    "sprites/camera.spr",     "sprites/ic4.spr",         "sprites/ibackpack.spr",  "sprites/ihostage.spr"};

// The token is emptied first, so after the end of the text callers read "" instead of the previous
// word. A null position is passed through, which lets several reads follow one another without a
// check between them.
const char* Next(const char* p, char* token) {
  token[0] = '\0';
  return p ? Engine().parseToken(p, token) : nullptr;
}

// Text that does not start with a number gives 0, and so does the empty token left at the end of
// the file.
float Number(const char* token) { return std::strtof(token, nullptr); }

// A float as an int, with what is not a number or out of range at the nearest bound.
int ToInt(float v) {
  // Written as a negation so that a NaN, which fails each ordered comparison, lands here too and
  // becomes 0. The bounds lie just inside the range of a 32-bit int, because casting a float
  // outside that range is undefined.
  if (!(v > -2.0e9f)) return v != v ? 0 : -2000000000;
  if (v > 2.0e9f) return 2000000000;
  return static_cast<int>(v);
}

bool Is(const char* token, const char* word) { return strcasecmp(token, word) == 0; }

// Starts from an empty layout, so no map name, image or layer of the previous level remains, then
// sets the values used when a level has no overview file. The inset is in units of a 640 x 480
// screen.
void SetDefaults(OverviewLayout& layout) {
  layout = OverviewLayout{};
  layout.zoom = 1.0f;
  layout.insetX = 4;
  layout.insetY = 4;
  layout.insetWidth = 240;
  layout.insetHeight = 180;
}

// Copies the inset to the shared OverviewInset record. It has to be called again after each change
// to the layout, as the record does not follow it.
void PublishInset(const OverviewLayout& layout) {
  OverviewInset.x = layout.insetX;
  OverviewInset.y = layout.insetY;
  OverviewInset.width = layout.insetWidth;
  OverviewInset.height = layout.insetHeight;
}

struct Rgb {
  float r, g, b;
};
Rgb HudColor() {
  // The colour is packed as 0xRRGGBB; each byte is scaled to 0..1 for the triangle interface.
  const int c = g_hud.m_hudColor;
  return {static_cast<float>((c >> 16) & 255) / 255.0f, static_cast<float>((c >> 8) & 255) / 255.0f,
          static_cast<float>(c & 255) / 255.0f};
}

// Scales only the height by k, so icons and cone flatten by the same factor as the map beneath
// them.
void Vertex(TriangleApi& t, float u, float v, const float* p, float k) {
  const float at[3] = {p[0], p[1], p[2] * k};
  t.setTexCoord(u, v);
  t.vertexFromVector(at);
}

}  // namespace

void CHudSpectator::ClearOverview() {
  SetDefaults(m_layout);
  PublishInset(m_layout);
  m_image = nullptr;
  for (OverviewIcon& icon : m_icons) icon = OverviewIcon{};
  // A negative shown value marks a label that has no place on the screen, and DrawOverviewNames
  // skips it.
  for (NameLabel& label : m_labels) label = NameLabel{0.0f, 0.0f, -1.0f};
  OverviewMapView = OverviewMapViewRecord{};
}

int CHudSpectator::VidInit() {
  EngineFuncTable& e = Engine();
  for (int i = 0; i < kOverviewSprites; ++i) m_sprites[i] = e.loadSprite(kSpritePaths[i]);
  return 1;
}

// Returns true only when a file was found and parsed to its end without an error. Without a file
// the defaults stay in force. After a parse error the values read up to that point remain in
// m_layout and the inset is published, but OverviewMapView keeps its former zoom and origin.
bool CHudSpectator::LoadOverview() {
  EngineFuncTable& e = Engine();
  SetDefaults(m_layout);
  PublishInset(m_layout);
  const char* level = e.levelName();
  StrCopyBounded(m_layout.map, level ? level : "", sizeof m_layout.map);

  // The engine may name the level with or without its folder and extension.
  char map[64], prefix[64];
  SplitLevelName(m_layout.map, map, sizeof map, prefix, sizeof prefix);
  if (map[0] == '\0') return false;

  char path[96];
  std::snprintf(path, sizeof path, "overviews/%s.txt", map);
  int length = 0;
  uint8_t* file = e.loadGameFile(path, 5, &length);
  if (!file) {
    e.conPrintf("Couldn't open file %s. Using default values for overiew mode.\n", path);
    return false;
  }

  // Parsed from a terminated copy of exactly the bytes the engine says it loaded.
  const char* bytes = reinterpret_cast<const char*>(file);
  const std::string text(bytes, strnlen(bytes, length > 0 ? static_cast<size_t>(length) : 0));
  e.freeGameFile(file);

  char token[kToken];
  const char* p = text.c_str();
  bool ok = true;
  while (ok && (p = Next(p, token)) != nullptr) {
    const bool global = Is(token, "global");
    const bool layer = Is(token, "layer");
    // Words outside a section are skipped until "global" or "layer" turns up.
    if (!global && !layer) continue;
    // The layout has room for one layer, so a second layer section ends the parse as an error.
    if (layer && m_layout.layers > 0) {
      e.conPrintf("Error parsing overview file %s. ( too many layers )\n", path);
      ok = false;
      break;
    }
    p = Next(p, token);
    if (std::strcmp(token, "{") != 0) {
      e.conPrintf("Error parsing overview file %s. (expected { )\n", path);
      ok = false;
      break;
    }
    if (layer) m_layout.layers = 1;
    // Ends at the closing brace or at the end of the text. In the latter case p is null, which
    // ends the outer loop as well.
    while ((p = Next(p, token)) != nullptr && std::strcmp(token, "}") != 0) {
      if (global && Is(token, "zoom")) {
        p = Next(p, token);
        m_layout.zoom = Number(token);
      } else if (global && Is(token, "origin")) {
        // Three numbers are taken in order. If the text ends early, the remaining ones become 0.
        for (float& v : m_layout.origin) {
          p = Next(p, token);
          v = Number(token);
        }
      } else if (global && Is(token, "rotated")) {
        p = Next(p, token);
        m_layout.rotated = std::atoi(token);
      } else if (global && Is(token, "inset")) {
        int32_t* fields[4] = {&m_layout.insetX, &m_layout.insetY, &m_layout.insetWidth, &m_layout.insetHeight};
        // Kept to a range the screen arithmetic can scale without overflowing; real insets lie within 640 x 480.
        for (int32_t* field : fields) {
          p = Next(p, token);
          const int v = ToInt(Number(token));
          *field = v < -kInsetLimit ? -kInsetLimit : v > kInsetLimit ? kInsetLimit : v;
        }
      } else if (layer && Is(token, "image")) {
        p = Next(p, token);
        StrCopyBounded(m_layout.image, token, sizeof m_layout.image);
      } else if (layer && Is(token, "height")) {
        p = Next(p, token);
        m_layout.height = Number(token);
      } else {
        e.conPrintf("Error parsing overview file %s. (%s unknown)\n", path, token);
        // The break leaves only the inner loop; ok is what stops the outer one.
        ok = false;
        break;
      }
    }
  }
  // Done before the error check, so the shared inset agrees with m_layout even when the parse
  // failed.
  PublishInset(m_layout);
  if (!ok) return false;
  OverviewMapView.zoom = m_layout.zoom;
  std::memcpy(OverviewMapView.origin, m_layout.origin, sizeof OverviewMapView.origin);
  return true;
}

void CHudSpectator::LoadOverviewImage() {
  // The name comes from the map's files: it stays among the game's files like every other outside name.
  m_image = m_layout.layers > 0 && GamePath_IsInside(m_layout.image) ? Engine().loadMapImage(m_layout.image) : nullptr;
}

// The scene can be drawn in two passes of a frame. In pass 0, the main view, it belongs to modes 5
// and 6; in another pass it depends on the inset mode being 4 or more. Mode 0 draws no overview in
// either.
bool CHudSpectator::OverviewInThisPass() const {
  const int mode = SpectatorState.mode;
  if (mode == 0) return false;
  if (OverviewViewPass == 0) return mode == 5 || mode == 6;
  return InsetMode() >= 4;
}

void CHudSpectator::DrawOverviewScene() {
  EngineFuncTable& e = Engine();
  if (!OverviewInThisPass() || !e.triangleApi) {
    // The first call that does not draw the overview puts back the saved gl_clear value. The flag
    // makes this happen once, so later changes to the cvar are left alone.
    if (m_clearSaved) {
      e.setCvarFloat("gl_clear", m_savedClear);
      m_clearSaved = false;
    }
    return;
  }
  // Saved only on the first drawn pass. Saving again on the next one would store the "1" set here
  // and lose the value to restore.
  if (!m_clearSaved) {
    m_savedClear = e.cvarFloat("gl_clear");
    m_clearSaved = true;
    e.setCvarString("gl_clear", "1");
  }
  // Heights shrink as the view tilts down: pitch 0 gives 1, 45 gives 0.5, and 90, straight down,
  // gives 0, which puts map, icons and poles in one plane.
  const float k = (90.0f - LastView.angles[0]) / 90.0f;
  DrawMap(k);
  DrawIconsAndCone(k);
  // Icons expire after drawing, because TrackOverviewEntity adds them with an expiry already in
  // the past; expiring first would remove them unseen.
  ExpireIcons(e.clientTime());
}

void CHudSpectator::DrawMap(float k) {
  EngineFuncTable& e = Engine();
  TriangleApi& t = *e.triangleApi;
  ModelRecord* picture = m_image;
  int rows = 6, columns = 8;
  if (picture) {
    const int frames = picture->frameCount > 0 ? picture->frameCount : 0;
    // The picture is a grid of 3s rows by 4s columns, so it holds 12 * s * s frames. With 48
    // frames, 48 / 12 = 4 gives s = 2, so 6 rows and 8 columns. A count between two such sizes
    // rounds down, and fewer than 12 frames give no rows and draw nothing.
    const int s = static_cast<int>(std::sqrt(static_cast<double>(frames / 12)));
    rows = 3 * s;
    columns = 4 * s;
  } else {
    // Without a picture the tile sprite fills the default grid of 6 by 8, repeating its frame 0.
    picture = m_sprites[kIconTile] ? e.modelByIndex(m_sprites[kIconTile]) : nullptr;
  }
  if (!picture || rows == 0) return;

  const float z = m_layout.zoom;
  // The map spans 8192 units at zoom 1 and is 4:3, so about 8192 by 6144. With 8 columns and 6
  // rows each tile is 1024 units on both sides. The tiles stay square for each s, which is why the
  // unrotated branch below can use the column width as the step between rows.
  const float W = 8192.0f / z;
  const float Hh = 8192.0f / (z * 1.3333334f);
  const float Z = k * m_layout.height;
  const float ox = m_layout.origin[0], oy = m_layout.origin[1];

  t.selectRenderMode(2);
  t.setCulling(1);
  t.setColor(1.0f, 1.0f, 1.0f, 1.0f);
  int frame = 0;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      t.useSpriteFrame(picture, m_image ? frame : 0);
      ++frame;
      t.beginPrimitive(2);
      // A rotated map has its columns running along +x and its rows along -y, starting from the
      // corner at low x and high y.
      if (m_layout.rotated != 0) {
        const float x0 = ox - W / 2 + c * W / columns, x1 = x0 + W / columns;
        const float y0 = oy + Hh / 2 - r * Hh / rows, y1 = y0 - Hh / rows;
        t.setTexCoord(0, 0);
        t.vertexFromFloats(x0, y0, Z);
        t.setTexCoord(1, 0);
        t.vertexFromFloats(x1, y0, Z);
        t.setTexCoord(1, 1);
        t.vertexFromFloats(x1, y1, Z);
        t.setTexCoord(0, 1);
        t.vertexFromFloats(x0, y1, Z);
      } else {
        // Otherwise the picture is turned a quarter: rows run along -x and columns along -y. The
        // texture corners are assigned in a different order to match, so each tile's image turns
        // with the grid.
        const float x0 = ox + Hh / 2 - r * W / columns, x1 = x0 - W / columns;
        const float y0 = oy + W / 2 - c * Hh / rows, y1 = y0 - Hh / rows;
        t.setTexCoord(0, 0);
        t.vertexFromFloats(x0, y0, Z);
        t.setTexCoord(0, 1);
        t.vertexFromFloats(x1, y0, Z);
        t.setTexCoord(1, 1);
        t.vertexFromFloats(x1, y1, Z);
        t.setTexCoord(1, 0);
        t.vertexFromFloats(x0, y1, Z);
      }
      t.endPrimitive();
      t.selectRenderMode(0);
    }
  }
}

void CHudSpectator::DrawIconsAndCone(float k) {
  EngineFuncTable& e = Engine();
  TriangleApi& t = *e.triangleApi;
  const Rgb hud = HudColor();
  const float W = static_cast<float>(g_hud.m_screenInfo.width);
  const float H = static_cast<float>(g_hud.m_screenInfo.height);
  t.setCulling(1);
  // The labels are rebuilt on each call, so a player who has no icon or is out of view this time
  // loses the name.
  for (NameLabel& label : m_labels) label.shown = -1.0f;

  ModelRecord* beam = m_sprites[kIconBeam] ? e.modelByIndex(m_sprites[kIconBeam]) : nullptr;
  const float base = k * m_layout.height;
  for (const OverviewIcon& icon : m_icons) {
    if (icon.sprite == 0 || !icon.entity) continue;
    EntityRecord* entity = icon.entity;
    t.useSpriteFrame(e.modelByIndex(icon.sprite), 0);
    t.selectRenderMode(2);
    float forward[3]{}, right[3]{};
    e.angleVectors(entity->angles, forward, right, nullptr);
    const float* p = entity->origin;
    float corner[4][3];
    const float signs[4][2] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};  // right, forward
    // Each corner lies 64 units along right and 64 along forward from the origin, so the icon is a
    // square 128 units wide that turns with the entity's angles.
    for (int i = 0; i < 4; ++i)
      for (int a = 0; a < 3; ++a)
        corner[i][a] = p[a] + 64.0f * signs[i][0] * right[a] + 64.0f * signs[i][1] * forward[a];
    t.setColor(1.0f, 1.0f, 1.0f, 1.0f);
    t.beginPrimitive(2);
    Vertex(t, 1, 0, corner[0], k);
    Vertex(t, 0, 0, corner[1], k);
    Vertex(t, 0, 1, corner[2], k);
    Vertex(t, 1, 1, corner[3], k);
    t.endPrimitive();

    // Poles and name labels are for players only; other entities are finished once their icon is
    // drawn.
    if (!entity->player) continue;
    const float h = p[2] * k;
    t.selectRenderMode(5);
    t.useSpriteFrame(beam, 0);
    t.setColor(hud.r, hud.g, hud.b, 0.3f);
    // The pole is two upright strips crossing at right angles, one on each diagonal, so it does
    // not vanish when seen edge-on. It runs from just under the icon down to the map's plane.
    for (float sx : {1.0f, -1.0f}) {
      t.beginPrimitive(2);
      t.setTexCoord(1, 0);
      t.vertexFromFloats(p[0] + 4 * sx, p[1] + 4, h - k);
      t.setTexCoord(0, 0);
      t.vertexFromFloats(p[0] - 4 * sx, p[1] - 4, h - k);
      t.setTexCoord(0, 1);
      t.vertexFromFloats(p[0] - 4 * sx, p[1] - 4, base);
      t.setTexCoord(1, 1);
      t.vertexFromFloats(p[0] + 4 * sx, p[1] + 4, base);
      t.endPrimitive();
    }

    const float at[3] = {p[0], p[1], h};
    float screen[3]{};
    if (t.projectToScreen(at, screen) != 0) continue;  // behind the view
    // Projected coordinates run from -1 to 1 with y pointing up, while pixels start at the top
    // left. On a 640 x 480 screen, (0, 0.5) becomes (320, 120).
    const float x1 = (screen[0] + 1.0f) * W / 2.0f, y1 = (1.0f - screen[1]) * H / 2.0f;
    // A second point, 32 units away on both map axes, is projected to measure the icon's size on
    // the screen. That distance is added to y below, so the name stays clear of the icon at
    // different zooms.
    const float side[3] = {p[0] + 32.0f, p[1] + 32.0f, h};
    float screen2[3]{};
    t.projectToScreen(side, screen2);
    const float x2 = (screen2[0] + 1.0f) * W / 2.0f, y2 = (1.0f - screen2[1]) * H / 2.0f;
    const int index = entity->index;
    // Guards the label array, which is indexed directly by player number.
    if (index < 1 || index > kNameLabels) continue;
    m_labels[index].x = x1;
    m_labels[index].y = y1 + std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    m_labels[index].shown = 1.0f;
  }

  const int inset = InsetMode();
  // The cone shows where the other view is looking, so it is drawn only while an inset is in use
  // and the cvar allows it.
  if (inset == 0 || !m_drawCone || m_drawCone->value == 0.0f) return;
  const int mode = SpectatorState.mode;
  const int targetIndex = SpectatorState.target;
  EntityRecord* target = targetIndex >= 1 && targetIndex <= kMaxHudPlayers ? e.entityByIndex(targetIndex) : nullptr;
  float origin[3], angles[3], viewAngles[3]{};
  std::memcpy(origin, LastView.origin, sizeof origin);
  std::memcpy(angles, LastView.angles, sizeof angles);
  // The inset mode and the main mode are both tested, with the in-eye camera first and the chase
  // camera following the player's own view angles second. Main mode 3 then keeps the origin and
  // angles of the last view; the remaining modes use the chase camera without view angles.
  if (inset == 3 || mode == 4) {
    InEyeCam_GetOrigin(target, origin, angles);
  } else if (inset == 2 || mode == 2) {
    e.getViewAngles(viewAngles);
    ChaseCam_GetOrigin(target, viewAngles, origin, angles);
  } else if (mode != 3) {
    ChaseCam_GetOrigin(target, nullptr, origin, angles);
  }
  // Pitch is removed so the cone lies level on the map and keeps its full length when the camera
  // looks up or down.
  angles[0] = 0.0f;
  float forward[3]{};
  e.angleVectors(angles, forward, nullptr, nullptr);
  const float c = std::cos(static_cast<float>(M_PI) / 4.0f), s = std::sin(static_cast<float>(M_PI) / 4.0f);
  float plus[3], minus[3];
  for (int a = 0; a < 3; ++a) forward[a] *= 512.0f;
  // The forward vector, 512 units long, is turned 45 degrees to each side, which gives a cone 90
  // degrees wide. With forward (512, 0), plus ends about (362, 362) from the origin and minus
  // about (362, -362).
  plus[0] = origin[0] + forward[0] * c - forward[1] * s;
  plus[1] = origin[1] + forward[0] * s + forward[1] * c;
  plus[2] = origin[2] + forward[2];
  minus[0] = origin[0] + forward[0] * c + forward[1] * s;
  minus[1] = origin[1] - forward[0] * s + forward[1] * c;
  minus[2] = origin[2] + forward[2];
  t.selectRenderMode(5);
  t.useSpriteFrame(m_sprites[kIconCamera] ? e.modelByIndex(m_sprites[kIconCamera]) : nullptr, 0);
  t.setColor(hud.r, hud.g, hud.b, 1.0f);
  t.beginPrimitive(0);
  Vertex(t, 0, 0, plus, k);
  Vertex(t, 0, 1, origin, k);
  Vertex(t, 1, 1, minus, k);
  t.endPrimitive();
  t.selectRenderMode(0);
}

void CHudSpectator::ExpireIcons(double now) {
  for (OverviewIcon& icon : m_icons) {
    if (icon.expiry < now) icon = OverviewIcon{};
  }
}

// Takes the first slot without an entity and returns false when none is free. The slot stays taken
// until its expiry passes, even if the sprite is 0 and nothing is drawn for it.
bool CHudSpectator::AddOverviewIcon(SpriteHandle sprite, EntityRecord* entity, double expiry) {
  if (!entity) return false;
  for (OverviewIcon& icon : m_icons) {
    if (icon.entity) continue;
    icon = OverviewIcon{sprite, entity, expiry};
    return true;
  }
  return false;
}

bool CHudSpectator::TrackOverviewEntity(int type, EntityRecord* entity, const char* modelName) {
  if (!entity) return false;
  // One second in the past, so the icon is drawn once and then freed by ExpireIcons. The caller
  // has to add the entity again each frame for it to stay on the map.
  const double expiry = static_cast<double>(Engine().clientTime()) - 1.0;
  SpriteHandle sprite = 0;
  if (type == 1) {
    if (entity->curState.solid == 0) return false;
    const HudPlayerRecord* record = HudPlayer(entity->index);
    // A player without a record counts as team 0 and gets the neutral icon.
    const int team = record ? record->teamNumber : 0;
    sprite = m_sprites[team == 1 ? kIconPlayerRed : team == 2 ? kIconPlayerBlue : kIconPlayer];
    // Carrying the bomb takes precedence over being the VIP, and both replace the team icon.
    if (record && record->radar.hasBomb) {
      sprite = m_sprites[kIconPlayerBomb];
    } else if (record && record->radar.vip) {
      sprite = m_sprites[kIconPlayerVip];
    }
  } else {
    if (!modelName) return false;
    if (strcasecmp(modelName, "models/w_c4.mdl") == 0) {
      sprite = m_sprites[kIconBomb];
    } else if (strcasecmp(modelName, "models/w_backpack.mdl") == 0) {
      sprite = m_sprites[kIconBackpack];
    } else if (std::strstr(modelName, "models/hostage") || std::strstr(modelName, "models/scientist")) {
      sprite = m_sprites[kIconHostage];
    } else {
      return false;
    }
  }
  return AddOverviewIcon(sprite, entity, expiry);
}

void CHudSpectator::AddDeadPlayerIcon(int player) {
  EngineFuncTable& e = Engine();
  if (player < 1 || player > kMaxHudPlayers) return;
  EntityRecord* entity = e.entityByIndex(player);
  if (!entity || !entity->player) return;
  // Lasts two seconds without being added again, unlike the tracked icons. The entity's own origin
  // is used, so the mark is drawn wherever that entity is at the time.
  AddOverviewIcon(m_sprites[kIconPlayerDead], entity, static_cast<double>(e.clientTime()) + 2.0);
}

// Uses the label positions left by DrawIconsAndCone, so the scene has to be drawn before the
// names. The player information is refreshed first because the name pointers are read from it.
void CHudSpectator::DrawOverviewNames() {
  EngineFuncTable& e = Engine();
  g_hud.m_scoreboard.RefreshPlayerInfo();
  const int W = g_hud.m_screenInfo.width, H = g_hud.m_screenInfo.height;
  const bool inset = InsetMode() != 0;
  // In floats: a file's inset numbers may be as large as an int holds.
  const float x = static_cast<float>(m_layout.insetX), y = static_cast<float>(m_layout.insetY);
  // Converts the inset from 640 x 480 units to pixels, rounding to the nearest. On a screen 800
  // wide, an x of 4 becomes 5, and the right edge at 4 + 240 becomes 305.
  const float left = static_cast<float>(ToInt(x * W / 640.0f + 0.5f));
  const float top = static_cast<float>(ToInt(y * H / 480.0f + 0.5f));
  const float right = static_cast<float>(ToInt((x + static_cast<float>(m_layout.insetWidth)) * W / 640.0f + 0.5f));
  const float bottom = static_cast<float>(ToInt((y + static_cast<float>(m_layout.insetHeight)) * H / 480.0f + 0.5f));
  const bool textMode = g_hud.m_pCvarTextMode && g_hud.m_pCvarTextMode->value != 0.0f;
  for (int i = 1; i <= kNameLabels; ++i) {
    const NameLabel& label = m_labels[i];
    if (label.shown < 0.0f) continue;
    const char* name = g_hud.m_scoreboard.m_playerInfo[i].name;
    if (!name || !name[0]) continue;
    // A name whose anchor falls inside the inset is left out, so it is not written over the small
    // picture.
    if (inset && label.x > left && label.x < right && label.y > top && label.y < bottom) continue;
    const float* color = GetClientTeamColor(i);
    if (!textMode) {
      e.setTextColor(color[0], color[1], color[2]);
    } else {
      std::memcpy(pendingTextColor, color, sizeof pendingTextColor);
    }
    char text[128];
    StrCopyBounded(text, name, sizeof text);
    const int n = static_cast<int>(std::strlen(name));
    // Moves the text left by 3 pixels per character to centre it roughly under the icon; a name of
    // 10 characters starts 30 pixels to the left.
    HudDrawTextAt(ToInt(label.x - 3.0f * static_cast<float>(n)), ToInt(label.y), text);
  }
}
