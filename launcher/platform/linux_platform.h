// The launcher's operating-system layer on Linux; the link scheme goes
// through the desktop's URL-handler files of the current user.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace launcher {

// The desktop entry that names the launcher as the "vtr" handler.
inline constexpr std::string_view kSchemeDesktopId = "dunmark-vtr.desktop";
inline constexpr std::string_view kSchemeMimeType = "x-scheme-handler/vtr";

// Where the layer looks; taken from the environment by the program and set
// directly by tests so that nothing touches the real home folder.
struct LinuxPlatformConfig {
  std::optional<std::string> module_path;  // set to stand in for the running executable
  std::vector<std::string> arguments;      // after the program name
  std::string config_home;                 // holds mimeapps.list; empty when unknown
  std::string data_home;                   // holds applications/; empty when unknown
  std::vector<std::string> data_dirs;      // further folders searched for desktop entries
  std::string search_path;                 // where bare program names are looked up
};

// The configuration of this process: its arguments and the XDG folders of
// the current user, with the desktop's defaults for unset variables.
LinuxPlatformConfig config_from_environment(int argc, char** argv);

class LinuxPlatform final : public Platform {
 public:
  explicit LinuxPlatform(LinuxPlatformConfig config);
  ~LinuxPlatform() override;
  LinuxPlatform(const LinuxPlatform&) = delete;
  LinuxPlatform& operator=(const LinuxPlatform&) = delete;

  std::optional<std::string> module_path() override;
  std::optional<FileAttributes> attributes(const std::string& path) override;
  MakeDirResult make_dir(const std::string& path) override;
  bool remove_file(const std::string& path) override;
  bool rename_file(const std::string& from, const std::string& to) override;
  FileRead read_file(const std::string& path, std::int64_t limit) override;
  bool replace_file(const std::string& path, std::string_view bytes) override;
  bool truncate_file(const std::string& path) override;
  bool open_log(const std::string& path) override;
  void log_write(std::string_view text) override;
  std::optional<std::vector<std::string>> arguments() override;
  StartResult start_process(const StartRequest& request) override;
  std::string wanted_open_command(const std::string& launcher_path) override;
  OpenCommand read_open_command(std::size_t capacity) override;
  bool program_exists(const std::string& program) override;
  bool register_scheme(const std::string& launcher_path) override;

  // The last process started, so tests can reap it; -1 when none.
  pid_t last_child() const { return last_child_; }

 private:
  LinuxPlatformConfig config_;
  int log_fd_ = -1;
  pid_t last_child_ = -1;
};

}  // namespace launcher
