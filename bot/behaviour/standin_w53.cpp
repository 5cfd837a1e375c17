// Stand-ins for path state and path following until they are built: the plain nearest node, and every step climbable.
#include "behaviour/bot.h"
#include "graph/graph.h"

namespace bot {

int32_t Bot::FindNearestReachableNode() { return graph().FindNearestNode(origin()); }

bool Bot::IsClimbable(const tstd::Vec3D&, const tstd::Vec3D&) { return true; }

}  // namespace bot
