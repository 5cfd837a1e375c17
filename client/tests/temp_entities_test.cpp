// Temporary entities: expiry and fading, motion, collision with rest, showers, lights and the prediction pass.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/entry_points.h"
#include "core/vector_ops.h"
#include "prediction/player_move.h"
#include "prediction/weapon_events.h"
#include "tests/testengine/box_world_host.h"
#include "tests/unit_fixture.h"

namespace {

// The update takes its callbacks as plain functions, which cannot reach the fixture. What they see
// is therefore kept in these globals, and SetUp clears them before each test.
std::vector<EntityRecord*> g_drawn;
bool g_refuse = false;
// Notes the entity even when it refuses it, so g_drawn lists what was offered rather than what was
// accepted.
int AddVisible(EntityRecord* entity) {
  g_drawn.push_back(entity);
  return g_refuse ? 0 : 1;
}
std::vector<float> g_hitDamping;
void HitSound(TempEntityRecord*, float damping) { g_hitDamping.push_back(damping); }
int g_hitCallbacks = 0;
void HitCallback(TempEntityRecord*, TraceResult*) { ++g_hitCallbacks; }

// Drives HUD_TempEntUpdate with a small array of records that each test links into a list by hand.
// A box world answers the traces, and the callbacks above record what was drawn and hit. Tests
// check the two lists and the fields of the records after one or more updates.
class CTempEntTest : public CUnitTest {
 protected:
  static constexpr int kRecords = 8;

  void SetUp() override {
    CUnitTest::SetUp();
    world.host = &host;
    // The player stands 500 units up, out of the way of the entities that move near the origin.
    const float far[3] = {0, 0, 500};
    move = world.NewPlayer(far);
    PlayerMove_Init(move.get());
    // Hull 2 is the one the update selects for its traces. With no extent, an entity meets the
    // floor at its own origin, so the expected heights need no box size added.
    for (int a = 0; a < 3; ++a) world.hullMins[2][a] = world.hullMaxs[2][a] = 0.0f;  // point traces
    StartHud();
    engine.world = &world;
    // The trailing parentheses zero every record, so flags, times and links start empty and a test
    // sets only what it needs.
    records.reset(new TempEntityRecord[kRecords]());
    g_drawn.clear();
    g_refuse = false;
    g_hitDamping.clear();
    g_hitCallbacks = 0;
  }

  // Links records i.. in order as the active list.
  void Link(std::initializer_list<int> order) {
    active = nullptr;
    // Points at the link to be written next: first the list head, then the next field of the
    // record just added. The last write ends the list, which also cuts off a link left over from
    // an earlier use.
    TempEntityRecord** tail = &active;
    for (int i : order) {
      *tail = &records[i];
      tail = &records[i].next;
    }
    *tail = nullptr;
  }
  void Update(float ft, float t, float gravity = 800.0f) {
    // Both list heads are passed by address, because the update changes them when it frees a
    // record.
    HUD_TempEntUpdate(ft, t, gravity, &freeList, &active, AddVisible, HitSound);
  }
  std::vector<TempEntityRecord*> List(TempEntityRecord* head) const {
    std::vector<TempEntityRecord*> out;
    for (; head; head = head->next) out.push_back(head);
    return out;
  }
  void Floor(float top) {
    // The floor is a slab 64 units thick with its upper face at the given height.
    const float mins[3] = {-512, -512, top - 64}, maxs[3] = {512, 512, top};
    world.AddBrush(mins, maxs);
  }

