// The fake game's chat: "say" and "say_team" go out as SayText to every client that hears the line.
#include <cstring>
#include <string>

#include "tests/fakegame/fake_game_shared.h"

namespace bot::test::fake {

namespace {

bool Alive(const Edict* e) { return e != nullptr && e->v.deadflag == 0 && e->v.health > 0.0f; }

const char* Name(const Edict* e) {
  const EngineGlobals* g = Control().globals;
  if (e == nullptr || g == nullptr || g->string_base == nullptr) return "";
  return g->string_base + e->v.netname;
}

}  // namespace

bool HandleSayCommand(Edict* client, int index) {
  FakeGameControl& c = Control();
  const EngineFunctions& engine = Engine();
  auto argv = engine.get<EngineSlot::Cmd_Argv>();
  auto args = engine.get<EngineSlot::Cmd_Args>();
  if (argv == nullptr || client == nullptr) return false;
  const char* verb = argv(0);
  const bool team = verb != nullptr && std::strcmp(verb, "say_team") == 0;
  if (verb == nullptr || (!team && std::strcmp(verb, "say") != 0)) return false;
  // The whole argument text; a line typed with its quotes loses them, as the game's chat does.
  std::string text = args != nullptr && args() != nullptr ? args() : "";
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  ++c.say_count;
  std::strncpy(c.last_say, text.c_str(), sizeof c.last_say - 1);
  c.last_say[sizeof c.last_say - 1] = '\0';
  c.last_say_team = team ? 1 : 0;
  c.last_say_client = index;
  c.say_recipients = 0;
  if (text.empty()) return true;
  auto begin = engine.get<EngineSlot::MessageBegin>();
  auto at = engine.get<EngineSlot::EntityOfEntIndex>();
  if (begin == nullptr || at == nullptr || c.say_text_id <= 0) return true;
  const std::string line = std::string(Name(client)) + " :  " + text + "\n";
  const bool alive = Alive(client);
  for (int i = 1; i <= 32; ++i) {
    Edict* to = at(i);
    if (to == nullptr || to->free != 0 || (to->v.flags & (kFlagClient | kFlagFakeClient)) == 0) continue;
    if (team && c.client_team[i] != c.client_team[index]) continue;
    if (!alive && Alive(to)) continue;  // the living never read the dead
    begin(kMsgOne, c.say_text_id, nullptr, to);
    engine.get<EngineSlot::WriteByte>()(index);
    engine.get<EngineSlot::WriteString>()(line.c_str());
    engine.get<EngineSlot::MessageEnd>()();
    ++c.say_recipients;
  }
  return true;
}

}  // namespace bot::test::fake
