// The favorites page against "Favorites.json" in a temporary data folder,
// a name table standing in for the resolver, game servers of the fake farm
// on 127.0.0.1 and the dialog manager on a headless canvas.
#include "internal/app/favorites/favorites.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "internal/a2s/dns.h"
#include "internal/a2s/fake_dns.h"
#include "internal/a2s/fake_farm.h"
#include "internal/a2s/resolver.h"
#include "internal/app/internet/test_pages.h"
#include "internal/app/internet/test_shot.h"

namespace favorites {
namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;
using tab::testing::addresses;
using tab::testing::eventually;

// Does no escaping, so entries must be free of quotes and backslashes. {"a", "b"} becomes ["a",
// "b"], and an empty list becomes [].
std::string json(const Strings& list) {
  std::string s = "[";
  for (size_t i = 0; i < list.size(); ++i) s += (i ? ", \"" : "\"") + list[i] + "\"";
  return s + "]";
}

// Gives each test its own data folder, farm, resolver, screen and page. The constructor's order
// counts: the resolver must be in place before names are looked up, and the file written before
// New, which reads it once.
struct Fixture {
  explicit Fixture(Strings stored = {}, Finder find = nullptr) {
    i18n::SetLanguage("en");
    // Points the name at loopback, where the farm listens, so name() and ip() are two addresses of
    // one server. That pair drives the replace and refuse tests.
    resolver->Set("game.example.test", {{"127.0.0.1"}});
    a2s::SetResolver(resolver);
    // An empty list writes no file at all, so the page starts as on a first run.
    if (!stored.empty()) data.write("Favorites.json", json(stored));
    host->dialogs = &screen.dialogs;
    host->canvas = &screen.canvas;
    host->setCurrent("favorites");
    page = New(host, mu, std::move(find));
  }
  // The farm's address is known only once the fixture exists. Tests that need it in the stored
  // list therefore write the file themselves and build a second page with New.
  std::string ip() const { return farm.Address(0); }
  std::string name() const { return "game.example.test:" + std::to_string(farm.Port(0)); }
  Strings stored() { return pagetest::savedFile<Strings>(*page, data, "Favorites.json", store::DecodeFavorites); }
  Strings rows() { return pagetest::rowAddresses(page->Base()); }
  tab::ServerPtr row(const std::string& addr) { return pagetest::rowOf(page->Base(), addr); }
  // Polls, because the message may come from another task, and searches all the flashes so far, so
  // others before or after it do no harm.
  bool flashed(const std::string& text) {
    return eventually([&] {
      auto f = host->get(host->flashes);
      return std::find(f.begin(), f.end(), text) != f.end();
    });
  }
  // Waits for a notice and closes it; its message.
  std::string notice() {
    // Questions are left out, so an unexpected confirm dialog makes the wait fail instead of being
    // answered by mistake. On failure the empty text lets the test run on and report its own
    // mismatch as well.
    if (!screen.pumpUntil([&] { return screen.top() && screen.top()->GetKind() != ui::DialogWindow::Kind::Confirm; })) {
      ADD_FAILURE() << "no notice";
      return "";
    }
    return screen.answer(true);
  }

