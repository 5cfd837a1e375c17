// The graph's records and indexes: reset, bucket keys and fill, per-kind lists.
#include "graph/graph.h"

#include <cmath>

#include "engine/engine.h"
#include "engine/game.h"
#include "graph/path_planner.h"

namespace bot {

namespace {
// Truncation toward zero that saturates at the int32 limits; NaN gives 0.
int32_t SaturatingInt(float value) {
  if (std::isnan(value)) return 0;
  // The float 2147483647.0f is really 2147483648, so this test catches each value whose cast would
  // overflow, which is undefined.
  if (value >= 2147483647.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(value);
}
}  // namespace

Graph::Graph() {}

String Graph::Credit() const {
  String text;
  // An author beginning with "Trevin" gets the fixed line, and modifiedBy is then left out.
  if (author.view().starts_with("Trevin")) {
    text.assign("Official Navigation Graph");
    return text;
  }
  text.assignf("Navigation Graph by: %s", author.c_str());
  if (!modifiedBy.empty()) text.appendf(" (Modified by: %s)", modifiedBy.c_str());
  return text;
}

Graph::~Graph() { CancelLightLevels(); }

void Graph::Reset() {
  // The matrix worker reads nothing of the graph, but its result must not outlive it.
  PathPlanner::instance().CancelComputation();
  BumpGeneration();
  nodes.clear();
  author.assign("");
  modifiedBy.assign("");
  buckets.clear();
  changed = false;
  narrowMarked = false;
  CancelLightLevels();
  lightReady.store(false);
  // Cleared after the cancel, since a set flag would keep InitLightLevels from queueing work for
  // the next graph.
  lightQueued.store(false);
  editFlags = 0;
  autosaveCounter = 0;
  autoPathDistance = 250.0f;
  displayTime = -1.0f;
  displayTime2 = -1.0f;
  nodeDisplayTimes.clear();
  jumpVelocity = jumpStartOrigin = lastAddOrigin = tstd::Vec3D();
}

int32_t Graph::BucketKey(const tstd::Vec3D& position) {
  int32_t y = SaturatingInt(position.y);
  if (y < -4096) y = -4096;
  if (y > 4096) y = 4096;
  // Strips of y are 128 units wide, and the clamp leaves m in 32 to 96. The multiplier is odd, so
  // those 65 values keep distinct keys after the mask: y = 0 gives m = 64 and key 8192, y = 128
  // gives m = 65 and key 15488.
  uint32_t m = static_cast<uint32_t>((y + 8192) >> 7) & 0xFFu;
  uint32_t mixed = (m * 0x9E3779B9u) ^ (m >> 7);
  return static_cast<int32_t>((mixed & 0x7Fu) << 7);
}

void Graph::FillBuckets() {
  buckets.clear();
  buckets.reserve(nodes.length());
  // Buckets hold node indexes, so they go stale when nodes are renumbered or an origin changes
  // strip.
  for (size_t i = 0; i < nodes.length(); ++i) buckets.insert(BucketKey(nodes[i].origin))->push(static_cast<int32_t>(i));
}

const tstd::Array<int32_t>* Graph::LocateBucket(const tstd::Vec3D& position) const {
  return buckets.find(BucketKey(position));
}

void Graph::InitNodeLists() {
  NodeList* lists[] = {&terroristPoints, &ctPoints, &goalPoints, &campPoints, &sniperPoints, &rescuePoints};
  const int32_t kinds[] = {TerroristOnly, CTOnly, Goal, Camp, Sniper, Rescue};
  for (NodeList* list : lists) list->clear();
  allPoints.clear();
  searchedGoals.clear();
  for (size_t i = 0; i < nodes.length(); ++i) {
    int32_t number = static_cast<int32_t>(i);
    for (size_t k = 0; k < 6; ++k) {
      if ((nodes[i].flags & kinds[k]) != 0) {
        lists[k]->push(number);
        // The first matching kind wins, in the order of kinds: a node with both Goal and Camp is
        // listed under goalPoints only.
        break;
      }
    }
    allPoints.push(number);
  }
}

}  // namespace bot
