// The studio renderer's draws: call sequences, passes, corpses, forced models, mirror, weapon, events, shadow,
// and the refusal of unsound model files.
#include <cstring>

#include "core/pending.h"
#include "core/player_records.h"
#include "core/studio/model_check.h"
#include "core/studio/player_models.h"
#include "hud/hud.h"
#include "tests/studio_fixture.h"

namespace {

// Builds the small model most tests start from: a root bone, a spine bone 30 units above it, one
// single-frame sequence and two body parts. Every attachment hangs on the spine with its own index
// as x, so a test can tell from the position which attachment it is looking at.
CModelBuilder TwoParts(int attachments = 0) {
  CModelBuilder b;
  b.AddBone("Bip01", -1);
  b.AddBone("Bip01 Spine3", 0);
  b.bones[1].value[2] = 30.0f;
  b.AddSequence("idle", 1);
  b.bodyParts = 2;
  for (int i = 0; i < attachments; ++i) b.attachments.push_back({1, {static_cast<float>(i), 0, 0}});
  return b;
}

using StudioEntityDraw = CStudioTest;

// Spells the expected engine calls out of blocks shared by the three flag combinations. Drawing
// adds the bounds query and the draw block, events add the event block, and with both flags the
// events come before the draw block. A call moved from one stage to another therefore fails here
// even if the picture stays the same.
TEST_F(StudioEntityDraw, CallSequenceForEachFlag) {
  Give(TwoParts(1));
  // The two bytes of the colour map reach setColors separately, low byte first: 0x0203 gives "3,
  // 2".
  entity->curState.colorMap = 0x0203;
  const std::vector<std::string> setup = {"studioApi.currentEntity", "studioApi.frameTimes", "studioApi.viewVectors",
                                          "studioApi.studioHeader",  "studioApi.setHeader",  "studioApi.setRenderModel",
                                          "studioApi.isAccelerated"};
  const std::vector<std::string> bones = {"studioApi.isAccelerated"};  // one root bone
  const std::vector<std::string> events = {"studioApi.fireEvents", "entityByIndex"};
  // The run from selectBodyPart to drawSubModel appears twice because the model has two body
  // parts, while beginRender and endRender enclose both of them once.
  const std::vector<std::string> draw = {
      "studioApi.dynamicLight",    "studioApi.entityLight",         "studioApi.applyLighting",
      "studioApi.setColors",       "studioApi.setReflectionOrigin", "studioApi.setFaceFlags",
      "studioApi.isAccelerated",   "studioApi.faceFlags",           "studioApi.beginRender",
      "studioApi.selectBodyPart",  "studioApi.setRenderMode",       "studioApi.setRenderAmount",
      "studioApi.drawSubModel",    "studioApi.selectBodyPart",      "studioApi.setRenderMode",
      "studioApi.setRenderAmount", "studioApi.drawSubModel",        "studioApi.endRender"};
  auto join = [](std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  const std::vector<std::string> prefixes = {"studioApi.", "entityByIndex"};
  std::vector<std::string> bounds = {"studioApi.boundsVisible"};

  // Each comparison starts from a fresh mark, so calls logged by an earlier draw do not count.
  size_t mark = engine.log.Mark();
  EXPECT_EQ(client->drawEntity(kStudioDraw), 1);
  EXPECT_EQ(Calls(mark, prefixes), join({setup, bounds, bones, draw}));
  EXPECT_EQ(engine.log.Args("studioApi.setColors", mark), std::vector<std::string>{"3, 2"});

  mark = engine.log.Mark();
  EXPECT_EQ(client->drawEntity(kStudioEvents), 1);
  EXPECT_EQ(Calls(mark, prefixes), join({setup, bones, events}));

  mark = engine.log.Mark();
  EXPECT_EQ(client->drawEntity(kStudioDraw | kStudioEvents), 1);
  EXPECT_EQ(Calls(mark, prefixes), join({setup, bounds, bones, events, draw}));
  // Three calls were made but only two carried kStudioDraw, so both counters stand at 2. An
  // events-only call counts in neither.
  EXPECT_EQ(world().drawnCounter, 2);
  EXPECT_EQ(world().totalCounter, 2);
  // The attachment, 30 units up the spine, reaches the engine's entity record.
  EXPECT_FLOAT_EQ(engine.Entity(5)->attachment[0][2], 30.0f);
}

// Separates the two meanings of the result. An invisible model or a missing one returns 0, while a
// visible model without body parts still returns 1.
TEST_F(StudioEntityDraw, InvisibleOrEmptyModelsAndMissingHeaders) {
  CModelBuilder b = TwoParts();
  Give(b);
  world().boundsVisible = 0;
  EXPECT_EQ(client->drawEntity(kStudioDraw), 0);
  EXPECT_EQ(client->drawEntity(kStudioEvents), 1) << "bounds matter only for drawing";
  world().boundsVisible = 1;
  b.bodyParts = 0;
  Give(b, 11);
  EXPECT_EQ(client->drawEntity(kStudioDraw), 1);
  // No mark is passed, so the count covers the whole test: neither the invisible draw, the
  // events-only call nor the empty model reached drawSubModel.
  EXPECT_EQ(engine.log.Count("studioApi.drawSubModel"), 0);
  entity->model = nullptr;
  EXPECT_EQ(client->drawEntity(kStudioDraw), 0);
}

// The shell is drawn by going over the model again, so two body parts give four submodel draws: 0
// and 1 are the normal pass, 2 and 3 the shell.
TEST_F(StudioEntityDraw, GlowShellDrawsASecondPassAndRestoresTheState) {
  Give(TwoParts());
  entity->curState.renderFx = kRenderFxGlowShell;
  entity->curState.renderMode = 1;
  entity->curState.renderAmount = 77;
  // The hook runs during the submodel draws and overwrites all three fields. The first draw
  // already clears renderFx, yet the shell pass must still follow, and the entity must end with
  // the values it had before the call.
  world().onDraw = [this] {
    entity->curState.renderMode = 9;  // the engine may change them while drawing
    entity->curState.renderAmount = 1;
    entity->curState.renderFx = 0;
  };
  size_t mark = engine.log.Mark();
  ASSERT_EQ(client->drawEntity(kStudioDraw), 1);
  // One setFaceFlags call per pass: 0 for the model itself, 2 for the shell.
  EXPECT_EQ(engine.log.Args("studioApi.setFaceFlags", mark), (std::vector<std::string>{"0", "2"}));
  EXPECT_EQ(engine.log.Args("triangleApi.useSpriteFrame", mark),
            std::vector<std::string>{"\"sprites/shellchrome.spr\", 0"});
  ASSERT_EQ(world().draws.size(), 4u);
  EXPECT_EQ(world().draws[0].renderMode, 1);
  EXPECT_EQ(world().draws[2].faceFlags, 2);
  EXPECT_EQ(world().draws[2].renderMode, 5) << "the shell is additive";
  EXPECT_EQ(entity->curState.renderMode, 1);
  EXPECT_EQ(entity->curState.renderAmount, 77);
  EXPECT_EQ(entity->curState.renderFx, kRenderFxGlowShell);
}

// Six attachments are two more than the entity record takes. The extra ones are dropped without
// failing the draw, and the message is repeated on each call, so two calls give two lines.
TEST_F(StudioEntityDraw, TooManyAttachmentsKeepsFourAndSaysSoEachTime) {
  Give(TwoParts(6));
  ASSERT_EQ(client->drawEntity(kStudioEvents), 1);
  ASSERT_EQ(client->drawEntity(kStudioEvents), 1);
  EXPECT_EQ(engine.log.Args("conDevPrintf"),
            (std::vector<std::string>(2, "\"Too many attachments on models/test.mdl\n\"")));
  // TwoParts gives attachment i an x of i, so the values 0 to 3 show that the first four are kept,
  // in their order.
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(entity->attachment[i][0], static_cast<float>(i));
}

TEST_F(StudioEntityDraw, TheKnifeViewModelFlipsTheHandForOneDraw) {
  *engine.viewModelEntity = *entity;
  // The hand is switched for the engine's view model entity, so a copy of the test entity is put
  // there and made current.
  world().current = engine.viewModelEntity.get();
  Give(TwoParts());
  // Give sets the model on the test entity, and the copy above was taken before that, so the model
  // has to be carried over.
  engine.viewModelEntity->model = entity->model;
  PredictionOutputs.holdingKnife = 1;
  // Starts at a value the cvar does not take here, so a draw that never reached the hook would
  // fail the checks below.
  float during = -1;
  world().onDraw = [&] { during = engine.cvars.Float("cl_righthand"); };
  ASSERT_EQ(client->drawEntity(kStudioDraw), 1);
  // The cvar goes from 1 to 0 while the submodels are drawn and is back at 1 when the call
  // returns. Checking only after the call would not show the switch.
  EXPECT_EQ(during, 0.0f);
  EXPECT_EQ(engine.cvars.Float("cl_righthand"), 1.0f);

  g_client.expansionMode = 1;
  ASSERT_EQ(client->drawEntity(kStudioDraw), 1);
  EXPECT_EQ(during, 1.0f) << "nothing is switched in expansion mode 1";
  // The mode and the knife flag are put back by hand so that they do not carry over into later
  // tests.
  g_client.expansionMode = 0;
  PredictionOutputs.holdingKnife = 0;
}

// The leader must be drawn first: the follower takes its matching bones from what that draw left
// behind, not from a pose of its own.
TEST_F(StudioEntityDraw, AFollowerTakesTheCachedBonesByName) {
  CModelBuilder leader = TwoParts();
  Give(leader);
  // Moves the leader away from the origin, so a hat posed from its own entity, which was not
  // moved, could not match the spine by chance.
  entity->origin[0] = 50;
  ASSERT_EQ(client->drawEntity(kStudioDraw), 1);
  // A bone matrix is twelve floats in three rows of four, with the translation at the end of each
  // row. Index 3 is therefore the x position used in the last check.
  std::array<float, 12> spine = world().draws.back().bones[1];

  CModelBuilder hat;
  hat.name = "models/hat.mdl";
  hat.AddBone("BIP01 SPINE3", -1);  // names compare without case
  hat.AddBone("brim", 0);
  hat.bones[1].value[0] = 4;
  hat.AddSequence("idle", 1);
  EntityRecord* follower = engine.Entity(6);
  follower->model = world().AddModel(12, hat.name, hat.Build());
  follower->curState.moveType = kMoveTypeFollow;
  world().current = follower;
  ASSERT_EQ(client->drawEntity(kStudioDraw), 1);
  ExpectMatrix(world().draws.back().bones[0], spine, "the hat sits on the spine");
  // The leader has no bone called "brim", so this one is computed from the hat's own data relative
  // to its parent. The spine is not turned, so the 4 units along x add straight to the spine's x.
  EXPECT_NEAR(world().draws.back().bones[1][3], spine[3] + 4, 1e-4f) << "its own bone is built on top";
}

// The studio model files the renderer must refuse: each fault once, with one developer line per model.
using StudioModelCheck = CStudioTest;

// Takes one sound file and changes a single thing in it per case. Each result is tested twice:
// directly through StudioModelIsSound, which gives the reason, and through the renderer, which
// must refuse the model and report that reason.
TEST_F(StudioModelCheck, UnsoundFilesDrawNothingAndAreNamedOnce) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*spoil)(std::vector<uint8_t>&);
  };
  auto header = [](std::vector<uint8_t>& d) { return reinterpret_cast<StudioHeader*>(d.data()); };
  // Static, because a lambda without captures may use a static local but not an ordinary one. B
  // and S below are static for the same reason.
  static auto H = header;
  auto bone = [](std::vector<uint8_t>& d, int i) {
    return reinterpret_cast<StudioBone*>(d.data() + H(d)->boneIndex) + i;
  };
  static auto B = bone;
  auto seq = [](std::vector<uint8_t>& d) { return reinterpret_cast<StudioSequence*>(d.data() + H(d)->sequenceIndex); };
  static auto S = seq;
  const Case cases[] = {
      {"length beyond nothing", [](std::vector<uint8_t>& d) { H(d)->length = 100; }},
      {"129 bones", [](std::vector<uint8_t>& d) { H(d)->boneCount = 129; }},
      {"bones past the end", [](std::vector<uint8_t>& d) { H(d)->boneIndex = H(d)->length - 8; }},
      {"negative count", [](std::vector<uint8_t>& d) { H(d)->attachmentCount = -1; }},
      {"misaligned table", [](std::vector<uint8_t>& d) { H(d)->sequenceIndex += 1; }},
      {"parent out of range", [](std::vector<uint8_t>& d) { B(d, 1)->parent = 7; }},
      {"controller out of range", [](std::vector<uint8_t>& d) { B(d, 0)->controller[3] = 1; }},
      {"group 16", [](std::vector<uint8_t>& d) { S(d)->sequenceGroup = 16; }},
      {"motion bone missing", [](std::vector<uint8_t>& d) { S(d)->motionBone = 2; }},
      {"attachment bone missing",
       [](std::vector<uint8_t>& d) {
         // The model has only bones 0 and 1, so 5 names none. By the same count, parent 7 and
         // motion bone 2 in the rows above are out of range.
         reinterpret_cast<StudioAttachment*>(d.data() + H(d)->attachmentIndex)->bone = 5;
       }},
      {"animation records past the end", [](std::vector<uint8_t>& d) { S(d)->animIndex = H(d)->length - 12; }},
      {"blend count 10", [](std::vector<uint8_t>& d) { S(d)->blendCount = 10; }},
      {"run of total 0",
       [](std::vector<uint8_t>& d) {
         auto* anim = reinterpret_cast<StudioAnim*>(d.data() + S(d)->animIndex);
         // The offsets count bytes from the bone's own animation record, not from the start of the
         // file.
         auto* run = reinterpret_cast<StudioAnimValue*>(reinterpret_cast<uint8_t*>(anim) + anim->offset[0]);
         // A run that covers no frames brings a walk over the runs no nearer to the wanted frame.
         run->run.total = 0;
       }},
      {"runs short of the frames",
       [](std::vector<uint8_t>& d) {
         auto* anim = reinterpret_cast<StudioAnim*>(d.data() + S(d)->animIndex);
         auto* run = reinterpret_cast<StudioAnimValue*>(reinterpret_cast<uint8_t*>(anim) + anim->offset[0]);
         run->run.total = 1;  // the walk steps to units that are not runs and leaves the file
         run->run.valid = 1;
       }},
      {"run values past the end",
       [](std::vector<uint8_t>& d) {
         auto* anim = reinterpret_cast<StudioAnim*>(d.data() + S(d)->animIndex);
         // Added to animIndex this gives length - 2, so the run starts inside the file but only
         // two bytes are left for its head and values together.
         anim->offset[1] = static_cast<uint16_t>(H(d)->length - S(d)->animIndex - 2);
       }},
  };
  // The model needs at least one of everything the cases spoil: a child bone, a controller, an
  // attachment and an animated track. Otherwise a case would write over data that belongs to
  // something else.
  CModelBuilder good;
  good.AddBone("root", -1);
  good.AddBone("arm", 0);
  // With a single controller the only valid index is 0, which bone 0 uses in slot 5. The case that
  // writes 1 into slot 3 is just one too far.
  good.controllers.push_back({kControllerZR, 0, 90, 0});
  good.bones[0].controller[5] = 0;
  good.attachments.push_back({1, {0, 0, 0}});
  // Four frames with four different values give the track real runs. The case that cuts the run to
  // a total of 1 then falls short of the frame count.
  good.AddSequence("idle", 4).Track(0, 0, 0) = {1, 2, 3, 4};
  std::vector<uint8_t> sound = good.Build();
  // The unspoiled file must pass both the check and the renderer. Without this, a checker that
  // refused everything would satisfy all the cases.
  ASSERT_TRUE(StudioModelIsSound(reinterpret_cast<StudioHeader*>(sound.data())));
  Give(good, 99);
  ASSERT_EQ(client->drawEntity(kStudioDraw), 1);

  // Every case gets its own model index and name, because the developer line is written once per
  // model. A shared slot could silence the later cases.
  int index = 20;
  for (const Case& c : cases) {
    std::vector<uint8_t> file = sound;
    c.spoil(file);
    // The length never claims more than the engine holds.
    if (H(file)->length > static_cast<int32_t>(file.size())) H(file)->length = static_cast<int32_t>(file.size());
    const char* reason = nullptr;
    EXPECT_FALSE(StudioModelIsSound(H(file), &reason)) << c.what;
    entity->model = world().AddModel(index, std::string("models/bad") + std::to_string(index) + ".mdl", file);
    size_t mark = engine.log.Mark();
    EXPECT_EQ(client->drawEntity(kStudioDraw | kStudioEvents), 0) << c.what;
    // The second draw must be refused as well but add no line, which is why exactly one line is
    // expected for the two calls.
    EXPECT_EQ(client->drawEntity(kStudioDraw | kStudioEvents), 0) << c.what;
    // The check has to come before the header is handed to the engine, so a refused file never
    // gets as far as setHeader.
    EXPECT_EQ(engine.log.Count("studioApi.setHeader", mark), 0) << c.what;
    std::vector<std::string> lines = engine.log.Args("conDevPrintf", mark);
    ASSERT_EQ(lines.size(), 1u) << c.what;
    EXPECT_NE(lines[0].find("models/bad" + std::to_string(index)), std::string::npos) << lines[0];
    // A string search cannot take a null pointer, so a missing reason is looked up as "?" instead.
    EXPECT_NE(lines[0].find(reason ? reason : "?"), std::string::npos) << lines[0];
    ++index;
  }
}

