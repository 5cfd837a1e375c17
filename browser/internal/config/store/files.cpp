// Raw file access of the data folder: the store lock, locked reads, atomic
// writes through a temporary file, and moving damaged files aside.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "internal/config/store/files_internal.h"
#include "internal/config/store/store.h"

namespace store {

namespace {

class OSError : public i18n::ErrorValue {
 public:
  OSError(std::string op, std::string path, int code) : op_(std::move(op)), path_(std::move(path)), code_(code) {}
  std::string Message() const override { return op_ + " " + path_ + ": " + std::strerror(code_); }
  int code() const { return code_; }

 private:
  std::string op_;
  std::string path_;
  int code_;
};

std::string parentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// mkdir -p with 0755 for every folder it creates.
i18n::Error mkdirAll(const std::string& dir) {
  struct stat st;
  if (::stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return nullptr;
    return osError("mkdir", dir, ENOTDIR);
  }
  const std::string parent = parentOf(dir);
  if (parent != dir) {
    if (i18n::Error err = mkdirAll(parent)) return err;
  }
  if (::mkdir(dir.c_str(), 0755) != 0) {
    const int code = errno;
    if (code == EEXIST && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return nullptr;
    return osError("mkdir", dir, code);
  }
  return nullptr;
}

// The rename is durable only once its folder is synced; a folder that cannot
// be synced changes nothing about the result.
void syncFolder(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

i18n::Error writeAll(int fd, std::string_view text, const std::string& name) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return osError("write", name, errno);
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
  return nullptr;
}

}  // namespace

i18n::Error osError(std::string op, std::string path, int code) {
  return std::make_shared<OSError>(std::move(op), std::move(path), code);
}

bool IsNotExist(const i18n::Error& err) { return readErrorCode(err) == ENOENT; }

int readErrorCode(const i18n::Error& err) {
  for (i18n::Error e = err; e; e = e->Unwrap()) {
    if (auto os = dynamic_cast<const OSError*>(e.get())) return os->code();
  }
  return 0;
}

namespace {

// Files that exist but could not be read, with the read's errno; under the
// store lock. A save must not replace what was never read.
std::map<std::string, int>& unread() {
  static auto* m = new std::map<std::string, int>;
  return *m;
}

}  // namespace

void keepUnread(const std::string& path, int code) {
  std::unique_lock lock(Lock());
  if (code == 0) {
    unread().erase(path);
  } else {
    unread()[path] = code;
  }
}

std::shared_mutex& Lock() {
  // Never destroyed: tasks may still save while the process ends.
  static auto* lock = new std::shared_mutex;
  return *lock;
}

ReadResult readFileUnlocked(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {std::string(), osError("open", path, errno)};
  std::string bytes;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int code = errno;
      ::close(fd);
      return {std::string(), osError("read", path, code)};
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return {std::move(bytes), nullptr};
}

ReadResult ReadFile(const std::string& path) {
  std::shared_lock lock(Lock());
  return readFileUnlocked(path);
}

i18n::Error WriteFileAtomic(const std::string& path, std::string_view text) {
  std::unique_lock lock(Lock());
  if (auto it = unread().find(path); it != unread().end()) return osError("replace", path, it->second);
  const std::string dir = parentOf(path);
  if (i18n::Error err = mkdirAll(dir)) return err;

  std::string tmp = dir + "/" + baseOf(path) + "-XXXXXX.tmp";
  // mkstemps picks a name no file has and creates it 0600; the mode is kept
  // through the rename, so the secret in "Instance.json" stays private.
  const int fd = ::mkstemps(tmp.data(), 4);
  if (fd < 0) return osError("open", dir + "/" + baseOf(path) + "-*.tmp", errno);
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);

  if (i18n::Error err = writeAll(fd, text, tmp)) {
    ::close(fd);
    ::unlink(tmp.c_str());
    return err;
  }
  // Without this a power loss after the rename can leave an empty file.
  if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP) {
    const int code = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    return osError("sync", tmp, code);
  }
  if (::close(fd) != 0 && errno != EINTR) {
    const int code = errno;
    ::unlink(tmp.c_str());
    return osError("close", tmp, code);
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    const int code = errno;
    ::unlink(tmp.c_str());
    return osError("rename", tmp + " " + path, code);
  }
  syncFolder(dir);
  return nullptr;
}

void BackupCorrupted(const std::string& path) {
  std::unique_lock lock(Lock());
  const std::string bak = path + ".bak";
  ::rename(path.c_str(), bak.c_str());
}

namespace {

// The files written through WriteFileAtomic, whose temporary files are ours.
constexpr std::string_view kOwnFiles[] = {"Settings.json", "Favorites.json",   "History.json",
                                          "Instance.json", "MasterCache.json", "Rating.json"};
// A save takes well under this; an older temporary file is a dead save's.
constexpr std::chrono::seconds kStaleAfter{60};

// "<own file>-XXXXXX.tmp", the six as mkstemps makes them.
bool ownTemporary(std::string_view name) {
  constexpr std::string_view kSuffix = ".tmp";
  constexpr size_t kRandom = 6;
  for (std::string_view base : kOwnFiles) {
    if (name.size() != base.size() + 1 + kRandom + kSuffix.size() || !name.starts_with(base) ||
        name[base.size()] != '-' || !name.ends_with(kSuffix))
      continue;
    const std::string_view random = name.substr(base.size() + 1, kRandom);
    return std::all_of(random.begin(), random.end(), [](char c) {
      return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
  }
  return false;
}

}  // namespace

void SweepStaleTemporaries() {
  const std::string dir = Dir();
  std::unique_lock lock(Lock());
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  const auto stale = std::chrono::system_clock::now() - kStaleAfter;
  while (const dirent* e = ::readdir(d)) {
    if (!ownTemporary(e->d_name)) continue;
    const std::string path = dir + kPathSeparator + e->d_name;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (std::chrono::system_clock::from_time_t(st.st_mtime) < stale) ::unlink(path.c_str());
  }
  ::closedir(d);
}

i18n::Error removeFileLocked(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return osError("remove", path, errno);
  return nullptr;
}

i18n::Error MkdirAll(const std::string& dir) { return mkdirAll(dir); }

}  // namespace store
