// The rotating format buffers and the scratch slots for views.
#include "support/format.h"

namespace tstd {
namespace {

// Hands out pointers into static storage: callers free nothing, but must finish with a result
// before its place in the ring is reused. Formatting takes a buffer from next_format_buffer, has
// it filled, then lets finish_format judge the reported length. View arguments are copied through
// a ring of their own, so they use up none of the eight buffers.
char format_buffers[8][Strings::kFormatLimit + 1];
size_t format_index = 0;

struct ScratchSlots {
  struct Slot {
    char text[Strings::kFormatLimit + 1];
    char* heap = nullptr;  // for longer texts; grows, never shrinks
    size_t capacity = 0;
  };
  Slot slots[16];
  size_t index = 0;

  ~ScratchSlots() {
    for (Slot& s : slots) {
      release(s.heap);
      s.heap = nullptr;
      s.capacity = 0;
    }
  }
};
ScratchSlots scratch;

}  // namespace

namespace detail {

char* next_format_buffer() {
  if (++format_index == 8) format_index = 0;
  char* buffer = format_buffers[format_index];
  buffer[0] = '\0';
  return buffer;
}

// n is the length the whole text needs, so 5000 can arrive with 2048 bytes written. Exactly 2048
// is cut as well.
char* finish_format(char* buffer, int32_t n) {
  if (n < 0) fatal_error("Strings::format result does not fit the static buffer");
  // Outside text may make a result too long; cutting it beats ending the process.
  if (static_cast<size_t>(n) >= Strings::kFormatLimit)
    buffer[Strings::utf8_cut(buffer, Strings::kFormatLimit, Strings::kFormatLimit - 1)] = '\0';
  return buffer;
}

}  // namespace detail

namespace Strings {

char* scratch_buffer() { return detail::next_format_buffer(); }

std::pair<char*, size_t> copy_to_scratch(const char* text) {
  char* buffer = detail::next_format_buffer();
  if (text == nullptr) return {buffer, 0};
  // Measuring to 2048, one byte past the longest copy, shows utf8_cut whether a sequence crosses
  // the cut.
  size_t n = utf8_cut(text, strnlen(text, kFormatLimit), kFormatLimit - 1);
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
  return {buffer, n};
}

char* scratch_copy(const char* p, size_t n) {
  if (++scratch.index == 16) scratch.index = 0;
  ScratchSlots::Slot& slot = scratch.slots[scratch.index];
  char* out = slot.text;
  if (n > kFormatLimit) {
    // Keeps n + 1 below from wrapping round.
    if (n >= npos - 1) fatal_error("Requested reallocation size overflows. Closing down.");
    if (slot.capacity < n + 1) {
      slot.heap = reallocate_of<char>(slot.heap, n + 1);
      slot.capacity = n + 1;
    }
    out = slot.heap;
  }
  // An empty view may hold a null pointer, which memcpy must not receive even for zero bytes.
  if (n > 0) std::memcpy(out, p, n);
  out[n] = '\0';
  return out;
}

}  // namespace Strings
}  // namespace tstd
