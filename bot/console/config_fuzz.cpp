// Fuzzes the configuration readers: the first byte picks a reader, the rest is the file's text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "console/config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  tstd::StringRef text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 1) {
    default: {
      tstd::Array<bot::TextureMaterial> materials;
      bot::ParseTextureMaterials(text, materials);
      for (size_t i = 0; i < materials.length(); ++i) {
        char type = materials[i].type;
        if (type < 'A' || type > 'Z' || materials[i].name.empty()) std::abort();
        for (size_t k = 0; k < materials[i].name.length(); ++k)
          if (materials[i].name[k] == ' ' || materials[i].name[k] == '\t' || materials[i].name[k] == '\n') std::abort();
      }
      break;
    }
  }
  return 0;
}
