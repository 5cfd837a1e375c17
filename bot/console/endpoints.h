// The built-in outside endpoints: the connectivity check's host and the graph database presets.
#pragma once

namespace bot::endpoints {

// Any well-known host answering HTTPS, written host:port.
inline constexpr const char* kConnectivityHost = "one.one.one.one:443";

inline constexpr const char* kGraphGithubDownload = "https://github.com/trevin-bot/graphs/raw/main";
inline constexpr const char* kGraphRussiaDownload = "https://graphs.trevin-bot.ru/download";
inline constexpr const char* kGraphWorkersUpload = "https://graphs.trevin-bot.workers.dev";
inline constexpr const char* kGraphRussiaWorker = "https://graphs.trevin-bot.ru";
inline constexpr const char* kGraphLegacyBase = "http://graphs.trevin-bot.net";
inline constexpr const char* kGraphLegacyUpload = "http://graphs.trevin-bot.net/upload";

}  // namespace bot::endpoints
