// The request's JSON form, the token and the activation message.
#include <sys/random.h>

#include <cerrno>
#include <cstdint>

#include "internal/app/instance/instance.h"
#include "internal/config/store/json_reader.h"
#include "internal/config/store/json_writer.h"

namespace instance {

// Builds and reads the text that a second start sends to the running instance, with no state kept
// between calls. activateMessage puts the token line first and appends what EncodeRequest makes of
// a non-empty request. readActivation takes that apart again: it splits at the line feed, and
// DecodeRequest sees the body only after constantTimeEqual has accepted the first line.
std::optional<std::string> EncodeRequest(const Request& r) {
  store::JsonWriter w(store::JsonWriter::Layout::Compact);
  w.BeginObject();
  if (!r.Connect.empty()) w.Key("connect").String(r.Connect);
  if (!r.Password.empty()) w.Key("password").String(r.Password);
  if (r.Direct) w.Key("direct").Bool(true);
  if (r.Open) w.Key("open").Bool(true);
  w.EndObject();
  store::JsonWriter::Result res = w.Finish();
  if (res.err) return std::nullopt;
  return std::move(res.text);
}

bool DecodeRequest(std::string_view text, Request& out) {
  store::ParseResult parsed = store::ParseJSON(text);
  if (parsed.err) return false;
  const store::JsonValue& v = parsed.value;
  // Null passes here and gives an empty request; arrays, strings, numbers and booleans are
  // refused.
  if (!v.IsNull() && v.kind != store::JsonValue::Kind::Object) return false;
  // Filled aside so that a late failure, as in {"connect":"a","direct":"yes"}, leaves out as it
  // was.
  Request r;
  i18n::Error err = store::ReadObject(
      v, "", [&](std::string_view name, const store::JsonValue& val, std::string_view where) -> i18n::Error {
        if (store::EqualFold(name, "connect")) return store::ReadString(val, r.Connect, where);
        if (store::EqualFold(name, "password")) return store::ReadString(val, r.Password, where);
        if (store::EqualFold(name, "direct")) return store::ReadBool(val, r.Direct, where);
        if (store::EqualFold(name, "open")) return store::ReadBool(val, r.Open, where);
        return nullptr;
      });
  if (err) return false;
  out = std::move(r);
  return true;
}

std::string newToken() {
  unsigned char raw[16];
  size_t got = 0;
  // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so each round asks
  // only for what is left.
  while (got < sizeof raw) {
    ssize_t n = ::getrandom(raw + got, sizeof raw - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return {};
    }
    got += static_cast<size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(32);
  for (unsigned char b : raw) {
    // High half first: 0xA7 becomes "a7".
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
  return out;
}

std::optional<std::string> activateMessage(std::string_view token, const Request& r) {
  std::string msg = "ACTIVATE ";
  msg.append(token);
  if (!r.Empty()) {
    std::optional<std::string> body = EncodeRequest(r);
    if (!body) return std::nullopt;
    msg.push_back('\n');
    msg.append(*body);
  }
  return msg;
}

std::optional<Request> readActivation(std::string_view message, std::string_view expected) {
  std::string_view first = message, rest;
  // Without a line feed the whole message is the first line and rest stays empty.
  if (size_t lf = message.find('\n'); lf != std::string_view::npos) {
    first = message.substr(0, lf);
    rest = message.substr(lf + 1);
  }
  if (!constantTimeEqual(first, expected)) return std::nullopt;
  Request r;
  // A body cut at kMaxMessage has lost its closing brace and ends up here too; the activation
  // itself still counts.
  if (!rest.empty() && !DecodeRequest(rest, r)) r = Request{};
  return r;
}

bool constantTimeEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // volatile keeps the compiler from ending the loop at the first difference.
  volatile uint8_t diff = 0;
  // Differences gather by OR, so a later equal pair can't clear an earlier one: 'c' against 'd'
  // leaves 0x07 set.
  for (size_t i = 0; i < a.size(); ++i)
    diff = static_cast<uint8_t>(diff | (static_cast<uint8_t>(a[i]) ^ static_cast<uint8_t>(b[i])));
  return diff == 0;
}

}  // namespace instance
