// A unit fixture for the hooks and the message dispatcher: the test engine, a world, bots in the roster.
#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "behaviour/bot.h"
#include "behaviour/message_dispatch.h"
#include "behaviour/roster.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "engine/round_state.h"
#include "server/hooks.h"
#include "tests/bot_world_fixture.h"

namespace bot::test {

class DispatchTest : public BotWorldTest {
 protected:
  using Field = std::variant<int, float, const char*>;

  void SetUp() override {
    BotWorldTest::SetUp();
    ServerTestEngine& e = E();
    game().flags.assign(static_cast<uint32_t>(GameFlag::Modern));
    hooks_ = *e.table();
    WriteEngineHooks(hooks_);
    message_ids().ForgetEngineIds();
    // The game registers its messages through the hooked entry.
    for (const char* name :
         {"TextMsg",   "ShowMenu",   "KGUIMenu",  "WeaponList",  "CurWeapon", "AmmoX",    "AmmoPickup", "Damage",
          "Money",     "StatusIcon", "DeathMsg",  "ScreenFade",  "SFTV",      "TeamInfo", "BarTime",    "ItemStatus",
          "NVGToggle", "FlashBat",   "ScoreInfo", "ScoreAttrib", "ResetHUD",  "SayText",  "NotOurs"})
      hooks_.get<EngineSlot::RegUserMsg>()(name, -1);
  }

  // A bot of the roster on a team of the client table.
  Bot& Join(const char* name, int team = 0) {
    Bot* b = AddBot(name, team);
    EXPECT_NE(b, nullptr) << name;
    b->team = team;
    return *b;
  }

  int Number(const char* name) const { return engine_->messages.Number(name); }

  // One message written by "the game" through the hooked entries.
  void Send(const char* name, Edict* to, const std::vector<Field>& fields, int destination = kMsgOne) {
    SendNumber(Number(name), to, fields, destination);
  }
  void SendNumber(int number, Edict* to, const std::vector<Field>& fields, int destination = kMsgOne) {
    hooks_.get<EngineSlot::MessageBegin>()(destination, number, nullptr, to);
    for (const Field& f : fields) {
      if (auto* i = std::get_if<int>(&f)) hooks_.get<EngineSlot::WriteByte>()(*i);
      else if (auto* r = std::get_if<float>(&f)) hooks_.get<EngineSlot::WriteCoord>()(*r);
      else hooks_.get<EngineSlot::WriteString>()(std::get<const char*>(f));
    }
    hooks_.get<EngineSlot::MessageEnd>()();
  }

  EngineFunctions hooks_{};  // the engine's table with the plug-in's hooks, as the game sees it
  std::vector<std::unique_ptr<Bot>> bots_;
};

}  // namespace bot::test
