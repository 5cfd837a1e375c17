// The three-room bomb map: terrorist room west, hall in the middle with sites A and B and a crate, counter-terrorist
// room east, joined by doorways at y -50..50; as boxes for the analysis tests and as map text for the scripted game.
#pragma once

#include <string>

#include "tests/testengine/box_world.h"

namespace bot::test::three_rooms {

struct Extent {
  float mins[3];
  float maxs[3];
};

// The floor first, then the outer walls, the two walls with their doorways and the crate.
inline constexpr Extent kBoxes[] = {
    {{-1200, -500, -100}, {1200, 500, 0}},                                       // the floor
    {{-1200, -500, 0}, {-1100, 500, 200}}, {{1100, -500, 0}, {1200, 500, 200}},  // west and east
    {{-1200, -500, 0}, {1200, -400, 200}}, {{-1200, 400, 0}, {1200, 500, 200}},  // south and north
    {{-600, -400, 0}, {-500, -50, 200}},   {{-600, 50, 0}, {-500, 400, 200}},    // the western doorway
    {{500, -400, 0}, {600, -50, 200}},     {{500, 50, 0}, {600, 400, 200}},      // the eastern doorway
    {{-80, -40, 0}, {-20, 20, 48}},                                              // a crate in the hall
};
inline constexpr float kSpawnY[] = {-250.0f, 0.0f, 250.0f};
inline constexpr float kTerroristSpawnX = -900.0f;
inline constexpr float kCounterSpawnX = 900.0f;
inline constexpr float kSpawnZ = 36.0f;
inline constexpr Extent kSiteA = {{-350, 200, 0}, {-200, 350, 60}};
inline constexpr Extent kSiteB = {{200, -350, 0}, {350, -200, 60}};

inline void LayBoxes(BoxWorld& world) {
  for (const Extent& e : kBoxes) world.Add(Box{{e.mins[0], e.mins[1], e.mins[2]}, {e.maxs[0], e.maxs[1], e.maxs[2]}});
}

// The same map as map text, without humans and sites (brush entities in map text are solid; a test gives the
// sites as entities of their own).
inline std::string MapText() {
  auto six = [](const Extent& e) {
    std::string s;
    for (float v : e.mins) s.append(" ").append(std::to_string(v));
    for (float v : e.maxs) s.append(" ").append(std::to_string(v));
    return s;
  };
  std::string text;
  for (const Extent& e : kBoxes) text.append("box").append(six(e)).append(" tex=wall\n");
  for (float y : kSpawnY) {
    text += "point info_player_deathmatch " + std::to_string(kTerroristSpawnX) + " " + std::to_string(y) + " " +
            std::to_string(kSpawnZ) + "\n";
    text += "point info_player_start " + std::to_string(kCounterSpawnX) + " " + std::to_string(y) + " " +
            std::to_string(kSpawnZ) + "\n";
  }
  return text;
}

}  // namespace bot::test::three_rooms
