// The weapon registry, its messages and the weapon-selection commands.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "hud/spectator_state.h"
#include "prediction/prediction_outputs.h"
#include "tests/hud_weapons_fixture.h"

namespace {

// One announcement and the return value expected for it: 1 when the record is stored, 0 when it is
// refused. The text in what only labels failures.
struct ListCase {
  const char* what;
  std::string name;
  int primaryType, primaryMax, secondaryType, secondaryMax, slot, position, id;
  int result;
};

// GoogleTest finds this by argument lookup and prints the label; without it a failing case would
// be shown as the raw bytes of the struct.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.what; }

// The fixture already brings in the GoogleTest base class, so only the parameter interface is
// added here; TestWithParam would bring that base in a second time.
class WeaponListTable : public CHudWeaponsTest, public testing::WithParamInterface<ListCase> {};

TEST_P(WeaponListTable, AcceptsOnlyFieldsInRangeAndLeavesARefusedRecordAsItWas) {
  const ListCase& c = GetParam();
  // Fills record 1 first, so that the refused cases aimed at id 1 have a real name, slot and
  // position that could be damaged.
  ASSERT_EQ(engine.messages.Send("WeaponList", WeaponList("weapon_p228", 9, 52, -1, 255, 1, 3, 1)), 1);
  // Keeps the index within 0 to 31 for the cases with a bad id. For id 32 or -1 the test watches
  // record 1 instead and expects it to be unchanged.
  const int id = c.id >= 0 && c.id < 32 ? c.id : 1;
  // This has to be a copy taken before the second message, because after refers to the live
  // record.
  const HudWeaponInfo before = reg.weapons[id];
  const int result = engine.messages.Send("WeaponList", WeaponList(c.name, c.primaryType, c.primaryMax, c.secondaryType,
                                                                   c.secondaryMax, c.slot, c.position, c.id));
  EXPECT_EQ(result, c.result) << c.what;
  const HudWeaponInfo& after = reg.weapons[id];
  if (c.result == 1) {
    EXPECT_EQ(std::string(after.name), c.name) << c.what;
    EXPECT_EQ(after.slot, c.slot);
    EXPECT_EQ(after.position, c.position);
    EXPECT_EQ(after.id, c.id);
    // A maximum of 255 is stored as -1, meaning unlimited; other values are stored as sent, so 120
    // stays 120.
    EXPECT_EQ(after.primaryAmmoMax, c.primaryMax == 255 ? -1 : c.primaryMax);
  } else {
    EXPECT_EQ(std::string(after.name), std::string(before.name)) << c.what;
    EXPECT_EQ(after.slot, before.slot) << c.what;
    EXPECT_EQ(after.position, before.position) << c.what;
  }
}

// Several limits are tested from both sides: position 22 passes and 23 fails, a name of 127
// characters passes and one of 128 fails, type -1 passes and -2 fails. A zero maximum is refused
// only where its type is in use, so the knife with type -1 and maximum 0 is accepted.
INSTANTIATE_TEST_SUITE_P(
    Fields, WeaponListTable,
    testing::Values(ListCase{"plain", "weapon_glock18", 10, 120, -1, 255, 1, 2, 17, 1},
                    ListCase{"position 22", "weapon_m4a1", 4, 90, -1, 255, 0, 22, 22, 1},
                    ListCase{"slot 6", "weapon_m4a1", 4, 90, -1, 255, 6, 0, 22, 0},
                    ListCase{"position 23", "weapon_m4a1", 4, 90, -1, 255, 0, 23, 22, 0},
                    ListCase{"ammo type 32", "weapon_m4a1", 32, 90, -1, 255, 0, 0, 22, 0},
                    ListCase{"secondary type 32", "weapon_m4a1", 4, 90, 32, 1, 0, 0, 22, 0},
                    ListCase{"zero maximum of a used type", "weapon_m4a1", 4, 0, -1, 255, 0, 0, 22, 0},
                    ListCase{"zero maximum of an unused type", "weapon_knife", -1, 0, -1, 0, 2, 0, 29, 1},
                    ListCase{"maximum 255 is unlimited", "weapon_m4a1", 4, 255, -1, 255, 0, 0, 22, 1},
                    ListCase{"id 32", "weapon_m4a1", 4, 90, -1, 255, 0, 0, 32, 0},
                    ListCase{"negative id", "weapon_m4a1", 4, 90, -1, 255, 0, 0, -1, 0},
                    ListCase{"negative slot", "weapon_m4a1", 4, 90, -1, 255, -1, 0, 22, 0},
                    ListCase{"type below -1", "weapon_m4a1", -2, 90, -1, 255, 0, 0, 22, 0},
                    // The name is used as a file path and sent back as a command.
                    ListCase{"path in the name", "../../config", 4, 90, -1, 255, 0, 0, 1, 0},
                    ListCase{"command separator", "weapon_ak47;quit", 4, 90, -1, 255, 0, 0, 1, 0},
                    ListCase{"blank", "weapon ak47", 4, 90, -1, 255, 0, 0, 1, 0},
                    ListCase{"empty name", "", 4, 90, -1, 255, 0, 0, 1, 0},
                    ListCase{"127 characters", std::string(127, 'w'), 4, 90, -1, 255, 0, 0, 1, 1},
                    ListCase{"128 characters", std::string(128, 'w'), 4, 90, -1, 255, 0, 0, 1, 0}));

using WeaponRegistry = CHudWeaponsTest;

TEST_F(WeaponRegistry, AShortWeaponListTakesTheMissingValuesAndIsRefused) {
  CMessageBuilder m;
  m.String("weapon_scout").Char(3);  // the primary maximum and everything after it are missing
  EXPECT_EQ(engine.messages.Send("WeaponList", m), 0);
  // The only number sent was the type 3, and nothing may be stored under it.
  EXPECT_EQ(reg.weapons[3].id, 0);
}

TEST_F(WeaponRegistry, SpriteSetsLoadByNameWithTheZoomFallbacks) {
  AnnounceThree();
  const HudWeaponInfo& knife = reg.weapons[29];
  EXPECT_NE(knife.crosshair.handle, 0);
  EXPECT_EQ(knife.zoom.rect.left, 24);  // its own zoom entry
  // The knife's list has no autoaim entries. The zoomed one falls back to the zoom sprite with its
  // rectangle, while the plain one has no fallback and stays 0.
  EXPECT_EQ(knife.zoomAutoaim.handle, knife.zoom.handle);
  EXPECT_EQ(knife.zoomAutoaim.rect.left, 24);
  EXPECT_EQ(knife.autoaim.handle, 0);
  const HudWeaponInfo& usp = reg.weapons[16];
  EXPECT_EQ(usp.zoom.handle, usp.crosshair.handle);  // no zoom: the crosshair
  EXPECT_EQ(usp.zoom.rect.top, 48);
  // The fallback runs in two steps here: zoom takes the crosshair, then zoomAutoaim takes zoom, so
  // the top of 48 reaches both.
  EXPECT_EQ(usp.zoomAutoaim.rect.top, 48);
  // The list gives a top and a height, the record holds edges, so the difference must give back
  // the 18.
  EXPECT_EQ(usp.ammo.rect.bottom - usp.ammo.rect.top, 18);
  const HudWeaponInfo& ak = reg.weapons[28];  // no list at all
  EXPECT_EQ(ak.weapon.handle, 0);
  EXPECT_EQ(ak.crosshair.handle, 0);
  HudSpriteRect rect{};
  // Type 6 belongs to the USP, which has an ammunition icon. No announced weapon uses type 7, so
  // the lookup gives handle 0.
  EXPECT_EQ(reg.AmmoIconForType(6, &rect), usp.ammo.handle);
  EXPECT_EQ(reg.AmmoIconForType(7, &rect), 0);
  // The history row grows to the pistol's selected icon once its ammunition entry is found.
  EXPECT_EQ(PickupHistory::historyRowHeight, 40);
}

TEST_F(WeaponRegistry, RecordsSurviveResetWhileSlotsCountsAndSelectionDoNot) {
  AnnounceThree();
  Hold(1u << 28);
  // Gives type 2 a count other than zero, so that the check after the reset has something to see
  // cleared.
  engine.messages.Send("AmmoX", CMessageBuilder().Byte(2).Byte(60));
  engine.commands.Run("slot1");
  // A precondition: without an open selection the null check after Reset would prove nothing.
  ASSERT_EQ(reg.selectedWeapon, &reg.weapons[28]);
  g_hud.m_ammo.Reset();
  EXPECT_STREQ(reg.weapons[28].name, "weapon_ak47");
  EXPECT_EQ(reg.slots[0][1], nullptr);
  EXPECT_EQ(reg.ammo[2], 0);
  EXPECT_EQ(reg.selectedWeapon, nullptr);
  // The same bits rebuild the table after the reset.
  Hold(1u << 28);
  EXPECT_EQ(reg.slots[0][1], &reg.weapons[28]);
}

TEST_F(WeaponRegistry, ThinkRebuildsTheSlotTableFromTheWeaponBits) {
  AnnounceThree();
  // The table is indexed by slot and then position as announced, so the AK47 with slot 0 and
  // position 1 lands in slots[0][1].
  Hold((1u << 28) | (1u << 16));
  EXPECT_EQ(reg.slots[0][1], &reg.weapons[28]);
  EXPECT_EQ(reg.slots[1][0], &reg.weapons[16]);
  EXPECT_EQ(reg.slots[2][0], nullptr);
  // The new bits hold only the knife, so the rebuild has to empty the rifle's cell as well as fill
  // the knife's.
  Hold(1u << 29);
  EXPECT_EQ(reg.slots[0][1], nullptr);
  EXPECT_EQ(reg.slots[2][0], &reg.weapons[29]);
  // Expansion mode 2 keeps the cells of weapons no longer held, and a pickup fills its cell at once.
  g_hud.m_expansionMode = 2;
  Hold(1u << 16);
  EXPECT_EQ(reg.slots[2][0], &reg.weapons[29]);
  // Neither the weapon bits nor Think are touched here, so the filled cell comes from the message
  // handler alone.
  EXPECT_EQ(engine.messages.Send("WeapPickup", CMessageBuilder().Byte(28)), 1);
  EXPECT_EQ(reg.slots[0][1], &reg.weapons[28]);
}

TEST_F(WeaponRegistry, CurWeaponStoresTheClipAndPicksTheCrosshairSprite) {
  AnnounceThree();
  // The field of view is set before the message because the handler picks the crosshair sprite
  // when it arrives, from the value at that moment.
  g_hud.m_fov = 90;
  EXPECT_EQ(engine.messages.Send("CurWeapon", CMessageBuilder().Byte(1).Char(16).Char(-12)), 1);
  EXPECT_EQ(reg.weapons[16].clip, 12);  // below -1: its absolute value
  EXPECT_EQ(g_hud.m_ammo.m_currentWeapon, &reg.weapons[16]);
  // At a field of view of 90 no sprite is chosen, yet the rectangle is still taken from the
  // pistol's crosshair entry.
  EXPECT_EQ(g_hud.m_ammo.m_spriteCrosshair, 0);
  EXPECT_EQ(g_hud.m_ammo.m_spriteCrosshairRect.top, 48);
  // Each switch starts the ammunition display at brightness 200; Draw lets it fade from there.
  EXPECT_EQ(g_hud.m_ammo.m_ammoFlash, 200.0f);
  // Zoomed: the zoom sprite itself.
  g_hud.m_fov = 40;
  EXPECT_EQ(engine.messages.Send("CurWeapon", CMessageBuilder().Byte(2).Char(29).Char(-1)), 1);
  EXPECT_EQ(g_hud.m_ammo.m_spriteCrosshair, reg.weapons[29].zoom.handle);
  // A clip of exactly -1 is kept, as it marks a weapon without a magazine. Only values below it
  // are turned positive.
  EXPECT_EQ(reg.weapons[29].clip, -1);
  // State 0 only stores the clip.
  EXPECT_EQ(engine.messages.Send("CurWeapon", CMessageBuilder().Byte(0).Char(16).Char(7)), 1);
  EXPECT_EQ(reg.weapons[16].clip, 7);
  EXPECT_EQ(g_hud.m_ammo.m_currentWeapon, &reg.weapons[29]);
  // Bad ids and short messages return 0; id 0 and a short message drop the sprite crosshair.
  EXPECT_EQ(engine.messages.Send("CurWeapon", CMessageBuilder().Byte(1).Char(32).Char(1)), 0);
  // An id out of range is refused without touching the crosshair, so the knife's zoom sprite from
  // above is still set.
  EXPECT_NE(g_hud.m_ammo.m_spriteCrosshair, 0);
  EXPECT_EQ(engine.messages.Send("CurWeapon", CMessageBuilder().Byte(1)), 0);
  EXPECT_EQ(g_hud.m_ammo.m_spriteCrosshair, 0);
  EXPECT_EQ(engine.messages.Send("CurWeapon", CMessageBuilder().Byte(1).Char(0).Char(1)), 0);
  EXPECT_EQ(engine.messages.Send("CurWeapon"), 0);
}

TEST_F(WeaponRegistry, AmmoXAndHideWeapon) {
  AnnounceThree();
  EXPECT_EQ(engine.messages.Send("AmmoX", CMessageBuilder().Byte(6).Byte(24)), 1);
  // The first byte is the ammunition type, not a weapon id: 6 is the USP's type.
  EXPECT_EQ(reg.ammo[6], 24);
  EXPECT_EQ(engine.messages.Send("AmmoX", CMessageBuilder().Byte(6)), 1);  // a missing count reads 255
  EXPECT_EQ(reg.ammo[6], 255);
  EXPECT_EQ(engine.messages.Send("AmmoX", CMessageBuilder().Byte(40).Byte(1)), 1);  // out of range: ignored
  Hold(1u << 16);
  engine.commands.Run("slot2");
  ASSERT_EQ(reg.selectedWeapon, &reg.weapons[16]);
  EXPECT_EQ(engine.messages.Send("HideWeapon", CMessageBuilder().Byte(8)), 1);
  EXPECT_EQ(reg.selectedWeapon, &reg.weapons[16]);  // 8 hides nothing of the selection
  EXPECT_EQ(engine.messages.Send("HideWeapon", CMessageBuilder().Byte(64)), 1);
  EXPECT_EQ(reg.selectedWeapon, nullptr);
  // The new value replaces the old one and is not merged with it: after 8 and then 64 the field is
  // 64, not 72.
  EXPECT_EQ(g_hud.m_hiddenParts, 64);
  // The missing byte reads as 255, which sets every bit of the mask, and the message still counts
  // as handled.
  EXPECT_EQ(engine.messages.Send("HideWeapon"), 1);
  EXPECT_EQ(g_hud.m_hiddenParts, 255);
}

using WeaponSelection = CHudWeaponsTest;

TEST_F(WeaponSelection, SlotKeysOpenTheMenuAndStepThroughUsableWeapons) {
  AnnounceThree();
  // Puts three pistols in column 1, at positions 0, 1 and 2, so that stepping has a middle cell to
  // skip.
  engine.messages.Send("WeaponList", WeaponList("weapon_glock18", 10, 120, -1, 255, 1, 1, 17));
  engine.messages.Send("WeaponList", WeaponList("weapon_deagle", 8, 35, -1, 255, 1, 2, 26));
  Hold((1u << 16) | (1u << 17) | (1u << 26));
  reg.ammo[6] = 10;  // the USP and the Deagle have ammunition, the Glock none
  reg.ammo[8] = 5;
  size_t mark = engine.log.Mark();
  engine.commands.Run("slot2");
  EXPECT_EQ(reg.selectedWeapon, &reg.weapons[16]);
  engine.commands.Run("slot2");
  EXPECT_EQ(reg.selectedWeapon, &reg.weapons[26]);  // the Glock is skipped
  engine.commands.Run("slot2");
  EXPECT_EQ(reg.selectedWeapon, &reg.weapons[16]);  // back to the first cell
  // The first press opens the menu and has its own sound; the two later presses only move within
  // it.
  EXPECT_EQ(Calls("playSoundByName", mark),
            (std::vector<std::string>{"\"common/wpn_hudon.wav\", 1", "\"common/wpn_moveselect.wav\", 1",
                                      "\"common/wpn_moveselect.wav\", 1"}));
  // Stepping is local: the server hears nothing until the choice is confirmed.
  EXPECT_EQ(engine.log.Count("serverCommand", mark), 0);
  // An empty column shows the menu with nothing chosen.
  engine.commands.Run("slot4");
  // The marker differs from null: null means the menu is closed, the marker that it is open
  // without a chosen weapon.
  EXPECT_EQ(reg.selectedWeapon, MenuOpenNothingChosen);
}

TEST_F(WeaponSelection, FastSwitchChoosesALoneWeaponAtOnce) {
  AnnounceThree();
  Hold((1u << 28) | (1u << 16));
  engine.cvars.Set("hud_fastswitch", "1");
  size_t mark = engine.log.Mark();
  engine.commands.Run("slot1");
  // Column 0 holds only the AK47, so its name goes to the server straight away and no menu opens.
  // The id is kept in pendingSelectId.
  EXPECT_EQ(Calls("serverCommand", mark), std::vector<std::string>{"\"weapon_ak47\""});
  EXPECT_EQ(reg.pendingSelectId, 28);
  EXPECT_EQ(reg.selectedWeapon, nullptr);
  engine.commands.Run("slot4");  // empty column: nothing opens
  EXPECT_EQ(reg.selectedWeapon, nullptr);
  // The count runs from the same mark, so 1 means that the empty column added no command to the
  // rifle's.
  EXPECT_EQ(engine.log.Count("serverCommand", mark), 1);
}

TEST_F(WeaponSelection, SlotKeysGoToAShownMenuAndHighSlotsNeedOne) {
  AnnounceThree();
  Hold(1u << 28);
  size_t mark = engine.log.Mark();
  // With no menu shown, slot8 neither sends a menu choice nor opens a weapon column.
  engine.commands.Run("slot8");
  EXPECT_EQ(engine.log.Count("clientCommand", mark), 0);
  EXPECT_EQ(reg.selectedWeapon, nullptr);
  g_hud.m_menu.m_menuShown = 1;
  // Key n uses bit n - 1, so clearing bit 8 takes out key 9 and leaves 0x2FF.
  g_hud.m_menu.m_keyMask = 0x3FF & ~(1 << 8);  // every key but 9
  engine.commands.Run("slot3");
  EXPECT_EQ(Calls("clientCommand", mark), std::vector<std::string>{"\"menuselect 3\n\""});
  // An accepted key closes the menu and is used up by it, so no weapon column opens from the same
  // press.
  EXPECT_EQ(g_hud.m_menu.m_menuShown, 0);
  EXPECT_EQ(reg.selectedWeapon, nullptr);
  g_hud.m_menu.m_menuShown = 1;
  // The refused key leaves the menu shown, which is why slot10 right after it still reaches the
  // menu. The list below therefore holds the first choice and this last one, with none for 9.
  engine.commands.Run("slot9");  // a key the menu does not offer
  engine.commands.Run("slot10");
  EXPECT_EQ(Calls("clientCommand", mark), (std::vector<std::string>{"\"menuselect 3\n\"", "\"menuselect 10\n\""}));
}

TEST_F(WeaponSelection, NothingIsChosenWhileHiddenOrWithoutTheSuit) {
  AnnounceThree();
  // Written directly, since Hold would add the suit bit.
  g_hud.m_weaponBits = 1 << 28;  // no suit
  g_hud.m_ammo.Think();
  engine.commands.Run("slot1");
  EXPECT_EQ(reg.selectedWeapon, nullptr);
  Hold(1u << 28);
  // Set after Think, so the commands themselves have to look at the hidden parts when they run.
  g_hud.m_hiddenParts = 4;
  engine.commands.Run("slot1");
  engine.commands.Run("invnext");
  EXPECT_EQ(reg.selectedWeapon, nullptr);
}

TEST_F(WeaponSelection, NextAndPreviousWrapAndPosition22TakesPart) {
  AnnounceThree();
  // Position 22 is the last one a WeaponList message may use, so this checks that the search loops
  // reach the end of a column.
  engine.messages.Send("WeaponList", WeaponList("weapon_hegrenade", 12, 1, -1, 255, 3, 22, 4));
  Hold((1u << 28) | (1u << 16) | (1u << 29) | (1u << 4));
  // With no menu open, stepping starts from the weapon in hand: from the USP in column 1 the next
  // one is the knife in column 2.
  g_hud.m_ammo.m_currentWeapon = &reg.weapons[16];
  engine.commands.Run("invnext");
  EXPECT_EQ(reg.selectedWeapon, &reg.weapons[29]);
  engine.commands.Run("invnext");
  EXPECT_EQ(reg.selectedWeapon, &reg.weapons[4]);  // column 3, position 22
  engine.commands.Run("invnext");
  EXPECT_EQ(reg.selectedWeapon, &reg.weapons[28]);  // wrapped to column 0
  engine.commands.Run("invprev");
  // The rifle is the first weapon in column order, so going back has to jump to the last column
  // and search it from its far end.
  EXPECT_EQ(reg.selectedWeapon, &reg.weapons[4]);  // wrapped back from the first weapon
  engine.commands.Run("invprev");
  EXPECT_EQ(reg.selectedWeapon, &reg.weapons[29]);
  // A lone weapon at position 22 is the first cell of its column.
  engine.commands.Run("cancelselect");
  engine.commands.Run("slot4");
  EXPECT_EQ(reg.selectedWeapon, &reg.weapons[4]);
}

TEST_F(WeaponSelection, TheAttackConfirmsSendsTheNameAndIsSwallowed) {
  AnnounceThree();
  Hold((1u << 28) | (1u << 16));
  engine.commands.Run("slot2");
  size_t mark = engine.log.Mark();
  // Bit 1 is the attack and 4 is some other key held with it. Only the attack may be taken out, so
  // 5 becomes 4.
  g_hud.m_keyBits = 1 | 4;
  g_hud.m_ammo.Think();
  EXPECT_EQ(Calls("serverCommand", mark), std::vector<std::string>{"\"weapon_usp\""});
  // The id of the weapon asked for is remembered while the selection itself is closed.
  EXPECT_EQ(reg.pendingSelectId, 16);
  EXPECT_EQ(g_hud.m_keyBits, 4);
  EXPECT_EQ(reg.selectedWeapon, nullptr);
  EXPECT_EQ(Calls("playSoundByName", mark), std::vector<std::string>{"\"common/wpn_select.wav\", 1"});
  // The marker: nothing sent, the sound still plays and the attack is still swallowed.
  engine.commands.Run("slot4");
  ASSERT_EQ(reg.selectedWeapon, MenuOpenNothingChosen);
  // A new mark leaves the pistol's command and sound out of the counts below.
  mark = engine.log.Mark();
  Attack();
  EXPECT_EQ(engine.log.Count("serverCommand", mark), 0);
  EXPECT_EQ(g_hud.m_keyBits & 1, 0);
  EXPECT_EQ(reg.selectedWeapon, nullptr);
  EXPECT_EQ(Calls("playSoundByName", mark), std::vector<std::string>{"\"common/wpn_select.wav\", 1"});
  // Without a selection the attack stays.
  Attack();
  // Attack sets the bit and runs Think; with nothing selected, Think must leave it for the game,
  // or the player could not fire.
  EXPECT_EQ(g_hud.m_keyBits & 1, 1);
}

TEST_F(WeaponSelection, CancelClosesTheMenuOrPassesEscapeOn) {
  AnnounceThree();
  Hold(1u << 28);
  size_t mark = engine.log.Mark();
  engine.commands.Run("cancelselect");
  // With no selection to close, the key is handed on as the engine's own escape command.
  EXPECT_EQ(Calls("clientCommand", mark), std::vector<std::string>{"\"escape\""});
  engine.commands.Run("slot1");
  mark = engine.log.Mark();
  engine.commands.Run("cancelselect");
  EXPECT_EQ(reg.selectedWeapon, nullptr);
  // Once a menu was open, the key only closes it. The mark was taken again so that the earlier
  // escape is not counted.
  EXPECT_EQ(engine.log.Count("clientCommand", mark), 0);
  EXPECT_EQ(Calls("playSoundByName", mark), std::vector<std::string>{"\"common/wpn_hudoff.wav\", 1"});
}

using CrosshairCommands = CHudWeaponsTest;

TEST_F(CrosshairCommands, AdjustCrosshairCyclesAndTakesPresets) {
  struct Step {
    const char* line;
    const char* color;
    const char* translucent;
  };
  // The steps share one state and must run in this order: a bare command moves on from the preset
  // before it, so after preset 4 it gives "50 250 50". The numbers -3 and 13 lie outside the
  // presets tried above and still have to give a valid colour.
  const Step steps[] = {{"adjust_crosshair", "250 50 50", "1"},    {"adjust_crosshair 7", "50 50 250", "0"},
                        {"adjust_crosshair 4", "50 250 250", "1"}, {"adjust_crosshair", "50 250 50", "1"},
                        {"adjust_crosshair -3", "50 250 50", "1"}, {"adjust_crosshair 13", "250 250 50", "1"}};
  for (const Step& s : steps) {
    engine.commands.Run(s.line);
    EXPECT_STREQ(engine.cvars.Text("cl_crosshair_color"), s.color) << s.line;
    EXPECT_STREQ(engine.cvars.Text("cl_crosshair_translucent"), s.translucent) << s.line;
  }
}

TEST_F(CrosshairCommands, BuyListsAreSentByteForByte) {
  // A null content and an empty one are different cases: null removes the file and leads to the
  // printed message, while an empty file still sends a command.
  struct Case {
    const char* command;
    const char* file;
    const char* content;  // null: no file
    const char* sent;     // null: nothing sent
    const char* printed;
  };
  // The rebuy list loses the quotes around its words and gets one pair around the whole, so "ak47"
  // "vest" becomes "ak47 vest". The autobuy list goes out without quotes, its line break turned
  // into a space.
  const Case cases[] = {
      {"rebuy", "rebuy.txt", "\"ak47\" \"vest\"", "cl_setrebuy \"ak47 vest\"", nullptr},
      {"rebuy", "rebuy.txt", "", "cl_setrebuy \"", nullptr},
      {"rebuy", "rebuy.txt", nullptr, nullptr, "Can't open rebuy.txt file.\n"},
      {"autobuy", "autobuy.txt", "m4a1 vesthelm\nflash", "cl_setautobuy m4a1 vesthelm flash", nullptr},
      {"autobuy", "autobuy.txt", "", "cl_setautobuy", nullptr},
      {"autobuy", "autobuy.txt", nullptr, nullptr, "Can't open autobuy.txt file.\n"},
  };
  for (const Case& c : cases) {
    // The file is set or removed for each row, because rows for the same command would otherwise
    // see the content of the row before.
    if (c.content) engine.files.Add(c.file, c.content);
    else engine.files.Remove(c.file);
    const size_t mark = engine.log.Mark();
    engine.commands.Run(c.command);
    const auto sent = Calls("serverCommand", mark);
    if (c.sent) {
      // The log writes string arguments in quotes, so the expected text needs an outer pair of its
      // own.
      EXPECT_EQ(sent, std::vector<std::string>{std::string("\"") + c.sent + "\""}) << c.command;
    } else {
      EXPECT_TRUE(sent.empty()) << c.command;
    }
    if (c.printed) {
      EXPECT_EQ(Calls("consolePrint", mark), std::vector<std::string>{std::string("\"") + c.printed + "\""});
    }
  }
}

}  // namespace

