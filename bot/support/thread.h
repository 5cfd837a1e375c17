// Thread: one system thread that runs a Lambda, optionally named.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/lambda.h"

namespace tstd {

class Thread {
 public:
  using Body = Lambda<void()>;
  // Name bytes kept for the thread, the terminator not counted.
  static constexpr size_t kNameLimit = 63;

  Thread() = default;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  Thread(Thread&& other) noexcept : handle_(other.handle_), block_(other.block_) {
    other.handle_ = 0;
    other.block_ = nullptr;
  }
  Thread& operator=(Thread&& other) noexcept;
  ~Thread() { join(); }

  // Runs the body on a new thread. A thread still held from an earlier start
  // is waited for first. When the system refuses the thread, the body is
  // destroyed without running and started() stays false.
  void start(Body&& body, const char* name = nullptr);
  // Waits for the thread without a time limit; nothing when none was started.
  void join();
  // Lets a started thread run on alone: the handle is closed without
  // waiting and the thread frees its own block when it ends.
  void detach();
  bool started() const { return handle_ != 0; }
  uintptr_t handle() const { return handle_; }

  // What a new thread receives: its body and name.
  struct StartBlock;

  // Names the calling thread for debuggers; null or empty does nothing.
  static void set_name(const char* name);
  // Names the given thread; false when the handle or name is missing or the
  // system declines.
  static bool set_description(uintptr_t thread, const char* name);
  // The calling thread's handle, usable with set_description and as an id.
  static uintptr_t current();
  // The name the calling thread was started with (at most 63 bytes); "" for
  // threads started without one or not started here.
  static const char* current_name();

 private:
  uintptr_t handle_ = 0;         // running or finished thread; 0 when none or joined
  StartBlock* block_ = nullptr;  // block being prepared; null once the thread owns it
};

// What a started thread runs: names itself, calls the body, frees the block.
void thread_main(void* block);

namespace detail {

// The system's side. Starts a thread running thread_main(block) with the
// default stack; 0 when the system refuses.
uintptr_t os_thread_start(void* block);
void os_thread_join(uintptr_t thread);
void os_thread_detach(uintptr_t thread);
uintptr_t os_thread_current();
bool os_thread_set_description(uintptr_t thread, const char* name);

// Makes the next n thread starts fail as a refusing system would (tests).
void fail_next_thread_starts(int n);

}  // namespace detail
}  // namespace tstd
