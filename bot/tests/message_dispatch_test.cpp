// The message dispatcher through the hooked engine entries: what each handled kind does to a bot and the round.
#include <gtest/gtest.h>

#include <cstring>

#include "console/config.h"
#include "console/utility.h"
#include "tests/dispatch_fixture.h"

namespace bot::test {
namespace {

using Dispatch = DispatchTest;

// Expected numbers come from Number(name) instead of constants, so the checks hold whatever
// numbers the registration hands out. A kind without a number answers -1.
TEST_F(Dispatch, EngineNumbersComeFromTheGamesRegistration) {
  EXPECT_EQ(message_ids().GetEngineMessageId(NetMsg::Money), Number("Money"));
  EXPECT_EQ(message_ids().GetEngineMessageId(NetMsg::SayText), Number("SayText"));
  // Never registered by the game.
  EXPECT_EQ(message_ids().GetEngineMessageId(NetMsg::ScreenShake), -1);
  // The engine's own registration still ran and answered the game.
  EXPECT_GE(engine_->messages.Number("NotOurs"), 64);
}

TEST_F(Dispatch, NumbersOutsideTheReverseTableAreNeverUsed) {
  Bot& b = Join("Alpha");
  // A failed registration (negative) and one above 255 leave the earlier number in place.
  message_ids().Register("Money", -5);
  message_ids().Register("Money", 300);
  EXPECT_EQ(message_ids().GetEngineMessageId(NetMsg::Money), Number("Money"));
  // Had either rejected number been stored, one of these sends would have put 5000 into b.money.
  SendNumber(300, b.entity, {5000});
  SendNumber(-5, b.entity, {5000});
  EXPECT_EQ(b.money, 0);
  // The same payload under the number kept from the first registration does arrive, so the zero
  // above is due to the numbers and not to the value sent.
  Send("Money", b.entity, {5000});
  EXPECT_EQ(b.money, 5000);
}

TEST_F(Dispatch, MessagesToHumansAreIgnoredAndWritesOutsideAMessageAreNotCollected) {
  Bot& b = Join("Alpha");
  Send("Money", b.entity, {800});  // a bot's message first: its values must not outlive it
  // Cleared so that both a leftover 800 and the human's 1234 would show up in the check below.
  b.money = 0;
  Edict* human = engine_->ConnectHuman("Human", "10.0.0.2");
  Send("Money", human, {1234});
  // -1 means that no handled message is being collected once the human's message has ended.
  EXPECT_EQ(dispatch().current_kind(), -1);
  EXPECT_EQ(b.money, 0);
  // The game's message still reached the engine whole.
  ASSERT_FALSE(engine_->messages.OfType(Number("Money")).empty());
  EXPECT_EQ(engine_->messages.OfType(Number("Money")).back().Int(0), 1234);

  // This write has no MessageBegin before it, so the hook must not add it to the argument list.
  hooks_.get<EngineSlot::WriteByte>()(7);
  EXPECT_EQ(dispatch().argument_count(), 0u);
}

// Kept money stays within 0 to 16000. A negative value of any size turns into 800 and not into the
// lower bound 0.
TEST_F(Dispatch, MoneyClampsToTheMaximumAndNegativeBecomes800) {
  Bot& b = Join("Alpha");
  struct Case {
    int sent;
    int kept;
  } cases[] = {{-1, 800}, {-70000, 800}, {0, 0}, {4200, 4200}, {16000, 16000}, {16001, 16000}, {99999, 16000}};
  for (const Case& c : cases) {
    // The cases share one bot and run in order: 0 comes right after a case that left 800, which
    // proves that a zero is stored and not skipped.
    Send("Money", b.entity, {c.sent});
    EXPECT_EQ(b.money, c.kept) << c.sent;
  }
}

// ShowMenu is decided by the text in its fourth argument, KGUIMenu by the number in its first. The
// class menus of both teams lead to the same state.
TEST_F(Dispatch, MenusSetTheBotsMenuState) {
  Bot& b = Join("Alpha");
  struct Case {
    const char* name;
    std::vector<Field> fields;
    MenuState state;
  } cases[] = {
      {"ShowMenu", {31, -1, 0, "#Team_Select"}, MenuState::TeamMenu},
      {"ShowMenu", {31, -1, 0, "#CT_Select"}, MenuState::ClassMenu},
      {"ShowMenu", {31, -1, 0, "#IG_VIP_Team_Select_Spect"}, MenuState::TeamMenu},
      {"ShowMenu", {31, -1, 0, "#Terrorist_Select"}, MenuState::ClassMenu},
      {"KGUIMenu", {2}, MenuState::TeamMenu},
      {"KGUIMenu", {26}, MenuState::ClassMenu},
      {"KGUIMenu", {27}, MenuState::ClassMenu},
  };
  for (const Case& c : cases) {
    // Back to Idle before each case, otherwise a message that did nothing could pass on the state
    // left by the case before.
    b.menuState = MenuState::Idle;
    Send(c.name, b.entity, c.fields);
    EXPECT_EQ(b.menuState, c.state) << c.name << " " << c.fields.size();
  }
  // Unknown texts, too few arguments, and a number where the text belongs change nothing.
  b.menuState = MenuState::Idle;
  Send("ShowMenu", b.entity, {31, -1, 0, "#Buy_Menu"});
  Send("ShowMenu", b.entity, {31, -1, 0});
  Send("ShowMenu", b.entity, {31, -1, 0, 2});
  // The digit 2 as a text is not converted: the number 2 would have opened the team menu.
  Send("KGUIMenu", b.entity, {"2"});
  EXPECT_EQ(b.menuState, MenuState::Idle);
}

TEST_F(Dispatch, WeaponAndAmmunitionIdsOutside0To31AreIgnored) {
  Bot& b = Join("Alpha");
  // The second argument is the weapon id and the third its clip, stored under that id.
  Send("CurWeapon", b.entity, {1, 28, 30});
  EXPECT_EQ(b.currentWeapon, 28);
  EXPECT_EQ(b.clipAmmo[28], 30);
  // 32 and -1 lie directly outside the valid range; the other two are far enough out that using
  // them as an index would leave the array by a wide margin.
  for (int id : {32, -1, 1000, -2147483647}) {
    Send("CurWeapon", b.entity, {1, id, 5});
    Send("AmmoX", b.entity, {id, 90});
    // In WeaponList the id is the eighth argument, after the name, ammunition, slot and position
    // values.
    Send("WeaponList", nullptr, {"weapon_bad", 2, 90, -1, -1, 0, 1, id, 0}, kMsgAll);
  }
  EXPECT_EQ(b.currentWeapon, 28);
  // A smaller clip of the weapon in hand is a shot.
  engine_->globals()->time = 12.5f;
  // Same weapon, clip down from 30 to 29: this counts as a shot and stamps the bot with the engine
  // time of 12.5.
  Send("CurWeapon", b.entity, {1, 28, 29});
  EXPECT_FLOAT_EQ(b.lastShotTime, 12.5f);
  // AmmoX and AmmoPickup share one effect.
  Send("AmmoX", b.entity, {2, 60});
  EXPECT_EQ(b.reserveAmmo[2], 60);
  // The amount replaces the old reserve and is not added to it: 60 becomes 90, not 150.
  Send("AmmoPickup", b.entity, {2, 90});
  EXPECT_EQ(b.reserveAmmo[2], 90);

  // Sent to everybody without a target entity, because weapon properties live in the shared
  // configuration and not in a bot.
  Send("WeaponList", nullptr, {"weapon_ak47", 2, 90, -1, -1, 0, 1, 28, 0}, kMsgAll);
  EXPECT_STREQ(config().weapon_properties[28].name.c_str(), "weapon_ak47");
  EXPECT_EQ(config().weapon_properties[28].ammo_max, 90);
  EXPECT_EQ(config().weapon_properties[28].position, 1);
}

TEST_F(Dispatch, TextsAreCopiedWhenCollected) {
  Bot& b = Join("Alpha");
  char text[32];
  std::strcpy(text, "#CT_Select");
  // The hooks are called one by one here because the buffer has to change between WriteString and
  // MessageEnd.
  hooks_.get<EngineSlot::MessageBegin>()(kMsgOne, Number("ShowMenu"), nullptr, b.entity);
  // Three numbers first, so that the text lands in the fourth argument, where the menu handler
  // looks for it.
  for (int v : {31, -1, 0}) hooks_.get<EngineSlot::WriteShort>()(v);
  hooks_.get<EngineSlot::WriteString>()(text);
  // The game reuses its buffer before the message ends.
  std::strcpy(text, "#Nothing");
  hooks_.get<EngineSlot::MessageEnd>()();
  // A stored pointer would read "#Nothing" by now, which matches no menu and would have left the
  // state unchanged.
  EXPECT_EQ(b.menuState, MenuState::ClassMenu);
}

// The first StatusIcon argument is the icon's state: 0 is off, 1 is shown and 2 is flashing. The
// zones accept 1, while the bomb icon needs 2.
TEST_F(Dispatch, StatusIconsAndItems) {
  Bot& b = Join("Alpha");
  Send("StatusIcon", b.entity, {1, "buyzone"});
  Send("StatusIcon", b.entity, {1, "rescue"});
  Send("StatusIcon", b.entity, {1, "c4"});
  EXPECT_TRUE(b.inBuyZone);
  EXPECT_TRUE(b.inRescueZone);
  EXPECT_FALSE(b.inBombZone);  // only flashing (2) counts
  Send("StatusIcon", b.entity, {2, "c4"});
  EXPECT_TRUE(b.inBombZone);
  Send("StatusIcon", b.entity, {0, "buyzone"});
  EXPECT_FALSE(b.inBuyZone);
  // One value carries both items: 3 has its two lowest bits set, and each bit stands for one of
  // them.
  Send("ItemStatus", b.entity, {3});
  EXPECT_TRUE(b.hasNightVision);
  EXPECT_TRUE(b.hasDefuser);
  Send("NVGToggle", b.entity, {1});
  Send("FlashBat", b.entity, {77});
  EXPECT_TRUE(b.nightVisionOn);
  EXPECT_FLOAT_EQ(b.flashlightBattery, 77.0f);
}

// Valid player indices run from 1 to 32, so 0 and 33 are the nearest wrong values on either side.
TEST_F(Dispatch, TeamInfoChecksThePlayerIndex) {
  Bot& b = Join("Alpha");
  int index = game().EntityIndex(b.entity);
  Send("TeamInfo", nullptr, {index, "CT"}, kMsgAll);
  EXPECT_EQ(ClientTable::instance().entry(index).team, 1);
  EXPECT_EQ(ClientTable::instance().entry(index).compare_team, 1);
  // In free-for-all the real team is still stored, but compare_team becomes the player's own
  // index, so no two players compare as team mates.
  game().flags.set(GameFlag::FreeForAll);
  Send("TeamInfo", nullptr, {index, "TERRORIST"}, kMsgAll);
  EXPECT_EQ(ClientTable::instance().entry(index).team, 0);
  EXPECT_EQ(ClientTable::instance().entry(index).compare_team, index);
  // Out of range, unknown names, texts and numbers swapped: nothing.
  for (const std::vector<Field>& f : std::vector<std::vector<Field>>{
           {0, "CT"}, {33, "CT"}, {-4, "CT"}, {1000000, "CT"}, {index, "BLUE"}, {"1", "CT"}, {index, 1}}) {
    Send("TeamInfo", nullptr, f, kMsgAll);
  }
  // Team 0 is left from the last accepted message; a bad "CT" message applied to this entry would
  // have made it 1.
  EXPECT_EQ(ClientTable::instance().entry(index).team, 0);
}

TEST_F(Dispatch, DeathMsgAndScoresCheckTheirIndices) {
  Bot& a = Join("Alpha");
  Bot& b = Join("Bravo");
  int ia = game().EntityIndex(a.entity), ib = game().EntityIndex(b.entity);
  // Brings the client table up to date after both joins, before messages name the bots by index.
  ClientTable::instance().Refresh();
  b.entity->v.frags = 6.0f;
  Send("ScoreInfo", nullptr, {ib, 6, 0, 0, 1}, kMsgAll);
  EXPECT_FLOAT_EQ(b.killRatio, 6.0f);  // no deaths: divided by 1
  Send("ScoreInfo", nullptr, {ib, 6, 4, 0, 1}, kMsgAll);
  // Six frags over four deaths give 6 / 4 = 1.5.
  EXPECT_FLOAT_EQ(b.killRatio, 1.5f);
  EXPECT_EQ(b.deaths, 4);
  Send("ScoreAttrib", nullptr, {ia, 4}, kMsgAll);
  EXPECT_TRUE(a.isVip);
  // The bad index takes the killer's place in one DeathMsg and the victim's in the other, each
  // time beside a valid partner, so both arguments have to be checked separately.
  for (int bad : {0, -1, 33, 64, 2147483647}) {
    Send("ScoreInfo", nullptr, {bad, 1, 99, 0, 1}, kMsgAll);
    Send("ScoreAttrib", nullptr, {bad, 0}, kMsgAll);
    Send("DeathMsg", nullptr, {bad, ib, 0, "ak47"}, kMsgAll);
    Send("DeathMsg", nullptr, {ia, bad, 0, "ak47"}, kMsgAll);
  }
  // The bad ScoreInfo messages carried 99 deaths and the bad ScoreAttrib ones a cleared attribute,
  // so a write that hit the wrong bot would show here.
  EXPECT_EQ(b.deaths, 4);
  EXPECT_TRUE(a.isVip);
}

TEST_F(Dispatch, BombPlantedTwiceChangesNothingTheSecondTime) {
  Bot& t = Join("Alpha", 0);
  // The bot camps before the notice, which makes the effect of the plant on its current task
  // visible.
  t.StartTask(kTaskCamp, 37.0f, -1, 0.0f, true);
  game().map_flags = MapBomb;
  Edict* bomb = Make("grenade", "models/w_c4.mdl");
  bomb->v.origin[0] = 300.0f;
  engine_->globals()->time = 40.0f;
  Send("TextMsg", nullptr, {4, "#Bomb_Planted"}, kMsgAll);
  GameState& state = GameState::instance();
  EXPECT_TRUE(state.bomb_planted);
  EXPECT_FLOAT_EQ(state.plant_time, 40.0f);
  // The search found the planted bomb, and the bots stopped camping.
  EXPECT_FLOAT_EQ(state.bomb_position.x, 300.0f);
  EXPECT_NE(t.GetCurrentTask().kind, kTaskCamp);
  // A camp begun after the plant is left alone by the second notice.
  t.StartTask(kTaskCamp, 37.0f, -1, 0.0f, true);
  engine_->globals()->time = 45.0f;
  // Both the clock and the bomb have moved, so a repeated handling would give a plant time of 45
  // and a position of 500 instead of 40 and 300.
  bomb->v.origin[0] = 500.0f;
  Send("TextMsg", nullptr, {4, "#Bomb_Planted"}, kMsgAll);
  EXPECT_FLOAT_EQ(state.plant_time, 40.0f);
  EXPECT_FLOAT_EQ(state.bomb_position.x, 300.0f);
  EXPECT_EQ(t.GetCurrentTask().kind, kTaskCamp);
  // The round's end forgets the planted bomb on a bomb map.
  Send("TextMsg", nullptr, {4, "#Target_Bombed"}, kMsgAll);
  EXPECT_FALSE(state.bomb_planted);
  // "#Target_Bombed" also counts as a win for team 0, the terrorists.
  EXPECT_EQ(roster().lastWinnerTeam, 0);
}

TEST_F(Dispatch, BombPlantedWithIgnoredObjectivesKeepsTheBombUnplanted) {
  Join("Alpha", 0);
  game().map_flags = MapBomb;
  cv("ignore_objectives").set(1.0f);
  Send("TextMsg", nullptr, {4, "#Bomb_Planted"}, kMsgAll);
  EXPECT_FALSE(GameState::instance().bomb_planted);
  // Restores the setting for whatever runs next. The check above is an EXPECT, which does not end
  // the test when it fails, so this line is reached either way.
  cv("ignore_objectives").set(0.0f);
}

TEST_F(Dispatch, TextKeysOfTheRound) {
  Bot& b = Join("Alpha", 1);
  // Set to false first, so that the true below can only come from the restart notice.
  roster().teams[0].economicsFlag = false;
  Send("TextMsg", nullptr, {4, "#Game_will_restart_in"}, kMsgAll);
  EXPECT_TRUE(roster().teams[0].economicsFlag);
  EXPECT_EQ(b.money, 800);
  Send("TextMsg", nullptr, {4, "#CTs_Win"}, kMsgAll);
  EXPECT_EQ(roster().lastWinnerTeam, 1);
  Utility::greeting_pending = false;
  Send("TextMsg", nullptr, {4, "#Game_Commencing"}, kMsgAll);
  EXPECT_TRUE(Utility::greeting_pending);
  // Sent to the bot itself and not to everybody, since the fire mode belongs to one bot's weapon.
  Send("TextMsg", b.entity, {4, "#Switch_To_BurstFire"});
  EXPECT_EQ(b.burstMode, 1);
  Send("TextMsg", b.entity, {4, "#Switch_To_SemiAuto"});
  EXPECT_EQ(b.burstMode, 2);
  // Semi-automatic and full automatic both give 2, so the value has to be cleared to see the
  // second message take effect.
  b.burstMode = 0;
  Send("TextMsg", b.entity, {4, "#Switch_To_FullAuto"});
  EXPECT_EQ(b.burstMode, 2);
  // One argument only: nothing.
  b.burstMode = 0;
  // The key is expected in the second argument; here it stands alone in the first.
  Send("TextMsg", b.entity, {"#Switch_To_BurstFire"});
  EXPECT_EQ(b.burstMode, 0);
}

TEST_F(Dispatch, ResetHUDToEverybodySetsTheRoundFlagOnly) {
  Join("Alpha");
  Send("ResetHUD", nullptr, {}, kMsgAll);
  EXPECT_TRUE(GameState::instance().bot_spawned);
  // Two zeros start a new round (its start is the time plus the freeze time); anything else does not.
  engine_->globals()->time = 50.0f;
  Send("SFTV", nullptr, {0, 0}, kMsgAll);
  // The freeze time is 3 seconds here: 50 + 3 = 53. If {0, 1} counted as a new round, the later
  // check would find 60 + 3 = 63.
  EXPECT_FLOAT_EQ(GameState::instance().round_start, 53.0f);
  engine_->globals()->time = 60.0f;
  Send("SFTV", nullptr, {0, 1}, kMsgAll);
  EXPECT_FLOAT_EQ(GameState::instance().round_start, 53.0f);
}

TEST_F(Dispatch, DefusingCounterTerroristSendsNearTerroristsToTheBomb) {
  Bot& ct = Join("Defuser", 1);
  Bot& near = Join("Near", 0);
  Bot& far = Join("Far", 0);
  game().map_flags = MapBomb;
  // The planted state is set by hand, so the test does not depend on the plant notice and its
  // search for the bomb.
  GameState::instance().bomb_planted = true;
  GameState::instance().bomb_position = tstd::Vec3D(100, 0, 0);
  // With the bomb at x = 100, this terrorist is 400 units away and the other one 1900; the reach
  // of the call lies between the two.
  near.entity->v.origin[0] = 500.0f;
  far.entity->v.origin[0] = 2000.0f;
  Send("BarTime", ct.entity, {5});
  EXPECT_TRUE(ct.actionInProgress);
  EXPECT_TRUE(near.runsToDefuser);
  EXPECT_EQ(near.GetCurrentTask().kind, kTaskMoveTo);
  // The goal is the bomb's position, not that of the defusing bot.
  EXPECT_FLOAT_EQ(near.goalPosition.x, 100.0f);
  EXPECT_FALSE(far.runsToDefuser);
  // A duration of zero ends the action that the 5 began.
  Send("BarTime", ct.entity, {0});
  EXPECT_FALSE(ct.actionInProgress);
}

TEST_F(Dispatch, SixtyFourCellsStayInline) {
  Bot& b = Join("Alpha");
  hooks_.get<EngineSlot::MessageBegin>()(kMsgOne, Number("Money"), nullptr, b.entity);
  // 63 numbers and one text make 64 arguments, which still fit the inline storage. The loop starts
  // at 0, so the money handler, which reads the first argument, stores 0 and disregards the rest.
  for (int i = 0; i < 63; ++i) hooks_.get<EngineSlot::WriteByte>()(i);
  hooks_.get<EngineSlot::WriteString>()("a text goes to the reused buffer");
  EXPECT_EQ(dispatch().argument_count(), 64u);
  EXPECT_TRUE(dispatch().arguments_inline());
  hooks_.get<EngineSlot::MessageEnd>()();
  EXPECT_EQ(b.money, 0);  // argument 0 was 0
}

}  // namespace
}  // namespace bot::test
