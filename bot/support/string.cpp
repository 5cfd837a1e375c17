// String storage, growth and editing, and the Strings helpers.
#include "support/string.h"

#include <cctype>

namespace tstd {

// Builds and edits a byte string in two storage forms, bytes inside the object or a heap block,
// and adds helpers over plain bytes. Code that grows a string asks ensure_capacity for room,
// writes behind the kept text and then sets the length, because growing can move the storage.
// Results built in a separate block go to adopt_block, which takes ownership. assign,
// append_growing and replace check owns_address before they change storage, and size sums that
// would wrap end in this fatal error.
[[noreturn]] void string_size_overflow() { fatal_error("String size computation overflow"); }

void String::init_copy(const char* p, size_t n) {
  if (p == nullptr || n == 0) {
    set_inline_length(0);
    return;
  }
  if (n <= 22) {
    std::memcpy(bytes_, p, n);
    set_inline_length(n);
    return;
  }
  // With n equal to npos, n + 1 would wrap to 0 and the block would be too small for the copy.
  if (n == npos) string_size_overflow();
  size_t capacity = n + 1 < 16 ? 16 : n + 1;
  char* block = allocate_of<char>(capacity);
  std::memcpy(block, p, n);
  block[n] = '\0';
  set_heap(block, n, capacity);
}

String::String(const char* text) { init_copy(text, Strings::length(text)); }

String::String(const char* p, size_t n) { init_copy(p, n); }

String::String(const String& other) {
  if (!other.is_heap()) {
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    return;
  }
  // A heap source always gives a heap copy, even for a short text.
  size_t n = other.heap_length();
  // Room for the terminator, but at least 16 bytes: a heap text of 2 bytes gets 16, one of 40 gets
  // 41.
  size_t capacity = n + 1 < 16 ? 16 : n + 1;
  char* block = allocate_of<char>(capacity);
  std::memcpy(block, other.heap_data(), n + 1);
  set_heap(block, n, capacity);
}

String::String(String&& other) noexcept {
  std::memcpy(bytes_, other.bytes_, sizeof bytes_);
  // The source must drop its pointer, or both destructors would release the same block.
  other.set_inline_length(0);
}

String& String::operator=(String&& other) noexcept {
  // Moving a string onto itself would otherwise release the block and then empty the text.
  if (this != &other) {
    release_heap();
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    other.set_inline_length(0);
  }
  return *this;
}

void String::release_heap() {
  if (is_heap()) {
    release(heap_data());
    set_inline_length(0);
  }
}

// Tests the whole storage, spare capacity included, not just the text. Addresses are compared as
// integers because ordering pointers to unrelated objects has no specified result.
bool String::owns_address(const void* p) const {
  auto a = reinterpret_cast<uintptr_t>(p);
  auto lo = reinterpret_cast<uintptr_t>(is_heap() ? heap_data() : bytes_);
  size_t size = is_heap() ? heap_capacity() : sizeof bytes_;
  return a >= lo && a < lo + size;
}

// Takes ownership of the block, which needs n + 1 bytes when n is over 22. It must not be the
// string's own block, since that one is released first.
void String::adopt_block(char* block, size_t n) {
  release_heap();
  if (n <= 22) {
    std::memcpy(bytes_, block, n);
    set_inline_length(n);
    release(block);
  } else {
    block[n] = '\0';
    set_heap(block, n, n + 1);
  }
}

// Leaving the inline form takes exactly `needed` bytes, while a heap block doubles: 24 bytes asked
// for 25 become 48. A fresh block holds the kept bytes without a terminator, so the caller
// finishes with set_length or writes one.
char* String::ensure_capacity(size_t needed, size_t keep) {
  if (!is_heap()) {
    if (needed <= sizeof bytes_ - 1) return bytes_;
    char* block = allocate_of<char>(needed);
    std::memcpy(block, bytes_, keep);
    set_heap(block, keep, needed);
    return block;
  }
  size_t capacity = heap_capacity();
  if (capacity >= needed) return heap_data();
  size_t grown;
  // Doubling from 0 would never reach `needed`.
  if (capacity == 0) {
    grown = needed < 16 ? 16 : needed;
  } else {
    grown = capacity;
    while (grown < needed) {
      // One more doubling could set the capacity's top bit, which marks the inline form.
      if (grown > static_cast<size_t>(INT64_MAX) / 2) {
        grown = needed;
        break;
      }
      grown *= 2;
    }
  }
  char* block = reallocate_of<char>(heap_data(), grown);
  set_heap(block, heap_length(), grown);
  return block;
}

String& String::assign(const char* p, size_t n) {
  if (p == nullptr || n == 0 || n == npos) {
    set_length(0);
    return *this;
  }
  if (!owns_address(p)) {
    if (!is_heap() && n <= 22) {
      std::memcpy(bytes_, p, n);
      set_inline_length(n);
    } else {
      std::memcpy(ensure_capacity(n + 1, 0), p, n);
      set_length(n);
    }
    return *this;
  }
  // The source is part of this string: copy it out before the storage changes.
  char* block = allocate_of<char>(n + 1);
  std::memcpy(block, p, n);
  // A short result moves into the object here, so assigning part of itself can turn a heap string
  // inline.
  if (n <= 22) {
    adopt_block(block, n);
  } else {
    std::memcpy(ensure_capacity(n + 1, 0), block, n);
    set_length(n);
    release(block);
  }
  return *this;
}

String& String::assign(const char* text) { return assign(text, Strings::length(text)); }

String& String::append_growing(const char* p, size_t n) {
  if (p == nullptr || n == 0) return *this;
  size_t old = length();
  size_t total = old + n;
  // The first test catches a wrapped sum; npos is refused too because total + 1 would become 0.
  if (total < old || total == npos) string_size_overflow();
  char* aside = nullptr;
  if (owns_address(p)) {
    aside = allocate_of<char>(n);
    std::memcpy(aside, p, n);
    p = aside;
  }
  std::memcpy(ensure_capacity(total + 1, old) + old, p, n);
  set_length(total);
  release(aside);
  return *this;
}

void String::push_back(char c) {
  size_t n = length();
  if (!is_heap() && n <= 21) {
    bytes_[n] = c;
    set_inline_length(n + 1);
    return;
  }
  // n + 2 covers the new byte and the terminator: 22 inline bytes ask for 24 and move to the heap.
  if (n >= npos - 2) string_size_overflow();
  ensure_capacity(n + 2, n)[n] = c;
  set_length(n + 1);
}

// Returns the start of the storage, not the old end: the caller writes from offset length() on.
char* String::make_room(size_t n) {
  size_t old = length();
  size_t total = old + n;
  if (total < old || total == npos) string_size_overflow();
  char* p = ensure_capacity(total + 1, old);
  p[old] = '\0';
  return p;
}

bool String::erase(size_t pos, size_t count) {
  size_t n = length();
  // Subtracting after pos is known to be in range avoids a wrapping pos + count.
  if (pos > n || count > n - pos) return false;
  char* p = data();
  std::memmove(p + pos, p + pos + count, n - pos - count);
  set_length(n - count);
  return true;
}

void String::trim_left(StringRef set) {
  if (set.empty()) return;
  const char* p = data();
  size_t n = length();
  size_t k = 0;
  while (k < n && Strings::find_byte(set.data, set.length, p[k]) != nullptr) ++k;
  if (k > 0) erase(0, k);
}

void String::trim_right(StringRef set) {
  if (set.empty()) return;
  const char* p = data();
  size_t n = length();
  size_t keep = n;
  while (keep > 0 && Strings::find_byte(set.data, set.length, p[keep - 1]) != nullptr) --keep;
  if (keep < n) erase(keep, n - keep);
}

void String::trim(StringRef set) {
  trim_left(set);
  trim_right(set);
}

void String::lowercase() {
  char* p = data();
  // tolower is undefined for most negative values, which a signed char would give for bytes from
  // 0x80.
  for (size_t i = 0, n = length(); i < n; ++i) p[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(p[i])));
}

