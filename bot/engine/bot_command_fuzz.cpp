// Fuzzes a bot's command line: any bytes through the line split and the one-argument chat path into a recording
// client-command entry that checks every view and the argument text.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/game.h"
#include "engine/game_link.h"

using namespace bot;

namespace {

Edict g_client;
int g_commands = 0;

bool Within(const char* p, size_t n, const char* buffer, size_t size) { return p >= buffer && p + n <= buffer + size; }

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// The game's entry: what the argument queries would answer must lie inside the command buffers.
void Record(Edict* client) {
  Game& g = game();
  ++g_commands;
  Check(client == &g_client);
  Check(g.argument_count >= 1 && g.argument_count <= 80);
  for (int64_t i = 0; i < g.argument_count; ++i) {
    const tstd::StringRef& v = g.command_arguments[i];
    Check(Within(v.data, v.length, g.command_text, sizeof g.command_text));
  }
  Check(g.command_arguments[0].length > 0);
  const tstd::StringRef& a = g.arguments_text;
  Check(Within(a.data, a.length + 1, g.arguments_buffer, sizeof g.arguments_buffer));
  Check(a.data[a.length] == '\0');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GameLink& link = game_link();
  link.entity_api.set<EntitySlot::ClientCommand>(&Record);
  link.tables = &link.own;
  Game& g = game();
  if (size == 0) return 0;
  const char* text = reinterpret_cast<const char*>(data + 1);
  size_t length = size - 1;
  char line[4096];
  size_t n = length < sizeof line - 1 ? length : sizeof line - 1;
  std::memcpy(line, text, n);
  line[n] = '\0';
  switch (data[0] % 3) {
    case 0: g.ExecuteBotCommand(&g_client, line); break;
    case 1: g.ExecuteBotCommandWithText(&g_client, (data[0] & 4) != 0 ? "say_team" : "say", line); break;
    default: {
      // Raw bytes with zeros inside and any stored length, as a formatted print may leave them.
      size_t raw = n < sizeof g.command_text ? n : sizeof g.command_text;
      std::memcpy(g.command_text, text, raw);
      g.command_length = static_cast<int64_t>(data[0]) * 37 - 2000;
      g.ExecuteBotCommand(&g_client);
      break;
    }
  }
  // The argument state is empty again after every command.
  Check(g.argument_count == 0 && g.arguments_text.length == 0);
  return 0;
}