namespace {

using AmmoDisplay = CHudWeaponsTest;

// The x of every additive draw from a mark on.
std::vector<int> AdditiveXs(const CTestEngine& engine, size_t mark) {
  // The x is the second argument: the text after the first ", " is parsed, and stoi stops at the
  // next comma, so "0, 604, 442" gives 604.
  std::vector<int> xs;
  for (const std::string& a : engine.log.Args("drawSpriteAdditive", mark))
    xs.push_back(std::stoi(a.substr(a.find(", ") + 2)));
  return xs;
}

TEST_F(AmmoDisplay, ClipBarCountAndIconRightAlignedInTheFlashColour) {
  AnnounceThree();
  Hold(1u << 16);
  reg.ammo[6] = 30;
  g_hud.m_fov = 90;
  engine.messages.Send("CurWeapon", CMessageBuilder().Byte(1).Char(16).Char(12));
  // No time passes in this draw, so the flash is still at the 200 set by CurWeapon.
  g_hud.m_frameTime = 0.0;
  size_t mark = engine.log.Mark();
  EXPECT_EQ(g_hud.m_ammo.Draw(1.0f), 1);
  // 640 - 8 x 20 - 18 = 462; the clip 12 skips the hundreds column, the count 30 likewise.
  EXPECT_EQ(AdditiveXs(engine, mark), (std::vector<int>{482, 502, 564, 584, 604}));
  // Three clip columns from 462 end at 522, and the bar stands half a digit further on, at 532.
  // Another 2 + 10 leads to the count's columns at 544, 564 and 584, and the icon follows at 604.
  EXPECT_EQ(engine.log.Args("fillRect", mark), std::vector<std::string>{"532, 444, 2, 24, 255, 160, 0, 200"});
  const auto sprites = engine.log.Args("setSprite", mark);
  ASSERT_FALSE(sprites.empty());
  // The base colour 255, 160, 0 is scaled in whole numbers: 160 x 200 / 255 is 125.49, cut to 125.
  EXPECT_EQ(sprites.back().substr(sprites.back().find(", ")), ", 200, 125, 0");  // hud colour x 200 / 255
  const auto draws = engine.log.Args("drawSpriteAdditive", mark);
  EXPECT_EQ(draws.back().rfind("0, 604, 442, ", 0), 0u) << draws.back();  // the icon an eighth of its height up

  // The flash falls by 20 a second down to the floor of 100.
  g_hud.m_frameTime = 5.0;
  // This draw takes off 5 x 20 = 100 and brings the flash to the floor. The next would bring it to
  // 0, so its 100 shows that the floor holds.
  g_hud.m_ammo.Draw(2.0f);
  mark = engine.log.Mark();
  g_hud.m_ammo.Draw(3.0f);
  EXPECT_EQ(engine.log.Args("fillRect", mark), std::vector<std::string>{"532, 444, 2, 24, 255, 160, 0, 100"});
}

TEST_F(AmmoDisplay, WithoutAMagazineOnlyTheCountAndWithoutAmmunitionNothing) {
  AnnounceThree();
  Hold((1u << 16) | (1u << 29));
  reg.ammo[6] = 7;
  // A clip of -1 takes away the clip digits and the bar, so the reserve count moves to the right
  // to take their place.
  engine.messages.Send("CurWeapon", CMessageBuilder().Byte(1).Char(16).Char(-1));
  size_t mark = engine.log.Mark();
  EXPECT_EQ(g_hud.m_ammo.Draw(1.0f), 1);
  // 640 - 4 x 20 - 18 = 542; 7 skips two columns.
  EXPECT_EQ(AdditiveXs(engine, mark), (std::vector<int>{582, 602}));
  EXPECT_EQ(engine.log.Count("fillRect", mark), 0);
  engine.messages.Send("CurWeapon", CMessageBuilder().Byte(1).Char(29).Char(-1));  // the knife
  mark = engine.log.Mark();
  // The knife has no ammunition type, and Draw reports this with 0, unlike the suit check below,
  // which returns 1 without drawing.
  EXPECT_EQ(g_hud.m_ammo.Draw(1.0f), 0);
  EXPECT_EQ(engine.log.Count("drawSpriteAdditive", mark), 0);
  // Without the suit, or hidden, nothing and 1.
  g_hud.m_weaponBits = 1 << 16;
  EXPECT_EQ(g_hud.m_ammo.Draw(1.0f), 1);
  EXPECT_EQ(engine.log.Count("drawSpriteAdditive", mark), 0);
}

}  // namespace

