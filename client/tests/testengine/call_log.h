// The record of every engine entry the library called, with its arguments.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct CCall {
  std::string entry;  // e.g. "registerCvar", "renderApi.errorBox"
  std::string args;   // the arguments as text, joined by ", "
};

// Argument formatting: texts quoted, vectors as "(x y z)", pointers as ptr/null.
std::string Fmt(const char* text);
std::string Fmt(const std::string& text);
std::string Fmt(int value);
std::string Fmt(unsigned value);
std::string Fmt(long value);
std::string Fmt(unsigned long value);
std::string Fmt(float value);
std::string Fmt(double value);
std::string Fmt(const void* pointer);
std::string Vec(const float* v);                   // three floats
std::string Bytes(const uint8_t* data, int size);  // hex

class CCallLog {
 public:
  template <class... Args>
  void Record(const char* entry, const Args&... args) {
    if (!enabled) return;
    std::string text;
    ((text += (text.empty() ? "" : ", ") + Fmt(args)), ...);
    Add(entry, std::move(text));
  }
  void Add(std::string entry, std::string args);

  // An entry the library must not reach; any call fails the running test.
  void Trap(const char* table, int slot);
  void Forbid(const std::string& entry) { forbidden_.insert(entry); }
  void Allow(const std::string& entry) { forbidden_.erase(entry); }

  const std::vector<CCall>& All() const { return calls_; }
  size_t Mark() const { return calls_.size(); }
  // Arguments of every call of one entry, in call order, from a mark on.
  std::vector<std::string> Args(std::string_view entry, size_t from = 0) const;
  int Count(std::string_view entry, size_t from = 0) const;
  // Entry names in call order, from a mark on.
  std::vector<std::string> Entries(size_t from = 0) const;
  int Violations() const { return violations_; }
  void Clear();

  bool enabled = true;  // off: nothing is recorded (and nothing allocated)

 private:
  std::vector<CCall> calls_;
  std::set<std::string> forbidden_;
  int violations_ = 0;
};
