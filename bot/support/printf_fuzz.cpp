// Fuzzes the printf engine: a format and its arguments both come from the input.
// Checks that measuring and formatting agree, that every buffer size gives a
// terminated prefix of the full text, and that nothing is written past it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/printf_engine.h"

namespace {

// Arguments read from the bytes that follow the format; zeros once they run out.
class ByteArgs {
 public:
  ByteArgs(const uint8_t* data, size_t size, const char* const* strings, size_t string_count)
      : data_(data), size_(size), strings_(strings), string_count_(string_count) {}

  int next_int() { return static_cast<int>(take(4)); }
  unsigned next_uint() { return static_cast<unsigned>(take(4)); }
  int64_t next_long() { return static_cast<int64_t>(take(8)); }
  uint64_t next_ulong() { return take(8); }
  int64_t next_i64() { return static_cast<int64_t>(take(8)); }
  uint64_t next_u64() { return take(8); }
  double next_double() {
    uint64_t bits = take(8);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  // Never dereferenced: any value will do.
  const void* next_pointer() { return reinterpret_cast<const void*>(static_cast<uintptr_t>(take(8))); }
  const char* next_string() { return strings_[take(1) % string_count_]; }

 private:
  uint64_t take(size_t n) {
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) {
      uint64_t b = pos_ < size_ ? data_[pos_] : 0;
      ++pos_;
      v |= b << (8 * i);
    }
    return v;
  }

  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  const char* const* strings_;
  size_t string_count_;
};

int32_t run(char* buffer, size_t size, const std::string& format, const uint8_t* args, size_t args_size,
            const char* const* strings, size_t string_count) {
  ByteArgs source(args, args_size, strings, string_count);
  return tstd::Printf::detail::format_into(buffer, size, format.c_str(), source);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t format_length = data[0];
  if (format_length > size - 1) format_length = size - 1;
  std::string format(reinterpret_cast<const char*>(data + 1), format_length);
  const uint8_t* args = data + 1 + format_length;
  size_t args_size = size - 1 - format_length;

  std::string from_input(reinterpret_cast<const char*>(args), args_size < 64 ? args_size : 64);
  std::string long_text(3000, 'L');
  const char* strings[] = {"", "abc", "\xC3\xA9t\xC3\xA9", nullptr, long_text.c_str(), from_input.c_str()};
  const size_t string_count = sizeof strings / sizeof strings[0];

  int32_t n = run(nullptr, 0, format, args, args_size, strings, string_count);
  if (n < 0) return 0;
  // Huge widths are legal; only texts that fit comfortably are written out.
  if (n > (1 << 20)) return 0;

  size_t full_size = static_cast<size_t>(n) + 1;
  char* full = static_cast<char*>(std::malloc(full_size));
  if (run(full, full_size, format, args, args_size, strings, string_count) != n) std::abort();
  if (full[n] != '\0') std::abort();

  const size_t sizes[] = {1, 2, static_cast<size_t>(n) / 2 + 1, static_cast<size_t>(n)};
  for (size_t cut : sizes) {
    if (cut == 0 || cut > full_size) continue;
    // Exact-size blocks, so a write past the end is caught.
    char* part = static_cast<char*>(std::malloc(cut));
    if (run(part, cut, format, args, args_size, strings, string_count) != n) std::abort();
    if (part[cut - 1] != '\0' || std::memcmp(part, full, cut - 1) != 0) std::abort();
    std::free(part);
  }
  std::free(full);
  return 0;
}
