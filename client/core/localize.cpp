// Localised texts: the token files of the game folders in one dictionary, lookup and placeholder filling.
#include "core/localize.h"

#include <strings.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/bridge.h"
#include "core/load_order.h"

// Loads translated texts into one dictionary and answers lookups from it. Localize_Init clears the
// dictionary and loads English, then the chosen language; each file is read, brought to UTF-8 and
// split into key and text pairs, which SetText stores so that later files override earlier ones.
// The dictionary is a chained hash table linked by entry index, and after growing it moves old
// buckets over little by little during inserts. Find and Insert therefore both have to allow for
// entries that have not moved yet.
LocalizeDict g_localizeDict DM_LOAD_ORDER(DM_ORDER_LOCALIZE);

namespace {

// The caller owns the copy and releases it with free; null when no memory is left.
char* CopyText(const char* text) {
  size_t n = std::strlen(text);
  auto* copy = static_cast<char*>(std::malloc(n + 1));
  if (copy) std::memcpy(copy, text, n + 1);
  return copy;
}

// The engine's token parser, safe to call past the end.
constexpr int kTokenChars = 2048;
const char* NextToken(const char* data, char* token) {
  // Emptied first, so after the end of the data a caller sees an empty token and not the previous
  // one.
  token[0] = '\0';
  if (!data) return nullptr;
  return Engine().parseToken(data, token);
}

}  // namespace

// No memory is taken yet; the first Insert makes the first 16 buckets.
LocalizeDict::LocalizeDict() {
  buckets_.Init(sizeof(int32_t), 0, 0);
  entries_.Init(sizeof(Entry), 0, 0);
}

LocalizeDict::~LocalizeDict() { Purge(); }

int LocalizeDict::SearchChain(int bucket, uint32_t hash, const char* key, size_t length) const {
  for (int i = Heads()[bucket]; i >= 0; i = At(i).next) {
    const Entry& e = At(i);
    // The hash is compared first to avoid most string compares. The zero test rejects longer keys
    // that merely begin with the wanted one, such as "menu_ok" for "menu".
    if (e.hash == hash && std::strncmp(e.key, key, length) == 0 && e.key[length] == 0) return i;
  }
  return -1;
}

int LocalizeDict::Find(const char* key) const { return key ? Find(key, std::strlen(key)) : -1; }

int LocalizeDict::Find(const char* key, size_t length) const {
  // Also keeps an empty table, which may have no buckets at all, away from the mask below.
  if (count_ == 0 || !key) return -1;
  uint32_t hash = MurmurHash3_32(key, length, kSeed);
  int found = SearchChain(static_cast<int>(hash & static_cast<uint32_t>(bucketCount_ - 1)), hash, key, length);
  if (found >= 0 || !Migrating()) return found;
  // During growth a key may still sit in the bucket of an earlier, smaller table.
  for (int m = bucketCount_ / 2; m >= 1 && m >= cursor_; m /= 2) {
    int bucket = static_cast<int>(hash & static_cast<uint32_t>(m - 1));
    // What a migrated bucket held is in its final place, which was searched above.
    if (migrated_.Test(bucket)) continue;
    found = SearchChain(bucket, hash, key, length);
    if (found >= 0) return found;
  }
  return -1;
}

// Relinks the entries whose hash now belongs elsewhere, without moving them in memory, so indices
// stay valid. Growing from 16 to 32, hash 53 sat in bucket 5 and goes to 53 & 31 = 21.
void LocalizeDict::MigrateBucket(int bucket) {
  int32_t* heads = Heads();
  uint32_t mask = static_cast<uint32_t>(bucketCount_ - 1);
  int32_t* link = &heads[bucket];
  int i = *link;
  while (i >= 0) {
    Entry& e = At(i);
    // Read before e.next is overwritten with the other chain's head.
    int next = e.next;
    int target = static_cast<int>(e.hash & mask);
    if (target != bucket) {
      *link = next;
      e.next = heads[target];
      heads[target] = i;
    } else {
      // Moves on only past entries that stay; after a removal the same link already points at the
      // next entry.
      link = &e.next;
    }
    i = next;
  }
}

// Handles at most one filled bucket per call, which spreads the cost of growth over the inserts
// that follow. Empty buckets are skipped at once.
void LocalizeDict::MigrationStep() {
  while (cursor_ < limit_) {
    int bucket = cursor_++;
    if (Heads()[bucket] < 0 || migrated_.Test(bucket)) continue;
    migrated_.Set(bucket);
    MigrateBucket(bucket);
    break;
  }
  if (cursor_ >= limit_) {
    cursor_ = limit_ = 0;
    migrated_.ClearAll();
  }
}

