// Which records pass the filters, the counts line, the selection across
// passes and the rule that the newest pass wins, without a view.
#include <gtest/gtest.h>

#include <thread>

#include "internal/app/tab/test_support.h"

namespace tab {
namespace {

using testing::addresses;
using testing::Fixture;
using testing::server;

// Gives each field the value match() ignores: empty strings, a limit of 0 and flags that are off.
// The values are positional, so a field added to or moved in filterState has to be followed here.
filterState none() { return filterState{"", 0, "", false, false, false, false, false}; }

TEST(Filter, MatchRules) {
  struct Case {
    const char* what;
    std::function<void(filterState&)> filter;
    std::function<void(model::GameServer&)> edit;
    bool want;
  };
  // Each row changes one filter setting and then the record. The edits set just what the row
  // needs, so the remaining values come from the common record built in the loop below.
  const std::vector<Case> cases = {
      {"no filter", [](auto&) {}, [](auto&) {}, true},
      {"search in name, any case", [](auto& f) { f.search = "de"; }, [](auto& s) { s.Name = "Best DE server"; }, true},
      {"search in address", [](auto& f) { f.search = "de"; },
       [](auto& s) {
         s.Name = "x";
         s.DisplayAddress = "de.example.org:27015";
       },
       true},
      {"search in game", [](auto& f) { f.search = "de"; },
       [](auto& s) {
         s.Name = "x";
         s.GameName = "DeathMatch";
       },
       true},
      {"search not in map alone", [](auto& f) { f.search = "de"; },
       [](auto& s) {
         // Name, address and game hold no "de", which leaves the map as the only text with it. The
         // map answers to mapFilter alone.
         s.Name = "x";
         s.GameName = "g";
         s.MapName = "de_dust2";
       },
       false},
      {"search on raw text", [](auto& f) { f.search = "a  b"; }, [](auto& s) { s.Name = "A  B"; }, true},
      {"map filter", [](auto& f) { f.mapFilter = "nuke"; }, [](auto& s) { s.MapName = "de_NUKE"; }, true},
      {"map filter misses", [](auto& f) { f.mapFilter = "nuke"; }, [](auto& s) { s.MapName = "de_dust2"; }, false},
      {"latency at the limit", [](auto& f) { f.maxPing = 50; }, [](auto& s) { s.Ping = 50; }, true},
      {"latency above", [](auto& f) { f.maxPing = 50; }, [](auto& s) { s.Ping = 51; }, false},
      {"latency hides unqueried", [](auto& f) { f.maxPing = 200; },
       [](auto& s) {
         // A ping of 0 would pass the limit of 200, so it is the Queried test that hides this
         // record.
         s.Queried = false;
         s.Ping = 0;
       },
       false},
      {"latency keeps never answered", [](auto& f) { f.maxPing = 15; },
       [](auto& s) {
         // Still marked as queried, and 0 is within 15, so the latency limit lets it through.
         // Hiding silent servers is left to onlyResponding.
         s.Alive = false;
         s.Ping = 0;
       },
       true},
      {"not empty", [](auto& f) { f.notEmpty = true; }, [](auto& s) { s.Players = 0; }, false},
      {"not full hides full", [](auto& f) { f.notFull = true; },
       [](auto& s) {
         s.Players = 16;
         s.MaxPlayers = 16;
       },
       false},
      {"not full keeps max 0", [](auto& f) { f.notFull = true; },
       [](auto& s) {
         // 9 >= 0 would count as full. The MaxPlayers > 0 guard in match() keeps servers that
         // report no maximum.
         s.Players = 9;
         s.MaxPlayers = 0;
       },
       true},
      {"no password", [](auto& f) { f.noPassword = true; }, [](auto& s) { s.HasPassword = true; }, false},
      {"responding", [](auto& f) { f.onlyResponding = true; }, [](auto& s) { s.Alive = false; }, false},
      {"responding hides unqueried", [](auto& f) { f.onlyResponding = true; },
       [](auto& s) {
         s.Queried = false;
         s.Alive = false;
       },
       false},
      {"real slots 32/32", [](auto& f) { f.onlyRealSlots = true; },
       [](auto& s) {
         s.Players = 32;
         s.MaxPlayers = 32;
       },
       true},
      {"real slots 33 players", [](auto& f) { f.onlyRealSlots = true; },
       [](auto& s) {
         // Either count above 32 is enough to hide a record, so this row and the next each push
         // one of them to 33.
         s.Players = 33;
         s.MaxPlayers = 32;
       },
       false},
      {"real slots max 33", [](auto& f) { f.onlyRealSlots = true; },
       [](auto& s) {
         s.Players = 1;
         s.MaxPlayers = 33;
       },
       false},
  };
  for (const auto& c : cases) {
    filterState f = none();
    c.filter(f);
    // A fresh copy for each row, so an edit cannot leak into the next one.
    model::GameServer s = *server("10.0.0.1:27015", "name", 3, 16, 30);
    c.edit(s);
    EXPECT_EQ(f.match(s), c.want) << c.what;
  }
}

TEST(Filter, CountsLineAndEmptyText) {
  Fixture f(Spec{.Name = "history", .EmptyStatusKey = "label_history_empty", .Columns = HistoryColumns});
  // No servers have been set, so the total is 0 and the text of EmptyStatusKey replaces the
  // counts.
  f.t->ApplyFilters();
  EXPECT_EQ(f.host->lastStatus(), "History is empty");

  // With the filters below, the first record fails notEmpty but still counts as online, the second
  // and fourth fail onlyResponding, and the third passes: 1 shown, 2 online, 4 in all.
  auto hiddenButAnswering = server("10.0.0.1:1", "a", 0);
  auto silent = server("10.0.0.2:1", "b", 4, 16, 30, false);
  auto shown = server("10.0.0.3:1", "c", 4);
  auto unqueried = server("10.0.0.4:1", "d", 4);
  unqueried->Queried = false;
  unqueried->Alive = false;
  f.t->SetServers({hiddenButAnswering, silent, shown, unqueried});
  filterState st = none();
  st.notEmpty = true;
  st.onlyResponding = true;
  f.t->setFilters(st);
  f.t->ApplyFilters();
  EXPECT_EQ(f.host->lastStatus(), "Show: 1 | Online: 2 | All: 4") << "the online count includes hidden servers";

  // Only the shown count drops to 0, because viewLocked() counts answering servers before it asks
  // match().
  st.search = "nothing matches";
  f.t->setFilters(st);
  f.t->ApplyFilters();
  EXPECT_EQ(f.host->lastStatus(), "Show: 0 | Online: 2 | All: 4");

  // Quiet passes and passes of a page not shown leave the status alone.
  size_t n = f.host->get(f.host->statuses).size();
  f.t->ApplyFiltersQuiet();
  // Another page becomes the current one, so the next pass, though not quiet, is stopped by
  // isCurrent() before it sets a status.
  f.host->setCurrent("internet");
  f.t->ApplyFilters();
  EXPECT_EQ(f.host->get(f.host->statuses).size(), n);
}

// Holds the table's next pass after it has computed its rows, until
// released; the test runs other passes meanwhile.
struct HeldPass {
  // A pass takes its number by adding one to the counter, so this predicts the next one. Nothing
  // else may advance the counter before the pass to be held starts.
  explicit HeldPass(Tab& t) : first(t.filterSeq() + 1) {
    // applyFilters() calls this hook between its read lock and its write lock, so a held pass
    // blocks nobody. The hook keeps a pointer to this object, so no pass may run on the tab after
    // it is gone.
    t.beforePublish = [this](uint64_t seq) {
      if (seq != first) return;
      computed.open();
      released.wait();
    };
  }
  uint64_t first;
  testing::Gate computed, released;
};

TEST(Filter, NewestPassWins) {
  Fixture f;
  f.t->SetServers({server("10.0.0.1:1", "alpha"), server("10.0.0.2:1", "bravo")});
  filterState st = none();
  st.search = "alpha";
  f.t->setFilters(st);

  HeldPass held(*f.t);
  std::thread older([&] { f.t->ApplyFilters(); });
  // Wait until the older pass has its number and its "alpha" rows. Otherwise the pass below could
  // draw the held number itself and block this thread for good.
  ASSERT_TRUE(held.computed.wait());
  st.search = "bravo";
  f.t->setFilters(st);
  f.t->ApplyFilters();
  EXPECT_EQ(addresses(f.t->Rows()), std::vector<std::string>{"10.0.0.2:1"});
  held.released.open();
  older.join();
  EXPECT_EQ(addresses(f.t->Rows()), std::vector<std::string>{"10.0.0.2:1"}) << "the older pass gave way";
  // A single status: the older pass returns before SetStatus() once it finds a newer number.
  EXPECT_EQ(f.host->get(f.host->statuses), std::vector<std::string>{"Show: 1 | Online: 2 | All: 2"});
}

TEST(Filter, SortStartedDuringAPassWins) {
  Fixture f;
  f.t->SetServers({server("10.0.0.2:1", "bravo"), server("10.0.0.1:1", "alpha")});
  // No sort is set yet, so the held rows stay in list order, bravo first. Publishing them late
  // would undo the sort made meanwhile.
  HeldPass held(*f.t);
  std::thread pass([&] { f.t->ApplyFilters(); });
  ASSERT_TRUE(held.computed.wait());
  f.t->SortByColumn("name");
  held.released.open();
  pass.join();
  EXPECT_EQ(addresses(f.t->Rows()), (std::vector<std::string>{"10.0.0.1:1", "10.0.0.2:1"}));
}

TEST(Filter, ManyConcurrentPassesSettleOnTheLastFilters) {
  Fixture f;
  ServerList list;
  // Matching is by containment, so the results differ in size: "srv0" finds 1 record, while "srv1"
  // finds srv1, srv10 to srv19 and srv100 to srv199, 111 in all.
  for (int i = 0; i < 500; ++i) list.push_back(server("10.0.1." + std::to_string(i) + ":1", "srv" + std::to_string(i)));
  f.t->SetServers(list);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] {
      for (int k = 0; k < 20; ++k) {
        filterState st = none();
        st.search = "srv" + std::to_string(i);
        // Storing the filters and running the pass are separate locked steps, so a pass may well
        // use another thread's filters. That is why any of the eight results is accepted.
        f.t->setFilters(st);
        f.t->ApplyFilters();
      }
    });
  for (auto& t : threads) t.join();
  // Whatever pass won, its rows are one filter's whole result, never a mix.
  ServerList rows = f.t->Rows();
  bool whole = false;
  for (int i = 0; i < 8 && !whole; ++i) {
    filterState st = none();
    st.search = "srv" + std::to_string(i);
    ServerList want;
    for (const auto& s : list)
      if (st.match(*s)) want.push_back(s);
    // Compares the records as pointers and in list order, which holds because no sort is set.
    whole = rows == want;
  }
  EXPECT_TRUE(whole);
}

}  // namespace
}  // namespace tab
