// StudioHeaderBuilder: the bytes of a studio model header with a hitbox table, laid out at the format's offsets.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace bot::test {

class StudioHeaderBuilder {
 public:
  // One hitbox: bone, hit group, box corners.
  StudioHeaderBuilder& Hitbox(int32_t bone, int32_t group, const float mins[3], const float maxs[3]) {
    Box b{bone, group, {mins[0], mins[1], mins[2]}, {maxs[0], maxs[1], maxs[2]}};
    boxes_.push_back(b);
    return *this;
  }
  StudioHeaderBuilder& Hitbox(int32_t bone, int32_t group, float top = 0.0f) {
    const float lo[3] = {-4, -4, -4}, hi[3] = {4, 4, top};
    return Hitbox(bone, group, lo, hi);
  }
  // A file length shorter than the table claims, as a damaged file would give.
  StudioHeaderBuilder& Length(int32_t length) {
    length_ = length;
    return *this;
  }
  std::vector<uint8_t> Build() const {
    const size_t header = 244, table = header;
    std::vector<uint8_t> bytes(table + boxes_.size() * 32, 0);
    auto put = [&](size_t at, int32_t v) { std::memcpy(bytes.data() + at, &v, 4); };
    std::memcpy(bytes.data(), "IDST", 4);
    put(4, 10);
    put(72, length_ >= 0 ? length_ : static_cast<int32_t>(bytes.size()));
    put(156, static_cast<int32_t>(boxes_.size()));
    put(160, static_cast<int32_t>(table));
    for (size_t i = 0; i < boxes_.size(); ++i) std::memcpy(bytes.data() + table + 32 * i, &boxes_[i], 32);
    return bytes;
  }

 private:
  struct Box {
    int32_t bone, group;
    float mins[3], maxs[3];
  };
  std::vector<Box> boxes_;
  int32_t length_ = -1;
};

}  // namespace bot::test
