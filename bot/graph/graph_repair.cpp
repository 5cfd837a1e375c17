// The graph's sanity breakdown by category, the repair that relinks or erases cut-off nodes, and the editor's fix.
#include <cmath>

#include "console/control.h"
#include "engine/convar.h"
#include "graph/graph.h"
#include "graph/graph_analyze.h"

namespace bot {

namespace {

// Shared by the passes of one Repair, as each attempt can cost engine traces.
constexpr int32_t kMaxRelinkAttempts = 2048;
constexpr int32_t kRelinkPasses = 3;
constexpr float kRelinkRadius = 250.0f;
constexpr int32_t kRelinkCandidates = 8;
constexpr float kStepLimit = 45.0f;
constexpr int32_t kExamples = 8;

bool Debugging() { return ConVarValueOr("debug", 0.0f) >= 1.0f; }

// A zero vector stands for a camp without a view end.
bool EmptyCampEnd(const Node& n) {
  return std::fabs(n.campEnd.x) < 0.01f && std::fabs(n.campEnd.y) < 0.01f && std::fabs(n.campEnd.z) < 0.01f;
}

// A target of -1 is an unused slot and passes. A link to the node itself or outside the graph is
// bad.
bool BadTarget(const Graph& g, int32_t node, int32_t target) {
  return target != -1 && (target == node || !g.in_range(target));
}

// Sets the graph's silent flag for a scope and puts the earlier value back on every way out.
class SilentScope {
 public:
  explicit SilentScope(Graph& g) : graph_(g), was_(g.silent) { g.silent = true; }
  ~SilentScope() { graph_.silent = was_; }
  // A copy would put the flag back a second time, possibly too early.
  SilentScope(const SilentScope&) = delete;
  SilentScope& operator=(const SilentScope&) = delete;