size_t String::replace(StringRef from, StringRef to) {
  size_t m = length();
  if (from.length == 0 || m == 0) return 0;
  StringRef text = view();
  size_t k = 0;
  // Skipping the whole match keeps the count non-overlapping: "aaa" holds "aa" once. The copy loop
  // below must step the same way, or its output would not match total.
  for (size_t pos = text.find(from); pos != npos; pos = text.find(from, pos + from.length)) ++k;
  if (k == 0) return 0;

  size_t total;
  if (to.length >= from.length) {
    size_t step = to.length - from.length;
    if (step != 0 && k > (npos - m) / step) string_size_overflow();
    total = m + k * step;
  } else {
    total = m - k * (from.length - to.length);
  }
  if (total == npos) string_size_overflow();

  // Either text may point into this string, which is about to be released.
  char* from_copy = nullptr;
  char* to_copy = nullptr;
  if (owns_address(from.data)) {
    from_copy = allocate_of<char>(from.length);
    std::memcpy(from_copy, from.data, from.length);
    from.data = from_copy;
  }
  if (to.length > 0 && owns_address(to.data)) {
    to_copy = allocate_of<char>(to.length);
    std::memcpy(to_copy, to.data, to.length);
    to.data = to_copy;
  }

  char* block = allocate_of<char>(total + 1);
  char* out = block;
  size_t pos = 0;
  for (size_t hit = text.find(from); hit != npos; hit = text.find(from, pos)) {
    std::memcpy(out, text.data + pos, hit - pos);
    out += hit - pos;
    if (to.length > 0) std::memcpy(out, to.data, to.length);
    out += to.length;
    pos = hit + from.length;
  }
  std::memcpy(out, text.data + pos, m - pos);
  // text still views the old storage, so this comes after the last copy out of it.
  adopt_block(block, total);
  release(from_copy);
  release(to_copy);
  return k;
}

