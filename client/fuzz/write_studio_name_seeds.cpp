// Writes the studio-name scan's seed corpus, sound and damaged files from the model builder, into the folder given.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/engine/studio_records.h"
#include "tests/quietengine/model_builder.h"

namespace {

// A file that can't be opened is skipped silently and main still returns 0. fopen creates no
// folder, so the one given has to exist.
void Write(const std::string& folder, const std::string& name, const std::vector<uint8_t>& data) {
  std::string path = folder + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(data.data(), 1, data.size(), f);
  std::fclose(f);
}

// The header is copied out of the bytes to learn where the body part table starts; record i lies i
// record sizes further on, so BodyPart(sound, 1) is the offset of the second part. i is not
// compared with the part count.
size_t BodyPart(const std::vector<uint8_t>& file, int i) {
  StudioHeader h;
  std::memcpy(&h, file.data(), sizeof h);
  return static_cast<size_t>(h.bodyPartIndex) + static_cast<size_t>(i) * sizeof(StudioBodyPart);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string folder = argv[1];
  const std::vector<ModelBodyPart> parts = {{"body", {"lod0", "ak47_reference"}}, {"arms", {"v_hands"}}};
  const std::vector<std::string> textures = {"grip.bmp", "w_skin.bmp"};
  std::vector<uint8_t> sound = CModelBuilder::NamesOnly("weapons/v_gold.mdl", parts, textures);
  Write(folder, "sound", sound);
  // Two body parts that name different weapons, ak47 and m4a1.
  Write(folder, "conflict", CModelBuilder::NamesOnly("gold", {{"a", {"ak47"}}, {"b", {"m4a1"}}}, {"kevlar.bmp"}));
  Write(folder, "empty_tables", CModelBuilder::NamesOnly("w_backpack", {}, {}));

  // One overwrite of a 32-bit field, at a byte offset from the start of the file.
  struct Damage {
    const char* name;
    size_t offset;
    int32_t value;
  };
  const Damage damages[] = {
      {"body_count_4097", offsetof(StudioHeader, bodyPartCount), 4097},
      {"texture_count_negative", offsetof(StudioHeader, textureCount), -1},
      {"body_offset_negative", offsetof(StudioHeader, bodyPartIndex), -76},
      {"textures_past_length", offsetof(StudioHeader, textureIndex), 0x7FFFFF00},
      {"length_short", offsetof(StudioHeader, length), 100},
      {"sub_models_past_length", BodyPart(sound, 0) + offsetof(StudioBodyPart, modelIndex), 0x7FFFFFF0},
      {"sub_model_count_4097", BodyPart(sound, 1) + offsetof(StudioBodyPart, modelCount), 4097},
  };
  for (const Damage& d : damages) {
    // A fresh copy for each entry, so that a file carries one damaged field and not those of
    // earlier entries.
    std::vector<uint8_t> file = sound;
    CModelBuilder::Patch(file, d.offset, d.value);
    Write(folder, d.name, file);
  }
  std::vector<uint8_t> full = sound;
  // Fills 64 bytes from the start of the name with letters, leaving no terminator among them.
  std::memset(full.data() + offsetof(StudioHeader, name), 'n', 64);
  Write(folder, "full_name_field", full);
  return 0;
}
