// Weapon ids from model and class names, standard model paths, item words and the weapon votes of a model.
#include "extensions/weapon_names.h"

#include <cctype>
#include <cstring>

namespace {

// Maps weapon names to ids and back, and prepares model paths for comparison. MinModels_IdFromName
// searches loosely inside a name with the ordered table, while MinModels_IsStandardModel demands
// an exact short name from the id-indexed array. The path helpers produce a uniform spelling and a
// key shared by the differently prefixed models of one weapon. WeaponVotes holds a running tally
// per id, fed by Cast and read by Learned. Apart from that tally, nothing here keeps state between
// calls.
const char* const kShortNames[kWeaponIdCount] = {
    nullptr, "p228",         nullptr,  "scout",     "hegrenade", "xm1014", "c4",    "mac10",
    "aug",   "smokegrenade", "elite",  "fiveseven", "ump45",     "sg550",  "galil", "famas",
    "usp",   "glock18",      "awp",    "mp5",       "m249",      "m3",     "m4a1",  "tmp",
    "g3sg1", "flashbang",    "deagle", "sg552",     "ak47",      "knife",  "p90",   "backpack"};

struct NameRow {
  const char* text;
  int id;
};
// Searched in this order: longer and more specific names before the ones they contain.
constexpr NameRow kNameTable[] = {
    {"smokegrenade", 9}, {"hegrenade", 4}, {"flashbang", 25}, {"fiveseven", 11}, {"backpack", 31}, {"mp5navy", 19},
    {"glock18", 17},     {"xm1014", 5},    {"deagle", 26},    {"g3sg1", 24},     {"sg550", 13},    {"sg552", 27},
    {"ump45", 12},       {"mac10", 7},     {"elite", 10},     {"famas", 15},     {"galil", 14},    {"scout", 3},
    {"knife", 29},       {"glock", 17},    {"m4a1", 22},      {"m249", 20},      {"p228", 1},      {"ak47", 28},
    {"awp", 18},         {"aug", 8},       {"tmp", 23},       {"usp", 16},       {"mp5", 19},      {"p90", 30},
    {"m3", 21},          {"c4", 6}};
static_assert(sizeof kNameTable / sizeof kNameTable[0] == 32);

const char* const kItemWords[] = {"thighpack", "defus",    "kevlar",   "w_assault", "battery", "medkit",
                                  "antidote",  "security", "longjump", "weaponbox", "isotope", "chainammo"};

// The cast to unsigned char is required: tolower is undefined for negative values other than EOF,
// which a signed char above 127 would become.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
bool AlNum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// The next position at or after `from` where `word` occurs, without case; npos when none.
size_t FindNoCase(std::string_view text, std::string_view word, size_t from) {
  if (word.empty() || word.size() > text.size()) return std::string_view::npos;
  // A start too near the end fails the loop condition at once, so callers may pass at + 1 after a
  // match without a check of their own.
  for (size_t at = from; at + word.size() <= text.size(); ++at) {
    if (EqualNoCase(text.substr(at, word.size()), word)) return at;
  }
  return std::string_view::npos;
}

bool HasWeaponPrefix(std::string_view name) {
  return name.size() >= 2 && name[1] == '_' &&
         (Lower(name[0]) == 'v' || Lower(name[0]) == 'p' || Lower(name[0]) == 'w');
}

}  // namespace

const char* Weapon_ShortName(int id) { return id >= 1 && id < kWeaponIdCount ? kShortNames[id] : nullptr; }

bool Weapon_ContainsNoCase(std::string_view text, std::string_view word) {
  return FindNoCase(text, word, 0) != std::string_view::npos;
}

// Tries the rows in table order and returns the first acceptable match, so row order decides when
// a name holds several words. A rejected occurrence does not end the row; the search goes on one
// character further.
int MinModels_IdFromName(std::string_view name) {
  if (HasWeaponPrefix(name)) name.remove_prefix(2);
  for (const NameRow& row : kNameTable) {
    std::string_view word(row.text);
    for (size_t at = FindNoCase(name, word, 0); at != std::string_view::npos; at = FindNoCase(name, word, at + 1)) {
      if (word.size() > 3) return row.id;
      // Words of two or three characters must not follow a letter or digit, so "aug" is not found
      // in "maug".
      if (at > 0 && AlNum(name[at - 1])) continue;
      size_t after = at + word.size();
      // Only two-character words are also checked on the right: "m3super" gives 0 and "m3_super"
      // gives 21, while the three-character "awp" still matches in "awpbody".
      if (word.size() == 2 && after < name.size() && AlNum(name[after])) continue;
      return row.id;
    }
  }
  return 0;
}

