// Streamer mode: substitute player names and the hiding options forced while it is on.
#include "extensions/streamer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/bridge.h"
#include "extensions/ext_lookup.h"
#include "hud/hud.h"

namespace {

constexpr int kPlayers = 64;
constexpr int kNameBytes = 32;
constexpr int kOldNames = 64;
// Holds the 64 current and the 64 earlier names together, with one place over.
constexpr int kCollectCapacity = 129;
constexpr size_t kMaxOutput = 2048;
// Must stay a power of two, because PairKey masks with this number less one.
constexpr int kPairBuckets = 4096;

// A name that a player no longer uses, with the player who last had it, so text that still
// mentions it can be replaced too.
struct StreamerOldName {
  char name[kNameBytes];
  int player;
};

// The value forced while streamer mode is on, and the one to return to: the saved value if
// savedValid, else off.
struct StreamerOption {
  const char* name;
  float on;
  float off;
  CvarRecord* record;
  bool lookedUp;
  float saved;
  bool savedValid;
};

struct CollectedName {
  const char* name;
  int length;
  int player;
};

// The initial values of the options. g_streamer works on a copy, and Streamer_Forget copies them
// again to drop records and saved values.
const StreamerOption kOptions[] = {
    {"orza_hide_amxx_hud", 1, 0, nullptr, false, 0, false},
    {"orza_hide_amxx_centermsg", 1, 0, nullptr, false, 0, false},
    {"orza_hide_amxx_statusmsg", 1, 0, nullptr, false, 0, false},
    {"orza_hide_maphud", 1, 0, nullptr, false, 0, false},
    {"orza_hide_svc_print", 1, 1, nullptr, false, 0, false},
    {"orza_hide_warn_in_console", 1, 1, nullptr, false, 0, false},
    {"orza_sound_block", 1, 0, nullptr, false, 0, false},
    {"orza_hide_saytext_console", 0, 1, nullptr, false, 0, false},
    {"hud_saytext_internal", 0, 1, nullptr, false, 0, false},
};
constexpr int kOptionCount = sizeof kOptions / sizeof kOptions[0];

// Names flow through here in one direction: the player info hook and RefreshAll update current and
// old, Collect builds the search list from them, and Streamer_ReplaceNames scans text with it.
// Collected entries point into current and old, so the list must be rebuilt after names change.
struct StreamerState {
  StreamerState() {
    for (int i = 0; i < kOptionCount; ++i) options[i] = kOptions[i];
  }
  CvarRecord* mode = nullptr;   // orza_streamer_mode
  CvarRecord* names = nullptr;  // orza_streamer_names
  char substitute[kPlayers + 1][16]{};
  char current[kPlayers + 1][kNameBytes]{};
  StreamerOldName old[kOldNames]{};
  int oldNext = 0;
  int localPlayer = 0;
  GetPlayerInfoFn engineInfo = nullptr;  // the engine's own entry 21
  // -1 before the first frame or toggle, 0 after the mode was seen off, 1 while the options are
  // forced. Streamer_Apply needs the difference between -1 and 0.
  int applied = -1;
  bool namesWereActive = false;
  StreamerOption options[kOptionCount];
  CollectedName collected[kCollectCapacity];
  int collectedCount = 0;
  // Collected names by a hash of their first two folded bytes (one-byte names on a chain of their own),
  // each chain in collected order, so a text position tries only the names that can start there.
  int pairHead[kPairBuckets];
  int singleHead = -1;
  int nextSameKey[kCollectCapacity];
  char output[kMaxOutput];
};
StreamerState g_streamer;

void CopyName(char* to, const char* from) {
  size_t length = strnlen(from, kNameBytes - 1);
  std::memcpy(to, from, length);
  to[length] = '\0';
}

void NoteOldName(const char* name, int player) {
  if (!name || !*name) return;
  // A name already kept just gets its new owner, so it does not use up a second slot.
  for (StreamerOldName& old : g_streamer.old) {
    if (old.name[0] && std::strcmp(old.name, name) == 0) {
      old.player = player;
      return;
    }
  }
  // The slots are used as a ring: once all 64 are filled, the oldest entry is overwritten.
  StreamerOldName& slot = g_streamer.old[g_streamer.oldNext];
  CopyName(slot.name, name);
  slot.player = player;
  g_streamer.oldNext = (g_streamer.oldNext + 1) % kOldNames;
}

// Compares the reported name with the remembered one. On a change the former name moves to the
// earlier names, and an empty name does the same for a player who has left.
void NoteName(int player, const char* name, bool thisPlayer) {
  if (player < 1 || player > kPlayers) return;
  char* current = g_streamer.current[player];
  if (name && *name && thisPlayer) g_streamer.localPlayer = player;
  if (!name || !*name) {
    if (*current) {
      NoteOldName(current, player);
      *current = '\0';
    }
    return;
  }
  // Compared as stored, so a name longer than 31 bytes is not moved to the earlier names every frame.
  char cut[kNameBytes];
  CopyName(cut, name);
  if (std::strcmp(cut, current) == 0) return;
  if (*current) NoteOldName(current, player);
  std::memcpy(current, cut, kNameBytes);
}

// Goes past the hook to the engine's own function, since the hook would return substitutes. The
// comparison with the hook also prevents endless recursion. The record is cleared first, so
// without a function the name is null.
void AskEngine(int player, PlayerInfoRecord* info) {
  *info = PlayerInfoRecord{};
  GetPlayerInfoFn fn = g_streamer.engineInfo ? g_streamer.engineInfo : Engine().getPlayerInfo;
  if (fn && fn != Streamer_PlayerInfoHook) fn(player, info);
}

void RefreshAll() {
  for (int player = 1; player <= kPlayers; ++player) {
    PlayerInfoRecord info;
    AskEngine(player, &info);
    NoteName(player, info.name, info.thisPlayer != 0);
  }
}

unsigned char Lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

// Bytes that may match each other share a key: case folds only below 128.
int FoldKey(unsigned char c) { return Lower(c); }
// Case does not change the key: "Ab" and "aB" both give (97 * 67 + 98) & 4095 = 2501. Different
// pairs may share a bucket, so NameMatches still has to compare.
int PairKey(unsigned char a, unsigned char b) { return (FoldKey(a) * 67 + FoldKey(b)) & (kPairBuckets - 1); }

void Collect() {
  StreamerState& s = g_streamer;
  s.collectedCount = 0;
  if (!Streamer_NamesActive()) return;
  // With a names value below 2 the local player's own name is kept. This also protects it when
  // another player used the same name earlier.
  const char* exempt = nullptr;
  if (s.names->value < 2.0f && s.localPlayer >= 1 && s.localPlayer <= kPlayers && s.current[s.localPlayer][0])
    exempt = s.current[s.localPlayer];
  // Current names go in before earlier ones, so a name found in both is credited to its present
  // owner.
  for (int player = 1; player <= kPlayers; ++player) {
    if (!s.current[player][0] || !Streamer_ShouldReplace(player)) continue;
    s.collected[s.collectedCount++] = {s.current[player], static_cast<int>(std::strlen(s.current[player])), player};
  }
  for (const StreamerOldName& old : s.old) {
    if (!old.name[0] || !Streamer_ShouldReplace(old.player)) continue;
    if (exempt && std::strcmp(old.name, exempt) == 0) continue;
    bool seen = false;
    const int length = static_cast<int>(std::strlen(old.name));
    for (int i = 0; i < s.collectedCount && !seen; ++i)
      seen = s.collected[i].length == length && std::memcmp(s.collected[i].name, old.name, length) == 0;
    if (seen || s.collectedCount == kCollectCapacity) continue;
    s.collected[s.collectedCount++] = {old.name, length, old.player};
  }
  // Longest first; a stable insertion sort keeps equal lengths in their order.
  for (int i = 1; i < s.collectedCount; ++i) {
    // The order matters for overlapping names: if "Wolf" were tried before "Wolfgang", the longer
    // name would turn into a substitute followed by "gang".
    CollectedName item = s.collected[i];
    int j = i;
    while (j > 0 && s.collected[j - 1].length < item.length) {
      s.collected[j] = s.collected[j - 1];
      --j;
    }
    s.collected[j] = item;
  }
  // Filling every byte with -1 makes every int -1, the mark for an empty chain.
  std::memset(s.pairHead, -1, sizeof s.pairHead);
  s.singleHead = -1;
  // Each entry is put in front of its chain, so going backwards leaves the chains in collected
  // order, longest first.
  for (int i = s.collectedCount - 1; i >= 0; --i) {
    const unsigned char* name = reinterpret_cast<const unsigned char*>(s.collected[i].name);
    int* head = s.collected[i].length == 1 ? &s.singleHead : &s.pairHead[PairKey(name[0], name[1])];
    s.nextSameKey[i] = *head;
    *head = i;
  }
}

// Bytes from 128 up count as parts of words, so an accented UTF-8 letter beside a short name
// prevents a match.
bool WordByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c >= 128;
}

