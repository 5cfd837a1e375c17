// The one way the support library ends the process on an unrecoverable error.
#pragma once

namespace tstd {

// Writes the message and a line feed to standard error, shows the platform's
// fatal notice captioned with the product name, then aborts. No destructor,
// exit handler or log write runs afterwards. Safe on any thread.
[[noreturn]] void fatal_error(const char* message);

}  // namespace tstd
