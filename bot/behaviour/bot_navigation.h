// The bot's navigation state: the current node and its history, fallback nodes, the node time-out, re-planning, the
// path shortcut and the goal test: the Bot members bot_navigation.cpp defines.
// A part of class Bot's body, which bot.h takes in: include "behaviour/bot.h", never this file.

// Makes the node current, shifting the previous-node history; -1 changes nothing.
int32_t SetCurrentNode(int32_t node);
// The current node's record, looked up on each use: a graph reload moves the nodes under a bot that keeps its
// node number. Null when the number is no node of the graph.
const Node* CurrentNodeRecord() const;
// The node to fall back on when the bot has lost the graph; -1 only on an empty graph.
int32_t FindNearestReachableNode();
// Makes a node near where the bot will be after one think current; false when none was found.
bool FindNodeAtPredictedPosition();
bool PickNearbyNode(const int32_t* list, int32_t count, bool smallGraph);
// Forgets the path and the chosen goal, so the next think plans again.
void ClearPath();
// Seconds the bot may take to reach its current node.
float GetNodeTimeBudget();
// The guard before each advance: time-out with its practice penalty, re-planning, the path shortcut.
void CheckNodeProgress();
void Replan();
void ResetStuckState();
void ResetNavigationTimeout();
// The current task's node is the current node (recorded as reached), or the path still ends there.
bool IsGoalReachedOrPathed();
// The graph came from an analysis: its file says so, or this level's analysis finished.
static bool IsGraphAnalysed();
