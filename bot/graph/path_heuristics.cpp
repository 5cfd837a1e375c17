// The path heuristics: mode distances, damage-based and random step costs, and the hostage refusals.
#include "graph/path_heuristics.h"

#include <algorithm>
#include <cmath>

#include "console/convar.h"
#include "graph/graph.h"
#include "graph/practice.h"
#include "support/random.h"

namespace bot {

namespace {
constexpr float kSqrt2Minus1 = 1.41421356f - 1.0f;
constexpr float kSqrt3MinusSqrt2 = 1.73205081f - 1.41421356f;

int32_t HeuristicMode() {
  static ConVar* var = nullptr;
  if (var == nullptr) var = ConVarRegistry::instance().Find("path_heuristic_mode");
  if (var == nullptr || !var->bound()) return 0;
  return static_cast<int32_t>(var->value());
}

// One draw of the shared generator in [0, 1) from its top 24 bits.
float Unit() { return static_cast<float>(tstd::RandomInstance().next() >> 40) * (1.0f / 16777216.0f); }

bool Has(int32_t node, int32_t flags) { return (graph().node(node).flags & flags) != 0; }

// The hostages cannot follow onto a NoHostage node nor over the parent's jump link to the node.
bool HostageRefuses(int32_t node, int32_t parent) {
  const Graph& g = graph();
  if (!g.in_range(node) || !g.in_range(parent)) return false;
  if (Has(node, NoHostage)) return true;
  for (const Link& l : g.node(parent).links)
    if (l.index == node) return (l.flags & static_cast<uint16_t>(LinkFlag::Jump)) != 0;
  return false;
}

float Damage(int32_t team, int32_t node) { return static_cast<float>(practice().GetDamage(team, node, node)); }

float HighestDamage(int32_t team) {
  const uint16_t h = team == 0 || team == 1 ? practice().highestDamage[team] : 0;
  return static_cast<float>(std::max<int32_t>(h, 1));
}

// A node outside the graph is costed as refused rather than read.
bool Outside(int32_t node) { return !graph().in_range(node); }
}  // namespace

float ModeDistance(int32_t a, int32_t b) {
  const Graph& g = graph();
  if (!g.in_range(a) || !g.in_range(b)) return kRefusedCost;
  const tstd::Vec3D& p = g.node(a).origin;
  const tstd::Vec3D& q = g.node(b).origin;
  const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
  const float ax = std::fabs(dx), ay = std::fabs(dy), az = std::fabs(dz);
  switch (HeuristicMode()) {
    case 0: return std::max(ax, std::max(ay, az));
    case 1: return ax + ay + az;
    case 2: return 0.0f;
    case 3: {
      const float hi = std::max(ax, std::max(ay, az));
      const float lo = std::min(ax, std::min(ay, az));
      const float mid = ax + ay + az - lo - hi;
      return hi + kSqrt2Minus1 * mid + kSqrt3MinusSqrt2 * lo;
    }
    default: return std::sqrt(dx * dx + dy * dy + dz * dz);
  }
}

float PlannerHeuristicFast::EdgeCost(int32_t, int32_t node, int32_t parent, int32_t linkDistance) const {
  if (parent == -1) return 0.0f;
  if (Outside(node)) return kRefusedCost;
  const float d = static_cast<float>(linkDistance);
  return Has(node, Crouch | Ladder) ? d * 1.5f : d;
}

float PlannerHeuristicFast::Estimate(int32_t node, int32_t goal) const { return ModeDistance(node, goal); }

float PlannerHeuristicFastHostage::EdgeCost(int32_t, int32_t node, int32_t parent, int32_t linkDistance) const {
  if (parent == -1) return 0.0f;
  if (Outside(node) || HostageRefuses(node, parent)) return kRefusedCost;
  const float d = static_cast<float>(linkDistance);
  return Has(node, Crouch | Ladder) ? d * 1.5f * 5.0f : d;
}

float PlannerHeuristicFastHostage::Estimate(int32_t node, int32_t goal) const {
  if (Outside(node) || Has(node, NoHostage)) return kRefusedCost;
  return ModeDistance(node, goal);
}

float PlannerHeuristicOptimal::EdgeCost(int32_t team, int32_t node, int32_t parent, int32_t) const {
  if (parent == -1) return 0.0f;
  if (Outside(node)) return kRefusedCost;
  float c = Damage(team, node) + HighestDamage(team);
  if (Has(node, Crouch)) c *= 1.5f;
  return c;
}

float PlannerHeuristicOptimal::Estimate(int32_t node, int32_t goal) const { return ModeDistance(node, goal); }

float PlannerHeuristicOptimalHostage::EdgeCost(int32_t team, int32_t node, int32_t parent, int32_t) const {
  if (parent == -1) return 0.0f;
  if (Outside(node) || HostageRefuses(node, parent)) return kRefusedCost;
  float c = Damage(team, node) + HighestDamage(team);
  if (Has(node, Crouch)) c *= 1.5f;
  if (Has(node, Crouch | Ladder)) c *= 5.0f;
  return c;
}

float PlannerHeuristicOptimalHostage::Estimate(int32_t node, int32_t goal) const {
  if (Outside(node) || Has(node, NoHostage)) return kRefusedCost;
  return ModeDistance(node, goal);
}

float PlannerHeuristicSafe::EdgeCost(int32_t team, int32_t node, int32_t, int32_t) const {
  if (Outside(node)) return kRefusedCost;
  float c = Damage(team, node);
  if (Has(node, Crouch)) c *= 1.5f;
  return c;
}

float PlannerHeuristicSafe::Estimate(int32_t node, int32_t goal) const {
  if (Outside(node) || Outside(goal)) return kRefusedCost;
  return ModeDistance(node, goal) / 1280.0f;
}

float PlannerHeuristicSafeHostage::EdgeCost(int32_t team, int32_t node, int32_t parent, int32_t) const {
  if (parent == -1) return 0.0f;
  if (Outside(node) || HostageRefuses(node, parent)) return kRefusedCost;
  float c = Damage(team, node);
  if (Has(node, Crouch)) c *= 1.5f;
  if (Has(node, Crouch | Ladder)) c *= 5.0f;
  return c;
}

float PlannerHeuristicSafeHostage::Estimate(int32_t node, int32_t goal) const {
  return ModeDistance(node, goal) / 1280.0f;
}

float PlannerHeuristicDiversity::EdgeCost(int32_t, int32_t, int32_t parent, int32_t linkDistance) const {
  if (parent == -1) return 0.0f;
  return static_cast<float>(linkDistance) * (Unit() + 0.5f);
}

float PlannerHeuristicDiversity::Estimate(int32_t node, int32_t goal) const {
  const Graph& g = graph();
  const float factor = Unit() * 0.7f + 0.3f;
  if (!g.in_range(node) || !g.in_range(goal)) return kRefusedCost;
  return g.node(node).origin.distance(g.node(goal).origin) * factor;
}

constinit const PlannerHeuristicFast Heuristics::fast;
constinit const PlannerHeuristicFastHostage Heuristics::fastHostage;
constinit const PlannerHeuristicOptimal Heuristics::optimal;
constinit const PlannerHeuristicOptimalHostage Heuristics::optimalHostage;
constinit const PlannerHeuristicSafe Heuristics::safe;
constinit const PlannerHeuristicSafeHostage Heuristics::safeHostage;
constinit const PlannerHeuristicDiversity Heuristics::diversity;

}  // namespace bot
