// Special game modes (zombies, parachutes) and the bots' debug output.
#include <cstring>

#include "behaviour/bot.h"
#include "behaviour/client_table.h"
#include "console/config.h"
#include "console/convar.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "engine/game_flags.h"
#include "support/logger.h"

namespace bot {

namespace {

constexpr int32_t kGroundFlags = 0x600;

int32_t RealTeam(const Edict* entity) {
  if (!game().IsValidPlayer(entity)) return 3;
  const ClientEntry* e = ClientTable::instance().find(entity);
  return e != nullptr ? e->team : 3;
}

}  // namespace

void Bot::CheckZombieTeam() {
  if (game().flags.has(GameFlag::Zombie)) {
    // Read each time: a changed custom configuration takes effect at once.
    int32_t infected = config().FetchCustomVariable(tstd::StringRef("ZMInfectedTeam")) == "CT" ? 1 : 0;
    onZombieTeam = RealTeam(entity) == infected;
    enemyNonHuman = RealTeam(enemy) == infected;
    if (onZombieTeam || enemyNonHuman) return;
  }
  const char* model = "";
  if (entity != nullptr && engine().has<EngineSlot::GetInfoKeyBuffer>() && engine().has<EngineSlot::InfoKeyValue>()) {
    char* buffer = engine().call<EngineSlot::GetInfoKeyBuffer>(entity);
    const char* value = buffer != nullptr ? engine().call<EngineSlot::InfoKeyValue>(buffer, "model") : nullptr;
    if (value != nullptr) model = value;
  }
  if (std::strlen(model) >= 4) std::memcpy(modelPrefix, model, 4);
  else std::memset(modelPrefix, 0, sizeof modelPrefix);
}

void Bot::CheckParachute() {
  if (entityVars == nullptr) return;
  String name = config().FetchCustomVariable(tstd::StringRef("AMXParachuteCvar"));
  if (name.empty()) return;
  EngineVariableRecord* variable = game().FindEngineVariable(name.c_str());
  if (variable == nullptr || variable->value <= 0.0f) return;
  const EntityVars& v = *entityVars;
  if (v.movetype == kMoveFly || v.velocity[2] > -50.0f || (v.flags & kGroundFlags) != 0) {
    parachuteTimer.clear();
    return;
  }
  if (parachuteTimer.time < 0.0f) parachuteTimer.set(0.35f);
  if (parachuteTimer.passed()) entityVars->button |= kButtonUse;
}

void Bot::DebugMessage(tstd::StringRef text) {
  float level = cv("debug").value();
  if (level <= 2.0f) return;
  Game& g = game();
  if (level < 4.0f) {
    Edict* host = g.host;
    if (host == nullptr || host->v.iuser[1] != index + 1) return;
  }
  const char* name = entity != nullptr ? g.NetName(entity) : "";
  String line;
  String body(text);
  line.assignf("%s: %s", name != nullptr ? name : "", body.c_str());
  tstd::logger().info("%s", line.c_str());
  // On a listen server the host reads it in chat too; Say sends it as one argument, so a name adds no command.
  if (!g.IsDedicatedServer()) Say(line.c_str(), false, 1, true, false);
}

void Bot::ShowDebugText() {}

}  // namespace bot
