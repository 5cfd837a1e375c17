// The launcher's narrow view of the operating system: files, the log, the
// browser's start and the link-scheme registration.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace launcher {

// What reading a path's attributes gives.
struct FileAttributes {
  bool is_folder = false;  // a folder rather than a file
  std::int64_t size = 0;   // bytes of a file, 0 for a folder
};

enum class MakeDirResult {
  created,         // the folder is new
  already_exists,  // something of that name was there already
  failed,          // any other error
};

// A file opened for reading whole.
struct FileRead {
  bool opened = false;               // the file could be opened as a file
  std::optional<std::string> bytes;  // its content when the length was 1..limit
};

enum class OpenCommandStatus {
  found,     // text holds the current open command
  too_long,  // a command is there but does not fit the capacity
  failed,    // no handler, no command, or it could not be read
};

struct OpenCommand {
  OpenCommandStatus status = OpenCommandStatus::failed;
  std::string text;  // the command, for status found
};

// How the browser is to be started.
struct StartRequest {
  std::string program;                 // the browser's executable
  bool enable_auto = false;            // "-enableAuto" goes before the arguments
  std::vector<std::string> arguments;  // the launcher's own, forwarded in order
  std::string folder;                  // the working folder
};

struct StartResult {
  bool started = false;
  unsigned long error = 0;  // the system's error code when not started
};

class Platform {
 public:
  virtual ~Platform() = default;

  // The launcher's own executable file; none when it cannot be had or is
  // longer than the system's path limit.
  virtual std::optional<std::string> module_path() = 0;

  // Attributes of a file or folder; none when they cannot be read, which is
  // the launcher's test that a path does not exist.
  virtual std::optional<FileAttributes> attributes(const std::string& path) = 0;

  // Creates one folder level.
  virtual MakeDirResult make_dir(const std::string& path) = 0;

  virtual bool remove_file(const std::string& path) = 0;
  // Moves a file, replacing an existing target.
  virtual bool rename_file(const std::string& from, const std::string& to) = 0;

  // Opens a file for reading; reads it whole when its length is 1..limit.
  virtual FileRead read_file(const std::string& path, std::int64_t limit) = 0;

  // Writes a file whole through a temporary file beside it and a rename, so
  // that the old content stays until the new one is complete. A link is
  // written through to the file it names.
  virtual bool replace_file(const std::string& path, std::string_view bytes) = 0;

  // Empties an existing file; never creates one.
  virtual bool truncate_file(const std::string& path) = 0;

  // Opens the log for appending, creating it when missing, and keeps it for
  // log_write and as the browser's standard output and error.
  virtual bool open_log(const std::string& path) = 0;
  // Writes the text to the open log; does nothing while none is open.
  virtual void log_write(std::string_view text) = 0;

  // The launcher's own arguments after its program name; none when the
  // command line cannot be split.
  virtual std::optional<std::vector<std::string>> arguments() = 0;

  // Starts the browser with the launcher's standard input and the log as
  // standard output and error. Does not wait for it.
  virtual StartResult start_process(const StartRequest& request) = 0;

  // The open command that names the launcher as the "vtr" link handler.
  virtual std::string wanted_open_command(const std::string& launcher_path) = 0;
  // The current user's open command for "vtr" links; too_long when it has
  // capacity characters or more (capacity counts a terminator).
  virtual OpenCommand read_open_command(std::size_t capacity) = 0;
  // Whether the program part of an open command names something that exists.
  virtual bool program_exists(const std::string& program) = 0;
  // Registers the launcher as the current user's "vtr" link handler.
  virtual bool register_scheme(const std::string& launcher_path) = 0;
};

}  // namespace launcher
