// The formatter's entry points over a va_list.
#include "support/printf.h"

#include "support/printf_engine.h"

namespace tstd::Printf {
namespace {

// Wraps a va_list as the argument source that the interpreter in printf_engine.h draws from, with
// one method per argument type. The variadic entry opens the list and passes it to vformat, which
// reads from a copy of its own.
struct VaArgs {
  va_list ap;

  // Char and short arguments arrive promoted to int; run narrows them afterwards.
  int next_int() { return va_arg(ap, int); }
  unsigned next_uint() { return va_arg(ap, unsigned); }
  // "l" follows the platform's long.
  int64_t next_long() { return va_arg(ap, long); }
  uint64_t next_ulong() { return va_arg(ap, unsigned long); }
  int64_t next_i64() { return va_arg(ap, long long); }
  uint64_t next_u64() { return va_arg(ap, unsigned long long); }
  double next_double() { return va_arg(ap, double); }
  const void* next_pointer() { return va_arg(ap, const void*); }
  const char* next_string() { return va_arg(ap, const char*); }
};

}  // namespace

int32_t vformat(char* buffer, size_t size, const char* format, va_list args) {
  VaArgs source;
  // A va_list may be an array type, which plain assignment cannot copy. The caller still has to
  // end its own list.
  va_copy(source.ap, args);
  int32_t n = detail::format_into(buffer, size, format, source);
  va_end(source.ap);
  return n;
}

int32_t format(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int32_t n = vformat(buffer, size, format, args);
  va_end(args);
  return n;
}

}  // namespace tstd::Printf
