// Zombie teams and model prefixes, the parachute and the debug lines' gating.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "behaviour/bot.h"
#include "behaviour/client_table.h"
#include "console/config.h"
#include "console/convar.h"
#include "engine/game.h"
#include "engine/game_flags.h"
#include "support/logger.h"
#include "tests/behaviour/scripted_game_fixture.h"

namespace bot::test {
namespace {

class Modes : public ScriptedGameTest {
 protected:
  void SetUp() override {
    ScriptedGameTest::SetUp();
    b_ = ReadyBot("Odd", 1);
    ASSERT_NE(b_, nullptr);
  }
  void TearDown() override {
    SetCustom("ZMInfectedTeam", "T");
    cv("debug").Revert();
    ScriptedGameTest::TearDown();
  }
  void SetModel(const char* model) {
    E().InfoBuffer(E().edicts.IndexOf(b_->entity)) = std::string("\\model\\") + model;
  }
  Bot* b_ = nullptr;
};

TEST_F(Modes, TheInfectedTeamAndTheModelPrefix) {
  game().flags.assign(static_cast<uint32_t>(GameFlag::Modern) | static_cast<uint32_t>(GameFlag::Zombie));
  SetModel("chicken");
  struct Case {
    const char* infected;
    bool zombie;
  } cases[] = {{"CT", true}, {"T", false}, {"ct", false}, {"", false}};
  for (const Case& c : cases) {
    SetCustom("ZMInfectedTeam", c.infected);
    std::memset(b_->modelPrefix, 0, 4);
    b_->CheckZombieTeam();
    EXPECT_EQ(b_->onZombieTeam, c.zombie) << c.infected;
    // On the infected side the model is not read.
    EXPECT_EQ(std::string(b_->modelPrefix, 4), c.zombie ? std::string(4, '\0') : std::string("chic")) << c.infected;
  }
  game().flags.assign(static_cast<uint32_t>(GameFlag::Modern));
  SetModel("gsg");  // three letters: never a prefix
  std::memcpy(b_->modelPrefix, "chic", 4);
  b_->CheckZombieTeam();
  EXPECT_EQ(std::string(b_->modelPrefix, 4), std::string(4, '\0'));
}

TEST_F(Modes, TheParachuteOpensAfterAQuarterAndATenthOfASecondOfFalling) {
  E().cvars.Define("sv_parachute", "1");
  game().ForgetEngineAnswers();
  EntityVars& v = b_->entity->v;
  v.flags &= ~0x600;
  v.movetype = 3;
  v.velocity[2] = -300.0f;
  v.button = 0;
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

std::vector<std::string> g_printed;

TEST_F(Modes, DebugLinesNeedLevelThreeAndAWatchingHostOrLevelFour) {
  tstd::logger().set_print([](const char* text) { g_printed.emplace_back(text); });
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
  host.v.iuser[1] = b_->index + 1;
  game().host = &host;
  b_->DebugMessage(tstd::StringRef("cheated"));
  EXPECT_EQ(said(), 1u);
  host.v.iuser[1] = b_->index + 2;  // watching someone else
  b_->DebugMessage(tstd::StringRef("cheated"));
  EXPECT_EQ(said(), 0u);
  cv("debug").SetFloat(4.0f);
  b_->DebugMessage(tstd::StringRef("cheated"));
  EXPECT_EQ(said(), 1u);
  game().host = nullptr;
  EXPECT_TRUE(GameCommands().empty());  // a dedicated server says nothing in chat
}

}  // namespace
}  // namespace bot::test
