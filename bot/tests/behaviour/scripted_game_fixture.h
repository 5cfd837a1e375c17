// ScriptedGameTest: the behaviour fixture with the fake game playing its scripted round through the plug-in's
// engine hooks (its messages reach the dispatcher, its argument queries the bots' command emulation), a box-world
// map and the mover.
#pragma once

#include <dlfcn.h>

#include <string>

#include "behaviour/message_dispatch.h"
#include "console/control.h"
#include "engine/game_flags.h"
#include "server/console_commands.h"
#include "server/hooks.h"
#include "server/server.h"
#include "tests/behaviour/behaviour_fixture.h"
#include "tests/testengine/map_fixture.h"

namespace bot::test {

class ScriptedGameTest : public BehaviourTest {
 protected:
  void SetUp() override {
    BehaviourTest::SetUp();
    game().flags.assign(static_cast<uint32_t>(GameFlag::Modern));
    hooks_ = *E().table();
    WriteEngineHooks(hooks_);
    message_ids().ForgetEngineIds();
    // The game gets the hooked table, as it does once the plug-in stands between it and the engine.
    auto give = reinterpret_cast<GiveFnptrsToDllFn>(dlsym(library_, "GiveFnptrsToDll"));
    ASSERT_NE(give, nullptr);
    give(&hooks_, E().globals());
    fake_->freeze_time = 0.0f;
    fake_->round_time = 0.0f;
    fake_->round_start = 0.0f;
    fake_->round_number = fake_->restart_round = fake_->freeze_over = fake_->round_ended = 0;
    fake_->command_count = 0;
    E().mover.enabled = true;
    fake_->use_handler = &BrushMovers::GameUse;
    E().log.Mute("TraceLine");
    E().log.Mute("TraceHull");
  }

  void TearDown() override {
    if (typed_) control().commands.clear();
    typed_ = false;
    BehaviourTest::TearDown();
  }

  // A line typed at the server console; the engine runs it at the next frame. The first one builds the command
  // table and gives the engine a "tn" command that runs it for the server console, as the game's start does.
  void TypeAtConsole(const std::string& line) {
    if (!E().commands.Has("tn")) {
      console_commands().BuildCommands();
      E().commands.Add("tn", &ServerConsoleCommand);
      typed_ = true;
    }
    E().commands.Queue(line.c_str());
  }
  static void ServerConsoleCommand() {
    Control& c = control();
    c.CollectArguments();
    c.commandingClient = game().host;
    c.fromConsole = true;
    c.ExecuteCommand();
  }

  void LayMap(const std::string& text) {
    std::string error;
    MapFixture map = MapFixture::Parse(text, &error);
    ASSERT_EQ(error, "");
    laid_ = map.Apply(E());
  }

  // One server frame: the game's frame, then the plug-in's per-frame driver.
  void Tick(double dt) {
    clock_ += dt;
    E().globals()->frame_time = static_cast<float>(dt);
    E().globals()->time = static_cast<float>(clock_);
    E().commands.RunQueue();
    E().brushes.Think(static_cast<float>(clock_), static_cast<float>(dt));
    if (auto start = game_link().entity_api.get<EntitySlot::StartFrame>()) start();
    server().AfterFrame();
  }
  void Ticks(int count, double dt) {
    for (int i = 0; i < count; ++i) Tick(dt);
  }
  // Runs frames until the condition holds or the game time runs out; answers whether it held.
  template <class F>
  bool TickUntil(F condition, double seconds, double dt = 0.01) {
    for (double t = 0.0; t < seconds; t += dt) {
      if (condition()) return true;
      Tick(dt);
    }
    return condition();
  }
  // The commands the game read back, as "argc|argv0|...|args".
  std::vector<std::string> GameCommands() const {
    std::vector<std::string> out;
    for (int i = 0; i < fake_->command_count && i < 256; ++i) out.emplace_back(fake_->commands[i]);
    return out;
  }

  EngineFunctions hooks_{};
  MapFixture::Laid laid_;
  bool typed_ = false;  // the command table was built for the console
};

}  // namespace bot::test
