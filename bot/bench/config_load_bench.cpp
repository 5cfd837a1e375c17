// A level start through the table loaders (names, chat, chatter, logos, avatars, difficulty) with every file
// present: unchanged files are only read and hashed, changed ones are parsed and every chatter sound measured.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "console/config.h"
#include "engine/game.h"
#include "server/server.h"
#include "support/file.h"
#include "support/logger.h"

using namespace bot;

namespace {

// Times a run of six config loaders against files held in memory. Lay writes one variant of every
// file into the shared map, Install points the memory file loader at that map, and LevelStart runs
// the loaders. One benchmark loads once untimed and then repeats over unchanged text; the other
// swaps the variant before each pass with the clock paused. The shared sound counter shows how
// many sound files each of them caused to be read.
std::map<std::string, std::string>& Files() {
  static std::map<std::string, std::string> files;
  return files;
}
int g_sounds_read = 0;

// Builds a mono, 8-bit PCM wave at 8000 samples a second. The RIFF size is 36 plus the data
// because it covers "WAVE" (4), the fmt chunk (24) and the data header (8): 4000 data bytes give
// 4036 and last half a second. The fill byte 0x80 is silence in unsigned 8-bit samples. The
// lambdas copy the host's byte order, so the header relies on a little-endian machine.
std::string Wave(uint32_t bytes) {
  auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
  return "RIFF" + u32(36 + bytes) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(1) + u32(8000) + u32(8000) + u16(1) +
         u16(8) + "data" + u32(bytes) + std::string(bytes, '\x80');
}

// The files of one variant; the two variants differ in every file.
void Lay(int variant) {
  std::map<std::string, std::string>& f = Files();
  std::string v = std::to_string(variant);
  std::string names = "Names {\n";
  for (int i = 0; i < 64; ++i) names += "  \"Bot " + v + " number " + std::to_string(i) + "\"\n";
  f["conf/names.cfg"] = names + "}\n";
  std::string chat = "Chat {\n";
  for (const char* group : {"Killed", "DeadChat", "BombPlant", "TeamAttack", "TeamKill", "Welcome", "Unknown"}) {
    chat += std::string("  raw ") + group + " {\n";
    for (int i = 0; i < 20; ++i) chat += "    a chat line of the " + std::string(group) + " kind, " + v + "\n";
    chat += "  }\n";
  }
  chat += "  Replies {\n";
  // Thirty reply groups, each with a key of its own (word0, word1 and so on) and the key "other",
  // which they all share.
  for (int g = 0; g < 30; ++g)
    chat += "    G" + std::to_string(g) + " {\n      key = word" + std::to_string(g) +
            "\n      key = other\n      raw r {\n        an answer " + v + "\n        another answer\n      }\n    }\n";
  f["conf/lang/en_chat.cfg"] = chat + "  }\n  GameNames {\n    DK = \"Dunmark, DK\"\n  }\n}\n";
  std::string chatter = "Chatter {\n";
  static const char* const kEvents[] = {"CoverMe",     "EnemySpotted", "NeedBackup", "SectorClear", "InPosition",
                                        "ReportingIn", "Affirmative",  "Negative",   "EnemyDown",   "TakingFire"};
  for (int e = 0; e < 10; ++e) {
    chatter += std::string("  ") + kEvents[e] + " = \"";
    // Ten events take nine sounds each, numbered e * 9 + s without overlap: event 2 names s18 to
    // s26. The last is s89, which matches the 90 sound files laid below; change the counts
    // together.
    for (int s = 0; s < 9; ++s) chatter += (s > 0 ? ", " : "") + std::string("s") + std::to_string(e * 9 + s);
    chatter += "\"\n";
  }
  // The variant appears only after the closing brace, so the file's text changes while its entries
  // stay the same.
  f["conf/chatter.cfg"] = chatter + "}\n// " + v + "\n";
  f["conf/logos.cfg"] = "Logos {\n  \"{biohaz\"\n  \"{graf003\"\n}\n// " + v + "\n";
  f["conf/avatars.cfg"] = "Avatars {\n  \"7656119000" + v + "\"\n  \"76561190002\"\n}\n";
  // The variant becomes the last digit of the second number: 0.40 or 0.41.
  f["conf/difficulty.cfg"] =
      "Hard {\n  Reaction = \"0.3, 0.4" + v + "\"\n  HeadshotChance = 60\n  AimError = \"1, 2, 3\"\n}\n";
  // The sounds do not depend on the variant; only their length differs, from 4000 to 4089 data
  // bytes.
  for (int s = 0; s < 90; ++s) f["sound/radio/bot/s" + std::to_string(s) + ".wav"] = Wave(4000 + s);
}

void Install() {
  // The library may call a benchmark function several times, and both benchmarks come through
  // here, so the setup must run only once.
  static bool done = false;
  if (done) return;
  done = true;
  config().SetupMemoryFiles();
  tstd::MemFileLoader& loader = tstd::MemFileLoader::instance();
  // A lambda turned into a plain function pointer cannot capture, so it reaches the map through
  // Files().
  loader.load = [](const char* path, int32_t* length) -> uint8_t* {
    *length = 0;
    std::string p(path);
    // The map's keys use forward slashes, so backslashes are changed before the lookup.
    for (char& c : p)
      if (c == '\\') c = '/';
    size_t conf = p.find("conf/");
    size_t sound = p.find("sound/");
    // Drops whatever precedes "conf/" or "sound/", so "some/dir/conf/names.cfg" is looked up as
    // "conf/names.cfg". A path with neither is used whole.
    std::string key = conf != std::string::npos ? p.substr(conf) : sound != std::string::npos ? p.substr(sound) : p;
    auto found = Files().find(key);
    if (found == Files().end()) return nullptr;
    if (sound != std::string::npos) ++g_sounds_read;
    // The extra byte holds a terminating zero that the reported length leaves out; it also keeps
    // the request above zero for an empty file.
    auto* bytes = static_cast<uint8_t*>(std::malloc(found->second.size() + 1));
    std::memcpy(bytes, found->second.data(), found->second.size());
    bytes[found->second.size()] = 0;
    *length = static_cast<int32_t>(found->second.size());
    return bytes;
  };
  // Must stay the counterpart of the malloc in load.
  loader.release = [](uint8_t* data) { std::free(data); };
  tstd::logger().set_enabled(false);
  game().flags.assign(GameFlag::Modern | GameFlag::BotVoice);
}

void LevelStart() {
  Config& c = config();
  c.LoadNames();
  c.LoadChat();
  c.LoadChatter();
  c.LoadLogos();
  c.LoadAvatars();
  c.LoadDifficulty();
}

void BM_LevelStartUnchanged(benchmark::State& state) {
  Install();
  Lay(0);
  LevelStart();  // remembered once; from here on nothing changes
  // The untimed pass may have read sounds; resetting here leaves only those of the timed passes.
  g_sounds_read = 0;
  for (auto _ : state) LevelStart();
  // Kept as a total and not divided, so even a single read in a long run stays visible.
  state.counters["sounds_read"] = static_cast<double>(g_sounds_read);
}
BENCHMARK(BM_LevelStartUnchanged)->Unit(benchmark::kMicrosecond);

void BM_LevelStartChanged(benchmark::State& state) {
  Install();
  int variant = 0;
  g_sounds_read = 0;
  for (auto _ : state) {
    // Rebuilding the texts and 90 waves is preparation and must not count as loading time.
    state.PauseTiming();
    // Runs 1, 0, 1, 0, so each pass after the first meets a variant other than the one just
    // loaded.
    Lay(++variant % 2);
    state.ResumeTiming();
    LevelStart();
  }
  state.counters["sounds_per_start"] =
      benchmark::Counter(static_cast<double>(g_sounds_read) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_LevelStartChanged)->Unit(benchmark::kMillisecond);

}  // namespace
