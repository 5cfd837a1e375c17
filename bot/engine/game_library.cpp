// The real game library: candidate names, loading, probing of its exports and the player factory.
#include <cstring>

#include "engine/game.h"
#include "engine/gamedll_api.h"
#include "engine/os.h"
#include "engine/proxy_linker.h"
#include "support/logger.h"
#include "support/platform.h"

namespace bot {

namespace {

// The platform suffix of the library names: the first row whose predicate holds.
const char* PlatformSuffix() {
  const tstd::Platform& p = tstd::platform();
  // The order matters: the combined tests come before the plain x64 and arm ones, so a 64-bit ARM
  // system gets "_arm64" and not "_amd64".
  if (p.mobile_a) {
    if (p.x64 && p.arm) return "_android_arm64";
    if (p.x64) return "_android_amd64";
    if (p.arm) return "_android_armv7l";
    return "_android_i386";
  }
  if (p.handheld) return "_psvita";
  if (p.x64 && p.arm) return "_arm64";
  if (p.x64 && p.ppc) return "_ppc64le";
  if (p.x64 && p.riscv) return "_riscv64d";
  if (p.x64) return "_amd64";
  if (p.arm) return "_armv7hf";
  if (!p.windows && !p.second_desktop && !p.flag4) return "_i386";
  return "";
}

}  // namespace

void Game::BuildLibraryCandidates(tstd::Array<String>& out) const {
  const char* suffix = PlatformSuffix();
  auto add = [&](const char* stem) {
    String name(stem);
    name.append(suffix);
    out.push(std::move(name));
  };
  if (tstd::platform().mobile_a) {
    add("libdk");
    return;
  }
  // The order is the preference, because LoadGameLibrary takes the first candidate that fits: on
  // plain x64, "dk_amd64" is tried before "mp_amd64".
  add("dk");
  add("mp");
}

void Game::LoadLibrary(const String& candidate, const String& path) {
  // An earlier handle is released only if owned. The flag is then set again, because the new
  // handle comes from our own load and must be released later.
  if (library.handle != nullptr && library.owned) os::release_library(library.handle);
  library.handle = nullptr;
  library.owned = true;
  String error;
  library.handle = os::load_library(path.c_str(), error);
  if (library.handle == nullptr)
    tstd::logger().fatal("Unable to load gamedll \"%s\". Exiting... (path: %s, error: %s)", candidate.c_str(),
                         path.c_str(), error.c_str());
}

bool Game::LoadGameLibrary() {
  const String& folder = GameFolderName();
  if (folder.empty()) return false;
  tstd::Array<String> candidates;
  BuildLibraryCandidates(candidates);
  const tstd::Platform& p = tstd::platform();
  String path;
  String chosen;
  // The loop ends once a name is chosen, which leaves path holding the file that belongs to it.
  for (size_t i = 0; i < candidates.length() && chosen.empty(); ++i) {
    const String& c = candidates[i];
    path.assign("");
    if (p.mobile_a) {
      path.assign(tstd::Platform::env("FORNAX3D_GAMELIBDIR"));
      if (!path.empty()) {
        path.appendf("%s%s%s", os::kSeparator, c.c_str(), os::library_extension());
        // An inaccessible file in the environment's folder empties path again, so this candidate
        // still gets its try below the game folder.
        if (!os::file_accessible(path.c_str())) path.assign("");
      }
    } else if (p.mobile_b) {
      // This variable holds the whole file path. When it is set, the access check is skipped and
      // the first candidate is chosen, its name serving only the load error text.
      path.assign(tstd::Platform::env("FORNAX3D_GAMELIBPATH"));
    }
    if (path.empty()) {
      path.assignf("%s%sdlls%s%s%s", folder.c_str(), os::kSeparator, os::kSeparator, c.c_str(),
                   os::library_extension());
      if (!os::file_accessible(path.c_str())) continue;
    }
    chosen = c;
  }
  if (chosen.empty()) return false;

  // In host mode the result is false even after a successful load, so false alone doesn't mean
  // that no library was found.
  bool host_mode = flags.has(GameFlag::Metamod);
  bool any_fornax = flags.has(GameFlag::Fornax3D) || flags.has(GameFlag::Fornax3DNG);
  if (folder.equals("halvorn")) {
    flags.set(GameFlag::Halvorn | GameFlag::BotVoice);
    if (!any_fornax) flags.set(GameFlag::FakePing);
    // For this folder, host mode stops before loading, so the library handle stays as it was and
    // the export probe below is skipped.
    if (host_mode) return false;
    LoadLibrary(chosen, path);
    if (GameExport("trigger_random_unique") != nullptr) flags.set(GameFlag::ReGameLib);
    return true;
  }
  // Loading must come before the probes, since GameExport looks names up in library.handle. In
  // host mode the library is loaded here too, to set the flags.
  LoadLibrary(chosen, path);
  if (GameExport("trigger_random_unique") != nullptr) flags.set(GameFlag::ReGameLib);
  bool famas = GameExport("weapon_famas") != nullptr;
  // Without the Fornax3D flag, the weapon_famas export tells Modern from Legacy. Fornax3DNG alone
  // also takes this branch, but any_fornax then keeps FakePing unset.
  if (!flags.has(GameFlag::Fornax3D)) {
    if (!famas) {
      flags.clear(GameFlag::Modern);
      flags.set(GameFlag::Legacy);
    } else {
      flags.set(GameFlag::Modern | GameFlag::BotVoice);
      if (!any_fornax) flags.set(GameFlag::FakePing);
      flags.set(GameFlag::HitboxTargeting);
    }
  } else {
    // Here Modern doesn't depend on the export, which decides only BotVoice.
    flags.set(GameFlag::Modern);
    if (famas) flags.set(GameFlag::BotVoice);
  }
  return !host_mode;
}

void* Game::GameExport(const char* name) const { return os::library_symbol(library.handle, name); }

bool Game::CallPlayerFactory(Edict* entity) {
  // The linker's remembered address is asked first. Only a successful lookup is stored, so after a
  // failure the next call searches the library again.
  void* factory = ProxyLinker::instance().CachedExport("player");
  if (factory == nullptr) {
    factory = GameExport("player");
    if (factory == nullptr) {
      tstd::logger().error("Cannot resolve player() function in GameDLL.");
      return false;
    }
    ProxyLinker::instance().RememberExport("player", factory);
  }
  // The factory gets the entity's variables, not the edict. There is no null test here, so the
  // caller must pass a real entity.
  reinterpret_cast<EntityFactoryFn>(factory)(&entity->v);
  return true;
}

}  // namespace bot
