// The bots' path requests: endpoint repair, the heuristic choice, goals inside mode walls, the A* search with its
// shortest-path fallbacks, applying the outcome, and the node and entity filters of other bot operations: the Bot
// members find_path.cpp defines.
// A part of class Bot's body, which bot.h takes in: include "behaviour/bot.h", never this file.

// Plans a route from source to goal and stores it as the bot's path (at most one search per 0.1 s).
void FindPath(int32_t source, int32_t goal, int32_t type);
// The route from the shared shortest-path service into path, with its outcome in meta.
void FindShortestPath(int32_t source, int32_t goal, PathWalk& out, NavigateData::PathMeta& meta);
// Applies a path request's outcome to the bot.
void ApplyPathMeta(const PathWalk& walk, const NavigateData::PathMeta& meta);
// The filters other bot operations hand to the shortest-path walk and the entity searches.
static tstd::Lambda<bool(int32_t)> AimingNodeFilter(AimingSearch* state);
static tstd::Lambda<EntitySearchResult(Edict*)> LadderFilter(Edict** slot);
tstd::Lambda<EntitySearchResult(Edict*)> BackpackGoalFilter(int32_t* goal);
