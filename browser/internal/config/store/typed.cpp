// Typed loads and saves of the five data-folder files.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>

#include "internal/config/store/files_internal.h"

namespace store {

namespace {

constexpr std::string_view kFavorites = "Favorites.json";
constexpr std::string_view kHistory = "History.json";
constexpr std::string_view kInstance = "Instance.json";
constexpr std::string_view kMasterCache = "MasterCache.json";
constexpr std::string_view kRating = "Rating.json";

int64_t nowUnix() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void logCorrupted(const std::string& path, const i18n::Error& err) {
  i18n::Logf("log_config_corrupted_ignoring", path, err);
}

// A missing file gives def silently; a damaged one is logged and moved
// aside. One that exists but cannot be read (denied, say) gives def too,
// logged, and stays as it is: no save replaces it until a load reads it.
template <class T, class Decode>
T loadJSON(const std::string& path, T def, Decode decodeFn) {
  ReadResult read = ReadFile(path);
  int code = 0;
  if (read.err) code = readErrorCode(read.err) ? readErrorCode(read.err) : EIO;
  keepUnread(path, code == ENOENT ? 0 : code);
  if (read.err) {
    if (code != ENOENT) i18n::Logf("log_config_unreadable_kept", path, read.err);
    return def;
  }
  T value{};
  if (i18n::Error err = decodeFn(read.bytes, value)) {
    logCorrupted(path, err);
    BackupCorrupted(path);
    return def;
  }
  return value;
}

std::optional<InstanceInfo> decodeInstance(const ReadResult& read) {
  if (read.err) return std::nullopt;
  InstanceInfo info;
  if (DecodeInstance(read.bytes, info)) return std::nullopt;
  // A port outside 1..65535 cannot be listened on: no instance wrote it.
  if (info.Port <= 0 || info.Port > 65535 || info.Token.empty()) return std::nullopt;
  return info;
}

}  // namespace

std::vector<std::string> LoadFavorites() {
  return loadJSON(Path(kFavorites), std::vector<std::string>{}, DecodeFavorites);
}

i18n::Error SaveFavorites(const std::vector<std::string>& list) { return SaveJSON(Path(kFavorites), list); }

std::vector<HistoryEntry> LoadHistory() { return loadJSON(Path(kHistory), std::vector<HistoryEntry>{}, DecodeHistory); }

i18n::Error SaveHistory(const std::vector<HistoryEntry>& list) { return SaveJSON(Path(kHistory), list); }

std::optional<InstanceInfo> LoadInstance() { return decodeInstance(ReadFile(Path(kInstance))); }

i18n::Error SaveInstance(int64_t port, const std::string& token) {
  return SaveJSON(Path(kInstance), InstanceInfo{port, token});
}

void RemoveInstance(const std::string& token) {
  // Read, compare and delete under one exclusive hold, so no save of this
  // process slips between the comparison and the deletion.
  const std::string path = Path(kInstance);
  std::unique_lock lock(Lock());
  std::optional<InstanceInfo> info = decodeInstance(readFileUnlocked(path));
  if (!info || info->Token != token) return;
  removeFileLocked(path);
}

MasterCacheLoad LoadMasterCache() {
  ReadResult read = ReadFile(Path(kMasterCache));
  if (read.err) return {std::nullopt, read.err};
  MasterCache cache;
  if (i18n::Error err = DecodeMasterCache(read.bytes, cache)) return {std::nullopt, err};
  return {std::move(cache), nullptr};
}

i18n::Error SaveMasterCache(const std::vector<std::string>& servers) {
  return SaveJSON(Path(kMasterCache), MasterCache{nowUnix(), servers});
}

i18n::Error DeleteMasterCache() {
  std::unique_lock lock(Lock());
  i18n::Error err = removeFileLocked(Path(kMasterCache));
  if (err && IsNotExist(err)) return nullptr;
  return err;
}

RatingCache LoadRatingCache() {
  const std::string path = Path(kRating);
  ReadResult read = ReadFile(path);
  if (read.err) return {};
  RatingCache cache;
  if (i18n::Error err = DecodeRatingCache(read.bytes, cache)) {
    logCorrupted(path, err);
    return {};
  }
  return cache;
}

i18n::Error SaveRatingCache(const std::vector<RatingEntry>& entries) {
  return SaveJSON(Path(kRating), RatingCache{nowUnix(), entries});
}

bool IsFavorite(const std::vector<std::string>& list, std::string_view addr) {
  return std::find(list.begin(), list.end(), addr) != list.end();
}

AddResult AddFavorite(const std::vector<std::string>& list, std::string_view addr) {
  if (IsFavorite(list, addr)) return {list, false};
  std::vector<std::string> out;
  out.reserve(list.size() + 1);
  out.emplace_back(addr);
  out.insert(out.end(), list.begin(), list.end());
  return {std::move(out), true};
}

std::vector<std::string> RemoveFavorite(const std::vector<std::string>& list, std::string_view addr) {
  std::vector<std::string> out;
  out.reserve(list.size());
  for (const std::string& s : list)
    if (s != addr) out.push_back(s);
  return out;
}

}  // namespace store
