// PlannerHeuristic: the seven step-cost and estimate strategies the bots' A* searches choose from. The bodies are
// inline so that the search can call a known strategy directly.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/convar.h"
#include "graph/graph.h"
#include "graph/practice.h"
#include "support/random.h"

namespace bot {

// A refused step or node; a cost like any other, so a search may still pass through it.
constexpr float kRefusedCost = 65535.0f;

// Prices steps and remaining distance for a search, with stateless strategy objects that read the
// shared graph, practice data and path_heuristic_mode at call time. The Fast pair charges link
// length, the Optimal and Safe pairs charge damage taken at the node, and Diversity charges a
// randomly scaled length. Hostage variants also refuse steps the hostages cannot follow and charge
// more for crouch and ladder nodes. Estimates go through ModeDistance, except Diversity's, which
// takes the straight line itself. Flags and damage are read by node index, so each strategy that
// needs them rules out indexes outside the graph first.
class PlannerHeuristic {
 public:
  // The cost of entering node from parent (-1 for the start) over a link of the given length.
  virtual float EdgeCost(int32_t team, int32_t node, int32_t parent, int32_t linkDistance) const = 0;
  // The estimated remaining cost from node to goal.
  virtual float Estimate(int32_t node, int32_t goal) const = 0;

 protected:
  // The shared instances are never destroyed, so nothing is left to run when the library unloads.
  ~PlannerHeuristic() = default;
};

class PlannerHeuristicFast final : public PlannerHeuristic {
 public:
  float EdgeCost(int32_t team, int32_t node, int32_t parent, int32_t linkDistance) const override;
  float Estimate(int32_t node, int32_t goal) const override;
};
class PlannerHeuristicFastHostage final : public PlannerHeuristic {
 public:
  float EdgeCost(int32_t team, int32_t node, int32_t parent, int32_t linkDistance) const override;
  float Estimate(int32_t node, int32_t goal) const override;
};
// Adds the team's highest damage to every step, so a path pays for its number of nodes as well as
// for their danger.
class PlannerHeuristicOptimal final : public PlannerHeuristic {
 public:
  float EdgeCost(int32_t team, int32_t node, int32_t parent, int32_t linkDistance) const override;
  float Estimate(int32_t node, int32_t goal) const override;
};
class PlannerHeuristicOptimalHostage final : public PlannerHeuristic {
 public:
  float EdgeCost(int32_t team, int32_t node, int32_t parent, int32_t linkDistance) const override;
  float Estimate(int32_t node, int32_t goal) const override;
};
// Charges damage alone, so a long detour through nodes without damage costs nothing extra.
class PlannerHeuristicSafe final : public PlannerHeuristic {
 public:
  float EdgeCost(int32_t team, int32_t node, int32_t parent, int32_t linkDistance) const override;
  float Estimate(int32_t node, int32_t goal) const override;
};
class PlannerHeuristicSafeHostage final : public PlannerHeuristic {
 public:
  float EdgeCost(int32_t team, int32_t node, int32_t parent, int32_t linkDistance) const override;
  float Estimate(int32_t node, int32_t goal) const override;
};
class PlannerHeuristicDiversity final : public PlannerHeuristic {
 public:
  float EdgeCost(int32_t team, int32_t node, int32_t parent, int32_t linkDistance) const override;
  float Estimate(int32_t node, int32_t goal) const override;
};

// The one shared instance of each strategy.
struct Heuristics {
  static const PlannerHeuristicFast fast;
  static const PlannerHeuristicFastHostage fastHostage;
  static const PlannerHeuristicOptimal optimal;
  static const PlannerHeuristicOptimalHostage optimalHostage;
  static const PlannerHeuristicSafe safe;
  static const PlannerHeuristicSafeHostage safeHostage;
  static const PlannerHeuristicDiversity diversity;
};

namespace heuristic_detail {
// Weights for mode 3: what a diagonal step across two axes adds to a straight one, and what a
// third axis adds to that.
inline constexpr float kSqrt2Minus1 = 1.41421356f - 1.0f;
inline constexpr float kSqrt3MinusSqrt2 = 1.73205081f - 1.41421356f;

// The lookup runs once and its result is kept, even a null one, so the variable must be registered
// before the first call. The value is read anew each time and truncated, so 3.9 selects mode 3.
inline int32_t HeuristicMode() {
  static ConVar* const var = ConVarRegistry::instance().Find("path_heuristic_mode");
  if (var == nullptr || !var->bound()) return 0;
  return static_cast<int32_t>(var->value());
}

// One draw of the shared generator in [0, 1) from its top 24 bits.
inline float Unit() { return static_cast<float>(tstd::RandomInstance().next() >> 40) * (1.0f / 16777216.0f); }

// True when at least one of the given flags is set, so Crouch | Ladder matches either. The index
// is not checked here.
inline bool Has(int32_t node, int32_t flags) { return (graph().node(node).flags & flags) != 0; }

// The hostages cannot follow onto a NoHostage node nor over the parent's jump link to the node.
inline bool HostageRefuses(int32_t node, int32_t parent) {
  const Graph& g = graph();
  // A parent of -1 also ends here as not refused, so callers test the node with Outside
  // themselves.
  if (!g.in_range(node) || !g.in_range(parent)) return false;
  if (Has(node, NoHostage)) return true;
  for (const Link& l : g.node(parent).links)
    if (l.index == node) return (l.flags & static_cast<uint16_t>(LinkFlag::Jump)) != 0;
  return false;
}

inline float Damage(int32_t team, int32_t node) { return static_cast<float>(practice().GetDamage(team, node, node)); }

// The floor of 1 keeps Optimal steps from being free before any damage is recorded: each then
// costs 1 and the search favours the fewest nodes. A team other than 0 or 1 gets the same floor
// instead of an index past the array.
inline float HighestDamage(int32_t team) {
  const uint16_t h = team == 0 || team == 1 ? practice().highestDamage[team] : 0;
  return static_cast<float>(std::max<int32_t>(h, 1));
}

// A node outside the graph is costed as refused rather than read.
inline bool Outside(int32_t node) { return !graph().in_range(node); }
}  // namespace heuristic_detail

using heuristic_detail::Damage;
using heuristic_detail::Has;
using heuristic_detail::HeuristicMode;
using heuristic_detail::HighestDamage;
using heuristic_detail::HostageRefuses;
using heuristic_detail::kSqrt2Minus1;
using heuristic_detail::kSqrt3MinusSqrt2;
using heuristic_detail::Outside;
using heuristic_detail::Unit;

// For offsets of 3, 4 and 12, mode 0 gives 12, mode 1 gives 19, mode 3 about 14.61 and the default
// 13.
inline float ModeDistance(int32_t a, int32_t b) {
  const Graph& g = graph();
  if (!g.in_range(a) || !g.in_range(b)) return kRefusedCost;
  const tstd::Vec3D& p = g.node(a).origin;
  const tstd::Vec3D& q = g.node(b).origin;
  const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
  const float ax = std::fabs(dx), ay = std::fabs(dy), az = std::fabs(dz);
  switch (HeuristicMode()) {
    case 0: return std::max(ax, std::max(ay, az));
    case 1: return ax + ay + az;
    // A zero estimate leaves the search guided by the accumulated cost alone.
    case 2: return 0.0f;
    case 3: {
      const float hi = std::max(ax, std::max(ay, az));
      const float lo = std::min(ax, std::min(ay, az));
      // The middle offset is what remains of the sum without the smallest and largest, which
      // avoids a sort.
      const float mid = ax + ay + az - lo - hi;
      return hi + kSqrt2Minus1 * mid + kSqrt3MinusSqrt2 * lo;
    }
    // Negative modes and those above 3 land here.
    default: return std::sqrt(dx * dx + dy * dy + dz * dz);
  }
}

inline float PlannerHeuristicFast::EdgeCost(int32_t, int32_t node, int32_t parent, int32_t linkDistance) const {
  if (parent == -1) return 0.0f;
  if (Outside(node)) return kRefusedCost;
  const float d = static_cast<float>(linkDistance);
  // A link of 100 costs 150 into such a node, and no more when both flags are set.
  return Has(node, Crouch | Ladder) ? d * 1.5f : d;
}

inline float PlannerHeuristicFast::Estimate(int32_t node, int32_t goal) const { return ModeDistance(node, goal); }

inline float PlannerHeuristicFastHostage::EdgeCost(int32_t, int32_t node, int32_t parent, int32_t linkDistance) const {
  if (parent == -1) return 0.0f;
  if (Outside(node) || HostageRefuses(node, parent)) return kRefusedCost;
  const float d = static_cast<float>(linkDistance);
  // The factors combine to 7.5, so a link of 100 costs 750.
  return Has(node, Crouch | Ladder) ? d * 1.5f * 5.0f : d;
}

inline float PlannerHeuristicFastHostage::Estimate(int32_t node, int32_t goal) const {
  // No parent is known here, so only the node's own flag can refuse; jump links are caught in
  // EdgeCost.
  if (Outside(node) || Has(node, NoHostage)) return kRefusedCost;
  return ModeDistance(node, goal);
}

inline float PlannerHeuristicOptimal::EdgeCost(int32_t team, int32_t node, int32_t parent, int32_t) const {
  if (parent == -1) return 0.0f;
  if (Outside(node)) return kRefusedCost;
  // Link length plays no part. With damage 50 and a highest of 200 the step costs 250, or 375 when
  // crouching.
  float c = Damage(team, node) + HighestDamage(team);
  if (Has(node, Crouch)) c *= 1.5f;
  return c;
}

inline float PlannerHeuristicOptimal::Estimate(int32_t node, int32_t goal) const { return ModeDistance(node, goal); }

inline float PlannerHeuristicOptimalHostage::EdgeCost(int32_t team, int32_t node, int32_t parent, int32_t) const {
  if (parent == -1) return 0.0f;
  if (Outside(node) || HostageRefuses(node, parent)) return kRefusedCost;
  float c = Damage(team, node) + HighestDamage(team);
  if (Has(node, Crouch)) c *= 1.5f;
  // A crouch node takes both factors, so 250 becomes 375 and then 1875; a ladder alone gives 1250.
  if (Has(node, Crouch | Ladder)) c *= 5.0f;
  return c;
}

inline float PlannerHeuristicOptimalHostage::Estimate(int32_t node, int32_t goal) const {
  if (Outside(node) || Has(node, NoHostage)) return kRefusedCost;
  return ModeDistance(node, goal);
}

// The parent is ignored, so the start node pays its own damage too.
inline float PlannerHeuristicSafe::EdgeCost(int32_t team, int32_t node, int32_t, int32_t) const {
  if (Outside(node)) return kRefusedCost;
  float c = Damage(team, node);
  if (Has(node, Crouch)) c *= 1.5f;
  return c;
}

inline float PlannerHeuristicSafe::Estimate(int32_t node, int32_t goal) const {
  // Tested before the division, which would otherwise shrink a refusal of 65535 to about 51.
  if (Outside(node) || Outside(goal)) return kRefusedCost;
  // Scales map distance down beside damage sums: 640 units count as 0.5.
  return ModeDistance(node, goal) / 1280.0f;
}

inline float PlannerHeuristicSafeHostage::EdgeCost(int32_t team, int32_t node, int32_t parent, int32_t) const {
  if (parent == -1) return 0.0f;
  if (Outside(node) || HostageRefuses(node, parent)) return kRefusedCost;
  float c = Damage(team, node);
  if (Has(node, Crouch)) c *= 1.5f;
  // The factors multiply damage, so a crouch or ladder node without any stays free.
  if (Has(node, Crouch | Ladder)) c *= 5.0f;
  return c;
}

inline float PlannerHeuristicSafeHostage::Estimate(int32_t node, int32_t goal) const {
  return ModeDistance(node, goal) / 1280.0f;
}

inline float PlannerHeuristicDiversity::EdgeCost(int32_t, int32_t, int32_t parent, int32_t linkDistance) const {
  if (parent == -1) return 0.0f;
  // Each call draws again, pricing a link of 100 between 50 and 150, so repeated searches can
  // settle on different routes. The node is never read and needs no range check.
  return static_cast<float>(linkDistance) * (Unit() + 0.5f);
}

inline float PlannerHeuristicDiversity::Estimate(int32_t node, int32_t goal) const {
  const Graph& g = graph();
  // Drawn before the range check, so a refused call advances the shared generator as well. The
  // factor runs from 0.3 to about 1, which keeps the estimate from exceeding the straight line
  // noticeably.
  const float factor = Unit() * 0.7f + 0.3f;
  if (!g.in_range(node) || !g.in_range(goal)) return kRefusedCost;
  return g.node(node).origin.distance(g.node(goal).origin) * factor;
}

}  // namespace bot