bool NameMatches(const unsigned char* text, size_t at, size_t textLength, const CollectedName& name) {
  size_t length = static_cast<size_t>(name.length);
  if (at + length > textLength) return false;
  const unsigned char* n = reinterpret_cast<const unsigned char*>(name.name);
  for (size_t i = 0; i < length; ++i) {
    unsigned char a = text[at + i], b = n[i];
    if (a == b) continue;
    // Case is ignored for ASCII letters only; bytes from 128 up must be equal.
    if (a >= 128 || b >= 128 || Lower(a) != Lower(b)) return false;
  }
  // Names of four bytes or more match even inside a word. Shorter ones need a boundary on both
  // sides, so "Al" is not replaced in "Also".
  if (length >= 4) return true;
  if (at > 0 && WordByte(text[at - 1])) {
    bool escape = false;
    if (at >= 2) {
      unsigned char marker = text[at - 2], code = text[at - 1];
      // A colour code ends in a letter or digit but is no part of a word, so "Al" is still found
      // in "^2Al" and after a backslash code. The extra test of code is there because strchr also
      // finds the terminator.
      escape = (marker == '\\' && std::strchr("wyrdR", code) && code) || (marker == '^' && code >= '0' && code <= '9');
    }
    if (!escape) return false;
  }
  return at + length >= textLength || !WordByte(text[at + length]);
}

