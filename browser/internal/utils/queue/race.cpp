// Task start and failure guard of the racing workers.
#include "internal/utils/queue/race.h"

#include <exception>
#include <system_error>
#include <thread>

namespace queue::detail {

// TODO(utils): run fn through utils::Recover once that guard exists, so a
// fault is logged with its stack like every other task's.
bool RunGuarded(const std::function<void()>& fn) {
  try {
    fn();
    return true;
  } catch (const std::exception& e) {
    i18n::Logf("log_panic_recovered", e.what(), "(no stack)");
  } catch (...) {
    i18n::Logf("log_panic_recovered", "unknown failure", "(no stack)");
  }
  return false;
}

bool StartTask(std::function<void()> fn) {
  try {
    std::thread(std::move(fn)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace queue::detail
