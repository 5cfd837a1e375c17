// The obstacle maps with their hand graphs: a door opened by a named button, a plain door, and a plat between two
// floors called by its button. Nodes stand 36 units above the floor, at a standing player's origin.
#pragma once

#include <vector>

#include "graph/graph.h"
#include "tests/behaviour/walk_fixtures.h"

namespace bot::test {

// A wall at x 300..316 across a room, with a doorway 96 wide closed by a door named "gate"; the button that opens it
// sits on the near face of the wall 100 units to the side. Speed 100 and a lift of 124 units: open after 1.24 s,
// closed again 3 s later.
inline constexpr const char* kButtonDoorMap =
    "box -400 -400 -16 1000 400 0 tex=floor\n"
    "box 300 -400 0 316 -48 200 tex=wall\n"
    "box 300 48 0 316 400 200 tex=wall\n"
    "box 300 -48 128 316 48 200 tex=wall\n"
    "brush func_door 300 -48 0 316 48 128 targetname=gate speed=100 wait=3\n"
    "brush func_button 290 100 40 300 120 60 target=gate\n"
    "point info_player_deathmatch 0 0 36\n"
    "point info_player_start 0 0 36\n";

// The same wall and doorway with a door that has no name: a player's use opens it.
inline constexpr const char* kPlainDoorMap =
    "box -400 -400 -16 1000 400 0 tex=floor\n"
    "box 300 -400 0 316 -48 200 tex=wall\n"
    "box 300 48 0 316 400 200 tex=wall\n"
    "box 300 -48 128 316 48 200 tex=wall\n"
    "brush func_door 300 -48 0 316 48 128 speed=100 wait=3\n"
    "point info_player_deathmatch 0 0 36\n"
    "point info_player_start 0 0 36\n";

// Four nodes along y = 0 through the doorway: 0 and 1 before the wall, 2 and 3 behind it.
inline std::vector<HandNode> DoorGraph() {
  std::vector<HandNode> nodes = {{0, 0, 36}, {200, 0, 36}, {420, 0, 36}, {600, 0, 36}};
  for (int i = 0; i < 4; ++i) {
    if (i > 0) nodes[static_cast<size_t>(i)].links.push_back(i - 1);
    if (i < 3) nodes[static_cast<size_t>(i)].links.push_back(i + 1);
  }
  return nodes;
}

// A lower floor at z 0 (x below 200), a plat in a pit at x 200..328 whose top lies flush with the lower floor, and an
// upper floor at z 160 beyond it. The plat "lift" rises 160 units at 80 units a second (2 s) when its button fires,
// waits 4 s at the top and comes back down. The button sits on the upper block's face above the plat's near end,
// where a bot standing on the plat reaches it.
inline constexpr const char* kPlatMap =
    "box -400 -400 -16 200 400 0 tex=floor\n"
    "box 200 -400 -200 328 400 -16 tex=pit\n"
    "box 328 -400 -16 900 400 160 tex=block\n"
    "box 200 -400 0 328 -64 200 tex=wall\n"
    "box 200 64 0 328 400 200 tex=wall\n"
    "brush func_plat 200 -64 -16 328 64 0 targetname=lift speed=80 wait=4 height=160\n"
    "brush func_button 318 -20 26 328 20 46 target=lift\n"
    "point info_player_deathmatch 0 0 36\n"
    "point info_player_start 0 0 36\n";

// 0 and 1 on the lower floor, 2 on the plat where it rests and 3 above it where it stops (both Lift nodes), 4 to 6
// on the upper floor.
inline constexpr int kPlatGoal = 6;
inline std::vector<HandNode> PlatGraph() {
  std::vector<HandNode> nodes = {{-100, 0, 36}, {120, 0, 36},  {264, 0, 36, Lift}, {264, 0, 196, Lift},
                                 {420, 0, 196}, {600, 0, 196}, {780, 0, 196}};
  for (int i = 0; i <= kPlatGoal; ++i) {
    if (i > 0) nodes[static_cast<size_t>(i)].links.push_back(i - 1);
    if (i < kPlatGoal) nodes[static_cast<size_t>(i)].links.push_back(i + 1);
  }
  return nodes;
}

}  // namespace bot::test