namespace {

// Puts the AK47 in the player's hands in a known state: standing on the ground, not zoomed and not
// spectating, with no shots counted. The tests then change one of these at a time.
class DynamicCrosshair : public CHudWeaponsTest {
 protected:
  void SetUp() override {
    CHudWeaponsTest::SetUp();
    // The spread lives with the element, which outlives a test; at the library's start it is 0.
    g_hud.m_ammo.m_crosshairSpread = 0.0f;
    // Kept equal to the registry's shot counter, which is also set to 0 below; a difference would
    // count as a shot and widen the first crosshair.
    g_hud.m_ammo.m_lastShotCount = 0;
    HoldTheRifle();
  }
  // Kept apart from SetUp because one test starts the HUD a second time and has to bring the
  // weapon back.
  void HoldTheRifle() {
    AnnounceThree();
    ASSERT_EQ(engine.messages.Send("WeaponList", WeaponList("weapon_awp", 1, 30, -1, 255, 0, 2, 18)), 1);
    Hold((1u << 28) | (1u << 18));
    g_hud.m_fov = 90;
    engine.messages.Send("CurWeapon", CMessageBuilder().Byte(1).Char(28).Char(30));  // AK47: 4, growth 4
    // Clears flags, speed and mode bits left by an earlier test, since the record is global.
    PredictionOutputs = PredictionOutputsRecord{};
    PredictionOutputs.playerFlags = 512;  // on the ground
    SpectatorState.mode = 0;
    reg.shotCounter = 0;
  }
  // Not a plain read: each call works like one drawn frame and moves the spread and the brightness
  // on, so the number of calls matters to the expected values.
  CrosshairValues Values() {
    CrosshairValues v{};
    EXPECT_TRUE(g_hud.m_ammo.DynamicCrosshairValues(&v));
    return v;
  }
};

TEST_F(DynamicCrosshair, DistanceByWeaponAndMovement) {
  struct Case {
    const char* what;
    int flags;
    float speed;
    int length;  // at the 640 reference on a 640 screen the length is the spread
  };
  // The AK47 (flags 3): doubled in the air, 1.5 from a speed of 140; ducking does not apply to it.
  const Case cases[] = {{"standing", 512, 0.0f, 4},
                        {"in the air", 0, 0.0f, 8},
                        {"running", 512, 140.0f, 6},
                        {"walking", 512, 139.0f, 4},
                        {"ducking", 512 | 16384, 0.0f, 4}};
  for (const Case& c : cases) {
    // Without this the wide spread of the row before would narrow only slowly and hide the row's
    // own distance.
    g_hud.m_ammo.m_crosshairSpread = 0.0f;
    PredictionOutputs.playerFlags = c.flags;
    // The limit for running is 140 itself: 139 keeps the base of 4, and 140 gives 4 x 1.5 = 6.
    PredictionOutputs.playerSpeed = c.speed;
    EXPECT_EQ(Values().length, c.length) << c.what;
  }
  engine.cvars.Set("cl_dynamiccrosshair", "0");
  g_hud.m_ammo.m_crosshairSpread = 0.0f;
  // Without ground contact the length would double to 8, so a result of 4 shows that the movement
  // rules are off.
  PredictionOutputs.playerFlags = 0;
  EXPECT_EQ(Values().length, 4) << "no movement rules without the dynamic crosshair";
}

TEST_F(DynamicCrosshair, ASecondStartUpReadsTheColourAndTranslucencyAgain) {
  engine.cvars.Set("cl_crosshair_color", "255 0 0");
  engine.cvars.Set("cl_crosshair_translucent", "0");
  CrosshairValues v = Values();
  EXPECT_EQ((std::vector<int>{v.r, v.g, v.b, v.translucent}), (std::vector<int>{255, 0, 0, 0}));
  // The variables' text is the same before and after the restart, so looking only for changed text
  // would miss it. The colours have to be read once more.
  StartHud();  // the engine keeps its variables
  HoldTheRifle();
  v = Values();
  EXPECT_EQ((std::vector<int>{v.r, v.g, v.b, v.translucent}), (std::vector<int>{255, 0, 0, 0}));
}

TEST_F(DynamicCrosshair, ShotsWidenAndDimItThenItNarrowsBack) {
  CrosshairValues v = Values();
  EXPECT_EQ(v.length, 4);
  // At the base distance nothing is added to the gap: (4 - 4) x 0.5 + 5 = 5.
  EXPECT_EQ(v.gap, 5.0f);
  EXPECT_EQ(v.alpha, 202);
  reg.shotCounter = 1;
  v = Values();
  EXPECT_EQ(v.length, 8);   // 4 + growth 4
  EXPECT_EQ(v.gap, 7.0f);   // (8 - 4) x 0.5 + 5
  EXPECT_EQ(v.alpha, 162);  // 202 - 40
  // The spread goes 8, 12 and then stops at 15, where 16 would be next. The brightness goes 162,
  // 122 and then stops at 120.
  for (int shot = 2; shot <= 5; ++shot) {
    reg.shotCounter = shot;
    v = Values();
  }
  EXPECT_EQ(v.length, 15) << "capped at 15";
  EXPECT_EQ(v.alpha, 120) << "floor of 120";
  v = Values();  // no new shot: 15 - (15 x 0.013 + 0.1)
  // The length is the whole part of 14.705, while the brightness recovers by 2 in a frame.
  EXPECT_EQ(v.length, 14);
  EXPECT_EQ(v.alpha, 122);
  // The counter starts again at 1 after 600, and the element writes this back to the registry
  // itself.
  reg.shotCounter = 601;
  Values();
  EXPECT_EQ(reg.shotCounter, 1) << "wrapped";
}

TEST_F(DynamicCrosshair, ColourTranslucencyAndSizeFromTheVariables) {
  engine.cvars.Set("cl_crosshair_color", "300 -5 7");
  CrosshairValues v = Values();
  // Each part is limited to 0 to 255 on its own: 300 becomes 255, -5 becomes 0 and 7 stays.
  EXPECT_EQ((std::vector<int>{v.r, v.g, v.b}), (std::vector<int>{255, 0, 7}));
  EXPECT_EQ(v.translucent, 1);
  size_t mark = engine.log.Mark();
  engine.cvars.Set("cl_crosshair_translucent", "2");
  EXPECT_EQ(Values().translucent, 1);
  EXPECT_EQ(engine.log.Args("conPrintf", mark),
            std::vector<std::string>{"\"usage: cl_crosshair_translucent <1|0>\n\""});
  // A refused value is also put back in the variable, so the usage line does not return on the
  // next frame.
  EXPECT_STREQ(engine.cvars.Text("cl_crosshair_translucent"), "1");
  engine.cvars.Set("cl_crosshair_translucent", "0");
  EXPECT_EQ(Values().translucent, 0);

  struct Size {
    const char* text;
    int vidWidth;
    int reference;  // -1: the usage line and the previous reference
  };
  // Only "auto" and "0" are tried with real widths: 800 and 900 give 800, 1024 gives 640. The
  // other accepted values give their reference even with a width of 0. Words are matched without
  // regard to case, as "TINY" shows.
  const Size sizes[] = {{"auto", 800, 800}, {"auto", 1024, 640}, {"small", 0, 1024}, {"TINY", 0, 2090}, {"3", 0, 640},
                        {"0", 900, 800},    {"-1", 0, -1},       {"huge", 0, -1},    {"4", 0, 1463},    {"9", 0, -1}};
  for (const Size& s : sizes) {
    // Taken before the change, because a refused text must leave the reference of the row before
    // in use.
    const int before = g_hud.m_ammo.m_crosshairRefWidth;
    engine.cvars.SetFloat("vid_width", static_cast<float>(s.vidWidth));
    engine.cvars.Set("cl_crosshair_size", s.text);
    mark = engine.log.Mark();
    // The variables are looked at while the values are worked out, so setting them alone changes
    // nothing yet.
    Values();
    if (s.reference < 0) {
      EXPECT_EQ(g_hud.m_ammo.m_crosshairRefWidth, before) << s.text;
      EXPECT_EQ(engine.log.Count("conPrintf", mark), 1) << s.text;
    } else {
      EXPECT_EQ(g_hud.m_ammo.m_crosshairRefWidth, s.reference) << s.text;
    }
  }
  // Scaled by the screen width against the reference: 640 / 1024 of the spread.
  engine.cvars.Set("cl_crosshair_size", "small");
  g_hud.m_ammo.m_crosshairSpread = 0.0f;
  v = Values();
  // Whole-number arithmetic with the product first: 2560 / 1024 gives 2, and the gap 3200 / 1024
  // gives 3. Dividing first would give 0.
  EXPECT_EQ(v.length, 640 * 4 / 1024);
  EXPECT_EQ(v.gap, static_cast<float>(5 * 640 / 1024));
}

TEST_F(DynamicCrosshair, NoneForSnipersSpectatorsOrTheScopedMode) {
  CrosshairValues v{};
  engine.messages.Send("CurWeapon", CMessageBuilder().Byte(1).Char(18).Char(5));
  // Called directly because Values expects success and would fail the test here.
  EXPECT_FALSE(g_hud.m_ammo.DynamicCrosshairValues(&v));
  // Goes back to the AK47, so that the refusals below come from the mode bits and the spectator
  // mode alone.
  engine.messages.Send("CurWeapon", CMessageBuilder().Byte(1).Char(28).Char(5));
  PredictionOutputs.modeBits = 32;
  EXPECT_FALSE(g_hud.m_ammo.DynamicCrosshairValues(&v));
  PredictionOutputs.modeBits = 0;
  SpectatorState.mode = 3;
  EXPECT_FALSE(g_hud.m_ammo.DynamicCrosshairValues(&v));
  // Mode 4 shows that spectating as such does not hide the crosshair; the mode decides.
  SpectatorState.mode = 4;
  EXPECT_TRUE(g_hud.m_ammo.DynamicCrosshairValues(&v));
}

}  // namespace

