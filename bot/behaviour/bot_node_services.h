// Graph-side services of a moving bot: the walking point at a node, door buttons, aiming nodes and node tests: the Bot
// members bot_node_services.cpp defines.
// A part of class Bot's body, which bot.h takes in: include "behaviour/bot.h", never this file.

// The exact walking point at the current node: ladder side, or a spread over the node's radius.
void SetPathOrigin();
void JitterPathOrigin();
// The nearest button (visible unless told otherwise) whose "target" is the name; null for none.
Edict* LookupButton(tstd::StringRef target, bool ignoreVisibility, bool skipTriggers);
EntitySearchResult LookupButtonFilter(Edict* candidate);
// The first node on the way from the point back to the bot that the current node can see; -1 for none.
int32_t FindAimingNode(const tstd::Vec3D& point, int32_t& hops);
// A node to look at around the bot; -1 on an empty graph.
int32_t PickNodeAround();
bool IsNodeOccupied(int32_t node, bool ignoreMoving);
bool CanReachNodeDirectly(int32_t node);
bool IsOtherValidNode(int32_t node);
void EnsureCurrentNode();
// Orders the nodes by rising practice value (team, current node, node).
void SortNodesByPracticeValue(int32_t* nodes, int32_t count);
