// FetchURL on libcurl. Each request runs on its own easy handle inside a
// multi handle, so the caller's cancellation wakes the wait at once
// (curl_multi_wakeup) and the deadline is checked between waits.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <mutex>

#include "internal/utils/netguard.h"
#include "internal/utils/web/web.h"

namespace web {
namespace {

// Performs one HTTP request, redirects included, and returns status, body and error together.
// FetchURL checks the method, URL and headers, then drives curl until the transfer ends, the
// caller cancels or the deadline passes. Meanwhile onHeader and onBody fill a Transfer, and
// openSocket and onResolveStart put connections and name lookups to the network guard. A failure
// before the final answer's headers gives a RequestError and no body; a transfer cut short later
// keeps the status and the bytes received, with an error that IsIncompleteBody recognises.
constexpr long kMaxRedirects = 10;

// Never freed, so the references handed out stay valid while static objects are destroyed at exit.
const i18n::Error& immortal(const char* text) { return *new i18n::Error(i18n::NewError(text)); }

// A failure with the request in its text, unwrapping to the cause.
class RequestError final : public i18n::ErrorValue {
 public:
  RequestError(std::string prefix, i18n::Error cause) : prefix_(std::move(prefix)), cause_(std::move(cause)) {}
  std::string Message() const override { return prefix_ + ": " + i18n::Message(cause_); }
  std::shared_ptr<const ErrorValue> Unwrap() const override { return cause_; }

 private:
  std::string prefix_;
  i18n::Error cause_;
};

// The body that did arrive is still returned with this one. Its text is
// translated when it is made.
class incompleteBodyError final : public i18n::ErrorValue {
 public:
  incompleteBodyError(std::string msg, i18n::Error cause) : msg_(std::move(msg)), cause_(std::move(cause)) {}
  // The cause is not appended as in RequestError: where there is one, the text was already built
  // from it.
  std::string Message() const override { return msg_; }
  std::shared_ptr<const ErrorValue> Unwrap() const override { return cause_; }

 private:
  std::string msg_;
  i18n::Error cause_;
};

i18n::Error incomplete(std::string msg, i18n::Error cause = nullptr) {
  return std::make_shared<incompleteBodyError>(std::move(msg), std::move(cause));
}

void globalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Accepts visible ASCII except the separators, for methods and header names; a space, colon or
// line break here would change how the request's lines are read.
bool isToken(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7F) return false;
    if (std::string_view("\"(),/:;<=>?@[\\]{}").find(c) != std::string_view::npos) return false;
  }
  return true;
}

// CR or LF would start a new header line, and NUL would end the C string handed to curl.
bool isFieldValue(std::string_view s) {
  for (char c : s)
    if (c == '\r' || c == '\n' || c == '\0') return false;
  return true;
}

