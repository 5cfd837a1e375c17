// String (owning bytes, 22 inline) and StringRef (a view), with the Strings helpers.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "support/array.h"

namespace tstd {

class String;

// "Not found" for every search.
inline constexpr size_t npos = SIZE_MAX;

// A non-owning view of bytes; the bytes need not be terminated.
struct StringRef {
  const char* data;
  size_t length;

  StringRef() : data(""), length(0) {}
  // A null text views the static empty text.
  StringRef(const char* text);
  constexpr StringRef(const char* p, size_t n) : data(p != nullptr ? p : ""), length(p != nullptr ? n : 0) {}
  StringRef(const String& s);

  bool empty() const { return length == 0; }
  char operator[](size_t i) const { return data[i]; }

  size_t find(StringRef needle, size_t start = 0) const;
  // npos when start is at or past the end.
  size_t find(char byte, size_t start = 0) const;
  size_t rfind(StringRef needle) const;
  // The pieces between delimiters, empty ones included; one piece without a delimiter.
  Array<String> split(StringRef delimiter) const;
  // Without leading and trailing bytes of the set.
  StringRef trim(StringRef set) const;
  // Decimal, after white space and an optional sign; saturated; 0 without digits.
  int32_t to_int() const;
  // Decimal with fraction and exponent, or "inf"/"nan"; 0 without digits.
  float to_float() const;

  bool equals(StringRef other) const {
    return length == other.length && (length == 0 || std::memcmp(data, other.data, length) == 0);
  }
  bool starts_with(StringRef prefix) const {
    return length >= prefix.length && (prefix.length == 0 || std::memcmp(data, prefix.data, prefix.length) == 0);
  }
  bool ends_with(StringRef suffix) const {
    return length >= suffix.length &&
           (suffix.length == 0 || std::memcmp(data + length - suffix.length, suffix.data, suffix.length) == 0);
  }
  uint32_t hash() const;
};

// The owning byte string: 24 bytes, texts of up to 22 bytes inside the object.
// Inline form: the characters from byte 0, byte 23 = 0x80 + length. Heap form:
// {data, length, capacity}, the top bit of byte 23 (capacity's) clear.
class String {
 public:
  String() noexcept { set_inline_length(0); }
  String(const char* text);
  String(const char* p, size_t n);
  explicit String(StringRef text) : String(text.data, text.length) {}
  String(const String& other);
  String(String&& other) noexcept;
  String& operator=(const String& other) { return assign(other.data(), other.length()); }
  String& operator=(String&& other) noexcept;
  String& operator=(const char* text) { return assign(text); }
  ~String() { release_heap(); }

  const char* c_str() const { return data(); }
  const char* data() const { return is_heap() ? heap_data() : bytes_; }
  char* data() { return is_heap() ? heap_data() : bytes_; }
  size_t length() const { return is_heap() ? heap_length() : static_cast<unsigned char>(bytes_[23]) - 0x80u; }
  bool empty() const { return length() == 0; }
  // Bytes of storage, the terminator's included.
  size_t capacity() const { return is_heap() ? heap_capacity() : 23; }
  bool is_inline() const { return !is_heap(); }
  char operator[](size_t i) const { return data()[i]; }
  char& operator[](size_t i) { return data()[i]; }
  StringRef view() const { return StringRef(data(), length()); }

  // Null, length 0 or npos empty the string and keep any heap block.
  String& assign(const char* p, size_t n);
  String& assign(const char* text);
  String& assign(StringRef text) { return assign(text.data, text.length); }
  String& append(const char* p, size_t n) {
    // Most appends fit the storage already; memmove copes with any overlap.
    size_t old = length();
    if (p != nullptr && n < capacity() - old) {
      char* d = data();
      std::memmove(d + old, p, n);
      set_length(old + n);
      return *this;
    }
    return append_growing(p, n);
  }
  String& append(const char* text) { return text == nullptr ? *this : append(text, std::strlen(text)); }
  String& append(StringRef text) { return append(text.data, text.length); }
  void push_back(char c);

  // Room for n more bytes behind the text, terminated at the old end; the
  // caller fills them and calls set_length.
  char* make_room(size_t n);
  // Sets the length within the capacity and writes the terminator.
  void set_length(size_t n) {
    if (is_heap()) {
      heap_data()[n] = '\0';
      set_heap_length(n);
    } else {
      set_inline_length(n);
    }
  }
  // Grows the storage to at least `needed` bytes keeping the first `keep`.
  char* ensure_capacity(size_t needed, size_t keep);

  // False, with nothing changed, when the range is not inside the text.
  bool erase(size_t pos, size_t count);
  void trim_left(StringRef set);
  void trim_right(StringRef set);
  void trim(StringRef set);
  // The C library's tolower on every byte.
  void lowercase();
  // Replaces every non-overlapping occurrence, left to right; the count.
  size_t replace(StringRef from, StringRef to);

  size_t find(StringRef needle, size_t start = 0) const { return view().find(needle, start); }
  size_t rfind(StringRef needle) const { return view().rfind(needle); }
  // A null text equals the empty string.
  bool equals(const char* text) const;
  bool equals(const String& other) const {
    if (!is_heap() && !other.is_heap()) return equal_inline(other);
    size_t n = length();
    return n == other.length() && std::memcmp(data(), other.data(), n) == 0;
  }
  // FNV-1a over the bytes.
  uint32_t hash() const { return view().hash(); }