  pagetest::DataDir data;
  // Two servers named by index, "Farm 0" and "Farm 1": the first is the usual subject, and the
  // second can show that no other server was asked.
  a2s::fake::FakeFarm farm{2, [](int i) {
                             a2s::fake::Behaviour b;
                             b.info.name = "Farm " + std::to_string(i);
                             return b;
                           }};
  std::shared_ptr<a2s::fake::TableResolver> resolver = std::make_shared<a2s::fake::TableResolver>();
  pagetest::Screen screen;
  std::shared_ptr<pagetest::Host> host = std::make_shared<pagetest::Host>();
  std::shared_ptr<std::shared_mutex> mu = std::make_shared<std::shared_mutex>();
  // Declared last and so destroyed first, while the host, screen, farm and data folder it was
  // built on still exist.
  std::shared_ptr<Page> page;
};

TEST(FavoritesSpec, DescribesThePage) {
  Fixture f;
  tab::Spec s = f.page->Base().GetSpec();
  EXPECT_EQ(s.Name, "favorites");
  EXPECT_EQ(s.LabelKey, "tab_favorites");
  EXPECT_EQ(s.EmptyStatusKey, "label_favorites_empty");
  EXPECT_EQ(s.Columns, tab::DefaultColumns);
  // PageSpec leaves this field alone, so the check fixes the default the page relies on.
  EXPECT_EQ(s.DefaultSort, "");
  EXPECT_FALSE(s.CanAddFavorite);
  EXPECT_TRUE(s.CanAutoUpdate);
  EXPECT_TRUE(s.Remove);
  EXPECT_EQ(s.Icon, ui::IconFavorite);
}

// The fixture is needed although no page method is called: it installs the table resolver, which
// decides which host names are valid, and sets English for the expected messages.
TEST(FavoritesAddress, ParseAndLooksLike) {
  Fixture f;
  struct Case {
    std::string text, want, err;
  } cases[] = {
      {"  1.2.3.4  ", "1.2.3.4:27015", ""},
      {"game.example.test:27020", "game.example.test:27020", ""},
      {"[::1]:5", "[::1]:5", ""},
      {"localhost", "localhost:27015", ""},
      {"", "", "Invalid address format"},
      {"   ", "", "Invalid address format"},
      {"1.2.3.4:0", "", "Invalid server address"},
      {"1.2.3.4:65536", "", "Invalid server address"},
      {"nowhere.example.test", "", "Invalid server address"},
      {"bad host:1", "", "Invalid server address"},
  };
  for (const auto& c : cases) {
    auto [addr, err] = ParseAddress(c.text);
    EXPECT_EQ(addr, c.want) << c.text;
    EXPECT_EQ(i18n::Message(err), c.err) << c.text;
  }
  EXPECT_TRUE(LooksLikeAddress("1.2.3.4"));
  EXPECT_TRUE(LooksLikeAddress("host:27015"));
  // These two lines pin the limit: 254 letters and a dot make 255 bytes and pass, one letter more
  // makes 256 and fails.
  EXPECT_TRUE(LooksLikeAddress(std::string(254, 'a') + "."));
  EXPECT_FALSE(LooksLikeAddress(std::string(255, 'a') + "."));
  EXPECT_FALSE(LooksLikeAddress(""));
  EXPECT_FALSE(LooksLikeAddress("plainword"));
  EXPECT_FALSE(LooksLikeAddress("1.2.3.4 5.6.7.8"));
  EXPECT_FALSE(LooksLikeAddress("1.2.3.4\n"));
  EXPECT_FALSE(LooksLikeAddress("a\t.b"));
}

// The repeated entry stays in both list and table, since New removes no duplicates; that is left
// to Start.
TEST(FavoritesPage, StartsWithOneUnqueriedRowPerStoredEntry) {
  Fixture f({"b.example.test:1", "a.example.test:2", "b.example.test:1"});
  EXPECT_EQ(f.rows(), (Strings{"b.example.test:1", "a.example.test:2", "b.example.test:1"}));
  for (const auto& a : f.rows()) EXPECT_FALSE(f.row(a)->Queried);
  EXPECT_EQ(*f.page->list(), (Strings{"b.example.test:1", "a.example.test:2", "b.example.test:1"}));
}

TEST(FavoritesPage, NewFavouriteGoesOnTopIsSavedAndQueried) {
  Fixture f;
  f.data.write("Favorites.json", json({"9.9.9.9:1"}));
  f.page = New(f.host, f.mu);
  // add is called directly, so the list and the row are in place when it returns. Only the query
  // goes to a task, which is why just the Alive check below has to wait.
  f.page->add(f.ip(), true);
  EXPECT_TRUE(f.flashed("Server " + f.ip() + " added to favorites"));
  EXPECT_EQ(*f.page->list(), (Strings{f.ip(), "9.9.9.9:1"}));
  EXPECT_EQ(f.stored(), (Strings{f.ip(), "9.9.9.9:1"}));
  EXPECT_EQ(f.rows(), (Strings{f.ip(), "9.9.9.9:1"}));
  auto rec = f.row(f.ip());
  ASSERT_TRUE(eventually([&] { return f.page->Base().Snapshot(rec).Alive; }));
  EXPECT_EQ(f.page->Base().Snapshot(rec).Name, "Farm 0");
  // The second farm server is not in the list, so a request to it would mean more than the new
  // favourite was queried.
  EXPECT_EQ(f.farm.RequestCount(1), 0u);
}

// Each change runs on a task of its own: whatever order they finish in, the
// file ends with every one of them.
TEST(FavoritesPage, ConcurrentAddsAllReachTheFile) {
  Fixture f;
  Strings want;
  // Closed ports on loopback: each add's query fails at once, on the machine.
  for (int i = 1; i <= 40; ++i) want.push_back("127.0.0." + std::to_string(i) + ":1");
  // Forty tasks race to change one list. An insert based on an old copy, or saves queued out of
  // order, would lose an address from the file.
  for (const std::string& a : want) f.page->AddQuiet(a);
  ASSERT_TRUE(eventually([&] { return f.page->list()->size() == want.size(); }));
  Strings saved = f.stored();
  // The tasks may finish in any order, so both sides are sorted and only the contents are
  // compared.
  std::sort(saved.begin(), saved.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(saved, want);
}

TEST(FavoritesPage, KnownServerTakesItsStateAndIsNotQueriedAgain) {
  auto known = tab::testing::server("1.1.1.1:1", "Known One", 7, 20, 44);
  Finder find = [&](const std::string& a) -> std::optional<model::GameServer> {
    if (a == "127.0.0.1:1") return *known;
    return std::nullopt;
  };
  Fixture f({}, find);
  f.page->add("127.0.0.1:1", false);
  EXPECT_EQ(f.notice(), "Server Known One (127.0.0.1:1) added to favorites");
  auto rec = f.page->Base().Snapshot(f.row("127.0.0.1:1"));
  // True as soon as the row exists, because a known record that was queried makes add skip its own
  // query.
  EXPECT_TRUE(rec.Queried);
  EXPECT_EQ(rec.Players, 7);
  EXPECT_EQ(rec.Ping, 44);
  EXPECT_EQ(rec.Name, "Known One");
  EXPECT_EQ(f.page->title("127.0.0.1:1", true), "Known One");
  EXPECT_EQ(f.page->title("127.0.0.1:2", true), "127.0.0.1:2");
}

TEST(FavoritesPage, AddingAListedAddressChangesNothing) {
  // Added twice, once quietly and once not, to see the same message by both routes while the list
  // keeps its single entry.
  Fixture f({"127.0.0.1:1"});
  f.page->add("127.0.0.1:1", true);
  EXPECT_TRUE(f.flashed("Server is already in favorites"));
  f.page->add("127.0.0.1:1", false);
  EXPECT_EQ(f.notice(), "Server is already in favorites");
  EXPECT_EQ(*f.page->list(), Strings{"127.0.0.1:1"});
  EXPECT_EQ(f.rows(), Strings{"127.0.0.1:1"});
}

TEST(FavoritesPage, HostNameOfAListedIPAsksAndReplacesKeepingTheRowState) {
  Fixture f;
  // The new name is already listed after the IP, so the replacement must both fill the IP's place
  // and drop the later copy: three entries become two.
  f.data.write("Favorites.json", json({"x.example.test:1", f.ip(), f.name()}));
  f.page = New(f.host, f.mu);
  auto r = f.row(f.ip());
  // Sets a state by hand that no farm server would give. If "Old Row" appears on the new row, it
  // was copied from the old one.
  f.page->Base().lock([&] {
    r->Queried = r->Alive = true;
    r->Name = "Old Row";
    r->Players = 3;
  });
  f.page->AddQuiet(f.name());
  EXPECT_EQ(f.screen.answer(true),
            "This server is already in favorites as " + f.ip() + ". Replace it with " + f.name() + "?");
  EXPECT_TRUE(f.flashed("Server " + f.name() + " added to favorites"));
  EXPECT_EQ(*f.page->list(), (Strings{"x.example.test:1", f.name()}));
  EXPECT_EQ(f.stored(), (Strings{"x.example.test:1", f.name()}));
  EXPECT_EQ(f.rows(), (Strings{"x.example.test:1", f.name()}));
  auto rec = f.page->Base().Snapshot(f.row(f.name()));
  EXPECT_EQ(rec.Name, "Old Row");
  EXPECT_EQ(rec.Players, 3);
}

TEST(FavoritesPage, DecliningTheReplaceKeepsTheIP) {
  Fixture f;
  f.data.write("Favorites.json", json({f.ip()}));
  f.page = New(f.host, f.mu);
  f.page->Add(f.name());
  f.screen.answer(false);
  // Gives a wrongly started replacement time to run; without the pause the check could pass before
  // it changed the list.
  f.screen.settle(10);
  EXPECT_EQ(*f.page->list(), Strings{f.ip()});
}

TEST(FavoritesPage, IPOfAListedHostNameIsRefused) {
  Fixture f;
  f.data.write("Favorites.json", json({f.name()}));
  f.page = New(f.host, f.mu);
  // The reverse of the replace case: the listed name wins over the new IP. notice() accepts no
  // question, so it also proves that the user is not asked to choose.
  f.page->add(f.ip(), false);
  EXPECT_EQ(f.notice(), "The server is already in favorites as " + f.name());
  EXPECT_EQ(*f.page->list(), Strings{f.name()});
}

TEST(FavoritesPage, RemoveAsksAndDropsEveryExactCopy) {
  Fixture f({"127.0.0.1:1", "127.0.0.1:2", "127.0.0.1:1"});
  auto doomed = f.row("127.0.0.1:1");
  // Only this copy gets a name, so the question's text shows which record it was built from.
  // Agreeing removes both copies, since removal goes by address.
  f.page->Base().lock([&] { doomed->Name = "Doomed"; });
  f.page->RemoveConfirm(nullptr);
  // Goes through the callback in the table's description, as a table command would, so the link
  // made in New is tested too.
  f.page->Base().GetSpec().Remove(f.row("127.0.0.1:1"));
  EXPECT_EQ(f.screen.answer(true), "Remove Doomed (127.0.0.1:1) from favorites?");
  ASSERT_TRUE(eventually([&] { return f.page->list()->size() == 1; }));
  EXPECT_EQ(f.stored(), Strings{"127.0.0.1:2"});
  EXPECT_EQ(f.rows(), Strings{"127.0.0.1:2"});
}

// The list keeps the text as stored, while the row shows the address with port 27015. The add and
// the removal both use the long form and must still find the short entry.
TEST(FavoritesPage, EntryWithoutItsDefaultPortIsListedAndRemovable) {
  Fixture f({"x.example.test", "127.0.0.1:2"});
  EXPECT_EQ(f.rows(), (Strings{"x.example.test:27015", "127.0.0.1:2"}));
  EXPECT_TRUE(f.page->IsFavorite("x.example.test:27015"));
  f.page->add("x.example.test:27015", true);
  EXPECT_TRUE(f.flashed("Server is already in favorites"));
  f.page->RemoveConfirm(f.row("x.example.test:27015"));
  f.screen.answer(true);
  ASSERT_TRUE(eventually([&] { return f.page->list()->size() == 1; }));
  EXPECT_EQ(f.stored(), Strings{"127.0.0.1:2"});
  EXPECT_EQ(f.rows(), Strings{"127.0.0.1:2"});
}

TEST(FavoritesPage, IsFavoriteUsesOnlyNamesAlreadyResolved) {
  Fixture f({"127.0.0.1:27015"});
  EXPECT_TRUE(f.page->IsFavorite("127.0.0.1:27015"));
  EXPECT_FALSE(f.page->IsFavorite("game.example.test"));
  EXPECT_EQ(f.resolver->Calls(), 0) << "no look-up";
  (void)a2s::LookupIPs("game.example.test");
  EXPECT_TRUE(f.page->IsFavorite("game.example.test"));
  // The name leads to the listed IP, but the port differs, so it is another server.
  EXPECT_FALSE(f.page->IsFavorite("game.example.test:27016"));
}

// Five entries shrink to two: the IP goes because the listed name resolves to it at port 27015,
// the upper-case form with a port is the same address as the first spelling, and the second
// "x.example.test:5" is a plain repeat.
TEST(FavoritesPage, StartDropsTheIPOfAListedNameAndSpellingsOfOneAddress) {
  Fixture f(
      {"127.0.0.1:27015", "game.example.test", "x.example.test:5", "GAME.example.test:27015", "x.example.test:5"});
  f.page->Start();
  ASSERT_TRUE(eventually([&] { return f.page->list()->size() == 2; }));
  EXPECT_EQ(*f.page->list(), (Strings{"game.example.test", "x.example.test:5"}));
  EXPECT_EQ(f.stored(), (Strings{"game.example.test", "x.example.test:5"}));
  // Waited for separately, because the table is updated after the list. The rows carry the default
  // port, which the stored text lacks.
  EXPECT_TRUE(eventually([&] { return f.rows() == Strings{"game.example.test:27015", "x.example.test:5"}; }));
}

TEST(FavoritesPage, CleanListIsNotRewrittenAtStart) {
  Fixture f({"x.example.test:5"});
  f.data.write("Favorites.json", "[\"x.example.test:5\"]");  // compact: a rewrite would indent it
  f.page = New(f.host, f.mu);
  f.page->dropIPDuplicates();
  // Nothing was queued, so the flush has nothing to wait for and still reports success.
  EXPECT_TRUE(f.page->Flush(std::chrono::steady_clock::now() + 5s));
  EXPECT_EQ(f.data.read("Favorites.json"), "[\"x.example.test:5\"]");
}

TEST(FavoritesPage, PasteAsksThenAddsQuietlyAndIgnoresNonsense) {
  Fixture f;
  // Two kinds of refusal: this text is no address at all, and the next has the right form but a
  // name the resolver does not know. Neither may open a dialog.
  f.page->PasteRaw("not an address");
  f.page->PasteRaw("nowhere.example.test");
  f.screen.settle(30);
  EXPECT_EQ(f.screen.top(), nullptr);
  // The blanks around the address are dropped by parsing, so the question shows it bare.
  f.page->PasteRaw(" " + f.ip() + " ");
  EXPECT_EQ(f.screen.answer(true), "Add " + f.ip() + " to favorites?");
  EXPECT_TRUE(f.flashed("Server " + f.ip() + " added to favorites"));
  EXPECT_EQ(*f.page->list(), Strings{f.ip()});
  // Asked again, the page says it is listed instead of asking.
  f.page->AddAsk(f.ip());
  EXPECT_EQ(f.notice(), "Server is already in favorites");
}

TEST(FavoritesPage, TypedAddressThroughTheDialogAndAnInvalidOne) {
  Fixture f;
  f.page->ShowAddDialog();
  ASSERT_TRUE(f.screen.pumpUntil([&] { return f.screen.top() != nullptr; }));
  EXPECT_EQ(f.screen.top()->Title(), "Add to favorites");
  f.screen.settle();
  f.screen.Type(f.ip().c_str());
  // Enter in the text field must act like the add button; the second dialog below is answered the
  // other way.
  f.screen.Key(GLFW_KEY_ENTER);
  EXPECT_EQ(f.notice(), "Server " + f.ip() + " added to favorites");
  EXPECT_EQ(*f.page->list(), Strings{f.ip()});

  f.page->ShowAddDialog();
  ASSERT_TRUE(f.screen.pumpUntil([&] { return f.screen.top() != nullptr; }));
  f.screen.settle();
  // The port is above 65535, so the text fails to parse and the error dialog appears in place of a
  // notice.
  f.screen.Type("1.2.3.4:99999");
  f.screen.answer(true);
  ASSERT_TRUE(
      f.screen.pumpUntil([&] { return f.screen.top() && f.screen.top()->GetKind() == ui::DialogWindow::Kind::Error; }));
  EXPECT_EQ(f.notice(), "Invalid server address");

  f.page->AddRaw("", true);
  EXPECT_EQ(f.notice(), "Invalid address format");
  // The same empty text as before, now with errors turned off: the screen must stay empty.
  f.page->AddRaw("", false);
  f.screen.settle(30);
  EXPECT_EQ(f.screen.top(), nullptr);
}

TEST(FavoritesPage, FailedSaveIsLoggedAndTheListStays) {
  Fixture f;
  // A file where the data folder should be: every write fails.
  store::testing::Spit(f.data.tmp.path() + "/vantordata", "not a folder");
  ::testing::internal::CaptureStderr();
  f.page->add("127.0.0.1:9", true);
  // True although the write failed: a flush waits for the attempt to end, not for it to succeed.
  // The failure shows only in the log.
  EXPECT_TRUE(f.page->Flush(std::chrono::steady_clock::now() + 5s));
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("failed to save favorites: "), std::string::npos) << log;
  EXPECT_EQ(*f.page->list(), Strings{"127.0.0.1:9"});
}

TEST(FavoritesPage, RefreshScansTheFavourites) {
  Fixture f;
  f.data.write("Favorites.json", json({f.ip(), f.farm.Address(1)}));
  f.page = New(f.host, f.mu);
  f.page->Refresh();
  // Checked without waiting, so the test counts on Refresh returning only when the scan is done.
  EXPECT_EQ(f.rows(), (Strings{f.ip(), f.farm.Address(1)}));
  for (const auto& a : f.rows()) EXPECT_TRUE(f.page->Base().Snapshot(f.row(a)).Alive) << a;
  EXPECT_EQ(f.host->lastStatus(), "Show: 2 | Online: 2 | All: 2");
}

TEST(FavoritesShot, PageFilledFromTheFarm) {
  pagetest::Shot shot;
  if (!shot.open()) GTEST_SKIP() << "no display (the test script runs this under Xvfb)";
  Fixture f;
  // A farm of its own with nine varied servers, since the fixture's two would make a poor picture.
  a2s::fake::FakeFarm farm(9, pagetest::sampleServer);
  Strings list;
  for (int i = 0; i < farm.Size(); ++i) list.push_back(farm.Address(i));
  f.data.write("Favorites.json", json(list));
  f.host->canvas = shot.canvas();
  f.page = New(f.host, f.mu);
  f.page->Refresh();
  shot.save(f.page->Base(), std::string(PAGE_SHOT_DIR) + "/favorites_page.png");
  EXPECT_EQ(f.host->lastStatus(), "Show: 9 | Online: 9 | All: 9");
}

}  // namespace
}  // namespace favorites
