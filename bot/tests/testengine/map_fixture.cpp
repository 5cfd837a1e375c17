// The map text's reader and its laying into the test engine.
#include "tests/testengine/map_fixture.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "tests/testengine/server_test_engine.h"

namespace bot::test {

namespace {

// Reads a line-based map description into a MapFixture and lays it into a test engine. Parse
// splits each line into words, and the first word selects a box, volume, entity or human; Floats
// and Volume6 check the numbers. Apply then fills the box world, allocates the entities, hands
// moving brushes to BrushMovers and connects the humans last, when the level stands. Parse touches
// no engine, so one fixture can be laid into several.
bool Floats(const std::vector<std::string>& words, size_t from, size_t count, float* out) {
  if (words.size() < from + count) return false;
  for (size_t i = 0; i < count; ++i) {
    char* end = nullptr;
    out[i] = std::strtof(words[from + i].c_str(), &end);
    if (end == words[from + i].c_str() || *end != '\0') return false;
  }
  return true;
}

// The corners may come in any order: "10 0 0 -10 5 5" gives mins -10 0 0 and maxs 10 5 5.
bool Volume6(const std::vector<std::string>& words, size_t from, float* mins, float* maxs) {
  float v[6];
  if (!Floats(words, from, 6, v)) return false;
  for (int i = 0; i < 3; ++i) {
    mins[i] = v[i] < v[i + 3] ? v[i] : v[i + 3];
    maxs[i] = v[i] < v[i + 3] ? v[i + 3] : v[i];
  }
  return true;
}

}  // namespace

MapFixture MapFixture::Parse(const std::string& text, std::string* error) {
  MapFixture map;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& why) {
    // Only the first error is kept, and only if the caller's string was empty; parsing goes on, so
    // the returned map holds what could be read.
    if (error != nullptr && error->empty()) *error = "line " + std::to_string(number) + ": " + why;
  };
  static const char* const kFaces[6] = {"-x", "+x", "-y", "+y", "-z", "+z"};
  while (std::getline(lines, line)) {
    ++number;
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (words.empty() || words[0][0] == '#') continue;
    const std::string& kind = words[0];
    if (kind == "box") {
      Box b{};
      if (!Volume6(words, 1, b.mins, b.maxs)) {
        fail("a box needs six numbers");
        continue;
      }
      for (size_t i = 7; i < words.size(); ++i) {
        size_t eq = words[i].find('=');
        // A word without "=" is taken whole as the key with an empty value, so a bare "tex" clears
        // the textures.
        std::string key = words[i].substr(0, eq), value = eq == std::string::npos ? "" : words[i].substr(eq + 1);
        if (key == "tex") {
          // Words apply from left to right: "tex=wall +z=floor" gives a floor on top, while the
          // reverse order paints all six faces wall.
          for (std::string& t : b.textures) t = value;
          continue;
        }
        bool known = false;
        for (int f = 0; f < 6; ++f)
          if (key == kFaces[f]) b.textures[static_cast<size_t>(f)] = value, known = true;
        // Unlike bad numbers, an unknown word is only reported; the box is still added.
        if (!known) fail("unknown box word " + words[i]);
      }
      map.boxes.push_back(b);
    } else if (kind == "water" || kind == "ladder") {
      Volume v{};
      if (!Volume6(words, 1, v.mins, v.maxs)) {
        fail(kind + " needs six numbers");
        continue;
      }
      (kind == "water" ? map.water : map.ladders).push_back(v);
    } else if (kind == "point" || kind == "brush") {
      Entity e;
      e.brush = kind == "brush";
      if (words.size() < 2 || !(e.brush ? Volume6(words, 2, e.mins, e.maxs) : Floats(words, 2, 3, e.origin))) {
        fail(kind + " needs a class and its " + (e.brush ? "six numbers" : "origin"));
        continue;
      }
      e.classname = words[1];
      // Options follow the numbers: a brush uses words 2 to 7, a point words 2 to 4.
      for (size_t i = e.brush ? 8 : 5; i < words.size(); ++i) {
        size_t eq = words[i].find('=');
        // The whole word must match, so "glass=1" is stored as a key instead.
        if (words[i] == "glass") e.kind = EntityKind::Glass;
        else if (words[i] == "monster") e.kind = EntityKind::Monster;
        else if (eq != std::string::npos) e.keys[words[i].substr(0, eq)] = words[i].substr(eq + 1);
        else fail("unknown entity word " + words[i]);
      }
      map.entities.push_back(std::move(e));
    } else if (kind == "human") {
      Human h;
      if (words.size() < 6 || !Floats(words, 3, 3, h.origin)) {
        fail("a human needs a name, a team and an origin");
        continue;
      }
      h.name = words[1];
      h.team = std::atoi(words[2].c_str());
      // The human is kept even so; a team that is not a number reads as 0 and is reported here.
      if (h.team != 1 && h.team != 2) fail("a human's team is 1 or 2");
      map.humans.push_back(h);
    } else {
      fail("unknown word " + kind);
    }
  }
  return map;
}