  // printf-style formatting through the library's engine (support/format.h).
  template <class... A>
  String& assignf(const char* format, A&&... args);
  template <class... A>
  String& appendf(const char* format, A&&... args);

  friend bool operator==(const String& a, const String& b) { return a.equals(b); }
  friend bool operator==(const String& a, const char* b) { return a.equals(b); }

  // True when p points into this string's own storage.
  bool owns_address(const void* p) const;
  // Replaces the contents with a formatted text of length n; `write` fills a
  // buffer of n + 1 bytes. Used by the formatting members.
  template <class Write>
  void take_formatted(size_t n, bool aliased, Write write);
  template <class Write>
  void append_formatted(size_t n, bool aliased, Write write);

 private:
  static_assert(std::endian::native == std::endian::little, "the form bit is the capacity's top byte");

  bool is_heap() const { return (static_cast<unsigned char>(bytes_[23]) & 0x80u) == 0; }
  char* heap_data() const {
    char* p;
    std::memcpy(&p, bytes_, sizeof p);
    return p;
  }
  size_t heap_length() const {
    size_t n;
    std::memcpy(&n, bytes_ + 8, sizeof n);
    return n;
  }
  size_t heap_capacity() const {
    size_t n;
    std::memcpy(&n, bytes_ + 16, sizeof n);
    return n;
  }
  void set_heap(char* p, size_t length, size_t capacity) {
    std::memcpy(bytes_, &p, sizeof p);
    std::memcpy(bytes_ + 8, &length, sizeof length);
    std::memcpy(bytes_ + 16, &capacity, sizeof capacity);
  }
  // Two inline texts compare as three words, each masked to the text's bytes.
  bool equal_inline(const String& other) const {
    if (bytes_[23] != other.bytes_[23]) return false;
    size_t n = static_cast<unsigned char>(bytes_[23]) - 0x80u;
    uint64_t a[3], b[3];
    std::memcpy(a, bytes_, sizeof a);
    std::memcpy(b, other.bytes_, sizeof b);
    uint64_t diff = 0;
    for (size_t i = 0; i < 3; ++i) {
      size_t valid = n > 8 * i ? n - 8 * i : 0;
      uint64_t mask = valid >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * valid)) - 1;
      diff |= (a[i] ^ b[i]) & mask;
    }
    return diff == 0;
  }
  void set_heap_length(size_t n) { std::memcpy(bytes_ + 8, &n, sizeof n); }
  void set_inline_length(size_t n) {
    bytes_[n] = '\0';
    bytes_[23] = static_cast<char>(0x80u + n);
  }
  String& append_growing(const char* p, size_t n);
  void release_heap();
  // Stores a heap block's text as this string's contents, inline when short.
  void adopt_block(char* block, size_t n);
  void init_copy(const char* p, size_t n);

  alignas(8) char bytes_[24];
};

static_assert(sizeof(String) == 24);
static_assert(sizeof(StringRef) == 16);

inline StringRef::StringRef(const String& s) : data(s.data()), length(s.length()) {}

namespace Strings {

// Length of a C string; 0 for null.
size_t length(const char* text);
// The first occurrence of the byte, or null.
const char* find_byte(const char* p, size_t length, char byte);
// Equal lengths and bytes after folding A-Z onto a-z.
bool iequals(StringRef a, StringRef b);
String join(const Array<String>& parts, StringRef separator);
// Copies at most n - 1 bytes of source and terminates; n = 0 writes nothing.
void copy_bounded(char* destination, const char* source, size_t n);
// 32-bit FNV-1a (offset basis 0x811c9dc5, prime 16777619). Inline, and
// eight bytes per load: hash map lookups spend most of their time here.
inline uint32_t fnv1a(const void* bytes, size_t length) {
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  uint32_t h = 0x811c9dc5u;
  for (; length >= 8; length -= 8, p += 8) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);  // little-endian: byte k is bits 8k..8k+7
    for (int k = 0; k < 8; ++k) h = (h ^ static_cast<uint32_t>((word >> (8 * k)) & 0xFF)) * 16777619u;
  }
  for (; length > 0; --length, ++p) h = (h ^ *p) * 16777619u;
  return h;
}
// The longest prefix of at most `limit` bytes that does not end inside a
// UTF-8 sequence; `length` bytes of the text are readable.
size_t utf8_cut(const char* text, size_t length, size_t limit);

}  // namespace Strings

inline uint32_t StringRef::hash() const { return Strings::fnv1a(data, length); }

// Growing a string whose size would wrap is fatal.
[[noreturn]] void string_size_overflow();

template <class Write>
void String::take_formatted(size_t n, bool aliased, Write write) {
  if (aliased) {
    char* block = allocate_of<char>(n + 1);
    write(block, n + 1);
    adopt_block(block, n);
    return;
  }
  if (n > 22) {
    write(ensure_capacity(n + 1, 0), n + 1);
    set_length(n);
    return;
  }
  release_heap();
  write(bytes_, n + 1);
  set_inline_length(n);
}

template <class Write>
void String::append_formatted(size_t n, bool aliased, Write write) {
  size_t old = length();
  size_t total = old + n;
  if (total < old || total == npos) string_size_overflow();
  if (aliased) {
    char* block = allocate_of<char>(n + 1);
    write(block, n + 1);
    std::memcpy(ensure_capacity(total + 1, old) + old, block, n);
    release(block);
  } else {
    write(ensure_capacity(total + 1, old) + old, n + 1);
  }
  set_length(total);
}

}  // namespace tstd

// The formatting members are defined beside the formatter.
#include "support/format.h"
