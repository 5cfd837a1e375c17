// The simplification passes after growth: collinear bypass, close-node merge, isolated-node drop, and the erasure of
// the emptied nodes.
#include <cmath>

#include "graph/graph.h"
#include "graph/graph_analyze.h"

namespace bot {

namespace {

// Thins the grown graph step by step, then erases what the steps emptied. The collinear, merge and
// isolated passes each search for a first match, empty that node through BypassNode, mark it in
// the shared bypassed array and return true; false means nothing matched. An emptied node keeps
// its index, so the marks and the other links still fit until EraseDeadNodes runs. The three
// passes start at index 1, so they never pick node 0, from which reachability is counted.
constexpr int32_t kNotPlain = Button | Goal | Ladder | Rescue | Camp;
constexpr float kCollinearOffset = 32.0f;
constexpr float kMergeDistance = 38.4f;
constexpr float kStepLimit = 45.0f;

bool IsJump(const Link& link) { return (link.flags & static_cast<uint16_t>(LinkFlag::Jump)) != 0; }
bool IsPlain(const Node& n) { return (n.flags & kNotPlain) == 0; }
bool ValidTarget(const Graph& g, int32_t node, int32_t target) { return target != node && g.in_range(target); }

// A target of -1 is what FindFreeLinkSlot takes for free. The changed flag and the generation move
// on each call, even for a slot that was empty already.
void ClearSlot(Graph& g, Link& link) {
  link = Link{tstd::Vec3D(), 0, 0, -1};
  g.changed = true;
  g.BumpGeneration();
}

// The first slot of the node whose target is the given one; null for none.
const Link* FirstLinkTo(const Node& n, int32_t target) {
  for (const Link& l : n.links)
    if (l.index == target) return &l;
  return nullptr;
}

bool HasValidLink(const Graph& g, int32_t i) {
  for (const Link& l : g.node(i).links)
    if (ValidTarget(g, i, l.index)) return true;
  return false;
}

}  // namespace

int32_t GraphAnalyze::FindFreeLinkSlot(int32_t node) const {
  const Graph& g = graph();
  if (!g.in_range(node)) return -1;
  for (int32_t k = 0; k < kMaxNodeLinks; ++k)
    if (g.node(node).links[k].index == -1) return k;
  return -1;
}

// True also covers a link that already stood. When a has no free slot nothing is added and the
// result is false. The result of AddPath is not used, so a second FindLink tells whether the link
// came about.
bool GraphAnalyze::AddLinkIfMissing(int32_t a, int32_t b) {
  Graph& g = graph();
  if (!g.in_range(a) || !g.in_range(b) || a == b) return false;
  if (g.FindLink(a, b)) return true;
  if (FindFreeLinkSlot(a) < 0) return false;
  g.AddPath(a, b, g.node(a).origin.distance(g.node(b).origin));
  return g.FindLink(a, b);
}

// A link is stored only at its source node, so finding incoming jumps takes a scan of all the
// other nodes.
bool GraphAnalyze::HasJumpLink(int32_t node) const {
  const Graph& g = graph();
  if (!g.in_range(node)) return false;
  for (const Link& l : g.node(node).links)
    if (l.index != -1 && IsJump(l)) return true;
  for (int32_t j = 0; j < g.node_count(); ++j) {
    if (j == node) continue;
    for (const Link& l : g.node(j).links)
      if (l.index == node && IsJump(l)) return true;
  }
  return false;
}

// Weighs two nodes against each other for MergeCloseNodes: three valid outgoing links and two
// nodes linking here give 2 * 3 + 1 + 2 * 1.5 = 10. Merge candidates are plain, so the flag
// bonuses add nothing there.
float GraphAnalyze::NodeScore(int32_t node) const {
  const Graph& g = graph();
  if (!g.in_range(node)) return 0.0f;
  const Node& n = g.node(node);
  int32_t links = 0;
  for (const Link& l : n.links) links += ValidTarget(g, node, l.index);
  float score = 2.0f * static_cast<float>(links) + 1.0f;
  if ((n.flags & Goal) != 0) score += 1000.0f;
  if ((n.flags & Ladder) != 0) score += 500.0f;
  if ((n.flags & Rescue) != 0) score += 500.0f;
  if ((n.flags & Camp) != 0) score += 300.0f;
  if ((n.flags & Button) != 0) score += 250.0f;
  for (int32_t j = 0; j < g.node_count(); ++j)
    if (j != node && FirstLinkTo(g.node(j), node) != nullptr) score += 1.5f;
  return score;
}

// The targets are copied first because the slots of a are cleared at the end. If a leads to x and
// y, a node j that linked to a loses that link and is offered links to x and y. The slot just
// cleared leaves room for one; the others need free slots in j or are dropped.
void GraphAnalyze::BypassNode(int32_t a) {
  Graph& g = graph();
  if (!g.in_range(a)) return;
  int32_t targets[kMaxNodeLinks];
  int32_t count = 0;
  for (const Link& l : g.node(a).links)
    if (ValidTarget(g, a, l.index) && !IsBypassed(l.index)) targets[count++] = l.index;
  for (int32_t j = 0; j < g.node_count(); ++j) {
    if (j == a) continue;
    bool found = false;
    for (Link& l : g.nodes[static_cast<size_t>(j)].links)
      if (l.index == a) {
        ClearSlot(g, l);
        found = true;
        break;
      }
    if (!found) continue;
    for (int32_t k = 0; k < count; ++k)
      if (targets[k] != j) AddLinkIfMissing(j, targets[k]);
  }
  Node& n = g.nodes[static_cast<size_t>(a)];
  n.flags = 0;
  for (Link& l : n.links) ClearSlot(g, l);
}

bool GraphAnalyze::IsBypassed(int32_t node) const { return node >= 0 && node < kMaxNodes && bypassed[node] != 0; }

void GraphAnalyze::MarkBypassed(int32_t node) {
  if (node >= 0 && node < kMaxNodes) bypassed[node] = 1;
}

bool GraphAnalyze::BypassCollinearNode() {
  Graph& g = graph();
  const int32_t n = g.node_count();
  for (int32_t i = 1; i < n; ++i) {
    if (!IsPlain(g.node(i)) || IsBypassed(i)) continue;
    for (int32_t k = 0; k < n; ++k) {
      if (k == i || IsBypassed(k)) continue;
      const Link* in = FirstLinkTo(g.node(k), i);
      if (in == nullptr) continue;
      for (const Link& out : g.node(i).links) {
        const int32_t a = out.index;
        if (!ValidTarget(g, i, a) || a == k || IsBypassed(a)) continue;
        // The slot out already holds target a, so FirstLinkTo cannot return null here.
        if (IsJump(*in) || IsJump(*FirstLinkTo(g.node(i), a))) continue;
        const tstd::Vec3D& ok = g.node(k).origin;
        const tstd::Vec3D d = g.node(a).origin - ok;
        const float len2 = d.dot(d);
        if (len2 < 1.0f) continue;
        // Projects i onto the line from k to a. With k at x 0, a at x 200 and i at x 100, y 20, t
        // is 20000 / 40000 = 0.5 and the offset is 20, under 32, so i lies on the way. A t outside
        // 0 to 1 puts i beyond one end.
        const float t = (g.node(i).origin - ok).dot(d) / len2;
        if (t < 0.0f || t > 1.0f) continue;
        if (!(g.node(i).origin.distance(ok + d * t) < kCollinearOffset)) continue;
        if (!g.IsNodeReachable(ok, g.node(a).origin, kStepLimit)) continue;
        // Both in and out refer to slots that BypassNode clears, so the search has to stop after
        // it.
        BypassNode(i);
        MarkBypassed(i);
        return true;
      }
    }
  }
  return false;
}

bool GraphAnalyze::MergeCloseNodes() {
  Graph& g = graph();
  const int32_t n = g.node_count();
  auto candidate = [&](int32_t i) { return IsPlain(g.node(i)) && !IsBypassed(i) && !HasJumpLink(i); };
  for (int32_t i = 1; i < n; ++i) {
    if (!candidate(i)) continue;
    for (int32_t j = i + 1; j < n; ++j) {
      if (!candidate(j)) continue;
      if (!(g.node(i).origin.distance(g.node(j).origin) < kMergeDistance)) continue;
      // On equal scores the lower index is kept.
      const bool keepJ = NodeScore(j) > NodeScore(i);
      const int32_t kept = keepJ ? j : i, removed = keepJ ? i : j;
      // BypassNode only reroutes incoming links, so the outgoing ones must be handed to the kept
      // node before it empties this one.
      for (const Link& l : g.node(removed).links) {
        const int32_t x = l.index;
        if (!g.in_range(x) || x == removed || x == kept || IsBypassed(x)) continue;
        AddLinkIfMissing(kept, x);
      }
      BypassNode(removed);
      MarkBypassed(removed);
      return true;
    }
  }
  return false;
}

bool GraphAnalyze::DropIsolatedNode() {
  Graph& g = graph();
  const int32_t n = g.node_count();
  for (int32_t i = 1; i < n; ++i) {
    if (IsBypassed(i) || (g.node(i).flags & (Goal | Rescue)) != 0) continue;
    if (HasValidLink(g, i)) continue;
    bool linked = false;
    for (int32_t j = 0; j < n && !linked; ++j)
      linked = j != i && !IsBypassed(j) && FirstLinkTo(g.node(j), i) != nullptr;
    if (linked) continue;
    BypassNode(i);
    MarkBypassed(i);
    return true;
  }
  return false;
}

void GraphAnalyze::EraseDeadNodes() {
  Graph& g = graph();
  for (int32_t i = g.node_count() - 1; i >= 0; --i) {
    bool broken = false, valid = false;
    for (const Link& l : g.node(i).links) {
      // An empty slot must be skipped first, or ValidTarget would make it count as broken.
      if (l.index == -1) continue;
      if (ValidTarget(g, i, l.index)) valid = true;
      else broken = true;
    }
    // One broken link condemns the node even beside valid ones. Without broken links it goes only
    // when nothing leads out of it or into it.
    if (!broken && valid) continue;
    if (!broken) {
      bool linked = false;
      for (int32_t j = 0; j < g.node_count() && !linked; ++j)
        linked = g.node(j).number != i && FirstLinkTo(g.node(j), i) != nullptr;
      if (linked) continue;
    }
    g.EraseNode(i);
  }
}

}  // namespace bot
