// Lays out the world record and its arrays at the byte offsets of the layout tables.
#include "tests/testengine/world_model_builder.h"

#include <cstring>

namespace bot::test {

namespace {

// The copy goes through memcpy because the records are plain bytes, not typed objects. Callers
// name T explicitly, since T alone fixes how many bytes are written: Put<int16_t> writes two.
// Nothing checks bounds, so offset plus the size of T must stay inside the record.
template <class T>
void Put(uint8_t* record, size_t offset, T value) {
  std::memcpy(record + offset, &value, sizeof value);
}

// Offsets per layout, as the layout tables give them.
struct NodeOffsets {
  size_t parent, plane, front, back, first, count;
};
constexpr NodeOffsets kNodeA{24, 32, 40, 48, 56, 58};
// The parent value 0 is only a placeholder: offset 0 holds the node's contents, so writing a
// parent there would overwrite them. Build writes parents for layout A only.
constexpr NodeOffsets kNodeB{0, 40, 48, 56, 64, 66};  // layout B has no parent field that anyone reads
struct SurfaceOffsets {
  size_t flags, mins, extents, texinfo, styles, samples;
};
constexpr SurfaceOffsets kSurfaceA{24, 72, 76, 80, 88, 96};
// The three B layouts share these offsets and differ only in record size. The last field, an
// eight-byte pointer at 112, ends at 120 and so fits even the 128-byte record.
constexpr SurfaceOffsets kSurfaceB{16, 28, 32, 64, 84, 112};

}  // namespace

// This is the stride between surface records, so it must agree with the offset table Build picks
// for the same layout.
size_t WorldModelBuilder::SurfaceSize() const {
  switch (layout_) {
    case WorldLayout::A112: return 112;
    case WorldLayout::B128: return 128;
    case WorldLayout::B144: return 144;
    case WorldLayout::B176: return 176;
  }
  return 128;
}

int WorldModelBuilder::AddPlane(float nx, float ny, float nz, float distance) {
  planes_.push_back({nx, ny, nz, distance});
  return static_cast<int>(planes_.size()) - 1;
}

int WorldModelBuilder::AddTexInfo(std::array<float, 4> s, std::array<float, 4> t) {
  // The s vector comes first, then t, which gives the 32 bytes Build copies to the start of each
  // 56-byte record.
  texinfo_specs_.push_back({s[0], s[1], s[2], s[3], t[0], t[1], t[2], t[3]});
  return static_cast<int>(texinfo_specs_.size()) - 1;
}

int WorldModelBuilder::AddSurface(SurfaceSpec surface) {
  surfaces_.push_back(std::move(surface));
  return static_cast<int>(surfaces_.size()) - 1;
}

int WorldModelBuilder::AddNode(NodeSpec node) {
  node_specs_.push_back(node);
  return static_cast<int>(node_specs_.size()) - 1;
}

// Every call allocates fresh arrays from the stored specs, so changes made through Patch are lost
// on a rebuild.
void* WorldModelBuilder::Build() {
  const bool a = layout_ == WorldLayout::A112;
  const NodeOffsets& no = a ? kNodeA : kNodeB;
  const SurfaceOffsets& so = a ? kSurfaceA : kSurfaceB;
  const size_t node_size = NodeSize(), surface_size = SurfaceSize();

  // The last field is a pointer at 512, which ends at byte 520.
  world_ = std::make_unique<uint8_t[]>(520);
  std::memset(world_.get(), 0, 520);
  nodes_ = std::make_unique<uint8_t[]>(node_specs_.size() * node_size + 1);
  std::memset(nodes_.get(), 0, node_specs_.size() * node_size + 1);
  planes_bytes_ = std::make_unique<uint8_t[]>(planes_.size() * 16 + 1);
  std::memset(planes_bytes_.get(), 0, planes_.size() * 16 + 1);
  texinfos_ = std::make_unique<uint8_t[]>(texinfo_specs_.size() * 56 + 1);
  std::memset(texinfos_.get(), 0, texinfo_specs_.size() * 56 + 1);
  surface_bytes_ = std::make_unique<uint8_t[]>(surfaces_.size() * surface_size + 1);
  std::memset(surface_bytes_.get(), 0, surfaces_.size() * surface_size + 1);
  leaf_ = std::make_unique<uint8_t[]>(node_size);
  std::memset(leaf_.get(), 0, node_size);
  // One leaf record serves every Leaf child; its negative contents mark it as a leaf.
  Put<int32_t>(leaf_.get(), 0, -1);

  for (size_t i = 0; i < planes_.size(); ++i) std::memcpy(planes_bytes_.get() + i * 16, planes_[i].data(), 16);
  for (size_t i = 0; i < texinfo_specs_.size(); ++i)
    std::memcpy(texinfos_.get() + i * 56, texinfo_specs_[i].data(), 32);

  // The surface records point into these copies, so samples_ must stay untouched until the next
  // Build.
  samples_.clear();
  for (const SurfaceSpec& s : surfaces_) samples_.push_back(s.samples);
  for (size_t i = 0; i < surfaces_.size(); ++i) {
    const SurfaceSpec& s = surfaces_[i];
    uint8_t* r = surface_bytes_.get() + i * surface_size;
    r[so.flags] = s.flags;
    Put<int16_t>(r, so.mins, s.mins[0]);
    Put<int16_t>(r, so.mins + 2, s.mins[1]);
    Put<int16_t>(r, so.extents, s.extents[0]);
    Put<int16_t>(r, so.extents + 2, s.extents[1]);
    // A raw address wins even over a negative index. Otherwise index 2 gives byte 112 of the
    // array; the index is not range-checked.
    const void* info = s.texinfo_raw != nullptr ? s.texinfo_raw
                       : s.texinfo < 0          ? nullptr
                                                : texinfos_.get() + static_cast<size_t>(s.texinfo) * 56;
    Put<const void*>(r, so.texinfo, info);
    std::memcpy(r + so.styles, s.styles, 4);
    Put<const void*>(r, so.samples, samples_[i].empty() ? nullptr : samples_[i].data());
  }

  // Addresses are computed from the index alone, so a node may name a child that is filled in
  // later.
  auto child_address = [&](const Child& c) -> const void* {
    switch (c.kind) {
      case Child::Null: return nullptr;
      case Child::Node: return nodes_.get() + static_cast<size_t>(c.index) * node_size;
      case Child::Leaf: return leaf_.get();
      case Child::Raw: return c.raw;
    }
    return nullptr;
  };
  for (size_t i = 0; i < node_specs_.size(); ++i) {
    const NodeSpec& n = node_specs_[i];
    uint8_t* r = nodes_.get() + i * node_size;
    Put<int32_t>(r, 0, n.contents);
    Put<const void*>(r, no.plane, n.plane < 0 ? nullptr : planes_bytes_.get() + static_cast<size_t>(n.plane) * 16);
    Put<const void*>(r, no.front, child_address(n.front));
    Put<const void*>(r, no.back, child_address(n.back));
    Put<uint16_t>(r, no.first, n.first_surface);
    Put<uint16_t>(r, no.count, n.surface_count);
  }
  if (a) {
    // Layout A keeps parents: the root has none, every child node points back.
    for (size_t i = 0; i < node_specs_.size(); ++i) {
      // If two nodes name the same child, the later one in the array becomes its parent.
      for (const Child* c : {&node_specs_[i].front, &node_specs_[i].back})
        if (c->kind == Child::Node)
          Put<const void*>(nodes_.get() + c->index * node_size, no.parent, nodes_.get() + i * node_size);
    }
    Put<const void*>(nodes_.get(), no.parent, nullptr);
  }

  uint8_t* w = world_.get();
  // An override of 0 counts as set. Overrides change only the stated number: with three nodes and
  // an override of 500, the array still holds three.
  Put<int32_t>(w, 200, node_count_override >= 0 ? node_count_override : static_cast<int32_t>(node_specs_.size()));
  Put<const void*>(w, 208, nodes_.get());
  Put<int32_t>(w, 216,
               texinfo_count_override >= 0 ? texinfo_count_override : static_cast<int32_t>(texinfo_specs_.size()));
  // Only the pointer is nulled; the count written above stays.
  Put<const void*>(w, 224, null_texinfo_array ? nullptr : texinfos_.get());
  Put<int32_t>(w, 232, surface_count_override >= 0 ? surface_count_override : static_cast<int32_t>(surfaces_.size()));
  Put<const void*>(w, 240, null_surface_array ? nullptr : surface_bytes_.get());
  Put<const void*>(w, 512, light_data_ ? light_bytes_ : nullptr);
  return world_.get();
}

// Needs a prior Build. Only the child pointer changes: the spec and, in layout A, the parent links
// keep their values.
void WorldModelBuilder::Patch(int node, bool back, const void* target) {
  const NodeOffsets& no = layout_ == WorldLayout::A112 ? kNodeA : kNodeB;
  Put<const void*>(nodes_.get() + static_cast<size_t>(node) * NodeSize(), back ? no.back : no.front, target);
}

}  // namespace bot::test