  // Declared before the world, which keeps a pointer to it. Members are destroyed in reverse
  // order, so the host outlives the world.
  CTestEngineBoxHost host{engine};
  CBoxWorld world;
  std::unique_ptr<PlayerMoveState> move;
  std::unique_ptr<TempEntityRecord[]> records;
  // Points into records without owning anything. After records is replaced, Link must be called
  // before the next update, or the list would lead into freed memory.
  TempEntityRecord* active = nullptr;
  TempEntityRecord* freeList = nullptr;
};

TEST_F(CTempEntTest, ExpiryFadesByTheFadeSpeedAndFreesInListOrder) {
  // Past its die time a fading record has the amount 255 x (1 + life x fadeSpeed). A life of -0.5
  // gives 127.5, cut to 127, and -0.25 gives 191. At -1 nothing is left and the record is freed.
  struct Row {
    int flags;
    float life;  // die time minus now
    int renderMode;
    bool stays;
    int amount;
    int modeAfter;
  } rows[] = {
      {0x80, -0.5f, 0, true, 127, 2},                                  // half faded; render mode 0 becomes 2
      {0x80, -0.25f, 5, true, 191, 5}, {0x80, -1.0f, 0, false, 0, 2},  // nothing left: freed
      {0x00, -0.01f, 0, false, 0, 0},                                  // no fade: freed at once
      {0x80, 0.5f, 0, true, 0, 0},                                     // still alive: untouched
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "flags " << row.flags << " life " << row.life);
    records.reset(new TempEntityRecord[kRecords]());
    // One record is already free, so the check below can tell that a freed one goes in front of it
    // and keeps the rest of the list.
    freeList = &records[7];
    for (int i = 0; i < 3; ++i) {
      records[i].dieTime = 20.0f;
      records[i].flags = 0x200000;  // frozen: only expiry acts
    }
    TempEntityRecord& t = records[1];
    t.flags |= row.flags;
    t.dieTime = 10.0f + row.life;
    t.fadeSpeed = 1;
    t.entity.baseline.renderAmount = 255;
    t.entity.curState.renderMode = row.renderMode;
    Link({0, 1, 2});
    Update(0.01f, 10.0f);
    EXPECT_EQ(t.entity.curState.renderAmount, row.amount);
    EXPECT_EQ(t.entity.curState.renderMode, row.modeAfter);
    if (row.stays) {
      EXPECT_EQ(List(active), (std::vector<TempEntityRecord*>{&records[0], &records[1], &records[2]}));
      EXPECT_EQ(freeList, &records[7]);
    } else {
      // The expired record sits in the middle, so its two neighbours have to be joined over it.
      EXPECT_EQ(List(active), (std::vector<TempEntityRecord*>{&records[0], &records[2]}));
      EXPECT_EQ(List(freeList), (std::vector<TempEntityRecord*>{&records[1], &records[7]}));
    }
  }
}

// Here the head itself goes, three times in a row, so the update must move the active head on and
// still reach the records behind it.
TEST_F(CTempEntTest, TheHeadAndEveryEntityCanExpireInOneUpdate) {
  for (int i = 0; i < 3; ++i) records[i].dieTime = 1.0f;
  Link({0, 1, 2});
  Update(0.01f, 10.0f);
  EXPECT_EQ(active, nullptr);
  // Each record is put at the front of the free list as it is freed, which reverses their order.
  EXPECT_EQ(List(freeList), (std::vector<TempEntityRecord*>{&records[2], &records[1], &records[0]}));
}

TEST_F(CTempEntTest, ACorpseOfTheEventEffectsPassesItsDieTimeIntoTheFreeList) {
  // The corpse is made from this model by name, so the engine must know it first.
  engine.AddModel("models/player/sas/sas.mdl");
  const float origin[3] = {0, 0, 100}, angles[3] = {0, 90, 0};
  CreateCorpseTempEntity(origin, angles, "models/player/sas/sas.mdl", 0.0f, 3, 0);
  ASSERT_EQ(engine.tempEntities.ActiveCount(), 1);
  TempEntityRecord* corpse = engine.tempEntities.Active()[0];
  // Works on the engine's own lists instead of the fixture's, since the corpse was allocated
  // there. The two updates lie half a second before and after its die time.
  HUD_TempEntUpdate(0.1, corpse->dieTime - 0.5f, 800.0, engine.tempEntities.FreeHead(),
                    engine.tempEntities.ActiveHead(), AddVisible, HitSound);
  EXPECT_TRUE(engine.tempEntities.IsActive(corpse));
  HUD_TempEntUpdate(0.1, corpse->dieTime + 0.5f, 800.0, engine.tempEntities.FreeHead(),
                    engine.tempEntities.ActiveHead(), AddVisible, HitSound);
  EXPECT_FALSE(engine.tempEntities.IsActive(corpse));
  EXPECT_EQ(*engine.tempEntities.FreeHead(), corpse);
}

