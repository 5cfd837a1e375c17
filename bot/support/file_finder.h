// FileFinder: the entries of one folder whose names match a wildcard pattern.
#pragma once

#include "support/string.h"

namespace tstd {

// Used once: create, then alternate current_path and advance while valid.
// The pattern's last part may hold "*" (any run) and "?" (one byte); names
// match ignoring the case of A-Z, "*.*" also matches names without a dot,
// and folders (".", ".." included) are listed like files. Entries come in
// byte order of their names.
class FileFinder {
 public:
  explicit FileFinder(StringRef pattern);
  FileFinder(const FileFinder&) = delete;
  FileFinder& operator=(const FileFinder&) = delete;
  ~FileFinder();

  bool valid() const;
  // The folder, the platform's separator and the entry's name; "" when not valid.
  String current_path() const;
  StringRef current_name() const;
  // Moves to the next entry; false, and no longer valid, past the last.
  bool advance();

  // Whether a name matches a pattern's last part under the rules above.
  static bool matches(StringRef pattern, StringRef name);

 private:
  struct State;
  State* state_;
};

}  // namespace tstd