// Players 1 to 32, the local HUD's records, a gait-less player model and a weapon model.
class StudioPlayerDraw : public CStudioTest {
 protected:
  // Sets up player 3. The entity and the state carry the number 3, while the engine's per-player
  // arrays start at 0 and hold the same player at index 2.
  void SetUp() override {
    CStudioTest::SetUp();
    entity->player = 1;
    entity->index = 3;
    state.number = 3;
    state.moveType = 3;
    CModelBuilder body = TwoParts();
    body.name = "models/player/urban/urban.mdl";
    // Together with "idle" from TwoParts this makes four sequences, 0 to 3, so 4 is the first gait
    // number out of range.
    for (int i = 0; i < 3; ++i) body.AddSequence("seq", 1);
    playerModel = world().AddModel(30, body.name, body.Build());
    entity->model = playerModel;
    world().playerModels[2] = playerModel;
  }

  // Registers a weapon as model 40 and makes the fixture's state carry it. Its root bone has the
  // name of the player's spine in lower case, the muzzle lies 8 units along x from it, and each
  // attachment is 1 unit further, which gives the distances the tests expect.
  ModelRecord* AddWeapon(int attachments) {
    CModelBuilder gun;
    gun.name = "models/p_gun.mdl";
    gun.AddBone("bip01 spine3", -1);
    gun.AddBone("muzzle", 0);
    gun.bones[1].value[0] = 8;
    gun.AddSequence("idle", 1);
    for (int i = 0; i < attachments; ++i) gun.attachments.push_back({1, {1, 0, 0}});
    state.weaponModel = 40;
    return world().AddModel(40, gun.name, gun.Build());
  }