TEST_F(CTempEntTest, AShellBouncesOffTheFloorAndComesToRest) {
  Floor(0.0f);
  TempEntityRecord& shell = records[0];
  shell.flags = 0x2 | 0x4 | 0x20;
  shell.dieTime = 100.0f;
  shell.bounceFactor = 1.0f;
  shell.hitSound = 1;
  shell.hitCallback = HitCallback;
  shell.entity.origin[2] = 1.0f;
  shell.entity.angles[0] = 30.0f;
  shell.entity.angles[2] = 40.0f;
  shell.entity.baseline.angles[1] = 100.0f;  // spins about yaw
  // The update uses baseline.origin as the velocity, so v is the shell's speed and entity.origin
  // its place.
  float* v = shell.entity.baseline.origin;
  v[2] = -200.0f;  // falling fast: bounces
  Link({0});
  Update(0.01f, 10.0f);
  // A hit half way down: reflected and damped by half (gravity halves the bounce factor).
  ASSERT_EQ(g_hitDamping.size(), 1u);
  EXPECT_FLOAT_EQ(g_hitDamping[0], 0.5f);
  EXPECT_EQ(g_hitCallbacks, 1);
  EXPECT_NEAR(shell.entity.origin[2], 1.0f - 200.0f * 0.01f * 0.5f + 0.0f, 0.1f);
  EXPECT_NEAR(v[2], 100.0f - 8.0f, 0.01f);  // reflected, halved, then one gravity step
  EXPECT_TRUE(shell.flags & 0x20);

  // Now slow and just above the floor: it rests (-5 is within three gravity steps of 80).
  v[0] = v[1] = 0.0f;
  v[2] = -5.0f;
  // At -5 for a tenth of a second the shell falls 0.5 units, more than the 0.3 left, so it strikes
  // the floor a second time.
  shell.entity.origin[2] = 0.3f;
  Update(0.1f, 10.1f);
  ASSERT_EQ(g_hitDamping.size(), 2u);
  EXPECT_EQ(g_hitDamping[1], 0.0f);
  // All the motion flags go together. Were one left, gravity or collision would act again and the
  // shell would never settle.
  EXPECT_EQ(shell.flags & (0x2 | 0x4 | 0x8 | 0x10 | 0x20), 0);
  // Pitch and roll are levelled, so the shell lies flat on the floor instead of resting at the
  // angle it fell with.
  EXPECT_EQ(shell.entity.angles[0], 0.0f);
  EXPECT_EQ(shell.entity.angles[2], 0.0f);
  EXPECT_EQ(VecLength(v), 0.0f);  // damping 0 stops it
  const float rest[3] = {shell.entity.origin[0], shell.entity.origin[1], shell.entity.origin[2]};
  Update(0.1f, 10.2f);
  EXPECT_EQ(shell.entity.origin[2], rest[2]);  // no gravity, no more collision
  EXPECT_EQ(g_hitDamping.size(), 2u);
}

TEST_F(CTempEntTest, ASparkShowerFiresEveryTenthOfASecondUntilItsLifeIsSpent) {
  TempEntityRecord& t = records[0];
  t.flags = 0x20000;
  t.dieTime = 10.5f;
  t.entity.origin[0] = 5.0f;
  t.entity.baseline.scale = 10.0f;      // next shower
  // Taken down by a tenth per shower, 0.25 is used up on the third one.
  t.entity.baseline.frameRate = 0.25f;  // spark life
  Link({0});
  const size_t mark = engine.log.Mark();
  std::vector<float> showers;
  // Frames are 0.04 apart, so a shower comes on the first frame past the tenth: after 10.04 the
  // next is due at 10.14 and fires at 10.16, the third at 10.28. The eighth step, 10.32, frees the
  // record, and the loop also stops once the list is empty.
  for (int i = 1; i <= 8 && active; ++i) {
    const float now = 10.0f + 0.04f * i;
    const int before = engine.log.Count("effectsApi.sparkShower", mark);
    Update(0.04f, now);
    if (engine.log.Count("effectsApi.sparkShower", mark) > before) showers.push_back(now);
  }
  ASSERT_EQ(showers.size(), 3u);
  EXPECT_FLOAT_EQ(showers[0], 10.04f);
  EXPECT_FLOAT_EQ(showers[1], 10.16f);
  EXPECT_FLOAT_EQ(showers[2], 10.28f);
  EXPECT_EQ(engine.log.Args("effectsApi.sparkShower", mark)[0], "(5 0 0), 8, -200, 200");
  EXPECT_EQ(active, nullptr);           // the last shower set its die time to now; the next update freed it
  EXPECT_EQ(t.entity.origin[0], 5.0f);  // a shower does not move
}

// With no time passed the update only offers entities for drawing. The records are long past their
// die time and have a velocity, yet none is freed or moved.
TEST_F(CTempEntTest, FrameTimeZeroMovesNothingAndDrawsEverythingWithAModel) {
  for (int i = 0; i < 3; ++i) {
    records[i].flags = 0x2 | 0x20;
    records[i].dieTime = 1.0f;  // long expired
    records[i].entity.baseline.origin[0] = 100.0f;
  }
  // This flag keeps the third record out of the drawn list, though it stays active like the
  // others.
  records[2].flags |= 0x40000;
  Link({0, 1, 2});
  Update(0.0f, 10.0f);
  EXPECT_EQ(List(active).size(), 3u);
  EXPECT_EQ(freeList, nullptr);
  EXPECT_EQ(g_drawn, (std::vector<EntityRecord*>{&records[0].entity, &records[1].entity}));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(records[i].entity.origin[0], 0.0f);
}

