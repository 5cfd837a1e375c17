// Zombie teams and model prefixes, the parachute and the debug lines' gating.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "behaviour/bot.h"
#include "console/config.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "engine/game_flags.h"
#include "engine/round_state.h"
#include "graph/graph.h"
#include "graph/mode_walls.h"
#include "support/logger.h"
#include "tests/behaviour/scripted_game_fixture.h"
#include "tests/testengine/editor_player.h"

namespace bot::test {
namespace {

// Checks mode-specific bot behaviour by preparing shared game state, calling one bot method
// directly and reading back the bot's fields, buttons, printed lines or engine messages. The base
// fixture supplies a single bot, and the two derived fixtures add either a planted bomb behind
// wall boxes or a human watcher with a short path. Much of the state involved is global (game
// flags, the graph, the mode walls, console variables), so a test sets what it depends on before
// the call, and teardown puts back the settings shared by these fixtures.
class Modes : public ScriptedGameTest {
 protected:
  void SetUp() override {
    ScriptedGameTest::SetUp();
    b_ = ReadyBot("Odd", 1);
    ASSERT_NE(b_, nullptr);
  }
  // The walls, the editor pointer, the custom setting and the debug level live outside the fixture
  // object, so without these resets they would leak into the next test. The editor pointer may
  // refer to a derived fixture's watcher, which is destroyed after this runs.
  void TearDown() override {
    ModeWalls::instance().Assign(nullptr, 0);
    graph().editor = nullptr;
    SetCustom("ZMInfectedTeam", "T");
    cv("debug").Revert();
    ScriptedGameTest::TearDown();
  }
  // Writes the key and value straight into the info buffer of the bot's edict, replacing
  // everything that was there, so the model is the only key the bot can find.
  void SetModel(const char* model) {
    E().InfoBuffer(E().edicts.IndexOf(b_->entity)) = std::string("\\model\\") + model;
  }
  Bot* b_ = nullptr;
};

TEST_F(Modes, TheInfectedTeamAndTheModelPrefix) {
  game().flags.assign(static_cast<uint32_t>(GameFlag::Modern) | static_cast<uint32_t>(GameFlag::Zombie));
  SetModel("chicken");
  // The bot was made with team 1, which matches the setting "CT". The lowercase "ct" and the empty
  // string must not match, so the comparison is exact and case-sensitive.
  struct Case {
    const char* infected;
    bool zombie;
  } cases[] = {{"CT", true}, {"T", false}, {"ct", false}, {"", false}};
  for (const Case& c : cases) {
    SetCustom("ZMInfectedTeam", c.infected);
    // Cleared for each case, so a prefix left by the previous one cannot pass for a fresh read,
    // and four zero bytes prove that nothing was written.
    std::memset(b_->modelPrefix, 0, 4);
    b_->CheckZombieTeam();
    EXPECT_EQ(b_->onZombieTeam, c.zombie) << c.infected;
    // On the infected side the model is not read.
    EXPECT_EQ(std::string(b_->modelPrefix, 4), c.zombie ? std::string(4, '\0') : std::string("chic")) << c.infected;
  }
  game().flags.assign(static_cast<uint32_t>(GameFlag::Modern));
  SetModel("gsg");  // three letters: never a prefix
  // Preloaded with a stale prefix: the check has to wipe it when the model name is too short, not
  // merely leave the field alone.
  std::memcpy(b_->modelPrefix, "chic", 4);
  b_->CheckZombieTeam();
  EXPECT_EQ(std::string(b_->modelPrefix, 4), std::string(4, '\0'));
}

TEST_F(Modes, TheParachuteOpensAfterAQuarterAndATenthOfASecondOfFalling) {
  E().cvars.Define("sv_parachute", "1");
  game().ForgetEngineAnswers();
  EntityVars& v = b_->entity->v;
  // Clears the bits that mean standing on something; 0x200, set again below for the landing, is
  // one of them. With a downward speed of 300 the bot now counts as falling.
  v.flags &= ~0x600;
  v.movetype = 3;
  v.velocity[2] = -300.0f;
  v.button = 0;
  // The first check only starts the timer. At 0.30 s the wait of 0.35 s is not over, while 0.30 +
  // 0.06 = 0.36 s is past it and the use button goes down.
  b_->parachuteTimer.clear();
  b_->CheckParachute();
  Advance(0.3f);
  b_->CheckParachute();
  EXPECT_EQ(v.button & kButtonUse, 0);
  Advance(0.06f);
  b_->CheckParachute();
  EXPECT_NE(v.button & kButtonUse, 0);
  // Landing unsets the timer: the next fall waits again.
  v.button = 0;
  v.flags |= 0x200;
  b_->CheckParachute();
  EXPECT_LT(b_->parachuteTimer.time, 0.0f);
  v.flags &= ~0x600;
  b_->CheckParachute();
  EXPECT_EQ(v.button & kButtonUse, 0);
  // A slow drop is no fall.
  v.velocity[2] = -40.0f;
  Advance(1.0f);
  b_->CheckParachute();
  EXPECT_EQ(v.button & kButtonUse, 0);
}

// Kept at namespace scope because the print hook below is a lambda without captures and can reach
// only globals.
std::vector<std::string> g_printed;

TEST_F(Modes, DebugLinesNeedLevelThreeAndAWatchingHostOrLevelFour) {
  tstd::logger().set_print([](const char* text) { g_printed.emplace_back(text); });
  // Counts the matching lines and empties the buffer, so each expectation sees only what was
  // printed since the previous call.
  auto said = [] {
    size_t n = 0;
    for (const std::string& a : g_printed) n += a.find("Odd: cheated") != std::string::npos ? 1 : 0;
    g_printed.clear();
    return n;
  };
  Edict host{};
  game().host = nullptr;
  cv("debug").SetFloat(2.0f);
  b_->DebugMessage(tstd::StringRef("cheated"));
  EXPECT_EQ(said(), 0u);
  cv("debug").SetFloat(3.0f);
  b_->DebugMessage(tstd::StringRef("cheated"));
  EXPECT_EQ(said(), 0u);  // no host watching
  // The watched player is stored as an entity number, one above the bot's zero-based index.
  host.v.iuser[1] = b_->index + 1;
  game().host = &host;
  b_->DebugMessage(tstd::StringRef("cheated"));
  EXPECT_EQ(said(), 1u);
  host.v.iuser[1] = b_->index + 2;  // watching someone else
  b_->DebugMessage(tstd::StringRef("cheated"));
  EXPECT_EQ(said(), 0u);
  // The host still watches someone else here, so level 4 alone must be enough to print.
  cv("debug").SetFloat(4.0f);
  b_->DebugMessage(tstd::StringRef("cheated"));
  EXPECT_EQ(said(), 1u);
  // The host is a local variable, so the global pointer to it has to go before the test returns.
  game().host = nullptr;
  EXPECT_TRUE(GameCommands().empty());  // a dedicated server says nothing in chat
}

// The walls mode: a bomb site sealed off by wall boxes, with the bot 500 units away on the other side.
class SealedBomb : public Modes {
 protected:
  void SetUp() override {
    Modes::SetUp();
    game().map_flags |= MapBomb;
    GameState& s = GameState::instance();
    s.bomb_planted = true;
    s.bomb_position = kBomb;
    b_->team = 1;
    b_->alive = true;
    b_->actionInProgress = false;
    Lay(*b_, {{kTaskNormal, 0.0f, false}, {kTaskMoveTo, 50.0f, false, 2}});
    graph().nodes.clear();
    Put(0, 0, 0);
    // The speed, the goal node and the heading flag get values other than their reset ones, so a
    // test can tell that a move really cleared them.
    b_->entity->v.velocity[0] = 200.0f;
    b_->goalNode = 7;
    b_->headingToBomb = true;
  }
  // Replaces the whole set of boxes; an empty vector leaves no walls at all.
  void Walls(std::vector<ModeWalls::Box> boxes) {
    ModeWalls::instance().Assign(boxes.data(), static_cast<int32_t>(boxes.size()));
  }
  // The number is taken before the push, so it equals the node's index in the graph. Links are set
  // to -1 because zero would point at node 0.
  int32_t NodeAt(float x, float y, float z) {
    Node n{};
    n.number = graph().node_count();
    n.origin = tstd::Vec3D(x, y, z);
    for (Link& l : n.links) l.index = -1;
    graph().nodes.push(n);
    return n.number;
  }
  void Put(float x, float y, float z) {
    b_->entity->v.origin[0] = x;
    b_->entity->v.origin[1] = y;
    b_->entity->v.origin[2] = z;
  }
  tstd::Vec3D Where() const { return b_->origin(); }
  static constexpr tstd::Vec3D kBomb{500.0f, 0.0f, 0.0f};
  // A wall across the way between the bot and the bomb.
  static ModeWalls::Box Across() { return {{400, -1000, -100}, {420, 1000, 300}}; }
};

// With the bomb at x 500, the node at 560, 80 is sqrt(60² + 80²) = 100 away and beats the one at
// 700. The node at 300 is also 200 away but lies behind the wall at 400 to 420, and the one at 900
// is 400 away.
TEST_F(SealedBomb, TheBotGoesToTheNearestOpenNodeBesideTheBomb) {
  NodeAt(300, 0, 0);                        // on the bot's side of the wall
  NodeAt(700, 0, 0);                        // open, 200 away
  const int32_t best = NodeAt(560, 80, 0);  // open, 100 away
  NodeAt(900, 0, 0);                        // beyond 256
  Walls({Across()});
  ASSERT_TRUE(b_->CheckSealedBomb());
  const tstd::Vec3D at = Where();
  EXPECT_LE(std::fabs(at.x - 560.0f), 24.0f);
  EXPECT_LE(std::fabs(at.y - 80.0f), 24.0f);
  EXPECT_FLOAT_EQ(at.z, 0.0f);
  EXPECT_FLOAT_EQ(b_->entity->v.velocity[0], 0.0f);
  EXPECT_EQ(b_->currentNode, best);
  // The old goal and the task's target were chosen for the far side of the wall, so both must be
  // dropped along with the heading flag.
  EXPECT_EQ(b_->goalNode, -1);
  EXPECT_EQ(b_->GetCurrentTask().data, -1);
  EXPECT_FALSE(b_->headingToBomb);
  EXPECT_TRUE(b_->destination.equals(at));
  EXPECT_TRUE(b_->lastCheckOrigin.equals(at));
  EXPECT_EQ(E().log.Count("SetOrigin"), 1);
}

TEST_F(SealedBomb, WithoutANodeTheFirstOpenRingPointOrNone) {
  // A cage 70 units round the bomb: the 48-unit ring lies inside it, free; the node outside does not count.
  const ModeWalls::Box cage[] = {{{420, -80, -100}, {430, 80, 300}},
                                 {{570, -80, -100}, {580, 80, 300}},
                                 {{420, -80, -100}, {580, -70, 300}},
                                 {{420, 70, -100}, {580, 80, 300}}};
  // Only 150 from the bomb, so within range, but the cage wall at 570 to 580 stands between them.
  NodeAt(650, 0, 0);
  Walls(std::vector<ModeWalls::Box>(std::begin(cage), std::end(cage)));
  ASSERT_TRUE(b_->CheckSealedBomb());
  tstd::Vec3D at = Where();
  // The ring point is 500 - 48 = 452 in x and -48 in y, raised 16 above the bomb.
  EXPECT_LE(std::fabs(at.x - 452.0f), 24.0f);  // the ring's first direction: -x, -y
  EXPECT_LE(std::fabs(at.y + 48.0f), 24.0f);
  EXPECT_FLOAT_EQ(at.z, 16.0f);
  // The bomb inside a wall box and no free point: the bot stays.
  Put(0, 0, 0);
  // The second box spans x 300 to 700 and y -300 to 300, which swallows the bomb, the whole ring
  // and the node at 650.
  Walls({Across(), {{300, -300, -100}, {700, 300, 300}}});
  EXPECT_FALSE(b_->CheckSealedBomb());
  EXPECT_TRUE(Where().equals(tstd::Vec3D(0, 0, 0)));
}

// Each case breaks one condition of an otherwise valid setup. The open node stays in place
// throughout, so a refusal cannot come from having nowhere to go.
TEST_F(SealedBomb, NoMoveWhenNothingSealsTheBomb) {
  NodeAt(560, 80, 0);
  struct Case {
    const char* what;
    std::function<void()> set;
  } cases[] = {
      {"no walls", [&] { Walls({}); }},
      {"a wall elsewhere",
       [&] {
         Walls({{{-400, -1000, -100}, {-380, 1000, 300}}});
       }},
      {"not planted", [&] { GameState::instance().bomb_planted = false; }},
      {"no bomb map", [&] { game().map_flags &= ~MapBomb; }},
      {"defusing", [&] { b_->actionInProgress = true; }},
      {"escaping",
       [&] {
         Lay(*b_, {{kTaskNormal, 0.0f, false}, {kTaskEscapeFromBomb, 90.0f, false}});
       }},
      {"within 48 units",
       [&] {
         // The wall stands between the bot at 470 and the bomb at 500, so only the distance of 30
         // can prevent the move.
         Walls({{{480, -1000, -100}, {482, 1000, 300}}});
         Put(470, 0, 0);
       }},
      {"dead", [&] { b_->alive = false; }},
      {"a spectator", [&] { b_->team = 3; }},
  };
  // Every condition is restored before a case changes its own, since the cases share one bot and
  // the same global state.
  for (const Case& c : cases) {
    Walls({Across()});
    GameState::instance().bomb_planted = true;
    game().map_flags |= MapBomb;
    b_->actionInProgress = false;
    b_->alive = true;
    b_->team = 1;
    Lay(*b_, {{kTaskNormal, 0.0f, false}});
    Put(0, 0, 0);
    c.set();
    // Taken after the case is applied, because one of them moves the bot itself.
    const tstd::Vec3D before = Where();
    EXPECT_FALSE(b_->CheckSealedBomb()) << c.what;
    EXPECT_TRUE(Where().equals(before)) << c.what;
  }
}

// Adds a connected human as the graph's editor, who receives the beams, and a path over four nodes
// spaced 100 units apart along x.
class DebugBeams : public Modes {
 protected:
  void SetUp() override {
    Modes::SetUp();
    watcher_ = std::make_unique<EditorPlayer>(E(), E().ConnectHuman("Watcher", "10.0.0.2"));
    ClientTable::instance().Refresh();
    graph().editor = watcher_->entity();
    graph().nodes.clear();
    for (int i = 0; i < 4; ++i) {
      Node n{};
      n.number = i;
      n.origin = tstd::Vec3D(100.0f * static_cast<float>(i), 0, 0);
      for (Link& l : n.links) l.index = -1;
      graph().nodes.push(n);
    }
    b_->path.clear();
    for (int i = 0; i < 4; ++i) b_->path.push(i);
    b_->path.cursor = 1;  // three nodes ahead: two path beams
    b_->destination = tstd::Vec3D(100, 0, 0);
    // Emptied so that the beam count at level 3 depends only on the sounds the test puts in.
    for (HeardSound& s : b_->heardSounds) s = HeardSound{};
  }
  // Remembers how many messages existed before the call and decodes only the later ones, so beams
  // from an earlier draw are not counted again.
  std::vector<BeamEntity> Draw() {
    size_t mark = E().messages.Messages().size();
    b_->DrawDebugBeams();
    return Beams(E().messages.Messages(), mark);
  }
  std::unique_ptr<EditorPlayer> watcher_;
};

TEST_F(DebugBeams, TheWatcherSeesTheWayAndAtLevelThreeTheSenses) {
  cv("debug").SetFloat(1.0f);
  std::vector<BeamEntity> beams = Draw();
  // Three beams run between the destination and the bot's body, starting or ending at eye height
  // and lower by 16 and 32, and two follow the path.
  ASSERT_EQ(beams.size(), 5u);
  const tstd::Vec3D eyes = b_->eyes();
  EXPECT_FLOAT_EQ(beams[0].start[0], 100.0f);  // from the destination to the eyes
  EXPECT_FLOAT_EQ(beams[0].end[2], eyes.z);
  EXPECT_EQ(std::vector<int>(beams[0].color, beams[0].color + 3), (std::vector<int>{0, 255, 0}));
  EXPECT_EQ(beams[0].width, 10);
  EXPECT_EQ(beams[0].life, 1);
  EXPECT_EQ(beams[0].brightness, 250);
  EXPECT_EQ(beams[0].speed, 5);
  EXPECT_EQ(beams[0].frame_rate, 10);
  EXPECT_FLOAT_EQ(beams[1].start[2], eyes.z - 16.0f);
  EXPECT_FLOAT_EQ(beams[2].start[2], eyes.z - 32.0f);
  for (int i = 3; i < 5; ++i) {
    EXPECT_EQ(std::vector<int>(beams[i].color, beams[i].color + 3), (std::vector<int>{255, 100, 55})) << i;
    EXPECT_EQ(beams[i].width, 15);
    EXPECT_EQ(beams[i].brightness, 200);
    EXPECT_FLOAT_EQ(beams[i].start[0], 100.0f * static_cast<float>(i - 2));
    EXPECT_FLOAT_EQ(beams[i].end[0], 100.0f * static_cast<float>(i - 1));
    EXPECT_EQ(beams[i].target, watcher_->entity());
  }
  // Level 3: the box, the look line, the fresh sounds and six probes.
  const float now = tstd::engine_time();
  // Only the first sound may be drawn: the second is 6 s old and the third has no source entity.
  b_->heardSounds[0] = HeardSound{tstd::Vec3D(0, 300, 0), now - 1.0f, 0x400, watcher_->entity()};
  b_->heardSounds[1] = HeardSound{tstd::Vec3D(0, 300, 0), now - 6.0f, 0x400, watcher_->entity()};
  b_->heardSounds[2] = HeardSound{tstd::Vec3D(0, 300, 0), now - 1.0f, 0x400, nullptr};
  cv("debug").SetFloat(3.0f);
  beams = Draw();
  // The 5 beams of level 1 come first, then 12 edges of the box, the look line, one sound and 6
  // probes, 25 in all. The indices below rely on this order.
  ASSERT_EQ(beams.size(), 5u + 12u + 1u + 1u + 6u);
  for (int i = 5; i < 17; ++i) EXPECT_EQ(beams[i].width, 5) << i;
  EXPECT_EQ(std::vector<int>(beams[17].color, beams[17].color + 3), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ(std::vector<int>(beams[18].color, beams[18].color + 3), (std::vector<int>{220, 220, 0}));
  EXPECT_FLOAT_EQ(beams[18].end[1], 300.0f);
  // Nobody valid watching: nothing.
  graph().editor = nullptr;
  EXPECT_TRUE(Draw().empty());
}

}  // namespace
}  // namespace bot::test