// The returned entities follow the order of the map's, so equal indexes match; when edicts run out
// the list is just shorter.
MapFixture::Laid MapFixture::Apply(ServerTestEngine& engine) const {
  Laid laid;
  for (const Box& b : boxes) engine.world.Add(b);
  for (const Volume& v : water) engine.world.AddWater(v);
  for (const Volume& v : ladders) engine.world.AddLadder(v);
  int models = 0;
  for (const Entity& e : entities) {
    Edict* edict = engine.edicts.Allocate();
    if (edict == nullptr) break;
    EntityVars& v = edict->v;
    v.classname = engine.strings.Alloc(e.classname.c_str());
    if (e.brush) {
      // Appended: GCC 12 at -O3 misreads `"*" + std::string` as an overlapping copy (-Wrestrict).
      std::string model(1, '*');
      // Only brushes take a number, in map order: the first is *1, the second *2, whatever points
      // lie between.
      model.append(std::to_string(++models));
      v.model = engine.strings.Alloc(model.c_str());
      // Must be set before the box is added below, because the box world notes at that moment
      // whether the entity is solid.
      v.solid = 4;
      v.movetype = 7;
      for (int i = 0; i < 3; ++i) {
        v.mins[i] = v.absmin[i] = e.mins[i];
        v.maxs[i] = v.absmax[i] = e.maxs[i];
        v.size[i] = e.maxs[i] - e.mins[i];
      }
      Box box{};
      std::memcpy(box.mins, e.mins, sizeof box.mins);
      std::memcpy(box.maxs, e.maxs, sizeof box.maxs);
      box.owner = edict;
      BrushKind moving;
      if (BrushMovers::KindOf(e.classname.c_str(), &moving)) {
        // Its box goes where its origin goes (zero at the start, as a brush's origin is).
        engine.world.AddFollowingEntity(edict, box, e.kind);
        // Repeated for each mover, which just sets the same pointers again; a map without movers
        // leaves the binding alone.
        engine.brushes.Bind(engine);
        MovingBrush& b = engine.brushes.Add(edict, moving, e.mins, e.maxs);
        for (const auto& [key, value] : e.keys) {
          const float number = std::strtof(value.c_str(), nullptr);
          if (key == "speed") b.speed = number;
          else if (key == "wait") b.wait = number;
          else if (key == "height") b.travel[2] = number;
        }
      } else {
        engine.world.AddEntity(edict, box, e.kind);
      }
    } else {
      std::memcpy(v.origin, e.origin, sizeof v.origin);
    }
    // Runs after the brush setup, so a "model" key replaces the numbered name given above.
    for (const auto& [key, value] : e.keys) {
      EngineString s = engine.strings.Alloc(value.c_str());
      if (key == "targetname") v.targetname = s;
      else if (key == "target") v.target = s;
      else if (key == "model") v.model = s;
      else if (key == "health") v.health = std::strtof(value.c_str(), nullptr);
      else if (key == "spawnflags") v.spawnflags = std::atoi(value.c_str());
    }
    laid.entities.push_back(edict);
  }
  int address = 0;
  for (const Human& h : humans) {
    // A counter gives each human a different address.
    std::string from = "10.0.1." + std::to_string(++address);
    Edict* e = engine.ConnectHuman(h.name.c_str(), from.c_str());
    if (e == nullptr) break;
    // The first menu answer is the team, the second a fixed choice in the menu after it, so the
    // order matters.
    engine.ClientCommand(e, "menuselect " + std::to_string(h.team));
    engine.ClientCommand(e, "menuselect 1");
    // Copied after the commands, so the map's origin replaces any position given while joining.
    std::memcpy(e->v.origin, h.origin, sizeof e->v.origin);
    laid.humans.push_back(e);
  }
  return laid;
}

}  // namespace bot::test
