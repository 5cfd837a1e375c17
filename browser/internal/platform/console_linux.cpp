// The console: on Linux standard output and error are inherited from the
// parent (a terminal, the launcher's log, or nothing), so there is nothing
// to attach.
#include "internal/platform/platform.h"

namespace platform {

void AttachConsole() {}

}  // namespace platform
