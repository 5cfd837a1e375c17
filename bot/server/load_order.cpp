// The plug-in's long-lived objects, built while the library loads in one fixed order and destroyed in reverse.
#include "behaviour/fake_ping.h"
#include "behaviour/message_dispatch.h"
#include "behaviour/roster.h"
#include "console/config.h"
#include "console/control.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/cpu_features.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "engine/light_sampler.h"
#include "engine/noise_table.h"
#include "engine/proxy_linker.h"
#include "engine/query_hook.h"
#include "engine/round_state.h"
#include "graph/graph.h"
#include "graph/graph_analyze.h"
#include "graph/mode_walls.h"
#include "graph/path_planner.h"
#include "graph/practice.h"
#include "graph/vistable.h"
#include "server/seams.h"
#include "server/server.h"
#include "support/http_client.h"
#include "support/logger.h"
#include "support/platform.h"
#include "support/random.h"
#include "support/utf8.h"

namespace bot {
namespace {

// Each object is a function-local static, so its destructor joins the exit
// list when it is first built; building them all here, in this order, fixes
// the reverse order the unload destroys them in: the query hook and the proxy
// put the system's code back before the game library is released, the server
// (with its worker pool) and the game before the roster, the roster before the
// HTTP client and the logger. A Windows build must stop the pool before its unload:
// joining threads from a destructor under that loader's lock can deadlock.
struct LoadOrder {
  LoadOrder() {
    InstallSeams();
    tstd::platform();
    tstd::RandomInstance();
    tstd::logger();
    tstd::http_client();
    cpu_features();
    tstd::Utf8::instance();
    BotRoster::instance();
    NoiseTable::instance();
    Config::instance();
    Engine::instance();
    Game::instance();
    Server::instance();
    GameState::instance();
    Breakables::instance();
    LightStyles::instance();
    LightSampler::instance();
    Vistable::instance();
    Practice::instance();
    Control::Instance();
    Graph::instance();
    ModeWalls::instance();
    ClientTable::instance();
    ProxyLinker::instance();
    QueryHook::instance();
    MessageDispatch::instance();
    ConVarRegistry::Instance();
    PathPlanner::instance();
    GraphAnalyze::instance();
    FakePingState::instance();
  }
};

// Before any other static initialiser of the library, and so before the engine calls an export.
__attribute__((init_priority(101))) LoadOrder load_order;

}  // namespace
}  // namespace bot
