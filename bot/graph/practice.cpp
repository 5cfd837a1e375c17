// The practice store: cell rules, load, the round-start update with aging, and save.
#include "graph/practice.h"

#include <cstdio>

#include "graph/data_store.h"
#include "graph/graph.h"
#include "graph/vistable.h"
#include "support/fatal.h"
#include "support/path.h"

namespace bot {

namespace {
// Keeps a record per team for ordered pairs of graph nodes: same-node cells sit in a dense array,
// and the rest sit in a sparse map where a missing key reads as an empty cell. Setters read a
// whole cell, change one field and write it back, so callers see no difference between the two
// layouts. Reset sizes the store to the current graph, directly or through Load, and until then
// setters do nothing. Update derives danger nodes from the recorded damage and then shrinks that
// damage, and Save flattens both layouts into one list.
uint16_t Age(uint16_t d) { return d <= 1020 ? 0 : static_cast<uint16_t>(d - 1020 > 2040 ? 2040 : d - 1020); }
}  // namespace

// The length test guards the dense array, which holds team 0's nodes followed by team 1's. Before
// the first Reset nodeCount is 0, so no start passes.
bool Practice::Valid(int32_t team, int32_t start, int32_t goal) const {
  return (team == 0 || team == 1) && start >= 0 && start < nodeCount && goal >= 0 && goal < nodeCount &&
         diagonal.length() >= static_cast<size_t>(2 * nodeCount);
}

PracticeCell Practice::Cell(int32_t team, int32_t start, int32_t goal) const {
  if (start == goal) return diagonal[static_cast<size_t>(team * nodeCount + start)];
  const PracticeCell* cell = pairs.find(Key(team, start, goal));
  return cell != nullptr ? *cell : PracticeCell{};
}

void Practice::Store(int32_t team, int32_t start, int32_t goal, const PracticeCell& cell) {
  if (start == goal) {
    diagonal[static_cast<size_t>(team * nodeCount + start)] = cell;
    return;
  }
  // With 100 nodes, team 1, start 5 and goal 7 give (100 + 5) * 100 + 7 = 10507. Update and Save
  // undo this with / and %, so the three must change together.
  const int32_t key = Key(team, start, goal);
  // Empty cells are erased to keep the map sparse; Cell returns the same default for a missing
  // key.
  if (cell.empty()) pairs.erase(key);
  else *pairs.insert(key) = cell;
}

int32_t Practice::GetDamage(int32_t team, int32_t start, int32_t goal) {
  // While the visibility table is being rebuilt damage reads as 0, and SetDamage drops its writes
  // too.
  if (!ready || !Valid(team, start, goal) || Vistable::instance().rebuilding) return 0;
  return Cell(team, start, goal).damage;
}

void Practice::SetDamage(int32_t team, int32_t start, int32_t goal, int16_t damage) {
  if (!Valid(team, start, goal) || Vistable::instance().rebuilding) return;
  PracticeCell cell = Cell(team, start, goal);
  cell.damage = static_cast<uint16_t>(damage);
  Store(team, start, goal, cell);
}

int32_t Practice::GetValue(int32_t team, int32_t start, int32_t goal) {
  if (!ready || !Valid(team, start, goal)) return 0;
  return Cell(team, start, goal).value;
}

void Practice::SetValue(int32_t team, int32_t start, int32_t goal, int32_t value) {
  if (!Valid(team, start, goal)) return;
  PracticeCell cell = Cell(team, start, goal);
  // Only the low 16 bits are kept, so 65537 is stored as 1.
  cell.value = static_cast<uint16_t>(value & 0xFFFF);
  Store(team, start, goal, cell);
}

int32_t Practice::GetDangerNode(int32_t team, int32_t start, int32_t goal) {
  if (!ready || !Valid(team, start, goal)) return -1;
  // Update writes danger nodes to the same-node cells, so a node's own danger is asked for with
  // start equal to goal.
  uint16_t d = Cell(team, start, goal).dangerIndex;
  return d == 0xFFFF ? -1 : d;
}

void Practice::Reset() {
  nodeCount = graph().node_count();
  // Going through size 0 drops the old cells instead of keeping them as the front of the new
  // array.
  if (!diagonal.resize(0) || !diagonal.resize(static_cast<size_t>(2 * nodeCount)))
    tstd::fatal_error("Array: reserve failed");
  pairs.clear();
  ready = true;
}

void Practice::Load() {
  Reset();
  tstd::Array<PracticeEntry> entries;
  if (!DataStore::instance().LoadPractice(entries)) {
    // A failed load leaves an empty store that is still ready, so the getters answer 0 or -1.
    Reset();
    return;
  }
  for (size_t i = 0; i < entries.length(); ++i) {
    const PracticeEntry& e = entries[i];
    // Entries outside the current graph are skipped one by one; the rest of the file is still
    // used.
    if (e.team >= 2 || e.start >= nodeCount || e.goal >= nodeCount) continue;
    PracticeCell cell{e.damage, e.value, e.dangerIndex};
    if (cell.empty()) continue;
    if (e.start == e.goal) diagonal[static_cast<size_t>(e.team * nodeCount + e.start)] = cell;
    else *pairs.insert(Key(e.team, e.start, e.goal)) = cell;
  }
}

void Practice::Update() {
  const Graph& g = graph();
  const int32_t n = nodeCount;
  // The node count is part of every key, so a store sized for another graph would decode to wrong
  // nodes.
  if (n == 0 || g.changed || Vistable::instance().rebuilding || n != g.node_count() ||
      diagonal.length() < static_cast<size_t>(2 * n))
    return;
  tstd::Array<int32_t> bestDamage, bestNode;
  if (!bestDamage.resize(static_cast<size_t>(2 * n)) || !bestNode.resize(static_cast<size_t>(2 * n)))
    tstd::fatal_error("Array: reserve failed");
  for (int32_t i = 0; i < 2 * n; ++i) bestDamage[static_cast<size_t>(i)] = 0, bestNode[static_cast<size_t>(i)] = -1;
  int32_t overall = 0;
  for (const auto& slot : pairs) {
    const int32_t key = slot.key;
    const int32_t team = key / (n * n);
    if (team >= 2) continue;
    const int32_t start = (key % (n * n)) / n, goal = key % n;
    const int32_t damage = slot.value.damage;
    // Entry 3 means the goal is hidden from both heights at the start, so it cannot become the
    // danger node.
    if (damage == 0 || !g.in_range(start) || !g.in_range(goal) || Vistable::instance().Entry(start, goal) == 3)
      continue;
    if (damage > overall) overall = damage;
    const size_t at = static_cast<size_t>(team * n + start);
    // The strict comparison keeps the goal met first when two have equal damage.
    if (bestDamage[at] < damage) bestDamage[at] = damage, bestNode[at] = goal;
  }
  for (int32_t i = 0; i < 2 * n; ++i) {
    const int32_t best = bestNode[static_cast<size_t>(i)];
    // This also overwrites the old danger node with 0xFFFF when no goal qualified this time.
    diagonal[static_cast<size_t>(i)].dangerIndex = g.in_range(best) ? static_cast<uint16_t>(best) : 0xFFFF;
  }
  // One visible pair above 2040 ages the whole store. Age takes off 1020 and caps the rest at
  // 2040: 900 becomes 0, 1500 becomes 480 and 4000 becomes 2040.
  if (overall > 2040) {
    for (size_t i = 0; i < diagonal.length(); ++i) diagonal[i].damage = Age(diagonal[i].damage);
    tstd::Array<int32_t> emptied;
    for (auto& slot : pairs) {
      slot.value.damage = Age(slot.value.damage);
      // A cell that still has a value or danger node stays even at zero damage. Keys are collected
      // here and erased later, so the map does not change while it is walked.
      if (slot.value.empty()) emptied.push(slot.key);
    }
    for (size_t i = 0; i < emptied.length(); ++i) pairs.erase(emptied[i]);
  }
  // The subtraction is done in int, so a small value goes negative instead of wrapping. The floor
  // is 1: 500 becomes 1, 1500 becomes 480.
  for (uint16_t& h : highestDamage) h = h - 1020 <= 1 ? 1 : static_cast<uint16_t>(h - 1020 > 2040 ? 2040 : h - 1020);
}

void Practice::Save() {
  const Graph& g = graph();
  if (nodeCount == 0 || !ready) return;
  // Data made for another graph, or for edits not saved yet, would be refused or misread at the next load.
  if (g.changed || g.node_count() != nodeCount) return;
  tstd::Array<PracticeEntry> entries;
  for (int32_t team = 0; team < 2; ++team)
    for (int32_t node = 0; node < nodeCount; ++node) {
      // Same-node cells are saved with start equal to goal, which is how Load tells them from
      // pairs.
      const PracticeCell& c = diagonal[static_cast<size_t>(team * nodeCount + node)];
      if (c.empty()) continue;
      if (!entries.push(PracticeEntry{static_cast<uint16_t>(team), static_cast<uint16_t>(node),
                                      static_cast<uint16_t>(node), c.damage, c.value, c.dangerIndex}))
        tstd::fatal_error("Array: reserve failed");
    }
  const int32_t nn = nodeCount * nodeCount;
  for (const auto& slot : pairs) {
    const int32_t key = slot.key;
    if (!entries.push(PracticeEntry{static_cast<uint16_t>(key / nn), static_cast<uint16_t>((key % nn) / nodeCount),
                                    static_cast<uint16_t>(key % nodeCount), slot.value.damage, slot.value.value,
                                    slot.value.dangerIndex}))
      tstd::fatal_error("Array: reserve failed");
  }
  DataStore& store = DataStore::instance();
  if (entries.length() > 0) {
    store.SavePractice(entries, nodeCount);
    return;
  }
  // With nothing to store, the old file is removed so that the next load does not bring its data
  // back.
  String path = store.BuildFilePath(StorageKind::Practice, false);
  if (!path.empty()) std::remove(tstd::Path::native(path.view()).c_str());
}

}  // namespace bot
