// Graph: the current map's navigation graph: nodes, link slots, flags, spatial buckets, per-kind lists and queries.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/names.h"
#include "support/array.h"
#include "support/hash_map.h"
#include "support/lambda.h"
#include "support/string.h"
#include "support/thread_pool.h"
#include "support/vector.h"

namespace tstd {
struct ConfNode;
}

namespace bot {

enum NodeFlag : int32_t {
  Button = 0x1,
  Lift = 0x2,
  Crouch = 0x4,
  Crossing = 0x8,
  Goal = 0x10,
  Ladder = 0x20,
  Rescue = 0x40,
  Camp = 0x80,
  NoHostage = 0x100,
  DoubleJump = 0x200,
  NarrowPlace = 0x400,  // computed, never named in the flag table
  Sniper = 0x10000000,
  TerroristOnly = 0x20000000,
  CTOnly = 0x40000000,
};

enum class LinkFlag : uint16_t { Jump = 0x1 };

// One of a node's eight link slots; the layout is part of the graph file.
struct Link {
  tstd::Vec3D velocity;  // jump links: the editor's velocity at the jump
  int32_t distance = 0;  // whole world units
  uint16_t flags = 0;    // LinkFlag bits
  int16_t index = 0;     // target node; -1: empty slot
};

constexpr int kMaxNodeLinks = 8;
constexpr int kMaxNodes = 4096;
constexpr int kMinGraphNodes = 8;

// One node, byte for byte the record of the graph file body. A value-initialised
// node is all zero bytes; code creating one sets every link index to -1.
struct Node {
  int32_t number = 0;  // always its position in the graph
  int32_t flags = 0;   // NodeFlag bits
  tstd::Vec3D origin;
  tstd::Vec3D campStart;  // camp nodes: view angles where camping begins
  tstd::Vec3D campEnd;
  float radius = 0.0f;
  float light = 0.0f;  // 9999999: not measured
  float reserved = 0.0f;
  Link links[kMaxNodeLinks];
  int16_t visibleStand = 0;
  int16_t visibleCrouch = 0;
};

static_assert(sizeof(Link) == 20);
static_assert(offsetof(Link, distance) == 12 && offsetof(Link, flags) == 16 && offsetof(Link, index) == 18);
static_assert(sizeof(Node) == 220);
static_assert(offsetof(Node, flags) == 4 && offsetof(Node, origin) == 8 && offsetof(Node, campStart) == 20 &&
              offsetof(Node, campEnd) == 32 && offsetof(Node, radius) == 44 && offsetof(Node, light) == 48 &&
              offsetof(Node, reserved) == 52 && offsetof(Node, links) == 56 && offsetof(Node, visibleStand) == 216 &&
              offsetof(Node, visibleCrouch) == 218);

// The first 24 bytes of every bot data file.
struct StorageHeader {
  int32_t magic = 0;
  int32_t version = 0;
  int32_t options = 0;
  int32_t length = 0;  // graph nodes the file was made for
  int32_t compressedSize = 0;
  int32_t uncompressedSize = 0;
};
static_assert(sizeof(StorageHeader) == 24);

// The 68 bytes behind an authored graph body.
struct AuthorBlock {
  char author[32] = {};
  int32_t mapSize = 0;
  char modifiedBy[32] = {};
};
static_assert(sizeof(AuthorBlock) == 68 && offsetof(AuthorBlock, mapSize) == 32 &&
              offsetof(AuthorBlock, modifiedBy) == 36);

using NodeList = tstd::SmallArray<int32_t, 64>;

// The kind of node the editor adds; any other value adds a plain node.
enum NodeAddFlag : int32_t {
  AddNormal = 0,
  AddTOnly = 1,
  AddCTOnly = 2,
  AddNoHostage = 3,
  AddRescue = 4,
  AddCamp = 5,
  AddCampEnd = 6,  // never a new node: the nearby camp node's end direction
  AddJumpStart = 9,
  AddJumpEnd = 10,
  AddGoal = 100,
};

// Bits of Graph::editFlags.
inline constexpr int32_t kEditFlagEditor = 2;
inline constexpr int32_t kEditFlagNoclip = 4;
inline constexpr int32_t kEditFlagAutoPlace = 8;

// What the light-level query reads of the game, taken on the server thread so a worker never reads it live.
struct LightLevelInputs {
  uint32_t flags = 0;      // GameFlags word
  bool enabled = false;    // tn_graph_light above 0
  bool dedicated = false;  // the variant choice's server kind
  void* world = nullptr;   // the level's world model
  static LightLevelInputs Capture();
};

inline constexpr float kLightUnmeasured = 9999999.0f;
inline constexpr float kLightNoData = 255.0f;

// The light level 0 to 100 at a point; 9999999 when it cannot be measured, 255 for a map without light data.
float LightLevelAt(const tstd::Vec3D& point);
float LightLevelAt(const tstd::Vec3D& point, const LightLevelInputs& inputs);

class Graph {
 public:
  static Graph& instance() {
    static Graph graph;
    return graph;
  }

