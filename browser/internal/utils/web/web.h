// Every HTTP request of the browser: identity headers, a bounded body, and a
// clear line between a complete answer and a cut or failed one; plus the
// operating-system description for the identity and the usage reports.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "internal/i18n/i18n.h"
#include "internal/utils/queue/list.h"

namespace web {

using Clock = std::chrono::steady_clock;

// What bounds one operation: a cancellation and a deadline. The default one
// is never cancelled and has no deadline.
struct Context {
  std::stop_token Cancel;                                 // stops the work when stop is requested
  Clock::time_point Deadline = Clock::time_point::max();  // none when max

  // The same context with the deadline moved to now + d when that is sooner.
  Context WithTimeout(Clock::duration d) const;
  // ErrCanceled or ErrDeadlineExceeded once the context is over, else null.
  i18n::Error Err() const;
};

// The context failures, recognised with i18n::Is.
const i18n::Error& ErrCanceled();
const i18n::Error& ErrDeadlineExceeded();

// The body limit used when a caller gives one below 1: 5 MiB.
inline constexpr int64_t kDefaultBodyLimit = 5 * 1024 * 1024;

// The product token of the identity headers.
inline constexpr std::string_view kVersion = "0.1.7r";

// Extra request headers, in order; names are sent in canonical form.
using Headers = std::vector<std::pair<std::string, std::string>>;

struct Response {
  std::string Body;  // what arrived (at most the limit)
  long Status = 0;   // the final HTTP status; 0 when no answer came
  i18n::Error Err;   // null for a complete answer with a 2xx status
};

// One request. body, when given, is sent; headers replace the identity
// headers of the same name. Only http and https are followed, also on
// redirects; TLS peers are verified. The context is the only time limit.
Response FetchURL(const Context& ctx, std::string_view method, std::string_view url,
                  std::optional<std::string_view> body, const Headers& headers, int64_t limit);

// True when err (or a cause it wraps) marks a body cut short: the transfer
// broke, the body passed the limit, or fewer bytes came than announced. The
// part that arrived is in the Response.
bool IsIncompleteBody(const i18n::Error& err);

// Name in canonical form: first letter and every letter after a hyphen upper
// case, the rest lower case.
std::string CanonicalHeaderKey(std::string_view name);

// Collects the operating-system description once per process; later calls
// do nothing. Requests on any thread see either no description or all of it.
void InitOSInfo();

// "Quivar/0.1.7r", with " (os; platform; version)" once a description is stored.
std::string buildUserAgent();

// --- Usage reports -----------------------------------------------------------

using ReportValue = std::variant<std::string, int64_t, double, bool>;
// Members are written in key order.
using Report = std::map<std::string, ReportValue>;

// The report as compact JSON, or none when it cannot be encoded (a number
// JSON cannot hold).
std::optional<std::string> EncodeReport(const Report& report);

// The report sent when a game is launched to connect to a server.
Report ConnectReport(bool alive, bool isFavorite, int64_t ping, std::string_view server);

// Posts the report to the first endpoint of urls that takes it, groups raced
// in order; blocks until one accepted it or all failed, so run it on a
// background task. Nothing is reported back.
void SendMetrics(const Report& report, const queue::List& urls);
// SendMetrics to the configured report endpoints (none by default).
void SendMetrics(const Report& report);

}  // namespace web
