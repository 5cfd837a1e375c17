// Inline hooks of x86-64 functions with a trampoline to the original code,
// the instruction-length decoder they rest on, and the module of an address.
#pragma once

#include <cstddef>
#include <cstdint>
#include "support/array.h"
#include "support/sync.h"

namespace tstd {

class Detour {
 public:
  // The absolute jump written over a target: mov rax, imm64; jmp rax.
  static constexpr size_t kJumpSize = 12;

  Detour() = default;
  Detour(const Detour&) = delete;
  Detour& operator=(const Detour&) = delete;
  // Writes the saved bytes back and releases the trampoline.
  ~Detour();

  // Stores the target; an end-branch marker at it stays in front of the
  // patch. Ignored once the detour is installed.
  void set_target(void* address);
  // Saves the target's first whole instructions, builds the trampoline and
  // enables the patch. When any step cannot be done safely (an instruction
  // the decoder does not know, a relocation it cannot do, a prefixed branch,
  // no memory near the target) the target stays untouched and the detour
  // inactive: replacement() stays null and enable() answers false.
  void install(void* replacement);
  // Writes the jump to the replacement.
  bool enable();
  // Writes the saved bytes back when enabled.
  void disable();
  // Writes the saved bytes back whether enabled or not; false when the
  // detour was never installed or the write failed.
  bool restore();
  // The single writer of target code: writes patch_length() bytes. The
  // enabled state changes only when the bytes were written.
  bool patch(const uint8_t* bytes, bool enabled);

  void* target() const { return target_; }
  void* replacement() const { return replacement_; }
  void* trampoline() const { return trampoline_; }
  bool enabled() const { return enabled_; }
  bool has_marker() const { return has_marker_; }
  size_t marker_length() const { return marker_length_; }
  size_t patch_length() const { return patch_length_; }
  const Array<uint8_t>& saved_code() const { return saved_code_; }

  // The target's own code: the trampoline when there is one, else the target.
  template <class F>
  F original() const {
    return reinterpret_cast<F>(trampoline_ != nullptr ? trampoline_ : target_);
  }

  // Length of the instruction at code; 0 when the decoder does not know it.
  static size_t instruction_length(const uint8_t* code);
  // Bytes of whole instructions from code covering at least kJumpSize; 0
  // when an instruction on the way cannot be decoded.
  static size_t patch_length(const uint8_t* code);
  // Copies the whole instructions of source[0, length) to destination,
  // re-basing every position-dependent field for its new address; a short
  // branch that no longer reaches is written in its 32-bit form. The bytes
  // written, or 0 when an instruction cannot be moved (unknown, running past
  // length, prefixed branch, branch into the copied range, or a field that
  // does not fit) or would not fit in capacity.
  static size_t relocate(uint8_t* destination, size_t capacity, const uint8_t* source, size_t length);

 private:
  bool build_trampoline();
  void release_trampoline();

  void* target_ = nullptr;         // first byte of the redirected function
  void* replacement_ = nullptr;    // where callers of the target go while enabled
  uint8_t* trampoline_ = nullptr;  // relocated first instructions + jump back
  size_t trampoline_size_ = 0;     // bytes reserved for the trampoline
  Array<uint8_t> saved_code_;      // the target's first patch_length bytes as they were
  size_t patch_length_ = 0;        // marker_length + whole instructions >= 12 bytes
  bool enabled_ = false;           // the last write was the jump
  bool has_marker_ = false;        // the target begins with an end-branch marker
  size_t marker_length_ = 0;       // 4 with a marker, else 0
};

// The module that holds an address.
struct ModuleHandle {
  void* handle = nullptr;  // the system's module handle (Linux: the dlopen handle), or a region base
  bool owned = false;      // obtained by loading, so released when replaced

  // False, with nothing changed, when the address is not in mapped memory.
  // Otherwise releases an owned handle and takes the address's module
  // without owning it.
  bool from_address(const void* address);
};

}  // namespace tstd
