// Breakables: the map's shootable entities, found at level start, and the ones the map marks unbreakable.
#pragma once

#include "engine/edict.h"
#include "support/array.h"

namespace bot {

class Breakables {
 public:
  static Breakables& instance() {
    static Breakables b;
    return b;
  }
  bool IsShootable(const Edict* entity, bool force) const;
  bool Contains(const Edict* entity) const;
  bool IsExcluded(const Edict* entity) const;
  void Exclude(const Edict* entity);
  void Add(const Edict* entity);
  void Clear();

  tstd::Array<int> known;
  tstd::Array<int> excluded;
  bool present = false;

 private:
  Breakables() = default;
};

inline Breakables& breakables() { return Breakables::instance(); }

}  // namespace bot
