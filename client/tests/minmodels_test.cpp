// Forced player models and weapon-model replacement: what the renderer is given, failed loads, and learning from
// the view model, drops, deaths, grenades and fired events, over the test engine's studio world.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "extensions/ext_lookup.h"
#include "extensions/minmodels.h"
#include "extensions/weapon_names.h"
#include "tests/minmodels_fixture.h"

namespace {

using MinModels = CMinModelsTest;

// Each entry is the recorded argument text, so an expected line below starts and ends with an
// escaped quote and still holds its newline and colour codes.
std::vector<std::string> Lines(const CTestEngine& engine, size_t mark) { return engine.log.Args("conPrintf", mark); }

// A value outside the team's own set falls back to that team's default, 6 for team 1 and 4 for
// team 2. So "3" gives 6 for team 1, and "6" gives 4 for team 2 although 6 is valid for team 1. A
// fraction is cut, not rounded: "11.9" gives 11. NaN and values too large for an int must end at
// the defaults too.
TEST_F(MinModels, ForcedPlayerModelsByTeamTakeOnlyTheTeamsOwnModels) {
  struct Case {
    const char* t;
    const char* ct;
    int team1, team2;
  } cases[] = {{"3", "4", 6, 4},        {"8", "10", 8, 10}, {"11.9", "2", 11, 2}, {"nan", "nan", 6, 4},
               {"1e30", "-1e30", 6, 4}, {"5", "6", 5, 4},   {"1", "9", 1, 9}};
  for (const Case& c : cases) {
    engine.cvars.Set("cl_min_t", c.t);
    engine.cvars.Set("cl_min_ct", c.ct);
    EXPECT_EQ(MinModels_ForcedModelIndex(1), c.team1) << c.t;
    EXPECT_EQ(MinModels_ForcedModelIndex(2), c.team2) << c.ct;
    // Teams other than 1 and 2 get 0, which stands for no forced model, whatever the two cvars
    // hold.
    EXPECT_EQ(MinModels_ForcedModelIndex(3), 0);
    EXPECT_EQ(MinModels_ForcedModelIndex(0), 0);
  }
}

TEST_F(MinModels, TheCurrentWeaponPrefersAFreshPredictionAndTheHudsClassName) {
  MinModels_NoteCurrentWeapon(1, 28);
  // The clock must be set before the prediction is noted, because its age is measured from this
  // moment. With 1.0 as the start, the rows at 1.4 and 1.5 lie on either side of the half-second
  // limit, and 0.5 lies before the prediction.
  engine.time = 1.0f;
  MinModels_NotePredictedWeapon(19);
  struct Case {
    float time;
    int mode, health, id;
    const char* why;
  } cases[] = {
      {1.4f, 0, 100, 19, "predicted 0.4 s ago"},
      {1.5f, 0, 100, 28, "prediction 0.5 s old: CurWeapon"},
      {0.5f, 0, 100, 28, "prediction in the future"},
      {1.2f, 0, 0, 0, "dead"},
      {1.2f, 4, 0, 28, "first-person spectating: CurWeapon"},
      {1.2f, 3, 100, 0, "other spectator modes"},
  };
  for (const Case& c : cases) {
    engine.time = c.time;
    SpectatorState.mode = c.mode;
    g_hud.m_health.m_iHealth = c.health;
    EXPECT_EQ(MinModels_CurrentWeaponId(), c.id) << c.why;
  }
  // The last row left spectator mode 3 set, which would make each id below 0, so mode and health
  // go back to those of a living player.
  SpectatorState.mode = 0;
  g_hud.m_health.m_iHealth = 100;
  // At 9.0 the prediction from 1.0 is eight seconds old, so the second table tests the CurWeapon
  // id and the class name alone.
  engine.time = 9.0f;
  // A known class name overrides the numeric id: id 3 with weapon_ak47 gives 28. Where the name
  // gives no usable weapon the id must stand by itself, so 10 and 16 pass while 2 and 31 become 0.
  // The last row copies 128 characters without a terminator, so reading the name has to be
  // bounded.
  struct Named {
    int id;
    std::string className;
    int expected;
  } named[] = {{19, "weapon_mp5navy", 19},
               {3, "weapon_ak47", 28},
               {10, "weapon_backpack", 10},
               {31, "weapon_backpack", 0},
               {2, "", 0},
               {2, "weapon_usp", 16},
               {16, std::string(128, 'u'), 16}};
  for (const Named& n : named) {
    // A fresh registry per row removes the names of earlier rows; the copy below brings no
    // terminator of its own and relies on the bytes after it being clear.
    g_weaponRegistry = HudWeaponRegistry{};
    std::memcpy(g_weaponRegistry.weapons[n.id].name, n.className.data(), n.className.size());
    MinModels_NoteCurrentWeapon(1, n.id);
    EXPECT_EQ(MinModels_CurrentWeaponId(), n.expected) << n.id << " " << n.className.substr(0, 20);
  }
}

class Replace : public CMinModelsTest {
 protected:
  // The base set-up has to run first, since the models and entities made here live in its engine.
  // The standard AK exists in its view, world and held form, so a returned pointer tells which
  // form was chosen. CurWeapon is 28, the AK, for the tests that depend on the held weapon.
  void SetUp() override {
    CMinModelsTest::SetUp();
    vAk = Standard("models/v_ak47.mdl");
    wAk = Standard("models/w_ak47.mdl");
    pAk = Standard("models/p_ak47.mdl");
    view = engine.viewModelEntity.get();
    thing = Thing(40, nullptr, 0, 0.0f);
    MinModels_NoteCurrentWeapon(1, 28);
  }
  // The entity is given the model and its index before the call, as the renderer would find it.
  // The index matters on its own: the server's original name of a substituted model is looked up
  // by it.
  ModelRecord* ViewModel(ModelRecord* model, int index) {
    view->model = model;
    view->curState.modelIndex = index;
    return MinModels_ReplaceWeaponModel(view, model);
  }
  // Does the same for an entity that is not the view model. Entity 40 is above the player range,
  // so it is treated as something lying in the world unless a test sets its player flag.
  ModelRecord* Lie(ModelRecord* model, int index) {
    thing->model = model;
    thing->curState.modelIndex = index;
    return MinModels_ReplaceWeaponModel(thing, model);
  }
  ModelRecord *vAk, *wAk, *pAk;
  EntityRecord *view, *thing;
};

TEST_F(Replace, ADownloadedViewModelInASubFolderIsDrawnAsTheStandardOneAndTheStandardIsNeverTouched) {
  ModelRecord* gold = Model(50, "models/custom/v_ak47_gold.mdl");
  Downloaded("models/custom/v_ak47_gold.mdl");
  EXPECT_EQ(ViewModel(gold, 50), vAk);
  // The mark is taken after the first replacement, so a load made for that one is not counted. A
  // model that is already the standard one must come back without a load attempt.
  size_t mark = engine.log.Mark();
  EXPECT_EQ(ViewModel(vAk, 0), vAk);
  EXPECT_EQ(engine.log.Count("loadModel", mark), 0);

  ModelRecord* plain = Model(51, "models/custom/v_knife_fancy.mdl");
  EXPECT_EQ(ViewModel(plain, 51), plain) << "not downloaded and no standard knife: the load fails, the model stays";
  engine.cvars.Set("orza_minmodels_weapons", "0");
  EXPECT_EQ(ViewModel(gold, 50), gold) << "switched off";
  EXPECT_EQ(MinModels_ReplaceWeaponModel(nullptr, gold), gold);
  EXPECT_EQ(MinModels_ReplaceWeaponModel(view, nullptr), nullptr);
}

TEST_F(Replace, ShieldsAreNeverReplacedAndAHeldShieldKeepsTheViewModelWhilePlaying) {
  // The capital S checks that the shield is recognised whatever the case. The name also contains
  // ak47, so the shield test must win over the weapon name.
  ModelRecord* shield = Model(52, "models/custom/v_Shield_ak47.mdl");
  ModelRecord* gold = Model(50, "models/custom/v_ak47_gold.mdl");
  Downloaded("models/custom/v_Shield_ak47.mdl");
  Downloaded("models/custom/v_ak47_gold.mdl");
  EXPECT_EQ(ViewModel(shield, 52), shield);
  // The flag belongs to the local player's prediction. It stops the replacement of gold here, yet
  // the same flag has no effect once mode 4 shows somebody else's view.
  PredictionOutputs.holdingShield = 1;
  EXPECT_EQ(ViewModel(gold, 50), gold);
  SpectatorState.mode = 4;
  EXPECT_EQ(ViewModel(gold, 50), vAk) << "a spectator's shield flag is not his own";
  ModelRecord* worldShield = Model(53, "models/custom/w_shield.mdl");
  Downloaded("models/custom/w_shield.mdl");
  EXPECT_EQ(Lie(worldShield, 53), worldShield);
}

TEST_F(Replace, WorldAndPlayerModelsAndAnUnknownSubstitutedWorldModelIsHidden) {
  ModelRecord* gold = Model(60, "models/custom/w_ak47_gold.mdl");
  Downloaded("models/custom/w_ak47_gold.mdl");
  EXPECT_EQ(Lie(gold, 60), wAk);
  ModelRecord* crate = Model(61, "models/props/crate.mdl");
  Downloaded("models/props/crate.mdl");
  EXPECT_EQ(Lie(crate, 61), crate) << "a downloaded model that is no weapon stays";
  ModelRecord* other = Model(62, "models/custom/w_m4a1_x.mdl");
  EXPECT_EQ(Lie(other, 62), other) << "not downloaded";

  ModelRecord* standIn = Model(63, "models/w_standin.mdl");
  engine.ext.originalNames[63] = "models/custom/w_thing.mdl";
  EXPECT_EQ(Lie(standIn, 63), nullptr) << "substituted by the engine, and nothing tells which weapon";
  engine.ext.originalNames[64] = "models/custom/w_ak47_chrome.mdl";
  ModelRecord* standIn2 = Model(64, "models/w_standin2.mdl");
  EXPECT_EQ(Lie(standIn2, 64), wAk) << "substituted, named by the server's original";

  // The same model and index gave the standard AK above; the player flag alone changes the result.
  thing->player = 1;
  EXPECT_EQ(Lie(gold, 60), gold) << "a player entity keeps its model";

  ModelRecord* pGold = Model(65, "models/custom/p_ak47_gold.mdl");
  Downloaded("models/custom/p_ak47_gold.mdl");
  EXPECT_EQ(MinModels_ResolveModelName(pGold, 65), pAk);
  engine.ext.originalNames[66] = "models/custom/p_thing.mdl";
  ModelRecord* pStandIn = Model(66, "models/p_standin.mdl");
  EXPECT_EQ(MinModels_ResolveModelName(pStandIn, 66), nullptr);
  EXPECT_EQ(MinModels_ResolveModelName(nullptr, 0), nullptr);
}

TEST_F(Replace, ModelNamesThatFillTheirSixtyFourBytesAreReadWithinThem) {
  ModelRecord* full = Model(70, "placeholder");
  std::string name = "models/custom/w_ak47_";
  // The prefix has 21 characters, so 43 x's bring the name to exactly 64 and leave no room for a
  // terminator. Reading it as a C string would run on into the fields behind it.
  name += std::string(64 - name.size(), 'x');
  std::memcpy(full->name, name.data(), 64);  // no 0 byte inside the field
  Downloaded(name);
  EXPECT_EQ(Lie(full, 70), wAk);
  EXPECT_EQ(engine.log.Args("ORZA_FS_IsDownloaded").back(), "\"" + name + "\"");
  // One record serves as view model and as player 1's held model. The frames are 0.5 s apart, long
  // enough for the watch to vote for weapon 28 from the set-up, and the lookup succeeds only if
  // the key was stored uncut.
  view->model = full;
  view->curState.modelIndex = 70;
  Player(1, 70, 0.0f);
  for (float t : {1.0f, 1.5f}) Frame(t);
  EXPECT_EQ(MinModels_LearnedId(name), 28) << "the view-model watch keeps the whole 64-byte name";
}

TEST_F(Replace, EachReplacementIsLoggedOnceAtDebugLevelFour) {
  ModelRecord* gold = Model(60, "models/custom/w_ak47_gold.mdl");
  Downloaded("models/custom/w_ak47_gold.mdl");
  engine.cvars.Set("orza_debug", "4");
  size_t mark = engine.log.Mark();
  Lie(gold, 60);
  Lie(gold, 60);
  EXPECT_EQ(Lines(engine, mark), std::vector<std::string>{"\"^3[^5orza^3]^7 ^5Weapon Replace "
                                                          "^1models/custom/w_ak47_gold.mdl ^8-> "
                                                          "^2models/w_ak47.mdl^7\n\""});
  engine.cvars.Set("orza_debug", "3");
  // A second skin is needed here: the gold one has already been logged and would be silent at any
  // level. The replacement itself must still happen at level 3.
  ModelRecord* silver = Model(61, "models/custom/w_ak47_silver.mdl");
  Downloaded("models/custom/w_ak47_silver.mdl");
  mark = engine.log.Mark();
  EXPECT_EQ(Lie(silver, 61), wAk);
  EXPECT_TRUE(Lines(engine, mark).empty());
}

TEST_F(Replace, AFailedStandardLoadIsRetriedAfterFiveSeconds) {
  ModelRecord* gold = Model(60, "models/custom/w_awp_gold.mdl");
  Downloaded("models/custom/w_awp_gold.mdl");
  // The failed load at 1.0 starts the wait, so 3.0 and 5.9 are still inside the five seconds and
  // 6.1 is past them.
  engine.time = 1.0f;
  size_t mark = engine.log.Mark();
  EXPECT_EQ(Lie(gold, 60), gold);
  EXPECT_EQ(engine.log.Args("loadModel", mark), std::vector<std::string>{"\"models/w_awp.mdl\""});
  EXPECT_EQ(engine.log.Args("studioApi.modelByName", mark), std::vector<std::string>{"\"models/w_awp.mdl\", 0"});
  // The file becomes available right after the failure, so the refusals below come from the
  // remembered failure and not from a missing model.
  ModelRecord* awp = Standard("models/w_awp.mdl");
  for (float t : {3.0f, 5.9f}) {
    engine.time = t;
    mark = engine.log.Mark();
    EXPECT_EQ(Lie(gold, 60), gold) << t;
    EXPECT_EQ(engine.log.Count("loadModel", mark), 0) << t;
  }
  engine.time = 6.1f;
  EXPECT_EQ(Lie(gold, 60), awp);
  mark = engine.log.Mark();
  EXPECT_EQ(Lie(gold, 60), awp);
  EXPECT_EQ(engine.log.Count("loadModel", mark), 0) << "kept";
}

TEST_F(Replace, WithoutTheDownloadFunctionEveryNamedModelIsACandidateAndAnswersAreCachedPerLevel) {
  ModelRecord* other = Model(62, "models/custom/w_ak47_x.mdl");
  size_t mark = engine.log.Mark();
  Lie(other, 62);
  Lie(other, 62);
  EXPECT_EQ(engine.log.Count("ORZA_FS_IsDownloaded", mark), 1);
  // One frame runs on the old level and one on the new, so the code sees the map name change and
  // drops its cached answers.
  Frame(1.0f);
  World("maps/de_nuke.bsp");
  Frame(2.0f);
  mark = engine.log.Mark();
  Lie(other, 62);
  EXPECT_EQ(engine.log.Count("ORZA_FS_IsDownloaded", mark), 1) << "a new level asks again";

  engine.ext.Withdraw({"ORZA_FS_IsDownloaded"});
  // Withdrawing the function is not enough, as an earlier lookup of it may be remembered;
  // forgetting makes the code search again and find nothing. The model that stayed unchanged above
  // is then replaced on its name alone.
  ExtLookup_Forget();
  engine.cvars.Set("orza_minmodels_weapons", "1");
  EXPECT_EQ(Lie(other, 62), wAk);
}

// The rows give the order of evidence: the file name wins first, then what the header holds, such
// as the internal name and sub-models, and the folder can decide when those say nothing. Evidence
// for two weapons gives 0 rather than a guess, and a texture that belongs to an item rules the
// model out.
TEST_F(MinModels, WeaponIdsFromFileInternalScannedAndFolderNames) {
  struct Case {
    const char* name;
    char prefix;
    const char* internal;
    std::vector<ModelBodyPart> parts;
    std::vector<std::string> textures;
    int id;
    const char* why;
  } cases[] = {
      {"models/custom/v_gold1.mdl", 'v', "weapons/V_Deagle_Gold.mdl", {}, {}, 26, "the internal name"},
      {"models/custom/v_gold2.mdl", 'v', "gold", {{"body", {"lod", "ak47_ref"}}}, {}, 28, "a sub-model"},
      {"models/m4a1/v_gold3.mdl", 'v', "gold", {}, {}, 22, "a folder"},
      {"models/custom/v_ak47.mdl", 'v', "m4a1", {}, {}, 28, "the file name first"},
      {"models/custom/v_gold4.mdl", 'v', "gold", {{"body", {"ak47"}}}, {"kevlar.bmp"}, 0, "an item texture"},
      {"models/custom/ak47_gold5.mdl", 'w', "gold", {}, {}, 0, "a world model without w_"},
      {"models/custom/ak47_gold6.mdl", 'w', "gold", {}, {"w_skin.bmp"}, 28, "w_ in the scan"},
      {"models/custom/w_gold7.mdl", 'w', "backpack", {}, {}, 31, "the backpack, lying"},
      {"models/custom/p_gold8.mdl", 'p', "backpack", {}, {}, 0, "the backpack is never held"},
      {"models/custom/v_gold9.mdl", 'v', "gold", {{"a", {"ak47"}}, {"b", {"m4a1"}}}, {}, 0, "a conflict"},
  };
  // Ids are cached, so each row gets an index and a name of its own, from 101 on; otherwise one
  // row could be answered from another's result.
  int index = 100;
  for (const Case& c : cases) {
    ModelRecord* model = Model(++index, c.name, c.internal, c.parts, c.textures);
    EXPECT_EQ(MinModels_WeaponIdForModel(model, c.prefix, index), c.id) << c.why;
  }

  ModelRecord* standIn = Model(200, "models/v_knife.mdl", "v_knife.mdl");
  engine.ext.originalNames[200] = "models/srv/v_ak47_x.mdl";
  size_t mark = engine.log.Mark();
  EXPECT_EQ(MinModels_WeaponIdForModel(standIn, 'v', 200), 28) << "the server's own name";
  EXPECT_EQ(engine.log.Count("studioApi.studioHeader", mark), 0) << "a substituted model's header is the engine's";
  mark = engine.log.Mark();
  EXPECT_EQ(MinModels_WeaponIdForModel(standIn, 'v', 200), 28);
  EXPECT_EQ(engine.log.Count("studioApi.studioHeader", mark), 0);
}

TEST_F(MinModels, VotesTeachTheNameAndTheSharedKeyButForTheBombAndTheBackpack) {
  // Backslashes and capitals are normalised before storing, so the lookups below use the
  // lower-case form with slashes. The shared key is "s|" plus the path without its v_, p_ or w_,
  // which lets one view model teach the held and world models of the same skin. A weight of 2 is
  // enough for a winner.
  MinModels_LearnVote("Models\\Skins\\V_Gold.mdl", 28, 2);
  EXPECT_EQ(MinModels_LearnedId("models/skins/v_gold.mdl"), 28);
  EXPECT_EQ(MinModels_LearnedId("s|models/skins/gold.mdl"), 28);
  ModelRecord* p = Model(70, "models/skins/p_gold.mdl");
  ModelRecord* w = Model(71, "models/skins/w_gold.mdl");
  EXPECT_EQ(MinModels_WeaponIdForModel(p, 'p', 70), 28) << "taught through the shared key";
  EXPECT_EQ(MinModels_WeaponIdForModel(w, 'w', 71), 28);

  // A contrary vote takes away as much as it adds: weapon 28 falls from 2 to 1 while 22 rises to
  // 1. Neither reaches 2, so there is no winner.
  MinModels_LearnVote("models/skins/v_gold.mdl", 22, 1);
  EXPECT_EQ(MinModels_LearnedId("models/skins/v_gold.mdl"), 0) << "one contradiction undoes it";
  EXPECT_EQ(MinModels_WeaponIdForModel(p, 'p', 70), 0) << "the id cache went with the winner";

  // These two ids are stored under the model's own name only. A shared key would let them spread
  // to the other forms of the skin.
  MinModels_LearnVote("models/skins/w_bomb.mdl", 6, 2);
  MinModels_LearnVote("models/skins/w_pack.mdl", 31, 2);
  EXPECT_EQ(MinModels_LearnedId("models/skins/w_bomb.mdl"), 6);
  EXPECT_EQ(MinModels_LearnedId("s|models/skins/bomb.mdl"), 0);
  EXPECT_EQ(MinModels_LearnedId("s|models/skins/pack.mdl"), 0);

  for (const char* ignored : {"models/skins/v_shield_x.mdl", "models/v_ak47.mdl", "models/w_kevlar_x.mdl", ""})
    MinModels_LearnVote(ignored, 28, 2);
  // The ids 2, 32 and 0 are no weapons that can be learned, so even a weight of 2 must leave no
  // entry, not just no winner. That is why the list is searched instead of asking for the learned
  // id.
  MinModels_LearnVote("models/skins/v_silver.mdl", 2, 2);
  MinModels_LearnVote("models/skins/v_silver.mdl", 32, 2);
  MinModels_LearnVote("models/skins/v_silver.mdl", 0, 2);
  size_t mark = engine.log.Mark();
  engine.commands.Run("orza_minmodels_weapons_list");
  for (const std::string& line : Lines(engine, mark)) {
    EXPECT_EQ(line.find("shield"), std::string::npos) << line;
    EXPECT_EQ(line.find("kevlar"), std::string::npos) << line;
    EXPECT_EQ(line.find("silver"), std::string::npos) << line;
    EXPECT_EQ(line.find("models/v_ak47"), std::string::npos) << line;
  }
}

TEST_F(MinModels, TheListCommandShowsTheWeaponTheViewModelAndEveryKeysVotes) {
  size_t mark = engine.log.Mark();
  engine.commands.Run("orza_minmodels_weapons_list");
  engine.cvars.Set("orza_minmodels_weapons", "0");
  MinModels_NoteCurrentWeapon(1, 0);
  EXPECT_EQ(Lines(engine, mark), (std::vector<std::string>{
                                     "\"^3[^5orza^3]^7 ^5orza_minmodels_weapons ^8| ^21^7\n\"",
                                     "\"  ^8current weapon: ^2- ^8(id ^30^8, classname ^7-^8)^7\n\"",
                                     "\"  ^8view model: ^7-^7\n\"",
                                     "\"  ^3nothing learned yet^7\n\"",
                                 }));
  engine.cvars.Set("orza_minmodels_weapons", "1");
  MinModels_NoteCurrentWeapon(1, 28);
  std::strcpy(g_weaponRegistry.weapons[28].name, "weapon_ak47");
  EntityRecord* view = engine.viewModelEntity.get();
  view->model = Model(71, "models/x/v_gold.mdl");
  view->curState.modelIndex = 71;
  // After both votes each candidate stands at 1, on the name and on the shared key, and the list
  // prints "?" for the winner. Keys come in text order and candidates by rising id, so 22 stands
  // before 28. The backpack adds a single line, having no shared key.
  MinModels_LearnVote("models/x/v_gold.mdl", 28, 2);
  MinModels_LearnVote("models/x/v_gold.mdl", 22, 1);
  MinModels_LearnVote("models/y/w_pack.mdl", 31, 2);
  mark = engine.log.Mark();
  engine.commands.Run("orza_minmodels_weapons_list");
  EXPECT_EQ(Lines(engine, mark), (std::vector<std::string>{
                                     "\"^3[^5orza^3]^7 ^5orza_minmodels_weapons ^8| ^21^7\n\"",
                                     "\"  ^8current weapon: ^2ak47 ^8(id ^328^8, classname ^7weapon_ak47^8)^7\n\"",
                                     "\"  ^8view model: ^7models/x/v_gold.mdl^7\n\"",
                                     "\"  ^7models/x/v_gold.mdl ^8-> ^2?  ^8( m4a1:1 ak47:1 )^7\n\"",
                                     "\"  ^7models/y/w_pack.mdl ^8-> ^2backpack  ^8( backpack:2 )^7\n\"",
                                     "\"  ^7s|models/x/gold.mdl ^8-> ^2?  ^8( m4a1:1 ak47:1 )^7\n\"",
                                 }));
}

TEST_F(MinModels, TheViewModelWatchVotesOnceWhenWeaponAndModelsStayForAThirdOfASecond) {
  // The standard world model must be loadable for the replacement near the end of the test;
  // learning the weapon id alone would not change what is drawn.
  Standard("models/w_ak47.mdl");
  Model(70, "models/x/p_gold.mdl");
  ModelRecord* vGold = Model(71, "models/x/v_gold.mdl");
  Player(1, 70, 0.0f);
  EntityRecord* view = engine.viewModelEntity.get();
  view->model = vGold;
  view->curState.modelIndex = 71;
  MinModels_NoteCurrentWeapon(1, 28);
  // The wait starts with the frame at 1.0. After 0.29 s nothing may be cast; the frame at 1.31,
  // after 0.31 s, casts the vote.
  for (float t : {1.0f, 1.1f, 1.29f}) Frame(t);
  EXPECT_EQ(MinModels_LearnedId("models/x/v_gold.mdl"), 0);
  Frame(1.31f);
  EXPECT_EQ(MinModels_LearnedId("models/x/v_gold.mdl"), 28);
  EXPECT_EQ(MinModels_LearnedId("models/x/p_gold.mdl"), 28);
  EXPECT_EQ(MinModels_LearnedId("s|models/x/gold.mdl"), 28);
  // Nothing changes during these frames, so they must not vote again. The single vote weighs 2 on
  // each of the two names, and both names feed the same shared key, which gives 4.
  for (float t : {1.5f, 2.0f, 3.0f}) Frame(t);
  size_t mark = engine.log.Mark();
  engine.commands.Run("orza_minmodels_weapons_list");
  std::vector<std::string> lines = Lines(engine, mark);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[3], "\"  ^7models/x/p_gold.mdl ^8-> ^2ak47  ^8( ak47:2 )^7\n\"") << "cast once";
  EXPECT_EQ(lines[5], "\"  ^7s|models/x/gold.mdl ^8-> ^2ak47  ^8( ak47:4 )^7\n\"");

