// The console command stand-in: argument collection and reply printing, no commands yet.
#include "console/control.h"

#include "console/config.h"
#include "engine/engine.h"
#include "engine/game.h"

namespace bot {

Control& Control::instance() {
  static Control control;
  return control;
}

void Control::BuildCommands() { commands_built = true; }

void Control::CollectArguments() {
  arguments.clear();
  if (!engine().has<EngineSlot::Cmd_Argc>() || !engine().has<EngineSlot::Cmd_Argv>()) return;
  int count = engine().call<EngineSlot::Cmd_Argc>();
  for (int i = 0; i < count; ++i) {
    const char* word = engine().call<EngineSlot::Cmd_Argv>(i);
    arguments.push(String(word != nullptr ? word : ""));
  }
}

void Control::ExecuteCommand() {}

bool Control::HandleClientCommand(Edict*) { return false; }

void Control::CheckClientPassword(Edict*, char*) {}

void Control::UpdateRemoteAccess() {}

void Control::FlushReplies() {}

const char* Control::Translate(const char* text) { return Config::instance().Translate(text); }

void Control::PrintLine(const String& line) {
  if (commanding != nullptr) game().ClientPrint(true, commanding, line);
  else game().ServerPrint(line);
}

}  // namespace bot
