// What a bot knows of the planted bomb: where it heard it, whether a teammate deals with it, whether to run.
#include <cmath>

#include "behaviour/bot.h"
#include "behaviour/roster.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "engine/game_flags.h"
#include "engine/round_state.h"
#include "graph/graph.h"

namespace bot {

namespace {

// Answers three questions about the planted bomb from the shared round state, the bot's heard
// sounds and the other players' state. GetHeardBombOrigin gives the bomb's real position or an
// empty vector, IsBombHandledByTeammate looks for a mate who is at it or on the way, and
// ShouldEscapeFromBomb weighs the time left against the run. They only read state, so acting on
// the answer is left to the caller.
float Horizontal(const tstd::Vec3D& a, const tstd::Vec3D& b) {
  const float dx = a.x - b.x, dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

tstd::Vec3D Bot::GetHeardBombOrigin() {
  GameState& state = GameState::instance();
  if (!state.bomb_planted || GetCurrentTask().kind == kTaskEscapeFromBomb) return tstd::Vec3D();
  const tstd::Vec3D bomb = state.bomb_position;
  const float now = tstd::engine_time();
  for (const HeardSound& s : heardSounds)
    if (s.entity != nullptr && now - s.time < 5.0f && (s.kinds & kNoiseDefuse) != 0 &&
        (s.origin - bomb).length_sq() <= 256.0f * 256.0f)
      return bomb;
  const float c4 = cv("mp_c4timer").value();
  // Late in the countdown the bomb is noticed from farther away: with a timer of 45 s the radius
  // grows after 38.25 s.
  const float r = now - state.plant_time > 0.85f * c4 ? 2048.0f : 1536.0f;
  if (Horizontal(origin(), bomb) < r) return bomb;
  return tstd::Vec3D();
}

bool Bot::IsBombHandledByTeammate(const tstd::Vec3D& bomb) {
  if (!GameState::instance().bomb_planted) return false;
  ClientTable& clients = ClientTable::instance();
  for (int i = 1; i < ClientTable::kSlots; ++i) {
    const ClientEntry& c = clients.entry(i);
    if (c.entity == nullptr || c.entity == entity || (c.flags & kClientUsed) == 0 || (c.flags & kClientAlive) == 0 ||
        c.team != team)
      continue;
    const float d2 = (c.origin - bomb).length_sq();
    Bot* mate = roster().FindBot(c.entity);
    if (mate != nullptr) {
      // The last task is read below, so an empty list must be caught here; such a mate still
      // counts if it is busy right beside the bomb.
      if (!mate->alive || mate->tasks.empty()) {
        if (mate->alive && mate->actionInProgress && d2 < 165.0f * 165.0f) return true;
        continue;
      }
      const Task& t = mate->tasks[mate->tasks.length() - 1];
      if (d2 < 165.0f * 165.0f && (t.kind == kTaskDefuseBomb || mate->actionInProgress)) return true;
      if (d2 < 512.0f * 512.0f) {
        if (t.kind == kTaskDefuseBomb || mate->pickupType == 3) return true;
        const Graph& g = graph();
        // The node index is checked before use, and the walk counts only if it also ends near the
        // bomb, not merely starts there.
        if (t.kind == kTaskMoveTo && g.in_range(t.data) && (g.node(t.data).origin - bomb).length_sq() < 512.0f * 512.0f)
          return true;
      }
    } else if (d2 < 165.0f * 165.0f && (c.entity->v.button & kButtonUse) != 0) {
      return true;
    }
  }
  return false;
}

bool Bot::ShouldEscapeFromBomb() {
  GameState& state = GameState::instance();
  if ((game().map_flags & MapBomb) == 0 || currentNode == -1 || escapingBomb || actionInProgress) return false;
  if (GetCurrentTask().kind == kTaskEscapeFromBomb) return false;
  // No bomb down reads as no time left; that is nothing to run from.
  if (!state.bomb_planted) return false;
  const float t = state.GetBombTimeLeft();
  if (t > 13.0f) return false;
  const tstd::Vec3D bomb = state.bomb_position;
  if (team == 0 && t < 13.0f && (origin() - bomb).length_sq() < 964.0f * 964.0f) return true;
  // A bot that cannot move would otherwise divide by zero.
  const float speed = entityVars->maxspeed > 1.0f ? entityVars->maxspeed : 1.0f;
  // Estimates the run in seconds over flat distance: 1000 units at speed 250 take 4 s. Without a
  // defuser or backup the bot then leaves below 12 s, with its own defuser below 8 s.
  const float run = Horizontal(bomb, pathOrigin) / speed;
  bool backup = false;
  for (Bot* b : roster().bots)
    if (b != this && b->alive && b->team == 1 && b->hasDefuser && (b->origin() - bomb).length_sq() < 512.0f * 512.0f)
      backup = true;
  return (t < run + 8.0f && !hasDefuser && !backup) || (t < run + 4.0f && hasDefuser);
}

}  // namespace bot
