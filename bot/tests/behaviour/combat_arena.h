// The combat arena: a duel ground with low cover and a tall pillar, its hand graph with a cover node behind the
// pillar, and ArenaTest, the scripted game with weapons and firing on, one bot joined through the menus and a
// scripted human who can shoot back.
#pragma once

#include <cmath>
#include <vector>

#include "behaviour/roster.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "tests/behaviour/navigation_fixture.h"

namespace bot::test {

// The bot starts at the west end, the human at the east end. The crate at x 240 is low cover (40 units: a
// standing player shows over it); the pillar's west side hides node 4 from the east.
inline constexpr const char* kDuelArena =
    "box -1200 -600 -16 1200 600 0 tex=floor\n"
    "box -1200 -616 0 1200 -600 200\n"
    "box -1200 600 0 1200 616 200\n"
    "box 240 -120 0 280 120 40 tex=crate\n"
    "box -260 100 0 -200 320 300 tex=pillar\n"
    "point info_player_deathmatch 0 0 36\n"
    "point info_player_start 600 0 36\n";

// 0 the bot's start, 1 the human's spot, 2 and 3 the way west, 4 the cover node behind the pillar, 5 between,
// round the crate (the way from 0 to 1 is 80 units longer than the straight line: worth closing in).
inline std::vector<HandNode> ArenaGraph() {
  return {
      HandNode(0, 0, 36, 0, 32, {2, 5}),    HandNode(600, 0, 36, 0, 32, {5}),    HandNode(-150, 0, 36, 0, 32, {0, 3}),
      HandNode(-320, 0, 36, 0, 32, {2, 4}), HandNode(-320, 210, 36, 0, 32, {3}), HandNode(300, -160, 36, 0, 32, {0, 1}),
  };
}
inline constexpr int kCoverNode = 4;

class ArenaTest : public NavigationTest {
 protected:
  void SetUp() override {
    NavigationTest::SetUp();
    fake_->script_weapons = 1;
    fake_->script_firing = 1;
    fake_->deploy_time = 0.1f;
    fake_->reload_time = 0.5f;
    for (FakeWeapons& w : fake_->weapons) w = FakeWeapons{};
    for (int i = 0; i < 33; ++i) fake_->shots[i] = fake_->hits[i] = fake_->damage_taken[i] = fake_->kills[i] = 0;
    // The scenario is about the fight: no notice meter, no light measured on the hand nodes.
    for (const char* name : {"use_engine_pvs_check", "notice_model", "check_darkness"}) cv(name).SetFloat(0.0f);
    stand_ = ReplaceTaskHandler(kTaskNormal, &Stand);
    LayMap(kDuelArena);
    Lay(ArenaGraph());
    // The pillar hides the cover node from the east end and the way round the crate, at both heights.
    for (int east : {1, 5}) {
      SetVisibility(east, kCoverNode, 3);
      SetVisibility(kCoverNode, east, 3);
    }
  }
  void TearDown() override {
    ReplaceTaskHandler(kTaskNormal, stand_);
    for (const char* name : {"use_engine_pvs_check", "notice_model", "check_darkness"}) cv(name).Revert();
    fake_->script_firing = 0;
    NavigationTest::TearDown();
  }
  // Until it meets an enemy the bot stands where it was put.
  static void Stand(Bot& b) { b.forwardSpeed = b.sideSpeed = 0.0f; }

  // A terrorist bot of the difficulty, joined and spawned, standing at the point facing +x.
  Bot* Join(const char* name, int difficulty, float x, float y) {
    if (roster().CreateBot(name, difficulty, 0, 0, 1, true) != kCreated) return nullptr;
    Bot* b = roster().FindBot(roster().bots.tail()->owner->entity);
    if (b == nullptr || !TickUntil([&] { return !b->joinPending && b->alive; }, 5.0)) return nullptr;
    Stance(b->entity, x, y);
    b->entity->v.v_angle[0] = b->entity->v.v_angle[1] = 0.0f;
    b->currentNode = -1;
    b->SetCurrentNode(graph().FindNearestNode(b->origin(), 9999999.0f, -1));
    E().world.AddFollowingEntity(b->entity, Box{{-16, -16, -36}, {16, 16, 36}}, EntityKind::Monster);
    ClientTable::instance().Refresh();
    return b;
  }
  // A counter-terrorist human at the point, spawned through the game's menus.
  Edict* Human(const char* name, float x, float y) {
    Edict* h = E().ConnectHuman(name, "127.0.0.1");
    E().ClientCommand(h, "menuselect 2");
    E().ClientCommand(h, "menuselect 1");
    Tick(0.01);
    Stance(h, x, y);
    h->v.health = 100.0f;
    h->v.takedamage = 2.0f;
    SetTeam(h, 1);
    // The players' boxes stop bullets; the bots' sight lines pass them as the engine's ignore word asks.
    E().world.AddFollowingEntity(h, Box{{-16, -16, -36}, {16, 16, 36}}, EntityKind::Monster);
    ClientTable::instance().Refresh();
    return h;
  }
  static void Stance(Edict* e, float x, float y) {
    e->v.origin[0] = x;
    e->v.origin[1] = y;
    e->v.origin[2] = 36.0f;
    for (float& v : e->v.velocity) v = 0.0f;
    e->v.view_ofs[2] = 17.0f;
    e->v.mins[0] = e->v.mins[1] = -16.0f;
    e->v.maxs[0] = e->v.maxs[1] = 16.0f;
    e->v.mins[2] = -36.0f;
    e->v.maxs[2] = 36.0f;
    e->v.fov = 90.0f;
    e->v.flags |= kFlagOnGround;
    e->v.movetype = kMoveWalk;
    e->v.solid = 3;
  }
  // The human turns to the target and, when asked, pulls the trigger for this command, as its client would send it.
  void HumanCommand(Edict* h, const Edict* target, bool fire) {
    const float dx = target->v.origin[0] - h->v.origin[0];
    const float dy = target->v.origin[1] - h->v.origin[1];
    const float dz = target->v.origin[2] - h->v.origin[2];
    h->v.v_angle[1] = std::atan2(dy, dx) * 57.2957795f;
    h->v.v_angle[0] = -std::atan2(dz, std::sqrt(dx * dx + dy * dy)) * 57.2957795f;
    h->v.button = fire ? kButtonAttack : 0;
    if (auto post = game_link().entity_api.get<EntitySlot::PlayerPostThink>()) post(h);
  }
  int SlotOf(const Edict* e) { return E().edicts.IndexOf(e); }

  TaskHandler stand_ = nullptr;
};

}  // namespace bot::test
