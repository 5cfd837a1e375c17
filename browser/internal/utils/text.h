// Cleaning and cutting of texts that come from game servers and lists, and
// the small display helpers built on the same character classes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace utils {

// The most characters CleanText keeps (the last one may be "…").
inline constexpr size_t kCleanTextLimit = 256;

// The cleaned text: line breaks and runs of spaces collapsed, invisible
// characters and stray marks removed, ends trimmed, at most 256 characters
// (a longer result ends in "…"). A clean printable ASCII text is copied as it
// is, so the only allocation is the one the returned string needs.
std::string CleanText(std::string_view text);

// CleanText in place. A clean text is left untouched without allocating;
// returns whether the text changed.
bool CleanTextInPlace(std::string& text);

// CleanText without a copy when the text is already clean: returns text
// itself, or a view of scratch holding the cleaned form. Reusing one scratch
// string makes repeated calls allocation-free.
std::string_view CleanTextView(std::string_view text, std::string& scratch);

// The fast-path test: empty, or at most 256 bytes of 0x20..0x7E without a
// space at either end and without three spaces in a row.
bool isCleanASCII(std::string_view text);

// True for a character CleanText removes as invisible (U+FFFD, format and
// private-use characters, surrogates, non-characters, blank-looking fillers);
// the joiners U+200C and U+200D are kept.
bool dropRune(char32_t r);

// The text cut to at most n characters followed by "…"; unchanged when it has
// at most n characters, empty for n <= 0. The kept part never ends in a space,
// a joiner or a mark, and never separates a character from its marks or from
// a following U+200D.
std::string TruncateText(std::string_view text, int n);

// The first character upper-cased by the simple one-to-one mapping.
std::string UpperFirstCharacter(std::string_view text);

// "-" for an empty or all-white-space text, else the text unchanged.
std::string OrDash(std::string_view text);

// The text without Unicode white space at either end.
std::string_view TrimSpace(std::string_view text);

}  // namespace utils