  // The state passed to drawPlayer. It is separate from world().playerStates, the engine's own
  // copies, which the corpse test fills.
  EntityStateRecord state{};
  ModelRecord* playerModel = nullptr;
};

// A corpse goes through drawEntity like any other entity, but its renderAmount carries a player
// number. Here 3 leads to slot 2 for both the state and the model.
TEST_F(StudioPlayerDraw, ACorpseIsDrawnWithItsPlayersStateWhereItLies) {
  EntityStateRecord& three = world().playerStates[2];
  // Differs from the real number 3 on purpose. The model is still asked for at index 2, so the
  // number comes from the corpse and not from the copied state.
  three.number = 99;
  three.sequence = 2;
  // The weapon and the gait are set so that their absence below means something: a corpse carries
  // no gun and its legs do not walk.
  three.weaponModel = 40;
  three.gaitSequence = 1;
  AddWeapon(0);
  entity->curState.renderFx = kRenderFxDeadPlayer;
  entity->curState.renderAmount = 3;
  entity->curState.origin[0] = 64;
  entity->curState.angles[1] = 90;
  size_t mark = engine.log.Mark();
  ASSERT_EQ(client->drawEntity(kStudioDraw), 1);
  EXPECT_EQ(engine.log.Args("studioApi.playerState", mark), std::vector<std::string>{"2"});
  EXPECT_EQ(engine.log.Args("studioApi.playerModel", mark), std::vector<std::string>{"2"});
  EXPECT_EQ(engine.log.Count("studioApi.modelByIndex", mark), 0) << "no weapon";
  EXPECT_EQ(renderer().m_interpolation, 1) << "restored after the corpse";
  EXPECT_EQ(world().playerRecords[2].gaitSequence, 0);

  // The numbers just outside 1 to 32 on either side name no player, so nothing is drawn.
  for (int amount : {0, 33}) {
    entity->curState.renderAmount = amount;
    EXPECT_EQ(client->drawEntity(kStudioDraw), 0) << amount;
  }
}

