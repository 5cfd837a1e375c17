// Test-side builders of the older waypoint format, written from its layout: an 80-byte header and 204-byte records
// with the link fields as parallel arrays.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/graph/graph_builders.h"

namespace bot::test {

struct OldRecord {
  int32_t number = 0;
  int32_t flags = 0;
  float origin[3] = {0, 0, 0};
  float radius = 0;
  float campStart[2] = {0, 0};
  float campEnd[2] = {0, 0};
  int16_t index[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  int16_t linkFlags[8] = {};
  float velocity[8][3] = {};
  int32_t distance[8] = {};
  int16_t visibleStand = 0, visibleCrouch = 0;
};

struct OldFile {
  std::string magic = std::string("OXBWAY!\0", 8);
  int32_t version = 7;
  int32_t count = -1;  // -1: the records' number
  std::string map = "de_test";
  std::string author = "Oxbow Maker";
  std::vector<OldRecord> records;
};

inline void AppendOldRecord(Bytes& b, const OldRecord& r) {
  b.I32(r.number).I32(r.flags);
  for (float f : r.origin) b.F32(f);
  b.F32(r.radius).F32(r.campStart[0]).F32(r.campStart[1]).F32(r.campEnd[0]).F32(r.campEnd[1]);
  for (int16_t i : r.index) b.I16(i);
  for (int16_t f : r.linkFlags) b.I16(f);
  for (const auto& v : r.velocity)
    for (float f : v) b.F32(f);
  for (int32_t d : r.distance) b.I32(d);
  b.I16(r.visibleStand).I16(r.visibleCrouch);
}

inline std::string BuildOldFile(const OldFile& f) {
  Bytes b;
  b.Text(f.magic, 8);
  b.I32(f.version).I32(f.count == -1 ? static_cast<int32_t>(f.records.size()) : f.count);
  b.Text(f.map, 32).Text(f.author, 32);
  for (const OldRecord& r : f.records) AppendOldRecord(b, r);
  return b.str();
}

// count records on a line along x, 64 units apart, each linked both ways to its neighbours.
inline std::vector<OldRecord> OldLine(int count) {
  std::vector<OldRecord> out(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    OldRecord& r = out[static_cast<size_t>(i)];
    r.number = i;
    r.origin[0] = 64.0f * static_cast<float>(i);
    r.origin[1] = 32.0f;
    r.radius = 16.0f;
    int slot = 0;
    if (i + 1 < count) r.index[slot] = static_cast<int16_t>(i + 1), r.distance[slot++] = 64;
    if (i > 0) r.index[slot] = static_cast<int16_t>(i - 1), r.distance[slot++] = 64;
  }
  return out;
}

}  // namespace bot::test