  ModelRecord* wGold = Model(72, "models/x/w_gold.mdl");
  Downloaded("models/x/w_gold.mdl");
  EntityRecord* lying = Thing(40, wGold, 72, 500.0f);
  EXPECT_EQ(FieldText(MinModels_ReplaceWeaponModel(lying, wGold)->name, 64), "models/w_ak47.mdl")
      << "the skin's world model, taught by its view model";

  // Weapon 22 is seen at 3.1 and gone by 3.3, only 0.2 s, which is too short for a vote. Had one
  // been cast, the contradiction would have removed 28 as the winner.
  MinModels_NoteCurrentWeapon(1, 22);
  Frame(3.1f);
  MinModels_NoteCurrentWeapon(1, 28);
  Frame(3.3f);
  Frame(3.5f);
  EXPECT_EQ(MinModels_LearnedId("models/x/v_gold.mdl"), 28) << "a change restarts the wait: no vote for 22";
  PredictionOutputs.holdingShield = 1;
  Frame(3.6f);
  Frame(4.0f);
  EXPECT_EQ(MinModels_LearnedId("models/x/v_gold.mdl"), 28) << "a shield makes the id 0: nothing is cast";
}

// Player 2 stands at x 500 with the standard rifle.
class Learning : public CMinModelsTest {
 protected:
  // Three hand models and a rifle cover drops and grenades. Player 1 stands at x -5000, out of
  // reach of what the tests place near the others, until a test moves him.
  void SetUp() override {
    CMinModelsTest::SetUp();
    rifle = Model(80, "models/p_ak47.mdl", "models/p_ak47.mdl");
    knife = Model(81, "models/p_knife.mdl", "models/p_knife.mdl");
    nade = Model(82, "models/p_hegrenade.mdl", "models/p_hegrenade.mdl");
    flash = Model(83, "models/p_flashbang.mdl", "models/p_flashbang.mdl");
    Player(1, 0, -5000.0f);
    Player(2, 80, 500.0f);
  }
  // A new model lying at x on entity `index` (33 and up: above the 32 players).
  EntityRecord* Lying(int index, const std::string& name, int modelIndex, float x) {
    return Thing(index, Model(modelIndex, name), modelIndex, x);
  }
  // Returns just the learned entries by running the list command and cutting its three heading
  // lines. The "nothing learned yet" line is turned into an empty result, so a test can compare
  // votes without knowing the headings.
  std::vector<std::string> Votes() {
    size_t mark = engine.log.Mark();
    engine.commands.Run("orza_minmodels_weapons_list");
    std::vector<std::string> lines = Lines(engine, mark);
    if (lines.size() == 4 && lines[3].find("nothing learned yet") != std::string::npos) return {};
    return std::vector<std::string>(lines.begin() + 3, lines.end());
  }
  ModelRecord *rifle, *knife, *nade, *flash;
};

