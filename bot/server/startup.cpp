// The plug-in's start-up inside GiveFnptrsToDll: folders, log and trust anchors, engine detection, the console and
// its server commands, the weapons and the game library; and the load banner.
#include <cstring>

#include "console/config.h"
#include "console/control.h"
#include "console/utility.h"
#include "console/weapon_table.h"
#include "engine/convar.h"
#include "engine/cpu_features.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "engine/os.h"
#include "graph/data_store.h"
#include "server/console_commands.h"
#include "server/server.h"
#include "support/http_client.h"
#include "support/logger.h"
#include "support/platform.h"
#include "support/timers.h"

namespace bot {

namespace {

// "tn" and "trevin" share one handler.
void ServerCommandHandler() {
  Control& c = control();
  // While the console is locked the command is dropped silently, before its arguments are
  // collected.
  if (c.locked) return;
  c.CollectArguments();
  // The command counts as given by the host entity and as coming from the server. Both must be set
  // before ExecuteCommand runs.
  c.commanding = game().host;
  c.from_server = true;
  c.ExecuteCommand();
}

// "meta" in stand-alone mode.
void StandaloneNotice() {
  String line;
  line.assignf(Config::instance().Translate(
                   "You're launched standalone version of %s. Metamod is not installed or not enabled!"),
               kProductName);
  line.append("\n");
  game().ServerPrint(line.c_str());
}

}  // namespace

// Runs the start-up in a fixed order, since later steps use what earlier ones set up: the log
// needs the data folder, and the game library comes after the engine checks. Returns true when
// Metamod hosts the plug-in and false when it stands alone and keeps the game library itself.
bool Server::Postload() {
  // 1. Timers read the engine's time; the data store finds its folder.
  Game& gm = game();
  EngineGlobals* g = engine().globals();
  // Without the engine's globals the timers get a null source instead of an address inside a
  // missing structure.
  tstd::set_engine_time_source(g != nullptr ? &g->time : nullptr);
  gm.first_spawn = false;
  DataFolder::instance().DetectLibraryFolder();

  // 2. The log mirrors to the server console.
  tstd::Logger& log = tstd::logger();
  log.set_server_thread();
  log.set_print([](const char* text) { game().ServerPrint(tstd::Strings::format("%s\n", text)); });
  log.set_path(DataStore::instance().BuildFilePath(DataKind::Log));
  // Switched on last, once the console output and the file path are in place.
  log.set_enabled(true);

  // 3-5. Data folders, user agent, trust anchors.
  CreateDataFolders();
  String agent;
  agent.assignf("%s/%s", kProductName, kProductVersion);
  tstd::http_client().set_user_agent(agent);
  LoadTrustAnchors();

  // 6. The fatal notice's caption.
  tstd::Strings::copy_bounded(tstd::platform().name, kProductName, sizeof tstd::platform().name);

  // 7-8. Engine detection, then the console.
  DetectEngine();
  ConVarRegistry::instance().RegisterWithEngine(false);
  console_commands().BuildCommands();

  // 9-10. Server commands.
  RegisterServerCommands();

  // 11. Detections.
  if (DetectSf25()) gm.flags.set(GameFlag::SF25);
  if (DetectEmberline()) gm.flags.set(GameFlag::EmberlineClient);

  // 12. Weapons.
  FillBuiltinWeapons(config().weapons);
  config().LoadGameDefinitions();
  config().LoadWeapons();
  // Comes after the built-in weapons and both loading steps, so the help is set with the weapon
  // data already loaded.
  Utility::SetRestrictedWeaponsHelp();

  // 13-14. The engine module and its dedicated-server interface.
  if (engine().ready() && gm.engine_module.handle == nullptr) {
    gm.engine_module.handle = os::pin_module(engine().table().slots[0]);
    gm.engine_module.owned = true;
  }
  if (gm.ProbeReSfds()) gm.flags.set(GameFlag::ReSFDS);

  // 15. Mobile builds.
  bool host_mode = gm.flags.has(GameFlag::Metamod);
  tstd::Platform& p = tstd::platform();
  if (p.mobile_a || p.mobile_b || p.handheld) {
    // On these platforms the features are taken as given. Under Metamod the start-up ends here,
    // without loading the game library.
    gm.flags.set(GameFlag::Fornax3D | GameFlag::Mobile | GameFlag::ReGameLib | GameFlag::BotVoice);
    if (host_mode) return true;
  }

  // 16. The game library.
  bool loaded = gm.LoadGameLibrary();
  if (!host_mode) {
    if (!loaded) {
      // The candidate names are built again just for the message. Names "a" and "b" with the
      // extension ".so" would read "a.so, b.so".
      tstd::Array<String> candidates;
      gm.BuildLibraryCandidates(candidates);
      String tried;
      for (size_t i = 0; i < candidates.length(); ++i) {
        if (i > 0) tried.append(", ");
        tried.append(candidates[i]);
        tried.append(os::library_extension());
      }
      log.fatal(
          "Failed to load game library for mod '%s'. Tried: [%s]. Supported mods: halvorn, dunmark, corvel. Get "
          "help: %s or email %s",
          gm.GameFolderName().c_str(), tried.c_str(), "https://trevin.dunmark.example/help", "support@dunmark.example");
    }
    return false;
  }
  // Under Metamod the library is not kept after loading. The handle is released only if this side
  // owns it but is cleared in both cases, so nothing can use it afterwards.
  if (gm.library.handle != nullptr && gm.library.owned) os::release_library(gm.library.handle);
  gm.library.handle = nullptr;
  return true;
}

void Server::CreateDataFolders() {
  static const char* const kFolders[][2] = {
      {"conf", "lang"}, {"data", "train"}, {"data", "graph"}, {"data", "logs"}, {"data", "owf"}};
  const String& root = DataFolder::instance().GetDataFolder();
  for (const auto& pair : kFolders) {
    String path(root);
    for (const char* level : pair) {
      // The path grows one level at a time, because a parent folder has to exist before its child:
      // first "conf", then "lang" inside it. "data" comes up again for each of its subfolders, so
      // make_folder is also called for a folder that is already there.
      path.append(os::kSeparator);
      path.append(level);
      os::make_folder(path.c_str());
    }
  }
}

void Server::LoadTrustAnchors() {
  String path = Game::GetCaBundlePath(DataFolder::instance().GetDataFolder());
  // No path means there is nothing to load, and nothing is logged. A bundle that fails to load is
  // logged, but the start-up goes on.
  if (path.empty()) return;
  if (!tstd::http_client().load_ca_bundle(path))
    tstd::logger().error("HTTPS certificate bundle '%s' is missing or unreadable; HTTPS connections will be refused.",
                         path.c_str());
}

void Server::DetectEngine() {
  Game& g = game();
  // Sets at most one of the two flags; if both variables exist, "host_ver" decides.
  if (g.FindEngineVariable("host_ver") != nullptr) g.flags.set(GameFlag::Fornax3D);
  else if (g.FindEngineVariable("build") != nullptr) g.flags.set(GameFlag::Fornax3DNG);
}

void Server::RegisterServerCommands() {
  auto add = [](const char* name, void (*handler)()) {
    auto entry = engine().table().get<EngineSlot::AddServerCommand>();
    // The engine's function is checked before it is called, so an engine without a usable one
    // leads to the message about the required version instead of a jump to a bad address.
    if (os::describe_memory(reinterpret_cast<const void*>(entry)) == os::Memory::Unusable)
      tstd::logger().fatal(
          "%s's minimum SF engine version is 1.1.0.4 and minimum Dunmark is Beta 6.5. Please update your engine / "
          "game version.",
          kProductName);
    entry(name, handler);
  };
  add("tn", &ServerCommandHandler);
  add("trevin", &ServerCommandHandler);
  // Under Metamod the name "meta" is left free; the notice makes sense only when the plug-in runs
  // without it.
  if (!game().flags.has(GameFlag::Metamod)) add("meta", &StandaloneNotice);
}

bool Server::DetectSf25() {
  Game& g = game();
  // The first variable found decides, even with the value 0; the second is looked up only if the
  // first does not exist.
  if (EngineVariableRecord* v = g.FindEngineVariable("host_sf25_extended_structs")) return v->value > 0.0f;
  if (EngineVariableRecord* v = g.FindEngineVariable("sv_use_skyport_networking")) return v->value > 0.0f;
  return false;
}

bool Server::DetectEmberline() {
  Game& g = game();
  if (g.IsDedicatedServer()) return false;
  // Both variables must exist; their values do not matter. A dedicated server is ruled out before
  // this.
  return g.FindEngineVariable("sv_userinfo_transmitted_fields") != nullptr &&
         g.FindEngineVariable("sv_rcon_whitelist_address") != nullptr;
}

void Server::PrintBanner() {
  const GameFlags& flags = game().flags;
  control().legacy = flags.has(GameFlag::Legacy);
  startup::SimdFeatures simd = startup::CurrentSimd();
  // Taken once, so that the description and the flag list describe the same state.
  uint32_t word = flags.word();
  control().PrintReply("\n%s v%s successfully loaded for game: Dunmark %s.\n\tFlags: %s.\n", kProductName,
                       kProductVersion, startup::GameDescription(word).c_str(), startup::FlagList(word, simd).c_str());
}

namespace startup {

SimdFeatures CurrentSimd() {
  SimdFeatures simd;
  // Says whether the platform wants the features shown, not whether there are any. FlagList needs
  // this and at least one feature before it adds the SIMD entry.
  simd.listed = tstd::platform().simd;
  simd.sse41 = cpu_features().sse41;
  simd.sse42 = cpu_features().sse42;
  simd.neon = cpu_features().neon;
  simd.rvv = cpu_features().rvv;
  return simd;
}

String GameDescription(uint32_t flags) {
  auto has = [flags](GameFlag f) { return (flags & static_cast<uint32_t>(f)) != 0; };
  String text;
  // The order ranks the flags: Legacy together with Fornax3D must be tested before Legacy alone,
  // and Legacy wins over Halvorn and Modern. Halvorn with Fornax3D and Mobile gives "Halvorn @
  // Fornax3D Grell Mobile"; with none of these flags the text stays empty.
  if (has(GameFlag::Legacy) && has(GameFlag::Fornax3D)) text.assign("1.6 Limited");
  else if (has(GameFlag::Legacy)) text.assign("Legacy");
  else if (has(GameFlag::Halvorn)) text.assign("Halvorn");
  else if (has(GameFlag::Modern)) text.assign("v1.6");
  if (has(GameFlag::Fornax3D)) {
    text.append(has(GameFlag::Fornax3DNG) ? " @ Fornax3D-NG" : " @ Fornax3D Grell");
    if (has(GameFlag::Mobile)) text.append(" Mobile");
  }
  return text;
}

String FlagList(uint32_t flags, const SimdFeatures& simd) {
  tstd::Array<String> names;
  for (const GameFlagName& n : kGameFlagNames)
    if ((flags & static_cast<uint32_t>(n.flag)) != 0) names.push(String(n.name));
  // The features become one entry of the list: SSE 4.1 and 4.2 together read "SIMD: 4.1 & 4.2".
  if (simd.listed && (simd.sse41 || simd.sse42 || simd.neon || simd.rvv)) {
    tstd::Array<String> present;
    if (simd.sse41) present.push(String("4.1"));
    if (simd.sse42) present.push(String("4.2"));
    if (simd.neon) present.push(String("Neon"));
    if (simd.rvv) present.push(String("RVV"));
    String line("SIMD: ");
    line.append(tstd::Strings::join(present, " & "));
    names.push(std::move(line));
  }
  // With neither a flag nor a SIMD entry the banner would end in nothing, so it says "None".
  if (names.length() == 0) return String("None");
  return tstd::Strings::join(names, ", ");
}

}  // namespace startup

}  // namespace bot
