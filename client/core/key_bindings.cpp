// Key names in place of "+command" words, for menu texts.
#include <cstdlib>
#include <cstring>

#include "core/bridge.h"
#include "core/input.h"

namespace {

// Copies a menu text into a new buffer, swapping "+word" for the bound key's name in brackets.
// Append keeps the one bound on the length, and the main loop stops once it reports the buffer
// full.
constexpr size_t kResultChars = 4095;
// At most 62 letters or digits follow the "+", so the word and its closing zero just fit an array
// of this size.
constexpr size_t kWordChars = 63;  // the "+" included

bool IsWordChar(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Appends as much of text[0, length) as fits; false once the result is full.
bool Append(char* out, size_t& used, const char* text, size_t length) {
  size_t room = kResultChars - used;
  size_t n = length < room ? length : room;
  std::memcpy(out + used, text, n);
  used += n;
  return used < kResultChars;
}

}  // namespace

int ReplaceBindingsInText(const char* text, char** result) {
  if (!result) return 0;
  *result = nullptr;
  char* out = static_cast<char*>(std::malloc(kResultChars + 1));
  if (!out) return 0;
  const char* in = text ? text : "";
  // Without the engine the text is copied with its "+words" unchanged.
  KeyForBindingFn keyFor = g_bridge.engineHeld ? Engine().keyForBinding : nullptr;
  size_t used = 0;
  bool room = true;
  while (*in && room) {
    if (*in != '+') {
      room = Append(out, used, in++, 1);
      continue;
    }
    size_t length = 1;
    while (length < kWordChars && IsWordChar(in[length])) ++length;
    const char* key = nullptr;
    if (length > 1 && keyFor) {
      char word[kWordChars];
      // The "+" is left out: "+attack2" has length 8, and the seven characters "attack2" are
      // looked up.
      std::memcpy(word, in + 1, length - 1);
      word[length - 1] = '\0';
      key = keyFor(word);
    }
    if (key && *key) {
      // The chain stops at the first part that fills the buffer, so a cut key name has no closing
      // bracket.
      room = Append(out, used, "[", 1) && Append(out, used, key, std::strlen(key)) && Append(out, used, "]", 1);
    } else {
      room = Append(out, used, in, length);
    }
    in += length;
  }
  out[used] = '\0';
  *result = out;
  return 1;
}
