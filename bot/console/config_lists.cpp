// The helpers the configuration loaders share.
#include "console/config_lists.h"

#include "support/logger.h"

namespace bot::conf {

namespace {
// Maps A to Z only, whatever the locale; other bytes pass unchanged.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool SameText(tstd::StringRef a, tstd::StringRef b) {
  if (a.length != b.length) return false;
  for (size_t i = 0; i < a.length; ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

tstd::StringRef TrimBlank(tstd::StringRef text) { return text.trim("\r\n\t "); }

tstd::Array<String> ValueList(tstd::StringRef value) {
  tstd::Array<String> items;
  if (value.empty()) return items;
  // One comma anywhere makes spaces part of the items: "a b,c" gives "a b" and "c", while "a b c"
  // gives three.
  char separator = value.find(',') != static_cast<size_t>(-1) ? ',' : ' ';
  size_t start = 0;
  for (;;) {
    size_t end = value.find(separator, start);
    if (end == static_cast<size_t>(-1)) end = value.length;
    Append(items, String(TrimBlank(tstd::StringRef(value.data + start, end - start))));
    // Tested after the append, so a trailing separator yields a last empty item: "a," gives "a"
    // and "".
    if (end == value.length) break;
    start = end + 1;
  }
  return items;
}

bool Parse(tstd::ConfDocument& document, tstd::StringRef contents, const char* file) {
  // The error text is read from the document only after load has failed.
  if (document.load(contents, "")) return true;
  tstd::logger().error("%s.%s: %s", file, "cfg", document.error().c_str());
  return false;
}

}  // namespace bot::conf
