// WorldModelBuilder: a small BSP world (planes, nodes, texture infos, surfaces, lightmaps) in any of the engine's
// four record layouts, laid out byte by byte from the layout tables rather than from the plug-in's own offsets.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace bot::test {

enum class WorldLayout { A112, B128, B144, B176 };

class WorldModelBuilder {
 public:
  // What a child slot of a node points at.
  struct Child {
    enum Kind { Null, Node, Leaf, Raw } kind = Null;
    int index = 0;              // Node: node number
    const void* raw = nullptr;  // Raw: any address
    static Child ToNode(int i) { return {Node, i, nullptr}; }
    static Child ToLeaf() { return {Leaf, 0, nullptr}; }
    static Child ToRaw(const void* p) { return {Raw, 0, p}; }
  };
  struct NodeSpec {
    int plane = -1;  // -1: no plane
    Child front, back;
    uint16_t first_surface = 0, surface_count = 0;
    int32_t contents = 0;  // negative: a leaf in the node array
  };
  struct SurfaceSpec {
    int texinfo = 0;                    // index; -1 null
    const void* texinfo_raw = nullptr;  // used instead when set
    int16_t mins[2] = {0, 0};
    int16_t extents[2] = {0, 0};
    uint8_t styles[4] = {0, 255, 255, 255};
    uint8_t flags = 0;
    std::vector<uint8_t> samples;  // every style's map in order; empty: no samples
  };

  explicit WorldModelBuilder(WorldLayout layout) : layout_(layout) {}

  int AddPlane(float nx, float ny, float nz, float distance);
  int AddTexInfo(std::array<float, 4> s, std::array<float, 4> t);
  int AddSurface(SurfaceSpec surface);
  int AddNode(NodeSpec node);
  void SetLightData(bool present) { light_data_ = present; }
  // Counts written into the world record in place of the real ones (-1: the real count).
  int node_count_override = -1;
  int surface_count_override = -1;
  int texinfo_count_override = -1;
  bool null_surface_array = false;
  bool null_texinfo_array = false;

  // Lays everything out; the pointer stays valid while the builder lives and until the next Build.
  void* Build();
  // Re-aims a built node's child slot at any address.
  void Patch(int node, bool back, const void* target);
  // Addresses inside the built world, for tests that aim pointers at them.
  const uint8_t* node_address(int i) const { return nodes_.get() + static_cast<size_t>(i) * NodeSize(); }
  const uint8_t* texinfo_address(int i) const { return texinfos_.get() + static_cast<size_t>(i) * 56; }
  size_t NodeSize() const { return layout_ == WorldLayout::A112 ? 64 : 72; }
  size_t SurfaceSize() const;

 private:
  WorldLayout layout_;
  std::vector<std::array<float, 4>> planes_;
  std::vector<std::array<float, 8>> texinfo_specs_;
  std::vector<SurfaceSpec> surfaces_;
  std::vector<NodeSpec> node_specs_;
  bool light_data_ = true;

  std::unique_ptr<uint8_t[]> world_, nodes_, planes_bytes_, texinfos_, surface_bytes_, leaf_;
  std::vector<std::vector<uint8_t>> samples_;
  uint8_t light_bytes_[4] = {1, 2, 3, 4};
};

}  // namespace bot::test