bool String::equals(const char* text) const {
  if (text == nullptr) return empty();
  return view().equals(StringRef(text));
}

namespace Strings {

size_t length(const char* text) { return text == nullptr ? 0 : std::strlen(text); }

const char* find_byte(const char* p, size_t length, char byte) {
  if (p == nullptr || length == 0) return nullptr;
  return static_cast<const char*>(std::memchr(p, byte, length));
}

bool iequals(StringRef a, StringRef b) {
  if (a.length != b.length) return false;
  for (size_t i = 0; i < a.length; ++i) {
    unsigned char x = static_cast<unsigned char>(a.data[i]);
    unsigned char y = static_cast<unsigned char>(b.data[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

String join(const Array<String>& parts, StringRef separator) {
  if (parts.empty()) return String();
  if (parts.length() == 1) return parts[0];
  size_t total = 0;
  for (const String& part : parts) {
    if (part.length() > npos - total) string_size_overflow();
    total += part.length();
  }
  size_t count = parts.length() - 1;
  if (separator.length != 0 && count > (npos - total) / separator.length) string_size_overflow();
  total += count * separator.length;
  if (total == npos) string_size_overflow();

  String result;
  // One allocation up front covers all the appends. Up to 22 bytes the result stays inline.
  if (total + 1 >= 24) result.ensure_capacity(total + 1, 0);
  for (size_t i = 0; i < parts.length(); ++i) {
    if (i > 0) result.append(separator);
    result.append(parts[i].view());
  }
  return result;
}

void copy_bounded(char* destination, const char* source, size_t n) {
  if (destination == nullptr || n == 0) return;
  if (source == nullptr) {
    destination[0] = '\0';
    return;
  }
  size_t len = strnlen(source, n - 1);
  std::memcpy(destination, source, len);
  destination[len] = '\0';
}

size_t utf8_cut(const char* text, size_t length, size_t limit) {
  if (length <= limit) return length;
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  // The cut is clean unless the first dropped byte continues a sequence.
  if ((byte(limit) & 0xC0) != 0x80) return limit;
  // Steps back over at most three continuation bytes to find the lead. For a, E2, 82, AC and limit
  // 3 it reaches E2 at index 1, and 1 + 3 > 3 moves the cut there.
  size_t lead = limit;
  while (lead > 0 && limit - lead < 3 && (byte(lead - 1) & 0xC0) == 0x80) --lead;
  if (lead == 0) return limit;
  --lead;
  unsigned char b = byte(lead);
  size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
  // A lead byte whose sequence would cross the limit goes with it.
  return (b >= 0xC0 && lead + need > limit) ? lead : limit;
}

}  // namespace Strings
}  // namespace tstd
