// The pure parts of start-up: banner texts, folder names, host versions, library names, variables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/config.h"
#include "console/utility.h"
#include "console/weapon_table.h"
#include "engine/convar.h"
#include "engine/convar_table.h"
#include "engine/game.h"
#include "server/meta_version.h"
#include "server/server.h"

namespace bot {
namespace {

// Checks the parts of start-up that work without a running engine: banner texts, folder names, the
// host's version, library candidates, console variables and weapons. The text checks run a table
// of inputs and expected results through one loop. The later tests work on shared objects such as
// the variable registry and the configuration, so each registers or fills what it reads and does
// not rely on another test having run first.
uint32_t Bits(std::initializer_list<GameFlag> flags) {
  uint32_t word = 0;
  for (GameFlag f : flags) word |= static_cast<uint32_t>(f);
  return word;
}

// One row: the flags and processor features that go in, then the two texts expected. The features
// matter only for the list; the description is made from the flags alone.
struct BannerCase {
  uint32_t flags;
  startup::SimdFeatures simd;
  const char* description;
  const char* list;
};

TEST(Banner, DescriptionAndFlagListForFlagSets) {
  const startup::SimdFeatures none{};
  const startup::SimdFeatures sse{true, true, true, false, false};
  // Differs from sse only in the first value. With it false the list has no SIMD entry, even
  // though the same instruction sets are marked as present.
  const startup::SimdFeatures sse_unlisted{false, true, true, false, false};
  const startup::SimdFeatures neon{true, false, false, true, false};
  // The rows show how flags combine. Fornax3D adds a suffix to the game's name, and Fornax3DNG
  // takes precedence over it: both together give "v1.6 @ Fornax3D-NG". Without a flag that names
  // the game the description is empty, so Fornax3DNG alone prints nothing. A list without entries
  // reads "None".
  const BannerCase cases[] = {
      {Bits({GameFlag::Legacy, GameFlag::Fornax3D}), none, "1.6 Limited @ Fornax3D Grell", "None"},
      {Bits({GameFlag::Legacy}), none, "Legacy", "None"},
      {Bits({GameFlag::Halvorn, GameFlag::BotVoice, GameFlag::FakePing}), none, "Halvorn", "BotVoice, FakePing"},
      {Bits({GameFlag::Modern, GameFlag::BotVoice, GameFlag::FakePing, GameFlag::HitboxTargeting}), sse, "v1.6",
       "BotVoice, FakePing, SIMD: 4.1 & 4.2"},
      {Bits({GameFlag::Modern, GameFlag::Fornax3D, GameFlag::Fornax3DNG}), none, "v1.6 @ Fornax3D-NG", "None"},
      {Bits({GameFlag::Modern, GameFlag::Fornax3D, GameFlag::Mobile, GameFlag::ReGameLib, GameFlag::BotVoice}), neon,
       "v1.6 @ Fornax3D Grell Mobile", "BotVoice, ReGameLib, SIMD: Neon"},
      // Table order, not bit order; unnamed bits never print.
      {Bits({GameFlag::EmberlineClient, GameFlag::SF25, GameFlag::Metamod, GameFlag::FakePing, GameFlag::ReSFDS,
             GameFlag::ReGameLib, GameFlag::BotVoice, GameFlag::Zombie, GameFlag::Deathmatch}),
       sse_unlisted, "", "BotVoice, ReGameLib, ReSFDS, FakePing, Metamod, SF25, EmberlineClient"},
      {0, sse_unlisted, "", "None"},
      {Bits({GameFlag::Fornax3DNG}), none, "", "None"},
  };
  for (const BannerCase& c : cases) {
    // Names the row in a failure message; rows with an empty description show up there without a
    // name.
    SCOPED_TRACE(c.description);
    EXPECT_STREQ(startup::GameDescription(c.flags).c_str(), c.description);
    EXPECT_STREQ(startup::FlagList(c.flags, c.simd).c_str(), c.list);
  }
}

TEST(GameFolder, ReducedToItsLastWord) {
  // Both kinds of slash separate folders, and blanks and slashes at the end are dropped before the
  // last word is taken: "games/dunmark/ \t" gives "dunmark". A text of slashes alone leaves an
  // empty name.
  const std::pair<const char*, const char*> cases[] = {
      {"dunmark", "dunmark"},
      {"dunmark/", "dunmark"},
      {"  dunmark  ", "dunmark"},
      {"/srv/game/dunmark", "dunmark"},
      {"C:\\Games\\halvorn\\", "halvorn"},
      {"games/dunmark/ \t", "dunmark"},
      {"", ""},
      {"///", ""},
  };
  for (const auto& [text, word] : cases) EXPECT_STREQ(startup::BareFolderName(text).c_str(), word) << text;
}

// The lines are the complete output in order, so an empty list means that the version is accepted
// without a word.
struct VersionCase {
  const char* host;
  bool accepted;
  std::vector<std::string> lines;
};

TEST(HostVersion, AcceptsEqualAndNewerMinorRefusesTheRest) {
  // The host's version follows this prefix just as it was given, even when it cannot be read as a
  // version.
  const std::string mismatch = "Trevin: meta-interface version mismatch (metamod: ";
  const std::string old_host = "metamod version is too old for this plugin; update metamod";
  const std::string newer =
      "metamod version is incompatible with this plugin; please find a newer version of this plugin";
  // The plug-in's own version is 5:13. The major number decides first, so 4:99 is too old although
  // 99 is above 13, and 6:0 is too new. Within major 5 a lower minor is refused, while a higher
  // one is accepted but still reported.
  const VersionCase cases[] = {
      {"5:13", true, {}},
      {"5:12", false, {mismatch + "5:12, Trevin: 5:13)", old_host}},
      {"5:14", true, {mismatch + "5:14, Trevin: 5:13)"}},
      {"6:0", false, {mismatch + "6:0, Trevin: 5:13)", newer}},
      {"4:99", false, {mismatch + "4:99, Trevin: 5:13)", old_host}},
      // Texts that are no version are refused after the mismatch line.
      {"513", false, {mismatch + "513, Trevin: 5:13)"}},
      {"5:1x", false, {mismatch + "5:1x, Trevin: 5:13)"}},
      {"5:", false, {mismatch + "5:, Trevin: 5:13)"}},
      {":13", false, {mismatch + ":13, Trevin: 5:13)"}},
      {"+5:13", false, {mismatch + "+5:13, Trevin: 5:13)"}},
      {"5:13:1", false, {mismatch + "5:13:1, Trevin: 5:13)"}},
      {"", false, {mismatch + ", Trevin: 5:13)"}},
  };
  for (const VersionCase& c : cases) {
    std::vector<std::string> lines;
    // The callback's text is copied into a std::string at once, so the comparison below does not
    // depend on how long the pointer stays valid.
    bool accepted = meta::CheckHostVersion(c.host, [&](const char* line) { lines.push_back(line); });
    EXPECT_EQ(accepted, c.accepted) << c.host;
    EXPECT_EQ(lines, c.lines) << c.host;
  }
  std::vector<std::string> lines;
  // A missing version is refused like an unreadable one, with a single line whose wording is left
  // open here.
  EXPECT_FALSE(meta::CheckHostVersion(nullptr, [&](const char* line) { lines.push_back(line); }));
  EXPECT_EQ(lines.size(), 1u);
}

TEST(GameLibrary, CandidatesOfThisPlatform) {
  tstd::Array<String> candidates;
  Game::instance().BuildLibraryCandidates(candidates);
  // The order counts as well as the names, because the stand-alone start falls back from the first
  // candidate to the second.
  ASSERT_EQ(candidates.length(), 2u);
  EXPECT_STREQ(candidates[0].c_str(), "dk_amd64");
  EXPECT_STREQ(candidates[1].c_str(), "mp_amd64");
}

TEST(ConsoleVariables, TableOrderNamesAndDefaults) {
  // Made up of 120 variables of the plug-in's own, at 0 to 119, and 17 borrowed ones, at 120 to
  // 136. A new variable changes this number and may move the border checked below.
  ASSERT_EQ(kConVarTableSize, 137u);
  ConVarRegistry& registry = ConVarRegistry::instance();
  // Without an engine the registration only builds the records.
  registry.RegisterWithEngine(false);
  ASSERT_EQ(registry.count(), 137u);
  EXPECT_STREQ(registry.record(0).name.c_str(), "tn_debug");
  EXPECT_STREQ(registry.record(119).name.c_str(), "tn_bots_kill_on_endround");
  EXPECT_STREQ(registry.record(120).name.c_str(), "mp_c4timer");
  EXPECT_STREQ(registry.record(136).name.c_str(), "sv_skycolor_b");
  // The two loops meet at index 120, so a borrowed variable among the plug-in's own, or the
  // reverse, fails with its index.
  for (size_t i = 0; i < 120; ++i) EXPECT_NE(registry.record(i).kind, ConVarKind::Borrowed) << i;
  for (size_t i = 120; i < 137; ++i) EXPECT_EQ(registry.record(i).kind, ConVarKind::Borrowed) << i;

  EXPECT_STREQ(registry.FindRecord("tn_move_during_throw")->default_text.c_str(), "-");
  EXPECT_STREQ(registry.FindRecord("tn_ignore_cvars_on_changelevel")->default_text.c_str(), "tn_quota,tn_autovacate");
  EXPECT_STREQ(registry.FindRecord("tn_version")->default_text.c_str(), "4.8.1");
  // The flag words are compared as whole numbers, so one additional or lost bit fails: 204 is 128
  // + 64 + 8 + 4, and 40 is 32 + 8.
  EXPECT_EQ(registry.FindRecord("tn_version")->engine.flags, 204);
  EXPECT_EQ(registry.FindRecord("tn_password")->engine.flags, 40);
  EXPECT_EQ(registry.FindRecord("tn_quota")->engine.flags, 8);
  // A borrowed variable may bring a default for engines that lack it; mp_buytime is then
  // registered with "1", whereas sv_gravity is never registered by the plug-in.
  EXPECT_STREQ(registry.FindRecord("mp_buytime")->fallback_default.c_str(), "1");
  EXPECT_TRUE(registry.FindRecord("mp_buytime")->register_if_missing);
  EXPECT_FALSE(registry.FindRecord("sv_gravity")->register_if_missing);
  // Every variable the binding reads exists.
  for (const char* name : {"threadpool_workers", "quota", "quota_mode", "difficulty", "graph_light", "fun_mode",
                           "think_fps_disable", "restricted_weapons", "use_hitbox_enemy_targeting"})
    EXPECT_NE(registry.Find(name), nullptr) << name;
  EXPECT_STREQ(registry.FindRecord("tn_fun_mode")->default_text.c_str(), "imsober");
  EXPECT_STREQ(registry.FindRecord("tn_graph_light")->default_text.c_str(), "1");
}

TEST(Weapons, TheBuiltInRowsInTheirOrderAndTheRestrictionHelp) {
  FillBuiltinWeapons(config().weapons);
  FillBuiltinWeapons(config().weapons);  // emptied first, never appended twice
  const auto& w = config().weapons;
  // Checked after the second fill: 26 rows and not 52 show that the table was emptied in between.
  ASSERT_EQ(w.length(), 26u);
  // The rows do not follow the weapon ids: the first has id 29 and the last id 2. Code that needs
  // a certain weapon cannot use the id as an index.
  EXPECT_EQ(w[0].id, 29);
  EXPECT_STREQ(w[0].name.data, "weapon_knife");
  EXPECT_EQ(w[25].id, 2);
  EXPECT_STREQ(w[25].display_name.data, "Tactical Shield");
  // ak47: price 2500, then minimum ammunition 1, teams 0 and 0, group 4, items 1/2/2, penetration 2, clip 30, class 5,
  // automatic.
  const WeaponInfo& ak = w[14];
  EXPECT_STREQ(ak.alias.data, "ak47");
  EXPECT_EQ(ak.price, 2500);
  EXPECT_EQ(ak.min_primary_ammo, 1);
  EXPECT_EQ(ak.team_standard, 0);
  EXPECT_EQ(ak.team_as, 0);
  EXPECT_EQ(ak.buy_group, 4);
  EXPECT_EQ(ak.menu_item_team2, 2);
  EXPECT_EQ(ak.penetration, 2);
  EXPECT_EQ(ak.clip, 30);
  EXPECT_EQ(ak.weapon_class, 5);
  EXPECT_TRUE(ak.automatic);
  // The lookup goes by weapon id, not by row. Id 28 answers class 5, and an unknown id such as 99
  // answers 0 instead of failing.
  EXPECT_EQ(config().GetWeaponType(28), 5);
  EXPECT_EQ(config().GetWeaponType(99), 0);

  // Postload replaces the help after the first registration, which builds the records.
  ConVarRegistry::instance().RegisterWithEngine(false);
  Utility::SetRestrictedWeaponsHelp();
  // Read only after the help has been replaced, so the text examined is the one built from the
  // weapon table.
  const String& help = ConVarRegistry::instance().FindRecord("tn_restricted_weapons")->help;
  // A sample of aliases from the table is looked for, not the full text; size_t(-1) is what find
  // answers when there is no match.
  for (const char* alias : {"knife", "ak47", "awp", "shield"})
    EXPECT_NE(help.find(alias), static_cast<size_t>(-1)) << alias;
}

}  // namespace
}  // namespace bot
