// Vistable: the node visibility table (least form: nothing to rebuild).
#pragma once

namespace bot {

class Vistable {
 public:
  static Vistable& instance() {
    static Vistable table;
    return table;
  }
  // One slice of the rebuild; each frame.
  void RebuildStep() {}

  bool rebuilding = false;

 private:
  Vistable() = default;
};

}  // namespace bot
