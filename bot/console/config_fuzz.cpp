// Fuzzes the configuration readers: the first byte picks a reader, the rest is the file's text.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "console/config.h"
#include "console/weapon_table.h"
#include "engine/game.h"
#include "engine/noise_table.h"
#include "support/conf.h"
#include "support/file.h"
#include "support/logger.h"

namespace {

// Non-owning view into the fuzzer's input buffer. LLVMFuzzerTestOneInput points it at the current
// text before any check runs, and the load hook reads it at call time, so it is good only until
// that call returns.
tstd::StringRef g_text;  // what every configuration file reads as

// Every file the loaders open gives the fuzzed text; nothing reaches an engine.
void InstallFiles() {
  // The hooks stay in place for the whole process; only g_text changes from one input to the next.
  static bool installed = false;
  if (installed) return;
  installed = true;
  bot::config().SetupMemoryFiles();
  tstd::MemFileLoader& loader = tstd::MemFileLoader::instance();
  loader.load = [](const char* path, int32_t* length) -> uint8_t* {
    *length = 0;
    // CheckWriteBack works on a real file in a folder with this name part, so such paths must
    // bypass the fuzzed text.
    if (std::strstr(path, "fuzz-lang-") != nullptr) return tstd::MemFileLoader::load_from_disk(path, length);
    // The extra byte holds the terminator and keeps the allocation non-zero for an empty text. The
    // terminator is not counted in the reported length.
    auto* bytes = static_cast<uint8_t*>(std::malloc(g_text.length + 1));
    std::memcpy(bytes, g_text.data, g_text.length);
    bytes[g_text.length] = 0;
    *length = static_cast<int32_t>(g_text.length);
    return bytes;
  };
  // Pairs with the malloc in the load hook; changing one allocator means changing the other.
  loader.release = [](uint8_t* data) { std::free(data); };
  tstd::logger().set_enabled(false);
}

// Whatever the text holds, each parsed record must have a type letter from A to Z and a name that
// is neither empty nor split by a space, tab or newline.
void CheckMaterials(tstd::StringRef text) {
  tstd::Array<bot::TextureMaterial> materials;
  bot::ParseTextureMaterials(text, materials);
  for (size_t i = 0; i < materials.length(); ++i) {
    char type = materials[i].type;
    if (type < 'A' || type > 'Z' || materials[i].name.empty()) std::abort();
    for (size_t k = 0; k < materials[i].name.length(); ++k)
      if (materials[i].name[k] == ' ' || materials[i].name[k] == '\t' || materials[i].name[k] == '\n') std::abort();
  }
}

void CheckCustom() {
  bot::Config& c = bot::config();
  c.ForgetFile("custom");
  c.LoadCustom();
  // The floor of 21 variables applies to an empty or malformed file as well.
  if (c.customVariables.count() < 21) std::abort();
  // find answers size_t(-1) when nothing is found, so any other value means a separator was left
  // inside a word.
  for (const bot::String& word : c.blockedClientCommands)
    if (word.empty() || word.find(" ") != static_cast<size_t>(-1) || word.find(",") != static_cast<size_t>(-1))
      std::abort();
  for (const bot::ClanTagPair& pair : c.clanTags)
    if (pair.open.empty() || pair.close.empty()) std::abort();
}

// Mixes plain sentences, several arguments, blank lines, a lone percent sign and text without
// letters, so that both the key making and the conversion count meet their edge cases.
const char* const kTexts[] = {"Bot kicked from the game.",
                              "Bot '%s' kicked.",
                              "Quota is %d of %s.",
                              "First part.\n\nSecond part.",
                              "%",
                              "----",
                              "%n%n%s%s%s"};

// Conversions of a printf format, "%%" not counted.
int Conversions(const char* format) {
  int n = 0;
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') continue;
    // Steps over both characters of "%%". A lone "%" at the end sees the terminator in p[1] and
    // counts as one, so "%" gives 1 and "Quota is %d of %s." gives 2.
    if (p[1] == '%') {
      ++p;
      continue;
    }
    ++n;
  }
  return n;
}