// Drops an unfinished UTF-8 sequence at the end of out[0..length).
size_t TrimUtf8(const unsigned char* out, size_t length) {
  size_t start = length;
  int continuation = 0;
  while (start > 0 && (out[start - 1] & 0xC0) == 0x80 && continuation < 3) {
    --start;
    ++continuation;
  }
  if (start == 0) return length;
  unsigned char lead = out[start - 1];
  // The lead byte tells how long the sequence should be. If the text ends in E2 82, three bytes
  // are needed and two are there, so both are cut.
  size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (lead < 0xC0) return length;
  size_t have = length - (start - 1);
  return have < need ? start - 1 : length;
}

float ValueOf(const CvarRecord* cvar) { return cvar ? cvar->value : 0.0f; }

}  // namespace

// True also guarantees that both variable pointers are set; Collect and Streamer_ShouldReplace
// read names->value on that basis.
bool Streamer_NamesActive() {
  return g_streamer.mode && g_streamer.names && g_streamer.mode->value != 0.0f && g_streamer.names->value != 0.0f;
}

bool Streamer_ShouldReplace(int player) {
  if (player < 1 || player > kPlayers || !Streamer_NamesActive()) return false;
  // With a names value of 1 the local player keeps the real name; from 2 on it is replaced too.
  return player != g_streamer.localPlayer || g_streamer.names->value >= 2.0f;
}

// Null means that the real name stays. Otherwise the pointer leads into g_streamer and must not be
// freed.
const char* Streamer_NameFor(int player) {
  return Streamer_ShouldReplace(player) ? g_streamer.substitute[player] : nullptr;
}