// With cl_minmodels on, the team decides the model. Only team 1 of the three tried here has a
// forced one; the other two fall back to the engine's model for the player.
TEST_F(StudioPlayerDraw, ForcedModelsByTeamAndTheEnginesModelOtherwise) {
  CModelBuilder forced = TwoParts();
  forced.name = PlayerModelPaths[6];
  // Registered under the path the renderer will ask for, so that loadModel finds it.
  world().AddModel(31, forced.name, forced.Build());
  engine.cvars.SetFloat("cl_minmodels", 1);
  struct Case {
    int team;
    bool forced;
  } cases[] = {{1, true}, {0, false}, {3, false}};
  for (const Case& c : cases) {
    // The HUD's records are indexed by the player number itself, unlike the engine's arrays, where
    // player 3 is at index 2.
    g_hudPlayers[3].teamNumber = static_cast<int16_t>(c.team);
    size_t mark = engine.log.Mark();
    ASSERT_EQ(client->drawPlayer(kStudioDraw, &state), 1);
    if (c.forced) {
      EXPECT_EQ(engine.log.Args("loadModel", mark), std::vector<std::string>{"\"models/player/arctic/arctic.mdl\""});
      // A forced model replaces the engine's query altogether; it is not fetched first and then
      // overridden.
      EXPECT_EQ(engine.log.Count("studioApi.playerModel", mark), 0);
    } else {
      EXPECT_EQ(engine.log.Count("loadModel", mark), 0) << c.team;
      EXPECT_EQ(engine.log.Args("studioApi.playerModel", mark), std::vector<std::string>{"2"});
    }
  }
}

