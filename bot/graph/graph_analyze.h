// GraphAnalyze: the automatic map analysis (least form: never running).
#pragma once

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
  void Reset() { running = false; }

  bool running = false;  // while set, the quota creates no bot

 private:
  GraphAnalyze() = default;
};

}  // namespace bot
