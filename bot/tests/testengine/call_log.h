// CallLog: every engine entry the plug-in or the game called, with its arguments as text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bot::test {

struct Call {
  std::string entry;  // slot name, e.g. "ServerPrint"
  std::string args;   // arguments as text, joined by ", "
};

std::string Fmt(const char* text);
std::string Fmt(const std::string& text);
std::string Fmt(int value);
std::string Fmt(unsigned value);
std::string Fmt(long value);
std::string Fmt(float value);
std::string Fmt(const void* pointer);
std::string Vec(const float* v);

class CallLog {
 public:
  template <class... A>
  void Record(const char* entry, const A&... args) {
    for (const std::string& m : muted_)
      if (m == entry) return;
    std::string text;
    ((text += (text.empty() ? "" : ", ") + Fmt(args)), ...);
    calls_.push_back({entry, std::move(text)});
  }
  const std::vector<Call>& All() const { return calls_; }
  size_t Mark() const { return calls_.size(); }
  std::vector<std::string> Args(std::string_view entry, size_t from = 0) const;
  int Count(std::string_view entry, size_t from = 0) const;
  std::vector<std::string> Entries(size_t from = 0) const;
  // Everything printed on the server console, joined.
  std::string ConsoleText(size_t from = 0) const;
  void Clear() { calls_.clear(); }
  // Calls of this entry are no longer recorded (bulk traces of long scenarios).
  void Mute(std::string entry) { muted_.push_back(std::move(entry)); }

 private:
  std::vector<Call> calls_;
  std::vector<std::string> muted_;
};

}  // namespace bot::test
