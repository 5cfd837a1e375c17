// Vistable: 2-bit visibility per ordered node pair, loaded from its file or rebuilt a slice per frame.
#pragma once

#include <cstdint>

#include "support/array.h"
#include "support/lambda.h"
#include "support/random.h"
#include "support/vector.h"

namespace bot {

class Vistable {
 public:
  static Vistable& instance() {
    static Vistable table;
    return table;
  }
  bool CanSee(int32_t from, int32_t to, int16_t mode) const;
  bool CanSeeMutual(int32_t a, int32_t b, int16_t mode) const;
  // The raw entry; 3 (seen at neither height) when out of range.
  int32_t Entry(int32_t from, int32_t to) const;
  // Graph load: keeps a fitting file, else starts a rebuild.
  void Prepare();
  // One slice of the rebuild; each frame.
  void RebuildStep();
  // Standing and crouching eyes of a node.
  static void Eyes(int32_t node, tstd::Vec3D& stand, tstd::Vec3D& crouch);

  tstd::Array<uint8_t> data;
  bool rebuilding = false;
  int32_t nodeCount = 0;
  int64_t rowBytes = 0;
  int32_t row = 0;
  int32_t col = 0;
  float nextReport = -1.0f;
  int32_t tracesLastStep = 0;  // traces of the last step (a measure for benchmarks)
  // Tests and benchmarks: a trace answering the fraction; empty: the engine's line trace.
  tstd::Lambda<float(const tstd::Vec3D&, const tstd::Vec3D&)> traceSeam;
  tstd::Random random;

 private:
  Vistable() = default;
  bool Clear(const tstd::Vec3D& from, const tstd::Vec3D& to);
};

}  // namespace bot
