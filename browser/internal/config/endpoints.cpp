// Built-in endpoint lists. The hosts are placeholders in the reserved
// example domains and documentation ranges; a distribution puts its own here.
#include "internal/config/endpoints.h"

#include <initializer_list>
#include <utility>

namespace config {

namespace {

queue::List listOf(std::initializer_list<std::pair<const char*, const char*>> entries) {
  queue::List list;
  for (const auto& [addr, group] : entries) list.add(addr, group);
  return list;
}

}  // namespace

queue::List DefaultMasterServers() {
  return listOf({
      {"master1.example.net:27010", "1"},
      {"master2.example.net:27010", "1"},
      {"192.0.2.10:27010", "2"},
      {"https://mirror.example.org/dunmark/servers.txt", "3"},
  });
}

queue::List DefaultSortUrls() {
  return listOf({
      {"https://lists.example.org/dunmark/sort.txt", "1"},
      {"https://lists.example.com/dunmark/sort.txt", "2"},
  });
}

queue::List DefaultRatingUrls() {
  return listOf({
      {"https://lists.example.org/dunmark/rating.txt", "1"},
      {"https://lists.example.com/dunmark/rating.txt", "2"},
  });
}

queue::List DefaultMetricsUrls() { return {}; }

}  // namespace config
