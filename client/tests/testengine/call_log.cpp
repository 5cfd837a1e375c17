// The record of every engine entry the library called.
#include "tests/testengine/call_log.h"

#include <gtest/gtest.h>

#include <cstdio>

// Turns engine calls into text that tests can compare. Record formats its arguments through the
// Fmt overloads and hands the joined text to Add, which checks it against the forbidden entries
// and stores it. Trap stores its own entry for slots that must not be reached. The queries scan
// the stored calls from an index taken with Mark, so a mark loses its meaning after Clear.
std::string Fmt(const char* text) { return text ? Fmt(std::string(text)) : "null"; }
std::string Fmt(const std::string& text) { return std::string("\"").append(text).append("\""); }
std::string Fmt(int value) { return std::to_string(value); }
std::string Fmt(unsigned value) { return std::to_string(value); }
std::string Fmt(long value) { return std::to_string(value); }
std::string Fmt(unsigned long value) { return std::to_string(value); }
// Keeps six significant digits, so 0.5 gives "0.5" and 1234567 gives "1.23457e+06". Floats take
// this path too.
std::string Fmt(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}
std::string Fmt(float value) { return Fmt(static_cast<double>(value)); }
// Addresses differ between runs, so only null or not null is kept.
std::string Fmt(const void* pointer) { return pointer ? "ptr" : "null"; }

std::string Vec(const float* v) {
  if (!v) return "null";
  return std::string("(").append(Fmt(v[0])).append(" ").append(Fmt(v[1])).append(" ").append(Fmt(v[2])).append(")");
}

std::string Bytes(const uint8_t* data, int size) {
  std::string text;
  char hex[4];
  for (int i = 0; data && i < size; ++i) {
    std::snprintf(hex, sizeof hex, "%02x", data[i]);
    text += hex;
  }
  return text;
}

void CCallLog::Add(std::string entry, std::string args) {
  if (!enabled) return;
  // A forbidden call fails the test but is still stored below, so the order of calls stays
  // complete.
  if (forbidden_.count(entry)) {
    ++violations_;
    ADD_FAILURE() << "the library called " << entry << "(" << args << "), which it must not call here";
  }
  calls_.push_back(CCall{std::move(entry), std::move(args)});
}

// Does not look at enabled, so a trapped slot is counted and fails the test even while recording
// is off.
void CCallLog::Trap(const char* table, int slot) {
  ++violations_;
  std::string entry = std::string("trap:") + table + "[" + std::to_string(slot) + "]";
  ADD_FAILURE() << "the library called " << table << " slot " << slot << ", which no caller may use";
  calls_.push_back(CCall{entry, ""});
}

std::vector<std::string> CCallLog::Args(std::string_view entry, size_t from) const {
  std::vector<std::string> out;
  for (size_t i = from; i < calls_.size(); ++i) {
    if (calls_[i].entry == entry) out.push_back(calls_[i].args);
  }
  return out;
}

int CCallLog::Count(std::string_view entry, size_t from) const { return static_cast<int>(Args(entry, from).size()); }

std::vector<std::string> CCallLog::Entries(size_t from) const {
  std::vector<std::string> out;
  for (size_t i = from; i < calls_.size(); ++i) out.push_back(calls_[i].entry);
  return out;
}

void CCallLog::Clear() {
  calls_.clear();
  enabled = true;
  forbidden_.clear();
  violations_ = 0;
}