  // Loads the current map's graph and what depends on it; true when a graph loaded.
  bool LoadGraphData();
  // Writes the graph with its author block; the data store's answer.
  bool SaveGraphData();
  // The size in bytes of the current map's file; 0 when it cannot be read.
  int32_t GetBspSize() const;

  // ---- editing (the editor's commands and menus, the analyser, the importers) ----
  // Adds a node of a kind at the origin (zero: the editor's), or updates a nearby one.
  void AddNode(int32_t kind, const tstd::Vec3D& origin = tstd::Vec3D());
  // Removes a node (-1: the one nearest to the editor), renumbering the later nodes and every link.
  void EraseNode(int32_t index);
  void AddPath(int32_t from, int32_t to, float distance);
  void MarkJumpLink(int32_t from, int32_t to);
  // 0 nearest to destination, 1 back, 2 both ways, 3 a jump; the destination is the faced or cached node.
  void CreatePath(int32_t kind);
  void DeletePath();
  void ResetNodePaths(int32_t index);
  void ToggleFlags(int32_t flags);
  void SetRadius(int32_t index, float radius);
  void CacheNode(int32_t index);
  // The node nearest to the editor strictly within the radius; -1 while the editor is off.
  int32_t GetEditorNearestNode(float radius) const;
  // The node the editor looks at, within a narrow cone and a clear line; -1 for none.
  int32_t GetFacingNode() const;
  int32_t CleanUselessLinks(int32_t index);
  void ShowStats();
  void ShowFileInfo();
  // 0 a change, 1 a removal, 2 a node added.
  void PlayEditorSound(int32_t kind) const;
  // Empties the graph for a new map or a failed load (header, author block and per-kind lists stay).
  void Reset();
  // The editor's per-frame display (beams and panels to the editing player) with its editing assists.
  void DrawEditor();
  // A node's text block for the editor's panels, headed by the label ("Current", "Cached", "Facing").
  String DescribeNode(tstd::StringRef label, int32_t index) const;
  // Queues the light levels on the pool (inline without workers); nothing while a computation is queued.
  void InitLightLevels(tstd::ThreadPool* pool);
  // Every node's light at 16 units above its origin; then lightReady and the end of light-style capture.
  void ComputeLightLevels();
  void ComputeLightLevels(const LightLevelInputs& inputs);
  // On the server thread: takes a finished worker's levels when they still fit the graph.
  void PollLightLevels();
  // Marks a queued light computation stale and lets go of it without waiting.
  void CancelLightLevels();
  // Sets or clears NarrowPlace once per load: nodes with walls close beside their links.
  void MarkNarrowNodes();
  // How far a bot may stray beside the node: 0 to 96 in steps of 16, from probes around it.
  void CalculateNodeRadius(int32_t index);

  // The bucket key of a position (only y counts).
  static int32_t BucketKey(const tstd::Vec3D& position);
  // Rebuilds the buckets from the nodes.
  void FillBuckets();
  // The node numbers of the position's bucket, or null.
  const tstd::Array<int32_t>* LocateBucket(const tstd::Vec3D& position) const;
  // Rebuilds the per-kind lists and allPoints.
  void InitNodeLists();
  // The node is a goal already searched for the bomb.
  bool IsSearchedGoal(int32_t node) const;

  // Queries: node indices, -1 for none; distances strict.
  bool FindLink(int32_t from, int32_t to) const { return GetLink(from, to) != nullptr; }
  // The link from one node to the other, or null.
  const Link* GetLink(int32_t from, int32_t to) const;
  int32_t FindNearestNode(const tstd::Vec3D& origin, float maxDistance = 9999999.0f, int32_t flags = -1) const;
  int32_t FindNearestNodeByScan(const tstd::Vec3D& origin, float maxDistance, int32_t flags) const;
  int32_t FindClosestNode(const tstd::Vec3D& origin, float maxDistance) const;
  int32_t FindFarthestNode(const tstd::Vec3D& origin, float minDistance) const;
  NodeList CollectNodesInRadius(const tstd::Vec3D& origin, float radius, int32_t maxCount = -1) const;
  bool IsGroundContinuous(const tstd::Vec3D& from, const tstd::Vec3D& to) const;
  bool IsFallReachable(const tstd::Vec3D& from, const tstd::Vec3D& to) const;
  // Whether a player walks (or swims) from src to dst: rise, reach, hull and line probes, then the floor below.
  bool IsNodeReachable(const tstd::Vec3D& src, const tstd::Vec3D& dst, float maxStepHeight) const;
  // Whether a standing jump from src lands at dst along a free arc.
  bool IsJumpReachable(const tstd::Vec3D& src, const tstd::Vec3D& dst) const;
  // One byte per node: 1 where the node is reached from node 0 along links.
  void MarkReachableFromStart(tstd::Array<uint8_t>& marks) const;
  // One byte per node: 1 where node 0 is reached from the node (through the links turned round once per call).
  void MarkReachingStart(tstd::Array<uint8_t>& marks) const;
  // The same marks by scanning every node's links for each dequeued node; the yardstick of the above.
  void MarkReachingStartByScan(tstd::Array<uint8_t>& marks) const;
  // A random node of a kind list (0 terrorist, 1 CT, 2 goal, 3 camp, 4 sniper, 5 rescue) or of the whole
  // graph (6), avoiding the walls mode's boxes in up to 8 draws; -1 when there is nothing to draw.
  int32_t RandomNodeOfKind(int32_t kind) const;
  // Adds every Goal node within 1024 units of the node to the searched goals.
  void MarkGoalsSearched(int32_t node);
  // The node farthest from the point beyond the distance that no walls-mode box separates from it.
  int32_t FindFarthestOpenNode(const tstd::Vec3D& point, float minDistance) const;
  // The graph check: stops at the first fault, names it unless silent (or quiet) and may move the editor to it.
  bool CheckIntegrity(bool teleportEditor, bool silent);
  // Nodes up every ladder and at spawn points, weapon pickups and the scenario's targets; a seed within 50 units
  // of a node is skipped, so seeding twice adds nothing.
  void SeedBasicNodes();
  // Every reset, load, import and edit calls it, so results computed for an older graph are dropped.
  void BumpGeneration() { generation.fetch_add(1); }

