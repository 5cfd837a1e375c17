// The path matrix (computed from a snapshot on a worker, published on the server thread), Dijkstra and the queries.
#include "graph/path_planner.h"

#include <cmath>
#include <cstring>

#include "console/control.h"
#include "engine/convar.h"
#include "graph/data_store.h"
#include "graph/graph.h"
#include "graph/mode_walls.h"
#include "support/sync.h"
#include "support/thread_pool.h"

namespace bot {

namespace {

// Negative link distances are a damaged file: they count as 0 so sums stay monotone.
int32_t LinkDistance(int32_t d) { return d < 0 ? 0 : d; }

bool LinkBlocked(const Graph& g, int32_t from, int32_t to) {
  const ModeWalls& walls = ModeWalls::instance();
  return walls.active() && walls.IsSegmentBlocked(g.node(from).origin, g.node(to).origin);
}

bool WallsActive() { return ModeWalls::instance().active(); }

// One row update for intermediate k: row_i[j] takes a + dist(k, j) where that is shorter. Distances are never
// negative and never above 32766, so "a + b < dist(i, j)" alone implies both sums the plain loop also tests. With
// t = (e_kj | 0xFFFF) + (a << 16), unsigned, the test is t < e_ij and the new entry is t with its low half replaced
// by next(i, k). The loop is branch-free, so the compiler vectorises it; a second build for wider vectors is picked
// at run time where the processor has them (chosen by hand: an indirect-function resolver would run before a
// sanitizer's start-up).
using RelaxFn = void (*)(int32_t*, const int32_t*, int32_t, int32_t, uint32_t);

inline __attribute__((always_inline)) void RelaxRowBody(int32_t* __restrict rowI, const int32_t* __restrict rowK,
                                                        int32_t n, int32_t a, uint32_t nextIK) {
  const uint32_t shift = static_cast<uint32_t>(a) << 16;
  const uint32_t flip = 0xFFFFu ^ (nextIK & 0xFFFFu);  // turns t's low half 0xFFFF into next(i, k)
  uint32_t* __restrict out = reinterpret_cast<uint32_t*>(rowI);
  const uint32_t* __restrict pivot = reinterpret_cast<const uint32_t*>(rowK);
  for (int32_t j = 0; j < n; ++j) {
    const uint32_t t = (pivot[j] | 0xFFFFu) + shift;
    const uint32_t e = out[j];
    out[j] = t < e ? t ^ flip : e;
  }
}

void RelaxRowBase(int32_t* __restrict rowI, const int32_t* __restrict rowK, int32_t n, int32_t a, uint32_t nextIK) {
  RelaxRowBody(rowI, rowK, n, a, nextIK);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) void RelaxRowWide(int32_t* __restrict rowI, const int32_t* __restrict rowK, int32_t n,
                                                  int32_t a, uint32_t nextIK) {
  RelaxRowBody(rowI, rowK, n, a, nextIK);
}

RelaxFn PickRelax() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? &RelaxRowWide : &RelaxRowBase;
}
#else
RelaxFn PickRelax() { return &RelaxRowBase; }
#endif
}  // namespace

