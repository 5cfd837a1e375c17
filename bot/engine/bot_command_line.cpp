// A bot's client command line: split at ";", each command handed to the game with emulated argument queries.
#include <cstring>

#include "engine/game.h"
#include "engine/game_link.h"

namespace bot {

namespace {

constexpr size_t kTextLimit = 2047;
constexpr int64_t kMaxViews = 80;

bool IsTrimmed(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '"'; }

using CommandEntry = void (*)(Edict*);

CommandEntry ClientCommandEntry() {
  GameLibraryTables* t = game_link().tables;
  if (t == nullptr || t->entity_api == nullptr) return nullptr;
  return t->entity_api->get<EntitySlot::ClientCommand>();
}

size_t Bounded(const char* text, size_t limit) {
  size_t n = 0;
  while (n < limit && text[n] != '\0') ++n;
  return n;
}

}  // namespace

// One trimmed, non-empty segment: laid into command_text, its views and argument text set, then run.
static void RunSegment(Game& g, Edict* client, CommandEntry entry, const char* segment, size_t length) {
  char* text = g.command_text;
  std::memcpy(text, segment, length);
  text[length] = '\0';
  size_t name_end = 0;
  while (name_end < length && text[name_end] != ' ') ++name_end;
  bool chat = name_end >= 3 && std::memcmp(text, "say", 3) == 0;
  char* args = g.arguments_buffer;
  size_t args_length = 0;
  g.argument_count = 0;
  g.command_arguments[g.argument_count++] = tstd::StringRef(text, name_end);

  if (name_end + 1 < length && text[name_end] == ' ' && text[name_end + 1] == '"') {
    size_t at = name_end + 1;
    while (at < length && text[at] == '"') ++at;
    tstd::StringRef rest(text + at, length - at);
    g.command_arguments[g.argument_count++] = rest;
    if (!chat) {
      std::memcpy(args, text, name_end);
      args[name_end] = ' ';
      args_length = name_end + 1;
    }
    size_t room = kTextLimit - args_length;
    size_t n = rest.length < room ? rest.length : room;
    std::memcpy(args + args_length, rest.data, n);
    args_length += n;
  } else {
    if (chat) {
      size_t from = name_end < length ? name_end + 1 : length;
      size_t to = length;
      while (from < to && text[from] == ' ') ++from;
      while (to > from && text[to - 1] == ' ') --to;
      args_length = to - from;
      std::memcpy(args, text + from, args_length);
    } else {
      args_length = length;
      std::memcpy(args, text, length);
    }
    size_t at = name_end;
    while (at < length && g.argument_count < kMaxViews) {
      while (at < length && text[at] == ' ') ++at;
      if (at >= length) break;
      size_t word = at;
      while (at < length && text[at] != ' ') ++at;
      g.command_arguments[g.argument_count++] = tstd::StringRef(text + word, at - word);
    }
  }
  args[args_length] = '\0';
  // Each view ends in a zero inside the command text: the argument hook answers every index with its own text,
  // which stays valid while the command runs.
  for (int64_t i = 0; i < g.argument_count; ++i) {
    const tstd::StringRef& view = g.command_arguments[i];
    text[(view.data - text) + view.length] = '\0';
  }
  g.arguments_text = tstd::StringRef(args, args_length);
  entry(client);
  g.argument_count = 0;
  g.arguments_text = tstd::StringRef();
}

void Game::ExecuteBotCommand(Edict* client) {
  argument_count = 0;
  arguments_text = tstd::StringRef();
  size_t length = command_length < 0 ? 0 : command_length > 2047 ? 2047 : static_cast<size_t>(command_length);
  command_text[length] = '\0';
  length = Bounded(command_text, length);
  CommandEntry entry = ClientCommandEntry();
  if (client == nullptr || entry == nullptr) return;
  // Segments are read from a copy: each one is laid into command_text in turn while it runs.
  char line[2048];
  std::memcpy(line, command_text, length);
  size_t at = 0;
  while (at < length) {
    size_t end = at;
    while (end < length && line[end] != ';') ++end;
    size_t from = at, to = end;
    while (from < to && IsTrimmed(line[from])) ++from;
    while (to > from && IsTrimmed(line[to - 1])) --to;
    if (to > from) RunSegment(*this, client, entry, line + from, to - from);
    at = end + 1;
  }
  // The line as it was given stays readable after the run.
  std::memcpy(command_text, line, length);
  command_text[length] = '\0';
  argument_count = 0;
  arguments_text = tstd::StringRef();
}

void Game::ExecuteBotCommand(Edict* client, const char* line) {
  if (line == nullptr) return;
  size_t n = Bounded(line, kTextLimit);
  std::memmove(command_text, line, n);
  command_text[n] = '\0';
  command_length = static_cast<int64_t>(n);
  ExecuteBotCommand(client);
}

void Game::ExecuteBotCommandWithText(Edict* client, const char* name, const char* text) {
  argument_count = 0;
  arguments_text = tstd::StringRef();
  CommandEntry entry = ClientCommandEntry();
  if (client == nullptr || entry == nullptr || name == nullptr || name[0] == '\0') return;
  if (text == nullptr) text = "";
  size_t name_length = Bounded(name, 64);
  size_t text_length = Bounded(text, kTextLimit - name_length - 1);
  // "name text": both views lie inside the command text.
  std::memcpy(command_text, name, name_length);
  command_text[name_length] = ' ';
  std::memcpy(command_text + name_length + 1, text, text_length);
  command_text[name_length + 1 + text_length] = '\0';
  command_length = static_cast<int64_t>(name_length + 1 + text_length);
  bool chat = name_length >= 3 && std::memcmp(name, "say", 3) == 0;
  size_t args_length = 0;
  if (!chat) {
    std::memcpy(arguments_buffer, name, name_length);
    arguments_buffer[name_length] = ' ';
    args_length = name_length + 1;
  }
  std::memcpy(arguments_buffer + args_length, text, text_length);
  args_length += text_length;
  arguments_buffer[args_length] = '\0';
  command_arguments[0] = tstd::StringRef(command_text, name_length);
  command_arguments[1] = tstd::StringRef(command_text + name_length + 1, text_length);
  argument_count = 2;
  arguments_text = tstd::StringRef(arguments_buffer, args_length);
  // The name ends in a zero of its own while the command runs (see RunSegment); the line reads whole afterwards.
  command_text[name_length] = '\0';
  entry(client);
  command_text[name_length] = ' ';
  argument_count = 0;
  arguments_text = tstd::StringRef();
}

}  // namespace bot
