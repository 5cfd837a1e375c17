// Server table costs: a filter-and-sort pass over 20,000 servers, a frame of
// a 20,000-row table (headless, and in a window when there is a display),
// and how long one answer's write holds the shared data lock during a scan.
#include <benchmark/benchmark.h>

#include <GLFW/glfw3.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>

#include "internal/a2s/fake_farm.h"
#include "internal/app/tab/test_support.h"
#include "internal/app/ui/canvas.h"
#include "internal/app/ui/fonts.h"
#include "internal/app/ui/glyphs.h"
#include "internal/app/ui/window.h"

namespace {

using Clock = std::chrono::steady_clock;

// A host that keeps nothing, so that long runs stay flat.
class QuietHost : public tab::testing::FakeHost {
 public:
  void SetStatus(const std::string&) override {}
  void SelectionChanged() override {}
  void SaveSort(const std::string&, const std::string&, bool) override {}
};

// Names as real lists mix them: tags, words in any order and case, numbers,
// a share of Cyrillic, and runs that share a long prefix.
std::string nameOf(int i, int n) {
  static const char* tags[] = {"[EU] ", "[RU] ", "", "#1 ", "[US] ", "", "|DM| ", "[PRO] "};
  static const char* words[] = {"Dust",    "public", "Moscow",
                                "Classic", "ZOMBIE", "Pro",
                                "fun",     "Arena",  "\xD0\xA1\xD0\xB5\xD1\x80\xD0\xB2\xD0\xB5\xD1\x80",
                                "Only",    "24/7",   "Warmup"};
  unsigned h = static_cast<unsigned>(i) * 2654435761u;
  if (i % 8 == 0) return "Dunmark Public Server #" + std::to_string((i * 7919) % n);
  std::string s = tags[h % 8];
  for (int w = 0; w < 3; ++w) {
    s += words[(h >> (4 * w + 3)) % 12];
    s += ' ';
  }
  return s + std::to_string(h % 1000);
}

tab::ServerList makeServers(int n) {
  const char* maps[] = {"de_dust2", "de_inferno", "cs_office", "de_nuke", "de_train", "cs_assault", "de_aztec"};
  tab::ServerList out;
  out.reserve(n);
  for (int i = 0; i < n; ++i) {
    auto s = std::make_shared<model::GameServer>();
    s->IP = "10." + std::to_string(i / 65536) + "." + std::to_string(i / 256 % 256) + "." + std::to_string(i % 256);
    s->Port = 27015;
    s->DisplayAddress = s->IP + ":27015";
    s->Name = nameOf(i, n);
    s->GameName = "Dunmark";
    s->MapName = maps[i % 7];
    s->Players = (i * 13) % 33;
    s->MaxPlayers = 32;
    s->Ping = 10 + (i * 37) % 190;
    s->Queried = true;
    s->Alive = i % 17 != 0;
    s->HasPassword = i % 11 == 0;
    out.push_back(std::move(s));
  }
  return out;
}

struct Table {
  explicit Table(int n) {
    i18n::SetLanguage("en");
    ui::BindUIThread();
    host = std::make_shared<QuietHost>();
    t = tab::New(host, std::make_shared<std::shared_mutex>(),
                 tab::Spec{.Name = "internet", .Columns = tab::DefaultColumns});
    t->SetServers(makeServers(n));
  }
  std::shared_ptr<QuietHost> host;
  std::shared_ptr<tab::Tab> t;
};

// One pass as the refresh ticker runs it: filter with the default checks,
// sort, publish, post the view step.
void BM_FilterSortPass(benchmark::State& state, const char* column, const char* search) {
  Table tb(static_cast<int>(state.range(0)));
  tb.t->SortByColumn(column);
  tab::filterState f;
  f.search = search;
  tb.t->setFilters(f);
  for (auto _ : state) {
    tb.t->ApplyFilters();
    ui::DrainPosted();
  }
  state.counters["rows"] = static_cast<double>(tb.t->Rows().size());
}
BENCHMARK_CAPTURE(BM_FilterSortPass, name, "name", "")->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FilterSortPass, players, "players", "")->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FilterSortPass, name_search, "name", "server #1")->Arg(20000)->Unit(benchmark::kMillisecond);

