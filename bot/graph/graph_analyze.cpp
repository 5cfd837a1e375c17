// The map analysis driver: start, the sliced growth, the finishing phases, the finish flags and the progress banner.
#include "graph/graph_analyze.h"

#include <chrono>
#include <cmath>
#include <cstring>

#include "console/control.h"
#include "engine/convar.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "graph/data_store.h"
#include "graph/graph.h"
#include "graph/vistable.h"
#include "support/file.h"
#include "support/timers.h"

namespace bot {

namespace {

constexpr float kStartDelay = 3.0f;
constexpr float kSettleTime = 2.0f;
constexpr float kLongFrame = 0.1f;
// Reset parks startTime this far ahead.
constexpr float kFarFuture = 9999999.0f;
constexpr int32_t kOptimizeRounds = 10;
constexpr size_t kShownTokenLength = 64;

bool Equal(float a, float b) {
  const float scale = std::fmax(std::fabs(a), std::fabs(b));
  // The tolerance is 0.001 up to a magnitude of 1000 and one millionth of the larger value beyond,
  // which suits the -1 marks tested here.
  return std::fabs(a - b) <= std::fmax(0.001f, 1e-6f * scale);
}

float Variable(const char* name, float fallback) { return ConVarValueOr(name, fallback); }

bool Debugging() { return Variable("debug", 0.0f) >= 1.0f; }

void RevertQuota() {
  if (ConVar* quota = ConVarRegistry::instance().Find("quota"); quota != nullptr) quota->Revert();
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Warned once per library lifetime, whatever the token.
bool g_unknownFlagWarned = false;

}  // namespace

int64_t GraphAnalyze::SteadyCounter() {
  using namespace std::chrono;
  // Nanoseconds, so SliceRemains measures correctly with a counterFrequency of 1e9.
  return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

GraphAnalyze::GraphAnalyze() { sliceStart = readCounter(); }

// Arms the analysis without touching a node; the work happens in Update once the start delay has
// passed. A refused start leaves startTime at -1, which Update takes as nothing to do.
void GraphAnalyze::Start() {
  if (running) return;
  if (blocked || !(Variable("graph_analyze_auto_start", 1.0f) > 0.0f)) {
    startTime = -1.0f;
    return;
  }
  startTime = tstd::engine_time() + kStartDelay;
  settleUntil = -1.0f;
  seeded = false;
  phase = 0;
  optimizeRounds = 0;
  campCursor = campsMarked = 0;
  reachedFromStart.clear();
  reachesStart.clear();
  running = true;
  finished = false;
  crouch = false;  // a seed must not take the last probe's mark
  expandingNode = -1;
  nextProbe = 0;
  // Stays set through all phases; FinishPasses clears it when the analysis completes.
  graph().silent = true;
  std::memset(expanded, 0, sizeof expanded);
  std::memset(bypassed, 0, sizeof bypassed);
  control().PrintReply("Starting map analysis.");
}

// Returns the driver to idle and also lifts blocked, so a caller that wants the level to stay
// blocked must set it afterwards. The graph itself is left alone.
void GraphAnalyze::Reset() {
  startTime = tstd::engine_time() + kFarFuture;
  running = finished = seeded = false;
  blocked = false;
  phase = optimizeRounds = campCursor = campsMarked = 0;
  settleUntil = -1.0f;
  reachedFromStart.clear();
  reachesStart.clear();
  crouch = false;
  expandingNode = -1;
  nextProbe = 0;
}

bool GraphAnalyze::SliceRemains() const {
  // A frequency below 1 would divide by zero or turn the elapsed time negative.
  const int64_t frequency = counterFrequency < 1 ? 1 : counterFrequency;
  // Ticks become nanoseconds, then milliseconds: at 1e9 ticks a second, 4000000 ticks are 4.0 ms,
  // which already ends the default slice because the comparison is strict.
  const double elapsedMs =
      static_cast<double>(readCounter() - sliceStart) * (1e9 / static_cast<double>(frequency)) * 1e-6;
  return Variable("graph_analyze_slice_ms", 4.0f) > elapsedMs;
}

// Does one slice of work per call. Phase 0 grows the graph by expanding each node once; when
// growth has settled, phases 1 to 4 belong to FinishPasses.
void GraphAnalyze::Update() {
  if (Equal(startTime, -1.0f) || !running) return;
  if (!(tstd::engine_time() > startTime)) return;
  // A frame that already took over 0.1 seconds gets no analysis work on top.
  if (const EngineGlobals* globals = engine().globals(); globals != nullptr && globals->frame_time > kLongFrame) return;
  if (phase != 0) {
    FinishPasses();
    return;
  }
  sliceStart = readCounter();
  ShowProgressBanner();
  Graph& g = graph();
  if (!seeded) {
    g.SeedBasicNodes();
    seeded = true;
  }
  const int32_t countBefore = g.node_count();
  bool worked = false;
  // The expansion a spent slice interrupted goes on first.
  if (expandingNode != -1) {
    worked = true;
    // False means the slice ran out again; expandingNode and nextProbe keep the place for the next
    // call.
    if (!ExpandNode(expandingNode)) return;
  }
  // The count is read again each round, so nodes added by an expansion are reached in the same
  // scan. The second bound keeps the index within the per-node marks.
  for (int32_t i = 0; i < g.node_count() && i < kMaxNodes; ++i) {
    if (!SliceRemains()) return;
    if (expanded[i] != 0) continue;
    // Marked before probing, so the scan never restarts a node whose expansion was interrupted;
    // only expandingNode brings it back.
    expanded[i] = 1;
    worked = true;
    expandingNode = i;
    nextProbe = 0;
    if (!ExpandNode(i)) return;
  }
  if (worked || g.node_count() != countBefore) {
    // Any growth restarts the quiet period. With no work found at time 100, settleUntil becomes
    // 102, and finishing begins at the first idle scan after that.
    settleUntil = -1.0f;
    return;
  }
  const float now = tstd::engine_time();
  if (Equal(settleUntil, -1.0f)) settleUntil = now + kSettleTime;
  if (!(now > settleUntil)) return;
  const int32_t mask = ParseFinishFlags();
  if ((mask & FinishOptimize) != 0) {
    std::memset(bypassed, 0, sizeof bypassed);
    LogStats("pre-passes");
    phase = 1;
    optimizeRounds = 0;
    return;
  }
  // Without the optimize flag the driver goes straight to phase 3, leaving out phases 1 and 2 with
  // their link cleaning, so the goals are marked here instead.
  MarkGoals();
  campCursor = campsMarked = 0;
  if ((mask & FinishCamps) != 0) {
    g.MarkReachableFromStart(reachedFromStart);
    g.MarkReachingStart(reachesStart);
  }
  phase = 3;
}

// Runs the finishing phases in order: 1 thins out nodes, 2 cleans links, 3 marks camps and team
// sides, 4 repairs, saves and reloads. Each phase returns after setting the next one, so that one
// starts on a later update with a fresh slice.
void GraphAnalyze::FinishPasses() {
  sliceStart = readCounter();
  ShowProgressBanner();
  Graph& g = graph();
  switch (phase) {
    case 1: {
      for (;;) {
        // Phase stays 1 when the slice is spent, and optimizeRounds carries over, so the limit of
        // 10 rounds holds for the whole phase and not for one frame.
        if (!SliceRemains()) return;
        if (g.node_count() == 0 || optimizeRounds >= kOptimizeRounds) break;
        ++optimizeRounds;
        // Short-circuiting makes each pass a fallback: merging is tried only when no node was
        // bypassed, and dropping only when neither of the others did anything. A round in which
        // all three answer false ends the phase.
        if (!BypassCollinearNode() && !MergeCloseNodes() && !DropIsolatedNode()) break;
      }
      LogStats("post-passes");
      EraseDeadNodes();
      LogStats("post-cleanup");
      MarkGoals();
      phase = 2;
      return;
    }
    case 2: {
      const int32_t mask = ParseFinishFlags();
      tstd::Array<Node> snapshot;
      // Link cleaning can cut off parts of the graph, so the nodes are copied first. Without a
      // copy there is nothing to restore, and the comparison below is skipped.
      const bool saved = snapshot.assign(g.nodes);
      const int32_t before = saved ? CountReachableFromStart() : 0;
      if ((mask & FinishClean) != 0)
        for (int32_t i = 0; i < g.node_count(); ++i) g.CleanUselessLinks(i);
      // Only the counts are compared: 120 nodes reachable before and 118 after restores the copy,
      // while 120 and 120 keeps the cleaned links.
      if (saved && CountReachableFromStart() < before) {
        g.nodes.clear();
        // The nodes are already cleared here, so a failed copy back would leave an empty graph;
        // hence the fatal error.
        if (!g.nodes.assign(snapshot)) tstd::fatal_error("GraphAnalyze: the graph cannot be restored");
        g.BumpGeneration();
        if (Debugging()) control().PrintReply("[analyze] clear phase broke connectivity, reverted.");
      }
      LogStats("post-clear");
      campCursor = campsMarked = 0;
      if ((mask & FinishCamps) != 0) {
        // Both mark arrays are indexed by node number, so they are taken after the erasing and
        // link cleaning above.
        g.MarkReachableFromStart(reachedFromStart);
        g.MarkReachingStart(reachesStart);
      }
      phase = 3;
      return;
    }
    case 3:
      // Called again on each update until it answers true; the team sides are marked once, after
      // that.
      if (MarkCornerCamps()) {
        MarkTeamSides();
        phase = 4;
      }
      return;
    default: break;
  }

  // Phase 4: repaired, saved and loaded again as the map's graph.
  running = false;
  finished = true;
  startTime = -1.0f;
  g.silent = false;
  control().PrintReply("Completed map analysis. Total nodes: %d.", g.node_count());
  phase = 0;
  // With automatic saving off, the result stays in memory as it is, neither repaired nor written.
  if (!(Variable("graph_analyze_auto_save", 1.0f) > 0.0f)) return;
  if (Repair()) {
    // A load that fails would start the analysis again; a failure blocks it for the level instead.
    if (!g.SaveGraphData()) {
      blocked = true;
      control().PrintReply("Can't save analyzed graph. Internal error.");
      return;
    }
    // Set before the load, because a failed load may ask for a new analysis and Start refuses
    // while this is set. It is lifted again once the load succeeds.
    blocked = true;
    if (!g.LoadGraphData()) {
      control().PrintReply("Can't load analyzed graph. Internal error.");
      return;
    }
    blocked = false;
    Vistable& vistable = Vistable::instance();
    vistable.rebuilding = true;
    vistable.nextReport = tstd::engine_time();
    Control::EnableDrawModels(false);
    RevertQuota();
    return;
  }
  SanityBreakdown();
  control().PrintReply("Graph failed sanity check after repair. Results NOT saved.");
  Reset();
  // Must follow Reset, which clears this flag.
  blocked = true;
  const String path = DataStore::instance().BuildFilePath(StorageKind::Graph, true);
  tstd::MemFile file;
  // The failed result was never written, so a non-empty file here holds an earlier graph, which is
  // loaded in place of the result.
  const bool present = file.open(path.view()) && !file.empty();
  file.close();
  if (present && g.LoadGraphData()) RevertQuota();
}

int32_t GraphAnalyze::ParseFinishFlags() {
  ConVar* var = ConVarRegistry::instance().Find("graph_analyze_on_finish");
  // A missing or unbound variable counts as "all".
  if (var == nullptr || !var->bound()) return ParseFinishFlags(tstd::StringRef("all"));
  const char* text = var->text();
  return ParseFinishFlags(tstd::StringRef(text != nullptr ? text : ""));
}

// Reads either one number, when the text has no letter, or a list of words and numbers. Words are
// applied from left to right: "clean, camps" sets two flags, while "clean none teams" leaves only
// teams, because "all" and "none" replace the mask and the others add to it.
int32_t GraphAnalyze::ParseFinishFlags(tstd::StringRef text) {
  size_t at = 0;
  while (at < text.length && IsSpace(text.data[at])) ++at;
  const char* begin = text.data + at;
  const size_t length = text.length - at;
  bool letters = false;
  for (size_t i = 0; i < length; ++i) {
    const char c = begin[i];
    letters = letters || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  }
  // Bits outside FinishAll are dropped.
  if (!letters) return tstd::StringRef(begin, length).to_int() & FinishAll;
  int32_t mask = 0;
  size_t i = 0;
  while (i < length) {
    auto separator = [](char c) { return c == ' ' || c == '\t' || c == '+' || c == ',' || c == '|'; };
    while (i < length && separator(begin[i])) ++i;
    size_t end = i;
    while (end < length && !separator(begin[end])) ++end;
    size_t from = i;
    while (from < end && IsSpace(begin[from])) ++from;
    if (from < end) {
      // A lower-case copy for comparing and for the warning; the zero fill ends it even when a
      // long token is cut at 64 characters.
      char token[kShownTokenLength + 1] = {};
      const size_t n = end - from;
      for (size_t k = 0; k < n && k < kShownTokenLength; ++k) {
        const char c = begin[from + k];
        token[k] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
      }
      // Longer tokens than the buffer are never a known word.
      const bool whole = n <= kShownTokenLength;
      if (whole && std::strcmp(token, "optimize") == 0) mask |= FinishOptimize;
      else if (whole && std::strcmp(token, "clean") == 0) mask |= FinishClean;
      else if (whole && std::strcmp(token, "goals") == 0) mask |= FinishGoals;
      else if (whole && std::strcmp(token, "camps") == 0) mask |= FinishCamps;
      else if (whole && std::strcmp(token, "teams") == 0) mask |= FinishTeams;
      else if (whole && std::strcmp(token, "all") == 0) mask = FinishAll;
      else if (whole && std::strcmp(token, "none") == 0) mask = 0;
      else if (token[0] >= '0' && token[0] <= '9') mask |= tstd::StringRef(begin + from, n).to_int() & FinishAll;
      else if (!g_unknownFlagWarned) {
        g_unknownFlagWarned = true;
        control().PrintReply("Unknown analyze finish flag '%s'.", static_cast<const char*>(token));
      }
    }
    // The separators before a token were skipped, so end lies beyond i unless the text is
    // finished, and the loop always advances.
    i = end;
  }
  return mask & FinishAll;
}

void GraphAnalyze::ShowProgressBanner() const {
  Game& g = game();
  // The text goes to the host player alone, so nothing is drawn without a valid one.
  if (!running || !g.IsValidEntity(g.host)) return;
  // Three lines of 67 characters, each ended by a line feed.
  static constexpr char kBanner[] =
      "+-----------------------------------------------------------------+\n"
      "         Map analysis for bots is in progress. Please Wait..       \n"
      "+-----------------------------------------------------------------+\n";
  HudTextParams p;
  p.x = p.y = -1.0f;
  p.effect = 1;
  const uint8_t colour[4] = {255, 31, 75, 0};
  std::memcpy(p.color1, colour, 4);
  std::memcpy(p.color2, colour, 4);
  p.fade_in = p.fade_out = 0.0078125f;
  // The banner lasts about a second and is sent again by each working update, so it stays up while
  // the analysis runs.
  p.hold = 1.0f;
  p.effect_time = 0.25f;
  p.channel = 1;
  // The size leaves out the terminating zero.
  g.ShowHudText(g.host, p, tstd::StringRef(kBanner, sizeof kBanner - 1));
}

// The measure phase 2 uses to tell whether link cleaning broke the graph.
int32_t GraphAnalyze::CountReachableFromStart() {
  tstd::Array<uint8_t> marks;
  graph().MarkReachableFromStart(marks);
  int32_t count = 0;
  for (size_t i = 0; i < marks.length(); ++i) count += marks[i] != 0;
  return count;
}

void GraphAnalyze::LogStats(const char* label) const {
  // Returns before counting, so the walk over the graph costs nothing outside debugging.
  if (!Debugging()) return;
  const Graph& g = graph();
  const int32_t n = g.node_count();
  int32_t links = 0, noOutgoing = 0, marked = 0;
  for (int32_t i = 0; i < n; ++i) {
    int32_t out = 0;
    // Empty slots, links to the node itself and targets out of range do not count as outgoing.
    for (const Link& l : g.node(i).links)
      if (l.index != -1 && l.index != i && l.index >= 0 && l.index < n) ++out;
    links += out;
    noOutgoing += out == 0;
    if (i < kMaxNodes) marked += bypassed[i] != 0;
  }
  control().PrintReply("[analyze] %s: nodes=%d links=%d noOutgoing=%d bypassed=%d reachedFrom0=%d", label, n, links,
                       noOutgoing, marked, CountReachableFromStart());
}

// Makes up to 16 probes around a node: eight directions at its own height, then the same eight 128
// units higher. With a distance of 64, probe 10 uses offset 2 and aims at (0, 64, 128) from the
// node. Returns false only when the slice ran out with probes left.
bool GraphAnalyze::ExpandNode(int32_t index) {
  const float d = Variable("graph_analyze_distance", 64.0f);
  const tstd::Vec3D offsets[8] = {{d, 0, 0}, {-d, 0, 0}, {0, d, 0},  {0, -d, 0},
                                  {d, d, 0}, {-d, d, 0}, {d, -d, 0}, {-d, -d, 0}};
  while (nextProbe < 16) {
    // Advanced before probing, so a resumed expansion continues with the following probe.
    const int32_t k = nextProbe++;
    // The node array may grow under the probe: the origin is read afresh.
    const tstd::Vec3D from = graph().node(index).origin;
    ProbeAndAddNode(from, from + offsets[k % 8] + tstd::Vec3D(0, 0, k < 8 ? 0.0f : 128.0f), d);
    // The time is checked after a probe, so even a spent slice makes progress by at least one
    // probe per call.
    if (nextProbe < 16 && checkBetweenProbes && !SliceRemains()) return false;
  }
  expandingNode = -1;
  nextProbe = 0;
  return true;
}

}  // namespace bot
