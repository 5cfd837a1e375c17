// Link recognition and parsing.
#include "internal/link/link.h"

#include <optional>

#include "internal/a2s/addr.h"
#include "internal/utils/text.h"

namespace serverlink {
namespace {

// Turns the text of a server link into an address and a password, or into a single refusal that
// does not tell which step failed. Parse trims the text, drops the scheme, splits off the query,
// lets cutHost divide the rest into host and path, and hands the host to a2s for normalising.
// Decoding comes after the splitting, so an escaped "/" or "&" stays part of the password, and
// safeLinkPassword judges the decoded text last. Is and Find use the same scheme test as Parse, so
// an argument that Find picks out passes Parse's first check.
constexpr std::string_view kScheme = "vtr://";
constexpr std::string_view kConnect = "connect/";

// lowerPrefix must already be in lower case: only text is folded, and only A to Z, so the locale
// plays no part.
bool startsWithFold(std::string_view text, std::string_view lowerPrefix) {
  if (text.size() < lowerPrefix.size()) return false;
  for (size_t i = 0; i < lowerPrefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lowerPrefix[i]) return false;
  }
  return true;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent escapes decoded; in a query "+" also stands for a space. None for
// a "%" without two hexadecimal digits.
std::optional<std::string> unescape(std::string_view text, bool query) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      // Both digits must exist before they are read: in "ab%4" i is 2 and the size 4, so 4 >= 4
      // refuses it.
      if (i + 2 >= text.size()) return std::nullopt;
      const int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else if (query && c == '+') {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// The first value of "password" in a URL query (empty when none), or none
// when the query is malformed.
std::optional<std::string> queryPassword(std::string_view query) {
  // This sees the raw query, so a ";" in any pair refuses the link, while "%3B" gets past here and
  // is caught by safePassword once it is decoded into the password.
  if (query.find(';') != std::string_view::npos) return std::nullopt;
  std::optional<std::string> first;
  while (!query.empty()) {
    const size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty()) continue;
    const size_t eq = pair.find('=');
    auto key = unescape(pair.substr(0, eq), true);
    auto value = unescape(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1), true);
    if (!key || !value) return std::nullopt;
    // An empty first value still counts as the first: "password=&password=x" gives the empty text,
    // and Parse then keeps the password of the path.
    if (*key == "password" && !first) first = std::move(*value);
  }
  return first.value_or(std::string());
}

}  // namespace

const i18n::Error& ErrBadLink() {
  static const i18n::Error err = i18n::KeyError("err_link_bad");
  return err;
}

bool Is(std::string_view text) { return startsWithFold(utils::TrimSpace(text), kScheme); }

std::pair<std::string, std::vector<std::string>> Find(const std::vector<std::string>& args) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (!Is(args[i])) continue;
    std::vector<std::string> rest(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(i));
    rest.insert(rest.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
    // The link is returned as it was given, outer white space included; Parse trims it again.
    return {args[i], std::move(rest)};
  }
  return {std::string(), args};
}

HostCut cutHost(std::string_view body) {
  size_t from = 0;
  if (!body.empty() && body.front() == '[') {
    const size_t close = body.find(']');
    if (close != std::string_view::npos) from = close;
  }
  const size_t slash = body.find('/', from);
  if (slash == std::string_view::npos) return {body, {}, false};
  return {body.substr(0, slash), body.substr(slash + 1), true};
}

bool safePassword(std::string_view password) {
  if (password.empty()) return true;
  if (password.front() == '+' || password.front() == '-') return false;
  for (char ch : password) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and fail the test against
    // 0x20 without this cast.
    const auto c = static_cast<unsigned char>(ch);
    if (c == ';' || c == '"' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

bool safeLinkPassword(std::string_view password) {
  if (!safePassword(password)) return false;
  for (size_t i = password.find(' '); i != std::string_view::npos; i = password.find(' ', i + 1))
    if (i + 1 < password.size() && (password[i + 1] == '+' || password[i + 1] == '-')) return false;
  return true;
}

std::pair<Server, i18n::Error> Parse(std::string_view text) {
  const std::pair<Server, i18n::Error> bad{Server{}, ErrBadLink()};
  text = utils::TrimSpace(text);
  if (!startsWithFold(text, kScheme)) return bad;
  std::string_view rest = text.substr(kScheme.size());
  if (startsWithFold(rest, kConnect)) rest.remove_prefix(kConnect.size());

  std::string_view body = rest, query;
  if (const size_t q = rest.find('?'); q != std::string_view::npos) {
    body = rest.substr(0, q);
    query = rest.substr(q + 1);
  }
  // Only one slash goes: "h/pw/" gives the path "pw", but "h/pw//" gives "pw/".
  if (!body.empty() && body.back() == '/') body.remove_suffix(1);

  const HostCut cut = cutHost(body);
  auto [address, err] = a2s::NormalizeAddressSyntax(cut.host);
  if (err) return bad;

  Server server{std::move(address), {}};
  if (!cut.path.empty()) {
    auto pw = unescape(cut.path, false);
    if (!pw) return bad;
    server.password = std::move(*pw);
  }
  if (!query.empty()) {
    auto pw = queryPassword(query);
    if (!pw) return bad;
    if (!pw->empty()) server.password = std::move(*pw);
  }
  if (!safeLinkPassword(server.password)) return bad;
  return {std::move(server), nullptr};
}

}  // namespace serverlink