TEST_F(StudioPlayerDraw, PlayerNumbersBeyondTheHudsRecords) {
  engine.maxClients = 100;
  // The cvar is on so that the renderer has a reason to look up a team. Player 80 is within the
  // 100 clients but has no HUD record, so that lookup must be skipped.
  engine.cvars.SetFloat("cl_minmodels", 1);
  state.number = 80;
  EXPECT_EQ(client->drawPlayer(kStudioDraw, &state), 0) << "the engine has no record of player 80 here";
  EXPECT_EQ(engine.log.Count("loadModel"), 0) << "no HUD record, no team, no forced model";
  state.number = 0;
  EXPECT_EQ(client->drawPlayer(kStudioDraw, &state), 0);
  // With 100 clients the valid numbers are 1 to 100, so 0 and 101 are the nearest ones outside.
  state.number = 101;
  EXPECT_EQ(client->drawPlayer(kStudioDraw, &state), 0);
}

TEST_F(StudioPlayerDraw, WithoutGaitTheControllersCentreAndThePitchAndYawBlend) {
  entity->curState.controller[0] = 3;
  entity->angles[0] = 15;
  state.gaitSequence = 4;  // equal to the sequence count: taken as 0
  ASSERT_EQ(client->drawPlayer(kStudioDraw, &state), 1);
  EXPECT_EQ(state.gaitSequence, 0);
  // 127 is the middle of a controller byte's range of 0 to 255, so the torso is not twisted. The
  // previous values are set to the same, which leaves nothing to interpolate from the old 3.
  EXPECT_EQ(entity->curState.controller[0], 127);
  EXPECT_EQ(entity->prevController[3], 127);
  EXPECT_EQ(entity->curState.blending[1], 0) << "pitch 15 blends fully down";
  // The pitch has moved into the blend, so it is taken out of the entity's angles. Left there, it
  // would tilt the whole body as well.
  EXPECT_EQ(entity->angles[0], 0.0f);
}