TEST_F(Learning, ADropSeenHalfASecondAgoNearANewWorldModelVotesForTheDroppedWeapon) {
  // The first frame records which weapon each player holds. Without it the switch to the knife
  // would have nothing to be compared with, and no drop would be noticed.
  Frame(1.0f);
  engine.Entity(2)->curState.weaponModel = 81;
  Frame(2.0f);
  // The model appears 60 units from player 2 and 0.3 s after the frame that saw the rifle go, so
  // it is linked to that drop. With a weight of 1 the entry exists but has no winner yet.
  Lying(33, "models/custom/w_rifle.mdl", 90, 560.0f);
  Frame(2.3f);
  const std::vector<std::string> rifleVotes = {"\"  ^7models/custom/w_rifle.mdl ^8-> ^2?  ^8( ak47:1 )^7\n\"",
                                               "\"  ^7s|models/custom/rifle.mdl ^8-> ^2?  ^8( ak47:1 )^7\n\""};
  EXPECT_EQ(Votes(), rifleVotes) << "a watched drop weighs 1, on the name and its shared key";

  Frame(3.0f);
  // Taking the rifle back counts as dropping the knife at 4.0. The new model is seen at 4.6, 0.6 s
  // later and so outside the half second.
  engine.Entity(2)->curState.weaponModel = 80;
  Frame(4.0f);  // the knife is dropped: too old by the time the next model appears
  Lying(34, "models/custom/w_blade.mdl", 91, 520.0f);
  Frame(4.6f);
  EXPECT_EQ(Votes(), rifleVotes);

  // The local player's own drop comes from the held weapon and weighs 2.
  Player(1, 80, 0.0f);
  Frame(5.0f);
  engine.Entity(1)->curState.weaponModel = 81;
  MinModels_NoteCurrentWeapon(1, 29);
  Frame(6.0f);
  Lying(35, "models/custom/w_carbine.mdl", 92, 40.0f);
  Frame(6.1f);
  EXPECT_EQ(MinModels_LearnedId("models/custom/w_carbine.mdl"), 0) << "the knife came from the model, weight 1";
  // CurWeapon is noted as 28 while the rifle is still in hand, so the frame at 7.0 sees both
  // agree. The drop at 8.0 and the model at 8.2 then teach 28 with one vote, which shows its
  // weight of 2.
  engine.Entity(1)->curState.weaponModel = 80;
  MinModels_NoteCurrentWeapon(1, 28);
  Frame(7.0f);
  engine.Entity(1)->curState.weaponModel = 81;
  Frame(8.0f);
  Lying(36, "models/custom/w_carbine2.mdl", 93, 79.0f);
  Frame(8.2f);
  EXPECT_EQ(MinModels_LearnedId("models/custom/w_carbine2.mdl"), 28);
}

