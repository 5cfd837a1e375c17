// Fuzzes the materials file parser and the texture lookup with any bytes as "sound/materials.txt".
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "prediction/move_internal.h"
#include "prediction/player_move.h"
#include "tests/boxworld/box_world.h"

namespace {

class CFileHost final : public IBoxWorldHost {
 public:
  std::string file;
  uint8_t* LoadFile(const char* path, int* length) override {
    *length = static_cast<int>(file.size());
    return reinterpret_cast<uint8_t*>(file.data());
  }
  void FreeFile(void*) override {}
  void Print(const char*, const char*) override {}
  void Sound(int, const char*, float, float, int, int) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CBoxWorld world;
  static CFileHost host;
  static PlayerMoveState* pm = [] {
    static const float origin[3] = {0, 0, 36};
    return world.NewPlayer(origin).release();
  }();
  world.host = &host;
  world.Fill(*pm);
  host.file.assign(reinterpret_cast<const char*>(data), size);
  PlayerMove_ResetMaterials();
  PlayerMove_Init(pm);
  if (PlayerMove_MaterialCount() > 1024) __builtin_trap();
  // Look up every run of the input between blanks, and the start of the input itself.
  char name[64];
  size_t start = 0;
  for (size_t i = 0; i <= size && start < size; ++i) {
    if (i == size || data[i] <= ' ') {
      const size_t n = i - start < sizeof name - 1 ? i - start : sizeof name - 1;
      std::memcpy(name, data + start, n);
      name[n] = '\0';
      PlayerMove_FindTextureType(name);
      start = i + 1;
    }
  }
  return 0;
}
