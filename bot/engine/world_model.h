// The engine's world-model records that light sampling reads in place, in the four layouts of the engine builds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace bot::world {

// The world model (the engine's model record of entity 0). Offsets in bytes; pointers are 8 bytes.
inline constexpr size_t kNodeCount = 200;     // int32
inline constexpr size_t kNodes = 208;         // pointer; the first node is the BSP root
inline constexpr size_t kTexInfoCount = 216;  // int32
inline constexpr size_t kTexInfos = 224;      // pointer
inline constexpr size_t kSurfaceCount = 232;  // int32
inline constexpr size_t kSurfaces = 240;      // pointer
inline constexpr size_t kLightData = 512;     // pointer; only tested for null
inline constexpr size_t kWorldModelSize = 520;

// A splitting plane: normal (three float32) and distance.
inline constexpr size_t kPlaneNormal = 0;
inline constexpr size_t kPlaneDistance = 12;
inline constexpr size_t kPlaneSize = 16;

// Texture info: s axis at 0 and t axis at 16, each x, y, z, offset as float32.
inline constexpr size_t kTexInfoS = 0;
inline constexpr size_t kTexInfoT = 16;
inline constexpr size_t kTexInfoSize = 56;

inline constexpr size_t kNotRead = static_cast<size_t>(-1);

// A BSP node. Contents (int32, negative for a leaf) sit at 0 in both layouts.
struct NodeLayout {
  size_t size;           // record stride of the node array
  size_t parent;         // pointer; read only by the variant choice
  size_t plane;          // pointer
  size_t children;       // front child, then back child (two pointers)
  size_t first_surface;  // uint16
  size_t surface_count;  // uint16
};
inline constexpr NodeLayout kNodeA{64, 24, 32, 40, 56, 58};
// Layout B's stride is not given by its fields alone: 72 is the smallest 8-byte multiple that holds them.
inline constexpr NodeLayout kNodeB{72, kNotRead, 40, 48, 64, 66};

// A surface record.
struct SurfaceLayout {
  size_t size;
  size_t flags;         // the byte; bit 0x20 marks a surface drawn without lightmap
  size_t texture_mins;  // 2 x int16 (s, t)
  size_t extents;       // 2 x int16 (s, t)
  size_t texinfo;       // pointer
  size_t styles;        // 4 x uint8, 255 ends the list
  size_t samples;       // pointer to bytes; null when the surface has none
};
inline constexpr SurfaceLayout kSurfaceA112{112, 24, 72, 76, 80, 88, 96};
inline constexpr SurfaceLayout kSurfaceB128{128, 16, 28, 32, 64, 84, 112};
inline constexpr SurfaceLayout kSurfaceB144{144, 16, 28, 32, 64, 84, 112};
inline constexpr SurfaceLayout kSurfaceB176{176, 16, 28, 32, 64, 84, 112};

inline constexpr uint8_t kSurfaceNoLightmap = 0x20;
inline constexpr uint8_t kEndOfStyles = 255;
inline constexpr int kMaxStyles = 4;

// The sampler variants: node layout and surface record size of each engine build.
enum class LightVariant : int32_t { None = -1, A112 = 0, B144 = 1, B176 = 2, B128 = 3 };

// Reads a field of an engine record without assuming its alignment.
template <class T>
T Read(const void* record, size_t offset) {
  T value;
  std::memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof value);
  return value;
}
inline const uint8_t* ReadPointer(const void* record, size_t offset) { return Read<const uint8_t*>(record, offset); }

}  // namespace bot::world
