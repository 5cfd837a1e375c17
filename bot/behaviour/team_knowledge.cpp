// What the bots of one team share: enemy sightings, the pacing of their talk, the economics check, the once-a-round
// objective call, and the watch over human chat and radio commands.
#include <cstdlib>
#include <cstring>

#include "behaviour/bot.h"
#include "behaviour/roster.h"
#include "console/config.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "support/random.h"
#include "support/timers.h"

namespace bot {

namespace {

// Seconds between two messages of the same category; AllowTeamMessage clamps its index to these
// five.
constexpr float kCategoryIntervals[5] = {2.0f, 3.0f, 4.0f, 2.0f, 5.0f};

// Guards every index into teams, which has two entries, while TeamOf answers 3 for an entity that
// is not valid.
bool IsTeam(int32_t team) { return team == 0 || team == 1; }

bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

bool EndsWith(const char* text, const char* suffix) {
  size_t n = std::strlen(text), m = std::strlen(suffix);
  // The length test must come first: with a suffix longer than the text, the pointer would start
  // before the text.
  return n >= m && std::strcmp(text + n - m, suffix) == 0;
}

// A chatter line of the objective call, with the given chance in a hundred.
void MaybeSay(Bot* b, int32_t chance, int32_t message, bool stand_up) {
  // A chance of 30 passes on rolls 0 to 29. A failed roll also leaves the crouch preference alone.
  if (tstd::RandomInstance().get_int(0, 99) >= chance) return;
  b->PushChatterMessage(message);
  if (stand_up) b->preferCrouch = false;
}

}  // namespace

// Each entity has at most one record per team, refreshed in place. A new entity takes the record
// with the lowest time; empty ones hold 0 and so go first. With times 12, 0, 9, 0 the second is
// used.
void BotRoster::RecordTeamSighting(int32_t team, Edict* entity, const tstd::Vec3D& position, int32_t value) {
  if (!IsTeam(team) || !game().IsValidEntity(entity)) return;
  Sighting* slot = nullptr;
  for (Sighting& s : teams[team].sightings)
    if (s.entity == entity) slot = &s;
  if (slot == nullptr) {
    slot = &teams[team].sightings[0];
    for (Sighting& s : teams[team].sightings)
      if (s.time < slot->time) slot = &s;
  }
  slot->entity = entity;
  slot->position[0] = position.x;
  slot->position[1] = position.y;
  slot->position[2] = position.z;
  slot->time = tstd::engine_time();
  slot->value = value;
}

bool BotRoster::FindNearestTeamSighting(int32_t team, const tstd::Vec3D& position, float maxAge, Edict** entity,
                                        tstd::Vec3D* where, int32_t* value) const {
  if (!IsTeam(team)) return false;
  Game& g = game();
  float now = tstd::engine_time();
  const Sighting* best = nullptr;
  // Also a ceiling: a sighting of value 0 beyond about 3162 units scores higher than this and is
  // never chosen.
  float best_score = 9999999.0f;
  for (const Sighting& s : teams[team].sightings) {
    // Records are not erased when they age or their entity goes away, so both are tested at each
    // search.
    if (s.time <= 0.0f || !(g.IsValidPlayer(s.entity) || g.IsMonster(s.entity)) || now - s.time > maxAge) continue;
    float dx = position.x - s.position[0], dy = position.y - s.position[1], dz = position.z - s.position[2];
    // A higher value makes a sighting count as nearer: value 3 at 400 units scores 160000 / 4 =
    // 40000, the same as value 0 at 200 units.
    float score = (dx * dx + dy * dy + dz * dz) / static_cast<float>(s.value + 1);
    if (score < best_score) {
      best_score = score;
      best = &s;
    }
  }
  if (best == nullptr) return false;
  if (entity != nullptr) *entity = best->entity;
  if (where != nullptr) *where = tstd::Vec3D(best->position[0], best->position[1], best->position[2]);
  if (value != nullptr) *value = best->value;
  return true;
}

// A yes also books the turn by stamping both times, so ask only when about to speak. A refusal
// changes nothing. Mode 2 skips both waits but still stamps, which holds back later callers.
bool BotRoster::AllowTeamMessage(int32_t team, float minInterval, int32_t category, int32_t mode) {
  if (!IsTeam(team)) return false;
  TeamState& t = teams[team];
  int32_t c = category < 0 ? 0 : category > 4 ? 4 : category;
  float now = tstd::engine_time();
  if (mode != 2) {
    // Two waits apply: one per category and one across the whole team. Category 1 allowed at 10.0
    // is refused until 13.0. A time of 0 means not used yet and passes.
    if (t.categoryTimes[c] > 0.0f && now - t.categoryTimes[c] < kCategoryIntervals[c]) return false;
    if (t.lastAllowedTime > 0.0f && now - t.lastAllowedTime < minInterval) return false;
  }
  t.lastAllowedTime = now;
  t.categoryTimes[c] = now;
  return true;
}

bool BotRoster::IsRecentTeamMessage(int32_t team, int32_t kind, float age) const {
  if (!IsTeam(team)) return false;
  const TeamState& t = teams[team];
  // The kind -1 is what a team starts with, so it is excluded or it could match before anything
  // was said.
  return t.lastMessageKind == kind && kind != -1 && t.lastMessageTime + age > tstd::engine_time();
}

void BotRoster::UpdateTeamEconomics(int32_t team, bool force) {
  if (!IsTeam(team)) return;
  bool flag = true;
  if (!force && cv("economics_rounds").value() > 0.0f) {
    const tstd::Array<int32_t>& limits = config().economyLimits;
    // Without configured limits the threshold is 0, so only bots with no money count as poor.
    int32_t poor_limit = limits.empty() ? 0 : limits[0];
    int32_t n = 0, poor = 0;
    for (Bot* b : bots) {
      if (b->team != team) continue;
      ++n;
      if (b->money <= poor_limit) ++poor;
    }
    // The division rounds down: of 5 bots 4 must be poor to clear the flag, of 3 bots 2, of 2 bots
    // 1. A lone bot never clears it.
    flag = n <= 1 || poor < n * 80 / 100;
  }
  // Comes last so that the team that won the previous round keeps the flag whatever its money.
  if (lastWinnerTeam == team) flag = true;
  teams[team].economicsFlag = flag;
}

// Considers living bots only; on equal frags the one earlier in the list stays. Null when the team
// has none alive, which callers must handle.
Bot* BotRoster::FindTopFragger(int32_t team) const {
  if (!IsTeam(team)) return nullptr;
  Bot* top = nullptr;
  for (Bot* b : bots) {
    if (!b->alive || TeamOf(b->entity) != team) continue;
    if (top == nullptr || b->entity->v.frags > top->entity->v.frags) top = b;
  }
  return top;
}

// Works once until it is called with reset, which only reopens the call and leaves isLeader on the
// bots as it was.
void BotRoster::MakeObjectiveCall(int32_t team, bool reset) {
  if (!IsTeam(team)) return;
  TeamState& t = teams[team];
  if (reset) {
    t.objectiveCallMade = false;
    return;
  }
  if (t.objectiveCallMade) return;
  uint32_t map = game().map_flags;
  if ((map & MapVip) != 0) {
    if (team == 1) {
      for (Bot* b : bots) {
        if (!b->alive || !b->isVip || TeamOf(b->entity) != team) continue;
        b->isLeader = true;
        MaybeSay(b, 50, 5, true);
      }
    } else if (Bot* top = FindTopFragger(team)) {
      top->isLeader = true;
      MaybeSay(top, 45, 5, false);
    }
    // Marked as made even when no bot qualified, so on these maps there is no second try.
    t.objectiveCallMade = true;
    return;
  }
  if ((map & MapBomb) != 0) {
    if (team == 0) {
      for (Bot* b : bots) {
        if (!b->hasBomb || TeamOf(b->entity) != team) continue;
        b->isLeader = true;
        MaybeSay(b, 75, cv("radio_mode").int_value() == 2 ? 38 : 5, true);
      }
    } else if (Bot* top = FindTopFragger(team)) {
      top->isLeader = true;
      MaybeSay(top, 30, 5, false);
    }
    t.objectiveCallMade = true;
    return;
  }
  Bot* top = FindTopFragger(team);
  // Here the flag stays open when nobody is alive, so a later call can still choose a leader.
  if (top == nullptr) return;
  top->isLeader = true;
  bool quick = (map & (MapEscape | MapKnife | MapFightYard)) != 0 || team == 0;
  MaybeSay(top, quick ? 30 : 40, 5, false);
  t.objectiveCallMade = true;
}

void BotRoster::HandleHumanCommand(const char* command, const char* argument, Edict* entity) {
  Game& g = game();
  if (g.argument_count > 0 || command == nullptr) return;
  ClientTable& table = ClientTable::instance();
  ClientEntry* speaker = table.find(entity);
  int speaker_index = g.EntityIndex(entity);
  if (StartsWith(command, "say")) {
    bool team_chat = EndsWith(command, "team");
    bool alive = g.IsAlive(entity);
    const char* text = engine().has<EngineSlot::Cmd_Args>() ? engine().call<EngineSlot::Cmd_Args>() : nullptr;
    if (text == nullptr) text = "";
    // -1 lets every team hear the line. A team line from a speaker without a table entry is
    // matched against 3.
    int32_t team_filter = team_chat ? (speaker != nullptr ? speaker->team : 3) : -1;
    RosterEvent event;
    event.kind = 3;
    event.subject = speaker_index;
    event.text = text;
    event.teamOnly = team_chat;
    event.fromBot = 0;
    // A callback that consumes the line ends the handling: no bot hears it and the later event of
    // kind 4 is not sent.
    if (text[0] != '\0' && chatEventCallback != nullptr && SendEvent(event)) return;
    float now = tstd::engine_time();
    for (int i = 1; i < ClientTable::kSlots; ++i) {
      ClientEntry& e = table.entry(i);
      if ((e.flags & kClientUsed) == 0 || (team_filter != -1 && e.team != team_filter)) continue;
      // The dead hear only the dead, the living only the living.
      if (((e.flags & kClientAlive) != 0) != alive) continue;
      Bot* b = FindBot(e.entity);
      if (b == nullptr) continue;
      // Stored counting from zero: the player with entity index 1 becomes 0. It is set even when
      // the line is empty.
      b->chatSenderIndex = speaker_index - 1;
      if (text[0] == '\0') continue;
      // The raw line the bot may answer; its own chatText is the line it will say and stays as it is.
      b->receivedText.assign(text);
      b->chatReplyTime = now + b->chatReplyDelay;
    }
    if (text[0] != '\0') {
      event.kind = 4;
      SendEvent(event);
    }
    return;
  }
  if (speaker == nullptr) return;
  if ((speaker->flags & kClientAlive) != 0 && speaker->radio_menu != 0 && StartsWith(command, "menuselect")) {
    // A key of the menu: 1 to 9, and 10 for the key 0; anything else names no item (and no order to compute).
    int32_t item = argument != nullptr ? tstd::StringRef(argument).to_int() : 0;
    if (item >= 1 && item <= 10 && speaker->radio_menu >= 1 && speaker->radio_menu <= 3) {
      // Ten orders per menu: item 3 of menu 2 is 13, item 10 of menu 1 is 10.
      int32_t order = item + (speaker->radio_menu - 1) * 10;
      // Orders the bots do not take from a human's menu.
      if (order != 21 && order != 26 && order != 28) {
        for (Bot* b : bots) {
          // A bot that still has an order pending keeps it; the new one does not replace it.
          if (b->entity == entity || b->pendingRadio != 0 || TeamOf(b->entity) != speaker->team) continue;
          b->pendingRadio = order;
          b->radioSender = entity;
        }
      }
      if (IsTeam(speaker->team)) teams[speaker->team].lastMessageTime = tstd::engine_time();
    }
    // Any selection closes the menu, valid or not, so the next order needs a new radio command
    // first.
    speaker->radio_menu = 0;
    return;
  }
  if (StartsWith(command, "radio")) {
    // Only the three radio menus exist; any other number would make an order out of range.
    int32_t menu = tstd::StringRef(command + 5).to_int();
    // The number follows the five letters: "radio3" stores 3, "radio7" stores 0, and with 0 a
    // later menuselect is ignored.
    speaker->radio_menu = menu >= 1 && menu <= 3 ? menu : 0;
  }
}

}  // namespace bot