bool ComputeMatrix(const MatrixLink* links, int32_t n, int32_t* entries, const std::atomic<bool>* cancel) {
  const size_t count = static_cast<size_t>(n);
  for (size_t e = 0; e < count * count; ++e) entries[e] = kMatrixNoPath;
  for (int32_t i = 0; i < n; ++i)
    for (int s = 0; s < kMaxNodeLinks; ++s) {
      const MatrixLink& l = links[static_cast<size_t>(i) * kMaxNodeLinks + static_cast<size_t>(s)];
      if (l.index < 0 || l.index >= n) continue;
      // A negative length (a damaged file) counts as 0: the relaxation relies on distances never below 0.
      int32_t d = l.distance > kMatrixDistanceCap ? kMatrixDistanceCap : (l.distance < 0 ? 0 : l.distance);
      entries[static_cast<size_t>(i) * count + static_cast<size_t>(l.index)] =
          static_cast<int32_t>((static_cast<uint32_t>(d) << 16) | static_cast<uint32_t>(l.index));
    }
  for (size_t i = 0; i < count; ++i) {
    int32_t& e = entries[i * count + i];
    e = static_cast<int32_t>(static_cast<uint32_t>(e) & 0xFFFFu);
  }
  // With no negative distance the diagonal stays 0, so entry (i, k) and row k do not change during step k: row i's
  // result depends only on itself and on the pivot rows, each as it stands after its own step. Steps are taken in
  // blocks: first the block's pivot rows are brought to those states and copied aside, then every row takes the
  // whole block while it is in cache. Each row still sees the steps in order, so the result equals the plain loop.
  constexpr int32_t kBlock = 16;
  tstd::Array<int32_t> pivots;
  if (!pivots.resize_for_overwrite(static_cast<size_t>(kBlock) * count)) tstd::fatal_error("Array: reserve failed");
  static const RelaxFn relax = PickRelax();
  auto step = [&](int32_t* rowI, int32_t i, int32_t k, const int32_t* rowK) {
    const int32_t ik = rowI[k];
    const int32_t a = ik >> 16;
    if (a >= kMatrixUnreachable || i == k) return;
    relax(rowI, rowK, n, a, static_cast<uint32_t>(ik));
  };
  for (int32_t base = 0; base < n; base += kBlock) {
    if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) return false;
    const int32_t width = n - base < kBlock ? n - base : kBlock;
    for (int32_t m = 1; m < width; ++m) {
      int32_t* row = entries + static_cast<size_t>(base + m) * count;
      for (int32_t j = 0; j < m; ++j) step(row, base + m, base + j, entries + static_cast<size_t>(base + j) * count);
    }
    std::memcpy(pivots.data(), entries + static_cast<size_t>(base) * count,
                static_cast<size_t>(width) * count * sizeof(int32_t));
    for (int32_t i = 0; i < n; ++i) {
      int32_t* rowI = entries + static_cast<size_t>(i) * count;
      // A pivot row has taken the steps before its own already.
      const int32_t first = i >= base && i < base + width ? i - base + 1 : 0;
      for (int32_t j = first; j < width; ++j) step(rowI, i, base + j, pivots.data() + static_cast<size_t>(j) * count);
    }
  }
  return true;
}

// ---- Dijkstra ----

void DijkstraPlanner::Resize(int32_t n) {
  const size_t count = static_cast<size_t>(n);
  if (!dist.resize(count) || !parent.resize(count) || !path.resize(count) || !rows[0].resize(count) ||
      !rows[1].resize(count))
    tstd::fatal_error("Array: reserve failed");
  heap.clear();
  nodeCount = n;
}

void DijkstraPlanner::Relax(int32_t* d, int32_t* par, int32_t stopAt) {
  const Graph& g = graph();
  while (!heap.empty()) {
    tstd::BinaryHeap::Entry top = heap.pop();
    const int32_t u = top.id;
    if (u == stopAt) break;
    if (top.priority != d[u]) continue;  // stale
    if (!g.in_range(u)) continue;
    for (const Link& l : g.node(u).links) {
      const int32_t t = l.index;
      if (t < 0 || t >= nodeCount || !g.in_range(t) || LinkBlocked(g, u, t)) continue;
      const int64_t sum = static_cast<int64_t>(d[u]) + LinkDistance(l.distance);
      if (sum < d[t]) {
        d[t] = static_cast<int32_t>(sum);
        if (par != nullptr) par[t] = u;
        heap.push(d[t], t);
      }
    }
  }
}

bool DijkstraPlanner::Search(int32_t a, int32_t b, const NodeCallback* callback, int32_t* outDistance) {
  if (a < 0 || a >= nodeCount || b < 0 || b >= nodeCount) return false;
  heap.clear();
  for (int32_t i = 0; i < nodeCount; ++i)
    parent[static_cast<size_t>(i)] = -1, dist[static_cast<size_t>(i)] = kDijkstraUnreachable;
  heap.push(0, a);
  dist[static_cast<size_t>(a)] = 0;
  Relax(dist.data(), parent.data(), b);
  if (callback != nullptr) {
    int32_t length = 0;
    // A parent chain never exceeds n nodes; the bound guards against a damaged one.
    for (int32_t at = b; at != -1 && length < nodeCount; at = parent[static_cast<size_t>(at)])
      path[static_cast<size_t>(length++)] = at;
    for (int32_t i = length - 1; i >= 0; --i)
      if (!(*callback)(path[static_cast<size_t>(i)])) break;
  }
  if (outDistance != nullptr) *outDistance = dist[static_cast<size_t>(b)];
  return dist[static_cast<size_t>(b)] < kDijkstraUnreachable;
}

int32_t DijkstraPlanner::Distance(int32_t a, int32_t b) {
  int32_t d = kDijkstraUnreachable;
  Search(a, b, nullptr, &d);
  return d;
}