const char* Streamer_RealPlayerName(int player) {
  if (player < 1 || player > kPlayers) return nullptr;
  PlayerInfoRecord info;
  AskEngine(player, &info);
  return info.name && *info.name ? info.name : nullptr;
}

void Streamer_PlayerInfoHook(int player, PlayerInfoRecord* info) {
  if (g_streamer.engineInfo) g_streamer.engineInfo(player, info);
  if (!info) return;
  // The real name must be noted before it is swapped below, or the substitute would be remembered
  // as the player's name. This call also recognises the local player, on which the decision in the
  // next line depends.
  NoteName(player, info->name, info->thisPlayer != 0);
  if (info->name && Streamer_ShouldReplace(player)) info->name = g_streamer.substitute[player];
}

void Streamer_ReplaceNames(char* text, size_t size) {
  if (!text || size < 2 || !*text || !Streamer_NamesActive()) return;
  // Both steps run for each text, so a name changed since the last frame is already known and the
  // chains match the names.
  RefreshAll();
  Collect();
  StreamerState& s = g_streamer;
  if (s.collectedCount == 0) return;
  const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
  size_t inLength = strnlen(text, size - 1);
  // One byte is kept for the terminator. The result is limited by the caller's buffer or the 2048
  // byte output, whichever is smaller.
  size_t limit = (size < kMaxOutput ? size : kMaxOutput) - 1;
  size_t out = 0;
  bool replaced = false, full = false;
  for (size_t at = 0; at < inLength && !full;) {
    const CollectedName* match = nullptr;
    // Longer names first: the pair chain, then the one-byte names.
    if (at + 1 < inLength) {
      for (int i = s.pairHead[PairKey(in[at], in[at + 1])]; i >= 0 && !match; i = s.nextSameKey[i])
        if (NameMatches(in, at, inLength, s.collected[i])) match = &s.collected[i];
    }
    for (int i = s.singleHead; i >= 0 && !match; i = s.nextSameKey[i])
      if (NameMatches(in, at, inLength, s.collected[i])) match = &s.collected[i];
    if (match) {
      replaced = true;
      const char* sub = s.substitute[match->player];
      size_t subLength = std::strlen(sub);
      size_t room = limit - out;
      // A substitute that no longer fits is cut to the remaining room, and the scan ends.
      if (subLength > room) {
        subLength = room;
        full = true;
      }
      std::memcpy(s.output + out, sub, subLength);
      out += subLength;
      // The scan continues behind the matched name in the input, so an inserted substitute is not
      // searched for names itself.
      at += static_cast<size_t>(match->length);
    } else {
      if (out == limit) {
        full = true;
        break;
      }
      s.output[out++] = static_cast<char>(in[at++]);
    }
    // Output that fills up exactly as the input ends is complete and does not count as cut.
    if (out == limit && at < inLength) full = true;
  }
  // Without a match the caller's text is not written at all.
  if (!replaced) return;
  // Only a cut text can end within a character, so only that one is trimmed.
  if (full) out = TrimUtf8(reinterpret_cast<const unsigned char*>(s.output), out);
  std::memcpy(text, s.output, out);
  text[out] = '\0';
}

void Streamer_RegisterCvars() {
  g_streamer.mode = Engine().registerCvar("orza_streamer_mode", "0", kExtCvarFlags);
  Engine().addCommand("streamer_toggle", Streamer_ToggleCommand);
  Streamer_Init();
}

void Streamer_Init() {
  StreamerState& s = g_streamer;
  s.names = Engine().registerCvar("orza_streamer_names", "1", kExtCvarFlags);
  s.mode = Engine().findCvar ? Engine().findCvar("orza_streamer_mode") : s.mode;
  for (int i = 0; i <= kPlayers; ++i)
    std::snprintf(s.substitute[i], sizeof s.substitute[i], "Player %d",
                  i & 127);  // the mask tells the compiler it fits
  EngineFuncTable& e = Engine();
  // The comparison makes repeated calls harmless: once the hook is in the table, it is not saved
  // as the engine's own function, which would make it call itself.
  if (e.getPlayerInfo && e.getPlayerInfo != Streamer_PlayerInfoHook) {
    s.engineInfo = e.getPlayerInfo;
    e.getPlayerInfo = Streamer_PlayerInfoHook;
  }
  if (ExtLookupAvailable()) {
    if (auto report = reinterpret_cast<ExtSetStreamerNamesFn>(ExtLookup("ORZA_SetStreamerNames")))
      report(Streamer_NameFor, Streamer_ReplaceNames);
  }
}

