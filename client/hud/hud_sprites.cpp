// The HUD sprite table from "sprites/hud.txt" and its lookups.
#include <cstdio>
#include <cstring>
#include <new>

#include "core/bridge.h"
#include "hud/hud.h"

// Fills and searches three parallel arrays, handles, rects and names, that hold just the records
// whose resolution equals m_resolution. The first successful load takes the list from the engine
// and builds the arrays, while later loads walk the held list again and renew the handles alone.
// The lookups go through g_hud with m_hudSpriteCount as their bound, so freeing also zeroes the
// count and every index is refused from then on.
void CHud::FreeSpriteTable() {
  delete[] m_spriteHandles;
  delete[] m_spriteRects;
  delete[] m_spriteNames;
  m_spriteHandles = nullptr;
  m_spriteRects = nullptr;
  m_spriteNames = nullptr;
  m_hudSpriteCount = 0;
}

namespace {

// The precision caps the read at the size of the sprite field, so a name that fills the field
// needs no terminating zero.
SpriteHandle LoadHudSprite(const HudSpriteRecord& record) {
  char path[96];
  std::snprintf(path, sizeof path, "sprites/%.*s.spr", static_cast<int>(sizeof record.sprite), record.sprite);
  return Engine().loadSprite(path);
}

}  // namespace

void CHud::LoadSpriteTable() {
  if (m_spriteListHeld) {
    int index = 0;
    // Same order and same filter as the first load, so each new handle lands beside its rect and
    // name. After a failed allocation the count is 0 and nothing is written.
    for (int i = 0; i < m_spriteListCount && index < m_hudSpriteCount; ++i) {
      if (m_spriteList[i].resolution != m_resolution) continue;
      m_spriteHandles[index++] = LoadHudSprite(m_spriteList[i]);
    }
    return;
  }

  int count = 0;
  HudSpriteRecord* list = Engine().loadSpriteList("sprites/hud.txt", &count);
  if (!list || count <= 0) return;
  m_spriteList = list;
  m_spriteListCount = count;
  m_spriteListHeld = true;

  int matching = 0;
  for (int i = 0; i < count; ++i) {
    if (list[i].resolution == m_resolution) ++matching;
  }
  FreeSpriteTable();
  if (matching == 0) return;
  m_spriteHandles = new (std::nothrow) SpriteHandle[matching];
  m_spriteRects = new (std::nothrow) HudSpriteRect[matching];
  m_spriteNames = new (std::nothrow) char[matching][kSpriteNameChars];
  // The arrays are usable only together, so one failure drops all three.
  if (!m_spriteHandles || !m_spriteRects || !m_spriteNames) {
    FreeSpriteTable();
    Engine().consolePrint("CHud::VidInit(): Cannot allocate memory");
    if (g_bridge.buildNumber != 0) ShowErrorBox("CHud::VidInit(): Cannot allocate memory");
    return;
  }
  m_hudSpriteCount = matching;
  int index = 0;
  for (int i = 0; i < count; ++i) {
    const HudSpriteRecord& record = list[i];
    if (record.resolution != m_resolution) continue;
    m_spriteHandles[index] = LoadHudSprite(record);
    m_spriteRects[index] = record.rect;
    std::memcpy(m_spriteNames[index], record.name, kSpriteNameChars);
    ++index;
  }
}

int GetSpriteIndex(const char* name) {
  if (!name) name = "";
  for (int i = 0; i < g_hud.m_hudSpriteCount; ++i) {
    // The bounded compare matters because a stored name may fill its row without a terminating
    // zero. The first of several equal names wins.
    if (std::strncmp(g_hud.m_spriteNames[i], name, kSpriteNameChars) == 0) return i;
  }
  Engine().conPrintf("GetSpriteIndex: %s sprite not found\n", name);
  return -1;
}

// Callers add offsets to indices, so anything outside the table is refused.
SpriteHandle GetSpriteHandle(int index) {
  if (index < 0 || index >= g_hud.m_hudSpriteCount) return 0;
  return g_hud.m_spriteHandles[index];
}

HudSpriteRect GetSpriteBounds(int index) {
  if (index < 0 || index >= g_hud.m_hudSpriteCount) return HudSpriteRect{0, 0, 0, 0};
  return g_hud.m_spriteRects[index];
}