bool MinModels_IsStandardModel(std::string_view path) {
  constexpr std::string_view kFolder = "models/", kExtension = ".mdl";
  // The minimum is 7 + 2 + 4 = 13 characters, which keeps the index and length arithmetic below
  // from going under zero.
  if (path.size() < kFolder.size() + 2 + kExtension.size()) return false;
  for (size_t i = 0; i < kFolder.size(); ++i)
    if (Lower(path[i]) != kFolder[i]) return false;
  std::string_view file = path.substr(kFolder.size());
  if (!HasWeaponPrefix(file)) return false;
  if (!EqualNoCase(file.substr(file.size() - kExtension.size()), kExtension)) return false;
  // "models/v_ak47.mdl" leaves "ak47". A subfolder would leave its slash in this part, which then
  // equals no short name.
  std::string_view shortName = file.substr(2, file.size() - 2 - kExtension.size());
  for (int id = 1; id < kWeaponIdCount; ++id) {
    if (kShortNames[id] && EqualNoCase(shortName, kShortNames[id])) return true;
  }
  return false;
}

bool Weapon_IsItemName(std::string_view name) {
  for (const char* word : kItemWords)
    if (Weapon_ContainsNoCase(name, word)) return true;
  return false;
}

bool Weapon_HasShield(std::string_view name) { return Weapon_ContainsNoCase(name, "shield"); }

size_t Weapon_Normalise(std::string_view path, char* out, size_t size) {
  if (size == 0) return 0;
  // One byte is kept for the terminator: a 10-character path in an 8-byte buffer is cut to 7.
  size_t n = path.size() < size - 1 ? path.size() : size - 1;
  for (size_t i = 0; i < n; ++i) out[i] = path[i] == '\\' ? '/' : Lower(path[i]);
  out[n] = '\0';
  return n;
}

std::string_view Weapon_FilePart(std::string_view path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// "models/v_ak47.mdl" and "models/p_ak47.mdl" both become "s|models/ak47.mdl". The prefix test
// ignores case but the rest is copied as it stands, so the path must be normalised first for equal
// models to give equal keys.
size_t Weapon_SharedKey(std::string_view normalised, char* out, size_t size) {
  if (size == 0) return 0;
  out[0] = '\0';
  std::string_view file = Weapon_FilePart(normalised);
  if (!HasWeaponPrefix(file)) return 0;
  std::string_view folder = normalised.substr(0, normalised.size() - file.size());
  size_t need = 2 + folder.size() + file.size() - 2;
  // The key is written whole or not at all, since a cut key could match another model's. The
  // example above needs 17 characters and so 18 bytes.
  if (need + 1 > size) return 0;
  char* p = out;
  *p++ = 's';
  *p++ = '|';
  if (!folder.empty()) std::memcpy(p, folder.data(), folder.size());
  p += folder.size();
  std::memcpy(p, file.data() + 2, file.size() - 2);
  p += file.size() - 2;
  *p = '\0';
  return need;
}

void WeaponVotes::Cast(int id, int weight) {
  if (id < 1 || id >= kWeaponIdCount || weight <= 0) return;
  for (int k = 1; k < kWeaponIdCount; ++k) {
    int c = counts[k];
    // Both ends are clamped in int before the narrowing to a byte: with weight 3, a chosen id at
    // 59 stops at 60 and another at 2 drops to 0.
    c = k == id ? (c + weight > kMax ? kMax : c + weight) : (c - weight < 0 ? 0 : c - weight);
    counts[k] = static_cast<uint8_t>(c);
  }
}

int WeaponVotes::Learned() const {
  int best = 0, bestCount = 0;
  bool tie = false;
  for (int k = 1; k < kWeaponIdCount; ++k) {
    if (counts[k] > bestCount) {
      // A new maximum clears a tie among lower counts: 3, 3, 5 picks the third id, while 3, 5, 5
      // ends tied and yields 0.
      best = k;
      bestCount = counts[k];
      tie = false;
    } else if (counts[k] == bestCount && bestCount > 0) {
      tie = true;
    }
  }
  return bestCount >= 2 && !tie ? best : 0;
}