void CheckLanguage(tstd::StringRef text) {
  bot::Config& c = bot::config();
  // The configuration object outlives each input, so both tables are emptied first; otherwise a
  // result could depend on an earlier text.
  c.translations.clear();
  c.missingTranslations.clear();
  c.ParseLanguage(text);
  for (const char* t : kTexts) {
    // Translate is expected to hand back the very pointer it was given when it has no usable
    // translation, which is why the test below compares addresses and not contents.
    const char* answer = c.Translate(t);
    if (answer == nullptr) std::abort();
    // A usable translation takes exactly as many arguments as the original; anything else must be the original.
    if (answer != t && Conversions(answer) != Conversions(t)) {
      fprintf(stderr, "[%s] -> [%s]\n", t, answer);
      std::abort();
    }
  }
}

// Write-back over the fuzzed text as the old file, in a temporary folder; what it writes must load again.
void CheckWriteBack(tstd::StringRef text) {
  // Made once and reused by later inputs. If mkdtemp fails the name stays empty, this check is
  // skipped and the next input tries again.
  static std::string folder;
  if (folder.empty()) {
    // A writable array, because mkdtemp replaces the six X characters in place.
    char pattern[] = "/tmp/fuzz-lang-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    folder = pattern;
  }
  std::string path = folder + "/de_lang.cfg";
  {
    // The inner block ends this object's lifetime before the write-back opens the same path.
    tstd::File out(bot::String(path.c_str()), "wb");
    out.write(text);
  }
  bot::Config& c = bot::config();
  c.translations.clear();
  c.missingTranslations.clear();
  for (const char* t : kTexts) *c.missingTranslations.insert(bot::MakeTranslationKey(t)) = bot::String(t);
  // Taken before the write-back, so that its answer is compared with the number of texts it was
  // given.
  size_t collected = c.missingTranslations.count();
  int32_t written = c.WriteMissingTranslationsAt(bot::String(path.c_str()), bot::String(path.c_str()));
  // A negative result is accepted as nothing written; any other must equal the collected count,
  // and the file must then parse.
  if (written >= 0) {
    if (static_cast<size_t>(written) != collected) std::abort();
    std::ifstream in(path, std::ios::binary);
    std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    tstd::ConfDocument again;
    if (!again.load(tstd::StringRef(back.data(), back.size()), "")) std::abort();
  }
  // Removes the file and its backup, so the next input starts from its own text alone.
  unlink(path.c_str());
  unlink((path + ".bak").c_str());
}

// A view of the tables must end at a terminator (the engine takes the texts as C strings).
void CheckTerminated(tstd::StringRef text) {
  if (text.data == nullptr || text.data[text.length] != '\0') std::abort();
}

void CheckGameDefinitions() {
  bot::Config& c = bot::config();
  // Weapons and noises go back to their built-in values first, so the fuzzed definitions are
  // applied to the same starting state for each input.
  bot::FillBuiltinWeapons(c.weapons);
  bot::NoiseTable::instance().LoadDefaults();
  c.LoadGameDefinitions();
  // A definitions file may change entries but must not add or remove any.
  if (c.weapons.length() != 26) std::abort();
  for (const bot::WeaponInfo& w : c.weapons) {
    for (tstd::StringRef t : {w.name, w.model, w.alias, w.display_name}) CheckTerminated(t);
    if (w.team_standard < -1 || w.team_standard > 2 || w.team_as < -1 || w.team_as > 2) std::abort();
    if (w.weapon_class < 0 || w.weapon_class > 8) std::abort();
  }
  for (const bot::SoundRecord& r : bot::NoiseTable::instance().records)
    if (r.kinds == 0 || r.kinds > 0x3FFF) std::abort();
}

// Requires a permutation of 0 to 25: with exactly 26 entries, all in range and none repeated, no
// weapon can be missing.
void CheckPreferences(const tstd::Array<int32_t>& list) {
  bool seen[26] = {};
  if (list.length() != 26) std::abort();
  for (int32_t index : list) {
    // The range tests come first because they guard the index into seen.
    if (index < 0 || index > 25 || seen[index]) std::abort();
    seen[index] = true;
  }
}

void CheckWeapons() {
  bot::Config& c = bot::config();
  bot::FillBuiltinWeapons(c.weapons);
  c.ResetWeaponRules();
  c.LoadWeapons();
  CheckPreferences(c.weaponPrefsNormal);
  CheckPreferences(c.weaponPrefsRusher);
  CheckPreferences(c.weaponPrefsCareful);
  if (c.economyLimits.length() != 11 || c.grenadeChances.length() != 3) std::abort();
  const bot::Config::FireDelay& d = c.fireDelay;
  // Written as a negated >= so that NaN aborts too; a plain "< 0" would be false for NaN and let
  // it through.
  if (!(d.pistolBase >= 0.0f) || !(d.otherBase >= 0.0f) || !(d.deagleExtra >= 0.0f)) std::abort();
  for (const float* list : {d.pistolMin, d.pistolMax, d.otherMin, d.otherMax})
    for (int i = 0; i < 6; ++i)
      if (!(list[i] >= 0.0f)) std::abort();
}

