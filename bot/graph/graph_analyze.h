// GraphAnalyze: the automatic map analysis that seeds, grows, prunes and finishes a graph on a map without one.
#pragma once

#include <cstdint>
#include <cstring>

#include "support/array.h"
#include "support/string.h"
#include "support/vector.h"

namespace bot {

class Graph;
struct Node;

// One of the node's valid outgoing links, as the pruning orders them.
struct LinkEntry {
  int32_t slot = 0;
  int32_t target = 0;
  float distance = 0.0f;
  float angle = 0.0f;  // degrees from the nearest link, 0 up to 360
};

// The work record of pruning one node's links.
struct LinkPruneState {
  LinkPruneState(Graph& g, Node& n, int32_t index) : graph(g), node(n), nodeIndex(index) {}
  Graph& graph;
  Node& node;
  int32_t nodeIndex = 0;
  LinkEntry entries[8];
  int32_t count = 0;
  int32_t removed = 0;       // both directions counted
  int32_t wideGapSlot = -1;  // slot of the entry after the last gap of 40 degrees or more
};

// Bits of the finish mask.
enum AnalyzeFinish : int32_t {
  FinishOptimize = 1,
  FinishClean = 2,
  FinishGoals = 4,
  FinishCamps = 8,
  FinishTeams = 16,
  FinishAll = 31,
};

class GraphAnalyze {
 public:
  static constexpr int kMaxNodes = 4096;

  static GraphAnalyze& instance() {
    static GraphAnalyze analyze;
    return analyze;
  }
  GraphAnalyze(const GraphAnalyze&) = delete;
  GraphAnalyze& operator=(const GraphAnalyze&) = delete;

  // The per-frame entry.
  void Update();
  // Runs the current finishing phase.
  void FinishPasses();
  // The finish mask of tn_graph_analyze_on_finish, or of a given text.
  static int32_t ParseFinishFlags();
  static int32_t ParseFinishFlags(tstd::StringRef text);
  // True while this frame's slice has time left.
  bool SliceRemains() const;
  // The in-progress banner for the listen-server host.
  void ShowProgressBanner() const;
  // The statistics line (tn_debug 1 and up).
  void LogStats(const char* label) const;
  // Nodes reachable from node 0.
  static int32_t CountReachableFromStart();

  // Starts the analysis of the current map three seconds from now (when tn_graph_analyze_auto_start allows);
  // nothing while one runs or after a failed one on this level.
  void Start();
  // Level end: idle far into the future, nothing running or finished, nothing blocked.
  void Reset();

  // Growth: the sixteen probes around one node from nextProbe on; false when the slice ran out between two probes
  // (the node stays in expandingNode for the next frame).
  bool ExpandNode(int32_t index);
  void ProbeAndAddNode(const tstd::Vec3D& from, const tstd::Vec3D& to, float d);

  // Link pruning of one node (entered through Graph::CleanUselessLinks).
  static void CollectLinks(LinkPruneState& state);
  static void SortLinksByDistance(LinkPruneState& state);
  static void SortLinksByAngle(LinkPruneState& state);
  static void RemoveUselessLinks(LinkPruneState& state);
  static bool RemoveLink(LinkPruneState& state, int32_t k, const char* forward, const char* backward);
  static bool HasAlternativeRoute(const Graph& graph, int32_t node, int32_t target, int32_t skippedSlot);

  // The simplification, marking and repair passes run by the finishing phases.
  bool BypassCollinearNode();
  bool MergeCloseNodes();
  bool DropIsolatedNode();
  void EraseDeadNodes();
  // Redirects the node's incoming links to its targets and empties it; it stays in the array until erased.
  void BypassNode(int32_t node);
  float NodeScore(int32_t node) const;
  bool HasJumpLink(int32_t node) const;
  // True when the link exists afterwards.
  bool AddLinkIfMissing(int32_t from, int32_t to);
  // The first free slot, or -1.
  int32_t FindFreeLinkSlot(int32_t node) const;
  bool IsBypassed(int32_t node) const;
  void MarkBypassed(int32_t node);
  void MarkGoals();
  // True when the corner-camp pass is done.
  bool MarkCornerCamps();
  void MarkTeamSides();
  void SanityBreakdown();
  // True when the graph is fit to be saved.
  bool Repair();
  // Adds a walked or jumped link from one node to another; true when one was added.
  bool TryRelink(int32_t from, int32_t to);
  // The editor's repair; the graph is silent while it runs. True when the check after it passes.
  bool FixGraph();

  // The slice clock: a monotonic counter and its ticks per second; tests put their own in.
  int64_t (*readCounter)() = &SteadyCounter;
  int64_t counterFrequency = 1000000000;
  static int64_t SteadyCounter();

  float startTime = -1.0f;    // engine time after which work may begin; -1 idle
  float settleUntil = -1.0f;  // growth counts as settled after it; -1 while nodes keep coming
  int64_t sliceStart = 0;
  int32_t phase = 0;  // 0 growing, 1 optimising, 2 cleaning, 3 camps and sides, 4 finishing
  int32_t optimizeRounds = 0;
  int32_t campCursor = 0;
  int32_t campsMarked = 0;
  tstd::Array<uint8_t> reachedFromStart;
  tstd::Array<uint8_t> reachesStart;
  bool seeded = false;
  bool crouch = false;    // the node being added needs crouching
  bool running = false;   // while set, the quota creates no bot and nodes are not added by hand
  bool finished = false;  // this level's analysis completed; saves carry the analysed option
  bool blocked = false;   // an analysis failed on this level: no new start until the level ends
  // One expansion can cost several slices on a big map, so the slice is also checked between its probes.
  bool checkBetweenProbes = true;
  int32_t expandingNode = -1;  // the node whose probes a spent slice interrupted
  int32_t nextProbe = 0;
  uint8_t expanded[kMaxNodes] = {};
  uint8_t bypassed[kMaxNodes] = {};
  // The repair's counters, zeroed by each repair.
  int32_t relinkAttempts = 0;
  int32_t relinked = 0;
  int32_t erasedNodes = 0;

  // Earlier names kept for callers not yet moved over.
  bool& completed = finished;
  bool& crouchProbe = crouch;
  float& nextStepTime = startTime;

 private:
  GraphAnalyze();
};

}  // namespace bot
