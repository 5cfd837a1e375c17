// The shared instances of the path heuristics (their bodies are inline in the header).
#include "graph/path_heuristics.h"

namespace bot {

constinit const PlannerHeuristicFast Heuristics::fast;
constinit const PlannerHeuristicFastHostage Heuristics::fastHostage;
constinit const PlannerHeuristicOptimal Heuristics::optimal;
constinit const PlannerHeuristicOptimalHostage Heuristics::optimalHostage;
constinit const PlannerHeuristicSafe Heuristics::safe;
constinit const PlannerHeuristicSafeHostage Heuristics::safeHostage;
constinit const PlannerHeuristicDiversity Heuristics::diversity;

}  // namespace bot
