// A shared library that reports the module path its own copy of tstd sees.
#include <cstring>

#include "support/platform.h"

extern "C" __attribute__((visibility("default"))) size_t tstd_probe_module_path(char* out, size_t size) {
  tstd::String path = tstd::Platform::module_path();
  tstd::Strings::copy_bounded(out, path.c_str(), size);
  return path.length();
}
