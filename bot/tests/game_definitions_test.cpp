// Game definitions and the weapon configuration: the built-in weapon records, gamedef.cfg and weapon.cfg.
#include <gtest/gtest.h>

#include <string>

#include "tests/config_tables_fixture.h"

namespace bot::test {
namespace {

// Checks the two configuration loaders, LoadGameDefinitions and LoadWeapons, by writing a file,
// loading it and comparing the resulting records, templates, lists and log lines. Expected weapon
// records start from kRows, which mirrors the built-in table index by index. A test copies a row,
// changes what its file should override and compares every field through ExpectRow, so a setting
// that leaks into another field fails too. Rejected entries are checked through logged_, often as
// a whole list, so that an extra message is also an error.
struct Row {
  int id;
  const char *name, *model, *alias, *full;
  // For team and team_as, -1 is nobody, 0 the T side, 1 the CT side and 2 both, as the weapon.cfg
  // words BANNED, t, ct and both show below. A select of -1 marks a weapon without a common menu
  // position, although select_t and select_ct may still have one.
  int price, ammo, team, team_as, group, select, select_t, select_ct, penetrate, clip, type;
  // Compared with the record's automatic flag, which PrimaryFireHold sets in gamedef.cfg.
  bool hold;
};

// The built-in weapon records, in table order.
const Row kRows[26] = {
    {29, "weapon_knife", "knife.mdl", "knife", "Knife", 0, 0, -1, -1, 0, 0, 0, 0, 0, 0, 1, true},
    {16, "weapon_usp", "usp.mdl", "usp", "HK USP .45 Tactical", 500, 1, -1, -1, 1, 1, 2, 2, 0, 12, 2, false},
    {17, "weapon_glock18", "glock18.mdl", "glock", "Glock18 Select Fire", 400, 1, -1, -1, 1, 2, 1, 1, 0, 20, 2, false},
    {26, "weapon_deagle", "deagle.mdl", "deagle", "Desert Eagle .50AE", 650, 1, 1, 1, 1, 3, 4, 4, 2, 7, 2, false},
    {1, "weapon_p228", "p228.mdl", "p228", "SIG P228", 600, 1, 1, 1, 1, 4, 3, 3, 0, 13, 2, false},
    {10, "weapon_elite", "elite.mdl", "elite", "Dual Beretta 96G Elite", 800, 1, 0, 0, 1, 5, 5, 5, 0, 30, 2, false},
    {11, "weapon_fiveseven", "fiveseven.mdl", "fn57", "FN Five-Seven", 750, 1, 0, 0, 1, 6, 5, 5, 0, 20, 2, false},
    {21, "weapon_m3", "m3.mdl", "m3", "Benelli M3 Super90", 1700, 1, 1, -1, 2, 1, 1, 1, 0, 8, 3, false},
    {5, "weapon_xm1014", "xm1014.mdl", "xm1014", "Benelli XM1014", 3000, 1, 1, -1, 2, 2, 2, 2, 0, 7, 3, false},
    {19, "weapon_mp5navy", "mp5.mdl", "mp5", "HK MP5-Navy", 1500, 1, 1, 0, 3, 1, 2, 2, 0, 30, 6, true},
    {23, "weapon_tmp", "tmp.mdl", "tmp", "Steyr Tactical Machine Pistol", 1250, 1, 0, 0, 3, 2, 1, 1, 0, 30, 6, true},
    {30, "weapon_p90", "p90.mdl", "p90", "FN P90", 2350, 1, 1, 0, 3, 3, 4, 4, 0, 50, 6, true},
    {7, "weapon_mac10", "mac10.mdl", "mac10", "Ingram MAC-10", 1400, 1, 0, 0, 3, 4, 1, 1, 0, 30, 6, true},
    {12, "weapon_ump45", "ump45.mdl", "ump45", "HK UMP45", 1700, 1, 1, 1, 3, 5, 3, 3, 0, 25, 6, true},
    {28, "weapon_ak47", "ak47.mdl", "ak47", "Automat Kalashnikov AK-47", 2500, 1, 0, 0, 4, 1, 2, 2, 2, 30, 5, true},
    {27, "weapon_sg552", "sg552.mdl", "sg552", "Sig SG-552 Commando", 3500, 1, 0, -1, 4, 2, 4, 4, 2, 30, 4, true},
    {22, "weapon_m4a1", "m4a1.mdl", "m4a1", "Colt M4A1 Carbine", 3100, 1, 1, 1, 4, 3, 3, 3, 2, 30, 5, true},
    {14, "weapon_galil", "galil.mdl", "galil", "IMI Galil", 2000, 1, 0, 0, 4, -1, 1, 1, 2, 35, 5, true},
    {15, "weapon_famas", "famas.mdl", "famas", "GIAT FAMAS", 2250, 1, 1, 1, 4, -1, 1, 1, 2, 25, 5, true},
    {8, "weapon_aug", "aug.mdl", "aug", "Steyr Aug", 3500, 1, 1, 1, 4, 4, 4, 4, 2, 30, 4, true},
    {3, "weapon_scout", "scout.mdl", "scout", "Steyr Scout", 2750, 1, 1, 0, 4, 5, 3, 2, 3, 10, 7, false},
    {18, "weapon_awp", "awp.mdl", "awp", "AI Arctic Warfare/Magnum", 4750, 1, 1, 0, 4, 6, 5, 6, 3, 10, 7, false},
    {24, "weapon_g3sg1", "g3sg1.mdl", "g3sg1", "HK G3/SG-1 Sniper Rifle", 5000, 1, 0, 1, 4, 7, 6, 6, 3, 20, 7, false},
    {13, "weapon_sg550", "sg550.mdl", "sg550", "Sig SG-550 Sniper", 4200, 1, 1, 1, 4, 8, 5, 5, 3, 30, 7, false},
    {20, "weapon_m249", "m249.mdl", "m249", "FN M249 Para", 5750, 1, 1, 0, 5, 1, 1, 1, 2, 100, 8, true},
    {2, "weapon_shield", "shield.mdl", "shield", "Tactical Shield", 2200, 0, 1, 1, 8, -1, 8, 8, 0, 0, 2, false},
};

// Copies by pointer and length, so the viewed text need not end in a zero byte.
std::string Text(tstd::StringRef r) { return std::string(r.data, r.length); }

void ExpectRow(const WeaponInfo& w, const Row& r) {
  // The trace puts the weapon's name into each failure, since the same checks run for all records
  // in a loop.
  SCOPED_TRACE(r.name);
  EXPECT_EQ(w.id, r.id);
  EXPECT_EQ(Text(w.name), r.name);
  EXPECT_EQ(Text(w.model), r.model);
  EXPECT_EQ(Text(w.alias), r.alias);
  EXPECT_EQ(Text(w.display_name), r.full);
  EXPECT_EQ(w.price, r.price);
  EXPECT_EQ(w.min_primary_ammo, r.ammo);
  EXPECT_EQ(w.team_standard, r.team);
  EXPECT_EQ(w.team_as, r.team_as);
  EXPECT_EQ(w.buy_group, r.group);
  EXPECT_EQ(w.menu_item, r.select);
  EXPECT_EQ(w.menu_item_team1, r.select_t);
  EXPECT_EQ(w.menu_item_team2, r.select_ct);
  EXPECT_EQ(w.penetration, r.penetrate);
  EXPECT_EQ(w.clip, r.clip);
  EXPECT_EQ(w.weapon_class, r.type);
  EXPECT_EQ(w.automatic, r.hold);
}

using GameDefinitions = ConfigTablesTest;

TEST_F(GameDefinitions, WithoutTheFileEveryRecordIsBuiltInAndTheNoiseTableKeepsItsOwn) {
  // The length is taken before the load, so the later comparison shows that a missing file neither
  // empties nor extends the table.
  size_t templates = NoiseTable::instance().records.length();
  config().LoadGameDefinitions();
  EXPECT_EQ(Logged("Game definition config file not found. Loading built-in defaults."), 1);
  ASSERT_EQ(config().weapons.length(), 26u);
  for (size_t i = 0; i < 26; ++i) ExpectRow(config().weapons[i], kRows[i]);
  EXPECT_EQ(NoiseTable::instance().records.length(), templates);
  // Addresses are compared, so the fallback is the first record itself and not a copy. A caller
  // cannot tell an unknown id from the knife by the result alone, whereas GetWeaponType gives 0
  // for it, not the knife's class 1.
  EXPECT_EQ(&config().FindWeaponInfo(99), &config().weapons[0]);  // no such id: the first record
  EXPECT_EQ(config().GetWeaponType(18), kWeaponSniper);
  EXPECT_EQ(config().GetWeaponType(99), 0);
}

TEST_F(GameDefinitions, WeaponBlocksOverrideTheirRecord) {
  // The ak47 block mixes good values with ones that must be refused: an empty Model, a MaxClip of
  // 12.5 and a BuySelect of 9x keep the built-in knife-free values ak47.mdl, 30 and 1. In the M249
  // block the price "12.5" and the type Pistols are refused the same way and leave 5750 and 8.
  Write("gamedef.cfg",
        "Weapons {\n"
        "  ak47 {\n"
        "    Name = weapon_rifle\n    FullName = \"Assault Rifle\"\n    Model = \"\"\n"
        "    Price = 2700\n    MaxClip = 12.5\n    BuySelect = 9x\n"
        "    TeamStandard = both\n    TeamAS = Terrorists\n    Type = sniper\n    PrimaryFireHold = no\n"
        "  }\n"
        "  AK-47 { Price = 1 }\n"
        "  Famas = 3\n"
        "  M249 { Price = \"12.5\"\n    TeamAS = t\n    Type = Pistols\n  }\n"
        "}\n");
  config().LoadGameDefinitions();
  // The expected record is the built-in one with just the accepted settings changed. It is looked
  // up by id 28, which the file cannot disturb by renaming the weapon.
  Row ak = kRows[14];
  ak.name = "weapon_rifle";
  ak.full = "Assault Rifle";
  ak.price = 2700;
  ak.team = 2;
  ak.type = 7;
  ak.hold = false;
  ExpectRow(config().FindWeaponInfo(28), ak);
  Row para = kRows[24];
  para.team_as = 0;
  ExpectRow(config().FindWeaponInfo(20), para);
  ExpectRow(config().FindWeaponInfo(15), kRows[18]);  // a plain entry is no weapon block
  // The list is compared whole: the unknown block name is reported, while refused values inside a
  // known block and the plain Famas entry stay silent.
  EXPECT_EQ(logged_, std::vector<std::string>{"gamedef.cfg: unknown weapon 'AK-47'. Entry ignored."});
}

TEST_F(GameDefinitions, SoundTemplatesReplaceTheNoiseTableOnlyWhenOneIsValid) {
  struct Case {
    const char* flags;
    // The combined flag bits, or 0 when the template must be refused. Footstep alone is 1024, so
    // Door adds 64 and both together make 1088. Commas and spaces both separate names, empty
    // pieces are skipped and case is ignored.
    int expected;
    int unknown;  // messages for unknown flag names
  } cases[] = {
      {"Footstep, Door", 1088, 0},
      {"Footstep Door", 1088, 0},
      {"footstep, Doors", 1024, 1},
      {" HitFall ,, misc ", 8193, 0},
      {"Doors", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    // Each case starts from the default table and an empty log. Otherwise templates and messages
    // of the case before could satisfy the checks.
    NoiseTable::instance().LoadDefaults();
    logged_.clear();
    // The second template, "plats/", is valid in each case, so the table is always replaced. It
    // lands at index 1 behind an accepted first template and moves up to index 0 when the first is
    // refused.
    Write("gamedef.cfg", std::string("HearableSounds {\n  \"debris/bust\" {\n    Flags = \"") + c.flags +
                             "\"\n  }\n  \"plats/\" { Flags = Misc\n    Radius = 300\n    Duration = 0.5\n  }\n}\n");
    config().LoadGameDefinitions();
    const auto& records = NoiseTable::instance().records;
    size_t first = c.expected != 0 ? 1 : 0;
    ASSERT_EQ(records.length(), first + 1);
    if (first == 1) {
      EXPECT_STREQ(records[0].prefix.c_str(), "debris/bust");
      EXPECT_EQ(records[0].kinds, static_cast<uint32_t>(c.expected));
      // The first template sets neither value, so it gets the defaults of 2048 and 2 seconds.
      EXPECT_EQ(records[0].radius, 2048.0f);
      EXPECT_EQ(records[0].duration, 2.0f);
    }
    EXPECT_STREQ(records[first].prefix.c_str(), "plats/");
    EXPECT_EQ(records[first].radius, 300.0f);
    EXPECT_EQ(records[first].duration, 0.5f);
    EXPECT_EQ(Logged("gamedef.cfg: unknown noise flag 'Doors'."), c.unknown);
    EXPECT_EQ(Logged("gamedef.cfg: sound template 'debris/bust' has no valid flags. Entry ignored."),
              c.expected == 0 ? 1 : 0);
  }
  // Not one valid template: the table keeps its own.
  NoiseTable::instance().LoadDefaults();
  size_t own = NoiseTable::instance().records.length();
  // Both templates fail, one through an unknown flag and one by having no Flags entry. With no
  // valid template left the table must not be emptied.
  Write("gamedef.cfg", "HearableSounds {\n  a { Flags = Loud }\n  b { Radius = 5 }\n}\n");
  config().LoadGameDefinitions();
  EXPECT_EQ(NoiseTable::instance().records.length(), own);
}

TEST_F(GameDefinitions, SentencesAreHandedOnAndASyntaxErrorChangesNothing) {
  Write("gamedef.cfg", "Sentences {\n  \"hello there\"\n  block { x = y }\n  \"\"\n  \"roger that\"\n}\n");
  config().LoadGameDefinitions();
  const auto& said = Utility::sentences();
  // The block and the empty text are left out; the two real sentences keep their order in the
  // file.
  ASSERT_EQ(said.length(), 2u);
  EXPECT_STREQ(said[0].c_str(), "hello there");
  EXPECT_STREQ(said[1].c_str(), "roger that");

  // The outer brace is never closed. The price of 1 stands before the error, so the built-in 2500
  // below shows that nothing is applied until the whole file has parsed.
  Write("gamedef.cfg", "Weapons {\n  AK47 { Price = 1 }\n");
  config().LoadGameDefinitions();
  EXPECT_EQ(config().FindWeaponInfo(28).price, 2500);
  ASSERT_EQ(logged_.size(), 1u);
  // Finding the text at position 0 is a prefix test; the line number and the reason after it are
  // left open.
  EXPECT_EQ(logged_[0].rfind("gamedef.cfg: line ", 0), 0u) << logged_[0];
}

// The records view the kept document; a later load must never leave them viewing a freed one.
TEST_F(GameDefinitions, TheKeptDocumentOutlivesEveryView) {
  Write("gamedef.cfg",
        "Weapons {\n  AWP { Name = weapon_first\n    Alias = \"a long alias that lives on the heap\" }\n}\n");
  // The three loads in this test build on each other: a good file, a broken one that must leave
  // the first in force, and a good one that takes its place.
  config().LoadGameDefinitions();
  EXPECT_EQ(Text(config().FindWeaponInfo(18).name), "weapon_first");
  // Views survive the load itself: the document the loader parsed is gone by now.
  EXPECT_EQ(Text(config().FindWeaponInfo(18).alias), "a long alias that lives on the heap");

  // A broken file keeps the kept document and its views.
  Write("gamedef.cfg", "Weapons {\n");
  config().LoadGameDefinitions();
  EXPECT_EQ(Text(config().FindWeaponInfo(18).alias), "a long alias that lives on the heap");

  // A new document replaces the old: texts it does not set are the built-in ones again, not freed memory.
  Write("gamedef.cfg", "Weapons {\n  Scout { Name = weapon_second }\n}\n");
  config().LoadGameDefinitions();
  EXPECT_EQ(Text(config().FindWeaponInfo(3).name), "weapon_second");
  EXPECT_EQ(Text(config().FindWeaponInfo(18).name), "weapon_awp");
  EXPECT_EQ(Text(config().FindWeaponInfo(18).alias), "awp");
  Utility::SetRestrictedWeaponsHelp();  // reads every alias and full name
}

using WeaponConfig = ConfigTablesTest;

TEST_F(WeaponConfig, TeamSectionsMatchExactlyAndWeaponsAndTeamWordsInAnyCase) {
  Write("weapon.cfg",
        "Standard {\n  ak47 = both\n  AWP = ct\n  Bogus = T\n  M4A1 = Terrorists\n}\n"
        "AS {\n  awp = BANNED\n  Famas = t\n}\n"
        "standard {\n  Scout = Both\n}\n");
  config().LoadWeapons();
  // Pairs the standard and the AS value, so each check also shows that a setting in one section
  // left the other alone: "ak47 = both" under Standard gives 2 while the AS value stays 0.
  auto teams = [](int id) {
    const WeaponInfo& w = config().FindWeaponInfo(id);
    return std::pair<int, int>(w.team_standard, w.team_as);
  };
  EXPECT_EQ(teams(28), std::make_pair(2, 0));
  EXPECT_EQ(teams(18), std::make_pair(1, -1));
  EXPECT_EQ(teams(22), std::make_pair(1, 1));  // an unknown team word leaves it
  EXPECT_EQ(teams(15), std::make_pair(1, 0));
  EXPECT_EQ(teams(3), std::make_pair(1, 0));  // "standard" is no section, and no unknown one either
  // Only the unknown weapon is reported. The unknown team word and the lower-case "standard"
  // section pass without a message.
  EXPECT_EQ(logged_, std::vector<std::string>{"weapon.cfg: unknown weapon 'Bogus' in 'Standard'. Entry ignored."});
}

TEST_F(WeaponConfig, GrenadesEconomyAndFireDelays) {
  // Flash and flashbang name the same grenade, so the later 20 wins over 10. HE = 12ab is no
  // number and gives a chance of 0, not the built-in 95.
  Write("weapon.cfg",
        "Grenades {\n  Flash = 10\n  flashbang = 20\n  HE = 12ab\n  Smoke = 7\n  Frag = 1\n}\n"
        "Economy {\n  Primary = 2000\n  shield = 12ab\n  HeavyMax = \"\"\n  Bogus = 5\n}\n"
        "FireDelay {\n  PistolBase = -1\n  OtherBase = 0.3\n  DeagleExtra = x\n"
        "  PistolMin = \"1, 2, 3, 4, 5\"\n  OtherMax = \"0.5, -2, 0.25, , 1e1, 3\"\n  PistolMax = \"1 2 3 4 5 6\"\n}\n"
        "Extras { a = b }\n");
  config().LoadWeapons();
  const Config& c = config();
  EXPECT_EQ(std::vector<int>(c.grenadeChances.begin(), c.grenadeChances.end()), (std::vector<int>{0, 20, 7}));
  EXPECT_EQ(std::vector<int>(c.economyLimits.begin(), c.economyLimits.end()),
            (std::vector<int>{2000, 2100, 2100, 4000, 6000, 7000, 0, 1200, 800, 1000, 0}));
  // A negative delay is raised to 0, while the text "x" leaves DeagleExtra at 0.08.
  EXPECT_EQ(c.fireDelay.pistolBase, 0.0f);
  EXPECT_EQ(c.fireDelay.otherBase, 0.3f);
  EXPECT_EQ(c.fireDelay.deagleExtra, 0.08f);
  // A list of five values is refused as a whole, so none of its numbers reaches the table.
  EXPECT_EQ(std::vector<float>(c.fireDelay.pistolMin, c.fireDelay.pistolMin + 6),
            (std::vector<float>{0.02f, 0.04f, 0.06f, 0.08f, 0.12f, 0.16f}));
  // An empty place between commas counts as a value here and reads as 0, so the list still has
  // six. -2 is raised to 0 and 1e1 is read as 10.
  EXPECT_EQ(std::vector<float>(c.fireDelay.otherMax, c.fireDelay.otherMax + 6),
            (std::vector<float>{0.5f, 0.0f, 0.25f, 0.0f, 10.0f, 3.0f}));
  // Spaces alone separate the values as well as commas do.
  EXPECT_EQ(std::vector<float>(c.fireDelay.pistolMax, c.fireDelay.pistolMax + 6),
            (std::vector<float>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(std::vector<float>(c.fireDelay.otherMin, c.fireDelay.otherMin + 6),
            (std::vector<float>{0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.6f}));
  // The messages follow the order of the file. Unreadable numbers are not among them, only unknown
  // names and the list of the wrong length.
  EXPECT_EQ(logged_, (std::vector<std::string>{
                         "weapon.cfg: unknown grenade type 'Frag'. Entry ignored.",
                         "weapon.cfg: unknown economy key 'Bogus'. Entry ignored.",
                         "weapon.cfg: 'PistolMin' in 'FireDelay' must contain six values. Entry ignored.",
                         "weapon.cfg: unknown entry 'Extras'. Entry ignored.",
                     }));
}

// The built-in Normal order, most preferred first. The cases below cut or extend it, so it must
// name each of the 26 weapons once and agree with the built-in list.
const char* const kNormalOrder =
    "M4A1, AK47, Famas, Galil, SG552, AUG, MP5, AWP, Scout, SG550, G3SG1, M3, XM1014, P90, UMP45, Shield, M249, "
    "TMP, MAC10, Deagle, FiveSeven, Elite, P228, USP, Glock18, Knife";

// Weapon-table indexes of a list written most preferred first, as stored: least preferred first.
std::vector<int> Stored(const std::vector<std::string>& names) {
  // Slots start at 0, the knife's index, so a misspelt name in a test would show up as an extra
  // knife and not as an error here.
  std::vector<int> out(26);
  // Name i goes to slot 25 - i: the first name lands in slot 25 and the last of 26 in slot 0. A
  // name may be the alias or the part after "weapon_".
  for (size_t i = 0; i < names.size(); ++i)
    for (int k = 0; k < 26; ++k)
      if (std::string(kRows[k].alias) == names[i] || std::string(kRows[k].name) == "weapon_" + names[i])
        out[25 - i] = k;
  return out;
}

TEST_F(WeaponConfig, PreferenceListsAreCheckedWhole) {
  // Copies are taken before any file is loaded, since the loads below change the lists in the
  // config.
  const std::vector<int> normal(config().weaponPrefsNormal.begin(), config().weaponPrefsNormal.end());
  const std::vector<int> rusher(config().weaponPrefsRusher.begin(), config().weaponPrefsRusher.end());
  // The built-in Normal list: M4A1 (index 16) is the favourite, the knife (0) the last resort.
  EXPECT_EQ(normal[25], 16);
  EXPECT_EQ(normal[0], 0);
  // Each refused list breaks one rule: a weapon left out, one listed twice, an unknown name, and a
  // list with only one weapon. The "M4A1, AK-47" case also lacks many weapons but reports just the
  // unknown name. Missing weapons are listed in weapon-table order, so Knife comes first.
  struct Case {
    std::string list;
    std::string message;  // empty: accepted
  } cases[] = {
      {"knife, glock18, usp, p228, elite, fiveseven, deagle, m249, shield, ump45, p90, xm1014, m3, g3sg1, sg550, "
       "scout, awp, mp5, aug, sg552, galil, famas, ak47, m4a1, tmp, mac10",
       ""},
      {std::string(kNormalOrder).substr(0, std::string(kNormalOrder).find(", Famas")) +
           std::string(kNormalOrder).substr(std::string(kNormalOrder).find(", Galil")),
       "weapon.cfg: missing weapons in 'Normal' preferences: Famas."},
      {std::string(kNormalOrder) + ", awp", "weapon.cfg: weapon 'AWP' listed twice in 'Normal' preferences."},
      {"M4A1, AK-47", "weapon.cfg: unknown weapon 'AK-47' in 'Normal' preferences."},
      {"M4A1",
       "weapon.cfg: missing weapons in 'Normal' preferences: Knife, USP, Glock18, Deagle, P228, Elite, "
       "FiveSeven, M3, XM1014, MP5, TMP, P90, MAC10, UMP45, AK47, SG552, Galil, Famas, AUG, Scout, AWP, "
       "G3SG1, SG550, M249, Shield."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    // A refused list leaves the current one in place, so without this reset the list accepted in
    // the first case would remain and the comparison with the built-in order would fail.
    config().ResetWeaponRules();
    logged_.clear();
    Write("weapon.cfg", "Preferences {\n  Normal = \"" + c.list + "\"\n}\n");
    config().LoadWeapons();
    std::vector<int> got(config().weaponPrefsNormal.begin(), config().weaponPrefsNormal.end());
    if (c.message.empty()) {
      EXPECT_TRUE(logged_.empty());
      EXPECT_EQ(got, Stored({"knife", "glock", "usp",    "p228",  "elite", "fn57",  "deagle", "m249", "shield",
                             "ump45", "p90",   "xm1014", "m3",    "g3sg1", "sg550", "scout",  "awp",  "mp5",
                             "aug",   "sg552", "galil",  "famas", "ak47",  "m4a1",  "tmp",    "mac10"}));
      EXPECT_EQ(got[25], 0);  // the first listed, the knife, is the favourite
    } else {
      EXPECT_EQ(logged_, std::vector<std::string>{c.message});
      EXPECT_EQ(got, normal);
    }
  }
  // A block of lists is read one after the other; the other lists stay built-in.
  config().ResetWeaponRules();
  logged_.clear();
  std::string order(kNormalOrder);
  // The order is cut at the comma before SG550, and half + 2 skips that comma and space. Neither
  // half is complete alone, so the block is accepted only if both are joined before the check.
  size_t half = order.find(", SG550");
  Write("weapon.cfg", "Preferences {\n  Careful {\n    a = \"" + order.substr(0, half) + "\"\n    b = \"" +
                          order.substr(half + 2) + "\"\n  }\n}\n");
  config().LoadWeapons();
  EXPECT_TRUE(logged_.empty());
  EXPECT_EQ(std::vector<int>(config().weaponPrefsCareful.begin(), config().weaponPrefsCareful.end()), normal);
  EXPECT_EQ(std::vector<int>(config().weaponPrefsRusher.begin(), config().weaponPrefsRusher.end()), rusher);
}

TEST_F(WeaponConfig, AMissingOrBrokenFileKeepsTheBuiltIns) {
  config().LoadWeapons();
  EXPECT_EQ(logged_, std::vector<std::string>{"Weapon configuration file not found. Loading defaults."});
  Write("weapon.cfg", "Economy {\n  Primary = 1\n");
  // The log is not cleared between the loads, so the syntax error is its second line. Primary = 1
  // stands before the error and is still not applied.
  config().LoadWeapons();
  EXPECT_EQ(config().economyLimits[0], 1900);
  EXPECT_EQ(config().grenadeChances[0], 95);
  ASSERT_EQ(logged_.size(), 2u);
  EXPECT_EQ(logged_[1].rfind("weapon.cfg: line ", 0), 0u) << logged_[1];
}

}  // namespace
}  // namespace bot::test
