// Folder search: the pattern's folder and the wildcard rules; the listing
// itself comes from the platform file.
#include "support/file_finder.h"

#include <new>

#include "support/array.h"
#include "support/file_finder_state.h"
#include "support/path.h"

namespace tstd {
namespace {

// Folds only A-Z and ignores the locale; bytes of multi-byte characters pass unchanged.
char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Iterative matching with one back-track point for the last "*".
bool match_wild(StringRef p, StringRef n) {
  size_t pi = 0, ni = 0, star = npos, resume = 0;
  while (ni < n.length) {
    // A "*" in the pattern is kept out of the literal comparison, so it acts as a wildcard even
    // where the name itself holds a "*".
    if (pi < p.length && (p[pi] == '?' || (p[pi] != '*' && fold(p[pi]) == fold(n[ni])))) {
      ++pi;
      ++ni;
    } else if (pi < p.length && p[pi] == '*') {
      // The star first stands for nothing; resume marks where in the name its run ends.
      star = pi++;
      resume = ni;
    } else if (star != npos) {
      // On a mismatch the last star takes one more byte and matching restarts behind it. For "a*b"
      // and "acb", "b" fails on "c", the star takes "c", and "b" then matches.
      pi = star + 1;
      ni = ++resume;
    } else {
      return false;
    }
  }
  while (pi < p.length && p[pi] == '*') ++pi;
  return pi == p.length;
}

}  // namespace

bool FileFinder::matches(StringRef pattern, StringRef name) {
  if (match_wild(pattern, name)) return true;
  // A trailing ".*" also stands for no extension at all.
  if (pattern.ends_with(".*") && name.find('.') == npos) {
    // "file" is retried as "file.", which "file.*" matches with an empty star.
    String dotted(name);
    dotted.push_back('.');
    return match_wild(pattern, dotted);
  }
  return false;
}

FileFinder::FileFinder(StringRef pattern) {
  state_ = new (allocate(1, sizeof(State))) State();
  size_t cut = npos;
  // i runs one above the index, so the unsigned counter can stop at 0 without wrapping.
  for (size_t i = pattern.length; i > 0; --i)
    if (Path::is_separator(pattern[i - 1])) {
      cut = i - 1;
      break;
    }
  StringRef last = pattern;
  if (cut == npos) {
    state_->folder.assign(".");
  } else {
    state_->folder = Path::native(StringRef(pattern.data, cut));
    last = StringRef(pattern.data + cut + 1, pattern.length - cut - 1);
  }
  // An empty folder before a separator is the root.
  String listed = cut == 0 ? String(Path::kSeparatorText) : String(state_->folder);
  detail::list_folder(listed, last, state_->names);
  state_->index = 0;
  state_->valid = state_->names.length() > 0;
}

FileFinder::~FileFinder() {
  // The state was built by placement new in allocated memory, so it is destroyed by hand before
  // the memory is released.
  state_->~State();
  release(state_);
}

bool FileFinder::valid() const { return state_->valid; }

String FileFinder::current_path() const {
  if (!state_->valid) return String();
  Array<String> parts;
  // Room for both parts is reserved up front, so the results of the pushes need no check.
  if (!parts.reserve(2)) fatal_error("Array: reserve failed");
  parts.push(state_->folder);
  parts.push(state_->names[state_->index]);
  return Strings::join(parts, Path::kSeparatorText);
}

StringRef FileFinder::current_name() const { return state_->valid ? state_->names[state_->index].view() : StringRef(); }

bool FileFinder::advance() {
  if (!state_->valid) return false;
  // Once valid is false the guard above stops further steps, and the index past the end is not
  // used.
  if (++state_->index >= state_->names.length()) state_->valid = false;
  return state_->valid;
}

}  // namespace tstd
