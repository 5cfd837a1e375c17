// Link pruning of one node: a long middle link, one of two close directions, the last wide gap against the first link;
// a link goes only where its target stays reachable in one or two hops.
#include <cmath>

#include "console/control.h"
#include "graph/graph.h"
#include "graph/graph_analyze.h"
#include "graph/seams.h"

namespace bot {

namespace {

// Thins one node's links, working on a LinkPruneState that holds that node's usable links as
// entries. CollectLinks fills the entries, SortLinksByDistance puts the nearest first, and
// SortLinksByAngle then measures bearings from that first entry, so the order of the two sorts
// matters. RemoveUselessLinks expects entries in angle order and compares neighbours in three
// passes. Deletions go through RemoveLink, which asks HasAlternativeRoute first and keeps the
// entries in step with the graph.
constexpr float kRadToDeg = 57.295776f;

// Bearing in degrees, from -180 to 180. An offset below 0.01 on both axes, such as a target
// straight overhead, has no usable direction and reads as 0.
float Yaw(const tstd::Vec3D& v) {
  if (std::fabs(v.x) < 0.01f && std::fabs(v.y) < 0.01f) return 0.0f;
  return std::atan2(v.y, v.x) * kRadToDeg;
}

bool IsJump(const Link& link) { return (link.flags & static_cast<uint16_t>(LinkFlag::Jump)) != 0; }

// Ladder to ladder and jump links are never pruned.
bool Protected(const LinkPruneState& s, int32_t k) {
  // CollectLinks has already dropped targets outside the graph, so e.target can be looked up
  // without a range check.
  const LinkEntry& e = s.entries[k];
  if (IsJump(s.node.links[e.slot])) return true;
  return (s.node.flags & Ladder) != 0 && (s.graph.node(e.target).flags & Ladder) != 0;
}

// An index of -1 is what marks the slot as free; the graph is also flagged as edited and changed.
void ClearSlot(Graph& g, Link& link) {
  link.velocity = tstd::Vec3D();
  link.distance = 0;
  link.flags = 0;
  link.index = -1;
  g.editFlags |= kEditFlagEditor;
  g.changed = true;
}

// Stable: only a strictly smaller neighbour moves forward, so entries with equal angles keep the
// distance order of the earlier sort.
template <class Less>
void BubbleSort(LinkPruneState& s, Less less) {
  for (int32_t pass = 0; pass < s.count; ++pass)
    for (int32_t i = 0; i + 1 < s.count - pass; ++i)
      if (less(s.entries[i + 1], s.entries[i])) {
        const LinkEntry t = s.entries[i];
        s.entries[i] = s.entries[i + 1];
        s.entries[i + 1] = t;
      }
}

}  // namespace

void GraphAnalyze::CollectLinks(LinkPruneState& s) {
  s.count = 0;
  s.removed = 0;
  s.wideGapSlot = -1;
  const int32_t n = s.graph.node_count();
  for (int32_t slot = 0; slot < kMaxNodeLinks; ++slot) {
    const Link& l = s.node.links[slot];
    // Empty slots, targets outside the graph and links back to the node itself are left out, so
    // later steps can use each target directly.
    if (l.index < 0 || l.index >= n || l.index == s.nodeIndex) continue;
    // The slot number travels with the entry because sorting breaks the match between entry
    // position and link slot.
    s.entries[s.count++] = LinkEntry{slot, l.index, static_cast<float>(l.distance), 0.0f};
  }
}

void GraphAnalyze::SortLinksByDistance(LinkPruneState& s) {
  BubbleSort(s, [](const LinkEntry& a, const LinkEntry& b) { return a.distance < b.distance; });
}

void GraphAnalyze::SortLinksByAngle(LinkPruneState& s) {
  if (s.count == 0) return;
  const tstd::Vec3D origin = s.node.origin;
  // The first entry is the zero direction. It gets angle 0 and stays first after the sort, since
  // no angle is below 0.
  const float reference = Yaw(s.graph.node(s.entries[0].target).origin - origin);
  for (int32_t i = 0; i < s.count; ++i) {
    float angle = Yaw(s.graph.node(s.entries[i].target).origin - origin) - reference;
    // Brings the difference into one turn: a reference of 170 and a target at -170 give -340,
    // which becomes 20.
    if (angle < 0.0f) angle += 360.0f;
    s.entries[i].angle = angle;
  }
  BubbleSort(s, [](const LinkEntry& a, const LinkEntry& b) { return a.angle < b.angle; });
}

// The link in skippedSlot is treated as already gone. A second slot to the same target counts as a
// one-hop route; otherwise some neighbour x must link to the target itself.
bool GraphAnalyze::HasAlternativeRoute(const Graph& g, int32_t node, int32_t target, int32_t skippedSlot) {
  const int32_t n = g.node_count();
  if (node < 0 || node >= n) return false;
  for (int32_t slot = 0; slot < kMaxNodeLinks; ++slot) {
    if (slot == skippedSlot) continue;
    const int32_t x = g.node(node).links[slot].index;
    if (x == -1 || x == node) continue;
    if (x == target) return true;
    if (x < 0 || x >= n || target < 0 || target >= n) continue;
    for (const Link& l : g.node(x).links)
      if (l.index == target) return true;
  }
  return false;
}

bool GraphAnalyze::RemoveLink(LinkPruneState& s, int32_t k, const char* forward, const char* backward) {
  const int32_t slot = s.entries[k].slot, target = s.entries[k].target, n = s.nodeIndex;
  Graph& g = s.graph;
  // Checked before anything is touched, so a refusal leaves the graph and the entries as they
  // were.
  if (!HasAlternativeRoute(g, n, target, slot)) return false;
  graph_seams.RemoveBots(true, true, false);
  if (!g.silent) control().PrintReply(forward, n, target);
  ClearSlot(g, s.node.links[slot]);
  ++s.removed;
  Node& back = g.nodes[static_cast<size_t>(target)];
  for (int32_t b = 0; b < kMaxNodeLinks; ++b) {
    Link& l = back.links[b];
    // Each way back is judged separately, after the forward link is gone. Of two duplicate back
    // links, the first can go because the second still reaches n; the second then needs a two-hop
    // route of its own.
    if (l.index != n || IsJump(l) || !HasAlternativeRoute(g, target, n, b)) continue;
    if (!g.silent) control().PrintReply(backward, target, n);
    ClearSlot(g, l);
    ++s.removed;
  }
  // Closing the gap puts the next entry at position k, so callers look at the same index again
  // instead of advancing. Back links belong to the other node and have no entry here.
  for (int32_t i = k; i + 1 < s.count; ++i) s.entries[i] = s.entries[i + 1];
  --s.count;
  return true;
}

void GraphAnalyze::RemoveUselessLinks(LinkPruneState& s) {
  // P.0: a long middle link among three close directions.
  for (int32_t i = 2; i < s.count;) {
    // With neighbours of length 100 and 100 the limit is 1.1 * 200 * 0.5 = 110, so a middle link
    // of 120 is a candidate and one of 105 stays.
    const LinkEntry &a = s.entries[i - 2], &m = s.entries[i - 1], &b = s.entries[i];
    if (s.entries[i].angle - a.angle < 80.0f && !Protected(s, i - 1) &&
        m.distance > 1.1f * (a.distance + b.distance) * 0.5f &&
        RemoveLink(s, i - 1, "Removing a useless (P.0.1) connection from index = %d to %d.",
                   "Removing a useless (P.0.2) connection from index = %d to %d."))
      continue;
    ++i;
  }
  // P.2: two links less than 40 degrees apart; the later goes unless the earlier is at least 10 % longer.
  for (int32_t i = 1; i < s.count;) {
    const float gap = s.entries[i].angle - s.entries[i - 1].angle;
    if (gap >= 40.0f) {
      // Stored as a slot, not a position, because later removals shift the entries.
      s.wideGapSlot = s.entries[i].slot;
      ++i;
      continue;
    }
    bool removed = false;
    // Earlier 100, later 95: 104.5 exceeds 100, so the later one is tried. Earlier 120, later 100:
    // 110 does not exceed 120, so the earlier one is tried. Two zero lengths meet neither test and
    // both stay.
    if (1.1f * s.entries[i].distance > s.entries[i - 1].distance) {
      removed = !Protected(s, i) && RemoveLink(s, i, "Removing a useless (P.2.1) connection from index = %d to %d.",
                                               "Removing a useless (P.2.2) connection from index = %d to %d.");
    } else if (1.1f * s.entries[i - 1].distance > s.entries[i].distance) {
      removed =
          !Protected(s, i - 1) && RemoveLink(s, i - 1, "Removing a useless (P.2.3) connection from index = %d to %d.",
                                             "Removing a useless (P.2.4) connection from index = %d to %d.");
    }
    // Advancing only when nothing was removed still ends the loop, since a removal lowers s.count.
    if (!removed) ++i;
  }
  // P.3: the entry after the last wide gap against the first link, across 360 degrees.
  if (s.count <= 0) return;
  int32_t k = -1;
  for (int32_t i = 0; i < s.count; ++i)
    if (s.entries[i].slot == s.wideGapSlot) {
      k = i;
      break;
    }
  // No wide gap was found, or the entry behind it has since been removed.
  if (k == -1) return;
  const float a0 = s.entries[0].angle, ak = s.entries[k].angle;
  // With the first entry at 0 and the other at 330, 360 - 330 - 0 = 30, so the two are neighbours
  // across the wrap.
  if (!(ak - a0 < 40.0f || 360.0f - ak - a0 < 40.0f)) return;
  // Only a link more than 10 % longer than the other is dropped; lengths of 100 and 105 keep both.
  if (s.entries[0].distance > 1.1f * s.entries[k].distance) {
    if (!Protected(s, 0))
      RemoveLink(s, 0, "Removing a useless (P.3.1) connection from index = %d to %d.",
                 "Removing a useless (P.3.2) connection from index = %d to %d.");
  } else if (s.entries[k].distance > 1.1f * s.entries[0].distance) {
    if (!Protected(s, k))
      RemoveLink(s, k, "Removing a useless (P.3.3) connection from index = %d to %d.",
                 "Removing a useless (P.3.4) connection from index = %d to %d.");
  }
}

}  // namespace bot
