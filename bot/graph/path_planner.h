// PathPlanner: the shared shortest-path service: the all-pairs matrix (Floyd–Warshall on a worker) and Dijkstra.
#pragma once

#include <atomic>
#include <cstdint>

#include "support/array.h"
#include "support/binary_heap.h"
#include "support/lambda.h"
#include "support/string.h"

namespace tstd {
class ThreadPool;
}

namespace bot {

constexpr int32_t kDijkstraUnreachable = 9999999;
constexpr int32_t kMatrixUnreachable = 32766;
constexpr int32_t kMatrixDistanceCap = 32765;

using NodeCallback = tstd::Lambda<bool(int32_t)>;

// One row of distances: exactly one of the two pointers is set.
struct DistanceRow {
  const int32_t* matrixRow = nullptr;  // n packed entries
  const int32_t* distances = nullptr;  // n plain distances
  int32_t count = 0;
};

// The link slots of every node, copied on the server thread for the worker.
struct MatrixLink {
  int32_t index;
  int32_t distance;
};

// Fills entries (n × n) from the snapshot (n × 8 links) and relaxes it; false when cancelled.
bool ComputeMatrix(const MatrixLink* links, int32_t n, int32_t* entries, const std::atomic<bool>* cancel);

class DijkstraPlanner {
 public:
  void Resize(int32_t n);
  bool Search(int32_t a, int32_t b, const NodeCallback* callback, int32_t* outDistance);
  int32_t Distance(int32_t a, int32_t b);
  bool Run(int32_t source, DistanceRow& out, bool slot);
  int32_t nodeCount = 0;

 private:
  void Relax(int32_t* dist, int32_t* parent, int32_t stopAt);
  tstd::Array<int32_t> dist, parent, path;
  tstd::Array<int32_t> rows[2];
  tstd::BinaryHeap heap;
};

class FloydWarshallAlgo {
 public:
  ~FloydWarshallAlgo();
  void Rebuild();
  // The computation of the queued job; worker or inline.
  void Compute();
  // On the server thread: takes a finished job's result when it still fits the graph.
  void Poll();
  // Marks the queued job stale and lets go of it at once; its result is dropped when it completes.
  void Cancel();
  bool usable();

  int32_t nodeCount = 0;
  std::atomic<bool> busy{false};
  bool valid = false;  // entries belong to the current graph
  tstd::Array<int32_t> entries;

 private:
  struct Job;
  static void RunJob(Job* job);
  Job* job_ = nullptr;
};

class PathPlanner {
 public:
  static PathPlanner& instance();

  bool WalkShortestPath(int32_t a, int32_t b, const NodeCallback& callback);
  bool GetMatrixRow(int32_t node, DistanceRow& out, bool slot);
  float GetPathDistance(int32_t a, int32_t b);
  // Level end: the running computation stops and its result is dropped.
  void CancelComputation() { matrix.Cancel(); }
  bool MatrixUsable() { return !useDijkstra && matrix.usable(); }
  // "astar", "dijkstra" or "floyd".
  const char* PathfinderName() const;

  DijkstraPlanner dijkstra;
  FloydWarshallAlgo matrix;
  bool useDijkstra = false;
  bool useShortestPath = false;
  // The worker pool for the computation; null or without workers: computed inline.
  tstd::ThreadPool* pool = nullptr;

 private:
  PathPlanner() = default;
};

inline PathPlanner& planner() { return PathPlanner::instance(); }

}  // namespace bot
