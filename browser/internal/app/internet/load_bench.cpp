// Internet page costs: a 10,000-address master list to the first rows drawn,
// the sort-rank fetch overlapping the master query, and the memory a load
// leaves behind once its records are dropped.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <fstream>
#include <map>
#include <thread>

#include "internal/a2s/fake_server.h"
#include "internal/app/internet/internet.h"
#include "internal/app/tab/test_support.h"
#include "internal/app/ui/canvas.h"
#include "internal/app/ui/run.h"
#include "internal/config/store/store.h"
#include "internal/config/store/test_support.h"
#include "internal/utils/scrub.h"
#include "internal/utils/web/fake_http.h"

namespace {

using namespace std::chrono_literals;
using a2s::fake::Bytes;
using a2s::fake::FakeServer;
using Clock = std::chrono::steady_clock;

class QuietHost : public tab::testing::FakeHost {
 public:
  void SetStatus(const std::string&) override {}
  void SelectionChanged() override {}
};

// A paged master of n public-looking addresses, 1000 records a page; each
// page answers after delay.
class Master {
 public:
  Master(int n, std::chrono::milliseconds delay) {
    std::vector<std::pair<uint32_t, uint16_t>> recs;
    for (int i = 0; i < n; ++i) recs.push_back({0x0B000000u + static_cast<uint32_t>(i) * 7, 27015});
    std::string seed = "0.0.0.0:0";
    for (size_t at = 0; at < recs.size(); at += 1000) {
      Bytes page = {0xFF, 0xFF, 0xFF, 0xFF, 0x66, 0x0A};
      size_t end = std::min(recs.size(), at + 1000);
      for (size_t i = at; i < end; ++i) {
        auto [ip, port] = recs[i];
        page.insert(page.end(),
                    {static_cast<uint8_t>(ip >> 24), static_cast<uint8_t>(ip >> 16), static_cast<uint8_t>(ip >> 8),
                     static_cast<uint8_t>(ip), static_cast<uint8_t>(port >> 8), static_cast<uint8_t>(port)});
      }
      if (end == recs.size()) page.insert(page.end(), {0, 0, 0, 0, 0, 0});
      pages_[seed] = page;
      auto [ip, port] = recs[end - 1];
      seed = std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 255) + "." + std::to_string((ip >> 8) & 255) +
             "." + std::to_string(ip & 255) + ":" + std::to_string(port);
    }
    server_ = std::make_unique<FakeServer>([this, delay](const Bytes& req, int) {
      std::string s(req.begin() + 2, std::find(req.begin() + 2, req.end(), 0));
      auto it = pages_.find(s);
      if (it == pages_.end()) return FakeServer::Reply();
      return FakeServer::Reply().Send(it->second, std::chrono::duration_cast<std::chrono::microseconds>(delay));
    });
  }
  std::string Address() const { return "127.0.0.1:" + std::to_string(server_->Port()); }

 private:
  std::map<std::string, Bytes> pages_;
  std::unique_ptr<FakeServer> server_;
};

queue::List listOf(const std::string& a) {
  queue::List l;
  l.add(a, "");
  return l;
}

// Only the master (and the sort list when given); no reports.
internet::Sources sourcesOf(const Master& master, const std::string& sortUrl = "") {
  internet::Sources src;
  src.Masters = listOf(master.Address());
  src.SortUrls = sortUrl.empty() ? queue::List{} : listOf(sortUrl);
  src.MetricsUrls = {};
  return src;
}

struct Env {
  Env() {
    store::SetBaseDir(dir.path());
    i18n::SetLanguage("en");
    host->setCurrent("internet");
    host->cfg.CacheServers = "none";
  }
  store::testing::TempDir dir;
  std::shared_ptr<QuietHost> host = std::make_shared<QuietHost>();
  std::shared_ptr<std::shared_mutex> mu = std::make_shared<std::shared_mutex>();
};

long residentKiB() {
  std::ifstream f("/proc/self/statm");
  long size = 0, resident = 0;
  f >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// From the load's start to the first frame that draws the rows.
void BM_MasterListToFirstRows(benchmark::State& state) {
  Env env;
  Master master(10000, 0ms);
  auto page = internet::New(env.host, env.mu, sourcesOf(master));
  ui::BindUIThread();
  ui::Canvas canvas(ImVec2(1000, 600));
  env.host->canvas = &canvas;
  ui::WidgetPtr view = page->Base().Build();
  // Unqueried rows pass: the first rows show before any answer.
  page->Base().setFilters(tab::filterState{"", 0, "", false, false, false, false, false});
  canvas.SetContent([&] { view->Draw(ImVec2(0, 0), canvas.Size()); });
  ui::FrameInput first;
  canvas.Frame(&first);
  size_t rows = 0;
  for (auto _ : state) {
    internet::loadState st;
    auto [records, ok] = page->load(utils::NewStop(), st);
    page->Base().SetServers(std::move(records));
    page->Base().ApplyFilters();
    ui::FrameInput in;
    canvas.Frame(&in);
    rows = page->Base().Rows().size();
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_MasterListToFirstRows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Master and sort list each answer after 200 ms (the list then fails, so the
// process-wide rank cache never keeps it): the load takes about the longer
// of the two, not their sum.
void BM_RankFetchOverlap(benchmark::State& state) {
  const bool masterSlow = state.range(0) & 1, sortSlow = state.range(0) & 2;
  Env env;
  Master master(100, masterSlow ? 200ms : 0ms);
  web::fake::HttpServer sort([&](const web::fake::Request&, web::fake::Conn& c) {
    if (sortSlow) c.Sleep(200ms);
    web::fake::Respond(c, 404, "");
  });
  auto page = internet::New(env.host, env.mu, sourcesOf(master, sort.URL("/sort.txt")));
  for (auto _ : state) {
    internet::loadState st;
    auto got = page->load(utils::NewStop(), st);
    benchmark::DoNotOptimize(got);
  }
  state.SetLabel(std::string(masterSlow ? "master 200ms" : "master 0ms") + (sortSlow ? ", sort 200ms" : ", sort 0ms"));
  std::this_thread::sleep_for(300ms);  // the last fetch's threads wind down
}
BENCHMARK(BM_RankFetchOverlap)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Resident memory before a 10,000-address load, with its rows held, and after
// the rows are dropped and the free memory returned.
void BM_MemoryAfterScrub(benchmark::State& state) {
  Env env;
  Master master(10000, 0ms);
  auto page = internet::New(env.host, env.mu, sourcesOf(master));
  long before = 0, held = 0, after = 0;
  for (auto _ : state) {
    utils::Scrub();
    before = residentKiB();
    internet::loadState st;
    auto [records, ok] = page->load(utils::NewStop(), st);
    page->Base().SetServers(std::move(records));
    page->Base().ApplyFiltersQuiet();
    held = residentKiB();
    page->Base().ClearData();
    st = {};
    utils::Scrub();
    after = residentKiB();
  }
  state.counters["before_KiB"] = static_cast<double>(before);
  state.counters["held_KiB"] = static_cast<double>(held);
  state.counters["after_KiB"] = static_cast<double>(after);
}
BENCHMARK(BM_MemoryAfterScrub)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
