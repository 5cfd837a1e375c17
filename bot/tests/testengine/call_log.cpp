// The call record's formatting and queries.
#include "tests/testengine/call_log.h"

#include <cstdio>

namespace bot::test {

// Built by appending: GCC 12 at -O3 misreads `"\"" + std::string(...)` as an overlapping copy (-Wrestrict).
namespace {
// Turns engine call arguments into text and answers questions about the recorded calls.
// CallLog::Record picks a Fmt overload by argument type and joins the results, so tests compare
// plain strings. The queries scan from an index, normally one taken earlier with Mark, to leave
// out older calls.
std::string Quoted(std::string_view text) {
  std::string out(1, '"');
  out.append(text);
  out.push_back('"');
  return out;
}
}  // namespace
// Null stays unquoted, which tells it apart from the text "null".
std::string Fmt(const char* text) { return text == nullptr ? "null" : Quoted(text); }
std::string Fmt(const std::string& text) { return Quoted(text); }
std::string Fmt(int value) { return std::to_string(value); }
std::string Fmt(unsigned value) { return std::to_string(value); }
std::string Fmt(long value) { return std::to_string(value); }
std::string Fmt(float value) {
  char buffer[32];
  // Six significant digits: 0.1f reads 0.1, while 1234567 reads 1.23457e+06.
  std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
  return buffer;
}
// Addresses differ between runs, so only null or not is recorded.
std::string Fmt(const void* pointer) { return pointer == nullptr ? "null" : "ptr"; }
std::string Vec(const float* v) {
  if (v == nullptr) return "null";
  std::string out(1, '(');
  for (int i = 0; i < 3; ++i) {
    if (i > 0) out.push_back(' ');
    out.append(Fmt(v[i]));
  }
  out.push_back(')');
  return out;
}

std::vector<std::string> CallLog::Args(std::string_view entry, size_t from) const {
  std::vector<std::string> out;
  for (size_t i = from; i < calls_.size(); ++i)
    if (calls_[i].entry == entry) out.push_back(calls_[i].args);
  return out;
}

int CallLog::Count(std::string_view entry, size_t from) const { return static_cast<int>(Args(entry, from).size()); }

std::vector<std::string> CallLog::Entries(size_t from) const {
  std::vector<std::string> out;
  for (size_t i = from; i < calls_.size(); ++i) out.push_back(calls_[i].entry);
  return out;
}

std::string CallLog::ConsoleText(size_t from) const {
  std::string text;
  for (size_t i = from; i < calls_.size(); ++i) {
    if (calls_[i].entry != "ServerPrint") continue;
    const std::string& a = calls_[i].args;
    // Drops the outer quotes that Quoted added; inner quotes were never escaped, so the printed
    // text comes back unchanged.
    text += a.size() >= 2 ? a.substr(1, a.size() - 2) : a;
  }
  return text;
}

}  // namespace bot::test
