// Usage reports: compact JSON posted to the first report endpoint that
// takes it.
#include <chrono>

#include "internal/config/endpoints.h"
#include "internal/config/store/json_writer.h"
#include "internal/utils/queue/race.h"
#include "internal/utils/scrub.h"
#include "internal/utils/web/web.h"

namespace web {

// Encodes a report as a JSON object and posts the same bytes to a list of endpoints until one
// accepts them. SendMetrics encodes first and starts the race only when there is a body; the
// outcome of the race is dropped. Scrub runs at the end either way, also when encoding failed and
// nothing was sent.
std::optional<std::string> EncodeReport(const Report& report) {
  store::JsonWriter w(store::JsonWriter::Layout::Compact);
  w.BeginObject();
  for (const auto& [key, value] : report) {
    w.Key(key);
    std::visit(
        [&](const auto& v) {
          using V = std::decay_t<decltype(v)>;
          // V is the exact alternative held, so an int64_t is never written as a double; bool is
          // the one type left for the last branch.
          if constexpr (std::is_same_v<V, std::string>) w.String(v);
          else if constexpr (std::is_same_v<V, int64_t>) w.Int(v);
          else if constexpr (std::is_same_v<V, double>) w.Double(v);
          else w.Bool(v);
        },
        value);
  }
  w.EndObject();
  store::JsonWriter::Result r = w.Finish();
  if (r.err) return std::nullopt;
  return std::move(r.text);
}

Report ConnectReport(bool alive, bool isFavorite, int64_t ping, std::string_view server) {
  // The server needs an explicit std::string because a string_view does not convert implicitly to
  // any alternative of ReportValue.
  return Report{{"alive", alive}, {"isfavorite", isFavorite}, {"ping", ping}, {"server", std::string(server)}};
}

void SendMetrics(const Report& report, const queue::List& urls) {
  if (std::optional<std::string> body = EncodeReport(report)) {
    // The workers may outlive this call (losers still winding down), so
    // they own their copy of the body.
    auto shared = std::make_shared<const std::string>(std::move(*body));
    queue::Worker<bool> post = [shared](std::stop_token ctx, const std::string& url) -> std::optional<bool> {
      // The five seconds start when a worker takes up its address, so they bound one attempt and
      // not the whole race. The race's own stop token stays in force beside them.
      const Context c = Context{ctx}.WithTimeout(std::chrono::seconds(5));
      Response r = FetchURL(c, "POST", url, std::string_view(*shared), {{"Content-Type", "application/json"}}, 0);
      // An empty result marks this endpoint as failed and lets the race go on; a status outside
      // 2xx also sets Err.
      if (r.Err) return std::nullopt;
      return true;
    };
    queue::RaceQueued<bool>(std::stop_token(), nullptr, urls, post);
  }
  utils::Scrub();
}

void SendMetrics(const Report& report) { SendMetrics(report, config::DefaultMetricsUrls()); }

}  // namespace web