  // Exchange with the text format, the older waypoint format and the graph database (their own files).
  // The map's text graph in the graph folder; relative: the memory-file loader's form. Empty for an unsafe map name.
  String TextGraphPath(bool relative);
  // Writes the map's text graph; true when the file was written.
  bool ExportText();
  // Reads a text graph; only when every check passed it replaces the current graph.
  bool ImportText(const String& path);
  // Converts the map's older waypoint file and saves it as the map's graph; true when the save succeeded.
  bool ImportOldFormat();
  // Writes the current nodes as the map's older waypoint file; failures are logged.
  void ExportOldFormat();

  int32_t node_count() const { return static_cast<int32_t>(nodes.length()); }
  bool in_range(int32_t i) const { return i >= 0 && i < node_count(); }
  const Node& node(int32_t i) const { return nodes[static_cast<size_t>(i)]; }

  tstd::Array<Node> nodes;
  tstd::HashMap<int32_t, tstd::Array<int32_t>> buckets{tstd::eight_slots};
  NodeList terroristPoints, ctPoints, goalPoints, campPoints, sniperPoints, rescuePoints;
  tstd::Array<int32_t> allPoints;
  NodeList searchedGoals;  // Goal nodes searched for the planted bomb; emptied with the lists
  String author;
  String modifiedBy;
  // The greeting's line about who made the loaded graph.
  String Credit() const;
  AuthorBlock authorBlock;
  StorageHeader header;
  bool changed = false;  // unsaved edits: no bot is created
  bool silent = false;
  bool narrowMarked = false;
  bool reachingByScan = false;  // benchmarks: MarkReachingStart takes the scan, the yardstick of a whole repair
  std::atomic<bool> lightReady{false};
  std::atomic<bool> lightQueued{false};  // a light computation waits or runs
  std::atomic<bool> collectBusy{false};
  std::atomic<uint32_t> generation{0};  // see BumpGeneration

  // What the load and save need of the analyser and the graph database; filled by their owners.
  tstd::Lambda<void()> collectOnline;  // the collection pass (it sets collectBusy itself)
  tstd::Lambda<void()> startAnalysis;  // no graph loaded: the analyser decides whether to start
  tstd::Lambda<bool()> analysisCompleted{[] { return false; }};

  // Editor state.
  bool editing = false;
  bool learnJump = false;          // jump recording armed
  bool jumpStarted = false;        // the editor left the ground on a recorded jump
  bool placingLadder = false;      // new nodes are ladder nodes
  struct Edict* editor = nullptr;  // the editing user
  int32_t editFlags = 0;           // kEditFlag bits
  int32_t cachedNode = -1;
  int32_t jumpStartNode = -1;
  int32_t facingNode = -1;
  int32_t autosaveCounter = 0;  // nodes added since the last automatic save
  float jumpStartTime = 0.0f;
  float autoPathDistance = 250.0f;  // vertical reach of ladder links
  float displayTime = -1.0f;
  float displayTime2 = -1.0f;
  tstd::Vec3D jumpVelocity;             // the editor's velocity just before the jump
  tstd::Vec3D jumpStartOrigin;          // and its origin
  tstd::Vec3D lastAddOrigin;            // the editor's origin at the last addition
  tstd::Array<float> nodeDisplayTimes;  // per node: when the editor display last sent its beam
  uint64_t round_marker = 0;

  // Earlier names kept for callers not yet moved over.
  std::atomic<bool>& light_levels = lightReady;
  String& modifier = modifiedBy;

 private:
  // The node nearest to the editor's origin strictly within the radius; -1 without an editor.
  int32_t NearestToEditor(float radius) const;
  bool EditorOrigin(tstd::Vec3D& out) const;
  void AutoSave();
  void LinkLadderNode(int32_t index, bool analysing);
  void LinkNode(int32_t index, bool analysing);
  struct LightJob;
  LightJob* lightJob_ = nullptr;  // the worker's computation, until the server thread takes it
  Graph();
  // An unload in mid-level ends no level: the graph's share of a light job goes with it.
  ~Graph();
};

inline Graph& graph() { return Graph::instance(); }

}  // namespace bot