void Streamer_Apply(bool on) {
  StreamerState& s = g_streamer;
  for (StreamerOption& option : s.options) {
    if (!option.lookedUp) {
      // Set before the result is known, so a variable that does not exist is looked up once and
      // then skipped.
      option.lookedUp = true;
      option.record = ExtCvar(option.name);
    }
    if (!option.record) continue;
    // Values are saved only on the change to on; on later frames the variables already hold the
    // forced values.
    if (on && s.applied != 1) {
      option.saved = option.record->value;
      // The saved value counts only if the mode was seen off before. When it is on from the start,
      // applied is -1 and switching off uses the table's value, such as 1 for orza_hide_svc_print.
      option.savedValid = s.applied == 0;
    }
    float target = on ? option.on : (option.savedValid ? option.saved : option.off);
    if (option.record->value != target) Engine().setCvarFloat(option.name, target);
  }
  s.applied = on ? 1 : 0;
}

void Streamer_ToggleCommand() {
  StreamerState& s = g_streamer;
  if (!s.mode) return;
  EngineFuncTable& e = Engine();
  // Without an argument the mode flips. With one, a nonzero number switches it on; 0 or a word
  // that is no number switches it off.
  bool on = e.cmdArgc() > 1 ? std::atoi(e.cmdArgv(1)) != 0 : s.mode->value == 0.0f;
  e.setCvarFloat("orza_streamer_mode", on ? 1.0f : 0.0f);
  // Applied at once rather than on the next frame, so the options have changed before the sound
  // and the message.
  Streamer_Apply(on);
  e.playSoundByName(on ? "fvox/activated.wav" : "fvox/deactivated.wav", 1.0f);
  e.conPrintf("%s^5Streamer mode ^8| %s^7\n", kExtTag, on ? "^2ON" : "^1OFF");
  if (on && !ExtCvar("orza_hide_amxx_hud"))
    e.conPrintf("%s^5Streamer mode ^8| ^3AMXX HUD / DHUD are not hidden^8: the engine has no ^7orza_hide_amxx_hud^7\n",
                kExtTag);
}

void Streamer_Frame() {
  StreamerState& s = g_streamer;
  // Runs on every frame while the mode is on, so an option changed by hand is forced back.
  // Switching off restores once, after which applied is 0.
  if (ValueOf(s.mode) != 0.0f) Streamer_Apply(true);
  else if (s.applied == 1) Streamer_Apply(false);
  else s.applied = 0;
  bool active = Streamer_NamesActive();
  if (active) RefreshAll();
  // The scoreboard rereads its player info only when replacement starts or stops, to pick up the
  // other set of names.
  if (active != s.namesWereActive) {
    s.namesWereActive = active;
    g_hud.m_scoreboard.RefreshPlayerInfo();
  }
}

// Drops the pointers and names of the engine in use without restoring option values. Streamer_Init
// has to run again before names can be replaced.
void Streamer_Forget() {
  StreamerState& s = g_streamer;
  s.mode = s.names = nullptr;
  s.engineInfo = nullptr;
  s.applied = -1;
  s.namesWereActive = false;
  s.localPlayer = 0;
  s.oldNext = 0;
  std::memset(s.current, 0, sizeof s.current);
  std::memset(s.old, 0, sizeof s.old);
  // The fresh copies have lookedUp false, so the next Streamer_Apply looks the variables up again
  // instead of using old records.
  for (int i = 0; i < kOptionCount; ++i) s.options[i] = kOptions[i];
}