bool equalFold(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Also strips the line end, since curl passes header lines with it; the blank line that closes a
// block becomes empty.
std::string_view trimOWS(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// What one transfer collects through the callbacks.
struct Transfer {
  int64_t limit = 0;
  std::string body;   // at most limit bytes
  bool over = false;  // a byte past the limit came
  // The header block being read, and the final answer's facts once its
  // header block is complete (redirects followed and 1xx skipped).
  long blockStatus = 0;
  int64_t blockLength = -1;
  bool blockLocation = false;
  bool final = false;  // the final answer's headers are complete
  long status = 0;
  int64_t announced = -1;  // its Content-Length, -1 when none
};

// Keeps what fits and refuses the rest: with limit 10, 8 bytes held and 5 arriving, 2 are added
// and over is set. A body of exactly the limit passes. The body does not grow beyond limit, so the
// subtraction for room cannot wrap.
size_t onBody(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t len = size * n;
  const auto room = static_cast<size_t>(t->limit) - t->body.size();
  const size_t take = std::min(len, room);
  if (take > 0) {
    const size_t need = t->body.size() + take;
    if (need > t->body.capacity()) {
      // An announced length is taken at its word, up to the limit: one
      // allocation. Otherwise grow geometrically, never past the limit. A
      // fresh string gets exactly what it reserves (growing one in place may
      // double it).
      size_t want = std::max(need, t->body.capacity() + t->body.capacity() / 2);
      if (t->body.empty() && t->announced >= 0) want = std::max(need, static_cast<size_t>(t->announced));
      std::string grown;
      // need is at most limit, so the cap still leaves room for the append below.
      grown.reserve(std::min(static_cast<size_t>(t->limit), want));
      grown.append(t->body);
      t->body.swap(grown);
    }
    t->body.append(data, take);
  }
  if (take < len) {
    t->over = true;
    return 0;  // ends the transfer with CURLE_WRITE_ERROR
  }
  return len;
}

// curl calls this once per header line, for each answer in a redirect chain. A status line opens a
// block and clears its facts, and the blank line decides whether they become the final answer's.
size_t onHeader(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t len = size * n;
  std::string_view line(data, len);
  if (line.substr(0, 5) == "HTTP/") {
    t->blockStatus = 0;
    t->blockLength = -1;
    t->blockLocation = false;
    const size_t sp = line.find(' ');
    // In "HTTP/1.1 200 OK" the space is at 8 and the code at 9 to 11, so 12 bytes are enough. Text
    // that is not a number leaves code 0, and such a block is not taken as final.
    if (sp != std::string_view::npos && sp + 4 <= line.size()) {
      long code = 0;
      std::from_chars(line.data() + sp + 1, line.data() + sp + 4, code);
      t->blockStatus = code;
    }
    return len;
  }
  if (trimOWS(line).empty()) {
    // End of a header block: a 1xx or a redirect that curl follows is not
    // the final answer.
    const long s = t->blockStatus;
    const bool redirect = s == 300 || s == 301 || s == 302 || s == 303 || s == 307 || s == 308;
    // A redirect status without Location cannot be followed, so it counts as the final answer.
    const bool interim = s / 100 == 1 || (redirect && t->blockLocation);
    if (!interim && t->blockStatus != 0) {
      t->final = true;
      t->status = t->blockStatus;
      // These never carry a body, whatever length they name.
      t->announced = t->status == 204 || t->status == 304 ? -1 : t->blockLength;
    }
    return len;
  }
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return len;
  const std::string_view name = line.substr(0, colon);
  const std::string_view value = trimOWS(line.substr(colon + 1));
  if (equalFold(name, "Content-Length")) {
    int64_t v = -1;
    auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
    // The whole value must be one number: "12, 12" stops at the comma and is ignored, which leaves
    // the length unknown.
    if (ec == std::errc() && p == value.data() + value.size() && v >= 0) t->blockLength = v;
  } else if (equalFold(name, "Location") && !value.empty()) {
    t->blockLocation = true;
  }
  return len;
}

struct EasyDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct MultiDeleter {
  void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// The request line's headers: identity first, extras replacing by name.
std::pair<std::vector<std::pair<std::string, std::string>>, i18n::Error> buildHeaders(const Headers& extra) {
  std::vector<std::pair<std::string, std::string>> out = {{"User-Agent", buildUserAgent()},
                                                          {"Quivar", std::string(kVersion)}};
  for (const auto& [rawName, value] : extra) {
    if (!isToken(rawName)) return {{}, i18n::NewError("invalid header field name " + i18n::Quote(rawName))};
    if (!isFieldValue(value)) return {{}, i18n::NewError("invalid header field value for " + i18n::Quote(rawName))};
    std::string name = CanonicalHeaderKey(rawName);
    // Names are compared in canonical form. An extra replaces the default of that name in place,
    // and when extras repeat a name the last value wins.
    auto it = std::find_if(out.begin(), out.end(), [&](const auto& h) { return h.first == name; });
    if (it != out.end()) it->second = value;
    else out.emplace_back(std::move(name), value);
  }
  return {std::move(out), nullptr};
}

bool hasHeader(const std::vector<std::pair<std::string, std::string>>& hs, std::string_view name) {
  return std::any_of(hs.begin(), hs.end(), [&](const auto& h) { return h.first == name; });
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Every socket curl opens passes the network guard first.
curl_socket_t openSocket(void*, curlsocktype, curl_sockaddr* a) {
  // a holds the address about to be connected, after any lookup, so a name is judged by where it
  // leads. CURL_SOCKET_BAD makes curl give up on that address.
  if (!utils::TargetAllowed(&a->addr, a->addrlen)) return CURL_SOCKET_BAD;
  return ::socket(a->family, a->socktype | SOCK_CLOEXEC, a->protocol);
}

// Before each lookup (redirects included): a host name goes to the system's
// resolver, so the guard is asked; literals and localhost never leave curl.
int onResolveStart(void*, void*, void* easy) {
  char* url = nullptr;
  // The effective URL follows redirects, so the host is the one about to be looked up. Returning 0
  // lets the lookup go on; another value makes curl stop the request.
  if (curl_easy_getinfo(static_cast<CURL*>(easy), CURLINFO_EFFECTIVE_URL, &url) != CURLE_OK || !url) return 0;
  std::unique_ptr<CURLU, UrlDeleter> u(curl_url());
  char* host = nullptr;
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url, 0) != CURLUE_OK ||
      curl_url_get(u.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK || !host)
    return 0;
  std::string h = lower(host);
  curl_free(host);
  if (h.size() > 1 && h.front() == '[') return 0;  // an IPv6 literal
  in_addr v4{};
  if (h == "localhost" || ::inet_pton(AF_INET, h.c_str(), &v4) == 1) return 0;
  return utils::SystemNamesAllowed(h) ? 0 : 1;
}

}  // namespace

Context Context::WithTimeout(Clock::duration d) const {
  Context c = *this;
  const Clock::time_point now = Clock::now();
  // A timeout can bring the deadline closer but not push it back: with 3 s left, asking for 10 s
  // changes nothing and asking for 1 s gives 1 s.
  if (Deadline == Clock::time_point::max() || Deadline - now > d) c.Deadline = now + d;
  return c;
}

i18n::Error Context::Err() const {
  // Tested first, so a request both cancelled and late reports the cancellation.
  if (Cancel.stop_requested()) return ErrCanceled();
  if (Deadline != Clock::time_point::max() && Clock::now() >= Deadline) return ErrDeadlineExceeded();
  return nullptr;
}

const i18n::Error& ErrCanceled() {
  static const i18n::Error& e = immortal("context canceled");
  return e;
}

const i18n::Error& ErrDeadlineExceeded() {
  static const i18n::Error& e = immortal("context deadline exceeded");
  return e;
}

bool IsIncompleteBody(const i18n::Error& err) {
  // Follows the chain of causes, so an incomplete body is found under wrapping errors too; a null
  // err gives false.
  for (std::shared_ptr<const i18n::ErrorValue> e = err; e; e = e->Unwrap())
    if (dynamic_cast<const incompleteBodyError*>(e.get())) return true;
  return false;
}

// body must stay alive until this returns, as curl reads it in place. A final status outside 200
// to 299 is an error too, yet status and body are still filled in.
Response FetchURL(const Context& ctx, std::string_view method, std::string_view url,
                  std::optional<std::string_view> body, const Headers& headers, int64_t limit) {
  globalInit();
  if (limit < 1) limit = kDefaultBodyLimit;
  Response r;
  const std::string verb = method.empty() ? std::string("GET") : std::string(method);
  // verb is not empty here, so "GET" can become "Get" in the error prefix.
  const std::string where = verb.substr(0, 1) + lower(verb.substr(1)) + " " + i18n::Quote(url);
  auto fail = [&](i18n::Error cause) {
    Response out;
    out.Err = std::make_shared<RequestError>(where, std::move(cause));
    return out;
  };

  // Making the request.
  if (!isToken(verb)) return fail(i18n::NewError("invalid method " + i18n::Quote(verb)));
  std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
  if (!parsed) return fail(i18n::NewError("out of memory"));
  const std::string urlText(url);
  if (CURLUcode uc = curl_url_set(parsed.get(), CURLUPART_URL, urlText.c_str(), 0); uc != CURLUE_OK)
    return fail(i18n::NewError(std::string("invalid URL: ") + curl_url_strerror(uc)));
  {
    char* scheme = nullptr;
    curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0);
    const std::string s = scheme ? lower(scheme) : std::string();
    curl_free(scheme);
    if (s != "http" && s != "https") return fail(i18n::NewError("unsupported protocol scheme " + i18n::Quote(s)));
  }
  auto [lines, headerErr] = buildHeaders(headers);
  if (headerErr) return fail(headerErr);

  std::unique_ptr<CURL, EasyDeleter> h(curl_easy_init());
  std::unique_ptr<CURLM, MultiDeleter> m(curl_multi_init());
  if (!h || !m) return fail(i18n::NewError("out of memory"));

  curl_slist* raw = nullptr;
  for (const auto& [name, value] : lines) {
    // curl drops a header written "Name:"; "Name;" sends it empty.
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    raw = curl_slist_append(raw, line.c_str());
  }
  // No 100-continue round trip, and no form content type of curl's own.
  raw = curl_slist_append(raw, "Expect:");
  if (body && !hasHeader(lines, "Content-Type")) raw = curl_slist_append(raw, "Content-Type:");
  std::unique_ptr<curl_slist, SlistDeleter> slist(raw);

  Transfer t;
  t.limit = limit;
  char errbuf[CURL_ERROR_SIZE] = "";
  CURL* e = h.get();
  curl_easy_setopt(e, CURLOPT_CURLU, parsed.get());
  // Keeps curl from using signals, which act on the whole process, for timeouts in a threaded
  // program.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, slist.get());
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(e, CURLOPT_OPENSOCKETFUNCTION, openSocket);
  curl_easy_setopt(e, CURLOPT_RESOLVER_START_FUNCTION, onResolveStart);
  curl_easy_setopt(e, CURLOPT_RESOLVER_START_DATA, e);
  if (body) {
    // Giving the size lets the body hold zero bytes; without it curl would measure with strlen.
    // POSTFIELDS keeps the pointer and copies nothing.
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, body->data());
    // POSTFIELDS has made this a POST; for PUT and the like just the name is replaced.
    if (verb != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, verb.c_str());
  } else if (verb == "HEAD") {
    // NOBODY tells curl to expect headers alone; a HEAD set as a custom request would wait for the
    // announced body.
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else if (verb == "GET") {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, verb.c_str());
  }

  if (curl_multi_add_handle(m.get(), e) != CURLM_OK) return fail(i18n::NewError("cannot start the transfer"));
  CURLcode rc = CURLE_OK;
  i18n::Error stopped;
  {
    // If cancellation has already come, the callback below runs at once during construction, and
    // the wake-up makes the next curl_multi_poll return early.
    CURLM* multi = m.get();
    // Destroyed before the multi handle: it waits for a wake-up in progress.
    std::stop_callback wake(ctx.Cancel, [multi] { curl_multi_wakeup(multi); });
    for (;;) {
      int running = 0;
      if (CURLMcode mc = curl_multi_perform(multi, &running); mc != CURLM_OK) {
        curl_multi_remove_handle(multi, e);
        return fail(i18n::NewError(curl_multi_strerror(mc)));
      }
      // Completion is looked at before ctx, so a transfer that finishes in this round is reported
      // by its own result even if the deadline has just passed.
      if (running == 0) {
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left))
          if (msg->msg == CURLMSG_DONE && msg->easy_handle == e) rc = msg->data.result;
        break;
      }
      if ((stopped = ctx.Err())) break;
      int waitMs = 1000;
      if (ctx.Deadline != Clock::time_point::max()) {
        // Rounded up, as 0.4 ms cut down to 0 would make the loop spin until the deadline; one
        // already past clamps to 0.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(ctx.Deadline - Clock::now()).count();
        waitMs = static_cast<int>(std::clamp<int64_t>(left, 0, waitMs));
      }
      curl_multi_poll(multi, nullptr, 0, waitMs, nullptr);
      if ((stopped = ctx.Err())) break;
    }
    curl_multi_remove_handle(multi, e);
  }

  const std::string curlText = errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(rc));
  if (stopped) {
    // Without the final headers there is no status to give back, so this is a failed request
    // rather than a cut body.
    if (!t.final) return fail(stopped);
    r.Body = std::move(t.body);
    r.Status = t.status;
    r.Err = incomplete(i18n::Sprintf("err_incomplete_read", stopped), stopped);
    return r;
  }
  // A write error with over set came from onBody refusing bytes past the limit; it is handled
  // below as a body too large.
  if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && t.over)) {
    if (!t.final) return fail(i18n::NewError(curlText));
    r.Body = std::move(t.body);
    r.Status = t.status;
    // With 100 bytes announced and 40 received the message can name both numbers; other breaks
    // carry curl's text as cause.
    if (rc == CURLE_PARTIAL_FILE && t.announced >= 0 && static_cast<int64_t>(r.Body.size()) < t.announced) {
      r.Err = incomplete(i18n::Sprintf("err_body_truncated", static_cast<int64_t>(r.Body.size()), t.announced));
    } else {
      const i18n::Error cause = i18n::NewError(curlText);
      r.Err = incomplete(i18n::Sprintf("err_incomplete_read", cause), cause);
    }
    return r;
  }
  r.Body = std::move(t.body);
  r.Status = t.status;
  // Size errors come before the status check, so a cut 404 answer reports the cut.
  if (t.over) {
    r.Err = incomplete(i18n::Sprintf("err_body_too_large", limit));
    return r;
  }
  // HEAD names the length a GET would have but sends no body, so it is left out.
  if (verb != "HEAD" && t.announced >= 0 && static_cast<int64_t>(r.Body.size()) < t.announced) {
    r.Err = incomplete(i18n::Sprintf("err_body_truncated", static_cast<int64_t>(r.Body.size()), t.announced));
    return r;
  }
  if (r.Status < 200 || r.Status > 299) r.Err = i18n::Errorf("err_unexpected_status", r.Status);
  return r;
}

}  // namespace web
