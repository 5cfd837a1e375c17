// PlannerHeuristic: the seven step-cost and estimate strategies the bots' A* searches choose from.
#pragma once

#include <cstdint>

namespace bot {

// A refused step or node; a cost like any other, so a search may still pass through it.
constexpr float kRefusedCost = 65535.0f;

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

// The distance of two node origins by tn_path_heuristic_mode.
float ModeDistance(int32_t a, int32_t b);

class PlannerHeuristicFast : public PlannerHeuristic {
 public:
  float EdgeCost(int32_t team, int32_t node, int32_t parent, int32_t linkDistance) const override;
  float Estimate(int32_t node, int32_t goal) const override;
};
class PlannerHeuristicFastHostage : public PlannerHeuristic {
 public:
  float EdgeCost(int32_t team, int32_t node, int32_t parent, int32_t linkDistance) const override;
  float Estimate(int32_t node, int32_t goal) const override;
};
class PlannerHeuristicOptimal : public PlannerHeuristic {
 public:
  float EdgeCost(int32_t team, int32_t node, int32_t parent, int32_t linkDistance) const override;
  float Estimate(int32_t node, int32_t goal) const override;
};
class PlannerHeuristicOptimalHostage : public PlannerHeuristic {
 public:
  float EdgeCost(int32_t team, int32_t node, int32_t parent, int32_t linkDistance) const override;
  float Estimate(int32_t node, int32_t goal) const override;
};
class PlannerHeuristicSafe : public PlannerHeuristic {
 public:
  float EdgeCost(int32_t team, int32_t node, int32_t parent, int32_t linkDistance) const override;
  float Estimate(int32_t node, int32_t goal) const override;
};
class PlannerHeuristicSafeHostage : public PlannerHeuristic {
 public:
  float EdgeCost(int32_t team, int32_t node, int32_t parent, int32_t linkDistance) const override;
  float Estimate(int32_t node, int32_t goal) const override;
};
class PlannerHeuristicDiversity : public PlannerHeuristic {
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

}  // namespace bot