// Events can need the muzzle position, which is known only once the weapon has been set up. So
// they wait for a weapon that has attachments, and fire early when there is nothing to wait for.
// Either way they fire exactly once.
TEST_F(StudioPlayerDraw, EventsFireOnceAfterAWeaponWithAttachmentsElseBeforeTheLighting) {
  for (int attachments : {1, 0}) {
    AddWeapon(attachments);
    size_t mark = engine.log.Mark();
    ASSERT_EQ(client->drawPlayer(kStudioDraw | kStudioEvents, &state), 1);
    std::vector<std::string> calls =
        Calls(mark, {"studioApi.fireEvents", "studioApi.dynamicLight", "studioApi.setHeader"});
    if (attachments) {
      EXPECT_EQ(calls, (std::vector<std::string>{"studioApi.setHeader", "studioApi.dynamicLight", "studioApi.setHeader",
                                                 "studioApi.setHeader", "studioApi.fireEvents"}));
      // The muzzle, 8 units along the weapon's bone on the player's spine, stays on the entity.
      EXPECT_NEAR(entity->attachment[0][0], 8 + 1, 1e-4f);
    } else {
      EXPECT_EQ(calls,
                (std::vector<std::string>{"studioApi.setHeader", "studioApi.fireEvents", "studioApi.dynamicLight",
                                          "studioApi.setHeader", "studioApi.setHeader"}));
    }
  }
}