void CheckDifficulty() {
  bot::Config& c = bot::config();
  c.ForgetFile("difficulty");
  c.LoadDifficulty();
  // Levels -1 and 5 lie outside the five entries on purpose: Tweaks must still answer with a
  // pointer into the table.
  for (int level = -1; level <= 5; ++level)
    if (c.Tweaks(level) < &c.difficulty[0] || c.Tweaks(level) > &c.difficulty[4]) std::abort();
}

void CheckNames() {
  bot::Config& c = bot::config();
  c.ForgetFile("names");
  c.LoadNames();
  // Even a file without a usable name must leave at least one name to pick.
  if (c.bot_names.empty()) std::abort();
  for (const bot::BotName& n : c.bot_names) {
    // A freshly loaded name must fit in 31 characters and carry -1 in used_by.
    if (n.name.length() > 31 || n.used_by != -1) std::abort();
  }
}

void CheckAvatarsAndLogos() {
  bot::Config& c = bot::config();
  c.ForgetFile("avatars");
  c.LoadAvatars();
  for (const bot::String& a : c.avatars)
    if (a.empty()) std::abort();
  c.LoadLogos();
  for (int32_t index : c.logos)
    if (index < 1) std::abort();
}

void CheckChat() {
  bot::Config& c = bot::config();
  c.ForgetFile("chat");
  c.LoadChat();
  for (int32_t group = 0; group < bot::kChatGroups; ++group) {
    size_t n = c.chatLines[group].length();
    // Also keeps k inside dealt, which has 64 places.
    if (n > 64) continue;  // dealing is checked on small groups
    bool dealt[64] = {};
    for (size_t i = 0; i < n; ++i) {
      tstd::StringRef line = c.PickRandomLine(group);
      // Finds the dealt line by its data address, not its text, so two lines with equal wording
      // count as separate entries.
      size_t k = 0;
      while (k < n && !(c.chatLines[group][k].view().data == line.data && !dealt[k])) ++k;
      if (k == n) std::abort();  // a line twice before every line was dealt
      dealt[k] = true;
    }
  }
  // The keyword index stores positions in replyGroups, so one at or past its length would read
  // beyond the array.
  for (const auto& slot : c.chatKeywordIndex)
    for (uint64_t group : slot.value)
      if (group >= c.replyGroups.length()) std::abort();
}

void CheckChatter() {
  bot::Config& c = bot::config();
  bot::game().flags.assign(static_cast<uint32_t>(bot::GameFlag::BotVoice));
  c.ForgetFile("chatter");
  c.LoadChatter();
  // The negated comparison rejects zero, negative and NaN durations alike.
  for (const auto& sounds : c.chatter)
    for (const bot::ChatterSound& s : sounds)
      if (!(s.duration > 0.0f)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Without a first byte there is no reader to choose.
  if (size < 1) return 0;
  InstallFiles();
  tstd::StringRef text(reinterpret_cast<const char*>(data + 1), size - 1);
  g_text = text;
  // The remainder picks the reader: byte 37 gives 5, the language check. Remainders 0, 14 and 15
  // reach the default, the material check.
  switch (data[0] % 16) {
    case 1: bot::config().CheckVersionHeader("fuzz", text); break;
    case 2: bot::config().RunMainConfigLines(text, true); break;
    case 3: bot::config().RunMainConfigLines(text, false); break;
    case 4: CheckCustom(); break;
    case 5: CheckLanguage(text); break;
    case 6: CheckWriteBack(text); break;
    case 7: CheckGameDefinitions(); break;
    case 8: CheckWeapons(); break;
    case 9: CheckDifficulty(); break;
    case 10: CheckNames(); break;
    case 11: CheckAvatarsAndLogos(); break;
    case 12: CheckChat(); break;
    case 13: CheckChatter(); break;
    default: CheckMaterials(text); break;
  }
  return 0;
}
