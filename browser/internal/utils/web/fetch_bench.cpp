// A 6 MiB answer against the 5 MiB default limit: how much memory the fetch
// takes, and how long it runs on loopback.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "internal/utils/web/fake_http.h"
#include "internal/utils/web/web.h"

namespace {

constexpr size_t kBody = 6u << 20;

long maxRSSKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// "/big" announces its length, "/stream" does not.
void serveSixMiB(const web::fake::Request& q, web::fake::Conn& c) {
  if (q.target == "/small") return web::fake::Respond(c, 200, "ok");
  web::fake::RespondHead(c, 200, q.target == "/big" ? static_cast<long long>(kBody) : -1);
  const std::string block(64 * 1024, 'x');
  for (size_t sent = 0; sent < kBody; sent += block.size())
    if (!c.Write(block)) return;
}

void BM_FetchOverLimit(benchmark::State& state) {
  web::fake::HttpServer srv(serveSixMiB);
  const std::string url = srv.URL(state.range(0) ? "/big" : "/stream");
  // Library and thread start-up first, on a small answer; the peak only
  // grows, so the first large fetch alone tells the growth.
  web::FetchURL({}, "GET", srv.URL("/small"), std::nullopt, {}, 0);
  const long before = maxRSSKiB();
  size_t kept = 0;
  {
    web::Response r = web::FetchURL({}, "GET", url, std::nullopt, {}, 0);
    kept = r.Body.capacity();
  }
  const long growth = maxRSSKiB() - before;
  for (auto _ : state) {
    web::Response r = web::FetchURL({}, "GET", url, std::nullopt, {}, 0);
    benchmark::DoNotOptimize(r.Body.data());
  }
  state.counters["peak_rss_growth_MiB"] = static_cast<double>(growth) / 1024.0;
  state.counters["body_capacity_MiB"] = static_cast<double>(kept) / (1024.0 * 1024.0);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(web::kDefaultBodyLimit));
}
// Argument 1: the length is announced; 0: the body ends at the close.
BENCHMARK(BM_FetchOverLimit)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_FetchOverLimit)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
