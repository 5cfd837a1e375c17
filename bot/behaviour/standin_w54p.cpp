// Stand-ins for services of other concerns that path following, goals and the Normal task call; each is the
// least that keeps its callers honest until its own code lands.
#include <cmath>

#include "behaviour/bot.h"
#include "behaviour/client_table.h"
#include "engine/game.h"
#include "graph/graph.h"
#include "graph/practice.h"

namespace bot {

// The walk point stays the node's origin; only the ladder direction is noted.
void Bot::SetPathOrigin() { ladderUp = pathOrigin.z >= origin().z; }

// A node out of range counts as taken, so a caller that asks before walking there turns it down.
// Otherwise one living teammate close to the node is enough; the bot itself is skipped.
bool Bot::IsNodeOccupied(int32_t node, bool ignoreMoving) {
  const Graph& g = graph();
  if (!g.in_range(node)) return true;
  const Node& n = g.node(node);
  // The reach is twice the radius, held between 64 and 120: radius 20 gives 64, radius 50 gives
  // 100, radius 90 gives 120. A node without a radius uses 32.
  const float limit = n.radius > 0.0f ? std::fmin(std::fmax(n.radius * 2.0f, 64.0f), 120.0f) : 32.0f;
  const tstd::Vec3D here = origin();
  ClientTable& table = ClientTable::instance();
  for (int i = 1; i < ClientTable::kSlots; ++i) {
    const ClientEntry& c = table.entry(i);
    if ((c.flags & (kClientUsed | kClientAlive)) != (kClientUsed | kClientAlive) || c.entity == entity ||
        c.team != team || c.entity == nullptr)
      continue;
    // 102400 is 320 squared, measured from the bot and not from the node: teammates farther off
    // are ignored even when they stand on the node.
    if ((c.origin - here).length_sq() > 102400.0f) continue;
    // Only horizontal speed counts, so a teammate who is purely falling or rising still blocks the
    // node.
    if (ignoreMoving &&
        c.entity->v.velocity[0] * c.entity->v.velocity[0] + c.entity->v.velocity[1] * c.entity->v.velocity[1] > 0.0f)
      continue;
    if ((c.origin - n.origin).length() < limit) return true;
  }
  return false;
}

// The cheap tests run first and the trace last, so most refusals cost no trace. The distance limit
// is 1024 units, compared as a square.
bool Bot::CanReachNodeDirectly(int32_t node) {
  const Graph& g = graph();
  if (!g.in_range(node)) return false;
  const Node& n = g.node(node);
  const tstd::Vec3D here = origin();
  if ((n.origin - here).length_sq() > 1048576.0f) return false;
  // In water this deep the answer is yes at once: height, teammates and walls are not looked at.
  if (entityVars != nullptr && entityVars->waterlevel >= 2) return true;
  // A ladder node within 16 units horizontally escapes the height limits. For others, a bot at
  // height 200 accepts nodes from 100 to 262.
  const bool ladderAbove = (n.flags & Ladder) != 0 && n.origin.distance2d(here) <= 16.0f;
  if (!ladderAbove && (n.origin.z > here.z + 62.0f || n.origin.z < here.z - 100.0f)) return false;
  if (IsNodeOccupied(node, true)) return false;
  TraceResult tr;
  game().TraceLine(here, n.origin, kTraceIgnoreMonsters, entity, tr);
  return tr.fraction >= 1.0f && tr.allsolid == 0 && tr.startsolid == 0;
}

void Bot::EnsureCurrentNode() {
  if (currentNode == -1) SetCurrentNode(FindNearestReachableNode());
}

// Bubble sort in place, lowest practice value first, for routes starting at currentNode. Only a
// strictly smaller right neighbour is swapped, so equal values keep their order and the loop ends.
// An entry out of range is never moved, and nothing is carried across it.
void Bot::SortNodesByPracticeValue(int32_t* nodes, int32_t count) {
  const Graph& g = graph();
  if (count < 2 || (team != 0 && team != 1) || !g.in_range(currentNode)) return;
  Practice& p = practice();
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int32_t i = 0; i + 1 < count; ++i) {
      if (!g.in_range(nodes[i]) || !g.in_range(nodes[i + 1])) continue;
      int32_t a = static_cast<int16_t>(p.GetValue(team, currentNode, nodes[i]));
      int32_t b = static_cast<int16_t>(p.GetValue(team, currentNode, nodes[i + 1]));
      if (b < a) {
        int32_t t = nodes[i];
        nodes[i] = nodes[i + 1];
        nodes[i + 1] = t;
        swapped = true;
      }
    }
  }
}

bool Bot::IsPreviousNodeLadder() {
  const Graph& g = graph();
  return g.in_range(previousNodes[0]) && (g.node(previousNodes[0]).flags & Ladder) != 0;
}

// The stored velocity is taken as it is.
void Bot::AdjustJumpVelocity() {}

// Lifts never hold the bot.
bool Bot::HandleLift() { return true; }

bool Bot::CheckLiftTimeout() { return true; }

bool Bot::HasShield() { return false; }

// The mask keeps the index within 0 to 31 whatever currentWeapon holds.
bool Bot::HasLoadedWeapon() { return clipAmmo[currentWeapon & 31] > 0; }

bool Bot::HasReserveAmmo() { return true; }

// The flag is written both ways: a node out of range or without Crouch clears an earlier
// preference.
void Bot::ChooseCampStance(int32_t node) {
  const Graph& g = graph();
  preferCrouch = g.in_range(node) && (g.node(node).flags & Crouch) != 0;
}

bool Bot::IsNodeTakenByTeammate(int32_t) { return false; }

tstd::Vec3D Bot::GetHeardBombOrigin() { return tstd::Vec3D(); }

bool Graph::IsSearchedGoal(int32_t node) const {
  for (int32_t n : searchedGoals)
    if (n == node) return true;
  return false;
}

}  // namespace bot
