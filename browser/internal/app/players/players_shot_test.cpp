// The players dialog in a real window under a display, over a server of the
// fake farm, saved as a PNG in the build folder.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "internal/a2s/addr.h"
#include "internal/a2s/fake_farm.h"
#include "internal/app/internet/test_shot.h"
#include "internal/app/players/players.h"

namespace players {
namespace {

using namespace std::chrono_literals;

// Opens the dialog on a shot's canvas over one fake server, keeps rendering until the list has
// arrived, selects a row and writes the picture. It needs a display and is skipped without one.
// Everything in deps has to be set before open(), which gets it as an argument.
TEST(PlayersShot, DialogWithPlayersScreenshot) {
  pagetest::Shot shot;
  if (!shot.open(1000, 700)) GTEST_SKIP() << "no display (the test script runs this under Xvfb)";
  a2s::fake::FakeFarm farm(1, [](int) {
    a2s::fake::Behaviour b;
    b.info.name = "Vantor Public #1 | Dust Only";
    b.info.map = "de_dust2";
    b.info.players = 6;
    b.info.maxPlayers = 20;
    // Name, score and seconds online; 3600 * 2 + 61 is 7261 seconds, so one row shows a time above
    // an hour.
    b.players = {{"Krieger", 31, 2710},       {"nova", 24, 1905},
                 {"Ash_", 17, 3600 * 2 + 61}, {"\xD0\x9C\xD0\xB0\xD0\xBA\xD1\x81", 12, 845},
                 {"bot Lenny", 3, 122},       {"zz", 0, 14}};
    return b;
  });
  ui::Dialogs dialogs(shot.canvas());
  Deps deps;
  deps.Dialogs = &dialogs;
  deps.Querier.Timeout = 500ms;
  deps.AutoLoad = true;
  deps.AddFavorite = [] {};
  deps.Sort = {"score", true};
  std::atomic<bool> loaded{false};
  deps.Updated = [&](const a2s::Info*) { loaded = true; };
  auto v = open(deps, a2s::NewServerFromAddr(farm.Address(0)));

  auto end = std::chrono::steady_clock::now() + 10s;
  while ((!loaded || v->loading || v->players.empty()) && std::chrono::steady_clock::now() < end) {
    shot.render(1);
    std::this_thread::sleep_for(5ms);
  }
  // Stops before a picture of a half loaded dialog is written when the ten seconds ran out.
  ASSERT_EQ(v->players.size(), 6u);
  // With scores sorted downwards row 1 is "nova", 24 after 31.
  v->selectRow(1);
  shot.render(6);
  shot.savePicture(std::string(PAGE_SHOT_DIR) + "/players_dialog.png");
  v->close();
  shot.render(3);
}

}  // namespace
}  // namespace players
