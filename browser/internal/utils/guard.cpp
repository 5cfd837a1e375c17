// Failure guard: logging of caught exceptions with the stack of their throw.
#include "internal/utils/guard.h"

#include <dlfcn.h>
#include <execinfo.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <thread>
#include <typeinfo>

#include "internal/i18n/i18n.h"
#include "internal/utils/stack_names.h"
#include "internal/utils/throw_trace.h"

namespace utils {
namespace {

// libstdc++'s exception_ptr is one pointer to the thrown object, the same
// pointer __cxa_throw is given; that is how a record is matched to a failure.
static_assert(sizeof(std::exception_ptr) == sizeof(void*));
void* thrownObject(const std::exception_ptr& p) {
  void* obj = nullptr;
  std::memcpy(&obj, static_cast<const void*>(&p), sizeof obj);
  return obj;
}

}  // namespace

std::string FailureText(const std::exception_ptr& failure) {
  if (!failure) return {};
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (const i18n::Error& e) {
    return e ? i18n::Message(e) : std::string("nil error");
  } catch (const std::string& s) {
    return s;
  } catch (const std::string_view& s) {
    return std::string(s);
  } catch (const char* s) {
    return s ? s : "";
  } catch (...) {
    const std::type_info* t = abi::__cxa_current_exception_type();
    return "unknown failure of type " + (t ? Demangle(t->name()) : std::string("?"));
  }
}

std::string FailureText() { return FailureText(std::current_exception()); }

std::string FailureStack() {
  const std::exception_ptr current = std::current_exception();
  const ThrowRecord& rec = LastThrow();
  if (current && thrownObject(current) == rec.object && rec.frames > 0) {
    // Start at the thrower: drop the recording hook and what it called.
    int first = 0;
    for (int i = 0; i < rec.frames; ++i) {
      Dl_info info;
      if (dladdr(rec.pc[i], &info) && info.dli_sname && std::strcmp(info.dli_sname, "__cxa_throw") == 0) {
        first = i + 1;
        break;
      }
    }
    return StackLines(rec.pc + first, rec.frames - first);
  }
  void* pc[kMaxThrowFrames];
  const int n = backtrace(pc, kMaxThrowFrames);
  return StackLines(pc + 1, n - 1);
}

void Recover() noexcept {
  if (!std::current_exception()) return;
  try {
    i18n::Logf("log_panic_recovered", FailureText(), FailureStack());
  } catch (...) {
    // the log itself failed; nothing is left to tell
  }
}

bool SafeGo(std::function<void()> fn) {
  try {
    std::thread([fn = std::move(fn)] { Safe(fn); }).detach();
    return true;
  } catch (...) {
    Recover();
    return false;
  }
}

}  // namespace utils