TEST_F(Learning, GrenadesNearbyVoteButADeathNearbyOrTwoDifferentCandidatesStopTheStep) {
  Player(3, 82, 1000.0f);
  Player(4, 80, 1100.0f);
  Frame(1.0f);
  // The model lies 60 units from the grenade holder and 40 from the rifle holder. The nearer rifle
  // is no candidate because it is still held; a grenade counts by being in a nearby hand, since
  // throwing it need not change the hand model.
  Lying(33, "models/custom/w_nade.mdl", 90, 1060.0f);
  Frame(1.1f);
  const std::vector<std::string> nadeVotes = {"\"  ^7models/custom/w_nade.mdl ^8-> ^2?  ^8( hegrenade:1 )^7\n\"",
                                              "\"  ^7s|models/custom/nade.mdl ^8-> ^2?  ^8( hegrenade:1 )^7\n\""};
  EXPECT_EQ(Votes(), nadeVotes);

  // The frame at 2.0 turns the dead flag into a timed death. The next model lies right at the
  // grenade holder, so without the death it would have earned a vote.
  g_hudPlayers[4].dead = 1;
  Frame(2.0f);
  Lying(34, "models/custom/w_nade2.mdl", 91, 1000.0f);
  Frame(2.9f);
  EXPECT_EQ(Votes(), nadeVotes) << "player 4 died 0.9 s ago 100 units away";

  // By 4.1 the death is more than two seconds old and no longer the reason. The model lies 10
  // units from each of the two holders, and their different grenades cannot be told apart.
  Player(5, 83, 1020.0f);
  Frame(4.0f);
  Lying(35, "models/custom/w_nade3.mdl", 92, 1010.0f);
  Frame(4.1f);
  EXPECT_EQ(Votes(), nadeVotes) << "a grenade and a flashbang nearby";
}

