// Detours: the x86-64 length decoder, relocation of copied instructions, the
// trampoline near the target and the patch writer.
#include "support/detour.h"

#include <cstring>
#include <new>

#include "support/code_memory.h"

namespace tstd {
namespace {

// What the decoder learns of one instruction.
struct Instruction {
  size_t length = 0;        // 0: not decodable
  size_t prefix_count = 0;  // legacy prefixes
  bool rex = false;
  size_t opcode_at = 0;   // offset of the first opcode byte
  bool two_byte = false;  // 0F map (or its 38/3A three-byte maps)
  uint8_t op = 0;         // first opcode byte, or the byte after 0F
  bool rip_relative = false;
  size_t disp_at = 0;  // offset of the 32-bit displacement when rip_relative
  size_t imm_at = 0;   // offset of the immediate
  size_t imm_size = 0;
};

// The bytes that may stand before an opcode: segment overrides, operand and address size, lock and
// repeat.
bool is_legacy_prefix(uint8_t b) {
  switch (b) {
    case 0x26:
    case 0x2E:
    case 0x36:
    case 0x3E:
    case 0x64:
    case 0x65:
    case 0x66:
    case 0x67:
    case 0xF0:
    case 0xF2:
    case 0xF3: return true;
    default: return false;
  }
}

// One-byte opcodes that are not valid in 64-bit code or start encodings the
// decoder does not take apart (VEX, EVEX).
bool is_unknown_one_byte(uint8_t op) {
  switch (op) {
    case 0x06:
    case 0x07:
    case 0x0E:
    case 0x16:
    case 0x17:
    case 0x1E:
    case 0x1F:
    case 0x27:
    case 0x2F:
    case 0x37:
    case 0x3F:
    case 0x60:
    case 0x61:
    case 0x62:
    case 0x82:
    case 0x9A:
    case 0xC4:
    case 0xC5:
    case 0xCE:
    case 0xD4:
    case 0xD5:
    case 0xD6:
    case 0xEA: return true;
    // decode has taken up to four prefixes and one REX byte before it asks. Another one found in
    // the opcode's place is therefore a sequence it does not follow.
    default: return (op >= 0x40 && op <= 0x4F) || is_legacy_prefix(op);
  }
}

bool one_byte_has_modrm(uint8_t op) {
  // The low rows repeat in groups of eight: the first four take a ModRM byte, the next two an
  // immediate and the last two neither.
  if (op < 0x40) return (op & 0x07) < 0x04;  // 00-03, 08-0B, ... 38-3B
  if (op == 0x63 || op == 0x69 || op == 0x6B) return true;
  if (op >= 0x80 && op <= 0x8F) return true;  // 84-87 by the encoding rules
  if (op == 0xC0 || op == 0xC1 || op == 0xC6 || op == 0xC7) return true;
  if (op >= 0xD0 && op <= 0xD3) return true;
  if (op >= 0xD8 && op <= 0xDF) return true;  // x87, by the encoding rules
  return op == 0xF6 || op == 0xF7 || op == 0xFE || op == 0xFF;
}

bool two_byte_without_modrm(uint8_t op2) {
  switch (op2) {
    case 0x05:
    case 0x06:
    case 0x07:
    case 0x08:
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0E:
    case 0x77:
    case 0xA0:
    case 0xA1:
    case 0xA2:
    case 0xA8:
    case 0xA9:
    case 0xAA: return true;
    default: return (op2 >= 0x30 && op2 <= 0x37) || (op2 >= 0xC8 && op2 <= 0xCF) || (op2 >= 0x80 && op2 <= 0x8F);
  }
}

// Walks one instruction in encoding order: prefixes, REX, opcode, ModRM with SIB and displacement,
// immediate. Nothing bounds the reads, so the bytes of the whole instruction must be readable. For
// 48 8B 05 and four displacement bytes it finds the opcode at 1, the displacement at 3 and a
// length of 7.
Instruction decode(const uint8_t* p) {
  Instruction in;
  size_t i = 0;
  bool operand16 = false;
  bool address32 = false;
  // A fifth prefix is left for the opcode check, which rejects it.
  while (i < 4 && is_legacy_prefix(p[i])) {
    operand16 |= p[i] == 0x66;
    address32 |= p[i] == 0x67;
    ++i;
  }
  in.prefix_count = i;
  bool rex_w = false;
  // REX counts only directly before the opcode, so it is looked for after the legacy prefixes.
  if (p[i] >= 0x40 && p[i] <= 0x4F) {
    in.rex = true;
    rex_w = (p[i] & 0x08) != 0;
    ++i;
  }
  in.opcode_at = i;
  const uint8_t op = p[i++];
  bool has_modrm = false;
  size_t imm = 0;
  // The operand-size prefix shrinks 32-bit immediates to 16 unless REX.W holds.
  const size_t imm_z = operand16 && !rex_w ? 2 : 4;

  if (op == 0x0F) {
    const uint8_t op2 = p[i++];
    in.two_byte = true;
    in.op = op2;
    if (op2 == 0x38 || op2 == 0x3A) {
      ++i;  // the third opcode byte
      has_modrm = true;
      imm = op2 == 0x3A ? 1 : 0;
    } else if (op2 >= 0x80 && op2 <= 0x8F) {
      // The near conditional jumps; their 32-bit branch offset is kept as the immediate, where
      // relocate looks for it.
      imm = 4;
    } else {
      has_modrm = !two_byte_without_modrm(op2);
      switch (op2) {
        case 0x0F:
        case 0x70:
        case 0x71:
        case 0x72:
        case 0x73:
        case 0xA4:
        case 0xAC:
        case 0xBA:
        case 0xC2:
        case 0xC4:
        case 0xC5:
        case 0xC6: imm = 1; break;
        default: break;
      }
    }
  } else {
    // The fresh value has length 0, which callers take as a failure.
    if (is_unknown_one_byte(op)) return Instruction{};
    in.op = op;
    has_modrm = one_byte_has_modrm(op);
    switch (op) {
      case 0x04:
      case 0x0C:
      case 0x14:
      case 0x1C:
      case 0x24:
      case 0x2C:
      case 0x34:
      case 0x3C:
      case 0x6A:
      case 0x6B:
      case 0x80:
      case 0x83:
      case 0xA8:
      case 0xC0:
      case 0xC1:
      case 0xC6:
      case 0xCD:
      case 0xE0:
      case 0xE1:
      case 0xE2:
      case 0xE3:
      case 0xE4:
      case 0xE5:
      case 0xE6:
      case 0xE7:
      case 0xEB: imm = 1; break;
      case 0xC2:
      case 0xCA: imm = 2; break;
      case 0xC8: imm = 3; break;
      case 0x05:
      case 0x0D:
      case 0x15:
      case 0x1D:
      case 0x25:
      case 0x2D:
      case 0x35:
      case 0x3D:
      case 0x68:
      case 0x69:
      case 0x81:
      case 0xA9:
      case 0xC7: imm = imm_z; break;
      case 0xE8:
      // The offset of a call or jump stays at four bytes here even behind an operand-size prefix.
      case 0xE9: imm = 4; break;
      case 0xA0:
      case 0xA1:
      case 0xA2:
      case 0xA3:
        imm = address32 ? 4 : 8;  // a memory offset in place of ModRM
        break;
      default:
        if (op >= 0x70 && op <= 0x7F) imm = 1;
        if (op >= 0xB0 && op <= 0xB7) imm = 1;
        // The one family with a full 64-bit immediate: B8 takes 4 bytes, 66 B8 takes 2 and 48 B8
        // takes 8.
        if (op >= 0xB8 && op <= 0xBF) imm = rex_w ? 8 : imm_z;
        break;
    }
  }

  if (has_modrm) {
    const uint8_t modrm = p[i++];
    const uint8_t mod = modrm >> 6;
    const uint8_t reg = (modrm >> 3) & 7;
    const uint8_t rm = modrm & 7;
    // Within this group just the test forms, reg 0 and 1, carry an immediate, so the size is known
    // only once ModRM is read.
    if (!in.two_byte && (op == 0xF6 || op == 0xF7) && reg <= 1) imm = op == 0xF6 ? 1 : imm_z;
    size_t disp = 0;
    if (mod != 3 && rm == 4) {
      const uint8_t sib = p[i++];
      // With mod 0, base 5 means no base register but a 32-bit displacement.
      if (mod == 0 && (sib & 7) == 5) disp = 4;
    }
    if (mod == 1) disp = 1;
    if (mod == 2) disp = 4;
    // In 64-bit code this form addresses memory relative to the next instruction. Its position is
    // noted so that relocate can rewrite the displacement.
    if (mod == 0 && rm == 5) {
      disp = 4;
      in.rip_relative = true;
      in.disp_at = i;
    }
    i += disp;
  }
  in.imm_at = i;
  in.imm_size = imm;
  in.length = i + imm;
  return in;
}

// Reads a sign-extended offset of one byte, or of four for any other size. The copy avoids an
// unaligned load.
int64_t read_signed(const uint8_t* p, size_t size) {
  if (size == 1) return static_cast<int8_t>(p[0]);
  int32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

bool fits32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// Keeps the low 32 bits, so callers test the value with fits32 first.
void write32(uint8_t* p, int64_t v) {
  int32_t w = static_cast<int32_t>(v);
  std::memcpy(p, &w, sizeof w);
}

// Loads the full address into RAX and jumps through it: 2 + 8 + 2 = 12 bytes, with no limit on the
// distance. RAX is lost on the way.
void write_jump(uint8_t* p, const void* destination) {
  uint64_t address = reinterpret_cast<uintptr_t>(destination);
  p[0] = 0x48;
  p[1] = 0xB8;
  std::memcpy(p + 2, &address, sizeof address);
  p[10] = 0xFF;
  p[11] = 0xE0;
}

// The trampoline's way back: jmp [rip + 0] with the address behind it. Unlike
// the entry jump it leaves RAX alone, which the copied instructions may have set.
constexpr size_t kReturnJumpSize = 14;

void write_return_jump(uint8_t* p, const void* destination) {
  uint64_t address = reinterpret_cast<uintptr_t>(destination);
  const uint8_t jmp[6] = {0xFF, 0x25, 0x00, 0x00, 0x00, 0x00};
  std::memcpy(p, jmp, sizeof jmp);
  std::memcpy(p + sizeof jmp, &address, sizeof address);
}

}  // namespace

size_t Detour::instruction_length(const uint8_t* code) { return code == nullptr ? 0 : decode(code).length; }

// Adds up whole instructions until the entry jump fits, since a cut one could not run in the
// trampoline. For a jump of 12 bytes, lengths 5, 5 and 3 give 13. One undecodable instruction
// makes the result 0.
size_t Detour::patch_length(const uint8_t* code) {
  size_t total = 0;
  while (total < kJumpSize) {
    size_t n = instruction_length(code + total);
    if (n == 0) return 0;
    total += n;
  }
  return total;
}

// Copies whole instructions and corrects whatever depends on their address. Returns the bytes
// written, which can exceed length when short branches are widened, or 0 on failure, when the
// destination may be partly filled.
size_t Detour::relocate(uint8_t* destination, size_t capacity, const uint8_t* source, size_t length) {
  const uintptr_t start = reinterpret_cast<uintptr_t>(source);
  const uintptr_t stop = start + length;
  size_t at = 0;
  size_t out = 0;
  while (at < length) {
    const uint8_t* from = source + at;
    const Instruction in = decode(from);
    // The range must end on an instruction boundary; one that runs past it is refused.
    if (in.length == 0 || at + in.length > length) return 0;
    uint8_t* to = destination + out;
    // Branch offsets and RIP-relative displacements both count from the end of their instruction.
    const uintptr_t end = reinterpret_cast<uintptr_t>(from) + in.length;

    const bool rel8 =
        !in.two_byte && ((in.op >= 0x70 && in.op <= 0x7F) || (in.op >= 0xE0 && in.op <= 0xE3) || in.op == 0xEB);
    const bool rel32 = in.two_byte ? (in.op >= 0x80 && in.op <= 0x8F) : (in.op == 0xE8 || in.op == 0xE9);
    // xbegin carries a branch offset in what looks like an immediate.
    if (!in.two_byte && in.op == 0xC7 && from[in.opcode_at + 1] == 0xF8) return 0;

    if (rel8 || rel32) {
      // Branches are recognised with nothing in front of their opcode.
      if (in.prefix_count != 0 || in.rex) return 0;
      const uintptr_t goal = end + static_cast<uintptr_t>(read_signed(from + in.imm_at, in.imm_size));
      // A branch into the copied bytes would land in the patch.
      if (goal >= start && goal < stop) return 0;
      size_t size = in.length;
      // The goal stays and the origin moves. EB 10 at 0x1000 goes to 0x1012; copied to 0x5000 it
      // would need 0x1012 - 0x5002 = -0x3FF0, too far for one byte.
      int64_t rel = static_cast<int64_t>(goal - (reinterpret_cast<uintptr_t>(to) + size));
      const bool widen = rel8 && (rel < INT8_MIN || rel > INT8_MAX);
      if (widen) {
        if (in.op >= 0xE0 && in.op <= 0xE3) return 0;  // loops and jrcxz have no long form
        size = in.op == 0xEB ? 5 : 6;
        // The longer form ends later, so the offset is taken again: with 5 bytes the example
        // becomes 0x1012 - 0x5005 = -0x3FF3.
        rel = static_cast<int64_t>(goal - (reinterpret_cast<uintptr_t>(to) + size));
      }
      // Tested before the first byte is written, for both the room and the reach of the offset.
      if (out + size > capacity || !fits32(rel)) return 0;
      if (!widen) {
        std::memcpy(to, from, size);
        if (rel8) to[in.imm_at] = static_cast<uint8_t>(static_cast<int8_t>(rel));
        else write32(to + in.imm_at, rel);
      } else if (in.op == 0xEB) {
        to[0] = 0xE9;
        write32(to + 1, rel);
      } else {
        to[0] = 0x0F;
        // The condition is in the low four bits of both forms, so 74 becomes 0F 84.
        to[1] = static_cast<uint8_t>(0x80 + (in.op - 0x70));
        write32(to + 2, rel);
      }
      // The two positions advance by different amounts once a branch has been widened.
      out += size;
      at += in.length;
      continue;
    }

    if (out + in.length > capacity) return 0;
    std::memcpy(to, from, in.length);
    if (in.rip_relative) {
      const uintptr_t goal = end + static_cast<uintptr_t>(read_signed(from + in.disp_at, 4));
      // Measured from the end of the whole instruction, including an immediate behind the
      // displacement. The copy has to lie within 2 GB of the data for this to fit, which is why
      // the trampoline is placed near the target.
      int64_t rel = static_cast<int64_t>(goal - (reinterpret_cast<uintptr_t>(to) + in.length));
      if (!fits32(rel)) return 0;
      write32(to + in.disp_at, rel);
    }
    out += in.length;
    at += in.length;
  }
  return out;
}

Detour::~Detour() {
  // The original bytes go back first: while the patch is in place, calls still reach the
  // replacement, which may go on into the trampoline.
  restore();
  release_trampoline();
}

void Detour::set_target(void* address) {
  // A prepared detour keeps its target, because the saved bytes and the trampoline belong to that
  // address.
  if (trampoline_ != nullptr) return;
  target_ = address;
  has_marker_ = false;
  marker_length_ = 0;
  if (address == nullptr) return;
  const uint8_t* p = static_cast<const uint8_t*>(address);
  // The ENDBR marker that indirect branch tracking expects at a function's entry. It is remembered
  // so that enable can keep a marker ahead of the jump.
  if (p[0] == 0xF3 && p[1] == 0x0F && p[2] == 0x1E && (p[3] == 0xFA || p[3] == 0xFB)) {
    has_marker_ = true;
    marker_length_ = 4;
  }
}

// Prepares the detour on first use: measures the patch, saves the original bytes, builds the
// trampoline, then writes the jump. Failure is not reported here; when preparation fails, the
// target is left as it was.
void Detour::install(void* replacement) {
  if (target_ == nullptr || replacement == nullptr) return;
  // Saving again at this point would store the patch as if it were the original code.
  if (trampoline_ != nullptr) {
    // Already prepared: only the destination changes.
    replacement_ = replacement;
    enable();
    return;
  }
  const uint8_t* code = static_cast<const uint8_t*>(target_);
  // Measured behind the marker, because the jump is written there; the marker is then added to the
  // length to be saved and copied.
  size_t body = patch_length(code + marker_length_);
  if (body == 0) return;
  patch_length_ = marker_length_ + body;
  if (!saved_code_.resize(patch_length_)) fatal_error("Array: reserve failed");
  std::memcpy(saved_code_.data(), code, patch_length_);
  if (!build_trampoline()) {
    // Forgetting the saved bytes leaves the detour unprepared, so a later install starts afresh.
    saved_code_.clear();
    patch_length_ = 0;
    return;
  }
  replacement_ = replacement;
  enable();
}

bool Detour::build_trampoline() {
  // Room for every short branch widened, plus the jump back; one page anyway.
  const size_t size = 4096;
  const uintptr_t target = reinterpret_cast<uintptr_t>(target_);
  const uintptr_t align = ~(CodeMemory::kReserveStep - 1);
  uint8_t* block = nullptr;
  // Searches outward from the target, below and above at each distance, and stops just short of 2
  // GB, the reach of a 32-bit displacement.
  for (uintptr_t d = 0; d <= 0x7FFF0000u && block == nullptr; d += CodeMemory::kReserveStep) {
    // The test against target keeps the subtraction from wrapping below address 0.
    if (d > 0 && d <= target) block = static_cast<uint8_t*>(CodeMemory::reserve_at((target - d) & align, size));
    if (block == nullptr) block = static_cast<uint8_t*>(CodeMemory::reserve_at((target + d) & align, size));
  }
  if (block == nullptr) return false;
  // The last 14 bytes are held back for the jump that follows the copy.
  size_t copied = relocate(block, size - kReturnJumpSize, static_cast<const uint8_t*>(target_), patch_length_);
  if (copied == 0) {
    CodeMemory::release(block, size);
    return false;
  }
  // Execution goes on at the first instruction that was not copied, past the patched bytes.
  write_return_jump(block + copied, static_cast<uint8_t*>(target_) + patch_length_);
  if (!CodeMemory::seal(block, size)) {
    CodeMemory::release(block, size);
    return false;
  }
  CodeMemory::flush_instructions(block, copied + kReturnJumpSize);
  // Set only on full success, since set_target and install take a non-null trampoline as a sign
  // that the detour is ready.
  trampoline_ = block;
  trampoline_size_ = size;
  return true;
}

void Detour::release_trampoline() {
  CodeMemory::release(trampoline_, trampoline_size_);
  trampoline_ = nullptr;
  trampoline_size_ = 0;
}

// Builds the complete patch in a local buffer and hands it over in one piece: the marker if there
// was one, the jump, then filler.
bool Detour::enable() {
  if (target_ == nullptr || replacement_ == nullptr || patch_length_ == 0) return false;
  uint8_t image[64];
  if (patch_length_ > sizeof image) return false;
  size_t at = 0;
  if (has_marker_) {
    const uint8_t marker[4] = {0xF3, 0x0F, 0x1E, 0xFA};
    std::memcpy(image, marker, sizeof marker);
    at = sizeof marker;
  }
  write_jump(image + at, replacement_);
  // Fills the rest of the last replaced instruction with one-byte no-ops. For a marker and 13
  // bytes of code that is 17 - 4 - 12 = 1 byte.
  std::memset(image + at + kJumpSize, 0x90, patch_length_ - at - kJumpSize);
  return patch(image, true);
}

void Detour::disable() {
  // The trampoline and saved bytes stay, so enable can write the patch again without preparing
  // anew.
  if (enabled_ && target_ != nullptr && replacement_ != nullptr) patch(saved_code_.data(), false);
}

// Unlike disable it does not look at enabled_, so it writes the saved bytes even when they are
// already there.
bool Detour::restore() {
  if (target_ == nullptr || replacement_ == nullptr) return false;
  return patch(saved_code_.data(), false);
}

namespace {

// One lock for every detour: a patch reads its pages' protection, makes them
// writable and puts back what it read, so two patches of one page at once
// could leave it writable. Never destroyed: detours are undone at unload.
Mutex& patch_lock() {
  alignas(Mutex) static unsigned char storage[sizeof(Mutex)];
  // A local static is set up once even if several threads arrive together, and building the lock
  // in static storage needs no heap.
  static Mutex* lock = new (storage) Mutex();
  return *lock;
}

}  // namespace

bool Detour::patch(const uint8_t* bytes, bool enabled) {
  if (target_ == nullptr || bytes == nullptr || patch_length_ == 0) return false;
  // Held to the end of the function, so the protection read by unprotect is put back before
  // another patch starts.
  LockGuard hold(patch_lock());
  CodeMemory::SavedProtection saved;
  if (!CodeMemory::unprotect(target_, patch_length_, saved)) return false;
  std::memcpy(target_, bytes, patch_length_);
  CodeMemory::flush_instructions(target_, patch_length_);
  // Records what the target now holds. It precedes reprotect, so a false result from there still
  // means that the bytes were written.
  enabled_ = enabled;
  return CodeMemory::reprotect(saved);
}

// Points the handle at the module that contains the address. If the query fails, the old handle
// and its ownership are left unchanged.
bool ModuleHandle::from_address(const void* address) {
  CodeMemory::Region region;
  if (address == nullptr || !CodeMemory::query(address, region)) return false;
  // An owned module is given back before its handle is overwritten, or the reference would be
  // lost.
  if (handle != nullptr && owned) CodeMemory::release_module(handle);
  // Memory that belongs to no module is identified by the base of its region.
  handle = region.module != nullptr ? region.module : region.base;
  // The new handle is merely looked up, so a later call will not release it.
  owned = false;
  return handle != nullptr;
}

}  // namespace tstd
