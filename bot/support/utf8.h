// Utf8: simple upper- and lower-casing of UTF-8 text for case-insensitive chat matching.
#pragma once

#include <cstdint>

#include "support/array.h"
#include "support/string.h"

namespace tstd {

// Latin, Greek, Cyrillic, Armenian, Roman numerals, circled and full-width
// letters. Invalid bytes pass through one at a time; no mapping lengthens a
// character's encoding.
class Utf8 {
 public:
  // One UTF-8 sequence length as first published (1 to 6 bytes).
  struct ByteClass {
    int32_t mask;      // applied to the lead byte
    int32_t value;     // what the masked lead byte must equal
    int32_t shift;     // bits carried by the continuation bytes
    int32_t largest;   // largest code point of this length
    int32_t smallest;  // smallest code point that is not an over-long form
  };

  Utf8();

  // Copies the text into `out`, converted to upper case; returns `out`.
  static String& to_upper(StringRef text, String& out);
  // A copy of the text converted to lower case: the inverse of to_upper's
  // tables, where a capital with two small forms takes the range's one.
  static String lowercase(StringRef text);

  // The code-point mappings behind the two conversions.
  static int32_t upper_of(int32_t code_point);
  static int32_t lower_of(int32_t code_point);

  const SmallArray<ByteClass, 64>& classes() const { return classes_; }

  // The one instance, filled when the library loads.
  static const Utf8& instance();

 private:
  template <class Map>
  void convert_in_place(String& text, Map map) const;

  SmallArray<ByteClass, 64> classes_;  // tried in order; the first match decides
};

}  // namespace tstd