TEST_F(Learning, ManyModelsAppearingAtOnceTeachNothingAndOnlyCurrentStudioEntitiesCount) {
  Player(3, 82, 1000.0f);
  Frame(1.0f);
  // A whole set of new models in one frame looks like a restart or a full update rather than a
  // drop. They are still marked as seen, so the second frame must not vote for them either.
  for (int i = 0; i < 4; ++i) Lying(33 + i, "models/custom/w_many" + std::to_string(i) + ".mdl", 90 + i, 1000.0f);
  Frame(1.1f);
  Frame(1.2f);
  EXPECT_TRUE(Votes().empty()) << "four at once: a restart";

  EntityRecord* stale = Lying(40, "models/custom/w_stale.mdl", 95, 1000.0f);
  // An entity is current when its message number matches the engine's, 0 in these tests. Being
  // skipped must not mark it as seen, or it would not count as new once the number matches.
  stale->curState.messageNumber = 7;
  Frame(1.3f);
  EXPECT_TRUE(Votes().empty()) << "not current";
  stale->curState.messageNumber = 0;
  Frame(1.4f);
  EXPECT_EQ(Votes().size(), 2u) << "current now: a new model, voted on its name and shared key";
}

TEST_F(Learning, ALevelChangeForgetsDropsCachesAndFailedLoads) {
  Frame(1.0f);
  engine.Entity(2)->curState.weaponModel = 81;
  Frame(2.0f);
  World("maps/de_nuke.bsp");
  Frame(2.1f);
  // The model appears 0.2 s after the drop and 60 units from it, close enough in both to vote.
  // Only the level change can explain the empty result.
  Lying(33, "models/custom/w_rifle.mdl", 90, 560.0f);
  Frame(2.2f);
  EXPECT_TRUE(Votes().empty()) << "the drop was on the last level";

  ModelRecord* gold = Model(60, "models/custom/w_awp_gold.mdl");
  Downloaded("models/custom/w_awp_gold.mdl");
  EntityRecord* lying = Thing(45, gold, 60, 0.0f);
  EXPECT_EQ(MinModels_ReplaceWeaponModel(lying, gold), gold) << "no standard AWP yet";
  // The standard model arrives after the failure. The next attempt comes well within the
  // five-second wait, so success means that the level change cleared the failure and not that the
  // wait ran out.
  ModelRecord* awp = Standard("models/w_awp.mdl");
  World("maps/cs_office.bsp");
  Frame(2.5f);
  EXPECT_EQ(MinModels_ReplaceWeaponModel(lying, gold), awp) << "the failure went with the level";
}

