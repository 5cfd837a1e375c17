// Path separators mapped to the platform's.
#include "support/path.h"

namespace tstd::Path {

String native(StringRef path) {
  String out(path);
  char* p = out.data();
  for (size_t i = 0; i < out.length(); ++i)
    if (is_separator(p[i])) p[i] = kSeparator;
  return out;
}

}  // namespace tstd::Path
