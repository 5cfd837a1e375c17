// The graph check: numbering, links, camp ends, the scenario's important points and connectivity with node 0.
#include <cmath>

#include "console/control.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "graph/graph.h"
#include "support/array.h"

namespace bot {

// Checks the whole graph and stops at the first fault, which it reports before returning false. A
// pass over the nodes tests numbering, links and camp ends and counts the important points; the
// counts are judged next, and reachability from and to node 0 comes last. The order matters: the
// later steps index by node.number, which the first pass has shown to equal the array index.
bool Graph::CheckIntegrity(bool teleportEditor, bool silent) {
  // Either silence stops the messages, but only the parameter also turns off the teleport and the
  // important-point check.
  const bool speak = !silent && !this->silent;
  auto say = [&](const char* format, auto... args) {
    if (speak) control().PrintReply(format, args...);
  };
  auto teleport = [&](const Node& at) {
    if (silent || !teleportEditor || editor == nullptr) return;
    const float origin[3] = {at.origin.x, at.origin.y, at.origin.z};
    if (engine().has<EngineSlot::SetOrigin>()) engine().call<EngineSlot::SetOrigin>(editor, origin);
    editFlags |= kEditFlagEditor | kEditFlagNoclip;
  };
  const int32_t n = node_count();
  int32_t terrorist = 0, ct = 0, goal = 0, rescue = 0;
  for (int32_t i = 0; i < n; ++i) {
    const Node& node = nodes[static_cast<size_t>(i)];
    if (node.number != i) {
      say("Node %d path differs from index %d.", node.number, i);
      return false;
    }
    // Only the first used slot is looked at here, to tell whether the node has an outgoing link;
    // the loop at the end of the pass tests each slot.
    const Link* first = nullptr;
    for (const Link& link : node.links)
      if (link.index != -1) {
        first = &link;
        break;
      }
    if (first != nullptr && !in_range(first->index)) {
      say("Node %d connected with invalid node %d.", node.number, static_cast<int32_t>(first->index));
      return false;
    }
    if (first == nullptr) {
      bool incoming = false;
      for (int32_t k = 0; k < n && !incoming; ++k) {
        if (nodes[static_cast<size_t>(k)].number == node.number) continue;
        for (const Link& link : nodes[static_cast<size_t>(k)].links)
          if (link.index == node.number) incoming = true;
      }
      if (!incoming) {
        say("Node %d isn't connected with any other node.", node.number);
        return false;
      }
    }
    // Each node raises at most one counter, by the first flag that matches: one with both
    // TerroristOnly and Goal counts for the terrorists only, and a camp node for none.
    if ((node.flags & Camp) != 0) {
      // An end within 0.01 of the map origin on all three axes counts as never set.
      if (std::fabs(node.campEnd.x) < 0.01f && std::fabs(node.campEnd.y) < 0.01f && std::fabs(node.campEnd.z) < 0.01f) {
        say("Node %d camp-endposition not set.", node.number);
        return false;
      }
    } else if ((node.flags & TerroristOnly) != 0) {
      ++terrorist;
    } else if ((node.flags & CTOnly) != 0) {
      ++ct;
    } else if ((node.flags & Goal) != 0) {
      ++goal;
    } else if ((node.flags & Rescue) != 0) {
      ++rescue;
    }
    for (const Link& link : node.links) {
      if (link.index == -1) continue;
      if (!in_range(link.index)) {
        teleport(node);
        say("Node %d path index %d out of range.", node.number, static_cast<int32_t>(link.index));
        return false;
      }
      if (link.index == node.number) {
        teleport(node);
        say("Node %d path index %d points to itself.", node.number, static_cast<int32_t>(link.index));
        return false;
      }
    }
  }

  if (!silent) {
    const char* missing = nullptr;
    // Only the first missing kind is reported, and a rescue point is required only on hostage
    // maps.
    if ((game().map_flags & MapHostage) != 0 && rescue == 0) missing = "You didn't set a rescue point.";
    else if (terrorist == 0) missing = "You didn't set any terrorist important point.";
    else if (ct == 0) missing = "You didn't set any CT important point.";
    else if (goal == 0) missing = "You didn't set any goal point.";
    if (missing != nullptr) {
      say(missing);
      return false;
    }
  }

  // Both directions are needed because links are one-way: a node that 0 leads to but that has no
  // way back passes the first loop and fails the second.
  tstd::Array<uint8_t> from, to;
  MarkReachableFromStart(from);
  MarkReachingStart(to);
  for (int32_t i = 0; i < n; ++i) {
    const Node& node = nodes[static_cast<size_t>(i)];
    if (from[static_cast<size_t>(node.number)] == 0) {
      say("Path broken from node 0 to node %d.", node.number);
      teleport(node);
      return false;
    }
  }
  for (int32_t i = 0; i < n; ++i) {
    const Node& node = nodes[static_cast<size_t>(i)];
    if (to[static_cast<size_t>(node.number)] == 0) {
      teleport(node);
      say("Path broken from node %d to node 0.", node.number);
      return false;
    }
  }
  return true;
}

}  // namespace bot
