// Seeding: a column of nodes up every ladder, then nodes at spawn points, weapon pickups and the scenario's targets.
#include <cmath>

#include "engine/engine.h"
#include "engine/game.h"
#include "engine/trace_cache.h"
#include "graph/graph.h"

namespace bot {

namespace {

constexpr float kSeedSpacing = 50.0f;
constexpr float kLadderFoot = 39.0f;
constexpr float kLadderStep = 160.0f;
constexpr float kLadderTop = 38.0f;
constexpr float kSideOffset = 15.0f;
constexpr int kMaxLadderSteps = 64;  // 10240 units of ladder: no map has more
constexpr int kPointHull = 0;

bool Finite(const tstd::Vec3D& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const float* v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// Compares squared distances, so no root is taken: 50 units becomes 2500. The test is strict, and
// a node exactly 50 units away does not count as near.
bool NodeNear(const Graph& g, const tstd::Vec3D& p) {
  for (int32_t i = 0; i < g.node_count(); ++i)
    if ((g.node(i).origin - p).length_sq() < kSeedSpacing * kSeedSpacing) return true;
  return false;
}

void AddSeed(Graph& g, int32_t kind, const tstd::Vec3D& p) {
  if (!NodeNear(g, p)) g.AddNode(kind, p);
}

// Without the engine's function every point counts as empty, which leaves the choice of side in
// SeedLadder to the trace alone.
int Contents(const tstd::Vec3D& p) {
  if (!engine().has<EngineSlot::PointContents>()) return kContentsEmpty;
  const float point[3] = {p.x, p.y, p.z};
  return engine().call<EngineSlot::PointContents>(point);
}

void SeedLadder(Graph& g, Edict* ladder) {
  Game& world = game();
  const EntityVars& v = ladder->v;
  const tstd::Vec3D centre = world.GetEntityOrigin(ladder);
  const float top = v.absmax[2];
  // Broken bounds would give a column without end or nodes nowhere.
  if (!Finite(centre) || !Finite(v.absmin) || !Finite(v.absmax)) return;
  // Set only after the bounds check, because the early return would otherwise leave it on. It
  // covers both AddSeed calls below and is cleared at the end.
  g.placingLadder = true;
  // Beside the ladder, across its wider side.
  const tstd::Vec3D extent(v.absmin[0] - v.absmax[0], v.absmin[1] - v.absmax[1], 0.0f);
  // The cross product with the up axis turns the extent a quarter turn. A ladder 64 wide in x and
  // 4 deep in y gives (-64, -4, 0), which becomes (-4, 64, 0) and, scaled to 15 units, about
  // (-0.9, 15, 0).
  tstd::Vec3D offset = extent.cross(tstd::Vec3D(0, 0, 1));
  const float length = offset.length();
  offset = length > 0.01f ? offset * (kSideOffset / length) : tstd::Vec3D();
  tstd::Vec3D side = centre + offset;
  TraceResult down{};
  world.TraceHull(tstd::Vec3D(side.x, side.y, top), side, kTraceIgnoreMonsters, kPointHull, nullptr, down);
  if (Contents(side) == kContentsSolid || std::fabs(down.fraction - 1.0f) > 0.001f) side = centre - offset;
  TraceResult floor{};
  world.TraceHull(tstd::Vec3D(side.x, side.y, top), tstd::Vec3D(side.x, side.y, side.z - 1000.0f), kTraceIgnoreMonsters,
                  kPointHull, nullptr, floor);
  tstd::Vec3D p(floor.endpos[0], floor.endpos[1], floor.endpos[2] + kLadderFoot);
  // The foot node is tried before the height is tested, so a short ladder gets its chance too.
  // With the floor at 0 and the top at 400, the heights are 39, 199 and 359; 519 is past 360 and
  // ends the loop.
  for (int step = 0; step < kMaxLadderSteps; ++step) {
    AddSeed(g, AddNoHostage, p);
    p.z += kLadderStep;
    if (!(p.z < top - 40.0f)) break;
  }
  AddSeed(g, AddNoHostage, tstd::Vec3D(side.x, side.y, top + kLadderTop));
  g.placingLadder = false;
}

void SeedEntity(Graph& g, Edict* entity, int32_t kind) {
  Game& world = game();
  const tstd::Vec3D e = world.GetEntityOrigin(entity);
  if (!Finite(e)) return;
  TraceResult tr{};
  world.TraceLine(e, e - tstd::Vec3D(0, 0, 999.0f), kTraceIgnoreMonsters, nullptr, tr);
  AddSeed(g, kind, tstd::Vec3D(tr.endpos[0], tr.endpos[1], tr.endpos[2] + 36.0f));
}

}  // namespace

// Ladders go first, so their nodes win over an entity seed that falls within 50 units of them. The
// callbacks answer Continue so that the search goes on to the next match.
void Graph::SeedBasicNodes() {
  Game& world = game();
  world.SearchEntitiesByClass("func_ladder", [this](Edict* e) {
    SeedLadder(*this, e);
    return EntitySearchResult::Continue;
  });
  static const struct {
    const char* classname;
    int32_t kind;
  } kSeeds[] = {
      {"info_player_deathmatch", AddNormal}, {"info_player_start", AddNormal},   {"info_vip_start", AddNormal},
      {"armoury_entity", AddNormal},         {"func_hostage_rescue", AddRescue}, {"info_hostage_rescue", AddRescue},
      {"func_bomb_target", AddGoal},         {"info_bomb_target", AddGoal},      {"hostage_entity", AddGoal},
      {"monster_scientist", AddGoal},        {"func_vip_safetyzone", AddGoal},   {"func_escapezone", AddGoal},
  };
  for (const auto& seed : kSeeds)
    world.SearchEntitiesByClass(seed.classname, [this, &seed](Edict* e) {
      SeedEntity(*this, e, seed.kind);
      return EntitySearchResult::Continue;
    });
}

}  // namespace bot
