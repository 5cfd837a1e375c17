// The TextMsg element and the expansion of "#" keys in texts.
#pragma once

#include <cstddef>

#include "hud/hud_base.h"

class CHudTextMessage : public CHudBase {
 public:
  int Init() override;
  int OnTextMsg(const char* name, int size, void* data);
};

// The text with its first resolvable key expanded, in a shared buffer valid until the next call.
const char* ExpandTextKeys(const char* text);
// The same into a caller's buffer; its last byte is always 0.
char* ExpandTextKeysInto(const char* text, char* buffer, size_t size);