// A whole frame of the table's view on a headless canvas.
void BM_TableFrameHeadless(benchmark::State& state) {
  ui::LoadGlyphs({ui::ToolkitFontFile(ui::FontStyle::Regular)}, false);
  Table tb(static_cast<int>(state.range(0)));
  ui::Canvas canvas(ImVec2(1280, 720));
  ui::WidgetPtr view = tb.t->Build();
  canvas.SetContent([&] { view->Draw(ImVec2(0, 0), canvas.Size()); });
  tb.t->ApplyFilters();
  ui::FrameInput in;
  in.mouse = ImVec2(400, 300);
  for (int i = 0; i < 4; ++i) canvas.Frame(&in);
  for (auto _ : state) canvas.Frame(&in);
  state.counters["rowWidgets"] = static_cast<double>(tb.t->rowWidgets().size());
}
BENCHMARK(BM_TableFrameHeadless)->Arg(20)->Arg(20000)->Unit(benchmark::kMillisecond);

// The same in a real window under software GL, presented each iteration.
void BM_TableFrameWindow(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no display");
    return;
  }
  ui::LoadGlyphs({ui::ToolkitFontFile(ui::FontStyle::Regular)}, false);
  std::string err;
  auto win = ui::Window::Create(ui::WindowOptions{"bench", 1280, 720, 0, 0, true}, &err);
  if (!win) {
    state.SkipWithError(err.c_str());
    return;
  }
  glfwSwapInterval(0);
  Table tb(static_cast<int>(state.range(0)));
  tb.host->canvas = &win->GetCanvas();
  ui::WidgetPtr view = tb.t->Build();
  win->GetCanvas().SetContent([&] { view->Draw(ImVec2(0, 0), win->GetCanvas().Size()); });
  tb.t->ApplyFilters();
  for (int i = 0; i < 4; ++i) win->RenderFrame();
  for (auto _ : state) win->RenderFrame();
}
BENCHMARK(BM_TableFrameWindow)->Arg(20)->Arg(20000)->Unit(benchmark::kMillisecond);

// A scan of a loopback farm while a probe keeps taking the read side: the
// longest wait of the probe bounds how long any writer (an answer's write
// or a pass's publication) held the lock.
void BM_ScanLockHold(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  a2s::fake::FakeFarm farm(n, [](int i) {
    a2s::fake::Behaviour b;
    b.delay = std::chrono::microseconds(200 * (i % 50));
    b.info.name = "Farm server " + std::to_string(i);
    return b;
  });
  double worstUs = 0;
  std::vector<double> waits;
  for (auto _ : state) {
    Table tb(0);
    tb.host->cfg.ConcurrentLoads = 200;
    tb.host->cfg.ScanRefreshMs = 100;
    tab::Source src;
    src.Load = [&](const utils::Stop&) {
      tab::ServerList out;
      for (int i = 0; i < n; ++i) {
        auto s = std::make_shared<model::GameServer>();
        s->IP = "127.0.0.1";
        s->Port = farm.Port(i);
        s->DisplayAddress = farm.Address(i);
        out.push_back(s);
      }
      return std::make_pair(out, true);
    };
    std::atomic<bool> done{false};
    std::thread probe([&] {
      while (!done.load()) {
        auto t0 = Clock::now();
        tb.t->rlock([] {});
        waits.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        std::this_thread::yield();
      }
    });
    tb.t->Scan(src);
    done = true;
    probe.join();
    ui::DropPosted();
  }
  std::sort(waits.begin(), waits.end());
  if (!waits.empty()) {
    worstUs = waits.back();
    state.counters["wait_p50_us"] = waits[waits.size() / 2];
    state.counters["wait_p999_us"] = waits[waits.size() * 999 / 1000];
    state.counters["wait_max_us"] = worstUs;
  }
}
BENCHMARK(BM_ScanLockHold)->Arg(2000)->Iterations(3)->Unit(benchmark::kMillisecond);

// The write itself: one answer copied into its record under the write side.
void BM_AnswerWrite(benchmark::State& state) {
  std::shared_mutex mu;
  auto rec = std::make_shared<model::GameServer>();
  a2s::Info info;
  info.Name = "Dunmark Public Server #1234 | FastDL";
  info.MapName = "de_dust2";
  info.Game = "Dunmark";
  info.Players = 12;
  info.MaxPlayers = 32;
  double worst = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    {
      std::unique_lock<std::shared_mutex> l(mu);
      rec->Queried = true;
      rec->Name = info.Name;
      rec->MapName = info.MapName;
      rec->GameName = info.Game;
      rec->Players = info.Players;
      rec->MaxPlayers = info.MaxPlayers;
      rec->Ping = info.Ping;
      rec->HasPassword = info.HasPassword;
      rec->Alive = true;
    }
    worst = std::max(worst, std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  state.counters["max_us"] = worst;
}
BENCHMARK(BM_AnswerWrite);

}  // namespace
