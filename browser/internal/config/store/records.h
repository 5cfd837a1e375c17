// The records kept in the data folder's files, with their JSON forms.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "internal/config/store/json_reader.h"
#include "internal/config/store/json_writer.h"
#include "internal/i18n/i18n.h"

namespace store {

// One visited server of "History.json".
struct HistoryEntry {
  std::string Server;     // "server": address text
  int64_t LastVisit = 0;  // "timestamp": Unix seconds of the last visit

  bool operator==(const HistoryEntry&) const = default;
};

// "Instance.json": how a second start reaches the running instance.
struct InstanceInfo {
  int64_t Port = 0;   // "port": loopback TCP port of the running instance
  std::string Token;  // "token": the instance's secret token

  bool operator==(const InstanceInfo&) const = default;
};

// "MasterCache.json": the last complete master-server answer.
struct MasterCache {
  int64_t Timestamp = 0;             // "timestamp": Unix seconds of the save
  std::vector<std::string> Servers;  // "servers": address texts

  bool operator==(const MasterCache&) const = default;
};

// One element of the rating cache.
struct RatingEntry {
  std::string Server;  // "server": address text as listed
  int64_t Score = 0;   // "score"

  bool operator==(const RatingEntry&) const = default;
};

// "Rating.json": the last rating lists fetched.
struct RatingCache {
  int64_t Timestamp = 0;             // "timestamp": Unix seconds of the save
  std::vector<RatingEntry> Entries;  // "entries"

  // True when there is an entry and less than maxAge has passed since
  // Timestamp; a time stamp in the future counts as fresh.
  bool Fresh(std::chrono::nanoseconds maxAge) const;
  bool Fresh(std::chrono::nanoseconds maxAge, std::chrono::system_clock::time_point now) const;

  bool operator==(const RatingCache&) const = default;
};

// The JSON forms, fields in the order above. The favourites file is a plain
// array of address texts.
void WriteJSON(JsonWriter& w, const std::vector<std::string>& texts);
void WriteJSON(JsonWriter& w, const HistoryEntry& e);
void WriteJSON(JsonWriter& w, const std::vector<HistoryEntry>& list);
void WriteJSON(JsonWriter& w, const InstanceInfo& info);
void WriteJSON(JsonWriter& w, const MasterCache& cache);
void WriteJSON(JsonWriter& w, const RatingEntry& e);
void WriteJSON(JsonWriter& w, const RatingCache& cache);

// Lenient decoding of each file's text: member names in any letter case, a
// later member wins, unknown members ignored, null gives the empty value. A
// wrong type, malformed JSON or text after the value is an error, and out
// is then left as it was.
i18n::Error DecodeFavorites(std::string_view text, std::vector<std::string>& out);
i18n::Error DecodeHistory(std::string_view text, std::vector<HistoryEntry>& out);
i18n::Error DecodeInstance(std::string_view text, InstanceInfo& out);
i18n::Error DecodeMasterCache(std::string_view text, MasterCache& out);
i18n::Error DecodeRatingCache(std::string_view text, RatingCache& out);

}  // namespace store
