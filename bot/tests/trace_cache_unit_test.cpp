// The trace memo in front of the engine's traces and the hitbox aim points, against the box world and model headers.
#include <gtest/gtest.h>

#include "engine/convar.h"
#include "engine/game.h"
#include "engine/trace_cache.h"
#include "server/server.h"
#include "tests/bot_world_fixture.h"
#include "tests/testengine/studio_header_builder.h"

namespace bot::test {
namespace {

class Traces : public BotWorldTest {
 protected:
  void SetUp() override {
    BotWorldTest::SetUp();
    TraceCache::instance().Clear();
    E().world.Add({{100, -50, -50}, {120, 50, 50}});  // a wall across the x axis
  }
  TraceResult Line(const tstd::Vec3D& a, const tstd::Vec3D& b, int flags = 0, Edict* ignore = nullptr) {
    TraceResult r;
    game().TraceLine(a, b, flags, ignore, r);
    return r;
  }
  TraceResult Hull(const tstd::Vec3D& a, const tstd::Vec3D& b, int hull, int flags = 0) {
    TraceResult r;
    game().TraceHull(a, b, flags, hull, nullptr, r);
    return r;
  }
  int Traced() const { return engine_ptr_->world.traces; }
};

TEST_F(Traces, ARepeatWithinATenthOfASecondCostsNoEngineTrace) {
  const tstd::Vec3D a(0, 0, 0), b(200, 0, 0);
  float& now = E().globals()->time;
  now = 1.0f;
  TraceResult first = Line(a, b);
  EXPECT_NEAR(first.fraction, 0.5f, 1e-4f);
  EXPECT_EQ(first.hit, game().world);
  struct Step {
    float time;
    int engine_traces;  // total after the step
  };
  // 0.05 s later: from the memo. 0.1 s after the store: traced again (and stored anew).
  for (Step s : {Step{1.05f, 1}, Step{1.1f, 2}, Step{1.1f, 2}, Step{1.19f, 2}, Step{1.4f, 3}}) {
    now = s.time;
    TraceResult again = Line(a, b);
    EXPECT_EQ(Traced(), s.engine_traces) << s.time;
    EXPECT_FLOAT_EQ(again.fraction, first.fraction);
    EXPECT_FLOAT_EQ(again.endpos[0], first.endpos[0]);
  }
  // An unblocked trace is kept too; a different end point, flag or ignored entity is another trace.
  Line(tstd::Vec3D(0, 100, 0), tstd::Vec3D(200, 100, 0));
  Line(tstd::Vec3D(0, 100, 0), tstd::Vec3D(200, 100, 0));
  EXPECT_EQ(Traced(), 4);
  Line(a, tstd::Vec3D(200, 0, 0.5f));
  Line(a, b, kTraceIgnoreMonsters);
  Line(a, b, 0, E().edicts.At(1));
  EXPECT_EQ(Traced(), 7);
}

TEST_F(Traces, AnEntryFromALaterTimeIsStaleAndALevelStartForgetsEveryEntry) {
  const tstd::Vec3D a(0, 0, 0), b(200, 0, 0), c(0, 30, 0), d(200, 30, 0);
  float& now = E().globals()->time;
  now = 200.0f;
  Line(a, b);
  ASSERT_EQ(Traced(), 1);
  // The engine's clock starts again with the next level: a result stored 190 s "from now" is no answer.
  now = 10.0f;
  Line(a, b);
  EXPECT_EQ(Traced(), 2);
  now = 10.05f;
  Line(a, b);
  EXPECT_EQ(Traced(), 2) << "the new result answers as usual";
  // A level start forgets what the last level traced, even within the lifetime.
  Line(c, d);
  EXPECT_EQ(Traced(), 3);
  server().LevelStart(E().edicts.base(), E().edicts.count(), 32);
  for (const TraceCache::Entry& e : TraceCache::instance().entries) EXPECT_EQ(e.valid, 0);
  Line(c, d);
  EXPECT_EQ(Traced(), 4);
  server().LevelEnd();
}

TEST_F(Traces, AResultThatHitAPlayerIsNeverKept) {
  Edict* player = E().ConnectHuman("Target", "10.0.0.5");
  E().world.AddEntity(player, {{40, -16, -36}, {72, 16, 36}}, EntityKind::Player, 2);
  const tstd::Vec3D a(0, 0, 0), b(200, 0, 0);
  TraceResult r = Line(a, b);
  EXPECT_EQ(r.hit, player);
  EXPECT_EQ(r.hitgroup, 2);
  Line(a, b);
  EXPECT_EQ(Traced(), 2);
  // Ignoring the player, the wall's result is memoised as usual.
  Line(a, b, 0, player);
  Line(a, b, 0, player);
  EXPECT_EQ(Traced(), 3);
}

TEST_F(Traces, FlagsBecomeTheEnginesIgnoreWord) {
  Edict* monster = Make("monster_zombie");
  Edict* pane = Make("func_breakable");
  E().world.AddEntity(monster, {{30, -8, -8}, {40, 8, 8}}, EntityKind::Monster);
  E().world.AddEntity(pane, {{60, -8, -8}, {62, 8, 8}}, EntityKind::Glass);
  struct Case {
    int flags;
    const char* engine_ignore;  // the ignore argument the engine got
    const Edict* hit;
  };
  const Case cases[] = {
      {0, "0", monster},
      {kTraceThroughGlass, "256", monster},
      {kTraceIgnoreMonsters, "1", pane},
      {kTraceThroughGlass | kTraceIgnoreMonsters, "257", game().world},
  };
  // The logged arguments end with "..., ignore, skipped entity".
  auto ignore_word = [](const std::string& args) {
    std::string head = args.substr(0, args.rfind(", "));
    return head.substr(head.rfind(", ") + 2);
  };
  for (const Case& c : cases) {
    size_t mark = E().log.Mark();
    TraceResult r = Line(tstd::Vec3D(0, 0, 0), tstd::Vec3D(200, 0, 0), c.flags);
    EXPECT_EQ(r.hit, c.hit) << c.flags;
    std::vector<std::string> args = E().log.Args("TraceLine", mark);
    ASSERT_EQ(args.size(), 1u);
    EXPECT_EQ(ignore_word(args[0]), c.engine_ignore) << c.flags;
  }
  // Hull traces take only the monster bit.
  size_t mark = E().log.Mark();
  Hull(tstd::Vec3D(0, 0, 0), tstd::Vec3D(200, 0, 0), 1, kTraceThroughGlass | kTraceIgnoreMonsters);
  std::vector<std::string> args = E().log.Args("TraceHull", mark);
  ASSERT_EQ(args.size(), 1u);
  EXPECT_NE(args[0].find(", 1, 1, "), std::string::npos) << args[0];
}

TEST_F(Traces, LineAndHullTracesNeverShareAnEntry) {
  const tstd::Vec3D a(0, 0, 0), b(200, 0, 0);
  TraceResult line = Line(a, b);
  TraceResult hull = Hull(a, b, 1);
  EXPECT_EQ(Traced(), 2);
  EXPECT_LT(hull.fraction, line.fraction);  // the standing hull meets the wall 16 units earlier
  Hull(a, b, 1);
  Line(a, b);
  EXPECT_EQ(Traced(), 2);
  Hull(a, b, 3);  // another hull, another entry
  EXPECT_EQ(Traced(), 3);
}

TEST_F(Traces, AFullMemoReplacesTheLeastRecentlyUsedEntry) {
  auto end = [](int i) { return tstd::Vec3D(200, static_cast<float>(i), 0); };
  const tstd::Vec3D a(0, 0, 0);
  for (int i = 0; i < TraceCache::kEntries; ++i) Line(a, end(i));
  EXPECT_EQ(Traced(), 128);
  // Renew every entry but number 5, then ask for a 129th trace: it takes number 5's place.
  for (int i = 0; i < TraceCache::kEntries; ++i)
    if (i != 5) Line(a, end(i));
  EXPECT_EQ(Traced(), 128);
  Line(a, end(1000));
  EXPECT_EQ(Traced(), 129);
  Line(a, end(5));
  EXPECT_EQ(Traced(), 130);  // forgotten
  // Number 5 took the place of the next least recently used, number 0; the others are still there.
  for (int i = 1; i < TraceCache::kEntries; ++i)
    if (i != 5) Line(a, end(i));
  EXPECT_EQ(Traced(), 130);
  Line(a, end(0));
  EXPECT_EQ(Traced(), 131);
}

// ---- hitbox aim points ----

class Hitboxes : public BotWorldTest {
 protected:
  void SetUp() override {
    BotWorldTest::SetUp();
    game().flags.assign(static_cast<uint32_t>(GameFlag::HitboxTargeting));
    player_ = E().ConnectHuman("Target", "10.0.0.6");
    player_->v.health = 100.0f;
    player_->v.origin[0] = 100.0f;
    player_->v.origin[1] = 200.0f;
    player_->v.origin[2] = 36.0f;
    player_->v.view_ofs[2] = 17.0f;
    index_ = E().edicts.IndexOf(player_);
    std::memset(static_cast<void*>(&cache_), 0, sizeof cache_);
  }
  // Head bone 8 (box top 6), stomach 2, left arm 11, right arm 12; a second head box that must not count.
  void GiveModel() {
    E().models[index_] = StudioHeaderBuilder()
                             .Hitbox(0, 0)
                             .Hitbox(8, 1, 6)
                             .Hitbox(2, 3)
                             .Hitbox(9, 1, 50)
                             .Hitbox(11, 4)
                             .Hitbox(12, 5)
                             .Build();
    E().bones[{index_, 8}] = {101, 199, 60};
    E().bones[{index_, 2}] = {100, 200, 30};
    E().bones[{index_, 9}] = {0, 0, 0};
    E().bones[{index_, 11}] = {90, 210, 45};
    E().bones[{index_, 12}] = {110, 190, 44};
  }
  tstd::Vec3D At(int kind, float age = 1.0f) { return cache_.GetHitboxPoint(player_, kind, age); }
  static void ExpectPoint(const tstd::Vec3D& p, float x, float y, float z, const char* what) {
    EXPECT_FLOAT_EQ(p.x, x) << what;
    EXPECT_FLOAT_EQ(p.y, y) << what;
    EXPECT_FLOAT_EQ(p.z, z) << what;
  }
  Edict* player_ = nullptr;
  int index_ = 0;
  HitboxCache cache_;
};

TEST_F(Hitboxes, EachKindGivesItsPointFromTheModel) {
  GiveModel();
  struct Case {
    int kind;
    float x, y, z;
    const char* what;
  };
  const Case cases[] = {
      {0, 100, 200, 66, "0: head"},        {1, 100, 200, 66, "head: origin x, y and bone top"},
      {2, 100, 200, 66, "2: head"},        {3, 100, 200, 30, "stomach bone"},
      {4, 90, 210, 45, "left-arm bone"},   {5, 110, 190, 44, "right-arm bone"},
      {6, 90, 210, 2, "left arm at body"}, {7, 110, 190, 2, "right arm at body"},
      {8, 100, 200, 2, "body: 34 below"},  {9, 100, 200, 66, "9: head"},
  };
  for (const Case& c : cases) ExpectPoint(At(c.kind), c.x, c.y, c.z, c.what);
  EXPECT_TRUE(game().flags.has(GameFlag::HitboxTargeting));
  EXPECT_EQ(E().log.Count("GetModelPtr"), 1);  // one refresh served every kind

  // Ducking lowers the body by 14 only.
  player_->v.flags |= kFlagDucking;
  Advance(2.0f);
  ExpectPoint(At(8), 100, 200, 22, "ducking body");
}

TEST_F(Hitboxes, TheMaximumAgeDecidesWhenThePointsAreTakenAgain) {
  GiveModel();
  ExpectPoint(At(3, 0.5f), 100, 200, 30, "first");
  E().bones[{index_, 2}] = {100, 200, 10};
  Advance(0.4f);
  ExpectPoint(At(3, 0.5f), 100, 200, 30, "within its age");
  Advance(0.2f);
  ExpectPoint(At(3, 0.5f), 100, 200, 10, "older than its age");
  // Age 0: every call whose engine time has moved refreshes.
  Advance(1.0f);
  int before = E().log.Count("GetModelPtr");
  At(3, 0.0f);
  At(3, 0.0f);
  Advance(0.01f);
  At(3, 0.0f);
  EXPECT_EQ(E().log.Count("GetModelPtr"), before + 2);
}

TEST_F(Hitboxes, WithoutAHeaderTheOffsetsServeAndTheFlagGoes) {
  ExpectPoint(At(1), 100, 200, 53, "head: eyes");
  ExpectPoint(At(3), 100, 200, 36, "stomach: origin");
  ExpectPoint(At(4), 100, 200, 53, "left arm: eyes");
  ExpectPoint(At(5), 100, 200, 53, "right arm: eyes");
  EXPECT_FALSE(game().flags.has(GameFlag::HitboxTargeting));
}

TEST_F(Hitboxes, MissingGroupsDamagedTablesAndOtherEntitiesLeaveThePoints) {
  // Only a head box: the other points keep what they held.
  E().models[index_] = StudioHeaderBuilder().Hitbox(8, 1, 6).Build();
  E().bones[{index_, 8}] = {0, 0, 60};
  HitboxCache::Entry& e = cache_.entries[index_ - 1];
  e.stomach = tstd::Vec3D(1, 2, 3);
  ExpectPoint(At(1), 100, 200, 66, "head");
  ExpectPoint(At(3), 1, 2, 3, "stomach unchanged");
  // A table past the file's length is not read.
  E().models[index_] = StudioHeaderBuilder().Hitbox(8, 1, 6).Length(250).Build();
  E().bones[{index_, 8}] = {0, 0, 90};
  Advance(2.0f);
  ExpectPoint(At(1), 100, 200, 66, "head kept");
  // A dead player is not refreshed; a non-client gives the zero vector.
  player_->v.health = 0.0f;
  player_->v.deadflag = 2;
  E().models[index_] = StudioHeaderBuilder().Hitbox(8, 1, 6).Build();
  Advance(2.0f);
  ExpectPoint(At(1), 100, 200, 66, "dead: kept");
  Edict* thing = Make("func_wall");
  ExpectPoint(cache_.GetHitboxPoint(thing, 1, 1.0f), 0, 0, 0, "no client");
  ExpectPoint(cache_.GetHitboxPoint(nullptr, 1, 1.0f), 0, 0, 0, "null");
}

TEST_F(Hitboxes, ABotsBlockHoldsItsCacheWhileHitboxAimingIsOn) {
  cv("use_hitbox_enemy_targeting").set(1.0f);
  Bot* b = AddBot("Aimer");
  ASSERT_NE(b, nullptr);
  ASSERT_NE(b->hitboxes(), nullptr);
  GiveModel();
  ExpectPoint(b->hitboxes()->GetHitboxPoint(player_, 5, 1.0f), 110, 190, 44, "right arm");
  cv("use_hitbox_enemy_targeting").set(0.0f);
  Bot* plain = AddBot("Plain");
  EXPECT_EQ(plain->hitboxes(), nullptr);
}

}  // namespace
}  // namespace bot::test
