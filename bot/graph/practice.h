// Practice: per team, the damage taken between node pairs and each node's danger node.
#pragma once

#include <cstdint>

#include "support/array.h"
#include "support/hash_map.h"

namespace bot {

struct PracticeCell {
  uint16_t damage = 0;
  uint16_t value = 0;
  uint16_t dangerIndex = 0xFFFF;
  bool empty() const { return damage == 0 && value == 0 && dangerIndex == 0xFFFF; }
};

class Practice {
 public:
  static Practice& instance() {
    static Practice practice;
    return practice;
  }
  int32_t GetDamage(int32_t team, int32_t start, int32_t goal);
  void SetDamage(int32_t team, int32_t start, int32_t goal, int16_t damage);
  int32_t GetValue(int32_t team, int32_t start, int32_t goal);
  void SetValue(int32_t team, int32_t start, int32_t goal, int32_t value);
  int32_t GetDangerNode(int32_t team, int32_t start, int32_t goal);
  void Reset();
  void Load();
  // Round start: danger nodes from the visibility table, then aging.
  void Update();
  // Level end, level change, detach.
  void Save();

  tstd::Array<PracticeCell> diagonal;
  tstd::HashMap<int32_t, PracticeCell> pairs{tstd::eight_slots};
  uint16_t highestDamage[2] = {0, 0};
  int32_t nodeCount = 0;
  bool ready = false;

 private:
  Practice() = default;
  bool Valid(int32_t team, int32_t start, int32_t goal) const;
  int32_t Key(int32_t team, int32_t start, int32_t goal) const { return (team * nodeCount + start) * nodeCount + goal; }
  PracticeCell Cell(int32_t team, int32_t start, int32_t goal) const;
  void Store(int32_t team, int32_t start, int32_t goal, const PracticeCell& cell);
};

inline Practice& practice() { return Practice::instance(); }

}  // namespace bot
