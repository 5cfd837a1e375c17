// Fuzzes the light sampler: the input builds a world model of a chosen layout in buffers owned here (nodes, planes,
// texture infos, surfaces and lightmaps, with child and texture-info pointers aimed inside or outside them) and
// samples a few segments through it. The sampler must never read outside those buffers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/light_sampler.h"
#include "engine/round_state.h"
#include "engine/world_model.h"

namespace {

using namespace bot::world;

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t Word() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
  int32_t Int() { return static_cast<int32_t>(Word() | static_cast<uint32_t>(Word()) << 16); }
  float Float() {
    uint32_t bits = static_cast<uint32_t>(Int());
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  // Small coordinates most of the time, any bit pattern sometimes.
  float Coordinate() {
    uint8_t kind = Byte();
    if (kind < 200) return static_cast<float>(static_cast<int16_t>(Word())) / 8.0f;
    return Float();
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

template <class T>
void Put(uint8_t* record, size_t offset, T value) {
  std::memcpy(record + offset, &value, sizeof value);
}

// An address relative to a buffer, possibly far outside it; never dereferenced here.
const void* Aim(const uint8_t* base, int32_t offset) {
  return reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(base) + static_cast<intptr_t>(offset));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const LightVariant variants[] = {LightVariant::A112, LightVariant::B128, LightVariant::B144, LightVariant::B176};
  LightVariant variant = variants[in.Byte() % 4];
  const NodeLayout& nl = variant == LightVariant::A112 ? kNodeA : kNodeB;
  const SurfaceLayout& sl = variant == LightVariant::A112   ? kSurfaceA112
                            : variant == LightVariant::B128 ? kSurfaceB128
                            : variant == LightVariant::B144 ? kSurfaceB144
                                                            : kSurfaceB176;
  const int nodes = 1 + in.Byte() % 32, planes = 1 + in.Byte() % 8, infos = in.Byte() % 8, surfaces = in.Byte() % 16;

  // Exactly sized buffers, so that any read past them is caught.
  auto world = std::make_unique<uint8_t[]>(kWorldModelSize);
  auto node_bytes = std::make_unique<uint8_t[]>(nodes * nl.size);
  auto plane_bytes = std::make_unique<uint8_t[]>(planes * kPlaneSize);
  auto info_bytes = std::make_unique<uint8_t[]>(infos > 0 ? infos * kTexInfoSize : 1);
  auto surface_bytes = std::make_unique<uint8_t[]>(surfaces > 0 ? surfaces * sl.size : 1);
  std::memset(world.get(), 0, kWorldModelSize);
  std::memset(node_bytes.get(), 0, nodes * nl.size);
  std::memset(surface_bytes.get(), 0, surfaces > 0 ? surfaces * sl.size : 1);
  std::vector<std::unique_ptr<uint8_t[]>> lightmaps;

  for (int i = 0; i < planes; ++i) {
    uint8_t* p = plane_bytes.get() + i * kPlaneSize;
    for (int k = 0; k < 4; ++k) Put<float>(p, 4 * k, in.Coordinate());
  }
  for (int i = 0; i < infos; ++i) {
    uint8_t* t = info_bytes.get() + i * kTexInfoSize;
    for (int k = 0; k < 8; ++k) Put<float>(t, 4 * k, in.Coordinate());
    for (int k = 8; k < 14; ++k) Put<float>(t, 4 * k, 0.0f);
  }
  for (int i = 0; i < surfaces; ++i) {
    uint8_t* s = surface_bytes.get() + i * sl.size;
    s[sl.flags] = in.Byte();
    Put<int16_t>(s, sl.texture_mins, static_cast<int16_t>(in.Word()));
    Put<int16_t>(s, sl.texture_mins + 2, static_cast<int16_t>(in.Word()));
    // Extents from -16 to 495: lightmaps of at most 32 x 32 points.
    int16_t ext[2] = {static_cast<int16_t>(in.Byte() * 2 - 16), static_cast<int16_t>(in.Byte() * 2 - 16)};
    Put<int16_t>(s, sl.extents, ext[0]);
    Put<int16_t>(s, sl.extents + 2, ext[1]);
    uint8_t aim = in.Byte();
    const void* info = nullptr;
    if (aim < 128 && infos > 0) info = info_bytes.get() + (aim % infos) * kTexInfoSize;
    else if (aim < 250) info = Aim(info_bytes.get(), static_cast<int16_t>(in.Word()));
    Put<const void*>(s, sl.texinfo, info);
    int styles = 0;
    for (int k = 0; k < kMaxStyles; ++k) {
      uint8_t style = in.Byte();
      s[sl.styles + k] = style;
      if (style == kEndOfStyles) break;
      ++styles;
    }
    for (int k = styles + 1; k < kMaxStyles; ++k) s[sl.styles + k] = in.Byte();
    if ((in.Byte() & 3) != 0 && ext[0] >= 0 && ext[1] >= 0) {
      // The lightmap the engine would hold: every style's map of width x height points.
      size_t points = static_cast<size_t>((ext[0] >> 4) + 1) * static_cast<size_t>((ext[1] >> 4) + 1);
      size_t bytes = 3 * points * static_cast<size_t>(styles > 0 ? styles : 1);
      auto map = std::make_unique<uint8_t[]>(bytes);
      for (size_t b = 0; b < bytes; ++b) map[b] = static_cast<uint8_t>(b * 37 + i);
      Put<const void*>(s, sl.samples, map.get());
      lightmaps.push_back(std::move(map));
    } else {
      Put<const void*>(s, sl.samples, nullptr);
    }
  }
  for (int i = 0; i < nodes; ++i) {
    uint8_t* n = node_bytes.get() + i * nl.size;
    uint8_t contents = in.Byte();
    Put<int32_t>(n, 0, contents >= 224 ? -1 : 0);
    uint8_t plane = in.Byte();
    Put<const void*>(n, nl.plane, plane < 240 ? plane_bytes.get() + (plane % planes) * kPlaneSize : nullptr);
    for (int c = 0; c < 2; ++c) {
      uint8_t kind = in.Byte();
      const void* child = nullptr;
      if (kind < 160) child = node_bytes.get() + (kind % nodes) * nl.size;                  // any node, ancestors too
      else if (kind < 240) child = Aim(node_bytes.get(), static_cast<int16_t>(in.Word()));  // anywhere near
      Put<const void*>(n, nl.children + 8 * c, child);
    }
    if (nl.parent != kNotRead) Put<const void*>(n, nl.parent, nullptr);
    Put<uint16_t>(n, nl.first_surface, static_cast<uint16_t>(in.Byte() % 20));
    Put<uint16_t>(n, nl.surface_count, static_cast<uint16_t>(in.Byte() % 20));
  }
  // The world record: counts at most the real ones (the engine's own invariant); the node count may be lower.
  uint8_t counts = in.Byte();
  Put<int32_t>(world.get(), kNodeCount, (counts & 1) != 0 ? nodes - (counts >> 1) % nodes : nodes);
  Put<const void*>(world.get(), kNodes, node_bytes.get());
  Put<int32_t>(world.get(), kTexInfoCount, (counts & 2) != 0 ? 0 : infos);
  Put<const void*>(world.get(), kTexInfos, (counts & 4) != 0 ? nullptr : info_bytes.get());
  Put<int32_t>(world.get(), kSurfaceCount, (counts & 8) != 0 ? surfaces / 2 : surfaces);
  Put<const void*>(world.get(), kSurfaces, (counts & 16) != 0 ? nullptr : surface_bytes.get());

  // Style values in the range the light-style animation produces, or the load value.
  bot::LightStyles& styles = bot::LightStyles::instance();
  for (int i = 0; i < 4; ++i) {
    uint8_t v = in.Byte();
    styles.set_value(i, v == 255 ? bot::LightStyles::kLoadValue : (static_cast<int8_t>(v) - 'a') * 22);
  }
  for (int segment = 0; segment < 4; ++segment) {
    tstd::Vec3D a(in.Coordinate(), in.Coordinate(), in.Coordinate());
    tstd::Vec3D b(in.Coordinate(), in.Coordinate(), in.Coordinate());
    bot::ColourSums sums;
    bot::LightSampler::SampleWorld(variant, world.get(), a, b, sums);
  }
  // The variant choice reads the tree as layout A whatever it is.
  bot::LightSampler::ChooseVariant(world.get(), bot::LightEngineFacts{0, false});
  styles.ResetValues();
  return 0;
}
