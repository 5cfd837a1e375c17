// The operating-system side of the network code: socket layer, clock, wake-ups, files and
// keeping the library mapped under threads that may outlive its unload.
#pragma once

#include <cstdint>
#include <cstdio>

#include "support/string.h"

namespace tstd::detail {

// The socket layer's start (version 2.2 where the system asks for one) and
// shutdown; systems without such a step answer true.
bool start_socket_layer();
void stop_socket_layer();

// Milliseconds of a clock that never goes back; never 0.
uint64_t monotonic_ms();

// A process-wide event count for threads that finish work others wait on:
// signal() moves it on and wakes every waiter; wait() returns once it is no
// longer `seen`, or after at most ms (or on a spurious wake-up).
uint32_t event_count();
void signal_event();
void wait_for_event(uint32_t seen, uint32_t ms);

// A thread that may still run when the library is unloaded keeps it mapped
// until the thread has ended: the starting thread takes a reference before
// the start and hands it over; the new thread calls keep_library_for_this_thread
// with it first thing. A reference whose thread never started is released.
struct LibraryReference {
  void* handle = nullptr;  // the system's handle of the library; null for none
};
LibraryReference reference_library();
void keep_library_for_this_thread(LibraryReference reference);
void release_library(LibraryReference reference);
// Threads that keep the library and have not ended yet.
int threads_holding_library();

}  // namespace tstd::detail

namespace tstd::detail {

// Files of the downloads and saves: an existence query, a new file of its
// own beside a path, a rename that never replaces, removal, and the move of
// a finished file into place that survives a power loss.
bool file_exists(const char* path);
// Opens a new, empty file for binary writing whose name begins with the
// path; its name goes to `name`. Null when none could be made. The file is
// locked while it stays open, so no sweep takes it from its writer.
std::FILE* create_file_beside(const char* path, String& name);
// Removes the files that create_file_beside made beside paths of the folder
// of `path` and whose writers are gone (none holds them, and they were last
// written a minute ago or earlier).
void sweep_files_beside(const char* path);
// False, with nothing changed, when `to` exists or the rename fails.
bool rename_new(const char* from, const char* to);
void remove_file(const char* path);

enum class Placing { Replace, KeepExisting };
enum class Placed {
  Done,        // `to` names the new bytes, on the disk
  NotWritten,  // a byte may be missing; nothing was renamed
  NotMoved,    // the bytes are whole but the rename failed (or `to` exists)
};
// Flushes the stream, waits until its bytes are on the disk and closes it,
// then renames `from` to `to` and syncs the folder, so that after a power
// loss `to` names its old content or the whole new one, never a short file.
// The stream is closed in every case; `from` stays on failure.
Placed place_written_file(std::FILE* file, const char* from, const char* to, Placing how);

}  // namespace tstd::detail
