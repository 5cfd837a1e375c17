// The map analysis at its least: starting it and the repair that answers the graph check.
#include "graph/graph_analyze.h"

#include "console/control.h"
#include "graph/graph.h"
#include "support/timers.h"

namespace bot {

void GraphAnalyze::Start() {
  running = true;
  completed = false;
  nextStepTime = tstd::engine_time() + 3.0f;
  stage = 3.0f;
  marker = -1.0f;
  counter = 0;
  std::memset(marks, 0, sizeof marks);
  graph().silent = true;
  control().PrintReply("Starting map analysis.");
}

bool GraphAnalyze::FixGraph() {
  Graph& g = graph();
  bool was_silent = g.silent;
  g.silent = true;
  bool passed = g.CheckIntegrity(false, false);
  g.silent = was_silent;
  return passed;
}

}  // namespace bot
