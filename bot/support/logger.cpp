// The logger: time-stamped file lines under one lock, console text on the server thread only.
#include "support/logger.h"

#include <cstdio>
#include <ctime>
#include <new>

#include "support/thread.h"

namespace tstd {
namespace {

// "%Y-%m-%d %H:%M:%S" in local time.
void local_time_text(int64_t seconds, char (&out)[32]) {
  time_t t = static_cast<time_t>(seconds);
  struct tm parts {};
#if defined(_WIN32)
  localtime_s(&parts, &t);
#else
  localtime_r(&t, &parts);
#endif
  if (std::strftime(out, sizeof out, "%Y-%m-%d %H:%M:%S", &parts) == 0) out[0] = '\0';
}

}  // namespace

Logger::Logger() : server_thread_(Thread::current()) {}

void Logger::set_path(StringRef path) {
  LockGuard hold(file_lock_);
  path_.assign(path);
}

String Logger::path() {
  LockGuard hold(file_lock_);
  return path_;
}

void Logger::set_print(Print print) { print_ = std::move(print); }

void Logger::release_storage() {
  {
    LockGuard hold(file_lock_);
    path_ = String();
  }
  print_ = Print();
  LockGuard hold(queue_lock_);
  queue_ = Deque<String>();
}

void Logger::set_server_thread() { server_thread_.store(Thread::current(), std::memory_order_relaxed); }

bool Logger::on_server_thread() const { return server_thread_.load(std::memory_order_relaxed) == Thread::current(); }

void Logger::write(const char* level, StringRef text) {
  if (!enabled()) return;
  Clock clock = clock_.load(std::memory_order_relaxed);
  char stamp[32];
  local_time_text(clock != nullptr ? clock() : static_cast<int64_t>(std::time(nullptr)), stamp);
  // The line has no fixed-size buffer: any text length is written whole.
  String line;
  line.assignf("%s (%s): ", stamp, level != nullptr ? level : "");
  line.append(text);
  line.append("\n", 1);

  // Lines from several threads never interleave.
  LockGuard hold(file_lock_);
  if (path_.empty()) return;
  std::FILE* file = std::fopen(path_.c_str(), "a");
  if (file == nullptr) return;
  std::fwrite(line.data(), 1, line.length(), file);
  std::fclose(file);
}

void Logger::report(const char* level, StringRef text) {
  write(level, text);
  if (on_server_thread()) {
    // Queued lines are older; they go first.
    flush_console();
    print_now(text);
    return;
  }
  LockGuard hold(queue_lock_);
  if (queue_.length() >= kQueueLimit) {
    ++dropped_;
    return;
  }
  queue_.emplace_back(text);
}

void Logger::print_now(StringRef text) {
  if (print_.empty()) return;
  // The console side formats into fixed buffers, so long texts go in pieces.
  char piece[kConsolePiece + 1];
  size_t at = 0;
  do {
    size_t rest = text.length - at;
    size_t n = Strings::utf8_cut(text.data + at, rest, kConsolePiece);
    if (n == 0) n = rest < kConsolePiece ? rest : kConsolePiece;
    std::memcpy(piece, text.data + at, n);
    piece[n] = '\0';
    print_(piece);
    at += n;
  } while (at < text.length);
}

void Logger::flush_console() {
  if (!on_server_thread()) return;
  Deque<String> pending;
  size_t dropped;
  {
    LockGuard hold(queue_lock_);
    if (queue_.empty() && dropped_ == 0) return;
    pending = std::move(queue_);
    dropped = dropped_;
    dropped_ = 0;
  }
  while (!pending.empty()) {
    print_now(pending.front());
    pending.discard_front();
  }
  if (dropped > 0) {
    String note;
    note.assignf("%zu log lines from other threads did not reach the console.", dropped);
    print_now(note);
  }
}

size_t Logger::queued() {
  LockGuard hold(queue_lock_);
  return queue_.length();
}

void Logger::fatal_library_path() { fatal("%s", "Unable to detect library path. Giving up..."); }

Logger& logger() {
  // Never destroyed: threads may still log while the process exits.
  alignas(Logger) static unsigned char storage[sizeof(Logger)];
  static Logger* instance = new (storage) Logger();
  return *instance;
}

namespace {

// Built while the library loads, so the loading thread is the server thread.
[[maybe_unused]] Logger& load_time_logger = logger();

}  // namespace
}  // namespace tstd
