// GraphAnalyze: the automatic map analysis (least form: its state, its start, the repair and the link pass).
#pragma once

#include <cstdint>
#include <cstring>

namespace bot {

class GraphAnalyze {
 public:
  static GraphAnalyze& instance() {
    static GraphAnalyze analyze;
    return analyze;
  }
  // The analysis step of each frame.
  void Update() {}
  // Level end: times and counters back to their start.
  void Reset() {
    running = false;
    completed = false;
    nextStepTime = -1.0f;
    stage = 3.0f;
    marker = -1.0f;
    counter = 0;
  }
  // Starts the analysis of the current map three seconds from now; the graph goes silent meanwhile.
  void Start();
  // The useless-link passes for one node; the number of links removed (this form removes none).
  int32_t RemoveUselessLinks(int32_t node) {
    (void)node;
    return 0;
  }
  // The editor's repair; the graph is silent while it runs. True when the check after it passes.
  bool FixGraph();

  bool running = false;        // while set, the quota creates no bot and nodes are not added by hand
  bool completed = false;      // this map's analysis finished; saves carry the Analyzed option
  float nextStepTime = -1.0f;  // engine time of the next step; -1 not scheduled
  bool crouchProbe = false;    // new nodes get Crouch while set
  float stage = 3.0f;
  float marker = -1.0f;
  int32_t counter = 0;
  uint8_t marks[2][4096] = {};  // per node; the second marks nodes the analysis created

 private:
  GraphAnalyze() = default;
};

}  // namespace bot
