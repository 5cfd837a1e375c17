// BuyingTest: the scripted game with its buy table, bots that joined through the menus, and the commands each bot
// sent as the game read them ("argc|argv0|argv1...", the argument text left out).
#pragma once

// The library's regular expressions trip a false maybe-uninitialized warning of the compiler in its own code.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#include <string>
#include <vector>

#include "behaviour/roster.h"
#include "console/config.h"
#include "engine/convar.h"
#include "tests/behaviour/scripted_game_fixture.h"

namespace bot::test {

// A room with the terrorists' spawns in a buy zone on the west side and the counter-terrorists' on the east.
inline constexpr const char* kBuyRoom =
    "box -600 -400 -16 600 400 0 tex=floor\n"
    "box -616 -400 0 -600 400 200 tex=wall\n"
    "box 600 -400 0 616 400 200 tex=wall\n"
    "box -600 -416 0 600 -400 200 tex=wall\n"
    "box -600 400 0 600 416 200 tex=wall\n"
    "point info_player_deathmatch -400 -150 36\n"
    "point info_player_deathmatch -400 150 36\n"
    "point info_player_start 400 -150 36\n"
    "point info_player_start 400 150 36\n";

class BuyingTest : public ScriptedGameTest {
 protected:
  void SetUp() override {
    ScriptedGameTest::SetUp();
    fake_->buy_zone = 1;
    fake_->buy_zone_count = 0;
    fake_->buy_time = 0.0f;
    fake_->legacy_menus = 0;
    fake_->purchases = fake_->refusals = fake_->radio_calls = fake_->votes = fake_->drops = 0;
    fake_->start_money = 800;
    config().ResetWeaponRules();
    for (Node& n : graph().nodes) n.light = 9999999.0f;  // no night vision unless a test lights a node
    SetEngineVariable("mp_startmoney", "800");
    SetEngineVariable("mp_buytime", "1.5");
    SetEngineVariable("mp_maxmoney", "16000");
    // Bots stand where they are: only their buying is under test.
    normal_ = ReplaceTaskHandler(kTaskNormal, [](Bot& b) { b.forwardSpeed = 0.0f; });
  }
  // An engine variable with a value, the bot's variable of that name reading it.
  void SetEngineVariable(const char* name, const char* text) {
    E().cvars.Define(name, text);
    cv(name).bind(E().cvars.Find(name));
  }
  void TearDown() override {
    for (const char* name : {"restricted_weapons", "radio_mode", "botbuy", "jasonmode"}) cv(name).revert();
    ReplaceTaskHandler(kTaskNormal, normal_);
    // The game library stays loaded for the process: its buy zones go with the test.
    fake_->buy_zone = fake_->buy_zone_count = 0;
    fake_->buy_time = 0.0f;
    ScriptedGameTest::TearDown();
  }
  TaskHandler normal_ = nullptr;

  // Bots made through the roster that join through the game's menus and stand spawned.
  std::vector<Bot*> Join(const std::vector<std::pair<int, int>>& teams_and_personalities) {
    std::vector<Bot*> out;
    int n = 0;
    for (auto [team, personality] : teams_and_personalities) {
      std::string name = "Buyer" + std::to_string(n++);
      EXPECT_EQ(roster().CreateBot(name.c_str(), 3, personality, team, 1, true), kCreated);
      out.push_back(roster().FindBot(roster().bots.tail()->owner->entity));
    }
    EXPECT_TRUE(TickUntil(
        [&] {
          for (Bot* b : out)
            if (b->joinPending || !b->alive) return false;
          return true;
        },
        5.0));
    return out;
  }
  int Slot(const Bot* b) const { return b->index + 1; }

  // The commands of one client from the given entry of the game's record on.
  std::vector<std::string> Sent(const Bot* b, int from = 0) const {
    std::vector<std::string> out;
    for (int i = from; i < fake_->command_count && i < 256; ++i) {
      if (fake_->command_client[i] != Slot(b)) continue;
      std::string line = fake_->commands[i];
      out.push_back(line.substr(0, line.rfind('|')));
    }
    return out;
  }
  static std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
  }
  // The whole transcript against a pattern of lines ("\n" after each), written from the buy steps.
  static bool Matches(const std::vector<std::string>& lines, const std::string& pattern) {
    return std::regex_match(Joined(lines), std::regex(pattern));
  }
  // Gives the bot money as the game does: the game's account and the Money message.
  void SetMoney(Bot* b, int amount) { fake_->set_money(b->entity, amount); }
};

}  // namespace bot::test
