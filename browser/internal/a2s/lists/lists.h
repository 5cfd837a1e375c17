// Small text lists over HTTP: sort ranks that pin chosen servers to the top,
// middle or end of the internet page (with a highlight colour), and ratings
// that score servers for the rating page. Both share one text format, which
// the master mirrors use too.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/config/store/records.h"
#include "internal/utils/queue/list.h"
#include "internal/utils/queue/race.h"
#include "internal/utils/stop.h"
#include "internal/utils/web/web.h"

namespace lists {

// --- Fetching and splitting --------------------------------------------------

// A fetched list text.
struct Text {
  std::string body;
  bool complete = false;  // the whole body arrived
  bool usable = false;    // there is a body to read (complete or cut short)
};

// GET under a 5-second limit with the default size limit. A body cut short
// is still usable when the status was 2xx and some of it arrived.
Text FetchText(const web::Context& ctx, std::string_view url);
// FetchText that takes complete bodies only.
std::optional<std::string> fetchTextBody(const web::Context& ctx, std::string_view url);

// The meaningful lines: split at line feeds, trimmed, without blank lines
// and without comments ("#" or "//" first), in body order.
std::vector<std::string> SplitLines(std::string_view body);

// The fields of a line, split at runs of white space.
std::vector<std::string_view> Fields(std::string_view line);

// --- Sort ranks --------------------------------------------------------------

enum class Tag { Top, Mid, End };

// The rank every entry of a tag starts from.
int64_t tagBase(Tag tag);

// One sort-rank line.
struct sortEntry {
  std::string addr;  // host:port, a public IP literal
  Tag tag = Tag::Top;
  std::string color;  // "#RRGGBB" or "#RRGGBBAA", or empty

  bool operator==(const sortEntry&) const = default;
};

// What the internet page gets per listed address.
struct SortInfo {
  int64_t Rank = 0;   // lower sorts first
  std::string Color;  // as in sortEntry

  bool operator==(const SortInfo&) const = default;
};

using SortMap = std::map<std::string, SortInfo>;

// Lines "address TAG [colour]"; others are skipped.
std::vector<sortEntry> parseSortEntries(const std::vector<std::string>& lines);
// Ranks by tag base and order; an address listed twice keeps its lowest
// rank and the first colour given for it.
SortMap buildSortInfos(const std::vector<sortEntry>& entries);

// --- Ratings -----------------------------------------------------------------

// Lines "server score". Entries that would steer queries inward are refused:
// a non-public IP literal, an invalid or local host name, a port outside
// 1..65535. None when no entry was read.
std::optional<std::vector<store::RatingEntry>> parseRatingEntries(const std::vector<std::string>& lines);
// The same rule for what a listed server's name resolved to: false when the
// name cache holds an address for it that is not a public server. A name
// the cache knows nothing of passes; it is asked nothing here.
bool resolvesPublic(std::string_view server);

// --- Racing the list URLs ----------------------------------------------------

template <class T>
using Parser = std::function<std::optional<T>(const std::vector<std::string>& lines)>;

// Races the URLs group by group: a URL wins with the first complete body
// whose lines the parser accepts. None when every URL failed or stop was
// raised.
template <class T>
std::optional<T> fetchQueued(const utils::Stop& stop, const queue::List& urls, Parser<T> parser) {
  queue::Worker<T> worker = [parser](std::stop_token ctx, const std::string& url) -> std::optional<T> {
    std::optional<std::string> body = fetchTextBody(web::Context{ctx}, url);
    if (!body) return std::nullopt;
    return parser(SplitLines(*body));
  };
  return queue::RaceQueued<T>(std::stop_token(), stop, urls, worker);
}

// The rating lists' entries, raced over urls (the rating endpoint list).
std::optional<std::vector<store::RatingEntry>> FetchRatings(const utils::Stop& stop, const queue::List& urls);
// FetchRatings over the configured rating lists.
std::optional<std::vector<store::RatingEntry>> FetchRatings(const utils::Stop& stop);

// --- The sort-rank cache -----------------------------------------------------

inline constexpr std::chrono::minutes kSortRanksLifetime{30};

// A complete map kept for 30 minutes, filled by one load at a time: callers
// that come while a load runs wait for it instead of fetching again.
class SortRankCache {
 public:
  using Clock = std::chrono::steady_clock;
  // One load: the map and whether it succeeded.
  using Loader = std::function<std::pair<SortMap, bool>(const utils::Stop& stop)>;

  explicit SortRankCache(std::function<Clock::time_point()> now = Clock::now) : now_(std::move(now)) {}

  // The stored map when younger than the lifetime; else the map of a load,
  // run on this thread or awaited. None when stop is raised while waiting.
  std::optional<SortMap> Fetch(const utils::Stop& stop, const Loader& load);

 private:
  SortMap loadSortRanks(const utils::Stop& stop, const utils::Stop& done, const Loader& load);

  std::function<Clock::time_point()> now_;
  std::mutex mu_;
  std::optional<SortMap> stored_;  // the last complete map
  Clock::time_point at_{};         // when it was stored
  bool running_ = false;           // a load is running
  utils::Stop done_;               // raised when the running load ends
};

// The sort ranks of urls (the sort-list endpoint list) and whether a list
// was read; an empty map when every URL failed.
std::pair<SortMap, bool> fetchSortRanksFromNetwork(const utils::Stop& stop, const queue::List& urls);

// The sort ranks of urls, cached for the process (a cache for each set of
// lists); none when stopped while waiting.
std::optional<SortMap> FetchSortRanks(const utils::Stop& stop, const queue::List& urls);
// FetchSortRanks over the configured sort lists.
std::optional<SortMap> FetchSortRanks(const utils::Stop& stop);

}  // namespace lists
