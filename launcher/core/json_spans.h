// Where the parts of a JSON object stand in its text, so that an edit can
// change some members and keep every other byte. Meant for text that the
// JSON library has accepted: it follows the library's own rules for blanks,
// strings and numbers.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace launcher {

struct MemberSpan {
  std::size_t lead;       // first byte after the '{' or ',' before the member
  std::size_t name;       // the name's opening quote
  std::size_t name_end;   // one past its closing quote
  std::size_t value;      // the value's first byte
  std::size_t value_end;  // one past the value's last byte
};

struct ObjectSpan {
  std::size_t open;                 // the '{'
  std::size_t close;                // the '}'
  std::vector<MemberSpan> members;  // in document order, repeats kept
};

// Bytes the library skips between tokens: every byte up to the blank.
inline bool json_blank(char c) { return static_cast<unsigned char>(c) <= 32; }

// The object whose '{' stands at `at`; none when the text holds no whole
// object there.
std::optional<ObjectSpan> scan_object(std::string_view text, std::size_t at);

}  // namespace launcher
