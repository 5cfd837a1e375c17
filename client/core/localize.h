// Localised texts: the token files of the game folders in one dictionary, lookup and placeholder filling.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/containers.h"

// Key to text, keys compared byte for byte. Growth rehashes a bucket at a time.
class LocalizeDict {
 public:
  struct Entry {
    char* key;      // owned copy
    char* value;    // owned copy, null until set
    int32_t next;   // next in the bucket; for a free entry -(next free) - 3
    uint32_t hash;  // of the key, kept so moves and compares need not rehash
  };

  LocalizeDict();
  ~LocalizeDict();
  LocalizeDict(const LocalizeDict&) = delete;
  LocalizeDict& operator=(const LocalizeDict&) = delete;

  int Find(const char* key) const;                 // entry index or -1
  int Find(const char* key, size_t length) const;  // the same for the first `length` bytes
  int Insert(const char* key);                     // entry index (the existing one for a known key) or -1
  Entry& At(int index) { return entries_.As<Entry>()[index]; }
  const Entry& At(int index) const { return entries_.As<Entry>()[index]; }
  int Count() const { return count_; }
  int BucketCount() const { return bucketCount_; }
  bool Migrating() const { return cursor_ < limit_; }
  // Drops every entry, freeing its texts; the storage stays for the next fill.
  void Clear();
  // Frees everything.
  void Purge();

 private:
  static constexpr uint32_t kSeed = 1047;
  int32_t* Heads() const { return buckets_.As<int32_t>(); }
  int SearchChain(int bucket, uint32_t hash, const char* key, size_t length) const;
  void MigrateBucket(int bucket);
  void MigrationStep();

  GrowableBlock buckets_;  // bucket heads, -1 when empty
  BitVector migrated_;     // buckets already rehashed during the growth under way
  GrowableBlock entries_;
  int bucketCount_ = 0;
  int count_ = 0;
  int highWater_ = 0;
  int freeHead_ = -1;
  int cursor_ = 0;  // migration range; empty when cursor == limit
  int limit_ = 0;
};

extern LocalizeDict g_localizeDict;

void Localize_Init();
void Localize_LoadLanguage(const char* language);
void Localize_AddToDict(const char* folder, const char* language);
// The localised text of a key, or the given text; null for null.
const char* Localize_Lookup(const char* text);
size_t Localize_FormatString(char* buffer, size_t size, const char* format, const char* const* arguments, int count);
void Localize_Shutdown();
void StripTrailingNewline(char* text);

// Flags of Utf16ToUtf8.
constexpr int kUtf16DropInvalid = 1;  // an invalid character leaves nothing
constexpr int kUtf16FailInvalid = 2;  // an invalid character empties the output and gives 0
// Converts a zero-terminated UTF-16 text; bytes written plus one, or 0. A null
// destination only counts.
int Utf16ToUtf8(const uint16_t* source, char* destination, int destinationSize, int flags);

// Parses one token file's text into the dictionary; `path` names it in the console lines.
void Localize_ParseTokens(const char* path, const char* text);
