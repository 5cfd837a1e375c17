// The data folder "vantordata" beside the executable and every JSON file in
// it: paths, locked reads, atomic whole-file writes, typed loads and saves.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/config/store/json_writer.h"
#include "internal/config/store/records.h"
#include "internal/i18n/i18n.h"

namespace store {

// --- Paths -----------------------------------------------------------------

// The data folder: "vantordata" in the folder of the running executable
// (links resolved), or the relative "vantordata" when the executable's path
// is unknown. Computed once; not created here.
std::string Dir();
// Dir joined with name (a file or a folder).
std::string Path(std::string_view name);
std::string UserTranslationsDir();
std::string UserThemesDir();
// Places the data folder in base ("base/vantordata") from now on; for tests.
void SetBaseDir(std::string_view base);

// --- Raw access ------------------------------------------------------------

// Creates dir and its missing parents with permission bits 0755.
i18n::Error MkdirAll(const std::string& dir);

// The process-wide store lock: reads hold it shared, every file change holds
// it exclusively. It is innermost: take no other lock while holding it.
std::shared_mutex& Lock();

struct ReadResult {
  std::string bytes;
  i18n::Error err;
};
// The whole file, read under the store lock held shared.
ReadResult ReadFile(const std::string& path);
// True when err reports a file or folder that does not exist.
bool IsNotExist(const i18n::Error& err);

// Replaces the file at path with text: folders created (0755), a temporary
// "<base>-<random>.tmp" beside it (created 0600) written, synced, closed and
// renamed over the path, then the folder synced; all under the store lock.
// On any failure the old file stays and the temporary file is removed.
i18n::Error WriteFileAtomic(const std::string& path, std::string_view text);

// Encodes value with WriteJSON(JsonWriter&, const T&) (found by argument-
// dependent lookup), indented, and writes it with WriteFileAtomic. An
// encoding error is returned before anything is touched.
template <class T>
i18n::Error SaveJSON(const std::string& path, const T& value) {
  JsonWriter w(JsonWriter::Layout::Indented);
  WriteJSON(w, value);
  JsonWriter::Result r = w.Finish();
  if (r.err) return r.err;
  return WriteFileAtomic(path, r.text);
}

// Moves a damaged file to path + ".bak", replacing an earlier backup;
// failures are ignored.
void BackupCorrupted(const std::string& path);

// Removes from the data folder what interrupted saves left behind: the
// temporary files of its own files ("<name>-<6 letters or digits>.tmp", for
// the settings and the five files here) last changed more than a minute
// ago. Called once at start-up; failures are ignored.
void SweepStaleTemporaries();

// --- Typed files -----------------------------------------------------------

// "Favorites.json", newest first; a missing file gives an empty list, a
// damaged one is logged, moved aside and gives an empty list. One that
// cannot be read is logged and gives an empty list, and saves refuse to
// replace it until a later load reads it.
std::vector<std::string> LoadFavorites();
i18n::Error SaveFavorites(const std::vector<std::string>& list);

// "History.json", with the same rules as the favourites.
std::vector<HistoryEntry> LoadHistory();
i18n::Error SaveHistory(const std::vector<HistoryEntry>& list);

// "Instance.json": found only when readable, decodable, with a port in
// 1..65535 and a token; nothing is logged.
std::optional<InstanceInfo> LoadInstance();
i18n::Error SaveInstance(int64_t port, const std::string& token);
// Deletes "Instance.json" only when it holds exactly this token.
void RemoveInstance(const std::string& token);

// "MasterCache.json": a read error (a missing file too) or decode error is
// returned as it is; nothing is logged or moved.
struct MasterCacheLoad {
  std::optional<MasterCache> cache;  // set exactly when err is null
  i18n::Error err;
};
MasterCacheLoad LoadMasterCache();
// Saves the list with the current time.
i18n::Error SaveMasterCache(const std::vector<std::string>& servers);
// A missing file is success.
i18n::Error DeleteMasterCache();

// "Rating.json": a missing file gives an empty cache silently, a damaged one
// is logged and gives an empty cache (the file stays for the next save).
RatingCache LoadRatingCache();
// Saves the entries with the current time.
i18n::Error SaveRatingCache(const std::vector<RatingEntry>& entries);

// --- Favourite list operations (exact byte comparison, no locking) ---------

bool IsFavorite(const std::vector<std::string>& list, std::string_view addr);
// The address put first unless already listed; added tells which.
struct AddResult {
  std::vector<std::string> list;
  bool added;
};
AddResult AddFavorite(const std::vector<std::string>& list, std::string_view addr);
// Every element equal to addr dropped, order kept.
std::vector<std::string> RemoveFavorite(const std::vector<std::string>& list, std::string_view addr);

}  // namespace store
