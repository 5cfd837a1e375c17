// The failure guard under which background tasks and interface callbacks
// run: an unexpected failure (any C++ exception) is logged with its stack as
// "log_panic_recovered" and the process lives on.
//
// In C++ the guard is a catch handler. A function arms it by wrapping its
// body:
//
//   try { ... } catch (...) { utils::Recover(); return {}; }
//
// Recover logs the exception being handled; outside a handler it does
// nothing. Safe and SafeGo do this for a callable; SafeValue does it for a
// callable that must still produce a result after a failure.
//
// Stack traces show where the exception was thrown: every throw in a process
// linking this package records its stack (glibc backtrace, a few
// microseconds) for the thread that threw it.
#pragma once

#include <cxxabi.h>

#include <exception>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

namespace utils {

// Only inside a catch handler: logs the failure being handled with the stack
// of its throw (or of the handler when the throw was not seen).
void Recover() noexcept;

// The failure's value as plain text: what() of a std::exception, the message
// of a thrown i18n::Error, a thrown text as it is, else a line naming the
// thrown type. Empty outside a catch handler.
std::string FailureText();
std::string FailureText(const std::exception_ptr& failure);

// The stack of the failure being handled, one frame per line, innermost first.
std::string FailureStack();

// Runs fn under the guard and returns when it has finished or failed.
template <class F>
void Safe(F&& fn) {
  try {
    std::forward<F>(fn)();
  } catch (abi::__forced_unwind&) {
    throw;  // thread cancellation must keep unwinding
  } catch (...) {
    Recover();
  }
}

// Runs fn under the guard; its result, or fallback after a failure.
template <class F, class R = std::invoke_result_t<F>>
R SafeValue(F&& fn, R fallback) {
  try {
    return std::forward<F>(fn)();
  } catch (abi::__forced_unwind&) {
    throw;
  } catch (...) {
    Recover();
    return fallback;
  }
}

// Starts fn on a new detached thread under the guard and returns at once.
// False (and the failure logged) when no thread could be started.
bool SafeGo(std::function<void()> fn);

}  // namespace utils
