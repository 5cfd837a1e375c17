// Error values: plain, key-based and formatted. Formatted errors keep their
// key and arguments, so the message is translated when it is read.
#include <utility>
#include <vector>

#include "internal/i18n/i18n.h"

namespace i18n {
namespace {

// Implements shared error values whose text is produced on request: one kind returns a stored
// string, the other two go through the translation lookup at each read. A formatted error also
// links to a cause, and following those links is how an error is matched against a target.
class PlainError final : public ErrorValue {
 public:
  explicit PlainError(std::string message) : message_(std::move(message)) {}
  std::string Message() const override { return message_; }

 private:
  std::string message_;
};

class KeyErrorValue final : public ErrorValue {
 public:
  explicit KeyErrorValue(std::string key) : key_(std::move(key)) {}
  std::string Message() const override { return L(key_); }

 private:
  std::string key_;
};

class FormattedError final : public ErrorValue {
 public:
  FormattedError(std::string key, std::vector<Arg> args, Error cause)
      : key_(std::move(key)), args_(std::move(args)), cause_(std::move(cause)) {}
  std::string Message() const override { return SprintfArgs(key_, args_); }
  Error Unwrap() const override { return cause_; }

 private:
  std::string key_;
  std::vector<Arg> args_;
  Error cause_;  // the first error argument; null when there was none
};

}  // namespace

Error NewError(std::string message) { return std::make_shared<PlainError>(std::move(message)); }

Error KeyError(std::string key) { return std::make_shared<KeyErrorValue>(std::move(key)); }

bool Is(const Error& err, const Error& target) {
  // A null target matches only a null error.
  if (!target) return !err;
  for (Error e = err; e; e = e->Unwrap()) {
    // Compares identity, not text: two errors with the same message are still different.
    if (e == target) return true;
  }
  return false;
}

std::string Message(const Error& err) { return err ? err->Message() : std::string(); }

Error ErrorfArgs(std::string_view key, std::span<const Arg> args) {
  Error cause;
  for (const Arg& a : args) {
    // Null error arguments are skipped, so a later non-null one can still become the cause.
    if (const Error* e = std::get_if<Error>(&a.value()); e && *e) {
      cause = *e;
      break;
    }
  }
  // The span does not own its arguments, so they are copied to outlive this call.
  return std::make_shared<FormattedError>(std::string(key), std::vector<Arg>(args.begin(), args.end()),
                                          std::move(cause));
}

}  // namespace i18n
