// The search state of FileFinder and the platform's folder listing behind it.
#pragma once

#include "support/array.h"
#include "support/string.h"

namespace tstd {

struct FileFinder::State {
  bool valid = false;   // an entry is current
  String folder;        // the pattern's folder, "." without one
  Array<String> names;  // matching names in byte order
  size_t index = 0;     // the current entry
};

namespace detail {
// Appends the names in the folder that match the pattern, sorted.
void list_folder(const String& folder, StringRef pattern, Array<String>& names);
}  // namespace detail

}  // namespace tstd
