// Test helper: compares two conf trees entry by entry and says where they part.
#pragma once

#include <string>

#include "support/conf.h"

namespace tstd::testing_support {

// Walks two conf trees in step, each entry before its children, and stops at the first difference
// with a short message that quotes an entry or comment.
inline std::string quoted(const String& s) { return "\"" + std::string(s.data(), s.length()) + "\""; }

// When the trees match, `why` keeps whatever it held before the call.
inline bool same_tree(const ConfNode& a, const ConfNode& b, std::string& why) {
  if (!a.name.equals(b.name) || !a.value.equals(b.value) || a.block != b.block || a.raw != b.raw) {
    why = "entry " + quoted(a.name) + "/" + quoted(a.value) + " vs " + quoted(b.name) + "/" + quoted(b.value);
    return false;
  }
  if (a.comments.length() != b.comments.length()) {
    why = "comments of " + quoted(a.name);
    return false;
  }
  for (size_t i = 0; i < a.comments.length(); ++i)
    if (!a.comments[i].equals(b.comments[i])) {
      why = "comment " + quoted(a.comments[i]);
      return false;
    }
  if (a.children.length() != b.children.length()) {
    why = "children of " + quoted(a.name);
    return false;
  }
  // The counts are equal here, so one index fits both arrays.
  for (size_t i = 0; i < a.children.length(); ++i)
    if (!same_tree(*a.children[i], *b.children[i], why)) return false;
  return true;
}

}  // namespace tstd::testing_support