 private:
  Graph& graph_;
  bool was_;
};

struct Category {
  const char* name;
  int32_t count = 0;
  int32_t examples[kExamples] = {};
  // The count keeps rising after the examples are full, so the report shows the real total beside
  // the first eight nodes.
  void Add(int32_t node) {
    if (count < kExamples) examples[count] = node;
    ++count;
  }
};

}  // namespace

void GraphAnalyze::SanityBreakdown() {
  Graph& g = graph();
  const int32_t n = g.node_count();
  if (n == 0) {
    control().PrintReply("Sanity breakdown: graph is empty.");
    return;
  }
  tstd::Array<uint8_t> reached, reaching;
  g.MarkReachableFromStart(reached);
  g.MarkReachingStart(reaching);
  // The code below fills these by position, so a change in order here must be made there too.
  Category c[] = {{"misnumbered"},  {"dangling links"},     {"self links"},    {"isolated"},
                  {"camp w/o end"}, {"unreachable from 0"}, {"cannot reach 0"}};
  // Nodes by number that something links to, for the isolated count.
  tstd::Array<uint8_t> targeted;
  if (!targeted.resize(static_cast<size_t>(n))) tstd::fatal_error("GraphAnalyze: the breakdown cannot grow");
  for (int32_t j = 0; j < n; ++j)
    for (const Link& l : g.node(j).links)
      if (g.in_range(l.index) && l.index != g.node(j).number) targeted[static_cast<size_t>(l.index)] = 1;
  for (int32_t i = 0; i < n; ++i) {
    const Node& node = g.node(i);
    if (node.number != i) c[0].Add(i);
    // Isolated means no usable link in either direction: a node that is only linked to, or only
    // links out, is not counted.
    bool valid = false;
    for (const Link& l : node.links) {
      if (l.index == -1) continue;
      // Counted per link, so a node with two self links adds two and appears twice among the
      // examples.
      if (l.index == i) c[2].Add(i);
      else if (!g.in_range(l.index)) c[1].Add(i);
      else valid = true;
    }
    if (!valid && targeted[static_cast<size_t>(i)] == 0) c[3].Add(i);
    if ((node.flags & Camp) != 0 && EmptyCampEnd(node)) c[4].Add(i);
    if (reached[static_cast<size_t>(i)] == 0) c[5].Add(i);
    if (reaching[static_cast<size_t>(i)] == 0) c[6].Add(i);
  }
  for (const Category& cat : c) {
    if (cat.count == 0) continue;
    // Eight indices of up to 10 digits with seven separators take 94 characters, which fit the 96
    // bytes with the final NUL.
    char examples[kExamples * 12] = {};
    size_t at = 0;
    for (int32_t k = 0; k < cat.count && k < kExamples; ++k)
      at += static_cast<size_t>(
          std::snprintf(examples + at, sizeof examples - at, k == 0 ? "%d" : ", %d", cat.examples[k]));
    control().PrintReply("Sanity breakdown: %s: %d (e.g. %s).", cat.name, cat.count, examples);
  }
}

// Tries a walking link from a to b, then a jump link. Refusals on the first line cost no attempt,
// and walk and jump together cost one.
bool GraphAnalyze::TryRelink(int32_t a, int32_t b) {
  Graph& g = graph();
  if (!g.in_range(a) || !g.in_range(b) || g.FindLink(a, b) || FindFreeLinkSlot(a) < 0) return false;
  if (++relinkAttempts > kMaxRelinkAttempts) return false;
  const tstd::Vec3D from = g.node(a).origin, to = g.node(b).origin;
  if (g.IsNodeReachable(from, to, kStepLimit) && AddLinkIfMissing(a, b)) {
    ++relinked;
    return true;
  }
  if (g.IsJumpReachable(from, to)) {
    g.AddPath(a, b, from.distance(to));
    // AddPath reports no result here, so the link is looked up before it is marked as a jump and
    // counted.
    if (!g.FindLink(a, b)) return false;
    g.MarkJumpLink(a, b);
    ++relinked;
    return true;
  }
  return false;
}

// Relinks cut-off nodes, erases those that still can't be reached, then checks the result. False
// means the graph is too small or still broken, and erased nodes are not restored.
bool GraphAnalyze::Repair() {
  Graph& g = graph();
  if (g.node_count() < kMinGraphNodes) return false;
  SilentScope quiet(g);
  relinkAttempts = relinked = erasedNodes = 0;
  tstd::Array<uint8_t> reached, reaching;
  auto mark = [&] {
    g.MarkReachableFromStart(reached);
    g.MarkReachingStart(reaching);
  };
  auto healthy = [&](int32_t i) {
    return reached[static_cast<size_t>(i)] != 0 && reaching[static_cast<size_t>(i)] != 0;
  };
  mark();
  int32_t h = 0;
  for (int32_t i = 0; i < g.node_count(); ++i) h += healthy(i);

  // Relinking needs a mostly connected graph to attach to: of 100 nodes, 50 healthy ones are
  // enough, while 49 skip straight to the erasing.
  if (2 * h >= g.node_count()) {
    bool out_of_attempts = false;
    for (int32_t pass = 0; pass < kRelinkPasses && !out_of_attempts; ++pass) {
      // Marks stay fixed during a pass, so a node relinked in one pass can serve as an anchor only
      // in the next. A chain of cut-off nodes is thus recovered step by step.
      mark();
      const int32_t before = relinked;
      for (int32_t i = 0; i < g.node_count() && !out_of_attempts; ++i) {
        if (healthy(i)) continue;
        bool needIn = reached[static_cast<size_t>(i)] == 0, needOut = reaching[static_cast<size_t>(i)] == 0;
        const NodeList near = g.CollectNodesInRadius(g.node(i).origin, kRelinkRadius, kRelinkCandidates);
        for (size_t k = 0; k < near.length() && (needIn || needOut); ++k) {
          if (relinkAttempts >= kMaxRelinkAttempts) break;
          const int32_t p = near[k];
          if (p == i || !healthy(p)) continue;
          // The two directions are repaired separately and may end up using different neighbours.
          if (needIn && TryRelink(p, i)) needIn = false;
          if (needOut && TryRelink(i, p)) needOut = false;
        }
        out_of_attempts = relinkAttempts > kMaxRelinkAttempts - 1;
      }
      // A pass that added no link leaves the marks as they were, so another would only repeat the
      // same tests.
      if (relinked == before) break;
    }
  }

  // Only nodes without a path from the start are erased. Those that merely can't lead back are
  // kept and reported at the end.
  for (;;) {
    g.MarkReachableFromStart(reached);
    bool any = false;
    // Goes downwards so that an erase can shift only indices already visited, and the marks still
    // fit the nodes to come. The outer loop then marks afresh.
    for (int32_t i = g.node_count() - 1; i >= 0; --i) {
      if (reached[static_cast<size_t>(i)] != 0) continue;
      g.EraseNode(i);
      ++erasedNodes;
      any = true;
    }
    if (!any) break;
  }
  LogStats("post-repair");
  if ((relinked > 0 || erasedNodes > 0) && Debugging())
    control().PrintReply("Graph repair: relinked %d paths, erased %d nodes.", relinked, erasedNodes);

  const int32_t n = g.node_count();
  if (n < kMinGraphNodes) return false;
  // The erasing changed the indices, so the final checks need new marks.
  mark();
  for (int32_t i = 0; i < n; ++i) {
    const Node& node = g.node(i);
    if (node.number != i || reached[static_cast<size_t>(i)] == 0) return false;
    if ((node.flags & Camp) != 0 && EmptyCampEnd(node)) return false;
    for (const Link& l : node.links)
      if (BadTarget(g, i, l.index)) return false;
  }
  int32_t oneWay = 0;
  for (int32_t i = 0; i < n; ++i) oneWay += reaching[static_cast<size_t>(i)] == 0;
  if (oneWay > 0) control().PrintReply("Graph repair: %d one-way nodes kept, bots may not return from them.", oneWay);
  return true;
}

bool GraphAnalyze::FixGraph() {
  Graph& g = graph();
  if (g.node_count() == 0) {
    control().PrintReply("Graph is empty, nothing to repair.");
    return false;
  }
  SilentScope quiet(g);
  const int32_t before = g.node_count();
  LogStats("fix: before");
  std::memset(bypassed, 0, sizeof bypassed);
  optimizeRounds = 0;
  // At most ten rounds. The && stops at the first step that changed something, so close nodes are
  // merged only when no collinear node was bypassed, and the loop ends when none of the three
  // finds work.
  while (g.node_count() > 0 && optimizeRounds <= 9) {
    ++optimizeRounds;
    if (!BypassCollinearNode() && !MergeCloseNodes() && !DropIsolatedNode()) break;
  }
  EraseDeadNodes();
  // The result is not used: the check below decides, and it asks for less. A graph under
  // kMinGraphNodes can still be reported as OK.
  Repair();
  // Radii are computed after the last change to nodes and links.
  for (int32_t i = 0; i < g.node_count(); ++i) g.CalculateNodeRadius(i);
  LogStats("fix: after");

  const int32_t n = g.node_count();
  bool ok = n > 0;
  if (ok) {
    tstd::Array<uint8_t> reached;
    g.MarkReachableFromStart(reached);
    for (int32_t i = 0; i < n && ok; ++i) {
      const Node& node = g.node(i);
      ok = node.number == i && reached[static_cast<size_t>(i)] != 0;
      for (const Link& l : node.links) ok = ok && !BadTarget(g, i, l.index);
    }
  }
  control().PrintReply("Graph repair finished. Nodes: %d -> %d, sanity %s.", before, n, ok ? "OK" : "FAILED");
  SanityBreakdown();
  return ok;
}

}  // namespace bot
