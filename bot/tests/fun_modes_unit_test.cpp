// Fun modes: names, the switch that undoes the last mode in the same frame, and each mode's effect.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "behaviour/message_dispatch.h"
#include "engine/client_table.h"
#include "engine/game.h"
#include "server/server.h"
#include "tests/bot_world_fixture.h"

namespace bot::test {
namespace {

// Checks fun modes on two levels: the static name and message lookups directly, and the running
// modes on a simulated server. The fixture gives each test a gravity cvar, a fresh mode state and
// a registered ScreenShake message. A test then writes a mode name into tn_fun_mode and runs a
// frame, which refreshes the client table and calls ApplyFunMode. Effects are read back from
// entity fields, cvars, the engine call log and the recorded messages.
TEST(FunModeNames, AnyCaseSelectsAModeAndEverythingElseNone) {
  struct Row {
    const char* name;
    // 0 is off and -1 is no mode at all. The whole text has to match: a trailing space or one
    // extra letter gives -1, while case is ignored.
    int32_t mode;
  } rows[] = {{"imsober", 0},    {"off", 0},        {"OFF", 0},       {"tronisback", 1}, {"TronIsBack", 1},
              {"TRONISBACK", 1}, {"itsnewyear", 2}, {"imhaunted", 3}, {"itstoodark", 4}, {"stonedagain", 5},
              {"ImOnMars", 6},   {"tron", -1},      {"", -1},         {"imonmars ", -1}, {"tronisbackk", -1}};
  for (const Row& r : rows) EXPECT_EQ(Server::ParseFunMode(r.name), r.mode) << r.name;
  // Numbers on either side of the range, -1 and 7, share one message.
  EXPECT_EQ(Server::FunModeMessage(-1).equals("Back to Life, back to Reality"), true);
  EXPECT_EQ(Server::FunModeMessage(7).equals("Back to Life, back to Reality"), true);
  EXPECT_EQ(Server::FunModeMessage(1).equals("from the eighties with Love"), true);
  EXPECT_EQ(Server::FunModeMessage(6).equals("feel that Gravity..."), true);
}

class FunModes : public BotWorldTest {
 protected:
  // The base set-up runs first here and its tear-down last below, so the extra cvar, state and
  // message id exist only within the base fixture's lifetime.
  void SetUp() override {
    BotWorldTest::SetUp();
    E().cvars.Define("sv_gravity", "800");
    server().fun_mode = FunModeState();
    shake_ = E().messages.Number("ScreenShake");
    // A negative number means the engine has no such message yet, so it is registered once and
    // looked up after that.
    if (shake_ < 0) shake_ = E().messages.Register("ScreenShake", 6);
    // The bot's own id table must hold the engine's number, because the shake test picks its
    // messages out by shake_.
    MessageIds::instance().Register("ScreenShake", shake_);
  }
  void TearDown() override {
    MessageIds::instance().ForgetEngineIds();
    server().fun_mode = FunModeState();
    BotWorldTest::TearDown();
  }
  void Mode(const char* name) { E().cvars.SetText(E().cvars.Find("tn_fun_mode"), name); }
  std::string ModeText() { return E().cvars.Find("tn_fun_mode")->text; }
  float Gravity() { return E().cvars.Find("sv_gravity")->value; }
  // The table is refreshed before the mode is applied, since tests connect players and edit
  // entities directly between frames.
  void Frame() {
    ClientTable::instance().Refresh();
    server().ApplyFunMode();
  }
  int shake_ = -1;
};

TEST_F(FunModes, SetFunModeWritesNamesOnlyForModes) {
  struct Row {
    int32_t mode;
    const char* written;
  } rows[] = {{1, "tronisback"}, {0, "imsober"}, {7, "imsober"}, {-5, "imsober"}, {6, "imonmars"}, {-1, "imonmars"}};
  // The rows share one server and run in order: the last row, -1, writes nothing, so the text is
  // still the "imonmars" of the row before it. 7 and -5 are written as "imsober".
  for (const Row& r : rows) {
    server().SetFunMode(r.mode);
    EXPECT_EQ(ModeText(), r.written) << r.mode;
  }
}

TEST_F(FunModes, GravityIsHeldOnMarsAndRestoredOnlyWhenSaved) {
  Mode("imonmars");
  Frame();
  EXPECT_FLOAT_EQ(Gravity(), 325.0f);
  EXPECT_FLOAT_EQ(server().fun_mode.saved_gravity, 800.0f);
  E().cvars.SetText(E().cvars.Find("sv_gravity"), "500");  // the operator changes it while the mode is on
  Frame();
  EXPECT_FLOAT_EQ(Gravity(), 325.0f);
  size_t mark = E().log.Mark();
  Frame();
  EXPECT_EQ(E().log.Count("EngineSetVariableValue", mark), 0) << "325 already: nothing written";
  // Switching off brings back the 800 saved on entry, not the 500 set in between, so the held
  // frames must not overwrite saved_gravity.
  Mode("off");
  Frame();
  EXPECT_FLOAT_EQ(Gravity(), 800.0f);
  EXPECT_EQ(server().fun_mode.saved_gravity, 0.0f);

  // The state is set by hand while the cvar still says "off", so the next frame is a switch from 6
  // to 0 with 0.005 saved. That counts as nothing saved, and 325 stays without a write.
  server().fun_mode.current_mode = 6;
  server().fun_mode.saved_gravity = 0.005f;  // too small to be a gravity anyone set
  E().cvars.SetText(E().cvars.Find("sv_gravity"), "325");
  mark = E().log.Mark();
  Frame();
  EXPECT_FLOAT_EQ(Gravity(), 325.0f);
  EXPECT_EQ(E().log.Count("EngineSetVariableValue", mark), 0);
}

TEST_F(FunModes, GlowColoursByTeamAndEverySwitchUndoesTheLook) {
  Bot* t = AddBot("T", 0);
  Bot* ct = AddBot("CT", 1);
  Edict* human = E().ConnectHuman("Human", "10.0.0.1");
  SetTeam(human, 2);
  human->v.health = 100.0f;
  Mode("TronIsBack");
  Frame();
  EXPECT_EQ(server().fun_mode.current_mode, 1);
  struct Row {
    Edict* e;
    float colour[3];
  } rows[] = {{t->entity, {255, 0, 0}}, {ct->entity, {0, 0, 255}}, {human, {0, 0, 255}}};
  for (const Row& r : rows) {
    EXPECT_EQ(r.e->v.renderfx, 19);
    EXPECT_EQ(r.e->v.renderamt, 10.0f);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(r.e->v.rendercolor[i], r.colour[i]);
  }
  SetTeam(t->entity, 1);  // a glowing player keeps its colour until the next switch
  Frame();
  EXPECT_EQ(t->entity->v.rendercolor[0], 255.0f);

  Mode("imhaunted");
  // One frame does both halves of a direct switch: the glow goes from everyone and the new look
  // reaches the bots. Undoing has to come first, or it would wipe the transparency just applied.
  Frame();
  EXPECT_EQ(human->v.renderfx, 0) << "undone in the same frame";
  EXPECT_EQ(human->v.renderamt, 0.0f);
  EXPECT_EQ(t->entity->v.rendermode, 2);
  EXPECT_EQ(t->entity->v.renderamt, 100.0f);
  EXPECT_EQ(t->entity->v.renderfx, 0);
  EXPECT_EQ(human->v.rendermode, 0) << "only bots turn transparent";

  human->v.rendermode = 5;  // a human the modes never changed is reset as well
  human->v.renderfx = 7;
  Mode("off");
  Frame();
  for (Edict* e : {t->entity, ct->entity, human}) {
    EXPECT_EQ(e->v.rendermode, 0);
    EXPECT_EQ(e->v.renderamt, 0.0f);
    EXPECT_EQ(e->v.renderfx, 0);
  }

  Mode("itstoodark");
  Frame();
  // Only bit 4 is tested, so other effect bits do not matter here.
  EXPECT_NE(t->entity->v.effects & 4, 0);
  EXPECT_EQ(human->v.effects & 4, 0);
  // An unknown name is a switch like any other: the mode becomes -1 and the darkness bit is
  // cleared.
  Mode("no such mode");
  Frame();
  EXPECT_EQ(server().fun_mode.current_mode, -1);
  EXPECT_EQ(t->entity->v.effects & 4, 0);
}

TEST_F(FunModes, SparksAtTheEyesOfLivingBotsEveryFrame) {
  Bot* b = AddBot("Sparky");
  Bot* dead = AddBot("Dead");
  dead->entity->v.health = 0.0f;
  b->entity->v.origin[0] = 10.0f;
  b->entity->v.origin[1] = 20.0f;
  b->entity->v.origin[2] = 30.0f;
  b->entity->v.view_ofs[2] = 17.0f;
  Mode("itsnewyear");
  for (int frame = 0; frame < 2; ++frame) {
    size_t before = E().messages.Messages().size();
    Frame();
    // Exactly one more message per frame: the living bot sends it, and the bot with zero health
    // adds none.
    ASSERT_EQ(E().messages.Messages().size(), before + 1);
    const Message& m = E().messages.Messages().back();
    EXPECT_EQ(m.destination, 4);
    EXPECT_EQ(m.type, 23);
    EXPECT_EQ(m.target, nullptr);
    ASSERT_TRUE(m.has_origin);
    // The eye position is origin plus view offset: 30 + 17 = 47 in height. It is sent both as the
    // message origin and in fields 1 to 3.
    EXPECT_EQ(std::vector<float>(m.origin, m.origin + 3), (std::vector<float>{10, 20, 47}));
    ASSERT_EQ(m.fields.size(), 4u);
    EXPECT_EQ(m.Int(0), 9);
    EXPECT_EQ(std::vector<float>({m.Real(1), m.Real(2), m.Real(3)}), (std::vector<float>{10, 20, 47}));
  }
}

TEST_F(FunModes, ScreensOfPlayersOnTheGroundShakeEvery10To20Seconds) {
  Edict* grounded = E().ConnectHuman("Grounded", "10.0.0.1");
  Edict* flying = E().ConnectHuman("Flying", "10.0.0.2");
  for (Edict* e : {grounded, flying}) e->v.health = 100.0f;
  grounded->v.flags |= kFlagOnGround;
  Mode("stonedagain");
  auto shakes = [&](size_t from) {
    std::vector<Message> all = E().messages.OfType(shake_);
    return std::vector<Message>(all.begin() + static_cast<long>(from), all.end());
  };
  Frame();
  std::vector<Message> first = shakes(0);
  ASSERT_EQ(first.size(), 1u) << "the first frame of the mode shakes";
  EXPECT_EQ(first[0].target, grounded);
  EXPECT_EQ(first[0].destination, 8);
  ScreenShake s;
  ASSERT_TRUE(DecodeScreenShake(first[0], s));
  EXPECT_EQ(s.amplitude, 65535);
  EXPECT_EQ(s.duration, 40960);
  EXPECT_EQ(s.frequency, 256);
  float next = server().fun_mode.shake_timer.time;
  float now = E().globals()->time;
  EXPECT_GE(next, now + 10.0f);
  EXPECT_LT(next, now + 20.0f);
  // The delay is random, so the steps are taken from the timer itself: half a second before it is
  // due nothing happens, and half a second after it the second shake comes.
  Advance(next - now - 0.5f);
  Frame();
  EXPECT_EQ(shakes(0).size(), 1u);
  Advance(1.0f);
  Frame();
  EXPECT_EQ(shakes(0).size(), 2u);

  // Without a registered ScreenShake the mode does nothing and leaves the timer alone.
  MessageIds::instance().ForgetEngineIds();
  // A cleared timer would let the mode shake at once, so the silence that follows comes from the
  // missing message id. The time staying at -1 shows that no new delay was set.
  server().fun_mode.shake_timer.clear();
  size_t count = E().messages.Messages().size();
  Frame();
  EXPECT_EQ(E().messages.Messages().size(), count);
  EXPECT_EQ(server().fun_mode.shake_timer.time, -1.0f);
}

}  // namespace
}  // namespace bot::test
