// The platform record (build flags and product name) and the operating-system queries.
#pragma once

#include "support/string.h"

namespace tstd {

// A build-time description of the platform: sixteen one-byte flags and the
// product name. Nothing changes the flags at run time; the engine binding
// writes `name` once at start-up.
struct Platform {
  bool flag0;           // read by nothing
  bool windows;         // the build targets Windows
  bool second_desktop;  // the other desktop system (this Linux build)
  bool flag3;           // read by nothing
  bool flag4;           // a third desktop system, read by the library-suffix table
  bool flag5;           // read by nothing
  bool flag6;           // read by nothing
  bool mobile_a;        // a mobile system; skips library-folder detection
  bool x64;             // 64-bit build
  bool arm;             // processor families other than x86: any of these
  bool ppc;             //   four forbids patching machine code
  bool riscv;
  bool other_cpu;
  bool simd;      // the processor's SIMD features may be listed
  bool handheld;  // a handheld system
  bool mobile_b;  // the second mobile system
  char name[64];  // product name; captions the fatal notice; "" until start-up

  // Full path of the module file that holds this library; empty on failure.
  static String module_path();
  // The system's text for the calling thread's last error; empty for none.
  static String last_error_text();
  // The variable's value (at most 383 bytes) in one static buffer shared by
  // every caller and overwritten by each call; "" when unset.
  static const char* env(const char* name);
};

// The one platform record of the process.
Platform& platform();

namespace detail {
// The fatal notice the user sees (a message box where the system has one).
void show_fatal_notice(const char* caption, const char* text);
}  // namespace detail

}  // namespace tstd
