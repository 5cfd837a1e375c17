// The column table's texts and orders, the stable sort and the sort state
// of a table, without a view.
#include <gtest/gtest.h>

#include <ctime>
#include <random>

#include "internal/a2s/resolver.h"
#include "internal/app/tab/columns.h"
#include "internal/app/tab/test_support.h"

namespace tab {
namespace {

using testing::addresses;
using testing::FakeHost;
using testing::Fixture;
using testing::server;

// A moment given in local time as "YYYY-MM-DD HH:MM:SS".
std::chrono::system_clock::time_point localTime(const char* text) {
  // Zeroed first, as strptime sets just the fields its format names.
  std::tm tm{};
  strptime(text, "%Y-%m-%d %H:%M:%S", &tm);
  // Lets mktime work out whether daylight saving applied on that date, so the same wall-clock time
  // comes back when it is formatted locally.
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

TEST(Columns, CellTexts) {
  // The yes, no and loading symbols and the date format are translations, so the expected texts
  // hold for English alone.
  i18n::SetLanguage("en");
  struct Case {
    const char* key;
    std::function<void(model::GameServer&)> edit;
    std::string want;
  };
  // A name that cleans to nothing falls back to the address, and an IPv6 address is put in
  // brackets before the port. In the latency rows Queried decides on the loading sign: a server
  // that is not alive but has a ping of 42 still shows 42.
  const std::vector<Case> cases = {
      {"name", [](auto& s) { s.Name = "  Dust only  "; }, "Dust only"},
      {"name", [](auto& s) { s.Name = "\xE2\x80\x8B "; }, "10.0.0.1:27015"},
      {"address",
       [](auto& s) {
         s.DisplayAddress = "";
         s.IP = "::1";
       },
       "[::1]:27015"},
      {"game", [](auto& s) { s.GameName = "Dunmark\t 1.6"; }, "Dunmark 1.6"},
      {"map", [](auto& s) { s.MapName = " de_nuke "; }, "de_nuke"},
      {"lastvisit", [](auto&) {}, "-"},
      {"lastvisit", [](auto& s) { s.LastVisit = localTime("2024-03-04 05:06:07"); }, "03/04/2024 05:06:07"},
      {"players",
       [](auto& s) {
         s.Players = 3;
         s.MaxPlayers = 16;
       },
       "3/16"},
      {"password", [](auto& s) { s.HasPassword = true; }, "+"},
      {"password", [](auto&) {}, "-"},
      {"latency", [](auto& s) { s.Queried = false; }, "..."},
      {"latency",
       [](auto& s) {
         s.Ping = 42;
         s.Alive = false;
       },
       "42"},
      {"rating", [](auto&) {}, "-"},
      {"rating", [](auto& s) { s.RatingScore = 1234; }, "1234"},
      {"unknown", [](auto&) {}, ""},
  };
  for (const auto& c : cases) {
    // A fresh copy for each row, so that one row's edit cannot leak into the next.
    model::GameServer s = *server("10.0.0.1:27015", "");
    c.edit(s);
    EXPECT_EQ(cellText(c.key, s), c.want) << c.key << " -> " << c.want;
  }
}

TEST(Columns, HeadersWidthsAndDirections) {
  i18n::SetLanguage("en");
  EXPECT_EQ(headerText("name"), "Server");
  EXPECT_EQ(headerText("latency"), "Ping");
  EXPECT_EQ(headerText("rating"), "Rating score");
  EXPECT_EQ(headerText("nosuch"), "nosuch");

  // No Widths here, so the column table's defaults apply. The compact page brings its own map, and
  // "nosuch", found in neither place, gets 100.
  Spec plain{.Name = "internet", .Columns = DefaultColumns};
  Spec compact{.Name = "history", .Columns = HistoryColumns, .Widths = CompactWidths()};
  EXPECT_EQ(columnWidth(plain, "name"), 320);
  EXPECT_EQ(columnWidth(plain, "latency"), 90);
  EXPECT_EQ(columnWidth(compact, "name"), 250);
  EXPECT_EQ(columnWidth(compact, "lastvisit"), 150);
  EXPECT_EQ(columnWidth(compact, "nosuch"), 100);
  // One entry for each row of the column table, so a new column has to be counted here too.
  EXPECT_EQ(CompactWidths().size(), 9u);

  // The stored descending flag and the reversal convert both ways.
  struct Case {
    // The two players rows undo each other, which is what lets one function serve both directions.
    // An unknown column passes the flag through unchanged.
    const char* key;
    bool in, out;
  };
  for (const Case& c : std::vector<Case>{{"players", false, true},
                                         {"players", true, false},
                                         {"lastvisit", false, true},
                                         {"rating", false, true},
                                         {"name", false, false},
                                         {"name", true, true},
                                         {"latency", true, true},
                                         {"nosuch", true, true},
                                         {"nosuch", false, false}})
    EXPECT_EQ(flipDesc(c.key, c.in), c.out) << c.key << " " << c.in;
}

TEST(Columns, NaturalOrdersAndStableTies) {
  // The records are built to tie: a, c and d have 5 players, b and d share ping 20 and rating 30,
  // and c and d have no visit. Any order that breaks the input order a, b, c, d within a tie shows
  // up.
  auto a = server("10.0.0.3:27015", "bravo", 5, 16, 80);
  auto b = server("10.0.0.1:27015", "Alpha", 9, 16, 20);
  auto c = server("10.0.0.2:27015", "", 5, 16, 50);  // shown by its address
  auto d = server("10.0.0.4:27015", "charlie", 5, 16, 20);
  a->HasPassword = true;
  a->RatingScore = 10;
  b->RatingScore = 30;
  d->RatingScore = 30;
  a->LastVisit = localTime("2024-01-01 00:00:00");
  b->LastVisit = localTime("2024-06-01 00:00:00");
  a->MapName = "de_Nuke";
  b->MapName = "cs_office";
  c->GameName = "zeta";
  d->GameName = "Alpha game";
  const ServerList input{a, b, c, d};

  struct Case {
    const char* key;
    bool reversed;
    std::vector<std::string> want;
  };
  // A reversed list is not the mirror image of the natural one: by latency both directions keep b
  // before d, the pair with ping 20. By name c comes first, because its raw name is empty even
  // though its cell shows an address. By last visit, c and d have the key 0 and the visited ones a
  // negative key, so the unvisited come last.
  const std::vector<Case> cases = {
      {"name", false, {"10.0.0.2:27015", "10.0.0.1:27015", "10.0.0.3:27015", "10.0.0.4:27015"}},
      {"name", true, {"10.0.0.4:27015", "10.0.0.3:27015", "10.0.0.1:27015", "10.0.0.2:27015"}},
      {"address", false, {"10.0.0.1:27015", "10.0.0.2:27015", "10.0.0.3:27015", "10.0.0.4:27015"}},
      // Equal counts keep the input order in both directions.
      {"players", false, {"10.0.0.1:27015", "10.0.0.3:27015", "10.0.0.2:27015", "10.0.0.4:27015"}},
      {"players", true, {"10.0.0.3:27015", "10.0.0.2:27015", "10.0.0.4:27015", "10.0.0.1:27015"}},
      {"latency", false, {"10.0.0.1:27015", "10.0.0.4:27015", "10.0.0.2:27015", "10.0.0.3:27015"}},
      {"latency", true, {"10.0.0.3:27015", "10.0.0.2:27015", "10.0.0.1:27015", "10.0.0.4:27015"}},
      {"password", false, {"10.0.0.1:27015", "10.0.0.2:27015", "10.0.0.4:27015", "10.0.0.3:27015"}},
      {"rating", false, {"10.0.0.1:27015", "10.0.0.4:27015", "10.0.0.3:27015", "10.0.0.2:27015"}},
      {"lastvisit", false, {"10.0.0.1:27015", "10.0.0.3:27015", "10.0.0.2:27015", "10.0.0.4:27015"}},
      {"map", false, {"10.0.0.1:27015", "10.0.0.2:27015", "10.0.0.4:27015", "10.0.0.3:27015"}},
      {"game", false, {"10.0.0.4:27015", "10.0.0.3:27015", "10.0.0.1:27015", "10.0.0.2:27015"}},
      {"nosuch", false, {"10.0.0.3:27015", "10.0.0.1:27015", "10.0.0.2:27015", "10.0.0.4:27015"}},
      {"nosuch", true, {"10.0.0.3:27015", "10.0.0.1:27015", "10.0.0.2:27015", "10.0.0.4:27015"}},
  };
  for (const auto& c : cases) {
    // sortServers works in place, so each case starts from a copy in input order.
    ServerList list = input;
    sortServers(list, c.key, c.reversed);
    EXPECT_EQ(addresses(list), c.want) << c.key << (c.reversed ? " reversed" : "");
  }
}

// The sort against a plain stable sort of the lower-cased texts or the
// numbers, over names built to share long prefixes, differ in case only,
// hold Cyrillic, stray bytes and zero bytes, or be empty.
TEST(Columns, SortMatchesAPlainStableSort) {
  // The long prefix has 24 bytes, more than the 16 held in a sort reference, so names that share
  // it must be settled by the whole text. The zero byte tests the same fallback, as it looks like
  // the padding of a shorter name. It is built with a count because a plain literal would end at
  // the zero.
  const std::vector<std::string> parts = {"a",        "A",       "b",
                                          "server ",  "Server ", "\xD0\x91",
                                          "\xD0\xB1", "\xFF",    std::string(1, '\0'),
                                          "z",        "0",       "[EU] long shared prefix "};
  // A fixed seed makes every run sort the same names. The values are taken with % because the
  // generator's sequence is set by the standard, while the library's distributions may differ.
  std::mt19937 rng(7);
  ServerList input;
  // With 600 records, 5 player counts, 4 pings and 3 ratings there are many ties, which is what
  // puts stability to the test. The addresses stay distinct: i = 599 gives 10.3.2.87.
  for (int i = 0; i < 600; ++i) {
    std::string name;
    int n = static_cast<int>(rng() % 6);
    for (int k = 0; k < n; ++k) name += parts[rng() % parts.size()];
    auto s = server("10.3." + std::to_string(i / 256) + "." + std::to_string(i % 256) + ":1", name,
                    static_cast<int>(rng() % 5), 16, static_cast<int64_t>(rng() % 4));
    // Scores of -1, 0 and 1 put keys on both sides of zero, where a mistake in the sign handling
    // would show. The cast comes before the subtraction, which would otherwise wrap around in
    // unsigned arithmetic.
    s->RatingScore = static_cast<int64_t>(rng() % 3) - 1;
    input.push_back(s);
  }
  auto reference = [](ServerList list,
                      const std::function<bool(const model::GameServer&, const model::GameServer&)>& less,
                      bool reversed) {
    // Swapping the arguments reverses the keys but leaves ties in input order; reversing the
    // sorted list would turn the ties around too.
    std::stable_sort(list.begin(), list.end(),
                     [&](const ServerPtr& a, const ServerPtr& b) { return reversed ? less(*b, *a) : less(*a, *b); });
    return list;
  };
  const std::vector<std::pair<const char*, std::function<bool(const model::GameServer&, const model::GameServer&)>>>
      orders = {
          {"name", [](const auto& a, const auto& b) { return lowerText(a.Name) < lowerText(b.Name); }},
          {"players", [](const auto& a, const auto& b) { return a.Players > b.Players; }},
          {"latency", [](const auto& a, const auto& b) { return a.Ping < b.Ping; }},
          {"rating", [](const auto& a, const auto& b) { return a.RatingScore > b.RatingScore; }},
      };
  // "name" takes the text path of the sort, the other three the numeric one.
  for (const auto& [key, less] : orders)
    for (bool reversed : {false, true}) {
      ServerList got = input;
      sortServers(got, key, reversed);
      // The lists hold pointers, so two records with equal keys in swapped places count as a
      // difference.
      EXPECT_EQ(got, reference(input, less, reversed)) << key << (reversed ? " reversed" : "");
    }
}

TEST(Columns, NamesCompareLowerCasedRawNotCleaned) {
  // Cyrillic capitals lower-case too; a leading space counts (raw name).
  auto a = server("10.0.0.1:1",
                  "\xD0\x91"
                  "eta");                         // Б
  auto b = server("10.0.0.2:1", "\xD0\xB0lpha");  // а
  auto c = server("10.0.0.3:1", " zulu");
  // In lower case a starts with D0 B1 and b with D0 B0, so b comes first. Compared without
  // lower-casing, a would start with D0 91 and win. The space that opens c is 0x20, below both.
  ServerList list{a, b, c};
  sortServers(list, "name", false);
  EXPECT_EQ(addresses(list), (std::vector<std::string>{"10.0.0.3:1", "10.0.0.2:1", "10.0.0.1:1"}));
  EXPECT_EQ(lowerText("\xD0\x91"
                      "AbC"),
            "\xD0\xB1"
            "abc");
  EXPECT_EQ(lowerText("MiXeD"), "mixed");
  // The last byte opens a two-byte character that never comes; it is kept as well, not dropped or
  // replaced.
  EXPECT_EQ(lowerText("\xFF"
                      "AB\xD0"),
            "\xFF"
            "ab\xD0")
      << "bytes that are not UTF-8 stay";
}

// The sort state of a table: taps, the remembered sort and the defaults.
TEST(TableSort, HeaderTapsFlipAndSaveTheDescendingFlag) {
  Fixture f;
  auto few = server("10.0.0.1:1", "a", 1);
  auto many = server("10.0.0.2:1", "b", 9);
  f.t->SetServers({few, many});

  // The first tap gives the natural order, which for players runs from high to low, so the server
  // with 9 is on top. The second tap reverses it.
  f.t->SortByColumn("players");
  EXPECT_EQ(f.t->sortState(), std::make_pair(std::string("players"), false));
  EXPECT_EQ(addresses(f.t->Rows()), (std::vector<std::string>{"10.0.0.2:1", "10.0.0.1:1"}));
  f.t->SortByColumn("players");
  EXPECT_EQ(addresses(f.t->Rows()), (std::vector<std::string>{"10.0.0.1:1", "10.0.0.2:1"}));

  f.t->SortByColumn("name");
  f.t->SortByColumn("address");
  EXPECT_EQ(f.t->sortState(), std::make_pair(std::string("address"), false)) << "a new column starts natural";
  auto sorts = f.host->get(f.host->sorts);
  // Every tap saves once, including the one on "name" that is replaced straight away.
  ASSERT_EQ(sorts.size(), 4u);
  // The table's state holds a reversal, but what is saved is a descending flag. The first tap on
  // players is therefore not reversed and yet saved as true, the second the other way round; for
  // name and address the two agree.
  EXPECT_EQ(sorts[0], std::make_tuple(std::string("internet"), std::string("players"), true));
  EXPECT_EQ(sorts[1], std::make_tuple(std::string("internet"), std::string("players"), false));
  EXPECT_EQ(sorts[2], std::make_tuple(std::string("internet"), std::string("name"), false));
  EXPECT_EQ(sorts[3], std::make_tuple(std::string("internet"), std::string("address"), false));
  EXPECT_TRUE(f.t->userSorted());
}

TEST(TableSort, RememberedSortAppliesOnlyToAShownColumn) {
  struct Case {
    std::vector<std::string> columns;
    std::string stored;
    bool storedDesc;
    std::string wantColumn;
    bool wantRev, wantUser;
  };
  // The stored flag is turned back into a reversal: players stored as not descending is the
  // reverse of its natural order, so wantRev is true. When the stored column cannot be used, the
  // default sort applies and does not count as the user's choice.
  const std::vector<Case> cases = {
      {HistoryColumns, "players", false, "players", true, true},
      {HistoryColumns, "name", true, "name", true, true},
      {HistoryColumns, "rating", true, "lastvisit", false, false},  // not shown here
      {HistoryColumns, "", false, "lastvisit", false, false},
  };
  for (const auto& c : cases) {
    auto host = std::make_shared<FakeHost>();
    // Must be stored before New, because the state is checked right after the table is made.
    host->cfg.SetSort("history", c.stored, c.storedDesc);
    auto t = New(host, std::make_shared<std::shared_mutex>(),
                 Spec{.Name = "history", .Columns = c.columns, .DefaultSort = "lastvisit"});
    EXPECT_EQ(t->sortState(), std::make_pair(c.wantColumn, c.wantRev)) << c.stored;
    EXPECT_EQ(t->userSorted(), c.wantUser) << c.stored;
  }
}

TEST(TableSort, DefaultSortGivesWayToTheUserUntilReset) {
  Fixture f(Spec{.Name = "history", .Columns = HistoryColumns, .DefaultSort = "lastvisit"});
  f.t->SortByColumn("name");
  // The new default is held back while the user's own sort is in force.
  f.t->SetDefaultSort("lastvisit");
  EXPECT_EQ(f.t->sortState().first, "name");
  f.t->ResetSort();
  EXPECT_EQ(f.t->sortState(), std::make_pair(std::string("lastvisit"), false));
  EXPECT_FALSE(f.t->userSorted());
  // After the reset no user sort is in the way, so this default takes effect at once.
  f.t->SetDefaultSort("players");
  EXPECT_EQ(f.t->sortState().first, "players");
  // The reset saves an empty column, which clears the remembered sort. It is still the last entry,
  // so setting a default saves nothing.
  EXPECT_EQ(f.host->get(f.host->sorts).back(), std::make_tuple(std::string("history"), std::string(""), false));
}

TEST(TableSort, ResetWithoutDefaultShowsSourceOrder) {
  Fixture f;
  // Sorting by name or by address would both give 1, 5, 9, so the source order 9, 1, 5 cannot come
  // about by chance after the reset.
  f.t->SetServers({server("10.0.0.9:1", "z"), server("10.0.0.1:1", "a"), server("10.0.0.5:1", "m")});
  f.t->SortByColumn("name");
  EXPECT_EQ(addresses(f.t->Rows()), (std::vector<std::string>{"10.0.0.1:1", "10.0.0.5:1", "10.0.0.9:1"}));
  f.t->ResetSort();
  EXPECT_EQ(addresses(f.t->Rows()), (std::vector<std::string>{"10.0.0.9:1", "10.0.0.1:1", "10.0.0.5:1"}));
  EXPECT_EQ(f.t->sortState().first, "");
}

TEST(TableData, LookupIsExactAndSnapshotsAreCopies) {
  Fixture f;
  // Both entries can mean the same machine, yet Lookup must tell them apart: it compares the
  // address as text, without resolving names, adding a port or ignoring case.
  auto byName = server("localhost:27015", "named");
  auto byIP = server("127.0.0.1:27015", "literal");
  f.t->SetServers({byName, byIP});
  auto found = f.t->Lookup("127.0.0.1:27015");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->Name, "literal");
  EXPECT_FALSE(f.t->Lookup("127.0.0.1"));
  EXPECT_FALSE(f.t->Lookup("LOCALHOST:27015"));
  model::GameServer snap = f.t->Snapshot(byName);
  // The table shares this record, so it is changed under the table's lock.
  f.t->lock([&] { byName->Name = "changed"; });
  EXPECT_EQ(snap.Name, "named");
  EXPECT_TRUE(f.t->HasData());
  f.t->ApplyFilters();
  f.t->ClearData();
  EXPECT_FALSE(f.t->HasData());
  EXPECT_TRUE(f.t->Rows().empty());
  // With no rows left, -1 stands for no selection.
  EXPECT_EQ(f.t->selectedIndex(), -1);
}

// Names answered by the test itself; every other name fails at once.
class Names final : public a2s::Resolver {
 public:
  std::pair<std::vector<std::string>, i18n::Error> Resolve(const std::string& name,
                                                           std::chrono::steady_clock::time_point,
                                                           const utils::Stop&) override {
    // A null error means success. The deadline and the stop can be ignored because the answer is
    // ready at once.
    if (answering && name == "game.test") return {{"10.9.0.5"}, nullptr};
    return {{}, i18n::NewError("no such name")};
  }
  // Atomic, so the test may switch it even if another thread is resolving.
  std::atomic<bool> answering{true};
};

TEST(TableData, DropIPDuplicatesDropsTheAddressOfANamedServer) {
  auto names = std::make_shared<Names>();
  // DropIPDuplicates takes no resolver of its own, so the fake has to be installed for a2s before
  // the first call.
  a2s::SetResolver(names);
  auto named = server("game.test:27015", "by name");
  auto literal = server("10.9.0.5:27015", "by address");
  auto other = server("10.9.0.6:27015", "other");
  auto again = server("10.9.0.6:27015", "listed twice");
  ServerList out = DropIPDuplicates({literal, named, other, again}, true);
  EXPECT_EQ(out, (ServerList{named, other}));
  // Now cached: the same without resolving.
  names->answering = false;
  // The resolver now refuses the name, so literal can be dropped only if the first call's address
  // was kept. The result follows the new input order, with other in front.
  EXPECT_EQ(DropIPDuplicates({other, literal, named}, false), (ServerList{other, named}));
}

TEST(TableData, DropIPDuplicatesKeepsTheVeryListWhenNothingGoes) {
  ServerList list{server("10.0.0.1:1"), server("10.0.0.2:1")};
  // Taken before the move. Moving a vector hands over its buffer, so an equal pointer afterwards
  // shows that the list was passed through and not rebuilt.
  const ServerPtr* data = list.data();
  ServerList out = DropIPDuplicates(std::move(list), false);
  EXPECT_EQ(out.data(), data);
  EXPECT_EQ(out.size(), 2u);
}

}  // namespace
}  // namespace tab
