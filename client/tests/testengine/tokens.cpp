// The engine's token parser.
#include "tests/testengine/tokens.h"

#include <cstring>

namespace {
// Cuts text into tokens, one per call; the caller passes the returned pointer back in until it is
// null. IsSingle decides both what forms a token of its own and where a word ends, and excludes
// the closing 0, which strchr would otherwise find.
bool IsSingle(char c) { return c && std::strchr("{}()',", c) != nullptr; }
}  // namespace

const char* EngineParseToken(const char* data, char* token) {
  int length = 0;
  token[0] = '\0';
  if (!data) return nullptr;
  for (;;) {
    while (*data && static_cast<unsigned char>(*data) <= ' ') ++data;
    if (!*data) return nullptr;
    if (data[0] == '/' && data[1] == '/') {
      while (*data && *data != '\n') ++data;
      continue;
    }
    break;
  }
  if (*data == '"') {
    ++data;
    while (*data && *data != '"') {
      // Characters beyond 1023 are read but not stored, so an overlong token is cut and its tail
      // does not become the next token.
      if (length < kTokenSize - 1) token[length++] = *data;
      ++data;
    }
    token[length] = '\0';
    // An unclosed quote returns the closing 0, so the following call reports the end.
    return *data ? data + 1 : data;
  }
  if (IsSingle(*data)) {
    token[0] = *data;
    token[1] = '\0';
    return data + 1;
  }
  while (static_cast<unsigned char>(*data) > ' ' && !IsSingle(*data)) {
    if (length < kTokenSize - 1) token[length++] = *data;
    ++data;
  }
  token[length] = '\0';
  return data;
}
