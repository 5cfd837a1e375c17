// MapFixture: a box-world map written as text, laid into the test engine (boxes, water, ladders, entities, humans).
//
//   # a comment
//   box    x0 y0 z0  x1 y1 z1  [tex=NAME] [-x=NAME] [+x=NAME] [-y=..] [+y=..] [-z=..] [+z=..]
//   water  x0 y0 z0  x1 y1 z1
//   ladder x0 y0 z0  x1 y1 z1
//   point  CLASS x y z [key=value ...]
//   brush  CLASS x0 y0 z0  x1 y1 z1 [glass] [monster] [key=value ...]
//          (func_door, func_door_rotating, func_button, func_plat and func_train move: speed=, wait=, height=)
//   human  NAME TEAM x y z          (TEAM 1 terrorists, 2 counter-terrorists)
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/edict.h"
#include "tests/testengine/box_world.h"

namespace bot::test {

class ServerTestEngine;

struct MapFixture {
  struct Entity {
    std::string classname;
    bool brush = false;
    float origin[3] = {0, 0, 0};  // point entities
    float mins[3] = {0, 0, 0};    // brush entities
    float maxs[3] = {0, 0, 0};
    EntityKind kind = EntityKind::Player;
    std::map<std::string, std::string> keys;
  };
  struct Human {
    std::string name;
    int team = 1;
    float origin[3] = {0, 0, 0};
  };

  std::vector<Box> boxes;
  std::vector<Volume> water;
  std::vector<Volume> ladders;
  std::vector<Entity> entities;
  std::vector<Human> humans;

  // Reads the text; a line it cannot read is an error naming the line.
  static MapFixture Parse(const std::string& text, std::string* error = nullptr);

  // Lays the world and the entities into the engine; humans connect, pick their team and class through the
  // game's menus and stand where the map puts them. Answers the entities and humans made, in order.
  struct Laid {
    std::vector<Edict*> entities;
    std::vector<Edict*> humans;
  };
  Laid Apply(ServerTestEngine& engine) const;
};

}  // namespace bot::test
