// POSIX files and processes, and the XDG URL-handler files for the scheme.
#include "platform/linux_platform.h"

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/command_line.h"
#include "platform/desktop_entry.h"
#include "platform/names.h"

// Carries out the launcher's file, log, process and link-scheme operations with POSIX calls and
// reports failure through return values. config_from_environment turns the environment into a
// plain config, from which the platform object takes its folders and search path. Registering the
// scheme writes a desktop entry and then names it in the user's default list; reading the open
// command goes from that list to the entry to its command. The object owns one log descriptor:
// log_write appends to it and start_process hands it to the child, so open_log must come first for
// either to reach the log.
extern char** environ;

namespace launcher {
namespace {

constexpr std::string_view kDefaultGroup = "Default Applications";

std::string env_or_empty(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// XDG folders count only when given as absolute paths.
std::string xdg_dir(const char* name, const std::string& home, const char* fallback) {
  const std::string v = env_or_empty(name);
  if (!v.empty() && v.front() == '/') return v;
  // Empty means unknown; read_open_command and register_scheme test for that before they build a
  // path from it.
  return home.empty() ? std::string() : home + "/" + fallback;
}

// Empty parts are kept: "a::b" gives a, an empty part and b, and an empty text gives one empty
// part. The callers decide what they mean: config_from_environment drops them, program_exists
// takes them as the current folder.
std::vector<std::string> split_colons(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  while (from <= text.size()) {
    const auto colon = text.find(':', from);
    const auto end = colon == std::string::npos ? text.size() : colon;
    parts.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  return parts;
}

// "/a/b" gives "/a", "/b" gives "/" and a bare "b" gives ".", so a slash and a file name can be
// appended to the result.
std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write may take fewer bytes than offered, so the loop goes on with the remainder.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Opens without blocking on a named pipe, then blocks normally.
int open_no_wait(const std::string& path, int flags, mode_t mode = 0) {
  // A plain open of a named pipe for reading would wait until some process opens it for writing.
  // With O_NONBLOCK it returns at once, and the readers below then refuse the pipe by its file
  // type.
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
  if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// A whole small text file; none when it cannot be opened or read.
std::optional<std::string> read_text(const std::string& path) {
  const int fd = open_no_wait(path, O_RDONLY);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::string text;
  // Asking the open descriptor rather than the path means that the file checked is the file read.
  // A folder can be opened for reading too and is refused here.
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  char buf[8192];
  while (ok) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  return text;
}

// Creates a folder and its missing parents; new levels are private, as the
// desktop's rules ask for its base folders.
bool make_dirs(const std::string& path) {
  // Each '/' after the first character, and the end of the path, closes one level: "/a/b" makes
  // "/a" and then "/a/b". Starting at 1 skips the empty name before a leading slash.
  for (std::size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    const std::string level = path.substr(0, i);
    if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  // mkdir also reports EEXIST for a plain file, so the last level still has to prove to be a
  // folder. An empty path fails here as well.
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), which gives one per code
// point: a two-byte letter counts once.
std::size_t count_chars(std::string_view utf8) {
  std::size_t n = 0;
  for (const unsigned char c : utf8) n += (c & 0xC0) != 0x80;
  return n;
}

}  // namespace

LinuxPlatformConfig config_from_environment(int argc, char** argv) {
  LinuxPlatformConfig c;
  for (int i = 1; i < argc; ++i) c.arguments.emplace_back(argv[i]);
  std::string home = env_or_empty("HOME");
  if (home.empty()) {
    // Without HOME, the user database supplies the home folder; if that fails too, home stays
    // empty and xdg_dir has no fallback to offer.
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) home = pw->pw_dir;
  }
  c.config_home = xdg_dir("XDG_CONFIG_HOME", home, ".config");
  c.data_home = xdg_dir("XDG_DATA_HOME", home, ".local/share");
  std::string dirs = env_or_empty("XDG_DATA_DIRS");
  if (dirs.empty()) dirs = "/usr/local/share:/usr/share";
  for (auto& d : split_colons(dirs)) {
    if (!d.empty() && d.front() == '/') c.data_dirs.push_back(std::move(d));
  }
  c.search_path = env_or_empty("PATH");
  if (c.search_path.empty()) c.search_path = "/usr/local/bin:/usr/bin:/bin";
  return c;
}

LinuxPlatform::LinuxPlatform(LinuxPlatformConfig config) : config_(std::move(config)) {}

LinuxPlatform::~LinuxPlatform() {
  if (log_fd_ >= 0) ::close(log_fd_);
}

std::optional<std::string> LinuxPlatform::module_path() {
  std::string path;
  if (config_.module_path) {
    path = *config_.module_path;
  } else {
    // readlink cuts a long path silently and adds no closing zero. The buffer is larger than the
    // limit, so an overlong path still yields more than kMaxPathChars characters and is refused
    // below instead of being returned cut off.
    char buf[kMaxPathChars + 2];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
    if (n <= 0) return std::nullopt;
    path.assign(buf, static_cast<std::size_t>(n));
  }
  if (path.empty() || path.size() > kMaxPathChars) return std::nullopt;
  return path;
}

std::optional<FileAttributes> LinuxPlatform::attributes(const std::string& path) {
  struct stat st {};
  // stat follows links: a link is reported as what it points to, and a dangling one as missing.
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  if (S_ISDIR(st.st_mode)) return FileAttributes{true, 0};
  return FileAttributes{false, static_cast<std::int64_t>(st.st_size)};
}

MakeDirResult LinuxPlatform::make_dir(const std::string& path) {
  if (::mkdir(path.c_str(), 0755) == 0) return MakeDirResult::created;
  return errno == EEXIST ? MakeDirResult::already_exists : MakeDirResult::failed;
}

bool LinuxPlatform::remove_file(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool LinuxPlatform::rename_file(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

// There are three outcomes: not opened (missing, unreadable or not a regular file), opened without
// bytes (empty, over the limit or a read error), and opened with bytes. The limit is checked
// before the buffer is allocated, so it bounds the memory used too.
FileRead LinuxPlatform::read_file(const std::string& path, std::int64_t limit) {
  FileRead r;
  const int fd = open_no_wait(path, O_RDONLY);
  if (fd < 0) return r;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return r;
  }
  r.opened = true;
  if (st.st_size >= 1 && st.st_size <= limit) {
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    bool ok = true;
    // Reads no further than the size seen by fstat, so a file that grows meanwhile cannot push the
    // result past limit.
    while (got < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) ok = false;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    if (ok) {
      bytes.resize(got);  // a file that shrank meanwhile ends where the reading ended
      r.bytes = std::move(bytes);
    }
  }
  ::close(fd);
  return r;
}

bool LinuxPlatform::replace_file(const std::string& given, std::string_view bytes) {
  // A linked file (a managed dotfile) is replaced where it really lives, so
  // the link stays.
  std::string path = given;
  // realpath fails when the file does not exist yet, and the given path is then used as it stands.
  if (char* real = ::realpath(given.c_str(), nullptr)) {
    path = real;
    std::free(real);
  }
  // The temporary file sits beside the target because rename cannot cross file systems. The 4
  // passed to mkostemps is the length of ".tmp", and the call writes the chosen name back into
  // temp.
  std::string temp = path + "-XXXXXX.tmp";
  const int fd = ::mkostemps(temp.data(), 4, O_CLOEXEC);
  if (fd < 0) return false;
  // Keep the permissions of the file being replaced.
  struct stat st {};
  const mode_t mode = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? st.st_mode & 07777 : 0644;
  // mkostemps creates the file with mode 0600, so the wanted mode has to be set. fsync comes
  // before the rename, so the content is flushed before the file takes over the target's name.
  bool ok = ::fchmod(fd, mode) == 0 && write_all(fd, bytes) && ::fsync(fd) == 0;
  // close stands first in the expression so that it runs even after a failed step; its own failure
  // counts as well.
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

bool LinuxPlatform::truncate_file(const std::string& path) {
  // Without O_CREAT a missing file is not created and the call returns false.
  const int fd = open_no_wait(path, O_WRONLY | O_TRUNC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool LinuxPlatform::open_log(const std::string& path) {
  // Close-on-exec: the browser gets the log as its standard output and
  // error, not as a stray extra descriptor.
  const int fd = open_no_wait(path, O_WRONLY | O_APPEND | O_CREAT, 0666);
  if (fd < 0) return false;
  // The old log is closed only once the new one is open, so a failed open_log leaves the current
  // log in use.
  if (log_fd_ >= 0) ::close(log_fd_);
  log_fd_ = fd;
  return true;
}

void LinuxPlatform::log_write(std::string_view text) {
  if (log_fd_ >= 0) write_all(log_fd_, text);
}

std::optional<std::vector<std::string>> LinuxPlatform::arguments() { return config_.arguments; }

StartResult LinuxPlatform::start_process(const StartRequest& request) {
  // The child gets the argument vector as it is; no command line to quote.
  std::vector<std::string> argv_text = browser_argv(request);
  // These pointers lead into argv_text, which must stay alive and unchanged until posix_spawn
  // returns. The closing null marks the end of the vector.
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  if (int e = posix_spawn_file_actions_init(&actions)) return {false, static_cast<unsigned long>(e)};
  if (int e = posix_spawnattr_init(&attr)) {
    posix_spawn_file_actions_destroy(&actions);
    return {false, static_cast<unsigned long>(e)};
  }
  // The posix_spawn functions return their error number instead of setting errno. The first
  // failure stays in err and skips the later steps, yet both objects are still destroyed before it
  // is reported.
  int err = 0;
  if (log_fd_ >= 0) {
    // dup2 leaves its copies without close-on-exec, so descriptors 1 and 2 survive into the
    // program. With no log open, the child inherits the launcher's own output.
    err = posix_spawn_file_actions_adddup2(&actions, log_fd_, STDOUT_FILENO);
    if (!err) err = posix_spawn_file_actions_adddup2(&actions, log_fd_, STDERR_FILENO);
  }
  const std::string cwd = request.folder.empty() ? "/" : request.folder;
  if (!err) err = posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  // Its own session: the browser outlives the launcher and any terminal it
  // was started from, as a windowless child does.
  if (!err) err = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t pid = -1;
  if (!err) err = posix_spawn(&pid, request.program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (err) return {false, static_cast<unsigned long>(err)};
  last_child_ = pid;
  return {true, 0};
}

std::string LinuxPlatform::wanted_open_command(const std::string& launcher_path) {
  // %u is added after quoting because exec_quote would double its percent sign; the desktop puts
  // the link in its place.
  return exec_quote(launcher_path) + " %u";
}

OpenCommand LinuxPlatform::read_open_command(std::size_t capacity) {
  OpenCommand r;
  // This and the other early returns hand back r as constructed, which the tests see as failed.
  if (config_.config_home.empty()) return r;
  const auto list = read_text(config_.config_home + "/mimeapps.list");
  if (!list) return r;
  const auto ids = find_value(*list, kDefaultGroup, kSchemeMimeType);
  if (!ids) return r;

  std::vector<std::string> folders;
  // The user's folder goes first, so an entry there hides a system entry with the same id.
  if (!config_.data_home.empty()) folders.push_back(config_.data_home);
  folders.insert(folders.end(), config_.data_dirs.begin(), config_.data_dirs.end());
  // The default handler is the first listed entry that is installed.
  for (const auto& id : split_list(*ids)) {
    for (const auto& folder : folders) {
      const auto entry = read_text(folder + "/applications/" + id);
      if (!entry) continue;
      const auto exec = find_value(*entry, "Desktop Entry", "Exec");
      // The first entry file that can be read decides: without an Exec line the search ends and
      // tries no other folder or id.
      if (!exec) return r;
      r.text = unescape_value(*exec);
      // The text must stay below capacity: with 520, 519 characters are found and 520 are too
      // long.
      r.status = count_chars(r.text) >= capacity ? OpenCommandStatus::too_long : OpenCommandStatus::found;
      return r;
    }
  }
  return r;
}

bool LinuxPlatform::program_exists(const std::string& program) {
  if (program.empty()) return false;
  // Anything with a slash only has to exist, even as a folder; a bare name must lead to an
  // executable regular file.
  if (program.find('/') != std::string::npos) return attributes(program).has_value();
  // A bare name is what the desktop would find on the search path.
  for (const auto& dir : split_colons(config_.search_path)) {
    const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + program;
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
      return true;
    }
  }
  return false;
}

bool LinuxPlatform::register_scheme(const std::string& launcher_path) {
  if (config_.data_home.empty() || config_.config_home.empty()) return false;
  const std::string apps = config_.data_home + "/applications";
  if (!make_dirs(apps)) return false;
  const std::string icon = folder_of(launcher_path) + "/" + std::string(kLauncherIcon);
  const std::string entry = scheme_desktop_entry(wanted_open_command(launcher_path), icon);
  // The entry is written before the list, so a failure here leaves the list untouched and not
  // pointing at an entry that could not be written.
  if (!replace_file(apps + "/" + std::string(kSchemeDesktopId), entry)) return false;

  if (!make_dirs(config_.config_home)) return false;
  const std::string list_path = config_.config_home + "/mimeapps.list";
  std::string list;
  // A missing list is normal and starts out as empty text, to which set_value adds the group.
  if (attributes(list_path)) {
    auto text = read_text(list_path);
    if (!text) return false;  // never replace a list that could not be read
    list = std::move(*text);
  }
  return replace_file(list_path, set_value(list, kDefaultGroup, kSchemeMimeType, kSchemeDesktopId));
}

}  // namespace launcher
