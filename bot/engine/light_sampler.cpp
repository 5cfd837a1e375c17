// The BSP walk of the four sampler variants and the choice of the variant that matches the running engine.
#include "engine/light_sampler.h"

#include <cmath>

#include "engine/game_flags.h"
#include "engine/os.h"
#include "engine/round_state.h"
#include "support/platform.h"

namespace bot {

using namespace world;

namespace {

// Surface texture coordinates beyond this (or NaN) have no int32 value: the surface is missed.
bool ToTexel(float coordinate, int32_t& out) {
  if (!(coordinate >= -2147483648.0f && coordinate < 2147483648.0f)) return false;
  out = static_cast<int32_t>(coordinate);
  return true;
}

float Dot(const tstd::Vec3D& p, const uint8_t* axis) {
  return (p.x * Read<float>(axis, 0) + p.y * Read<float>(axis, 4)) + p.z * Read<float>(axis, 8);
}

// One walk over one world, for one pair of layouts. Every record it reads lies inside the array it belongs to:
// child pointers outside the node array, texture infos outside theirs and surface ranges past the count end the
// branch or skip the surface.
template <const NodeLayout& N, const SurfaceLayout& S>
class Walk {
 public:
  Walk(const uint8_t* world, ColourSums& out) : out_(out) {
    nodes_ = ReadPointer(world, kNodes);
    int32_t count = Read<int32_t>(world, kNodeCount);
    nodes_bytes_ = nodes_ != nullptr && count > 0 ? static_cast<uintptr_t>(count) * N.size : 0;
    visits_left_ = count;
    texinfos_ = ReadPointer(world, kTexInfos);
    texinfo_count_ = Read<int32_t>(world, kTexInfoCount);
    surfaces_ = ReadPointer(world, kSurfaces);
    surface_count_ = Read<int32_t>(world, kSurfaceCount);
    surfaces_usable_ = surfaces_ != nullptr && texinfos_ != nullptr && texinfo_count_ > 0;
  }

  bool Root(const tstd::Vec3D& start, const tstd::Vec3D& end) { return Node(nodes_, start, end, 0); }

 private:
  // Addresses compare as integers: a damaged pointer is never used for arithmetic before it is known inside.
  bool InNodeArray(const uint8_t* node) const {
    auto at = reinterpret_cast<uintptr_t>(node), base = reinterpret_cast<uintptr_t>(nodes_);
    return node != nullptr && at >= base && at - base < nodes_bytes_ && (at - base) % N.size == 0;
  }

  bool Node(const uint8_t* node, const tstd::Vec3D& start, const tstd::Vec3D& end, int depth) {
    if (depth > LightSampler::kMaxDepth || !InNodeArray(node)) return false;
    // A tree hands each node at most one piece of the segment; more visits mean a node was reached twice.
    if (--visits_left_ < 0) return false;
    if (Read<int32_t>(node, 0) < 0) return false;  // a leaf
    const uint8_t* plane = ReadPointer(node, N.plane);
    if (plane == nullptr) return false;
    float nx = Read<float>(plane, kPlaneNormal), ny = Read<float>(plane, kPlaneNormal + 4);
    float nz = Read<float>(plane, kPlaneNormal + 8), dist = Read<float>(plane, kPlaneDistance);
    float front = (start.x * nx + start.y * ny) + start.z * nz - dist;
    float back = (end.x * nx + end.y * ny) + end.z * nz - dist;
    int side = front < 0.0f ? 1 : 0;
    const uint8_t* child[2] = {ReadPointer(node, N.children), ReadPointer(node, N.children + 8)};
    if ((back < 0.0f) == (side == 1)) return Node(child[side], start, end, depth + 1);
    float frac = front / (front - back);
    tstd::Vec3D mid((end.x - start.x) * frac + start.x, (end.y - start.y) * frac + start.y,
                    (end.z - start.z) * frac + start.z);
    if (Node(child[side], start, mid, depth + 1)) return true;
    uint32_t first = Read<uint16_t>(node, N.first_surface), count = Read<uint16_t>(node, N.surface_count);
    if (!surfaces_usable_ || static_cast<int64_t>(first) + count > surface_count_) return false;
    for (uint32_t i = 0; i < count; ++i)
      if (Surface(surfaces_ + static_cast<size_t>(first + i) * S.size, mid)) return true;
    return Node(child[1 - side], mid, end, depth + 1);
  }

