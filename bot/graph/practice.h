// Practice: the per-node danger and damage data (least form: nothing kept).
#pragma once

namespace bot {

class Practice {
 public:
  static Practice& instance() {
    static Practice practice;
    return practice;
  }
  // End of the roster's new round.
  void Update() {}
  // Writes the practice data file.
  void Save() {}

 private:
  Practice() = default;
};

}  // namespace bot
