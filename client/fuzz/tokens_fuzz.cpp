// Fuzz entry: a token file of any bytes, exactly as long as given, into the localisation dictionary.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/localize.h"
#include "tests/quietengine/quiet_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietEngine_StartHud();
  QuietEngine().SetFile(data, size);
  Localize_AddToDict("corvel", "english");
  // Every stored text is a terminated copy that lookups hand back.
  for (const char* key : {"#K", "K", "#", "", "#Tokens"}) {
    const char* text = Localize_Lookup(key);
    if (!text || std::strlen(text) > size * 3 + 8) std::abort();
  }
  if (g_localizeDict.Count() > static_cast<int>(size)) std::abort();
  Localize_Shutdown();
  return 0;
}
