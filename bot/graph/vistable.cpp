// The visibility table: queries, load or rebuild at graph load, and the per-frame rebuild slice with progress.
#include "graph/vistable.h"

#include <algorithm>
#include <cmath>

#include "engine/convar.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "graph/data_store.h"
#include "graph/graph.h"
#include "support/format.h"

namespace bot {

namespace {
// Fills and answers a packed table of what each node sees from two eye heights. Prepare takes a
// stored table of the right size or leaves the rebuilding flag set, and repeated RebuildStep calls
// then trace one part of a row at a time, with row and col holding the position between calls. In
// an entry, bit 1 means the standing view is blocked and bit 2 the crouched view, so 0 is fully
// visible and 3 hidden. The last slice clears the flag and saves the table.
constexpr int kIgnoreMonsters = 2;  // the trace flag of Game::TraceLine

float Now() {
  EngineGlobals* g = engine().globals();
  return g != nullptr ? g->time : 0.0f;
}

void Progress(int32_t percent) { game().ServerPrintTranslated("Rebuilding vistable... %d%% done.", percent); }

bool DebugOn() {
  ConVar* var = ConVarRegistry::instance().Find("debug");
  return var != nullptr && var->bound() && var->value() >= 1.0f;
}
}  // namespace

int32_t Vistable::Entry(int32_t from, int32_t to) const {
  const Graph& g = graph();
  if (!g.in_range(from) || !g.in_range(to)) return 3;
  // Four entries share a byte: target 6 is in byte 1 of the row, at bits 4 and 5.
  const int64_t at = static_cast<int64_t>(from) * rowBytes + to / 4;
  if (at < 0 || static_cast<uint64_t>(at) >= data.length()) return 3;
  return (data[static_cast<size_t>(at)] >> ((to % 4) * 2)) & 3;
}

bool Vistable::CanSee(int32_t from, int32_t to, int16_t mode) const {
  const Graph& g = graph();
  if (!g.in_range(from) || !g.in_range(to)) return false;
  const int64_t at = static_cast<int64_t>(from) * rowBytes + to / 4;
  if (at < 0 || static_cast<uint64_t>(at) >= data.length()) return false;
  // The view fails only when every height named in mode is blocked. For entry 2, mode 1 and mode 3
  // succeed while mode 2 fails; mode 0 fails for any entry.
  return (Entry(from, to) & mode) != mode;
}

bool Vistable::CanSeeMutual(int32_t a, int32_t b, int16_t mode) const {
  // Both directions are needed because rays start at eye height but aim first at the target's
  // origin, so the two entries can differ.
  return CanSee(a, b, mode) && CanSee(b, a, mode);
}

void Vistable::Eyes(int32_t node, tstd::Vec3D& stand, tstd::Vec3D& crouch) {
  const Node& n = graph().node(node);
  const bool low = (n.flags & Crouch) != 0;
  // Nodes with the Crouch flag get offsets 18 units higher; the two eyes stay 34 units apart
  // either way.
  stand = n.origin + tstd::Vec3D(0, 0, low ? 46.0f : 28.0f);
  crouch = n.origin + tstd::Vec3D(0, 0, low ? 12.0f : -6.0f);
}

bool Vistable::Clear(const tstd::Vec3D& from, const tstd::Vec3D& to) {
  ++tracesLastStep;
  float fraction;
  if (!traceSeam.empty()) {
    fraction = traceSeam(from, to);
  } else {
    TraceResult tr{};
    tr.fraction = 1.0f;
    game().TraceLine(from, to, kIgnoreMonsters, nullptr, tr);
    fraction = tr.fraction;
  }
  return std::fabs(fraction - 1.0f) <= std::max(0.001f, 1e-6f * std::max(1.0f, std::fabs(fraction)));
}

void Vistable::Prepare() {
  // The flag is set before the empty-graph return, so RebuildStep is what clears it when there are
  // no nodes.
  rebuilding = true;
  nodeCount = graph().node_count();
  row = col = 0;
  nextReport = -1.0f;
  if (nodeCount <= 0) return;
  rowBytes = (nodeCount + 3) / 4;
  const size_t bytes = static_cast<size_t>(rowBytes) * static_cast<size_t>(nodeCount);
  // A loaded table must have the exact size: 10 nodes need 3 bytes per row and 30 in total.
  if (DataStore::instance().LoadVistable(data) && data.length() == bytes) {
    rebuilding = false;
    return;
  }
  if (!data.resize(0) || !data.resize(bytes)) tstd::fatal_error("Array: reserve failed");
  nextReport = Now();
}

void Vistable::RebuildStep() {
  tracesLastStep = 0;
  if (!rebuilding) return;
  Graph& g = graph();
  const int32_t n = g.node_count();
  nodeCount = n;
  if (n == 0) {
    rebuilding = false;
    return;
  }
  // The rebuild pauses while the graph has unsaved changes and later resumes from the same row and
  // col.
  if (g.changed) return;
  rowBytes = (n + 3) / 4;
  const size_t bytes = static_cast<size_t>(rowBytes) * static_cast<size_t>(n);
  if (data.length() != bytes) {
    // Another node count: every row is stale.
    if (!data.resize(0) || !data.resize(bytes)) tstd::fatal_error("Array: reserve failed");
    row = col = 0;
  }
  if (col < 0 || col >= n) col = 0;
  if (row < 0 || row >= n) row = 0;
  tstd::Vec3D stand, crouch;
  Eyes(row, stand, crouch);
  // A slice stops at the row's end, so a small graph gets one row per call. Each target costs two
  // traces, or four when its origin is not visible from both heights.
  const int32_t end = std::min(n, col + random.get_int(250, 400));
  Node& source = g.nodes[static_cast<size_t>(row)];
  // The counters build up over several slices, so they are cleared only when a row begins.
  if (col == 0) source.visibleStand = source.visibleCrouch = 0;
  for (int32_t j = col; j < end; ++j) {
    const tstd::Vec3D target = g.node(j).origin;
    int v = (Clear(crouch, target) ? 0 : 2) + (Clear(stand, target) ? 0 : 1);
    if (v != 0) {
      // A low wall may hide the origin but not the eye.
      tstd::Vec3D eye, low;
      Eyes(j, eye, low);
      v = (Clear(crouch, eye) ? 0 : 2) + (Clear(stand, eye) ? 0 : 1);
    }
    uint8_t& byte = data[static_cast<size_t>(static_cast<int64_t>(row) * rowBytes + j / 4)];
    const int shift = (j % 4) * 2;
    // The two old bits are cleared first, which leaves the other three entries in the byte intact.
    byte = static_cast<uint8_t>((byte & ~(3 << shift)) | (v << shift));
    if (v == 0 || v == 1) ++source.visibleCrouch;
    if (v == 0 || v == 2) ++source.visibleStand;
  }
  const bool rowDone = end == n;
  if (rowDone) ++row, col = 0;
  else col = end;
  const float now = Now();
  // Progress is checked at row ends and at most about once a second; below 100 percent it is
  // printed only in debug mode.
  if (nextReport != -1.0f && now > nextReport && rowDone) {
    const int32_t p = static_cast<int32_t>(static_cast<int64_t>(row) * 100 / n);
    if (p >= 100 || DebugOn()) Progress(p);
    nextReport = now + 1.0f;
  }
  if (row == n && rowDone) {
    Progress(100);
    data.shrink_to_fit();
    // Clearing the flag also lets Practice answer and record damage again.
    rebuilding = false;
    nextReport = -1.0f;
    row = 0;
    DataStore::instance().SaveVistable(data, n);
  }
}

}  // namespace bot
