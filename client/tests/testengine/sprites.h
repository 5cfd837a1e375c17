// Sprites with their frame sizes, and HUD sprite lists read from game files.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/engine.h"
#include "tests/testengine/game_files.h"

class CSpriteRegistry {
 public:
  SpriteHandle Add(const std::string& path, int width, int height, int frames = 1);
  // Unknown paths get a 16x16 sprite unless `autoCreate` is off (then 0).
  SpriteHandle Load(const char* path);
  int Width(SpriteHandle sprite, int frame) const;
  int Height(SpriteHandle sprite, int frame) const;
  ModelRecord* Model(SpriteHandle sprite);
  std::string Path(SpriteHandle sprite) const;
  // A list file holds the record count, then per record: name, resolution,
  // sprite file, x, y, width, height. The records stay owned here.
  HudSpriteRecord* LoadList(const char* path, int* count, CGameFiles& files);
  void Clear();

  bool autoCreate = true;

 private:
  struct Sprite {
    std::string path;
    int width, height, frames;
    ModelRecord model;
  };
  const Sprite* Get(SpriteHandle sprite) const;

  std::vector<std::unique_ptr<Sprite>> sprites_;  // handle = index + 1
  std::map<std::string, std::vector<HudSpriteRecord>> lists_;
};
