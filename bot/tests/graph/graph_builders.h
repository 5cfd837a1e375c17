// Test-side builders of graphs and of bot data file bytes, written from the file layout rather than the plug-in's
// structs.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "graph/graph.h"

namespace bot::test {

// Little-endian byte writer.
struct Bytes {
  std::vector<uint8_t> data;
  // The shift works on the unsigned value, so negative numbers give defined bytes too: -1 becomes
  // FF FF FF FF.
  Bytes& I32(int32_t v) {
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    return *this;
  }
  Bytes& I16(int16_t v) {
    data.push_back(static_cast<uint8_t>(v & 0xFF));
    data.push_back(static_cast<uint8_t>((static_cast<uint16_t>(v) >> 8) & 0xFF));
    return *this;
  }
  // Copies the bit pattern through memcpy instead of converting the value, so 1.0f is written as
  // 00 00 80 3F.
  Bytes& F32(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return I32(static_cast<int32_t>(u));
  }
  Bytes& Raw(const std::vector<uint8_t>& b) {
    data.insert(data.end(), b.begin(), b.end());
    return *this;
  }
  // A fixed-width field: "Alice" at width 32 gives five letters and 27 zero bytes. Text of the
  // full width or longer is cut there and gets no terminating zero.
  Bytes& Text(const std::string& t, size_t width) {
    for (size_t i = 0; i < width; ++i) data.push_back(i < t.size() ? static_cast<uint8_t>(t[i]) : 0);
    return *this;
  }
  // Built from the iterator range, so zero bytes inside the data survive.
  std::string str() const { return std::string(data.begin(), data.end()); }
};

// The magic as it lies on disk: "TRVN" read as a big-endian number, stored little-endian.
inline const std::vector<uint8_t> kMagicBytes = {0x4E, 0x56, 0x52, 0x54};

// A literal-only ULZ stream of the bytes.
inline std::vector<uint8_t> LiteralStream(const std::vector<uint8_t>& body) {
  std::vector<uint8_t> out;
  size_t n = body.size();
  if (n == 0) return out;
  if (n < 7) {
    // The run length sits in the top three bits: 5 bytes give the token 0xA0. Seven in those bits
    // is kept for the long form below, so this branch ends at 6.
    out.push_back(static_cast<uint8_t>(n << 5));
  } else {
    out.push_back(0xE0);
    // Worked example for eight nodes of 220 bytes: n = 1760 leaves v = 1753. The first byte is
    // 0x59 | 0x80 = 0xD9, then (1753 - 128) >> 7 = 12 is written as 0x0C. Reading back, 217 + (12
    // << 7) = 1753.
    uint64_t v = n - 7;
    while (v >= 0x80) {
      out.push_back(static_cast<uint8_t>((v & 0x7F) | 0x80));
      v = (v - 128) >> 7;  // each continuation byte counts with its top bit
    }
    out.push_back(static_cast<uint8_t>(v));
  }
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

struct TestLink {
  // -1 marks an empty slot; 0 would be a link to node 0.
  int16_t index = -1;
  int32_t distance = 0;
  uint16_t flags = 0;
  float velocity[3] = {0, 0, 0};
};

// The members do not stand in file order: radius and light precede the camp vectors here but
// follow them on disk. AppendNode alone decides the layout.
struct TestNode {
  int32_t number = 0;
  int32_t flags = 0;
  float origin[3] = {0, 0, 0};
  float radius = 0, light = 0;
  float campStart[3] = {0, 0, 0}, campEnd[3] = {0, 0, 0};
  TestLink links[8];
  int16_t stand = 0, crouch = 0;
};

// One 220-byte node record in the file's field order.
inline void AppendNode(Bytes& b, const TestNode& n) {
  // The sizes add up to 220: 8 bytes of integers, 36 of vectors, 12 of single floats, 8 links of
  // 20 bytes each and 4 at the end.
  b.I32(n.number).I32(n.flags);
  for (float f : n.origin) b.F32(f);
  for (float f : n.campStart) b.F32(f);
  for (float f : n.campEnd) b.F32(f);
  b.F32(n.radius).F32(n.light).F32(0);
  for (const TestLink& l : n.links) {
    for (float f : l.velocity) b.F32(f);
    b.I32(l.distance);
    // On disk a link runs velocity, distance, flags, index, so the index comes last although
    // TestLink declares it first.
    b.I16(static_cast<int16_t>(l.flags)).I16(l.index);
  }
  b.I16(n.stand).I16(n.crouch);
}

// Nodes stand 64 units apart along x, so node 7 lies at 448. Slot 0 leads to the next node and
// slot 1 to the previous one.
inline std::vector<TestNode> LineOfNodes(int count) {
  std::vector<TestNode> nodes(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    nodes[i].number = i;
    nodes[i].origin[0] = 64.0f * static_cast<float>(i);
    nodes[i].origin[1] = 10.0f;
    nodes[i].light = 50.0f;
    // The last node keeps slot 0 empty, which lets a caller close the chain into a ring there.
    if (i + 1 < count) nodes[i].links[0] = TestLink{static_cast<int16_t>(i + 1), 64, 0, {0, 0, 0}};
    if (i > 0) nodes[i].links[1] = TestLink{static_cast<int16_t>(i - 1), 64, 0, {0, 0, 0}};
  }
  return nodes;
}

struct FileParts {
  std::vector<uint8_t> magic = kMagicBytes;
  int32_t version = 2;
  int32_t options = 0x8;
  int32_t length = 0;
  // The two sizes can be set apart from the real data to build a header that contradicts its
  // contents; -1 itself therefore cannot be written as a size.
  int32_t compressedSize = -1;    // -1: the stream's size
  int32_t uncompressedSize = -1;  // -1: the body's size
  std::vector<uint8_t> body;
  std::vector<uint8_t> stream;  // empty: a literal stream of the body
  std::vector<uint8_t> tail;    // vistable counts, author block
};

inline std::string BuildFile(const FileParts& p) {
  // The stream has to exist before the header is written, because the header holds its size.
  std::vector<uint8_t> stream = p.stream.empty() ? LiteralStream(p.body) : p.stream;
  Bytes b;
  b.Raw(p.magic);
  // The magic takes 4 bytes with the default value, so the version lies at offset 4, the options
  // at 8, and the stream starts at 24.
  b.I32(p.version).I32(p.options).I32(p.length);
  b.I32(p.compressedSize == -1 ? static_cast<int32_t>(stream.size()) : p.compressedSize);
  b.I32(p.uncompressedSize == -1 ? static_cast<int32_t>(p.body.size()) : p.uncompressedSize);
  b.Raw(stream).Raw(p.tail);
  return b.str();
}

// Options keep their default and the tail stays empty; a caller that wants an author block sets
// both before BuildFile.
inline FileParts GraphFile(const std::vector<TestNode>& nodes) {
  FileParts p;
  Bytes body;
  for (const TestNode& n : nodes) AppendNode(body, n);
  p.body = body.data;
  p.length = static_cast<int32_t>(nodes.size());
  return p;
}

// Gives 32 + 4 + 32 = 68 bytes.
inline std::vector<uint8_t> AuthorBytes(const std::string& author, int32_t mapSize, const std::string& modified) {
  Bytes b;
  b.Text(author, 32).I32(mapSize).Text(modified, 32);
  return b.data;
}

// Seeded graphs for the queries and for later planners.
inline Node MakeNode(int32_t number, float x, float y, float z) {
  Node n{};
  n.number = number;
  n.origin = tstd::Vec3D(x, y, z);
  // The value-initialised node has index 0 in each link, which would point at node 0, so the slots
  // are emptied by hand.
  for (Link& l : n.links) l.index = -1;
  return n;
}

// Random points with y across ±range, each linked to its 8 nearest neighbours.
inline void RandomGeometricGraph(Graph& g, int count, uint32_t seed, float range = 4096.0f) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> coord(-range, range);
  std::uniform_real_distribution<float> height(-256.0f, 256.0f);
  g.nodes.clear();
  for (int i = 0; i < count; ++i) g.nodes.push(MakeNode(i, coord(rng), coord(rng), height(rng)));
  for (int i = 0; i < count; ++i) {
    // Pairs compare by distance first and then by index, so equal distances favour the lower node
    // number.
    std::vector<std::pair<float, int>> near;
    for (int j = 0; j < count; ++j)
      if (j != i) near.push_back({g.nodes[i].origin.distance(g.nodes[j].origin), j});
    // With fewer than nine nodes there are fewer than eight neighbours, and the remaining slots
    // stay at -1.
    size_t k = near.size() < 8 ? near.size() : 8;
    std::partial_sort(near.begin(), near.begin() + static_cast<long>(k), near.end());
    // Links go one way only: a node may choose a neighbour whose own eight nearest do not include
    // it.
    for (size_t l = 0; l < k; ++l) {
      g.nodes[i].links[l].index = static_cast<int16_t>(near[l].second);
      g.nodes[i].links[l].distance = static_cast<int32_t>(near[l].first);
    }
  }
  g.FillBuckets();
  g.InitNodeLists();
}

// A w × h grid with the given spacing, linked to its four neighbours.
inline void GridGraph(Graph& g, int w, int h, float spacing) {
  g.nodes.clear();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) g.nodes.push(MakeNode(y * w + x, x * spacing, y * spacing, 0));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Node& n = g.nodes[static_cast<size_t>(y * w + x)];
      int slot = 0;
      // A neighbour outside the grid uses up no slot, so links stay packed from slot 0: a corner
      // of a 3 × 3 grid fills slots 0 and 1.
      auto link = [&](int nx, int ny) {
        if (nx < 0 || ny < 0 || nx >= w || ny >= h) return;
        n.links[slot].index = static_cast<int16_t>(ny * w + nx);
        n.links[slot++].distance = static_cast<int32_t>(spacing);
      };
      link(x + 1, y), link(x - 1, y), link(x, y + 1), link(x, y - 1);
    }
  g.FillBuckets();
  g.InitNodeLists();
}

// A corridor: a chain of nodes along x, both ways linked.
inline void CorridorGraph(Graph& g, int count, float spacing) {
  g.nodes.clear();
  for (int i = 0; i < count; ++i) g.nodes.push(MakeNode(i, i * spacing, 0, 0));
  for (int i = 0; i < count; ++i) {
    // The last node has its backward link in slot 0, unlike LineOfNodes, where it is in slot 1.
    int slot = 0;
    if (i + 1 < count)
      g.nodes[i].links[slot++] = Link{{}, static_cast<int32_t>(spacing), 0, static_cast<int16_t>(i + 1)};
    if (i > 0) g.nodes[i].links[slot] = Link{{}, static_cast<int32_t>(spacing), 0, static_cast<int16_t>(i - 1)};
  }
  g.FillBuckets();
  g.InitNodeLists();
}

}  // namespace bot::test