bool DijkstraPlanner::Run(int32_t source, DistanceRow& out, bool slot) {
  if (source < 0 || source >= nodeCount) return false;
  int32_t* row = rows[slot ? 1 : 0].data();
  heap.clear();
  for (int32_t i = 0; i < nodeCount; ++i) row[i] = kDijkstraUnreachable;
  heap.push(0, source);
  row[source] = 0;
  Relax(row, nullptr, -1);
  out = DistanceRow{nullptr, row, nodeCount};
  return true;
}

// ---- the matrix ----

// A computation owns its snapshot and its result, so nobody waits for it: the server thread lets go of a job it no
// longer wants, and whichever of the two owners lets go last frees it.
struct FloydWarshallAlgo::Job {
  int32_t n = 0;
  uint32_t generation = 0;
  String path;  // the Pathmatrix file of the map the job was queued for
  tstd::Array<MatrixLink> links;
  tstd::Array<int32_t> out;
  std::atomic<bool> cancel{false};
  std::atomic<bool> done{false};
  std::atomic<int32_t> owners{1};  // the server thread's reference, and the worker's while one is queued
  bool pooled = false;             // queued to a worker, whose save cannot reply itself
  bool completed = false;          // written by the worker before done
  bool saved = false;              // likewise: the file was written

  void Release() {
    if (owners.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
};

namespace {
// A stale job decides not to save under this lock, so its file can never land after the file of a job queued once it
// was cancelled. The server thread never takes it.
tstd::Mutex& MatrixFileLock() {
  static tstd::Mutex lock;
  return lock;
}
}  // namespace

FloydWarshallAlgo::~FloydWarshallAlgo() { Cancel(); }

void FloydWarshallAlgo::Cancel() {
  if (job_ == nullptr) return;
  // Marked stale and let go: the worker drops its result whenever it gets to it.
  job_->cancel.store(true);
  job_->Release();
  job_ = nullptr;
  busy.exchange(false);
  valid = false;
}

void FloydWarshallAlgo::Compute() {
  if (job_ != nullptr) RunJob(job_);
}

void FloydWarshallAlgo::RunJob(Job* queued) {
  Job& job = *queued;
  if (job.cancel.load()) {
    job.done.store(true, std::memory_order_release);
    return;
  }
  // Taken only now, so stale jobs waiting in the queue hold no matrix.
  if (!job.out.resize_for_overwrite(static_cast<size_t>(job.n) * static_cast<size_t>(job.n)))
    tstd::fatal_error("Array: reserve failed");
  job.completed = ComputeMatrix(job.links.data(), job.n, job.out.data(), &job.cancel);
  if (job.completed && job.n > 0) {
    tstd::LockGuard hold(MatrixFileLock());
    // A stale result is neither saved nor published.
    if (!job.cancel.load() && graph().generation.load() == job.generation)
      job.saved = DataStore::instance().SavePathmatrix(job.out, job.n, job.path);
  }
  job.done.store(true, std::memory_order_release);
}

void FloydWarshallAlgo::Poll() {
  if (job_ == nullptr || !job_->done.load(std::memory_order_acquire)) return;
  const Graph& g = graph();
  if (job_->completed && g.generation.load() == job_->generation && g.node_count() == job_->n) {
    entries = static_cast<tstd::Array<int32_t>&&>(job_->out);
    nodeCount = job_->n;
    valid = true;
  } else {
    valid = false;
  }
  // The worker's save says so here: replies belong to the server thread.
  if (job_->pooled && job_->saved && ConVarValueOr("debug", 0.0f) >= 1.0f)
    control().PrintReply("Successfully saved Bots %s data.", "Pathmatrix");
  job_->Release();
  job_ = nullptr;
  busy.exchange(false);
}

bool FloydWarshallAlgo::usable() {
  Poll();
  bool expected = false;
  busy.compare_exchange_strong(expected, false);
  return !expected && valid;
}

void FloydWarshallAlgo::Rebuild() {
  PathPlanner& p = PathPlanner::instance();
  Graph& g = graph();
  Cancel();  // an earlier computation belongs to an older graph
  const int32_t n = g.node_count();
  const float mb = static_cast<float>(static_cast<double>(n) * n * 4) / 1024.0f / 1024.0f;
  const float limit = ConVarValueOr("path_floyd_memory_limit", 6.0f);
  p.useDijkstra = false;
  p.useShortestPath = !g.CheckIntegrity(false, true);
  if (mb > limit) p.useDijkstra = !(p.useShortestPath && mb <= 1.5f * limit);
  p.dijkstra.Resize(n);
  valid = false;
  if (p.useDijkstra) {
    entries.clear();
    nodeCount = 0;
    return;
  }
  nodeCount = n;
  if (n == 0) {
    entries.clear();
    return;
  }
  // A body of any other size than n² entries is recomputed rather than read past or half used.
  if (DataStore::instance().LoadPathmatrix(entries) && entries.length() == static_cast<size_t>(n) * n) {
    valid = true;
    return;
  }
  entries.clear();
  job_ = new Job;
  job_->n = n;
  job_->generation = g.generation.load();
  job_->path = DataStore::instance().BuildFilePath(StorageKind::Pathmatrix, false);
  if (!job_->links.resize(static_cast<size_t>(n) * kMaxNodeLinks)) tstd::fatal_error("Array: reserve failed");
  for (int32_t i = 0; i < n; ++i)
    for (int s = 0; s < kMaxNodeLinks; ++s) {
      const Link& l = g.node(i).links[s];
      job_->links[static_cast<size_t>(i) * kMaxNodeLinks + static_cast<size_t>(s)] =
          MatrixLink{l.index, LinkDistance(l.distance)};
    }
  busy.exchange(true);
  if (p.pool != nullptr && p.pool->worker_count() > 0) {
    Job* job = job_;
    job->pooled = true;
    job->owners.fetch_add(1);
    // The task holds the job alone, not this object: it may run after the level is gone.
    p.pool->enqueue([job] {
      RunJob(job);
      job->Release();
    });
  } else {
    Compute();
    Poll();
  }
}

// ---- the service ----

PathPlanner& PathPlanner::instance() {
  static PathPlanner planner;
  return planner;
}

const char* PathPlanner::PathfinderName() const {
  if (!useShortestPath) return "astar";
  return useDijkstra ? "dijkstra" : "floyd";
}

bool PathPlanner::WalkShortestPath(int32_t a, int32_t b, const NodeCallback& callback) {
  const Graph& g = graph();
  if (!g.in_range(a) || !g.in_range(b)) return false;
  if (!MatrixUsable() || WallsActive()) return dijkstra.Search(a, b, &callback, nullptr);
  const int32_t n = matrix.nodeCount;
  if (a >= n || b >= n) return false;
  callback(a);
  if (a == b) return true;
  int32_t current = a;
  // A sound matrix reaches b in fewer than n steps; a damaged one may loop.
  for (int32_t step = 0; step < n; ++step) {
    const int32_t next = static_cast<int16_t>(matrix.entries[static_cast<size_t>(current) * n + b] & 0xFFFF);
    if (next < 0 || next >= n) return false;
    if (!callback(next)) return true;
    if (next == b) return true;
    current = next;
  }
  matrix.valid = false;
  return false;
}

bool PathPlanner::GetMatrixRow(int32_t node, DistanceRow& out, bool slot) {
  const Graph& g = graph();
  if (!g.in_range(node)) return false;
  if (MatrixUsable() && !WallsActive()) {
    if (node >= matrix.nodeCount) return false;
    // The row holds the matrix's own count of entries, which an edit since the rebuild may have left behind.
    out = DistanceRow{matrix.entries.data() + static_cast<size_t>(node) * matrix.nodeCount, nullptr, matrix.nodeCount};
    return true;
  }
  return dijkstra.Run(node, out, slot);
}

float PathPlanner::GetPathDistance(int32_t a, int32_t b) {
  const Graph& g = graph();
  if (!g.in_range(a) || !g.in_range(b)) return static_cast<float>(kDijkstraUnreachable);
  if (a == b) return 0.0f;
  if (WallsActive()) return static_cast<float>(dijkstra.Distance(a, b));
  if (MatrixUsable()) {
    const int32_t n = matrix.nodeCount;
    if (a >= n || b >= n) return static_cast<float>(kMatrixUnreachable);
    return static_cast<float>(matrix.entries[static_cast<size_t>(a) * n + b] >> 16);
  }
  if (ConVarValueOr("path_dijkstra_simple_distance", 1.0f) > 0.0f) {
    const float dx = g.node(a).origin.x - g.node(b).origin.x, dy = g.node(a).origin.y - g.node(b).origin.y;
    return std::sqrt(dx * dx + dy * dy);
  }
  return static_cast<float>(dijkstra.Distance(a, b));
}

}  // namespace bot
