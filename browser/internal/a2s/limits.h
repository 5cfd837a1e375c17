// The process's open-file limit, raised at start so that a scan with a
// thousand queries in flight never runs out of descriptors.
#pragma once

namespace a2s {

// Raises the soft limit of open files as far toward the hard limit as the
// system allows; the soft limit in force afterwards, or -1 when it cannot be
// read. The program's entry calls it once, before any scan.
long RaiseOpenFileLimit();

}  // namespace a2s