TEST_F(CTempEntTest, ARefusedEntityDiesUnlessItSurvivesRefusal) {
  // Both records are refused, but the second also has 0x2000 set and keeps its die time.
  records[0].flags = 0x80;
  records[1].flags = 0x80 | 0x2000;
  for (int i = 0; i < 2; ++i) records[i].dieTime = 50.0f;
  Link({0, 1});
  g_refuse = true;
  Update(0.01f, 10.0f);
  // A refused entity is not freed on the spot: its die time becomes now, and the next update
  // removes it. The 0x80 flag has to go too, or it would fade instead of vanishing.
  EXPECT_EQ(records[0].dieTime, 10.0f);
  EXPECT_EQ(records[0].flags & 0x80, 0);
  EXPECT_EQ(records[1].dieTime, 50.0f);
  Update(0.01f, 10.01f);
  EXPECT_EQ(List(active), (std::vector<TempEntityRecord*>{&records[1]}));
}

TEST_F(CTempEntTest, AFlickeringEntityLightsOnceEveryThirtyTwoFrames) {
  TempEntityRecord& t = records[0];
  t.flags = 0x40 | 0x200000;
  t.dieTime = 100.0f;
  t.entity.curState.effects = 7;
  t.entity.origin[1] = 3.0f;
  Link({0});
  const size_t mark = engine.log.Mark();
  // Any 64 frames in a row hold two full turns of 32, so the count does not depend on where the
  // turn stood at the start.
  for (int i = 0; i < 64; ++i) Update(0.01f, 10.0f + i * 0.01f);
  EXPECT_EQ(engine.log.Count("effectsApi.allocDlight", mark), 2);
  ASSERT_EQ(engine.lightCount, 2);
  const DynamicLight& light = engine.lights[1];
  EXPECT_EQ(light.key, 0);
  EXPECT_EQ(light.origin[1], 3.0f);
  EXPECT_EQ(light.radius, 60.0f);
  EXPECT_EQ(light.color[0], 255);
  EXPECT_EQ(light.color[1], 120);
  EXPECT_EQ(light.color[2], 0);
  // The two lights come 32 frames of 0.01 apart and each lasts equally long, so their ends are
  // 0.32 apart.
  EXPECT_NEAR(light.die - engine.lights[0].die, 0.32f, 1e-4f);
}

TEST_F(CTempEntTest, ThePassRunsBetweenPushAndPopOfThePlayerStates) {
  const size_t mark = engine.log.Mark();
  Update(0.01f, 10.0f);  // nothing active: no pass at all
  EXPECT_EQ(engine.log.Count("eventApi.pushPlayerStates", mark), 0);
  // The view angles are read even when the list is empty; only the prediction calls are left out.
  EXPECT_EQ(engine.log.Count("getViewAngles", mark), 1);

  records[0].flags = 0x1000;
  records[0].dieTime = 100.0f;
  records[0].entity.baseline.origin[2] = -10.0f;
  Link({0});
  const size_t pass = engine.log.Mark();
  Update(0.01f, 10.0f);
  std::vector<std::string> order;
  // Finding the prefix at position 0 means the entry starts with it, so calls to other interfaces
  // are left out of the order.
  for (const std::string& entry : engine.log.Entries(pass))
    if (entry.rfind("eventApi.", 0) == 0) order.push_back(entry);
  // The push must come before the players are made solid and the pop after the last trace.
  // Otherwise the changed player states would remain after the pass.
  EXPECT_EQ(order, (std::vector<std::string>{"eventApi.setUpPrediction", "eventApi.pushPlayerStates",
                                             "eventApi.setSolidPlayers", "eventApi.setTraceHull",
                                             "eventApi.playerTrace", "eventApi.popPlayerStates"}));
  EXPECT_EQ(engine.log.Args("eventApi.setUpPrediction", pass)[0], "0, 1");
  EXPECT_EQ(engine.log.Args("eventApi.setSolidPlayers", pass)[0], "-1");
  EXPECT_EQ(engine.log.Args("eventApi.setTraceHull", pass)[0], "2");
}