// Gives the index of the key, existing or new, or -1 for a null key or lack of memory. A new entry
// has a null value until SetText fills it.
int LocalizeDict::Insert(const char* key) {
  if (!key) return -1;
  if (count_ >= bucketCount_) {
    int old = bucketCount_;
    int grown = old * 2 < 16 ? 16 : old * 2;
    // bucketCount_ changes only after all three have grown, so on failure the old table goes on
    // working.
    if (!entries_.EnsureCapacity(grown) || !buckets_.EnsureCapacity(grown) || !migrated_.Resize(grown)) return -1;
    // -1 marks an empty chain; zero would mean entry 0.
    for (int i = old; i < grown; ++i) Heads()[i] = -1;
    bucketCount_ = grown;
    migrated_.ClearAll();
    if (count_ > 0) {
      cursor_ = 0;
      limit_ = old;
    } else {
      cursor_ = limit_ = 0;
    }
  }
  if (freeHead_ < 0 && highWater_ >= entries_.Capacity() && !entries_.EnsureCapacity(entries_.Capacity() * 2))
    return -1;

  MigrationStep();
  size_t length = std::strlen(key);
  uint32_t hash = MurmurHash3_32(key, length, kSeed);
  // Moves the buckets where this key could still sit, so the single search below is enough.
  // Without it an existing key could be missed and stored twice.
  if (Migrating()) {
    for (int m = bucketCount_ / 2; m >= 1 && m >= cursor_; m /= 2) {
      int bucket = static_cast<int>(hash & static_cast<uint32_t>(m - 1));
      if (migrated_.Test(bucket)) continue;
      migrated_.Set(bucket);
      MigrateBucket(bucket);
    }
  }
  int bucket = static_cast<int>(hash & static_cast<uint32_t>(bucketCount_ - 1));
  int found = SearchChain(bucket, hash, key, length);
  if (found >= 0) return found;

  // Copied before a slot is taken, so a failed allocation leaves no half-made entry.
  char* copy = CopyText(key);
  if (!copy) return -1;
  int index;
  if (freeHead_ >= 0) {
    index = freeHead_;
    // A free slot stores its link as -3 minus the next free index: -7 gives 4, and -2 gives -1,
    // the end of the list.
    freeHead_ = -At(index).next - 3;
  } else {
    index = highWater_++;
  }
  Entry& e = At(index);
  e.key = copy;
  e.value = nullptr;
  e.hash = hash;
  e.next = Heads()[bucket];
  Heads()[bucket] = index;
  ++count_;
  return index;
}

// Frees the strings but keeps the arrays, so a refill can reuse them.
void LocalizeDict::Clear() {
  for (int i = 0; i < highWater_; ++i) {
    Entry& e = At(i);
    if (!e.key) continue;
    std::free(e.key);
    std::free(e.value);
    e.key = e.value = nullptr;
  }
  for (int i = 0; i < bucketCount_; ++i) Heads()[i] = -1;
  migrated_.ClearAll();
  count_ = highWater_ = 0;
  freeHead_ = -1;
  cursor_ = limit_ = 0;
}

// Clear has to come first, since it reaches the strings through the arrays. With a bucket count of
// 0 the next Insert builds the table anew.
void LocalizeDict::Purge() {
  Clear();
  buckets_.Purge();
  entries_.Purge();
  migrated_.Purge();
  bucketCount_ = 0;
}

void StripTrailingNewline(char* text) {
  if (!text || !*text) return;
  size_t n = std::strlen(text);
  if (text[n - 1] == '\n' || text[n - 1] == '\r') text[n - 1] = '\0';
}

