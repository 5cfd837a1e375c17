// The two-site map: a walled yard with the terrorists' spawns and buy zone in the west, the counter-terrorists' in
// the east, two blocks in the middle and two bomb sites; as boxes, as map text and as a graph grid.
#pragma once

#include <string>

namespace bot::test {

struct TwoSiteBox {
  float mins[3];
  float maxs[3];
};

namespace two_site {

inline constexpr TwoSiteBox kFloor = {{-1600, -1200, -16}, {1600, 1200, 0}};
inline constexpr TwoSiteBox kWalls[] = {
    {{-1616, -1200, 0}, {-1600, 1200, 200}}, {{1600, -1200, 0}, {1616, 1200, 200}},
    {{-1600, -1216, 0}, {1600, -1200, 200}}, {{-1600, 1200, 0}, {1600, 1216, 200}},
    {{-200, 300, 0}, {200, 700, 200}},       {{-200, -700, 0}, {200, -300, 200}},  // the middle blocks
};
inline constexpr TwoSiteBox kSites[] = {{{800, 700, 0}, {1100, 1000, 100}}, {{800, -1000, 0}, {1100, -700, 100}}};
inline constexpr TwoSiteBox kBuyZones[] = {{{-1500, -600, -100}, {-1100, 600, 200}},
                                           {{1100, -600, -100}, {1500, 600, 200}}};
inline constexpr float kSpawnY[] = {-400, -200, 0, 200, 400};
inline constexpr float kSpawnX = 1300.0f;
inline constexpr float kSpawnZ = 36.0f;
// Graph nodes every 200 units over the open floor.
inline constexpr float kGridStep = 200.0f;

inline bool InsideBlock(float x, float y) {
  for (int i = 4; i < 6; ++i) {
    const TwoSiteBox& b = kWalls[i];
    if (x >= b.mins[0] - 16 && x <= b.maxs[0] + 16 && y >= b.mins[1] - 16 && y <= b.maxs[1] + 16) return true;
  }
  return false;
}

inline std::string Box(const char* kind, const TwoSiteBox& b) {
  std::string out = kind;
  for (float v : b.mins) out.append(" ").append(std::to_string(static_cast<int>(v)));
  for (float v : b.maxs) out.append(" ").append(std::to_string(static_cast<int>(v)));
  return out;
}

// The map in the text format of MapFixture.
inline std::string MapText() {
  std::string out = Box("box", kFloor) + " tex=floor\n";
  for (const TwoSiteBox& w : kWalls) out += Box("box", w) + " tex=wall\n";
  for (const TwoSiteBox& s : kSites) out += Box("brush func_bomb_target", s) + "\n";
  for (float y : kSpawnY) {
    std::string at =
        std::string(" ").append(std::to_string(static_cast<int>(y))) + " " + std::to_string(static_cast<int>(kSpawnZ));
    out += "point info_player_deathmatch -" + std::to_string(static_cast<int>(kSpawnX)) + at + "\n";
    out += "point info_player_start " + std::to_string(static_cast<int>(kSpawnX)) + at + "\n";
  }
  return out;
}

}  // namespace two_site
}  // namespace bot::test
