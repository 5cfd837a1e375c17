// The endpoint lists the browser's network sources are raced over.
#pragma once

#include "internal/utils/queue/list.h"

namespace config {

// UDP master servers (host or host:port) and web URLs of text mirrors.
queue::List DefaultMasterServers();
// URLs of sort-rank text lists.
queue::List DefaultSortUrls();
// URLs of rating text lists.
queue::List DefaultRatingUrls();
// URLs that accept a posted usage report; empty, so that no report leaves
// the machine unless a receiver is configured.
queue::List DefaultMetricsUrls();

}  // namespace config
