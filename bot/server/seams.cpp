// The seams of the lower layers, filled with the higher layers' answers.
#include "server/seams.h"

#include "behaviour/roster.h"
#include "console/config.h"
#include "console/seams.h"
#include "engine/seams.h"
#include "graph/graph.h"
#include "graph/mode_walls.h"
#include "graph/seams.h"
#include "server/console_commands.h"

namespace bot {

// The functions stored here capture nothing and look up the roster, the graph and the others when
// they are called. Filling the seams therefore touches none of those objects, which matters for a
// program that does it before main.
void InstallSeams() {
  EngineSeams& engine = engine_seams;
  engine.translate = [](const char* text) { return config().Translate(text); };
  engine.custom_variable = [](tstd::StringRef name) { return config().FetchCustomVariable(name); };
  engine.is_bot = [](const Edict* entity) { return roster().FindBot(entity) != nullptr; };
  engine.round_reset = [] { roster().OnNewRound(); };
  engine.round_started = [] { ModeWalls::instance().Rescan(true); };

  ConsoleSeams& console = console_seams;
  console.control = []() -> Control& { return ConsoleCommands::Create(); };
  console.graph_credit = [] { return graph().Credit(); };

  GraphSeams& graph = graph_seams;
  graph.remove_bots = [](bool kick_now, bool reset_quota, bool silent) {
    // An empty roster is left alone, so neither the kick nor the quota reset is asked for.
    if (roster().count() > 0) roster().RemoveAll(kick_now, reset_quota, silent);
  };
  graph.walls_changed = [] {
    // Living bots drop their paths, since these were planned with the walls as they stood before.
    for (Bot* b : roster().bots)
      if (b->alive) b->ClearPath();
  };
}

}  // namespace bot
