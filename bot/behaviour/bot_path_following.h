// Path following: one step along the planned path: jump links, ladders, the arrival radius, arrival bookkeeping,
// advancing to the next node, the detour around an occupied node and the walkable-segment test: the Bot members
// bot_path_following.cpp defines.
// A part of class Bot's body, which bot.h takes in: include "behaviour/bot.h", never this file.

// One step along the path; true when the task's node is reached.
bool Navigate();
// The parts of a path step, in the order it runs them.
void TakeJumpLink(const NavigateFrame& frame);
void ApproachLadder(const NavigateFrame& frame);
float ArrivalRadius(const NavigateFrame& frame, float d2, bool flagged);
float NodeArrivalRadius(const NavigateFrame& frame);
void ReachTaskNode(const Task& task);
void PassPathNode(const Task& task);
// Moves on to the next path node; false once the path is exhausted.
bool AdvancePath();
bool DetourAroundOccupiedNode();
// Walking straight from one point to the other never drops more than a step between two 5-unit samples.
bool IsClimbable(const tstd::Vec3D& from, const tstd::Vec3D& to);
