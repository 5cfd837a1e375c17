// Reads the names inside a server's studio model in place: internal name, body parts, sub-models, textures.
#include "extensions/studio_name_scan.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/engine/studio_records.h"
#include "extensions/weapon_names.h"

namespace {

// Walks the record tables of a studio model held in memory and turns the names it finds into one
// weapon id and a few flags. Two passes run over the body parts: the first checks each table
// against the declared length and bounds the sub-model total, so the second can read names without
// further checks. Body part, sub-model and texture names go through Note, which gathers its
// findings in the caller's result. The internal name is only copied out and has no say in the id.
constexpr int32_t kMaxCount = 4096;
// Body parts may share one sub-model table; this bounds the names one header can make us read.
constexpr int64_t kMaxSubModels = 4096;

// Copies the bytes because an offset taken from the model data need not be aligned for an int32_t.
int32_t ReadInt(const uint8_t* base, size_t at) {
  int32_t v;
  std::memcpy(&v, base + at, sizeof v);
  return v;
}

// A table of `count` records of `size` bytes at `offset` lies within `length`; a count of 0 is an empty table.
bool TableFits(int32_t offset, int32_t count, size_t size, uint64_t length) {
  if (count < 0 || count > kMaxCount || offset < 0) return false;
  // The sum is made in 64 bits so it cannot wrap. Offset 100 with 2 records of 10 bytes fits a
  // length of 120, but not 119.
  return static_cast<uint64_t>(offset) + static_cast<uint64_t>(count) * size <= length;
}

void Note(StudioNameScan& scan, const uint8_t* field, size_t size) {
  std::string_view name = FieldText(reinterpret_cast<const char*>(field), size);
  if (name.empty()) return;
  if (name.size() >= 2 && (name[0] == 'w' || name[0] == 'W') && name[1] == '_') scan.hasWorldPrefix = true;
  if (Weapon_HasShield(name) || Weapon_IsItemName(name)) scan.isItem = true;
  int id = MinModels_IdFromName(name);
  if (id == 0) return;
  // The conflict flag keeps a later name from setting the id again: ids 28, 22, 28 give 28, then a
  // conflict with 0, and the third changes nothing.
  if (scan.id == 0 && !scan.conflict) scan.id = id;
  else if (id != scan.id) {
    scan.conflict = true;
    scan.id = 0;
  }
}

}  // namespace

bool MinModels_ScanHeader(const void* data, size_t available, StudioNameScan* out) {
  if (!out) return false;
  *out = StudioNameScan{};
  if (!data || available < sizeof(StudioHeader)) return false;
  const auto* base = static_cast<const uint8_t*>(data);
  int32_t declared = ReadInt(base, offsetof(StudioHeader, length));
  // A negative length fails the first test, so the cast in the second never sees one.
  if (declared < static_cast<int32_t>(sizeof(StudioHeader)) || static_cast<size_t>(declared) > available) return false;
  const uint64_t length = static_cast<uint64_t>(declared);

  int32_t bodyCount = ReadInt(base, offsetof(StudioHeader, bodyPartCount));
  int32_t bodyIndex = ReadInt(base, offsetof(StudioHeader, bodyPartIndex));
  int32_t textureCount = ReadInt(base, offsetof(StudioHeader, textureCount));
  int32_t textureIndex = ReadInt(base, offsetof(StudioHeader, textureIndex));
  if (!TableFits(bodyIndex, bodyCount, kStudioBodyPartSize, length)) return false;
  if (!TableFits(textureIndex, textureCount, kStudioTextureSize, length)) return false;
  int64_t subModels = 0;
  for (int32_t b = 0; b < bodyCount; ++b) {
    size_t part = static_cast<size_t>(bodyIndex) + static_cast<size_t>(b) * kStudioBodyPartSize;
    int32_t count = ReadInt(base, part + offsetof(StudioBodyPart, modelCount));
    int32_t index = ReadInt(base, part + offsetof(StudioBodyPart, modelIndex));
    if (!TableFits(index, count, kStudioSubModelSize, length)) return false;
    subModels += count;
    if (subModels > kMaxSubModels) return false;
  }

  std::string_view internal = FieldText(reinterpret_cast<const char*>(base + offsetof(StudioHeader, name)), 64);
  // FieldText returns at most 64 characters, which leaves the last of the 65 bytes for the
  // terminator.
  if (!internal.empty()) std::memcpy(out->internalName, internal.data(), internal.size());
  out->internalName[internal.size()] = '\0';
  for (int32_t b = 0; b < bodyCount; ++b) {
    size_t part = static_cast<size_t>(bodyIndex) + static_cast<size_t>(b) * kStudioBodyPartSize;
    Note(*out, base + part, 64);
    int32_t count = ReadInt(base, part + offsetof(StudioBodyPart, modelCount));
    size_t index = static_cast<size_t>(ReadInt(base, part + offsetof(StudioBodyPart, modelIndex)));
    for (int32_t m = 0; m < count; ++m) Note(*out, base + index + static_cast<size_t>(m) * kStudioSubModelSize, 64);
  }
  for (int32_t t = 0; t < textureCount; ++t)
    Note(*out, base + static_cast<size_t>(textureIndex) + static_cast<size_t>(t) * kStudioTextureSize, 64);
  return true;
}
