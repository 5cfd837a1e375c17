// Fuzz entry: arbitrary bytes as a studio model file, checked and, when accepted, posed for an entity and a player.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "core/studio/model_check.h"
#include "core/studio/studio_renderer.h"
#include "core/studio/testing/bare_engine.h"

namespace {

// A few draw settings taken from the input's last bytes, so the fuzzer steers sequences and blends too.
uint8_t Byte(const uint8_t* data, size_t size, size_t fromEnd) { return size > fromEnd ? data[size - 1 - fromEnd] : 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Verdicts are kept from input to input, as from draw to draw in a level: an input is often a new file at an
  // address where an earlier one was judged.
  static bool installed = (InstallBareEngine(), g_studioRenderer.InitRenderer(), true);
  (void)installed;
  if (size < sizeof(StudioHeader) || size > (1u << 20)) return 0;
  // The engine hands the file over aligned, and its length field is what it loaded.
  std::vector<uint64_t> storage((size + 7) / 8);
  std::memcpy(storage.data(), data, size);
  auto* header = reinterpret_cast<StudioHeader*>(storage.data());
  header->length = static_cast<int32_t>(size);

  bool sound = StudioModelIsSound(header);
  if (sound) {
    // The same bytes read as the file of group 1.
    StudioGroupIsSound(header, 1, reinterpret_cast<const uint8_t*>(storage.data()), static_cast<int64_t>(size));
  }
  // The renderer keeps a verdict per header, tables and address: a file that differs from an earlier one there
  // only in its animation data is posed (or refused) on that one's verdict, while its table of 1024 has room.
  static std::map<uint64_t, bool> judged;
  const uint64_t key = StudioDigestMix(StudioModelDigest(header), reinterpret_cast<uintptr_t>(header));
  auto it = judged.find(key);
  const bool accepted = it != judged.end() ? it->second : sound;
  if (it == judged.end() && judged.size() < 1024) judged.emplace(key, sound);
  ModelRecord model{};
  model.type = 3;
  model.engineData = header;
  if (!accepted) {
    BareEngine().entity = EntityRecord{};
    BareEngine().entity.model = &model;
    if (g_studioRenderer.RenderEntity(3) != 0) std::abort();  // a refused model never draws
    return 0;
  }

  BareStudioEngine& e = BareEngine();
  for (int pass = 0; pass < 2; ++pass) {
    e.playerModel = &model;
    e.entity = EntityRecord{};
    e.entity.index = 1;
    e.entity.model = &model;
    EntityStateRecord& cur = e.entity.curState;
    cur.sequence = Byte(data, size, 0) % 8;
    cur.frame = Byte(data, size, 1);
    cur.frameRate = 1.0f;
    cur.animTime = 0.9f;
    cur.blending[0] = Byte(data, size, 2);
    cur.blending[1] = Byte(data, size, 3);
    cur.controller[0] = Byte(data, size, 4);
    cur.renderFx = pass ? 18 : Byte(data, size, 5) % 20;
    e.entity.mouthOpen = Byte(data, size, 6);
    e.entity.prevSequence = Byte(data, size, 7) % 8;
    e.entity.sequenceTime = 0.95f;
    e.accelerated = pass;
    e.currentTime = 1.0 + pass;
    ++e.frameCount;
    cur.renderAmount = 1;  // a corpse takes player 1's state and model
    int drawn = g_studioRenderer.RenderEntity(3);
    if (drawn != 1 && cur.renderFx != 17) std::abort();  // an accepted model is drawn

    e.entity.player = 1;
    e.playerModel = &model;
    e.weapon = &model;
    EntityStateRecord player{};
    player.number = 1;
    player.sequence = cur.sequence;
    player.gaitSequence = Byte(data, size, 8) % 4;
    player.weaponModel = pass;
    e.playerRecords[0].gaitSequence = player.gaitSequence;
    g_studioRenderer.RenderPlayer(3, &player);
    for (const auto& m : e.bones) {
      for (int i = 0; i < 3; ++i) (void)std::isfinite(m[i][3]);
    }
  }
  ClearBareEngine();
  return 0;
}
