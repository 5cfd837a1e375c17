// Graph editing: adding and erasing nodes, links, flags, radius, the editor's nearest and facing nodes, the
// statistics and file-information printouts, the editor sounds and the map file's size.
#include <cmath>
#include <cstring>

#include "console/config.h"
#include "console/control.h"
#include "engine/convar.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "engine/trace_cache.h"
#include "graph/data_store.h"
#include "graph/graph.h"
#include "graph/graph_analyze.h"
#include "graph/path_planner.h"
#include "graph/seams.h"
#include "support/file.h"
#include "support/numeric.h"

namespace bot {

namespace {

// Changes the node array and its links for two users: a player editing in the game and the
// analyser, which can run without an editor. Player commands mostly pick the node within 50 units
// of the editor as their source and the faced or cached node as their destination. AddNode stores
// or reuses a node, then hands it to LinkNode or LinkLadderNode, which store links through
// AddPath. Links refer to nodes by index in a fixed set of slots, with -1 marking a free one, so a
// node's number must equal its position and an erase must renumber everything that points past it.
// Changes to nodes and links call BumpGeneration.
constexpr float kEditorRadius = 50.0f;
constexpr float kJumpReuseRadius = 25.0f;
constexpr float kMinSpacing = 10.0f;
constexpr float kAnalyserSpacing = 24.0f;
constexpr float kReachHeight = 45.0f;
constexpr float kLadderReach = 64.0f;
constexpr float kFacingCone = 5.32f;
constexpr float kRadToDeg = 57.2957795f;

// Indexed by PlayEditorSound's kind: 0 for an accepted change, 1 for a removal, 2 for an added
// node. Its range check must follow the length of this list.
const char* const kEditorSounds[] = {"common/wpn_hudon.wav", "weapons/mine_activate.wav", "weapons/xbow_hit1.wav"};

// The tolerance is 0.001 until the values pass 1000, then one millionth of the larger. A trace
// fraction of 0.9995 therefore counts as a clear line.
bool ApproxEqual(float a, float b) {
  const float scale = std::fmax(std::fabs(a), std::fabs(b));
  return std::fabs(a - b) <= std::fmax(0.001f, 1e-6f * scale);
}

// |int(distance)| that neither overflows nor takes a non-finite value as is.
int32_t LinkDistance(float distance) {
  const int32_t d = tstd::Math::saturate_int32(distance);
  // The negation below would overflow for this one value.
  if (d == INT32_MIN) return INT32_MAX;
  return d < 0 ? -d : d;
}

// The index of -1 is what frees the slot; the rest is zeroed so that no velocity or flag stays
// behind.
void ClearLink(Link& link) { link = Link{tstd::Vec3D(), 0, 0, -1}; }

tstd::Vec3D Angles(const float* a) { return tstd::Vec3D(a[0], a[1], a[2]); }

// Replies of the graph, quiet while it is silent.
template <class... A>
void Say(const Graph& g, const char* format, A&&... args) {
  if (!g.silent) control().PrintReply(format, std::forward<A>(args)...);
}

}  // namespace

// False, with out untouched, when there is no editor or its entity has been freed.
bool Graph::EditorOrigin(tstd::Vec3D& out) const {
  if (editor == nullptr || editor->free != 0) return false;
  out = tstd::Vec3D(editor->v.origin[0], editor->v.origin[1], editor->v.origin[2]);
  return true;
}

// Returns -1 both without an editor and when no node lies within the radius; callers treat the two
// alike.
int32_t Graph::NearestToEditor(float radius) const {
  tstd::Vec3D origin;
  if (!EditorOrigin(origin)) return -1;
  return FindNearestNode(origin, radius);
}

// Answers only while edit mode is on, unlike NearestToEditor.
int32_t Graph::GetEditorNearestNode(float radius) const {
  if ((editFlags & kEditFlagEditor) == 0) return -1;
  return NearestToEditor(radius);
}

void Graph::PlayEditorSound(int32_t kind) const {
  if (kind < 0 || kind > 2 || silent) return;
  Game& g = game();
  if (!g.IsValidPlayer(editor) || editor->free != 0 || g.EntityIndex(editor) == 0) return;
  if (!engine().has<EngineSlot::EmitSound>()) return;
  engine().call<EngineSlot::EmitSound>(editor, 1, kEditorSounds[kind], 1.0f, 0.8f, 0, 100);
}

// Counts added nodes: with a setting of 10 each tenth one saves. Zero or less turns it off. The
// counter restarts after a failed save too, so the next try comes a full round later.
void Graph::AutoSave() {
  ConVar& count = cv("graph_auto_save_count");
  if (!(count.value() > 0.0f)) return;
  ++autosaveCounter;
  if (autosaveCounter < count.int_value()) return;
  if (SaveGraphData()) Say(*this, "Nodes has been autosaved...");
  else Say(*this, "Can't autosave graph data...");
  autosaveCounter = 0;
}

// An empty position means the editor's own. Each kind either finishes early by changing a nearby
// node, picks a node to reuse, or falls through to a fresh one; flags, links and radius come after
// that.
void Graph::AddNode(int32_t kind, const tstd::Vec3D& requested) {
  GraphAnalyze& analyze = GraphAnalyze::instance();
  const bool analysing = analyze.running;
  if (editor == nullptr && !analysing) return;
  tstd::Vec3D editorOrigin;
  const bool hasEditor = EditorOrigin(editorOrigin);
  tstd::Vec3D origin = requested;
  if (origin.empty()) {
    if (!hasEditor) return;
    origin = editorOrigin;
  }
  graph_seams.RemoveBots(true, false, true);
  changed = true;
  BumpGeneration();

  const tstd::Vec3D view = hasEditor ? Angles(editor->v.v_angle) : tstd::Vec3D();
  int32_t index = -1;  // a node reused by a jump
  bool jumpLinkOnly = false;
  switch (kind) {
    case AddCamp: {
      // On an existing camp node only the first camp direction is renewed, with roll dropped.
      // Elsewhere a new camp node is made, and AddCampEnd then sets its second direction.
      const int32_t near = NearestToEditor(kEditorRadius);
      if (near != -1 && (node(near).flags & Camp) != 0) {
        nodes[static_cast<size_t>(near)].campStart = tstd::Vec3D(view.x, view.y, 0.0f);
        PlayEditorSound(0);
        return;
      }
      break;
    }
    case AddCampEnd: {
      const int32_t near = NearestToEditor(kEditorRadius);
      if (near == -1) return;
      if ((node(near).flags & Camp) == 0) {
        Say(*this, "This is not camping node.");
        return;
      }
      nodes[static_cast<size_t>(near)].campEnd = tstd::Vec3D(view.x, view.y, 0.0f);
      PlayEditorSound(0);
      return;
    }
    case AddJumpStart: {
      const int32_t near = NearestToEditor(kJumpReuseRadius);
      // A node closer than 25 units is reused and moved halfway to the take-off point: a node at x
      // 100 and a take-off at x 110 give 105.
      if (near != -1 && node(near).number >= 0 && node(near).origin.distance(editorOrigin) < kJumpReuseRadius) {
        Node& n = nodes[static_cast<size_t>(near)];
        n.origin = (n.origin + jumpStartOrigin) * 0.5f;
        jumpStartNode = near;
        index = near;
      } else {
        // By now the editor may have left the ground, so the place recorded before the press is
        // used.
        origin = jumpStartOrigin;
      }
      break;
    }
    case AddJumpEnd: {
      const int32_t near = NearestToEditor(kJumpReuseRadius);
      if (near != -1 && node(near).number >= 0 && node(near).origin.distance(editorOrigin) < kJumpReuseRadius) {
        Node& n = nodes[static_cast<size_t>(near)];
        // A node with a flagged outgoing link keeps its place, since moving it would shift the
        // start of a jump already recorded there.
        bool flagged = false;
        for (const Link& l : n.links) flagged = flagged || l.flags != 0;
        if (!flagged) n.origin = (n.origin + editorOrigin) * 0.5f;
        index = near;
      }
      // The landing node gets the jump link and a radius only; the flag and linking steps below
      // are skipped.
      jumpLinkOnly = true;
      break;
    }
    default: break;
  }

  if (index == -1) {
    if (analysing) {
      // The analyser's positions aren't tied to the editor, so each node is checked, with a wider
      // spacing of 24 units against the editor's 10.
      for (size_t i = 0; i < nodes.length(); ++i)
        if (nodes[i].origin.distance(origin) < kAnalyserSpacing) return;
    } else {
      const int32_t near = NearestToEditor(kEditorRadius);
      if (near != -1 && node(near).origin.distance(origin) < kMinSpacing) {
        Say(*this, "Can't add node. It's way to near to %d node. Please move some units anywhere.", near);
        return;
      }
    }
    // Also keeps the index within the analyser's bypassed table, which is written at the end.
    if (node_count() >= kMaxNodes) return;
    Node fresh{};
    index = node_count();
    // The number must equal the position in the array: DrawEditor uses it as an index, and
    // EraseNode keeps the two in step.
    fresh.number = index;
    fresh.origin = origin;
    fresh.light = kLightUnmeasured;
    for (Link& l : fresh.links) ClearLink(l);
    nodes.push(fresh);
    // A loaded graph's buckets answer the nearest-node searches, so the new node joins its bucket.
    if (!buckets.empty()) buckets.insert(BucketKey(origin))->push(index);
    if (!analysing) {
      AutoSave();
      // The editor's place, not the node's, since automatic placement measures the distance walked
      // from it.
      if (hasEditor) lastAddOrigin = editorOrigin;
    }
  }

  if (jumpLinkOnly) {
    // The take-off node may have been erased since, which leaves -1 here, or the landing may have
    // reused the same node; neither gets a link.
    if (in_range(jumpStartNode) && jumpStartNode != index) {
      AddPath(jumpStartNode, index, node(jumpStartNode).origin.distance(editorOrigin));
      // Searches for the link instead of relying on AddPath, which refuses a duplicate and may
      // find no slot. An ordinary link that was already there becomes the jump link.
      for (Link& l : nodes[static_cast<size_t>(jumpStartNode)].links) {
        if (l.index != index) continue;
        l.flags |= static_cast<uint16_t>(LinkFlag::Jump);
        l.velocity = jumpVelocity;
        break;
      }
    }
    CalculateNodeRadius(index);
    return;
  }
  // Covers both the reused and the fresh take-off node, so the landing knows where its link
  // starts.
  if (kind == AddJumpStart) jumpStartNode = index;

  Node& n = nodes[static_cast<size_t>(index)];
  // The probe's mark outlives the analysis, so it counts only while one runs.
  if ((analysing && analyze.crouch) || (!analysing && hasEditor && (editor->v.flags & kFlagDucking) != 0))
    n.flags |= Crouch;
  // A ladder node is recognised by the editor climbing at this moment, or forced by placingLadder.
  if ((!analysing && hasEditor && editor->v.movetype == kMoveFly) || placingLadder) n.flags |= Ladder;
  switch (kind) {
    case AddTOnly: n.flags |= TerroristOnly | Crossing; break;
    case AddCTOnly: n.flags |= CTOnly | Crossing; break;
    case AddNoHostage: n.flags |= NoHostage; break;
    case AddRescue: n.flags |= Rescue; break;
    case AddCamp:
      n.flags |= Camp | Crossing;
      // Both directions start equal, so the node is usable before AddCampEnd sets the second.
      if (!analysing && hasEditor) n.campStart = n.campEnd = view;
      break;
    case AddGoal: n.flags |= Goal; break;
    default: break;
  }
  if ((n.flags & Ladder) != 0) LinkLadderNode(index, analysing);
  else LinkNode(index, analysing);

  PlayEditorSound(2);
  CalculateNodeRadius(index);
  if (analysing) {
    Node& added = nodes[static_cast<size_t>(index)];
    // CalculateNodeRadius has just replaced the zero MarkJumpLink stored while linking, so it is
    // set again for a node that jumps start from.
    for (const Link& l : added.links)
      if (l.index != -1 && (l.flags & static_cast<uint16_t>(LinkFlag::Jump)) != 0) added.radius = 0.0f;
    if (index < kMaxNodes) analyze.bypassed[index] = 1;
  }
}

// Ladder nodes are joined both ways by a clear line and closeness. Other nodes get a link from the
// ladder where they can be reached, and the nearest of them is also tried for the way back.
void Graph::LinkLadderNode(int32_t index, bool analysing) {
  const tstd::Vec3D from = node(index).origin;
  int32_t nearest = -1;
  float nearestDistance = 0.0f;
  for (int32_t j = 0; j < node_count(); ++j) {
    if (j == index) continue;
    const tstd::Vec3D to = node(j).origin;
    // Horizontal distance only. Two ladder nodes straight above each other give 0, and AddPath
    // never evicts a link of distance 0, so such links survive when the slots fill up.
    const float d = from.distance2d(to);
    if ((node(j).flags & Ladder) != 0) {
      TraceResult tr{};
      tr.fraction = 1.0f;
      game().TraceLine(from, to, kTraceIgnoreMonsters, editor, tr);
      if (ApproxEqual(tr.fraction, 1.0f) && std::fabs(to.x - from.x) < kLadderReach &&
          std::fabs(to.y - from.y) < kLadderReach && std::fabs(to.z - from.z) < autoPathDistance) {
        AddPath(index, j, d);
        AddPath(j, index, d);
      }
      continue;
    }
    // Nearest by horizontal distance and without a reachability test; ladder nodes never get here.
    if (nearest == -1 || d < nearestDistance) {
      nearest = j;
      nearestDistance = d;
    }
    if (IsNodeReachable(from, to, kReachHeight)) AddPath(index, j, d);
  }
  if (nearest == -1) return;
  const tstd::Vec3D to = node(nearest).origin;
  // The analyser joins the nearest node both ways untested, so the ladder isn't left cut off where
  // the reach test fails.
  if (analysing) {
    AddPath(index, nearest, nearestDistance);
    AddPath(nearest, index, nearestDistance);
    return;
  }
  // The loop may already have made this link, in which case AddPath refuses it. The line after it
  // adds the way back, which the loop doesn't try.
  if (IsNodeReachable(from, to, kReachHeight)) AddPath(index, nearest, from.distance(to));
  if (IsNodeReachable(to, from, kReachHeight)) AddPath(nearest, index, from.distance(to));
}

// The two directions are judged separately, since a drop may be passable one way only. Walkable
// links come first; the analyser then goes over the nodes again for falls and jumps, while an
// editor's node is pruned instead.
void Graph::LinkNode(int32_t index, bool analysing) {
  const tstd::Vec3D from = node(index).origin;
  for (int32_t j = 0; j < node_count(); ++j) {
    if (j == index) continue;
    const tstd::Vec3D to = node(j).origin;
    const float d = from.distance2d(to);
    if (IsNodeReachable(from, to, kReachHeight)) AddPath(index, j, d);
    if (IsNodeReachable(to, from, kReachHeight)) AddPath(j, index, d);
    if (!analysing) continue;
    // Reachable but without continuous ground between, so the link is kept as a jump.
    if (FindLink(index, j) && !IsGroundContinuous(from, to)) MarkJumpLink(index, j);
    if (FindLink(j, index) && !IsGroundContinuous(to, from)) MarkJumpLink(j, index);
  }
  if (!analysing) {
    CleanUselessLinks(index);
    return;
  }
  // A full node would make AddPath evict its longest ordinary link, so falls and jumps are offered
  // only to nodes with room left.
  auto freeSlot = [this](int32_t i) {
    for (const Link& l : node(i).links)
      if (l.index == -1) return true;
    return false;
  };
  for (int32_t j = 0; j < node_count(); ++j) {
    if (j == index) continue;
    const tstd::Vec3D to = node(j).origin;
    const float d = from.distance2d(to);
    // Falls are tried before jumps: once a fall has made the link, FindLink keeps the jump from
    // being tried for the same direction.
    if (!FindLink(index, j) && freeSlot(index) && IsFallReachable(from, to)) AddPath(index, j, d);
    if (!FindLink(index, j) && freeSlot(index) && IsJumpReachable(from, to)) {
      AddPath(index, j, d);
      MarkJumpLink(index, j);
    }
    if (!FindLink(j, index) && freeSlot(j) && IsFallReachable(to, from)) AddPath(j, index, d);
    if (!FindLink(j, index) && freeSlot(j) && IsJumpReachable(to, from)) {
      AddPath(j, index, d);
      MarkJumpLink(j, index);
    }
  }
}

// Adds one direction only. An index out of range or a link to itself is ignored, and a duplicate
// is refused with a reply.
void Graph::AddPath(int32_t from, int32_t to, float distance) {
  if (!in_range(from) || !in_range(to) || from == to) return;
  BumpGeneration();
  Node& n = nodes[static_cast<size_t>(from)];
  for (const Link& l : n.links) {
    if (l.index != to) continue;
    Say(*this, "Denied path creation from %d to %d (path already exists).", from, to);
    return;
  }
  const int32_t d = LinkDistance(distance);
  Link* slot = nullptr;
  for (Link& l : n.links) {
    if (l.index != -1) continue;
    slot = &l;
    break;
  }
  if (slot == nullptr) {
    // With all slots taken, the longest ordinary link gives way, even to a longer one. With 120,
    // 250 and a jump of 300, the 250 goes. Jumps and links of distance 0 stay.
    for (Link& l : n.links) {
      if ((l.flags & static_cast<uint16_t>(LinkFlag::Jump)) != 0 || l.distance <= 0) continue;
      if (slot == nullptr || l.distance > slot->distance) slot = &l;
    }
    // Nothing may be evicted, so the new link is dropped without a reply; callers that need it
    // must look it up.
    if (slot == nullptr) return;
  }
  // The whole slot: what a file left in an empty one (a velocity, a jump bit) must not reach the new link.
  *slot = Link{tstd::Vec3D(), d, 0, static_cast<int16_t>(to)};
  Say(*this, "Path added from %d to %d.", from, to);
}

// Expects the link to exist, since it creates none; the source node's radius becomes 0 either way.
void Graph::MarkJumpLink(int32_t from, int32_t to) {
  if (!in_range(from) || !in_range(to) || from == to) return;
  BumpGeneration();
  Node& n = nodes[static_cast<size_t>(from)];
  for (Link& l : n.links) {
    if (l.index != to) continue;
    l.flags |= static_cast<uint16_t>(LinkFlag::Jump);
    break;
  }
  n.radius = 0.0f;
}

// An index of -1 means the node nearest the editor; other values out of range erase nothing.
void Graph::EraseNode(int32_t index) {
  changed = true;
  if (nodes.empty()) return;
  graph_seams.RemoveBots(true, false, true);
  if (index == -1) index = NearestToEditor(kEditorRadius);
  if (!in_range(index)) return;
  BumpGeneration();
  // Links to the node are cleared before the indices shift. The other way round, erasing 5 would
  // turn a link to 6 into 5 and then clear it as well.
  for (size_t i = 0; i < nodes.length(); ++i) {
    for (Link& l : nodes[i].links)
      if (l.index == index) ClearLink(l);
  }
  // Closes the gap: after erasing 5, node 8 becomes 7 and links to 8 point to 7. Free slots hold
  // -1 and are never above the index.
  for (size_t i = 0; i < nodes.length(); ++i) {
    Node& n = nodes[i];
    if (n.number > index) --n.number;
    for (Link& l : n.links)
      if (l.index > index) --l.index;
  }
  nodes.erase(static_cast<size_t>(index));
  // The buckets hold indices from before the shift. AddNode inserts only into buckets that aren't
  // empty, so it doesn't start a partial set.
  buckets.clear();
  // Remembered indices follow their nodes; the erased one is forgotten.
  for (int32_t* kept : {&cachedNode, &jumpStartNode, &facingNode}) {
    if (*kept == index) *kept = -1;
    else if (*kept > index) --*kept;
  }
  PlayEditorSound(1);
}

// Kind 0 links outwards, 1 inwards, 3 makes a jump, and other values link both ways.
void Graph::CreatePath(int32_t kind) {
  const int32_t source = NearestToEditor(kEditorRadius);
  if (source == -1) {
    Say(*this, "Unable to find nearest node in 50 units.");
    return;
  }
  // The node being looked at wins over the cached one.
  int32_t destination = in_range(facingNode) ? facingNode : in_range(cachedNode) ? cachedNode : -1;
  if (destination == -1) {
    Say(*this, "Unable to find destination node.");
    return;
  }
  if (source == destination) {
    Say(*this, "Unable to connect node with itself.");
    return;
  }
  BumpGeneration();
  const float distance = node(source).origin.distance(node(destination).origin);
  switch (kind) {
    case 0: AddPath(source, destination, distance); break;
    case 1: AddPath(destination, source, distance); break;
    case 3: {
      // Asking first avoids AddPath's refusal when an ordinary link is to become a jump. That link
      // keeps its slot and distance and only gains the flag.
      if (!FindLink(source, destination)) AddPath(source, destination, distance);
      Node& n = nodes[static_cast<size_t>(source)];
      for (Link& l : n.links) {
        if (l.index != destination) continue;
        if ((l.flags & static_cast<uint16_t>(LinkFlag::Jump)) != 0) {
          Say(*this, "Denied path creation from %d to %d (path already exists).", source, destination);
        } else {
          l.flags |= static_cast<uint16_t>(LinkFlag::Jump);
          n.radius = 0.0f;
          Say(*this, "Path added from %d to %d.", source, destination);
        }
        break;
      }
      break;
    }
    default:
      AddPath(source, destination, distance);
      AddPath(destination, source, distance);
      break;
  }
  PlayEditorSound(0);
  changed = true;
}

// Clears one direction per call: the outgoing link if there is one, else the incoming. A two-way
// path takes two calls.
void Graph::DeletePath() {
  const int32_t source = NearestToEditor(kEditorRadius);
  if (source == -1) {
    Say(*this, "Unable to find nearest node in 50 units.");
    return;
  }
  const int32_t destination = in_range(facingNode) ? facingNode : in_range(cachedNode) ? cachedNode : -1;
  if (destination == -1) {
    Say(*this, "Unable to find destination node.");
    return;
  }
  for (int32_t pass = 0; pass < 2; ++pass) {
    const int32_t from = pass == 0 ? source : destination, to = pass == 0 ? destination : source;
    for (Link& l : nodes[static_cast<size_t>(from)].links) {
      if (l.index != to) continue;
      BumpGeneration();
      ClearLink(l);
      PlayEditorSound(1);
      return;
    }
  }
  Say(*this, "There is already no path on this node.");
}

void Graph::ResetNodePaths(int32_t index) {
  if (!in_range(index)) index = NearestToEditor(kEditorRadius);
  if (index == -1) {
    Say(*this, "Unable to find nearest node in 50 units.");
    return;
  }
  BumpGeneration();
  // Clears the node's own slots and each link elsewhere that leads to it.
  for (size_t i = 0; i < nodes.length(); ++i)
    for (Link& l : nodes[i].links)
      if (l.index == index || static_cast<int32_t>(i) == index) ClearLink(l);
  PlayEditorSound(1);
  Say(*this, "All paths for node #%d has been reset.", index);
}

void Graph::ToggleFlags(int32_t flags) {
  const int32_t index = NearestToEditor(kEditorRadius);
  if (index == -1) return;
  Node& n = nodes[static_cast<size_t>(index)];
  // With several bits given, one that is set is enough to clear them all. Removing Sniper is
  // handled here and so doesn't need the camp flag.
  if ((n.flags & flags) != 0) {
    n.flags &= ~flags;
  } else if (flags == Sniper && (n.flags & Camp) == 0) {
    Say(*this, "Cannot assign sniper flag to node %d. This is not camp node.", index);
    return;
  } else {
    n.flags |= flags;
  }
  BumpGeneration();
  PlayEditorSound(0);
}

void Graph::SetRadius(int32_t index, float radius) {
  if (!in_range(index)) index = NearestToEditor(kEditorRadius);
  if (index == -1) return;
  BumpGeneration();
  nodes[static_cast<size_t>(index)].radius = radius;
  PlayEditorSound(0);
  Say(*this, "Node %d has been set to radius %.2f.", index, radius);
}

// An index out of range means the node near the editor; when none is within 50 units, the cache is
// cleared.
void Graph::CacheNode(int32_t index) {
  if (!in_range(index)) index = NearestToEditor(kEditorRadius);
  cachedNode = index;
  if (index == -1) Say(*this, "Cached node cleared (nearby point not found in 50 units range).");
  else Say(*this, "Node %d has been put into memory.", index);
}

// Picks the visible node whose yaw is closest to the view, at most 5.32 degrees off, or -1. The
// node the editor stands on is left out, and of two equal ones the later wins.
int32_t Graph::GetFacingNode() const {
  tstd::Vec3D origin;
  if (!EditorOrigin(origin)) return -1;
  const tstd::Vec3D eye = origin + tstd::Vec3D(editor->v.view_ofs[0], editor->v.view_ofs[1], editor->v.view_ofs[2]);
  const tstd::Vec3D view = Angles(editor->v.v_angle);
  const int32_t excluded = FindNearestNode(origin, kEditorRadius);
  const float drawDistance = cv("graph_draw_distance").value();
  float best = kFacingCone;
  int32_t result = -1;
  for (int32_t i = 0; i < node_count(); ++i) {
    if (i == excluded) continue;
    const Node& n = node(i);
    // The distance first: it is the cheaper test and leaves out most of a large graph.
    if ((n.origin - origin).length_sq() > drawDistance * drawDistance && n.origin.distance(origin) > drawDistance)
      continue;
    const float dx = n.origin.x - origin.x, dy = n.origin.y - origin.y;
    // A node straight above or below has no useful direction, so its yaw is taken as 0.
    const float yaw = std::fabs(dx) < 0.01f && std::fabs(dy) < 0.01f ? 0.0f : std::atan2(dy, dx) * kRadToDeg;
    float difference = yaw - view.y;
    // Wraps the difference into -180 to 180: a yaw of 179 against a view of -179 gives 358, which
    // becomes -2.
    difference -= 360.0f * std::floor((difference + 180.0f) / 360.0f);
    if (std::fabs(difference) > best) continue;
    TraceResult tr{};
    tr.fraction = 1.0f;
    // Traced only for nodes that already beat the best angle, which keeps the number of traces
    // down.
    game().TraceLine(eye, n.origin, kTraceIgnoreMonsters | kTraceThroughGlass, editor, tr);
    if (!ApproxEqual(tr.fraction, 1.0f)) continue;
    // Aims near the foot of the node's beam, which ends 18 or 36 units below the origin.
    const float drop = (n.flags & Crouch) != 0 ? 17.0f : 34.0f;
    tstd::Vec3D angles = (n.origin - tstd::Vec3D(0.0f, 0.0f, drop) - eye).to_angles();
    // Pitch is added where yaw and roll are subtracted, so the two pitches are taken to have
    // opposite signs. A positive result rules the node out.
    angles.x += view.x;
    angles.y -= view.y;
    angles.z -= view.z;
    angles.normalize_angles();
    if (angles.x > 0.0f) continue;
    result = i;
    best = std::fabs(difference);
  }
  return result;
}

// Returns the number of links removed. The steps share one state: the links are collected first,
// then sorted by distance and by angle, and only then pruned.
int32_t Graph::CleanUselessLinks(int32_t index) {
  if (!in_range(index)) return 0;
  LinkPruneState state{*this, nodes[static_cast<size_t>(index)], index};
  GraphAnalyze::CollectLinks(state);
  if (state.count == 0) {
    Say(*this, "Cannot find path to the closest connected node to node number %d.", index);
    return 0;
  }
  GraphAnalyze::SortLinksByDistance(state);
  GraphAnalyze::SortLinksByAngle(state);
  Control& c = control();
  // Restored however the passes end.
  struct QueueScope {
    Control& control;
    bool before;
    ~QueueScope() { control.queueReplies = before; }
  } scope{c, c.queueReplies};
  // Set after scope has stored the earlier value, which its destructor puts back on return.
  c.queueReplies = true;
  GraphAnalyze::RemoveUselessLinks(state);
  const int32_t removed = state.removed;
  if (removed > 0) BumpGeneration();
  return removed;
}

// A node with several of these flags is counted under each, so the figures can add up to more than
// the node count. The order of kinds must match the lines printed.
void Graph::ShowStats() {
  int32_t counts[7] = {};
  const int32_t kinds[7] = {TerroristOnly, CTOnly, Goal, Rescue, Camp, NoHostage, Sniper};
  for (size_t i = 0; i < nodes.length(); ++i)
    for (int k = 0; k < 7; ++k)
      if ((nodes[i].flags & kinds[k]) != 0) ++counts[k];
  Say(*this, "Nodes: %d - T Points: %d", node_count(), counts[0]);
  Say(*this, "CT Points: %d - Goal Points: %d", counts[1], counts[2]);
  Say(*this, "Rescue Points: %d - Camp Points: %d", counts[3], counts[4]);
  Say(*this, "Block Hostage Points: %d - Sniper Points: %d", counts[5], counts[6]);
}

// Prints the stored header and author block, so the node count shown is the header's and not that
// of the live array.
void Graph::ShowFileInfo() {
  auto yesNo = [this](int32_t option) { return config().Translate((header.options & option) != 0 ? "yes" : "no"); };
  const PathPlanner& planner = PathPlanner::instance();
  const char* finder = !planner.useShortestPath ? "astar" : planner.useDijkstra ? "dijkstra" : "floyd";
  // The text fields have a fixed width and may fill it without a terminator, so the copy stops at
  // the width.
  auto field = [](const char* text, size_t width) {
    size_t n = 0;
    while (n < width && text[n] != '\0') ++n;
    return String(tstd::StringRef(text, n));
  };
  const String author = field(authorBlock.author, sizeof authorBlock.author);
  const String modified = field(authorBlock.modifiedBy, sizeof authorBlock.modifiedBy);
  Say(*this, "header:");
  Say(*this, "  magic: %d", header.magic);
  Say(*this, "  version: %d", header.version);
  Say(*this, "  node_count: %d", header.length);
  Say(*this, "  compressed_size: %dkB", header.compressedSize / 1024);
  Say(*this, "  uncompressed_size: %dkB", header.uncompressedSize / 1024);
  Say(*this, "  options: %d", header.options);
  Say(*this, "  analyzed: %s", yesNo(OptionAnalyzed));
  Say(*this, "  converted: %s", yesNo(OptionConverted));
  Say(*this, "  imported: %s", yesNo(OptionImported));
  Say(*this, "  pathfinder: %s", finder);
  Say(*this, "");
  Say(*this, "extensions:");
  Say(*this, "  author: %s", author);
  Say(*this, "  modified_by: %s", modified);
  Say(*this, "  bsp_size: %d", authorBlock.mapSize);
}

// Returns 0 for a refused map name, a file that can't be opened, an empty one, or one too large
// for 32 bits. The name is checked before it becomes part of a path.
int32_t Graph::GetBspSize() const {
  Game& g = game();
  const tstd::StringRef map(g.MapName());
  if (!DataFolder::IsSafeMapName(map)) return 0;
  String path;
  path.assignf("%s/maps/%s.bsp", g.GameFolderName().c_str(), g.MapName());
  tstd::File file;
  // Once this file opens, its size decides the result; the engine's file system is asked only when
  // it doesn't.
  if (file.open(path.view(), "rb"))
    return file.size() > 0 && file.size() <= INT32_MAX ? static_cast<int32_t>(file.size()) : 0;
  // The engine's file system reads below the game folder.
  path.assignf("maps/%s.bsp", g.MapName());
  tstd::MemFile loaded;
  if (!loaded.open(path.view())) return 0;
  return loaded.size() <= INT32_MAX ? static_cast<int32_t>(loaded.size()) : 0;
}

}  // namespace bot
