// The seams of the lower layers, filled with the higher layers' answers.
#include "server/seams.h"

#include "console/seams.h"
#include "server/console_commands.h"

namespace bot {

void InstallSeams() {
  console_seams.control = []() -> Control& { return ConsoleCommands::Create(); };
}

}  // namespace bot