// The hook takes a plain function pointer, so the handler leaves its findings in globals. The copy
// shows the argument values and the pointer shows that the caller's own structure was passed on.
EventArgs g_seen{};
EventArgs* g_seenAt = nullptr;
int g_calls = 0;
void Handler(EventArgs* args) {
  ++g_calls;
  g_seenAt = args;
  g_seen = *args;
}
void Other(EventArgs*) {}

TEST_F(MinModels, FiredWeaponEventsReachTheirHandlerAndVoteForTheShootersModel) {
  // The counter outlives a single run of the test, so it is reset before the calls are counted.
  g_calls = 0;
  const size_t before = engine.eventScripts.size();  // the library's own weapon events come first
  MinModels_HookEvent("events/AK47.sc", Handler);
  // A script that names no weapon teaches nothing, so its handler must be registered directly,
  // without the wrapper.
  MinModels_HookEvent("events/smoke.sc", Other);
  ASSERT_EQ(std::vector<std::string>(engine.eventScripts.begin() + before, engine.eventScripts.end()),
            (std::vector<std::string>{"events/AK47.sc", "events/smoke.sc"}));
  EXPECT_NE(engine.eventHooks[before], &Handler) << "a weapon event gets the learning wrapper";
  EXPECT_EQ(engine.eventHooks[before + 1], &Other);

  // The model's name tells no weapon; the id can come only from the event script. Each shot weighs
  // 1, so the first leaves the model unknown and the second makes 28 the winner.
  Model(70, "models/srv/p_gold.mdl");
  Player(2, 70, 0.0f);
  EventArgs args{};
  args.entityIndex = 2;
  args.iparam1 = 77;
  ASSERT_TRUE(engine.PlayEvent("events/ak47.sc", args));
  EXPECT_EQ(g_calls, 1);
  EXPECT_EQ(g_seenAt, &args);
  EXPECT_EQ(g_seen.iparam1, 77);
  EXPECT_EQ(MinModels_LearnedId("models/srv/p_gold.mdl"), 0);
  engine.PlayEvent("events/ak47.sc", args);
  EXPECT_EQ(MinModels_LearnedId("models/srv/p_gold.mdl"), 28);

  // None of these indices is a player from 1 to 32, so the wrapper must not look up a held model
  // for them, yet it still has to call the handler.
  for (int shooter : {0, 33, -1, 1000}) {
    args.entityIndex = shooter;
    engine.PlayEvent("events/ak47.sc", args);
  }
  args.entityIndex = 2;
  engine.Entity(2)->curState.messageNumber = 3;
  engine.PlayEvent("events/ak47.sc", args);
  engine.Entity(2)->curState.messageNumber = 0;
  engine.cvars.Set("orza_minmodels_weapons", "0");
  engine.PlayEvent("events/ak47.sc", args);
  // Two valid shots, four bad indices, one stale entity and one shot while switched off make 8
  // calls, of which only the first two voted.
  EXPECT_EQ(g_calls, 8) << "the handler is always reached";
  engine.cvars.Set("orza_minmodels_weapons", "1");
  size_t mark = engine.log.Mark();
  engine.commands.Run("orza_minmodels_weapons_list");
  EXPECT_EQ(Lines(engine, mark)[3], "\"  ^7models/srv/p_gold.mdl ^8-> ^2ak47  ^8( ak47:2 )^7\n\"")
      << "no votes from non-players, stale entities or while switched off";

  // The local player's own shot, played back by the engine.
  Model(71, "models/srv/p_silver.mdl");
  Player(1, 71, 0.0f);
  // Playback takes the event's index rather than its name; precaching a script gives that index.
  // The two playbacks weigh 1 each and together teach 28 for the local player's held model.
  uint16_t index = engine.table.precacheEvent(1, "events/ak47.sc");
  float origin[3] = {0, 0, 0}, angles[3] = {0, 0, 0};
  engine.table.playbackEvent(0, nullptr, index, 0.0f, origin, angles, 0, 0, 0, 0, 0, 0);
  engine.table.playbackEvent(0, nullptr, index, 0.0f, origin, angles, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(MinModels_LearnedId("models/srv/p_silver.mdl"), 28);
}

}  // namespace
