// Message translation: every text the browser shows or logs is a key,
// resolved in the current language at the moment of use.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace i18n {

// An error value; a null Error means "no error". The message is produced
// when it is read, so key-based errors follow the language current then.
class ErrorValue {
 public:
  virtual ~ErrorValue() = default;
  virtual std::string Message() const = 0;
  // The cause this error wraps, or null.
  virtual std::shared_ptr<const ErrorValue> Unwrap() const { return nullptr; }
};
using Error = std::shared_ptr<const ErrorValue>;

// A plain error with a fixed message.
Error NewError(std::string message);
// An error whose message is the key's text, looked up each time it is read.
Error KeyError(std::string key);
// True when err, or any cause reached by Unwrap, is the very object target.
bool Is(const Error& err, const Error& target);
// The message of err; empty for no error.
std::string Message(const Error& err);

// One typed formatting argument. Texts from translation files are never
// handed to a C varargs formatter: the formatter reads these instead.
class Arg {
 public:
  using Value = std::variant<std::string, int64_t, uint64_t, double, bool, Error>;
  Arg(const char* s) : v_(std::string(s ? s : "")) {}
  Arg(std::string_view s) : v_(std::string(s)) {}
  Arg(const std::string& s) : v_(s) {}
  Arg(std::string&& s) : v_(std::move(s)) {}
  Arg(bool b) : v_(b) {}
  Arg(double d) : v_(d) {}
  Arg(float f) : v_(static_cast<double>(f)) {}
  Arg(Error e) : v_(std::move(e)) {}
  template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
  Arg(T n) {
    if constexpr (std::is_signed_v<T>) v_ = static_cast<int64_t>(n);
    else v_ = static_cast<uint64_t>(n);
  }
  const Value& value() const { return v_; }

 private:
  Value v_;
};

// Formats with %s %d %v %q and %%; a placeholder without a matching
// argument, or an argument of the wrong kind, prints a visible marker.
std::string Format(std::string_view format, std::span<const Arg> args);
// s in double quotes, with backslash escapes for quotes, backslashes,
// control and other unprintable characters and invalid UTF-8 (what %q prints).
std::string Quote(std::string_view s);

// The key's text in the current language, through the fallback chain;
// the key itself when no language has it.
std::string L(std::string_view key);

// L(key), used as a format when at least one argument is given.
std::string SprintfArgs(std::string_view key, std::span<const Arg> args);
template <class... A>
std::string Sprintf(std::string_view key, A&&... args) {
  const Arg list[] = {Arg(std::forward<A>(args))..., Arg("")};
  return SprintfArgs(key, std::span<const Arg>(list, sizeof...(A)));
}

// An error with the Sprintf message; wraps the first Error argument.
Error ErrorfArgs(std::string_view key, std::span<const Arg> args);
template <class... A>
Error Errorf(std::string_view key, A&&... args) {
  const Arg list[] = {Arg(std::forward<A>(args))..., Arg("")};
  return ErrorfArgs(key, std::span<const Arg>(list, sizeof...(A)));
}

// The process log: one line to standard error, "YYYY/MM/DD HH:MM:SS "
// (local time) followed by the text. Logf logs Sprintf(key, args...).
void LogLine(std::string_view text);
template <class... A>
void Logf(std::string_view key, A&&... args) {
  LogLine(Sprintf(key, std::forward<A>(args)...));
}

void SetLanguage(std::string_view text);
std::string Lang();
std::string Base(std::string_view code);
std::string NormalizeLang(std::string_view text);
std::string LanguageCode(std::string_view text);
std::string LanguageName(std::string_view text);
std::vector<std::string> LanguageNames();
std::vector<std::string> Languages();
std::map<std::string, std::string> ToolkitStrings(std::string_view code);
void LoadUserTranslations(const std::string& folder);
void LogUserLoadProblems();
// The system language code, detected from the locale.
std::string SystemLang();

// A time in a layout that spells the reference moment 2 January 2006,
// 15:04:05: 02 day, 01 month, 2006 year, 15 hour (24-hour clock), 04 minute,
// 05 second, each zero-padded; every other character is copied. The layout
// is normally L("format_datetime").
std::string FormatDateTime(std::string_view layout, const std::tm& local);
// The same for a moment, shown in local time.
std::string FormatDateTime(std::string_view layout, std::chrono::system_clock::time_point when);

}  // namespace i18n
