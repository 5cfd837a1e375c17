// Test helper: every fsync of a test process passes through a probe, so a
// test can see what reached the disk and in which order, fail a sync as a
// disk would, or end the process at that moment as a power cut would.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tstd::testing {

struct SyncSeen {
  std::string path;  // what the descriptor names
  bool folder;       // a folder rather than a file
};

// The syncs since the last reset, in order.
std::vector<SyncSeen> syncs_seen();
// Forgets them, the hook and a failure set before.
void reset_syncs();
// Runs before each sync is passed on; a false answer fails that sync with EIO.
void on_sync(std::function<bool(const SyncSeen&)> hook);

}  // namespace tstd::testing
