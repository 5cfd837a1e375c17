// The analysis passes after growth: the simplification passes change nothing yet, the marks mark nothing, and the
// repair answers the silent check on a graph of at least eight nodes.
#include "graph/graph.h"
#include "graph/graph_analyze.h"

namespace bot {

bool GraphAnalyze::BypassCollinearNode() { return false; }
bool GraphAnalyze::MergeCloseNodes() { return false; }
bool GraphAnalyze::DropIsolatedNode() { return false; }
void GraphAnalyze::EraseDeadNodes() {}
void GraphAnalyze::MarkGoals() {}
bool GraphAnalyze::MarkCornerCamps() { return true; }
void GraphAnalyze::MarkTeamSides() {}
void GraphAnalyze::SanityBreakdown() {}
bool GraphAnalyze::Repair() { return graph().node_count() >= kMinGraphNodes && graph().CheckIntegrity(false, true); }

}  // namespace bot
