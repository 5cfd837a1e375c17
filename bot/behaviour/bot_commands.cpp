// The bot's own client commands, its handling of darkness and small services of the record.
#include <cstdio>
#include <cstring>

#include "behaviour/bot.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "graph/graph.h"

namespace bot {

// A game or engine variable: the console's bound reference, else the engine's own record, else 0.
float GameValue(const char* name) {
  // A console variable that is registered but not bound falls through to the engine's record.
  if (ConVar* var = ConVarRegistry::instance().Find(name); var != nullptr && var->bound()) return var->value();
  if (EngineVariableRecord* record = game().FindEngineVariable(name)) return record->value;
  // A missing variable cannot be told from one set to 0, so callers treat it as switched off.
  return 0.0f;
}

void Bot::IssueCommand(const char* text) {
  if (entity == nullptr || text == nullptr) return;
  Game& g = game();
  // Copied as it stands: a command may carry a player's name, so it is never a format.
  size_t n = 0;
  while (n < sizeof g.command_text - 1 && text[n] != '\0') ++n;
  // memmove, because the text may itself lie inside command_text.
  std::memmove(g.command_text, text, n);
  g.command_text[n] = '\0';
  g.command_length = static_cast<int64_t>(n);
  g.ExecuteBotCommand(entity);
}

void Bot::IssueCommandInt(const char* format, int32_t value) {
  if (entity == nullptr || format == nullptr) return;
  Game& g = game();
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  int written = std::snprintf(g.command_text, sizeof g.command_text, format, value);
#pragma GCC diagnostic pop
  // snprintf returns the length it wanted to write, not what fitted: 3000 becomes 2047, and an
  // error, which is negative, becomes an empty command.
  g.command_length = written < 0 ? 0 : written > 2047 ? 2047 : written;
  g.ExecuteBotCommand(entity);
}

void Bot::IssueSayCommand(const char* text, bool teamOnly) {
  if (entity == nullptr || text == nullptr || text[0] == '\0') return;
  game().ExecuteBotCommandWithText(entity, teamOnly ? "say_team" : "say", text);
}

// Switches night vision or the flashlight by the light at the current node, with other limits
// under a bright sky than under a dark one.
void Bot::CheckDarkness() {
  if (entityVars == nullptr || roundStartTime.elapsed() <= 5.0f) return;
  const Node* node = CurrentNodeRecord();
  if (node == nullptr || !darknessCheckTimer.passed()) return;
  float light = node->light;
  // This value stands for no usable light reading; the check ends without rearming the timer.
  if (tstd::float_equal(light, 9999999.0f)) return;
  int32_t sky = (static_cast<int32_t>(GameValue("sv_skycolor_r")) + static_cast<int32_t>(GameValue("sv_skycolor_g")) +
                 static_cast<int32_t>(GameValue("sv_skycolor_b"))) /
                3;
  EntityVars& v = *entityVars;
  // Effect bit 8 shows the flashlight burning, and impulse 100 toggles it, so it may be sent only
  // when the state has to change.
  const bool lit = (v.effects & 8) != 0;
  const bool bright_sky = sky > 50;
  // With night vision a burning flashlight is put out first; the goggles wait for a later check.
  if (hasNightVision) {
    if (lit) v.impulse = 100;
    else if (nightVisionOn && ((light > 20.0f && bright_sky) || (light > 45.0f && !bright_sky)))
      IssueCommand("nightvision");
    else if (!nightVisionOn && ((bright_sky && light < 15.0f) || (!bright_sky && light < 40.0f)))
      IssueCommand("nightvision");
  } else if (GameValue("mp_flashlight") > 0.0f) {
    int32_t task = GetCurrentTask().kind;
    bool busy = task == kTaskCamp || task == kTaskAttack;
    bool heard = enemyHeardTime.elapsed() < 3.0f;
    if (lit) {
      // Camping, fighting or an enemy heard within 3 seconds puts the light out, as it would give
      // the bot away.
      if ((light > 15.0f && bright_sky) || (light > 45.0f && !bright_sky) || busy || flashlightBattery <= 0 || heard)
        v.impulse = 100;
    } else if (!busy && !heard && flashlightBattery > 30 &&
               ((bright_sky && light < 10.0f) || (!bright_sky && light < 40.0f))) {
      v.impulse = 100;
    }
  }
  // The next check follows in 2 to 4 seconds.
  darknessCheckTimer.set(2.0f + random.get_float(0.0f, 1.0f) * 2.0f);
}

void Bot::ForgetBreakable(Edict* entity_) {
  if (entity_ == nullptr || !game().IsValidEntity(entity_)) return;
  size_t kept = 0;
  // Compacts the list in place: kept entries move forward in their old order, and duplicates of
  // the entity go too.
  for (size_t i = 0; i < breakableList.length(); ++i)
    if (breakableList[i] != entity_) breakableList[kept++] = breakableList[i];
  breakableList.resize(kept);
}

bool Bot::IsPastRoundStart() {
  // A maxspeed below 10 counts as still held at the start, however long the round has run.
  return entityVars != nullptr && entityVars->maxspeed >= 10.0f && roundStartTime.elapsed() > 5.0f;
}

bool ClientEntry::IsLivingTeammate(int32_t team_, const Edict* exclude) const {
  return entity != nullptr && (flags & kClientUsed) != 0 && (flags & kClientAlive) != 0 && team == team_ &&
         entity != exclude;
}

}  // namespace bot
