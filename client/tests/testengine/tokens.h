// The engine's token parser, as game files are read with it.
#pragma once

constexpr int kTokenSize = 1024;  // the caller's token buffer

// Skips blanks and "//" comments, reads one token into `token` (a quoted text
// without its quotes, one of the single characters {}()', or a word) and
// returns the rest of the data; null and an empty token at the end.
const char* EngineParseToken(const char* data, char* token);
