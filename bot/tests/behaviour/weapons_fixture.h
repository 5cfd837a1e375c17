// WeaponsTest: the scripted game with its weapons on and one counter-terrorist bot that joined through the menus;
// the bot's weapons come from the game's messages (WeaponList, CurWeapon, AmmoX), its switches go back as commands.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "behaviour/roster.h"
#include "tests/behaviour/scripted_game_fixture.h"

namespace bot::test {

// A weapon the test hands out: id, cartridges in the clip, reserve of its ammunition.
struct Carry {
  int id;
  int clip;
  int reserve;
};

inline constexpr const char* kWeaponRoom =
    "box -600 -400 -16 600 400 0 tex=floor\n"
    "point info_player_start 0 0 36\n";

class WeaponsTest : public ScriptedGameTest {
 protected:
  void SetUp() override {
    ScriptedGameTest::SetUp();
    fake_->script_weapons = 1;
    fake_->deploy_time = 0.1f;
    fake_->reload_time = 0.5f;
    for (FakeWeapons& w : fake_->weapons) w = FakeWeapons{};
    stand_ = ReplaceTaskHandler(kTaskNormal, &Stand);
    LayMap(kWeaponRoom);
    ASSERT_EQ(roster().CreateBot("Gunner", 3, 0, 1, 1, true), kCreated);
    bot_ = roster().FindBot(roster().bots.tail()->owner->entity);
    ASSERT_NE(bot_, nullptr);
    ASSERT_TRUE(TickUntil([&] { return !bot_->joinPending && fake_->spawned[Slot()] != 0; }, 5.0));
    // The unit tests call the weapon code themselves; the end-to-end ones let the bot think.
    bot_->thinkAllowed = false;
  }
  void TearDown() override {
    ReplaceTaskHandler(kTaskNormal, stand_);
    ScriptedGameTest::TearDown();
  }
  static void Stand(Bot& b) { b.forwardSpeed = 0.0f; }

  int Slot() const { return bot_->index + 1; }
  FakeWeapons& GameSide() { return fake_->weapons[Slot()]; }

  // The bot carries exactly these weapons (the knife always), the last one in hand, all told by the game.
  void Arm(const std::vector<Carry>& weapons, int held) {
    bot_->entity->v.weapons = 1 << 29;
    for (int& c : bot_->clipAmmo) c = 0;
    for (int& r : bot_->reserveAmmo) r = 0;
    fake_->give_weapon(bot_->entity, 29, -1, 0, held == 29 ? 1 : 0);
    for (const Carry& c : weapons) fake_->give_weapon(bot_->entity, c.id, c.clip, c.reserve, c.id == held ? 1 : 0);
    GameSide().deploying = 0;
  }
  // The "weapon_..." commands the game got since the mark.
  std::vector<std::string> Switches(int from = 0) const {
    std::vector<std::string> out;
    std::vector<std::string> all = GameCommands();
    for (size_t i = static_cast<size_t>(from); i < all.size(); ++i)
      if (all[i].rfind("1|weapon_", 0) == 0) out.push_back(all[i].substr(2, all[i].find('|', 2) - 2));
    return out;
  }
  int Mark() const { return fake_->command_count; }
  // Writes one message to the bot through the plug-in's hooked entries, as the game would.
  void SendBytes(int type, std::initializer_list<int> bytes, const char* text = nullptr) {
    hooks_.get<EngineSlot::MessageBegin>()(kMsgOne, type, nullptr, bot_->entity);
    if (text != nullptr) hooks_.get<EngineSlot::WriteString>()(text);
    for (int b : bytes) hooks_.get<EngineSlot::WriteByte>()(b);
    hooks_.get<EngineSlot::MessageEnd>()();
  }

  Bot* bot_ = nullptr;
  TaskHandler stand_ = nullptr;
};

}  // namespace bot::test