namespace {

using SpriteCrosshair = CHudWeaponsTest;

TEST_F(SpriteCrosshair, ZoomedSpriteIsCentredOnlyWhilePlayingOrInEye) {
  AnnounceThree();
  // Has to come before CurWeapon, which stores the zoom sprite only at a zoomed field of view.
  g_hud.m_fov = 40;
  engine.messages.Send("CurWeapon", CMessageBuilder().Byte(1).Char(29).Char(-1));  // zoom 30 x 30
  const int modes[] = {0, 1, 2, 3, 4, 5};
  for (int mode : modes) {
    SpectatorState.mode = mode;
    // Taken anew for each mode, so that a draw from mode 0 is not counted for the modes that draw
    // nothing.
    const size_t mark = engine.log.Mark();
    g_hud.m_ammo.DrawSpriteCrosshair();
    const auto draws = engine.log.Args("drawSprite", mark);
    if (mode == 0 || mode == 4) {
      ASSERT_EQ(draws.size(), 1u) << mode;
      // Finding the text at position 0 makes this a check of the beginning only, leaving the
      // remaining arguments open.
      EXPECT_EQ(draws[0].rfind("0, 305, 225, ", 0), 0u) << draws[0];  // (640 - 30) / 2, (480 - 30) / 2
      EXPECT_EQ(engine.log.Args("setSprite", mark).back().substr(engine.log.Args("setSprite", mark).back().find(", ")),
                ", 255, 255, 255");
    } else {
      EXPECT_TRUE(draws.empty()) << mode;
    }
  }
  // The spectator state is global and outlives the test, so the playing mode is put back for the
  // tests that follow.
  SpectatorState.mode = 0;
}

}  // namespace
