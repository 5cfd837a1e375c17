// Sprites and HUD sprite lists.
#include "tests/testengine/sprites.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/testengine/tokens.h"

// Keeps sprites in a growing vector and hands out handles that are the index plus one, leaving 0
// to mean no sprite. Load finds or creates a sprite by path, and the size, model and path queries
// go through Get, which checks the handle. HUD lists are parsed from game files into records that
// the registry owns, so pointers to them last until the same list is loaded again or Clear runs.
SpriteHandle CSpriteRegistry::Add(const std::string& path, int width, int height, int frames) {
  auto sprite = std::make_unique<Sprite>();
  sprite->path = path;
  sprite->width = width;
  sprite->height = height;
  sprite->frames = frames;
  sprite->model = ModelRecord{};
  std::snprintf(sprite->model.name, sizeof sprite->model.name, "%s", path.c_str());
  sprite->model.type = 2;
  sprite->model.frameCount = frames;
  sprites_.push_back(std::move(sprite));
  return static_cast<SpriteHandle>(sprites_.size());
}

SpriteHandle CSpriteRegistry::Load(const char* path) {
  if (!path) return 0;
  // Paths are compared exactly, and if Add registered a path twice the earliest handle wins.
  for (size_t i = 0; i < sprites_.size(); ++i) {
    if (sprites_[i]->path == path) return static_cast<SpriteHandle>(i + 1);
  }
  return autoCreate ? Add(path, 16, 16) : 0;
}

const CSpriteRegistry::Sprite* CSpriteRegistry::Get(SpriteHandle sprite) const {
  // With three sprites, handles 1 to 3 map to indices 0 to 2, while 0, negatives and 4 give null.
  if (sprite < 1 || static_cast<size_t>(sprite) > sprites_.size()) return nullptr;
  return sprites_[static_cast<size_t>(sprite) - 1].get();
}

int CSpriteRegistry::Width(SpriteHandle sprite, int frame) const {
  const Sprite* s = Get(sprite);
  // A frame outside 0 to frames - 1 measures 0, just like an unknown handle.
  return s && frame >= 0 && frame < s->frames ? s->width : 0;
}

int CSpriteRegistry::Height(SpriteHandle sprite, int frame) const {
  const Sprite* s = Get(sprite);
  return s && frame >= 0 && frame < s->frames ? s->height : 0;
}

ModelRecord* CSpriteRegistry::Model(SpriteHandle sprite) {
  const Sprite* s = Get(sprite);
  return s ? const_cast<ModelRecord*>(&s->model) : nullptr;
}

std::string CSpriteRegistry::Path(SpriteHandle sprite) const {
  const Sprite* s = Get(sprite);
  return s ? s->path : std::string();
}

HudSpriteRecord* CSpriteRegistry::LoadList(const char* path, int* count, CGameFiles& files) {
  // The count is zeroed first so that each early return leaves it matching the null result.
  if (count) *count = 0;
  const std::string* content = path ? files.Find(path) : nullptr;
  if (!content) return nullptr;
  char token[kTokenSize];
  const char* p = EngineParseToken(content->c_str(), token);
  int expected = std::atoi(token);
  std::vector<HudSpriteRecord> records;
  // The stated count is an upper limit: parsing also ends when the text runs out.
  for (int i = 0; i < expected && p; ++i) {
    HudSpriteRecord r{};
    char fields[7][kTokenSize];
    int got = 0;
    for (; got < 7 && (p = EngineParseToken(p, fields[got])) != nullptr; ++got) {
    }
    // A record cut short is dropped, while the complete ones before it are kept.
    if (got < 7) break;
    std::snprintf(r.name, sizeof r.name, "%.63s", fields[0]);
    r.resolution = std::atoi(fields[1]);
    std::snprintf(r.sprite, sizeof r.sprite, "%.63s", fields[2]);
    int x = std::atoi(fields[3]), y = std::atoi(fields[4]);
    // Position and size become edges: x 10, y 5, width 20, height 8 give 10, 30, 5, 13.
    r.rect = HudSpriteRect{x, x + std::atoi(fields[5]), y, y + std::atoi(fields[6])};
    records.push_back(r);
  }
  if (records.empty()) return nullptr;
  // Loading a path again replaces its records, so pointers from the earlier load must no longer be
  // used.
  auto& stored = lists_[path] = std::move(records);
  if (count) *count = static_cast<int>(stored.size());
  return stored.data();
}

void CSpriteRegistry::Clear() {
  sprites_.clear();
  lists_.clear();
  autoCreate = true;
}
