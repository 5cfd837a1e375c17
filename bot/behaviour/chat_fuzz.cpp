// Fuzzes a player's name, a received line and a configured line through the chat pipeline into the say command.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "behaviour/bot.h"
#include "behaviour/roster.h"
#include "console/config.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "engine/game_flags.h"
#include "engine/game_link.h"
#include "engine/gamedll_api.h"
#include "tests/testengine/fuzz_input.h"
#include "tests/testengine/quiet_engine.h"

using namespace bot;

namespace {

constexpr int kEdicts = 8;
// Static, because game_link() keeps pointing at g_tables, which in turn points here.
EntityApiFunctions g_entity_api{};
GameLibraryTables g_tables{&g_entity_api, nullptr};
std::string g_name;
int g_commands = 0;
// Set by ClientCommand and examined after Say returns, so the trap is raised in the fuzz target,
// not inside the callback.
bool g_bad = false;

// Checks structure only: the lead byte gives the length and the rest must be continuation bytes.
// C3 A9 passes, E2 82 fails as cut short, and a lone 80 fails. Overlong forms such as C0 80 are
// accepted. Empty text is valid.
bool ValidUtf8(const char* s, size_t n) {
  size_t i = 0;
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t k = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (k == 0 || i + k > n) return false;
    for (size_t j = 1; j < k; ++j)
      if ((static_cast<unsigned char>(s[i + j]) & 0xC0) != 0x80) return false;
    i += k;
  }
  return true;
}

const char* NoCvarString(const char*) { return ""; }
// Offset 1 is the human's fuzzed name, 2 the bot's fixed name; World assigns these to the two
// netname fields.
const char* Name(EngineString s) { return s == 1 ? g_name.c_str() : s == 2 ? "Bot" : ""; }

// The game's client command: exactly one say or say_team whose one argument holds no quote or control byte.
void ClientCommand(Edict*) {
  ++g_commands;
  Game& g = game();
  if (g.argument_count != 2) g_bad = true;
  tstd::StringRef verb = g.command_arguments[0];
  if (!verb.equals(tstd::StringRef("say")) && !verb.equals(tstd::StringRef("say_team"))) g_bad = true;
  tstd::StringRef text = g.command_arguments[1];
  for (size_t i = 0; i < text.length; ++i) {
    unsigned char c = static_cast<unsigned char>(text.data[i]);
    // A quote would end a quoted argument early, and a line break would end the command. Bytes
    // from 0x80 up are allowed, as UTF-8 text needs them.
    if (c < 0x20 || c == '"' || c == 0x7F) g_bad = true;
  }
}

// Sets up one bot and one live human on the other team, so that chat has a player to name.
// ClientCommand is linked in as the game's own handler, which is how the text that Say sends gets
// back to the checks here.
struct World {
  World() {
    test::QuietEngine& q = test::QuietEngine::instance();
    q.FillEntities(kEdicts);
    q.table.set<EngineSlot::CvarGetString>(&NoCvarString);
    q.table.set<EngineSlot::StringFromOffset>(&Name);
    q.globals.max_clients = 4;
    q.globals.time = 10.0f;
    q.Take();
    g_entity_api.set<EntitySlot::ClientCommand>(&ClientCommand);
    game_link().tables = &g_tables;
    q.edicts[1].v.flags = kFlagFakeClient;
    q.edicts[1].v.netname = 2;
    q.edicts[2].v.flags = kFlagClient;
    q.edicts[2].v.netname = 1;
    bot = std::make_unique<Bot>(&q.edicts[1], 3, 0, -1, 0, true);
    ClientEntry& human = ClientTable::instance().entry(2);
    human.entity = &q.edicts[2];
    human.flags = kClientUsed | kClientAlive;
    human.team = 1;
  }
  std::unique_ptr<Bot> bot;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  test::FuzzInput in{data, size};
  // Assigned before any chat code runs, since Name hands out this string's own pointer.
  g_name = in.text();
  std::string received = in.text();
  std::string configured = in.text();
  Bot& b = *world.bot;
  // The bot is shared by all inputs, so its team, chat state and queue are reset to keep a result
  // independent of earlier inputs.
  b.team = 0;
  b.chatMode = 0;
  b.chatSenderIndex = 1;
  b.messageQueue.clear();
  game().flags.assign(static_cast<uint32_t>(GameFlag::Modern));
  (void)StripClanTags(tstd::StringRef(g_name.c_str()));
  (void)HumanizeName(tstd::StringRef(g_name.c_str()));
  String reply;
  (void)b.NormalizeChatText(tstd::StringRef(received.c_str()), reply);
  // Checks the full strings, although the chat code receives them only up to the first zero byte.
  // That is enough: a zero byte is a whole character, so cutting there leaves valid text valid.
  const bool utf8_in = ValidUtf8(g_name.data(), g_name.size()) && ValidUtf8(configured.data(), configured.size());
  for (const std::string* line : {&configured, &received}) {
    b.chatText.assign("");
    b.PrepareChatMessage(tstd::StringRef(line->c_str()));
    // Valid name and template must give valid output, which catches a character cut in half by a
    // length limit. The received line is not part of utf8_in, so it is exempt.
    if (utf8_in && line == &configured && !ValidUtf8(b.chatText.c_str(), b.chatText.length())) __builtin_trap();
    // Reset for each line, so the checks below judge this one Say call.
    g_commands = 0;
    g_bad = false;
    // The second argument is false for the configured line and true for the received one, so both
    // values are exercised.
    b.Say(b.chatText.c_str(), line == &received, 2, true, false);
    if (g_commands > 1 || g_bad) __builtin_trap();
    // Text that is not empty must produce exactly one command; empty text may produce none.
    if (!b.chatText.empty() && g_commands != 1) __builtin_trap();
  }
  return 0;
}
