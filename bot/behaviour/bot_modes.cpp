// Special game modes (zombies, parachutes, the walls mode's sealed bomb) and the bots' debug output.
#include <algorithm>
#include <cstring>

#include "behaviour/bot.h"
#include "behaviour/debug_panel.h"
#include "console/config.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "engine/game_flags.h"
#include "engine/round_state.h"
#include "engine/trace_cache.h"
#include "graph/graph.h"
#include "graph/mode_walls.h"
#include "support/logger.h"

namespace bot {

namespace {

// Fits single bots to special game modes and shows what they are doing. The mode checks leave
// their results in Bot fields and buttons: CheckZombieTeam sets the side flags, CheckParachute
// presses use after a short fall, and CheckSealedBomb moves the bot beside the planted bomb, then
// resets path, node and goal so that navigation restarts from the new place. SealedBombTarget does
// the search for that spot and changes no bot. Debug text goes to the log and chat through
// DebugMessage, while the panel and the beams go to the player held in graph().editor.
constexpr int32_t kGroundFlags = 0x600;

// The result 3 means no usable team: an invalid player or one missing from the client table. It
// equals neither 0 nor 1, so such an entity never counts as infected below.
int32_t RealTeam(const Edict* entity) {
  if (!game().IsValidPlayer(entity)) return 3;
  const ClientEntry* e = ClientTable::instance().find(entity);
  return e != nullptr ? e->team : 3;
}

tstd::Vec3D ToVec(const float (&v)[3]) { return tstd::Vec3D(v[0], v[1], v[2]); }

// A point the bot may stand on next to the bomb: outside every wall and with no wall between it and the bomb.
bool IsOpenBeside(const ModeWalls& walls, const tstd::Vec3D& point, const tstd::Vec3D& bomb) {
  return !walls.IsInsideWall(point) && !walls.IsSegmentBlocked(point, bomb);
}

// Where a bot sealed off from the bomb is put: a free node near it, else a free ring point; false for none.
bool SealedBombTarget(const ModeWalls& walls, const tstd::Vec3D& bomb, tstd::Vec3D& out) {
  const Graph& g = graph();
  int32_t best = -1;
  // Nodes 256 units away or more are out. Each hit lowers the limit: after a free node at 200
  // units (40000), one at 220 is skipped before the wall tests run, and one at 150 (22500)
  // replaces it.
  float bestSq = 256.0f * 256.0f;
  for (int32_t i = 0; i < g.node_count(); ++i) {
    const tstd::Vec3D& at = g.node(i).origin;
    float d2 = (at - bomb).length_sq();
    if (d2 >= bestSq || !IsOpenBeside(walls, at, bomb)) continue;
    best = i;
    bestSq = d2;
  }
  if (best >= 0) {
    out = g.node(best).origin;
    return true;
  }
  // Eight points per ring, nearest ring first, and the first open one wins. The diagonals lie
  // farther out than the ring's number: about 68 units for 48.
  for (float ring : {48.0f, 96.0f, 144.0f}) {
    for (int dx = -1; dx <= 1; ++dx) {
      for (int dy = -1; dy <= 1; ++dy) {
        if (dx == 0 && dy == 0) continue;
        tstd::Vec3D point(bomb.x + static_cast<float>(dx) * ring, bomb.y + static_cast<float>(dy) * ring,
                          bomb.z + 16.0f);
        if (!IsOpenBeside(walls, point, bomb)) continue;
        out = point;
        return true;
      }
    }
  }
  // Last resort is the spot 16 units above the bomb itself, which is useless when the bomb sits
  // inside a wall.
  if (walls.IsInsideWall(bomb)) return false;
  out = bomb + tstd::Vec3D(0.0f, 0.0f, 16.0f);
  return true;
}

}  // namespace

void Bot::CheckZombieTeam() {
  if (game().flags.has(GameFlag::Zombie)) {
    // Read each time: a changed custom configuration takes effect at once.
    int32_t infected = config().FetchCustomVariable(tstd::StringRef("ZMInfectedTeam")) == "CT" ? 1 : 0;
    onZombieTeam = RealTeam(entity) == infected;
    enemyNonHuman = RealTeam(enemy) == infected;
    // With an infected bot or enemy the model is not read, and modelPrefix keeps its earlier
    // content.
    if (onZombieTeam || enemyNonHuman) return;
  }
  const char* model = "";
  if (entity != nullptr && engine().has<EngineSlot::GetInfoKeyBuffer>() && engine().has<EngineSlot::InfoKeyValue>()) {
    char* buffer = engine().call<EngineSlot::GetInfoKeyBuffer>(entity);
    const char* value = buffer != nullptr ? engine().call<EngineSlot::InfoKeyValue>(buffer, "model") : nullptr;
    if (value != nullptr) model = value;
  }
  // Exactly four bytes are copied, with no terminator, so compare modelPrefix by length. A shorter
  // model name clears it instead of leaving a stale prefix.
  if (std::strlen(model) >= 4) std::memcpy(modelPrefix, model, 4);
  else std::memset(modelPrefix, 0, sizeof modelPrefix);
}

void Bot::CheckParachute() {
  if (entityVars == nullptr) return;
  String name = config().FetchCustomVariable(tstd::StringRef("AMXParachuteCvar"));
  if (name.empty()) return;
  EngineVariableRecord* variable = game().FindEngineVariable(name.c_str());
  if (variable == nullptr || variable->value <= 0.0f) return;
  const EntityVars& v = *entityVars;
  // Flying movement, a fall slower than 50 units per second or ground contact ends the wait, so
  // the next fall has to last the full delay again.
  if (v.movetype == kMoveFly || v.velocity[2] > -50.0f || (v.flags & kGroundFlags) != 0) {
    parachuteTimer.clear();
    return;
  }
  // The delay is armed once per fall, as the negative time shows it is unset. After 0.35 s of
  // falling, use is pressed on each call until the timer is cleared.
  if (parachuteTimer.time < 0.0f) parachuteTimer.set(0.35f);
  if (parachuteTimer.passed()) entityVars->button |= kButtonUse;
}

void Bot::DebugMessage(tstd::StringRef text) {
  float level = cv("debug").value();
  if (level <= 2.0f) return;
  Game& g = game();
  // Levels above 2 and below 4 report just the bot whose index + 1 stands in the host's iuser[1];
  // from 4 on, every bot reports.
  if (level < 4.0f) {
    Edict* host = g.host;
    if (host == nullptr || host->v.iuser[1] != index + 1) return;
  }
  const char* name = entity != nullptr ? g.NetName(entity) : "";
  String line;
  String body(text);
  // The text goes in as an argument, never as the format, so a percent sign in it is printed as it
  // is.
  line.assignf("%s: %s", name != nullptr ? name : "", body.c_str());
  tstd::logger().info("%s", line.c_str());
  // On a listen server the host reads it in chat too; Say sends it as one argument, so a name adds no command.
  if (!g.IsDedicatedServer()) Say(line.c_str(), false, 1, true, false);
}

bool Bot::CheckSealedBomb() {
  const ModeWalls& walls = ModeWalls::instance();
  const GameState& state = GameState::instance();
  if (!walls.active() || (game().map_flags & MapBomb) == 0 || !alive || !state.bomb_planted || actionInProgress)
    return false;
  if (GetCurrentTask().kind == kTaskEscapeFromBomb || (team != 0 && team != 1) || entity == nullptr) return false;
  const tstd::Vec3D bomb = state.bomb_position;
  const tstd::Vec3D here = origin();
  if (bomb.empty()) return false;
  // A bot with an unblocked line to a bomb outside the walls can walk there and is left alone.
  if (!walls.IsInsideWall(bomb) && !walls.IsSegmentBlocked(here, bomb)) return false;
  if ((here - bomb).length_sq() <= 48.0f * 48.0f) return false;
  tstd::Vec3D target;
  if (!SealedBombTarget(walls, bomb, target)) return false;
  // Bots sent to the same target land up to 24 units apart on each axis. The shifted point is used
  // if it is still open; otherwise the tested target stands.
  tstd::Vec3D moved(target.x + random.get_float(-24.0f, 24.0f), target.y + random.get_float(-24.0f, 24.0f), target.z);
  if (IsOpenBeside(walls, moved, bomb)) target = moved;

  const float at[3] = {target.x, target.y, target.z};
  if (engine().has<EngineSlot::SetOrigin>()) engine().call<EngineSlot::SetOrigin>(entity, at);
  // Old momentum would carry the bot away from the spot it was just put on.
  std::fill(std::begin(entity->v.velocity), std::end(entity->v.velocity), 0.0f);
  // The old route starts on the far side of the walls. It is dropped before the nearest node is
  // taken from the target, and the old task and goal nodes follow below.
  ClearPath();
  SetCurrentNode(graph().FindNearestNode(target));
  lastCheckOrigin = destination = target;
  unstuckMoveTimer.clear();
  nodeTime.start();
  if (!tasks.empty()) GetCurrentTask().data = -1;
  goalNode = -1;
  headingToBomb = false;
  DebugMessage(tstd::StringRef("cheated via teleport to sealed bomb (walls up)."));
  return true;
}

void Bot::ShowDebugText() {
  if (tasks.empty() || !debugTextTimer.passed()) return;
  DebugPanel& panel = DebugPanel::instance();
  panel.Fill(*this);
  const char* name = entity != nullptr ? game().NetName(entity) : nullptr;
  panel.Show(graph().editor, tstd::StringRef(name != nullptr ? name : ""));
  debugTextTimer.duration = 0.5f;
  debugTextTimer.set(0.5f);
}

void Bot::DrawDebugBeams() {
  Game& g = game();
  Edict* watcher = graph().editor;
  if (!g.IsValidPlayer(watcher) || entityVars == nullptr) return;
  const EntityVars& v = *entityVars;
  const tstd::Vec3D eye = eyes();
  auto beam = [&](const tstd::Vec3D& a, const tstd::Vec3D& z, int32_t width, int32_t r, int32_t gr, int32_t bl,
                  int32_t brightness) { g.DrawBeam(watcher, a, z, width, r, gr, bl, brightness, 5, 1, 0); };
  beam(destination, eye, 10, 0, 255, 0, 250);
  const tstd::Vec3D lowered = eye - tstd::Vec3D(0.0f, 0.0f, 16.0f);
  // The two view beams start 16 and 32 units below the eyes so they stay apart: red shows
  // viewAngles, blue the entity's v_angle.
  beam(lowered, lowered + viewAngles.forward() * 300.0f, 10, 255, 0, 0, 250);
  const tstd::Vec3D lower = eye - tstd::Vec3D(0.0f, 0.0f, 32.0f);
  beam(lower, lower + ToVec(v.v_angle).forward() * 300.0f, 10, 0, 0, 255, 250);
  const Graph& graphs = graph();
  // Each beam joins two neighbouring path nodes, so a path with fewer than two nodes left draws
  // nothing.
  for (int32_t k = 0; k + 1 < path.remaining(); ++k) {
    int32_t from = path.ahead(k), to = path.ahead(k + 1);
    if (!graphs.in_range(from) || !graphs.in_range(to)) continue;
    beam(graphs.node(from).origin, graphs.node(to).origin, 15, 255, 100, 55, 200);
  }
  if (cv("debug").value() <= 2.0f || g.NetName(watcher)[0] == '\0') return;

  // The bounding box's twelve edges.
  const tstd::Vec3D lo = ToVec(v.absmin), hi = ToVec(v.absmax);
  // The bits of i pick the high side: 1 for x, 2 for y, 4 for z. Corner 5 is high x, low y, high
  // z.
  auto corner = [&](int i) { return tstd::Vec3D(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z); };
  for (int i = 0; i < 8; ++i)
    for (int bit = 1; bit < 8; bit <<= 1)
      if ((i & bit) == 0) beam(corner(i), corner(i | bit), 5, 255, 0, 255, 250);
  // Where the entity looks.
  TraceResult tr{};
  g.TraceLine(eye, eye + ToVec(v.v_angle).forward() * 1024.0f, kTraceIgnoreMonsters, entity, tr);
  beam(eye, ToVec(tr.endpos), 10, 255, 255, 255, 250);
  // What it heard in the last five seconds.
  const float now = tstd::engine_time();
  const tstd::Vec3D here = origin();
  for (const HeardSound& s : heardSounds) {
    float age = now - s.time;
    if (s.entity == nullptr || age > 5.0f) continue;
    // Brightness fades with age: 255 for a new sound, 167 after 2.5 s, 80 at 5 s.
    int32_t c = static_cast<int32_t>(std::clamp(1.0f - age / 5.0f, 0.0f, 1.0f) * 175.0f + 80.0f);
    beam(here, s.origin, 10, c, c, 0, 200);
  }
  // The movement probes: forward, right and left of the view, at knee and head height.
  tstd::Vec3D forward, right;
  ToVec(v.v_angle).make_vectors(&forward, &right, nullptr);
  // Flattened before normalizing, so the probes stay level and 96 units long however steeply the
  // bot looks.
  forward.z = right.z = 0.0f;
  forward = forward.normalize();
  right = right.normalize();
  for (float height : {17.0f, 64.0f}) {
    const tstd::Vec3D start = here + tstd::Vec3D(0.0f, 0.0f, height);
    for (const tstd::Vec3D& dir : {forward, right, -right}) {
      TraceResult probe{};
      g.TraceLine(start, start + dir * 96.0f, kTraceIgnoreMonsters, entity, probe);
      beam(start, ToVec(probe.endpos), 10, 255, 128, 0, 200);
    }
  }
}

}  // namespace bot