// Returns the bytes used including the closing zero, or 0 for a destination under two bytes or a
// refused invalid character. With a null destination it only counts, so a caller can size the
// buffer first.
int Utf16ToUtf8(const uint16_t* source, char* destination, int size, int flags) {
  if (destination && size < 2) return 0;
  if (!source) {
    if (destination) destination[0] = '\0';
    return 1;
  }
  int written = 0;
  for (const uint16_t* s = source; *s;) {
    uint32_t unit = *s;
    uint32_t cp = 0;
    bool invalid = false;
    int consumed = 1;
    if (unit >= 0xD800 && unit <= 0xDBFF && s[1] >= 0xDC00 && s[1] <= 0xDFFF) {
      consumed = 2;
      // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      cp = 0x10000 + ((unit - 0xD800) << 10) + (s[1] - 0xDC00u);
      invalid = (cp & 0xFFFE) == 0xFFFE;
    } else if ((unit >= 0xD800 && unit <= 0xDFFF) || unit >= 0xFFFE || (unit >= 0xFDD0 && unit <= 0xFDEF)) {
      invalid = true;
    } else {
      cp = unit;
    }
    // Advances before the invalid cases, so dropping a character cannot repeat it forever.
    s += consumed;
    if (invalid) {
      if (flags & kUtf16FailInvalid) {
        if (destination) destination[0] = '\0';
        return 0;
      }
      if (flags & kUtf16DropInvalid) continue;
      cp = '?';
    }
    char bytes[4];
    int n;
    if (cp < 0x80) {
      bytes[0] = static_cast<char>(cp);
      n = 1;
    } else if (cp < 0x800) {
      // For example, 0xE9 becomes C3 A9.
      bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
      bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
      n = 2;
    } else if (cp < 0x10000) {
      bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
      bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
      n = 3;
    } else {
      bytes[0] = static_cast<char>(0xF0 | (cp >> 18));
      bytes[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      bytes[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      bytes[3] = static_cast<char>(0x80 | (cp & 0x3F));
      n = 4;
    }
    if (destination) {
      // Stops before a character that would not fit whole together with the closing zero, so no
      // sequence is cut in half.
      if (written + n + 1 > size) break;
      std::memcpy(destination + written, bytes, static_cast<size_t>(n));
    }
    written += n;
  }
  if (destination) destination[written] = '\0';
  return written + 1;
}

namespace {

void SetText(const char* key, const char* text) {
  int index = g_localizeDict.Find(key);
  if (index < 0) index = g_localizeDict.Insert(key);
  if (index < 0) return;
  // The old text is freed only once the new copy exists, so it survives a lack of memory.
  char* copy = CopyText(text);
  if (!copy) return;
  LocalizeDict::Entry& e = g_localizeDict.At(index);
  std::free(e.value);
  e.value = copy;
}

}  // namespace

// Expects lang { Language name Tokens { key text ... } }. A wrong header adds nothing; pairs
// stored before the text breaks off stay.
void Localize_ParseTokens(const char* path, const char* text) {
  EngineFuncTable& e = Engine();
  char token[kTokenChars];
  const char* p = NextToken(text, token);
  if (strcasecmp(token, "lang") != 0)
    return e.conPrintf("Localize_AddToDict( %s ): invalid header, got %s", path, token);
  p = NextToken(p, token);
  if (std::strcmp(token, "{") != 0) return e.conPrintf("Localize_AddToDict( %s ): want {, got %s", path, token);
  p = NextToken(p, token);
  if (strcasecmp(token, "Language") != 0)
    return e.conPrintf("Localize_AddToDict( %s ): want Language, got %s", path, token);
  p = NextToken(p, token);  // the language's own name is not compared
  p = NextToken(p, token);
  if (strcasecmp(token, "Tokens") != 0)
    return e.conPrintf("Localize_AddToDict( %s ): want Tokens, got %s", path, token);
  p = NextToken(p, token);
  if (std::strcmp(token, "{") != 0)
    return e.conPrintf("Localize_AddToDict( %s ): want { after Tokens, got %s", path, token);

  char value[kTokenChars];
  while (p) {
    p = NextToken(p, token);
    if (!p || std::strcmp(token, "}") == 0) break;
    p = NextToken(p, value);
    if (!p || std::strcmp(value, "}") == 0) break;  // a key without its text is dropped
    SetText(token, value);
  }
}

void Localize_AddToDict(const char* folder, const char* language) {
  EngineFuncTable& e = Engine();
  char path[64];
  std::snprintf(path, sizeof path, "resource/%s_%s.txt", folder ? folder : "", language ? language : "");
  int length = 0;
  uint8_t* data = e.loadGameFile(path, 5, &length);
  if (!data) {
    e.conPrintf("Localize_AddToDict( %s ): couldn't open file. Some strings will not be localized!.\n", path);
    return;
  }
  if (length < 0) length = 0;
  if (length >= 2 && data[0] == 0xFE && data[1] == 0xFF) {
    e.conPrintf("Localize_AddToDict( %s ): couldn't parse file. UTF-16/UTF-32 big endian isn't supported\n", path);
    e.freeGameFile(data);
    return;
  }
  if (length >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
    // UTF-32 starts with the same two bytes as UTF-16, so it has to be ruled out first.
    if (length >= 4 && data[2] == 0 && data[3] == 0) {
      e.conPrintf("Localize_AddToDict( %s ): couldn't parse file. UTF-32 little endian isn't supported\n", path);
      e.freeGameFile(data);
      return;
    }
    if (length <= 3) {
      e.freeGameFile(data);
      return;
    }
    // A terminated copy of the whole units (an odd last byte is dropped), and
    // an output sized by counting: three bytes may come from one unit.
    int units = (length - 2) / 2;
    auto* wide = static_cast<uint16_t*>(std::malloc(sizeof(uint16_t) * static_cast<size_t>(units + 1)));
    if (wide) {
      // Low byte first whatever the machine's own order: 41 00 gives 0x0041.
      for (int i = 0; i < units; ++i) wide[i] = static_cast<uint16_t>(data[2 + 2 * i] | (data[3 + 2 * i] << 8));
      wide[units] = 0;
    }
    e.freeGameFile(data);
    if (!wide) return;
    // Counts first, then writes with the same flags so both passes agree. The units 0x41 and
    // 0x20AC need 1 + 3 + 1 = 5 bytes.
    int needed = Utf16ToUtf8(wide, nullptr, 0, 4);
    auto* text = static_cast<char*>(std::malloc(static_cast<size_t>(needed)));
    if (text) {
      Utf16ToUtf8(wide, text, needed, 4);
      Localize_ParseTokens(path, text);
      std::free(text);
    }
    std::free(wide);
    return;
  }
  // The byte order mark would otherwise stick to the first token and fail the header check.
  size_t skip = length >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF ? 3 : 0;
  // The parse never relies on the engine ending the file with a zero byte.
  size_t n = static_cast<size_t>(length) - skip;
  auto* text = static_cast<char*>(std::malloc(n + 1));
  if (text) {
    std::memcpy(text, data + skip, n);
    text[n] = '\0';
  }
  e.freeGameFile(data);
  if (!text) return;
  Localize_ParseTokens(path, text);
  std::free(text);
}

// The game's own folder comes last, so its texts win. For "halvorn" the order is corvel, dunmark,
// halvorn; for "corvel" its file is loaded just once.
void Localize_LoadLanguage(const char* language) {
  const char* dir = Engine().gameDirectory();
  char game[64];
  std::snprintf(game, sizeof game, "%s", dir ? dir : "");
  if (std::strcmp(game, "corvel") != 0) Localize_AddToDict("corvel", language);
  if (std::strcmp(game, "halvorn") == 0) Localize_AddToDict("dunmark", language);
  Localize_AddToDict(game, language);
}

void Localize_Init() {
  EngineFuncTable& e = Engine();
  e.clientCommand("exec mainui.cfg\n");
  // The texts of an earlier fill are freed here, not left behind.
  g_localizeDict.Clear();
  Localize_LoadLanguage("english");
  const char* ui = e.cvarString("ui_language");
  char language[64];
  std::snprintf(language, sizeof language, "%s", ui ? ui : "");
  // Loaded over English, so keys without a translation keep their English text.
  if (language[0] && std::strcmp(language, "english") != 0) Localize_LoadLanguage(language);
}

// "#Menu_OK\n" is looked up as the seven characters "Menu_OK". A miss returns the caller's own
// pointer, with the "#" and newline still there. A hit points into the dictionary and lasts until
// that text is replaced or cleared.
const char* Localize_Lookup(const char* text) {
  if (!text) return nullptr;
  // One final newline and one leading "#" are not part of the key.
  size_t n = std::strlen(text);
  if (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r')) --n;
  const char* key = text;
  if (n > 0 && key[0] == '#') {
    ++key;
    --n;
  }
  int index = g_localizeDict.Find(key, n);
  if (index < 0) return text;
  const char* value = g_localizeDict.At(index).value;
  return value ? value : text;
}

// "%s1" to "%s9" pick an argument by number, and a plain "%s" takes the next in turn, counted
// apart from the numbered ones: "%s2 %s" with "a" and "b" gives "b a". The result is cut to the
// buffer and closed with a zero, which the returned length leaves out.
size_t Localize_FormatString(char* buffer, size_t size, const char* format, const char* const* arguments, int count) {
  if (!buffer || size == 0) return 0;
  size_t n = 0;
  int next = 0;
  for (const char* p = format; p && *p && n + 1 < size;) {
    if (p[0] != '%' || p[1] != 's') {
      buffer[n++] = *p++;
      continue;
    }
    const char* argument = nullptr;
    int digit = p[2] >= '1' && p[2] <= '9' ? p[2] - '1' : -1;
    if (digit >= 0 && digit < count && arguments && arguments[digit]) {
      argument = arguments[digit];
      p += 3;
    } else {
      // A number without an argument counts as a plain "%s" and its digit stays as text: "%s5"
      // with only "a" gives "a5".
      argument = next < count && arguments && arguments[next] ? arguments[next] : "";
      ++next;
      p += 2;
    }
    while (*argument && n + 1 < size) buffer[n++] = *argument++;
  }
  buffer[n] = '\0';
  return n;
}

void Localize_Shutdown() { g_localizeDict.Purge(); }