TEST_F(StudioPlayerDraw, TheWeaponSitsOnThePlayersBonesByName) {
  AddWeapon(0);
  ASSERT_EQ(client->drawPlayer(kStudioDraw, &state), 1);
  ASSERT_EQ(world().draws.size(), 3u);  // the player's two body parts, the weapon's one
  // The whole matrix is compared, not just the position, so the weapon also takes the spine's
  // rotation.
  ExpectMatrix(world().draws[2].bones[0], world().draws[0].bones[1], "weapon root on the spine");
  EXPECT_NEAR(world().draws[2].bones[1][3], world().draws[0].bones[1][3] + 8, 1e-4f);
}

class StudioShadow : public StudioPlayerDraw {
 protected:
  void SetUp() override {
    StudioPlayerDraw::SetUp();
    engine.cvars.SetFloat("cl_shadows", 1);
    // Lifts the player to z 100, which the trace positions and the height of the shadow below are
    // worked out from.
    entity->origin[2] = 100;
    renderer().SetShadowSprite(7);
  }
};

TEST_F(StudioShadow, FlatGroundAFifthOfTheWayDown) {
  // The trace runs from 30 above the player to 120 below, 150 units in all. A fifth of that is 30,
  // so it ends at 130 - 30 = 100, the height given to endPos.
  engine.trace.fraction = 0.2f;
  engine.trace.endPos[0] = 0;
  engine.trace.endPos[1] = 0;
  engine.trace.endPos[2] = 100;
  engine.trace.planeNormal[2] = 1;
  ASSERT_EQ(client->drawPlayer(kStudioDraw, &state), 1);
  EXPECT_EQ(engine.log.Args("eventApi.playerTrace"), std::vector<std::string>{"(0 0 130), (0 0 -20), 5, -1"});
  ASSERT_EQ(world().shadows.size(), 1u);
  const CDrawnShadow& s = world().shadows[0];
  EXPECT_EQ(s.sprite, 7);
  // The corners go round the square in order. Two of them swapped would cross the quad over
  // itself.
  const float expect[4][2] = {{-16, 16}, {16, 16}, {16, -16}, {-16, -16}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(s.corners[i][0], expect[i][0], 0.05f) << i;
    EXPECT_NEAR(s.corners[i][1], expect[i][1], 0.05f) << i;
    // The shadow lies 2 units above the ground hit at 100, which keeps it from sharing a plane
    // with the floor.
    EXPECT_NEAR(s.corners[i][2], 102.0f, 1e-4f) << i;
  }
}

// Each of the three draws has one reason to leave the shadow out, with the other conditions set as
// for a visible one. A single check at the end covers all three.
TEST_F(StudioShadow, NoShadowOnSteepSlopesInTheAirOrWhenSwitchedOff) {
  engine.trace.fraction = 0.2f;
  // Makes a normal of unit length together with a z of 0.7 (0.51 + 0.49 = 1). A z of 0.7 is
  // already too steep for a shadow.
  engine.trace.planeNormal[0] = 0.7141428f;
  engine.trace.planeNormal[2] = 0.7f;
  ASSERT_EQ(client->drawPlayer(kStudioDraw, &state), 1);
  engine.trace.planeNormal[0] = 0;
  engine.trace.planeNormal[2] = 1;
  // A fraction of 1 means the trace ran its full length without meeting ground.
  engine.trace.fraction = 1.0f;
  ASSERT_EQ(client->drawPlayer(kStudioDraw, &state), 1);
  engine.trace.fraction = 0.2f;
  engine.cvars.SetFloat("cl_shadows", 0);
  ASSERT_EQ(client->drawPlayer(kStudioDraw, &state), 1);
  EXPECT_TRUE(world().shadows.empty());
}

}  // namespace

