// Menu texts with "+word" bindings: the result never passes its bound, whatever the text and key names.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/bridge.h"
#include "core/input.h"

namespace {

size_t g_keyLength = 0;  // scripted by the input's first byte
std::string g_key;

// Words of an even length are bound, to key names of a scripted length (up to 8 KiB).
const char* KeyForBinding(const char* binding) {
  if (!binding || std::strlen(binding) % 2 != 0) return nullptr;
  g_key.assign(g_keyLength, static_cast<char>('A' + std::strlen(binding) % 26));
  return g_key.c_str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  g_bridge.engine.keyForBinding = KeyForBinding;
  g_bridge.engineHeld = true;
  g_keyLength = static_cast<size_t>(data[0]) * 32;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  char* result = nullptr;
  if (ReplaceBindingsInText(text.c_str(), &result) != 1 || !result) std::abort();
  if (std::strlen(result) > 4095) std::abort();
  std::free(result);
  return 0;
}
