// The bot's weapons against the scripted game's weapon messages: what it knows it carries, which weapon it takes,
// the reload machine, the knife rule, the silencer, shields and weapons lying on the ground.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/config.h"
#include "engine/convar.h"
#include "tests/behaviour/weapons_fixture.h"

namespace bot::test {
namespace {

// Checks the bot's weapon decisions by handing it weapons through the scripted game and reading
// back what it knows, which weapon commands it sends and which buttons it presses. A table test
// runs its rows in one pattern: Arm refills the carried weapons, the row's senses and state are
// written, Mark notes the command count, the weapon code is called directly, and Switches returns
// the commands sent after the mark. One bot serves all rows of a test, so a row has to rewrite
// whatever state an earlier row may have left. The ids below also serve as bit numbers in
// entity->v.weapons and as indexes into clipAmmo.
constexpr int kKnife = 29, kUsp = 16, kGlock = 17, kDeagle = 26, kM4a1 = 22, kAk47 = 28, kFamas = 15, kHe = 4,
              kFlash = 25;

// Arm is not called here, so the values come from the spawn that SetUp waited for. This is the one
// place where the join path, and not a hand-made load, has to fill the bot's knowledge.
TEST_F(WeaponsTest, TheSpawnMessagesTellThePistolItsClipAndItsReserve) {
  // A counter-terrorist spawns with the knife and the usp: 12 in the clip, 24 in reserve.
  EXPECT_EQ(bot_->currentWeapon, kUsp);
  EXPECT_EQ(bot_->currentWeaponType, kWeaponPistol);
  EXPECT_EQ(bot_->clipAmmo[kUsp], 12);
  EXPECT_EQ(bot_->ReserveAmmoOf(kUsp), 24);
  EXPECT_EQ(bot_->CurrentReserveAmmo(), 24);
  EXPECT_EQ(bot_->ReserveAmmoOf(kKnife), -1);  // the knife has no ammunition
  EXPECT_EQ(bot_->BestOwnedWeaponIndex(), 1);  // the usp's row
  EXPECT_EQ(bot_->BestPistolIndex(), 1);
  EXPECT_TRUE(bot_->HasLoadedWeapon());
  EXPECT_TRUE(bot_->HasReserveAmmo());
  // The id passed in is left out of the search. With the usp excluded only the knife remains, and
  // it does not count as a loaded gun.
  EXPECT_FALSE(bot_->HasOtherLoadedWeapon(kUsp));
}

TEST_F(WeaponsTest, OwnedLoadedAndReserveQueriesFollowTheMessages) {
  // The glock has an empty clip but 40 in reserve, and the rifle has 10 of 30. That makes the clip
  // queries and the reserve queries give different answers for the same load.
  Arm({{kGlock, 0, 40}, {kM4a1, 10, 90}}, kM4a1);
  EXPECT_EQ(bot_->currentWeapon, kM4a1);
  EXPECT_EQ(bot_->currentWeaponType, kWeaponRifle);
  // The table's row order is the ranking: the m4a1 sits in row 16 and the glock in row 2. The
  // empty glock is still the best pistol, so ownership alone decides here, not ammunition.
  EXPECT_EQ(bot_->BestOwnedWeaponIndex(), 16);
  EXPECT_EQ(bot_->BestPistolIndex(), 2);
  EXPECT_TRUE(bot_->HasLoadedWeapon());
  EXPECT_FALSE(bot_->HasOtherLoadedWeapon(kM4a1));  // the glock is empty, the knife is no gun
  EXPECT_TRUE(bot_->HasOtherLoadedWeapon(kGlock));
  EXPECT_TRUE(bot_->IsClipLow(kM4a1, 0.5f));  // 30 x 0.5 > 10
  // 30 x 0.3 is 9, which is not above the 10 cartridges in the clip, so the same clip counts as
  // low at one fraction and not at the other.
  EXPECT_FALSE(bot_->IsClipLow(kM4a1, 0.3f));
  EXPECT_EQ(bot_->ReserveAmmoOf(kM4a1), 90);
  // The famas shares the m4a1's ammunition.
  fake_->give_weapon(bot_->entity, kFamas, 0, 60, 0);
  // The reserve is stored per ammunition index, not per weapon. The famas message therefore
  // overwrites the rifle's 90 with 60; the two amounts are not added.
  EXPECT_EQ(bot_->ReserveAmmoOf(kM4a1), 60);

  // Both empty: no loaded weapon, the reserve of the rifle still counts.
  Arm({{kGlock, 0, 0}, {kM4a1, 0, 90}}, kM4a1);
  // Arm sets the weapon bits back to the knife before handing out the new load, so the famas given
  // above is no longer carried and cannot affect these answers.
  EXPECT_FALSE(bot_->HasLoadedWeapon());
  EXPECT_TRUE(bot_->HasReserveAmmo());
  Arm({{kGlock, 0, 0}, {kM4a1, 0, 0}}, kM4a1);
  EXPECT_FALSE(bot_->HasReserveAmmo());
  // Only the knife: nothing owned above row 0, no gun.
  Arm({}, kKnife);
  EXPECT_EQ(bot_->BestOwnedWeaponIndex(), 0);
  EXPECT_EQ(bot_->BestPistolIndex(), 0);
  EXPECT_FALSE(bot_->HasLoadedWeapon());
  EXPECT_FALSE(bot_->HasOtherLoadedWeapon(0));
}

// The ids and indexes in messages come from outside the bot and are used to index 32-entry arrays.
// Messages with values out of range must leave the stored state alone, and queries must answer
// with fixed values: 0 for a clip, -1 for a reserve.
TEST_F(WeaponsTest, IdsAndIndexesOutsideTheArraysReadAsEmpty) {
  Arm({{kM4a1, 30, 90}}, kM4a1);
  // A weapon list naming an ammunition index past 31, and past the byte range.
  SendBytes(fake_->weapon_list_id, {40, 90, -1, -1, 0, 0, kM4a1, 0}, "weapon_m4a1");
  // The weapon list has just moved the rifle's ammunition to index 40. The lookup has to notice
  // that and answer -1 instead of reading beyond reserveAmmo, although 90 was stored under the old
  // index.
  EXPECT_EQ(bot_->ReserveAmmoOf(kM4a1), -1);
  EXPECT_FALSE(bot_->HasReserveAmmo());
  SendBytes(fake_->weapon_list_id, {-7, 90, -1, -1, 0, 0, kM4a1, 0}, "weapon_m4a1");
  EXPECT_EQ(bot_->ReserveAmmoOf(kM4a1), -1);
  // Clip and ammunition messages for ids and indexes outside 0..31 change nothing.
  int clips[32], reserves[32];
  // The comma joins both copies into one loop body. The snapshot is taken after the weapon list
  // messages, so the comparison below covers only the clip and ammunition messages.
  for (int i = 0; i < 32; ++i) clips[i] = bot_->clipAmmo[i], reserves[i] = bot_->reserveAmmo[i];
  SendBytes(fake_->cur_weapon_id, {1, 45, 7});
  SendBytes(fake_->cur_weapon_id, {1, -3, 7});
  // 32 is the first index beyond the end, so this pins the upper bound exactly; -1 does the same
  // for the lower one.
  SendBytes(fake_->ammo_x_id, {32, 50});
  SendBytes(fake_->ammo_x_id, {-1, 50});
  for (int i = 0; i < 32; ++i) {
    EXPECT_EQ(bot_->clipAmmo[i], clips[i]) << i;
    EXPECT_EQ(bot_->reserveAmmo[i], reserves[i]) << i;
  }
  // The clip messages above carried a 1 in their first byte, which marks the weapon as the one in
  // hand. An id out of range must not become the current weapon either.
  EXPECT_EQ(bot_->currentWeapon, kM4a1);
  EXPECT_EQ(bot_->ClipOf(45), 0);
  EXPECT_EQ(bot_->ClipOf(-3), 0);
  EXPECT_EQ(bot_->ReserveAmmoOf(45), -1);
  EXPECT_EQ(bot_->ReserveAmmoOf(-3), -1);
  // The queries stay inside the arrays with such ids too.
  EXPECT_FALSE(bot_->IsClipLow(45, 1.0f));  // measured with the knife's row: a clip of 0
  // The rifle holds 30 cartridges and its id is not 45, so it counts as another loaded weapon. An
  // unknown id simply excludes nothing.
  EXPECT_TRUE(bot_->HasOtherLoadedWeapon(45));
}

// The knife is chosen when no gun is carried, when knife mode or a non-human role forces it, or
// when it is already in hand during a fight and no gun is loaded. With the usp at 0 and an enemy
// in sight, the answer is true with the knife in hand but false with the usp in hand.
TEST_F(WeaponsTest, TheKnifeRule) {
  struct Case {
    const char* name;
    std::vector<Carry> carry;
    int held;
    uint32_t senses;
    bool jason, non_human;
    bool knife;
  } cases[] = {
      {"knife and grenades only", {{kHe, -1, 1}, {kFlash, -1, 2}}, kKnife, 0, false, false, true},
      {"knife in hand, a loaded pistol", {{kUsp, 12, 24}}, kKnife, 0, false, false, false},
      {"knife in hand, an empty pistol, an enemy in sight", {{kUsp, 0, 24}}, kKnife, kSenseSee, false, false, true},
      {"knife in hand, a loaded pistol, an enemy in sight", {{kUsp, 5, 24}}, kKnife, kSenseSee, false, false, false},
      {"pistol in hand, empty, an enemy in sight", {{kUsp, 0, 24}}, kUsp, kSenseSee, false, false, false},
      {"knife mode", {{kM4a1, 30, 90}}, kM4a1, 0, true, false, true},
      {"a zombie", {{kM4a1, 30, 90}}, kM4a1, 0, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Arm(c.carry, c.held);
    bot_->senseFlags = c.senses;
    bot_->nonHumanRole = c.non_human;
    cv("jasonmode").set(c.jason ? 1.0f : 0.0f);
    EXPECT_EQ(bot_->ShouldUseKnife(), c.knife);
    // The knife rule sends the knife's class name and nothing else.
    int mark = Mark();
    // A running reload normally stops SelectBestWeapon from switching. Setting it here leaves the
    // knife rule as the only possible source of a command, and also shows that this rule is
    // consulted before the reload check. Without it, the row with a loaded usp and the knife in
    // hand could send a switch to the usp.
    bot_->isReloading = true;
    bot_->SelectBestWeapon();
    std::vector<std::string> expected;
    // The command is expected even in rows where the knife is already in hand, so the rule does
    // not compare with the current weapon first.
    if (c.knife) expected.push_back("weapon_knife");
    EXPECT_EQ(Switches(mark), expected);
  }
  cv("jasonmode").set(0.0f);
  bot_->nonHumanRole = false;
}

// Rows are ranked by the weapon table, but senses change what an empty clip means. With the usp at
// 12 and the m4a1 at 0 of 90, a seen or heard enemy moves the choice down to the usp, while a calm
// bot keeps the rifle because its reserve can refill it. When the usp is empty as well, the
// ranking decides again and the rifle is taken.
TEST_F(WeaponsTest, TheBestWeaponChoice) {
  struct Case {
    const char* name;
    std::vector<Carry> carry;
    int held;
    uint32_t senses;
    const char* command;  // "" for none
  } cases[] = {
      {"a grenade in hand, nothing else but the knife", {{kHe, -1, 1}}, kHe, 0, "weapon_knife"},
      {"an empty rifle, a loaded pistol, an enemy in sight",
       {{kUsp, 12, 24}, {kM4a1, 0, 90}},
       kM4a1,
       kSenseSee,
       "weapon_usp"},
      {"the same, an enemy heard", {{kUsp, 12, 24}, {kM4a1, 0, 90}}, kM4a1, kSenseHear, "weapon_usp"},
      {"the same when calm: the rifle stays for its reload", {{kUsp, 12, 24}, {kM4a1, 0, 90}}, kM4a1, 0, ""},
      {"a loaded rifle beats the pistol in hand", {{kUsp, 12, 24}, {kM4a1, 30, 90}}, kUsp, kSenseSee, "weapon_m4a1"},
      {"a rifle without any ammunition is left", {{kUsp, 12, 24}, {kM4a1, 0, 0}}, kM4a1, 0, "weapon_usp"},
      {"the higher row wins", {{kDeagle, 7, 35}, {kAk47, 30, 90}, {kM4a1, 30, 90}}, kDeagle, 0, "weapon_m4a1"},
      {"an empty rifle with an empty pistol is still taken",
       {{kUsp, 0, 24}, {kM4a1, 0, 90}},
       kUsp,
       kSenseSee,
       "weapon_m4a1"},
      {"a held weapon with cartridges stays without reserve", {{kUsp, 3, 0}, {kGlock, 0, 0}}, kUsp, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Arm(c.carry, c.held);
    bot_->senseFlags = c.senses;
    // A nonzero state is planted so that the check below can tell a reset from a value that was
    // zero all along. The choice puts the reload machine back to idle even in rows that send no
    // switch.
    bot_->reloadState = 2;
    bot_->isReloading = false;
    int mark = Mark();
    bot_->SelectBestWeapon();
    std::vector<std::string> expected;
    if (c.command[0] != '\0') expected.push_back(c.command);
    EXPECT_EQ(Switches(mark), expected);
    EXPECT_EQ(bot_->reloadState, 0);
  }
  // A reload in progress keeps the weapon.
  Arm({{kUsp, 12, 24}, {kM4a1, 0, 90}}, kM4a1);
  // The same load and senses gave a switch to the usp in the table above, so the running reload is
  // the only thing that can hold it back here.
  bot_->senseFlags = kSenseSee;
  bot_->isReloading = true;
  int mark = Mark();
  bot_->SelectBestWeapon();
  EXPECT_TRUE(Switches(mark).empty());
  EXPECT_TRUE(bot_->isReloading);
}

// The weapon bits are all zero, so even the knife's bit 29 is missing. Both ways to the knife are
// tried, the fallback when no row qualifies and the forced knife mode, and neither may send a
// command for a weapon the bot does not carry. One mark covers both calls.
TEST_F(WeaponsTest, NothingIsAskedForBeforeTheSpawnHandsOutWeapons) {
  bot_->entity->v.weapons = 0;
  bot_->currentWeapon = 0;
  bot_->currentWeaponType = 0;
  int mark = Mark();
  bot_->SelectBestWeapon();  // no row qualifies: the knife, which the bot does not carry yet
  cv("jasonmode").set(1.0f);
  bot_->SelectBestWeapon();
  cv("jasonmode").set(0.0f);
  EXPECT_TRUE(Switches(mark).empty());
}

// One step of the reload machine, called directly.
struct ReloadCase {
  const char* name;
  std::vector<Carry> carry;
  int held;
  // 0 is idle, 1 works on the primaries and 2 on the secondaries.
  int state;
  uint32_t senses;
  bool reload_last_command;  // the previous command held Reload
  int task;
  const char* command;  // the switch, "" for none
  bool reload;          // Reload pressed
  // This can be true while Reload is not pressed: the reload is under way, but the button is left
  // up for one command because the previous one held it.
  bool reloading;       // isReloading afterwards
  int state_after;
};

// One call can pass through several states. An idle bot with an empty rifle goes from 0 to 1 and
// presses Reload at once, and a full rifle with the usp at 3 of 12 goes from 1 to 2, switches and
// presses Reload in the same call. An enemy seen or heard sends the machine back to 0, unless the
// weapon is low and no other gun is loaded, as with the rifle at 5 of 30 and an empty usp.
TEST_F(WeaponsTest, TheReloadMachine) {
  const ReloadCase cases[] = {
      {"idle, the rifle in hand empty",
       {{kUsp, 12, 24}, {kM4a1, 0, 90}},
       kM4a1,
       0,
       0,
       false,
       kTaskNormal,
       "",
       true,
       true,
       1},
      {"the same with Reload held last command",
       {{kUsp, 12, 24}, {kM4a1, 0, 90}},
       kM4a1,
       0,
       0,
       true,
       kTaskNormal,
       "",
       false,
       true,
       1},
      {"idle, the rifle empty, the pistol in hand",
       {{kUsp, 12, 24}, {kM4a1, 0, 90}},
       kUsp,
       0,
       0,
       false,
       kTaskNormal,
       "weapon_m4a1",
       true,
       true,
       1},
      {"idle, an enemy in sight",
       {{kUsp, 12, 24}, {kM4a1, 0, 90}},
       kM4a1,
       0,
       kSenseSee,
       false,
       kTaskNormal,
       "",
       false,
       false,
       0},
      {"idle, the best weapon has cartridges left",
       {{kUsp, 12, 24}, {kM4a1, 4, 90}},
       kM4a1,
       0,
       0,
       false,
       kTaskNormal,
       "",
       false,
       false,
       0},
      {"idle, no primary weapon", {{kUsp, 0, 24}}, kUsp, 0, 0, false, kTaskNormal, "", false, false, 0},
      {"primaries, empty rifle in a fight with a loaded pistol",
       {{kUsp, 12, 24}, {kM4a1, 0, 90}},
       kM4a1,
       1,
       kSenseSee,
       false,
       kTaskNormal,
       "weapon_usp",
       false,
       false,
       0},
      {"primaries, a low rifle, no other loaded gun in a fight",
       {{kUsp, 0, 0}, {kM4a1, 5, 90}},
       kM4a1,
       1,
       kSenseSee,
       false,
       kTaskNormal,
       "",
       true,
       true,
       1},
      {"primaries full, the pistol low: on to the secondaries",
       {{kUsp, 3, 24}, {kM4a1, 30, 90}},
       kM4a1,
       1,
       0,
       false,
       kTaskNormal,
       "weapon_usp",
       true,
       true,
       2},
      {"primaries full, an enemy heard: the machine stops",
       {{kUsp, 3, 24}, {kM4a1, 30, 90}},
       kM4a1,
       1,
       kSenseHear,
       false,
       kTaskNormal,
       "",
       false,
       false,
       0},
      {"both full: back to idle, the best weapon kept",
       {{kUsp, 12, 24}, {kM4a1, 30, 90}},
       kM4a1,
       1,
       0,
       false,
       kTaskNormal,
       "",
       false,
       false,
       0},
      {"no primary: the secondaries", {{kUsp, 2, 24}}, kUsp, 1, 0, false, kTaskNormal, "", true, true, 2},
      // Neither has a reserve: the pistol in the clip does not count unless held, so the knife it is.
      {"no reserve anywhere",
       {{kUsp, 2, 0}, {kM4a1, 0, 0}},
       kM4a1,
       1,
       0,
       false,
       kTaskNormal,
       "weapon_knife",
       false,
       false,
       0},
  };
  for (const ReloadCase& c : cases) {
    SCOPED_TRACE(c.name);
    Arm(c.carry, c.held);
    Lay(*bot_, {{c.task, 10.0f, false}});
    bot_->senseFlags = c.senses;
    bot_->reloadState = c.state;
    bot_->isReloading = false;
    bot_->isThrowingGrenade = false;
    // A sighting left over from an earlier row could still count as a fight, so it is wiped along
    // with the senses.
    bot_->enemySeenTime.clear();
    bot_->lastButtons = c.reload_last_command ? kButtonReload : 0;
    bot_->ReleaseButton(-1);
    // Fire is pressed and held for half a second so that there is something for the reload to let
    // go of. It has to follow the release of all buttons, which would otherwise undo it.
    bot_->SetInputFlags(kButtonAttack, 0.5f);
    int mark = Mark();
    bot_->CheckReload();
    std::vector<std::string> expected;
    if (c.command[0] != '\0') expected.push_back(c.command);
    EXPECT_EQ(Switches(mark), expected);
    EXPECT_EQ((bot_->buttons.value() & kButtonReload) != 0, c.reload);
    EXPECT_EQ(bot_->isReloading, c.reloading);
    EXPECT_EQ(bot_->reloadState, c.state_after);
    // The timer is set to three seconds in rows that start a reload and in rows that stop the
    // machine alike, so it spaces the checks and does not measure the reload.
    EXPECT_NEAR(bot_->reloadTimer.remaining(), 3.0f, 0.01f);
    // A reload lets go of Fire and its hold.
    if (c.reloading) {
      EXPECT_EQ(bot_->buttons.value() & kButtonAttack, 0);
      EXPECT_TRUE(tstd::is_unset_time(bot_->buttons.holds[0].expiry));
    }
  }
}

// The load is an empty rifle with 90 in reserve, which the reload machine acts on when the bot is
// free. State 1 is planted before each call, so ending at 0 shows that being busy cancels a reload
// already in line.
TEST_F(WeaponsTest, NoReloadWhileBusyWithAnotherThing) {
  struct Case {
    const char* name;
    int task;
    bool throwing;
    int held;
  } cases[] = {
      {"picking up an item", kTaskPickupItem, false, kM4a1},
      {"planting", kTaskPlantBomb, false, kM4a1},
      {"defusing", kTaskDefuseBomb, false, kM4a1},
      {"an HE throw", kTaskThrowExplosive, false, kM4a1},
      {"a flashbang throw", kTaskThrowFlashbang, false, kM4a1},
      {"a smoke throw", kTaskThrowSmoke, false, kM4a1},
      {"a grenade in hand", kTaskNormal, true, kM4a1},
      {"the knife in hand", kTaskNormal, false, kKnife},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Arm({{kUsp, 12, 24}, {kM4a1, 0, 90}}, c.held);
    Lay(*bot_, {{c.task, 10.0f, false}});
    bot_->isThrowingGrenade = c.throwing;
    bot_->senseFlags = 0;
    bot_->reloadState = 1;
    bot_->isReloading = false;
    // A cleared timer makes it visible that CheckReload gives up before it sets the three-second
    // wait, unlike its path for a bot that is free.
    bot_->reloadTimer.clear();
    bot_->ReleaseButton(-1);
    int mark = Mark();
    bot_->CheckReload();
    EXPECT_EQ(bot_->reloadState, 0);
    EXPECT_FALSE(bot_->isReloading);
    EXPECT_EQ(bot_->buttons.value() & kButtonReload, 0);
    EXPECT_TRUE(Switches(mark).empty());
    EXPECT_TRUE(tstd::is_unset_time(bot_->reloadTimer.time));
  }
  bot_->isThrowingGrenade = false;
}

// An id without a row falls back to row 0, the knife, whose clip size is 0. Since 0 x 1.0 is not
// above a clip of 0, the clip is never low, although the rifle is in fact empty.
TEST_F(WeaponsTest, AWeaponMissingFromTheTableIsMeasuredWithTheFirstRowAndNeverReloaded) {
  Arm({{kM4a1, 0, 90}}, kM4a1);
  tstd::Array<WeaponInfo>& table = config().weapons;
  // The table belongs to the shared configuration, so its rows are kept here and put back at the
  // end. The checks in between are EXPECT and not ASSERT, because an ASSERT would return early and
  // leave the table without the rifle's row.
  tstd::Array<WeaponInfo> saved;
  for (const WeaponInfo& w : table) saved.push(w);
  table.clear();
  for (const WeaponInfo& w : saved)
    if (w.id != kM4a1) table.push(w);
  EXPECT_EQ(config().FindWeaponInfo(kM4a1).id, kKnife);
  EXPECT_FALSE(bot_->IsClipLow(kM4a1, 1.0f));
  // Idle: the best owned row is the knife's, which needs no reload.
  // Primaries: the rifle's clip size of 0 never asks for a reload, and without a row it is never chosen.
  struct Case {
    int state;
    std::vector<std::string> switches;
  } cases[] = {{0, {}}, {1, {"weapon_knife"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    bot_->reloadState = c.state;
    bot_->isReloading = false;
    bot_->senseFlags = 0;
    bot_->ReleaseButton(-1);
    int mark = Mark();
    bot_->CheckReload();
    EXPECT_EQ(bot_->buttons.value() & kButtonReload, 0);
    EXPECT_FALSE(bot_->isReloading);
    EXPECT_EQ(bot_->reloadState, 0);
    EXPECT_EQ(Switches(mark), c.switches);
  }
  table.clear();
  for (const WeaponInfo& w : saved) table.push(w);
}

// With isReloading set, the check compares the weapon's clip with its full size and looks at its
// reserve. At 0 of 30 with 90 left it goes on, at 30 of 30 it ends, and at 10 of 30 with nothing
// left it ends because no cartridges remain to load.
TEST_F(WeaponsTest, AStartedReloadLastsUntilTheClipIsFullOrTheReserveEmpty) {
  Arm({{kUsp, 12, 24}, {kM4a1, 0, 90}}, kM4a1);
  bot_->senseFlags = 0;
  bot_->reloadState = 1;
  bot_->isReloading = true;
  bot_->CheckReload();
  EXPECT_TRUE(bot_->isReloading);  // 0 of 30 with 90 in reserve
  // The game reloads: the clip is full, the next check ends the reload and walks on.
  fake_->give_weapon(bot_->entity, kM4a1, 30, 60, 1);
  bot_->CheckReload();
  EXPECT_FALSE(bot_->isReloading);
  EXPECT_EQ(bot_->reloadState, 0);
  // A reserve that ran dry ends it too, whatever the clip.
  fake_->give_weapon(bot_->entity, kM4a1, 10, 0, 1);
  bot_->isReloading = true;
  bot_->reloadState = 1;
  bot_->CheckReload();
  EXPECT_FALSE(bot_->isReloading);
}

// The share of presses over many rolls stands in for the chance itself. For a normal bot with the
// m4a1, 65 of 100 rolls want the silencer on, so about 65 % press while it is off and about 35 %
// while it is on.
TEST_F(WeaponsTest, TheSilencerChancesBySeededRolls) {
  struct Case {
    int personality;
    int weapon;
    int chance;  // percent of rolls that want the silencer on
  } cases[] = {{kPersonalityRusher, kUsp, 17},
               {kPersonalityNormal, kUsp, 32},
               {kPersonalityCareful, kUsp, 32},
               {kPersonalityRusher, kM4a1, 35},
               {kPersonalityNormal, kM4a1, 65}};
  constexpr int kRolls = 4000;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.personality) + " " + std::to_string(c.weapon));
    Arm({{c.weapon, 10, 20}}, c.weapon);
    bot_->personality = c.personality;
    // A fixed seed for each row makes the counts repeatable, so the margin of 2.5 points cannot
    // fail now and then by chance.
    bot_->random.seed(0x5eed0000u + static_cast<uint64_t>(c.weapon * 7 + c.personality));
    // Off (animation above 6): pressed when the roll wants it on; on: pressed when it wants it off.
    for (int animation : {7, 0}) {
      int presses = 0;
      for (int i = 0; i < kRolls; ++i) {
        bot_->entity->v.weaponanim = animation;
        // -1 has all bits set, so all buttons are released and a press from the previous roll is
        // not counted again.
        bot_->ReleaseButton(-1);
        bot_->CheckSilencer();
        presses += (bot_->buttons.value() & kButtonAttack2) != 0 ? 1 : 0;
      }
      double expected = animation > 6 ? c.chance : 100 - c.chance;
      EXPECT_NEAR(100.0 * presses / kRolls, expected, 2.5) << animation;
    }
  }
  // Never with an enemy, a shield or another weapon.
  bot_->personality = kPersonalityNormal;
  Edict* enemy = Make("player");
  enemy->free = 0;
  // The qualifying weapons press on at least 32 of 100 rolls, so 200 calls without a single press
  // cannot be put down to luck.
  auto presses = [&] {
    int n = 0;
    for (int i = 0; i < 200; ++i) {
      bot_->ReleaseButton(-1);
      bot_->CheckSilencer();
      n += (bot_->buttons.value() & kButtonAttack2) != 0 ? 1 : 0;
    }
    return n;
  };
  Arm({{kM4a1, 30, 90}}, kM4a1);
  bot_->enemy = enemy;
  EXPECT_EQ(presses(), 0);
  // The enemy is cleared again so that the next two checks depend on the weapon and the shield
  // alone.
  bot_->enemy = nullptr;
  Arm({{kAk47, 30, 90}}, kAk47);
  EXPECT_EQ(presses(), 0);
  Arm({{kUsp, 12, 24}}, kUsp);
  fake_->give_shield(bot_->entity);
  EXPECT_EQ(presses(), 0);
}

TEST_F(WeaponsTest, TheSilencerPressReachesTheGame) {
  Arm({{kM4a1, 30, 90}}, kM4a1);
  EXPECT_EQ(bot_->entity->v.weaponanim, 7);  // the scripted m4a1 comes without its silencer
  bot_->personality = kPersonalityNormal;
  bot_->random.seed(77);
  int tries = 0;
  // The loop ends at the first press or when the count reaches 100, so the assertion below fails
  // only if 99 rolls in a row wanted no press.
  while ((bot_->buttons.value() & kButtonAttack2) == 0 && ++tries < 100) {
    bot_->ReleaseButton(-1);
    bot_->CheckSilencer();
  }
  ASSERT_LT(tries, 100);
  bot_->RunPlayerMove();
  EXPECT_EQ(GameSide().fire2_presses, 1);
  EXPECT_EQ(bot_->entity->v.weaponanim, 0);
  // With the silencer on, only a roll against it presses Fire2 (65 % want it on for a normal bot).
  bot_->ReleaseButton(-1);
  bot_->RunPlayerMove();
  for (int i = 0; i < 20; ++i) {
    // Working on a copy shows the number CheckSilencer is about to draw without using it up. This
    // relies on the silencer check drawing from 0 to 99 first: a 64 must leave Fire2 alone and a
    // 65 must press it. No command is run inside the loop, so the animation stays at 0.
    tstd::Random next = bot_->random;
    int roll = next.get_int(0, 99);
    bot_->ReleaseButton(-1);
    bot_->CheckSilencer();
    EXPECT_EQ((bot_->buttons.value() & kButtonAttack2) != 0, roll >= 65) << roll;
  }
}

// Both answers come from what the entity shows: the view model's name tells whether there is a
// shield, and the animation tells whether it is raised.
TEST_F(WeaponsTest, ShieldsByTheirViewModelAndAnimation) {
  Arm({{kUsp, 12, 24}}, kUsp);
  EXPECT_FALSE(bot_->HasShield());
  fake_->give_shield(bot_->entity);
  EXPECT_TRUE(bot_->HasShield());
  EXPECT_FALSE(bot_->IsShieldRaised());
  // Fire2 raises it in the scripted game (animation 6).
  bot_->SetInputFlags(kButtonAttack2, 0.0f);
  bot_->RunPlayerMove();
  EXPECT_EQ(bot_->entity->v.weaponanim, 6);
  EXPECT_TRUE(bot_->IsShieldRaised());
  bot_->entity->v.weaponanim = 7;
  EXPECT_TRUE(bot_->IsShieldRaised());

  // View model names: from the fifteenth character on; shorter or unset names never match.
  struct Case {
    // "models/shield/" is 14 characters long, so "v_shield_" has to begin at offset 14. A name of
    // exactly 14 characters or fewer has nothing there to compare and must be rejected without
    // reading on.
    const char* model;
    bool shield;
  } cases[] = {{"models/shield/v_shield_usp.mdl", true},
               {"models/shield/v_shield_", true},
               {"models/v_usp.mdl", false},
               {"models/shield/", false},
               {"models/sh", false},
               {"", false},
               {nullptr, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model != nullptr ? c.model : "unset");
    bot_->entity->v.viewmodel = c.model != nullptr ? E().strings.Alloc(c.model) : 0;
    EXPECT_EQ(bot_->HasShield(), c.shield);
  }
}

// The enemy stands 300 units along x from the bot, so a yaw of 180 looks straight at it. At 120
// degrees the cosine of the angle to the bot is 0.5, which is already too far off to protect.
TEST_F(WeaponsTest, AnEnemyShieldProtectsOnlyWhenRaisedTowardTheBot) {
  Arm({{kUsp, 12, 24}}, kUsp);
  bot_->entity->v.origin[0] = bot_->entity->v.origin[1] = 0.0f;
  Edict* enemy = Make("player");
  enemy->free = 0;
  enemy->v.origin[0] = 300.0f;
  enemy->v.origin[2] = bot_->entity->v.origin[2];
  enemy->v.view_ofs[2] = 17.0f;
  struct Case {
    const char* name;
    const char* model;
    int animation;
    float yaw;  // the enemy's view; 180 faces the bot
    bool own_raised;
    // The trailing underscore is needed because the plain word is a C++ keyword.
    bool protected_;
  } cases[] = {
      {"raised toward the bot", "models/shield/v_shield_deagle.mdl", 6, 180.0f, false, true},
      {"the other raised animation", "models/shield/v_shield_deagle.mdl", 7, 180.0f, false, true},
      {"lowered", "models/shield/v_shield_deagle.mdl", 0, 180.0f, false, false},
      {"turned away", "models/shield/v_shield_deagle.mdl", 6, 0.0f, false, false},
      {"turned 60 degrees off", "models/shield/v_shield_deagle.mdl", 6, 120.0f, false, false},
      {"no shield", "models/v_deagle.mdl", 6, 180.0f, false, false},
      {"a short name", "models/", 6, 180.0f, false, false},
      {"the bot's own shield up", "models/shield/v_shield_deagle.mdl", 6, 180.0f, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    enemy->v.viewmodel = E().strings.Alloc(c.model);
    enemy->v.weaponanim = c.animation;
    enemy->v.v_angle[1] = c.yaw;
    // The bot's own model and animation are written in each row because a raised shield of its own
    // makes the answer false, even against an enemy who is fully covered.
    bot_->entity->v.viewmodel = E().strings.Alloc(c.own_raised ? "models/shield/v_shield_usp.mdl" : "models/v_usp.mdl");
    bot_->entity->v.weaponanim = c.own_raised ? 6 : 0;
    EXPECT_EQ(bot_->IsEnemyShieldProtected(enemy), c.protected_);
  }
  EXPECT_FALSE(bot_->IsEnemyShieldProtected(nullptr));
}

// The order of preference depends on the personality: a normal bot trades an ak47 for an m4a1 and
// a rusher does not. A careful bot's shield takes part in the ranking, above the g3sg1 and below
// the sg550. A model that is not recognised is worth taking only when the bot has nothing to shoot
// and the pickup timer is not running.
TEST_F(WeaponsTest, AGroundWeaponIsBetterByThePreferenceList) {
  struct Case {
    const char* name;
    int personality;
    std::vector<Carry> carry;
    const char* model;
    bool shield;
    // One bit per weapon id: 1 << kAk47 marks the ak47 as empty, which turns the otherwise better
    // rifle down.
    int empty_weapons;
    bool pickup_timer_runs;
    bool better;
  } cases[] = {
      {"a rifle over a pistol", kPersonalityNormal, {{kUsp, 12, 24}}, "models/w_ak47.mdl", false, 0, false, true},
      {"an m4a1 over an ak47 for a normal bot",
       kPersonalityNormal,
       {{kAk47, 30, 90}},
       "models/w_m4a1.mdl",
       false,
       0,
       false,
       true},
      {"not for a rusher", kPersonalityRusher, {{kAk47, 30, 90}}, "models/w_m4a1.mdl", false, 0, false, false},
      {"a rifle known to be empty",
       kPersonalityNormal,
       {{kUsp, 12, 24}},
       "models/w_ak47.mdl",
       false,
       1 << kAk47,
       false,
       false},
      {"a deagle over a glock", kPersonalityNormal, {{kGlock, 20, 40}}, "models/w_deagle.mdl", false, 0, false, true},
      {"a glock over a usp", kPersonalityNormal, {{kUsp, 12, 24}}, "models/w_glock18.mdl", false, 0, false, false},
      {"a careful bot's shield outranks a g3sg1",
       kPersonalityCareful,
       {{kUsp, 12, 24}},
       "models/w_g3sg1.mdl",
       true,
       0,
       false,
       false},
      {"but not an sg550", kPersonalityCareful, {{kUsp, 12, 24}}, "models/w_sg550.mdl", true, 0, false, true},
      {"without the shield the g3sg1 wins",
       kPersonalityCareful,
       {{kUsp, 12, 24}},
       "models/w_g3sg1.mdl",
       false,
       0,
       false,
       true},
      {"an unknown model while armed",
       kPersonalityNormal,
       {{kUsp, 12, 24}},
       "models/w_crowbar.mdl",
       false,
       0,
       false,
       false},
      {"an unknown model with nothing to shoot",
       kPersonalityNormal,
       {{kUsp, 0, 0}},
       "models/w_crowbar.mdl",
       false,
       0,
       false,
       true},
      {"the same while the pickup timer runs",
       kPersonalityNormal,
       {{kUsp, 0, 0}},
       "models/w_crowbar.mdl",
       false,
       0,
       true,
       false},
      {"a model name shorter than its prefix",
       kPersonalityNormal,
       {{kUsp, 12, 24}},
       "models/w",
       false,
       0,
       false,
       false},
      {"an unset model with nothing to shoot", kPersonalityNormal, {{kUsp, 0, 0}}, nullptr, false, 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Arm(c.carry, kKnife);
    bot_->personality = c.personality;
    bot_->emptyWeapons = c.empty_weapons;
    if (c.pickup_timer_runs) bot_->pickupTimer.set(5.0f);
    else bot_->pickupTimer.clear();
    // The view model is what makes the bot a shield carrier here; no shield is handed out by the
    // game, so it must be set again in each row.
    bot_->entity->v.viewmodel = E().strings.Alloc(c.shield ? "models/shield/v_shield_usp.mdl" : "models/v_knife.mdl");
    Edict* box = Make("weaponbox", c.model);
    EXPECT_EQ(bot_->IsBetterWeapon(box), c.better);
  }
  bot_->personality = kPersonalityNormal;
  EXPECT_FALSE(bot_->IsBetterWeapon(nullptr));
}

}  // namespace
}  // namespace bot::test