  bool Surface(const uint8_t* surface, const tstd::Vec3D& mid) {
    if ((Read<uint8_t>(surface, S.flags) & kSurfaceNoLightmap) != 0) return false;
    const uint8_t* info = ReadPointer(surface, S.texinfo);
    auto where = reinterpret_cast<uintptr_t>(info), base = reinterpret_cast<uintptr_t>(texinfos_);
    uintptr_t bytes = static_cast<uintptr_t>(texinfo_count_) * kTexInfoSize;
    // Both axes of the record must lie inside the array.
    if (info == nullptr || where < base || where - base >= bytes || bytes - (where - base) < 32) return false;
    int32_t s = 0, t = 0;
    int32_t min_s = Read<int16_t>(surface, S.texture_mins), min_t = Read<int16_t>(surface, S.texture_mins + 2);
    if (!ToTexel(Dot(mid, info + kTexInfoS) + Read<float>(info, kTexInfoS + 12), s) || s < min_s) return false;
    if (!ToTexel(Dot(mid, info + kTexInfoT) + Read<float>(info, kTexInfoT + 12), t) || t < min_t) return false;
    int32_t ext_s = Read<int16_t>(surface, S.extents), ext_t = Read<int16_t>(surface, S.extents + 2);
    int64_t ds = static_cast<int64_t>(s) - min_s, dt = static_cast<int64_t>(t) - min_t;
    if (ds > ext_s || dt > ext_t) return false;

    // The segment meets this surface. One without samples reads as dark rather than as the previous hit's light.
    out_ = ColourSums();
    const uint8_t* samples = ReadPointer(surface, S.samples);
    if (samples == nullptr) return true;
    int64_t width = (ext_s >> 4) + 1, height = (ext_t >> 4) + 1;
    const uint8_t* at = samples + 3 * ((dt >> 4) * width + (ds >> 4));
    int64_t red = 0, green = 0, blue = 0;
    const LightStyles& styles = LightStyles::instance();
    for (int k = 0; k < kMaxStyles; ++k) {
      uint8_t style = Read<uint8_t>(surface, S.styles + k);
      if (style == kEndOfStyles) break;
      int64_t factor = styles.value(style);
      red += at[0] * factor;
      green += at[1] * factor;
      blue += at[2] * factor;
      at += 3 * width * height;
    }
    out_.red = static_cast<int32_t>(static_cast<uint32_t>(red)) >> 8;
    out_.green = static_cast<int32_t>(static_cast<uint32_t>(green)) >> 8;
    out_.blue = static_cast<int32_t>(static_cast<uint32_t>(blue)) >> 8;
    return true;
  }

  ColourSums& out_;
  const uint8_t* nodes_;
  uintptr_t nodes_bytes_;  // size of the node array
  int64_t visits_left_;    // nodes a tree can visit at most
  const uint8_t* texinfos_;
  int32_t texinfo_count_;
  const uint8_t* surfaces_;
  int32_t surface_count_;
  bool surfaces_usable_;
};

template <const NodeLayout& N, const SurfaceLayout& S>
bool Run(const void* world, const tstd::Vec3D& start, const tstd::Vec3D& end, ColourSums& out) {
  Walk<N, S> walk(static_cast<const uint8_t*>(world), out);
  return walk.Root(start, end);
}

// The software renderer's tree: a root without parent whose front child lies in the array and points back.
bool LooksLikeLayoutA(const uint8_t* world) {
  const uint8_t* nodes = ReadPointer(world, kNodes);
  int32_t count = Read<int32_t>(world, kNodeCount);
  if (nodes == nullptr || count <= 0) return false;
  if (ReadPointer(nodes, kNodeA.parent) != nullptr) return false;
  auto child = reinterpret_cast<uintptr_t>(ReadPointer(nodes, kNodeA.children));
  auto base = reinterpret_cast<uintptr_t>(nodes);
  uintptr_t bytes = static_cast<uintptr_t>(count) * kNodeA.size;
  if (child < base || child - base >= bytes || bytes - (child - base) < kNodeA.size) return false;
  return ReadPointer(reinterpret_cast<const uint8_t*>(child), kNodeA.parent) == nodes;
}

LightVariant ByEngine(uint32_t flags) {
  if ((flags & static_cast<uint32_t>(GameFlag::SF25)) != 0) return LightVariant::B144;
  if ((flags & static_cast<uint32_t>(GameFlag::EmberlineClient)) != 0) return LightVariant::B176;
  return LightVariant::B128;
}

}  // namespace

LightSampler& LightSampler::instance() {
  static LightSampler sampler;
  return sampler;
}

bool LightSampler::SampleWorld(LightVariant variant, const void* world, const tstd::Vec3D& start,
                               const tstd::Vec3D& end, ColourSums& out) {
  if (world == nullptr) return false;
  switch (variant) {
    case LightVariant::A112: return Run<kNodeA, kSurfaceA112>(world, start, end, out);
    case LightVariant::B144: return Run<kNodeB, kSurfaceB144>(world, start, end, out);
    case LightVariant::B176: return Run<kNodeB, kSurfaceB176>(world, start, end, out);
    case LightVariant::B128: return Run<kNodeB, kSurfaceB128>(world, start, end, out);
    case LightVariant::None: break;
  }
  return false;
}

bool LightSampler::Sample(const tstd::Vec3D& start, const tstd::Vec3D& end) {
  ColourSums found = sums;
  if (!SampleWorld(variant(), world_model.load(), start, end, found)) return false;
  sums = found;
  return true;
}

LightVariant LightSampler::ChooseVariant(const void* world, const LightEngineFacts& facts) {
  if ((facts.flags & static_cast<uint32_t>(GameFlag::Fornax3D)) != 0) return ByEngine(facts.flags);
  if (facts.dedicated)
    return (facts.flags & static_cast<uint32_t>(GameFlag::SF25)) == 0 ? LightVariant::A112 : ByEngine(facts.flags);
  if (world != nullptr && LooksLikeLayoutA(static_cast<const uint8_t*>(world)) && tstd::platform().windows &&
      os::module_loaded("sw"))
    return LightVariant::A112;
  return ByEngine(facts.flags);
}

LightVariant LightSampler::EnsureVariant(const LightEngineFacts& facts) {
  int32_t none = static_cast<int32_t>(LightVariant::None);
  if (variant_.load() == none) {
    auto chosen = static_cast<int32_t>(ChooseVariant(world_model.load(), facts));
    variant_.compare_exchange_strong(none, chosen);
  }
  return variant();
}

}  // namespace bot
