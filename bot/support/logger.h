// Logger: the plug-in's daily log file and its mirror on the server console.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "support/deque.h"
#include "support/fatal.h"
#include "support/format.h"
#include "support/lambda.h"
#include "support/string.h"
#include "support/sync.h"

namespace tstd {

namespace detail {

// Views become owned copies for the formatter: the shared scratch slots that
// format views elsewhere are not for use from several threads.
inline String log_arg(StringRef text) { return String(text); }
template <class T>
requires(!std::is_convertible_v<T, StringRef> || std::is_pointer_v<std::decay_t<T>> ||
         std::is_same_v<std::remove_cvref_t<T>, String>) T && log_arg(T&& value) {
  return std::forward<T>(value);
}

}  // namespace detail

// Lines read "<local time> (<level>): <text>" and a line end; each is
// appended by its own open, write and close. The console print is an engine
// call, so it runs only on the server thread: text logged on any other
// thread waits in a queue that the server thread prints each frame.
class Logger {
 public:
  using Print = Lambda<void(const char*)>;
  using Clock = int64_t (*)();

  // The console receives long texts in pieces of at most this many bytes,
  // never split inside a UTF-8 sequence.
  static constexpr size_t kConsolePiece = 2046;
  // Texts from other threads waiting for the server thread; more are
  // dropped (the file still has them) and counted.
  static constexpr size_t kQueueLimit = 4096;

  Logger();
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  // Set-up by the engine binding on the server thread.
  void set_path(StringRef path);
  String path();
  void set_print(Print print);
  void set_enabled(bool enabled) { enabled_.store(enabled, std::memory_order_relaxed); }
  bool enabled() const { return enabled_.load(std::memory_order_relaxed); }
  // The thread whose print calls may reach the engine; at first the thread
  // that built the logger (the one that loaded the library).
  void set_server_thread();
  bool on_server_thread() const;
  // Seconds since the epoch for the time stamp; null restores the system clock.
  void set_clock(Clock clock) { clock_.store(clock, std::memory_order_relaxed); }

  // Appends one line when enabled; a file that cannot be opened loses the
  // line silently. Never fails toward the caller.
  void write(const char* level, StringRef text);

  template <class... A>
  void info(const char* format, A&&... args) {
    String text;
    text.assignf(format, detail::log_arg(std::forward<A>(args))...);
    report("INFO", text);
  }
  template <class... A>
  void error(const char* format, A&&... args) {
    String text;
    text.assignf(format, detail::log_arg(std::forward<A>(args))...);
    report("ERROR", text);
  }
  // Plain text, not a format.
  void error(const char* text) { report("ERROR", StringRef(text)); }
  // Writes the "FATAL" line and ends the process; print is not called.
  template <class... A>
  [[noreturn]] void fatal(const char* format, A&&... args) {
    String text;
    text.assignf(format, detail::log_arg(std::forward<A>(args))...);
    write("FATAL", text);
    fatal_error(text.c_str());
  }
  [[noreturn]] void fatal_library_path();

  // On the server thread: prints what other threads queued, oldest first.
  // Elsewhere it does nothing. The per-frame driver calls it.
  void flush_console();
  // Texts waiting for the server thread.
  size_t queued();
  // Before the module that holds the logger unloads: gives back the path,
  // the console callback and queued texts, so nothing is left behind.
  // Logging afterwards reaches neither the file nor the console.
  void release_storage();

 private:
  // File line, then the console: at once on the server thread, else queued.
  void report(const char* level, StringRef text);
  void print_now(StringRef text);

  Mutex file_lock_;                    // one line at a time in the file; guards path_
  String path_;                        // full path of the log file; empty until start-up
  std::atomic<bool> enabled_{true};    // false: nothing reaches the file
  std::atomic<Clock> clock_{nullptr};  // time source of the stamps
  std::atomic<uintptr_t> server_thread_{0};
  Print print_;  // console callback; used on the server thread only

  Mutex queue_lock_;     // guards queue_ and dropped_
  Deque<String> queue_;  // texts from other threads
  size_t dropped_ = 0;   // texts refused since the last flush
};

// The one logger of the process.
Logger& logger();

}  // namespace tstd
