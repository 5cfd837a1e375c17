// The host interface version check of Meta_Query.
#pragma once

#include "support/lambda.h"

namespace bot::meta {

// True to accept the host's version text; every complaint goes to log.
// A text that is null, lacks ":" or holds anything but digits around it
// is refused after the mismatch line.
bool CheckHostVersion(const char* host_version, const tstd::Lambda<void(const char*)>& log);

}  // namespace bot::meta