namespace {

// The base class's player draw: engine models only, controllers for the yaw, the body chosen by the cvars.
class StudioBasePlayerDraw : public StudioPlayerDraw {
 protected:
  // Adds a renderer of the base class to the player fixture. It is initialised last, after the
  // parent set-up has run and the cvars have their values.
  void SetUp() override {
    StudioPlayerDraw::SetUp();
    engine.cvars.SetFloat("cl_himodels", 1);
    engine.cvars.SetFloat("developer", 0);
    base.InitRenderer();
  }
  // The tests call this object directly, so the client's entry points and the renderer behind them
  // take no part.
  CStudioModelRenderer base;
};

TEST_F(StudioBasePlayerDraw, BodyFollowsTheModelCvars) {
  // A copy has the same contents but another address, which is enough to make the entity's model
  // differ from the one the engine gives for the player.
  ModelRecord other = *playerModel;
  entity->model = &other;  // the engine draws a model other than the entity's own
  entity->curState.body = 3;
  ASSERT_EQ(base.RenderPlayer(kStudioDraw, &state), 1);
  EXPECT_EQ(entity->curState.body, 255);

  entity->model = playerModel;
  entity->curState.body = 3;
  engine.maxClients = 1;
  // With one client only player 1 is valid, so the state has to change its number and slot 0 needs
  // a model.
  state.number = 1;
  world().playerModels[0] = playerModel;
  ASSERT_EQ(base.RenderPlayer(kStudioDraw, &state), 1);
  EXPECT_EQ(entity->curState.body, 3) << "single player without developer keeps the body";
  engine.maxClients = 32;
  ASSERT_EQ(base.RenderPlayer(kStudioDraw, &state), 1);
  // With several clients and cl_himodels at 1 the body is set to 1, whatever it was before.
  EXPECT_EQ(entity->curState.body, 1);
}

TEST_F(StudioBasePlayerDraw, NoGaitCentresTheControllersWithoutBlendsAndEventsNeverWait) {
  // A weapon with an attachment is the case in which the client's own renderer holds the events
  // back. The base class fires them before the lighting all the same.
  AddWeapon(1);
  entity->curState.blending[1] = 9;
  entity->angles[0] = 15;
  size_t mark = engine.log.Mark();
  ASSERT_EQ(base.RenderPlayer(kStudioDraw | kStudioEvents, &state), 1);
  EXPECT_EQ(entity->curState.controller[2], 127);
  EXPECT_EQ(entity->curState.blending[1], 9) << "no pitch blend in the base class";
  EXPECT_EQ(Calls(mark, {"studioApi.fireEvents", "studioApi.dynamicLight"}),
            (std::vector<std::string>{"studioApi.fireEvents", "studioApi.dynamicLight"}));
  EXPECT_EQ(engine.log.Count("loadModel", mark), 0);
}

// Only events are asked for, yet the controllers are filled in, so the yaw is worked out before
// the bones whether or not the model is drawn.
TEST_F(StudioBasePlayerDraw, GaitTurnsTheYawIntoControllers) {
  state.gaitSequence = 1;
  world().playerRecords[2].gaitYaw = 10.0f;
  world().playerRecords[2].renderFrame = world().frameCount;  // the legs did not move this frame
  entity->angles[1] = 30.0f;
  ASSERT_EQ(base.RenderPlayer(kStudioEvents, &state), 1);
  // 20 degrees between body and legs: (20 / 4 + 30) x 255 / 60.
  EXPECT_EQ(entity->curState.controller[0], 148);
  // The sum is 35 x 4.25 = 148.75, cut to 148. The previous controllers get the same value, so
  // interpolation between the two adds no turn of its own.
  EXPECT_EQ(entity->prevController[3], 148);
  EXPECT_EQ(entity->angles[1], 30.0f) << "the entity's angles come back after the transform";
  EXPECT_EQ(world().playerRecords[2].gaitSequence, 1);
}

}  // namespace