TEST_F(CTempEntTest, AnimationEndsAtTheLastFrameUnlessItLoops) {
  // The frame goes from 2.9 to 2.9 + 10 x 0.05 = 3.4, past the last frame 3, and wraps to 0.4 in
  // all three rows. The flags decide only whether the entity is still drawn and whether its die
  // time becomes now.
  struct Row {
    int flags;
    bool drawn;
    bool dies;
  } rows[] = {{0x100, false, true}, {0x100 | 0x10000, true, false}, {0x100 | 0x100000, false, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.flags);
    records.reset(new TempEntityRecord[kRecords]());
    g_drawn.clear();
    TempEntityRecord& t = records[0];
    t.flags = row.flags;
    t.dieTime = 100.0f;
    t.lastFrame = 3.0f;
    t.entity.curState.frame = 2.9f;
    t.entity.curState.frameRate = 10.0f;
    Link({0});
    Update(0.05f, 10.0f);
    EXPECT_NEAR(t.entity.curState.frame, 0.4f, 1e-4f);
    EXPECT_EQ(!g_drawn.empty(), row.drawn);
    EXPECT_EQ(t.dieTime == 10.0f, row.dies);
  }
}

TEST_F(CTempEntTest, AFollowerTakesItsPlayersOriginAndStaysPutWithoutARecord) {
  TempEntityRecord& t = records[0];
  t.flags = 0x8000;
  t.dieTime = 100.0f;
  t.clientIndex = 3;
  t.offset[2] = 10.0f;
  // The follower's own position is replaced by the player's origin plus the offset, so this 7 must
  // not show up in the result.
  t.entity.origin[0] = 7.0f;
  engine.Entity(3)->origin[0] = 50.0f;
  Link({0});
  Update(0.01f, 10.0f);
  EXPECT_EQ(t.entity.origin[0], 50.0f);
  EXPECT_EQ(t.entity.origin[2], 10.0f);
  engine.missingEntities.insert(3);
  // Moving the player after its record is gone would show up if the old position were still being
  // read.
  engine.Entity(3)->origin[0] = 80.0f;
  Update(0.01f, 10.01f);
  EXPECT_EQ(t.entity.origin[0], 50.0f);  // the record is gone: left where it was
}

// An entity that belongs to player 4 flies into that player without a hit, while the same flight
// for player 5 ends in one. Only clientIndex differs between the two rounds.
TEST_F(CTempEntTest, AnEntityCollidingWithPlayersPassesItsOwnPlayer) {
  const float at[3] = {0, 0, 0};
  const int pe = world.AddPlayer(at, 4);
  world.Fill(*move);
  for (int own : {4, 5}) {
    SCOPED_TRACE(own);
    records.reset(new TempEntityRecord[kRecords]());
    g_hitDamping.clear();
    TempEntityRecord& t = records[0];
    t.flags = 0x1000;
    t.dieTime = 100.0f;
    t.hitSound = 1;
    t.clientIndex = static_cast<int16_t>(own);
    t.entity.origin[0] = -40.0f;
    t.entity.baseline.origin[0] = 4000.0f;  // 40 units this frame, through the player
    Link({0});
    Update(0.01f, 10.0f);
    EXPECT_EQ(g_hitDamping.size(), own == 4 ? 0u : 1u);
  }
  // The world's entry carries the player number, which is what an entity's clientIndex has to be
  // matched against.
  EXPECT_EQ(world.PhysEnt(pe)->info, 4);
}

TEST_F(CTempEntTest, WaveAndSpiralMotion) {
  records[0].flags = 0x1;
  records[0].dieTime = 100.0f;
  records[0].x = 1.0f;
  records[0].entity.baseline.origin[0] = 10.0f;
  records[0].entity.baseline.origin[2] = 2.0f;
  records[0].entity.prevState.frame = 3.0f;
  records[0].entity.curState.frameRate = 1.0f;
  for (int i = 1; i < 3; ++i) {
    records[i].flags = 0x400;
    records[i].dieTime = 100.0f;
  }
  Link({0, 1, 2});
  Update(0.1f, 10.0f);
  const TempEntityRecord& w = records[0];
  // x is the undisturbed position, moved on by 10 x 0.1. The wave is added to the origin only, so
  // it does not build up from frame to frame.
  EXPECT_FLOAT_EQ(w.x, 2.0f);
  // Inside the sine, 10 is the time and 3 the prevState.frame set above.
  EXPECT_NEAR(w.entity.origin[0], 2.0f + std::sin(2.0f + 10.0f * 3.0f) * 10.0f, 1e-4f);
  EXPECT_NEAR(w.entity.origin[1], std::sin(2.0f + 10.0f * 5.5f + 0.7f) * 8.0f, 1e-4f);
  EXPECT_NEAR(w.entity.origin[2], 0.2f, 1e-6f);
  // Two spirals at the same place and time move differently (each has its own phase).
  EXPECT_NE(records[1].entity.origin[0], records[2].entity.origin[0]);
}

}  // namespace
