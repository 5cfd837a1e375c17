// The two kinds of list line, and the ranks built from sort-rank entries.
#include <charconv>

#include "internal/a2s/addr.h"
#include "internal/a2s/dns.h"
#include "internal/a2s/lists/lists.h"
#include "internal/config/endpoints.h"
#include "internal/utils/color.h"

namespace lists {
namespace {

// Turns list lines, already trimmed and without comments, into sort-rank entries and rating
// entries, dropping a line that breaks the format instead of giving up the list. Both line parsers
// split with Fields, need at least two fields and ignore surplus ones. Sort-rank entries go on to
// buildSortInfos, where their order decides the ranks, while rating entries are handed out as
// read, duplicates included. FetchRatings gives parseRatingEntries to the URL race, so a list
// without one good line loses to the next URL.
std::optional<Tag> parseTag(std::string_view field) {
  std::string up(field);
  for (char& c : up)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (up == "TOP") return Tag::Top;
  if (up == "MID") return Tag::Mid;
  if (up == "END") return Tag::End;
  return std::nullopt;
}

// A decimal integer with an optional sign, nothing else.
std::optional<int64_t> parseScore(std::string_view s) {
  // from_chars reads a minus sign but no plus, so the plus is taken off here. Without the second
  // check "+-5" would then read as -5.
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (!s.empty() && s.front() == '-') return std::nullopt;
  }
  int64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The end check refuses "5.5" and "0x10", of which from_chars would read just 5 and 0. A number
  // beyond int64_t sets ec.
  if (s.empty() || ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

// Folds s alone, so suffix must be given in lower case.
bool endsWithFold(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && a2s::lowerASCII(s.substr(s.size() - suffix.size())) == suffix;
}

// Whether a listed server may be queried: a remote list must not steer the
// browser to loopback, private or malformed destinations.
bool acceptableRatingServer(std::string_view text) {
  const auto [host, port] = a2s::ParseAddr(text, a2s::kDefaultGamePort);
  if (host.empty() || port < 1 || port > 65535) return false;
  if (a2s::IsIPLiteral(host)) return a2s::IsPublicServer(host, port);
  if (!a2s::hostIsValid(host, false)) return false;
  const std::string lower = a2s::lowerASCII(host);
  // The dot in the suffix refuses "db.localhost" but not a name like "mylocalhost".
  return lower != "localhost" && !endsWithFold(lower, ".localhost");
}

}  // namespace

bool resolvesPublic(std::string_view server) {
  const auto [host, port] = a2s::ParseAddr(server, a2s::kDefaultGamePort);
  for (const std::string& ip : a2s::CachedIPs(host))
    if (!a2s::IsPublicServer(ip, port)) return false;
  return true;
}

int64_t tagBase(Tag tag) {
  switch (tag) {
    case Tag::Top: return 0;
    case Tag::Mid: return 1000000;
    case Tag::End: return 2000000;
  }
  return 0;
}

std::vector<sortEntry> parseSortEntries(const std::vector<std::string>& lines) {
  std::vector<sortEntry> out;
  for (const std::string& line : lines) {
    const std::vector<std::string_view> f = Fields(line);
    if (f.size() < 2) continue;
    const auto [host, port] = a2s::ParseAddr(f[0], a2s::kDefaultGamePort);
    if (host.empty() || !a2s::IsPublicServer(host, port)) continue;
    const std::optional<Tag> tag = parseTag(f[1]);
    if (!tag) continue;
    out.push_back({a2s::JoinAddr(host, port), *tag, f.size() > 2 ? utils::NormalizeHexColor(f[2]) : std::string()});
  }
  return out;
}

SortMap buildSortInfos(const std::vector<sortEntry>& entries) {
  SortMap out;
  int64_t counters[3] = {0, 0, 0};
  for (const sortEntry& e : entries) {
    // The counter moves on for a repeated address too, which leaves gaps in the ranks. Tags stay
    // apart while each has at most 1000000 entries.
    const int64_t rank = tagBase(e.tag) + counters[static_cast<int>(e.tag)]++;
    auto it = out.find(e.addr);
    if (it == out.end()) {
      out.emplace(e.addr, SortInfo{rank, e.color});
    } else if (rank < it->second.Rank) {
      it->second.Rank = rank;
      if (!e.color.empty()) it->second.Color = e.color;
    } else if (it->second.Color.empty() && !e.color.empty()) {
      it->second.Color = e.color;
    }
  }
  return out;
}

std::optional<std::vector<store::RatingEntry>> parseRatingEntries(const std::vector<std::string>& lines) {
  std::vector<store::RatingEntry> out;
  for (const std::string& line : lines) {
    const std::vector<std::string_view> f = Fields(line);
    if (f.size() < 2) continue;
    const std::optional<int64_t> score = parseScore(f[1]);
    if (!score || !acceptableRatingServer(f[0])) continue;
    // The server text stays as written: no default port is added and no case is folded.
    out.push_back({std::string(f[0]), *score});
  }
  if (out.empty()) return std::nullopt;
  return out;
}

std::optional<std::vector<store::RatingEntry>> FetchRatings(const utils::Stop& stop, const queue::List& urls) {
  return fetchQueued<std::vector<store::RatingEntry>>(stop, urls, parseRatingEntries);
}

std::optional<std::vector<store::RatingEntry>> FetchRatings(const utils::Stop& stop) {
  return FetchRatings(stop, config::DefaultRatingUrls());
}

}  // namespace lists
