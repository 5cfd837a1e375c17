// Process start shared by the process and opener code: posix_spawn with a
// clean signal state and none of this process's descriptors beyond stdio.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace platform::detail {

// Starts path (looked up in PATH when search is set) with argv, in workDir
// when it is not empty. Returns 0 and the child's id, or an errno value.
int Spawn(const std::string& path, bool search, const std::vector<std::string>& argv, const std::string& workDir,
          pid_t* child);

// waitpid that retries on EINTR; the raw status, or -1.
int WaitChild(pid_t pid);

// A descriptor pinned to process pid, or -1 with errno set (ENOSYS where
// the kernel has none).
int PidfdOpen(pid_t pid);
// Sends sig to the process behind a PidfdOpen descriptor; 0 or -1 with errno.
int PidfdSendSignal(int fd, int sig);

}  // namespace platform::detail
