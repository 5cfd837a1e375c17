// JSON forms of the data folder's records, written and read.
#include "internal/config/store/records.h"

namespace store {

namespace {

// Maps the record types to JSON and back. Writers emit fields in a fixed order through JsonWriter.
// Decoders parse the whole text, walk the tree with ReadObject and ReadArray, and match member
// names without regard to case. Each nested read receives the path built so far, so an error can
// name its place, and the first error ends the decoding. The rating cache also judges its own age
// against the clock.
i18n::Error readHistoryEntry(const JsonValue& v, HistoryEntry& e, std::string_view where) {
  return ReadObject(v, where, [&](std::string_view name, const JsonValue& m, std::string_view at) -> i18n::Error {
    if (EqualFold(name, "server")) return ReadString(m, e.Server, at);
    if (EqualFold(name, "timestamp")) return ReadInt(m, e.LastVisit, at);
    return nullptr;
  });
}

// Called for elements of "entries", so a bad score in the third one is reported at
// "entries[2].score". A member that is missing or null leaves the field at its default.
i18n::Error readRatingEntry(const JsonValue& v, RatingEntry& e, std::string_view where) {
  return ReadObject(v, where, [&](std::string_view name, const JsonValue& m, std::string_view at) -> i18n::Error {
    if (EqualFold(name, "server")) return ReadString(m, e.Server, at);
    if (EqualFold(name, "score")) return ReadInt(m, e.Score, at);
    return nullptr;
  });
}

// Parses text and reads it into a fresh value; out changes only on success.
template <class T, class F>
i18n::Error decode(std::string_view text, T& out, F&& read) {
  ParseResult parsed = ParseJSON(text);
  if (parsed.err) return parsed.err;
  // Reading into a fresh value keeps old contents of out from showing through where the text lacks
  // a member, and a failure halfway leaves out untouched.
  T value{};
  if (i18n::Error err = read(parsed.value, value)) return err;
  out = std::move(value);
  return nullptr;
}

// each must write exactly one value per item; the writer adds the commas. An empty vector gives
// "[]".
template <class T, class F>
void writeArray(JsonWriter& w, const std::vector<T>& items, F&& each) {
  w.BeginArray();
  for (const T& item : items) each(item);
  w.EndArray();
}

}  // namespace

bool RatingCache::Fresh(std::chrono::nanoseconds maxAge) const {
  return Fresh(maxAge, std::chrono::system_clock::now());
}

bool RatingCache::Fresh(std::chrono::nanoseconds maxAge, std::chrono::system_clock::time_point now) const {
  if (Entries.empty()) return false;
  using std::chrono::nanoseconds;
  const int64_t nowNs = std::chrono::duration_cast<nanoseconds>(now.time_since_epoch()).count();
  // Timestamps come from a file: keep the arithmetic in range whatever they hold.
  int64_t stampNs;
  // Nanoseconds in an int64 reach about 292 years either side of 1970, so a stamp of 9300000000
  // seconds overflows. A positive one then lies far in the future and counts as fresh, a negative
  // one far in the past and does not.
  if (__builtin_mul_overflow(Timestamp, int64_t{1000000000}, &stampNs)) return Timestamp > 0;
  int64_t age;
  // Overflow here means that the two times are too far apart for an int64. With a present-day
  // clock that takes a very old negative stamp, for which the comparison gives false.
  if (__builtin_sub_overflow(nowNs, stampNs, &age)) return stampNs > nowNs;
  // The limit itself is excluded: with a maxAge of 60 s and a stamp of 1000, the cache is fresh at
  // 1059 and stale at 1060. A future stamp gives a negative age, which is below any maxAge of zero
  // or more.
  return age < maxAge.count();
}

void WriteJSON(JsonWriter& w, const std::vector<std::string>& texts) {
  writeArray(w, texts, [&](const std::string& s) { w.String(s); });
}

void WriteJSON(JsonWriter& w, const HistoryEntry& e) {
  w.BeginObject().Key("server").String(e.Server).Key("timestamp").Int(e.LastVisit).EndObject();
}

void WriteJSON(JsonWriter& w, const std::vector<HistoryEntry>& list) {
  writeArray(w, list, [&](const HistoryEntry& e) { WriteJSON(w, e); });
}

void WriteJSON(JsonWriter& w, const InstanceInfo& info) {
  w.BeginObject().Key("port").Int(info.Port).Key("token").String(info.Token).EndObject();
}

void WriteJSON(JsonWriter& w, const MasterCache& cache) {
  // The chain ends with a pending key, which the array written next takes as its value. Nothing
  // else may be written in between.
  w.BeginObject().Key("timestamp").Int(cache.Timestamp).Key("servers");
  WriteJSON(w, cache.Servers);
  w.EndObject();
}

void WriteJSON(JsonWriter& w, const RatingEntry& e) {
  w.BeginObject().Key("server").String(e.Server).Key("score").Int(e.Score).EndObject();
}

void WriteJSON(JsonWriter& w, const RatingCache& cache) {
  w.BeginObject().Key("timestamp").Int(cache.Timestamp).Key("entries");
  writeArray(w, cache.Entries, [&](const RatingEntry& e) { WriteJSON(w, e); });
  w.EndObject();
}

i18n::Error DecodeFavorites(std::string_view text, std::vector<std::string>& out) {
  // The empty path makes element errors read "[2]", with no file or member name before the index.
  return decode(text, out,
                [](const JsonValue& v, std::vector<std::string>& list) { return ReadArray(v, list, "", ReadString); });
}

i18n::Error DecodeHistory(std::string_view text, std::vector<HistoryEntry>& out) {
  return decode(text, out, [](const JsonValue& v, std::vector<HistoryEntry>& list) {
    return ReadArray(v, list, "", readHistoryEntry);
  });
}

i18n::Error DecodeInstance(std::string_view text, InstanceInfo& out) {
  return decode(text, out, [](const JsonValue& v, InstanceInfo& info) {
    // With an empty outer path, at is just the member name, spelled as in the text.
    return ReadObject(v, "", [&](std::string_view name, const JsonValue& m, std::string_view at) -> i18n::Error {
      if (EqualFold(name, "port")) return ReadInt(m, info.Port, at);
      if (EqualFold(name, "token")) return ReadString(m, info.Token, at);
      return nullptr;
    });
  });
}

i18n::Error DecodeMasterCache(std::string_view text, MasterCache& out) {
  return decode(text, out, [](const JsonValue& v, MasterCache& cache) {
    return ReadObject(v, "", [&](std::string_view name, const JsonValue& m, std::string_view at) -> i18n::Error {
      if (EqualFold(name, "timestamp")) return ReadInt(m, cache.Timestamp, at);
      // A repeated "servers" replaces the earlier list instead of adding to it, and a null one
      // empties it. A null "timestamp" differs: it keeps the value read before.
      if (EqualFold(name, "servers")) return ReadArray(m, cache.Servers, at, ReadString);
      return nullptr;
    });
  });
}

i18n::Error DecodeRatingCache(std::string_view text, RatingCache& out) {
  return decode(text, out, [](const JsonValue& v, RatingCache& cache) {
    return ReadObject(v, "", [&](std::string_view name, const JsonValue& m, std::string_view at) -> i18n::Error {
      if (EqualFold(name, "timestamp")) return ReadInt(m, cache.Timestamp, at);
      // ReadArray starts each element as a fresh RatingEntry, so an element without a score gets 0
      // and not its neighbour's value.
      if (EqualFold(name, "entries")) return ReadArray(m, cache.Entries, at, readRatingEntry);
      return nullptr;
    });
  });
}

}  // namespace store
