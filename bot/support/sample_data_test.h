// Test and benchmark helper: deterministic inputs shaped like the bot's data
// files (graph nodes, path matrix, conf text).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace tstd::test_data {

// A small fixed generator, so every build sees the same bytes.
struct Lcg {
  uint64_t state;
  explicit Lcg(uint64_t seed) : state(seed * 6364136223846793005ull + 1442695040888963407ull) {}
  uint32_t next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state >> 33);
  }
  uint32_t below(uint32_t n) { return next() % n; }
};

template <class T>
void put(std::vector<uint8_t>& out, T v) {
  uint8_t b[sizeof(T)];
  std::memcpy(b, &v, sizeof v);
  out.insert(out.end(), b, b + sizeof b);
}

// Nodes of 220 bytes on a jittered grid: index, origin, flags, radius, light,
// 32 reserved bytes, then eight 20-byte links {target, flags, distance, velocity}.
inline std::vector<uint8_t> graph_like(int nodes) {
  Lcg rng(1);
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(nodes) * 220);
  int side = static_cast<int>(std::sqrt(static_cast<double>(nodes))) + 1;
  for (int i = 0; i < nodes; ++i) {
    float x = static_cast<float>(i % side) * 96.0f + static_cast<float>(rng.below(33)) - 16.0f;
    float y = static_cast<float>(i / side) * 96.0f + static_cast<float>(rng.below(33)) - 16.0f;
    float z = static_cast<float>(rng.below(4)) * 36.0f;
    put<int32_t>(out, i);
    put(out, x);
    put(out, y);
    put(out, z);
    put<int32_t>(out, rng.below(8) == 0 ? static_cast<int32_t>(1u << rng.below(12)) : 0);
    put<float>(out, rng.below(4) == 0 ? 0.0f : 32.0f);
    put<float>(out, rng.below(3) == 0 ? 9999999.0f : static_cast<float>(rng.below(100)));
    for (int k = 0; k < 8; ++k) put<int32_t>(out, 0);
    int links = 2 + static_cast<int>(rng.below(5));
    const int offsets[8] = {1, -1, side, -side, side + 1, -side - 1, side - 1, 1 - side};
    for (int k = 0; k < 8; ++k) {
      int target = i + offsets[k];
      bool used = k < links && target >= 0 && target < nodes;
      put<int16_t>(out, static_cast<int16_t>(used ? target : -1));
      put<uint16_t>(out, used && rng.below(16) == 0 ? 2 : 0);
      put<int32_t>(out, used ? static_cast<int32_t>(90 + rng.below(20)) : 0);
      for (int c = 0; c < 3; ++c) put<float>(out, 0.0f);
    }
  }
  return out;
}

// An n x n matrix of int32 path costs between nodes of a grid graph.
inline std::vector<uint8_t> matrix_like(int n) {
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(n) * static_cast<size_t>(n) * 4);
  int side = static_cast<int>(std::sqrt(static_cast<double>(n))) + 1;
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b) {
      int dx = std::abs(a % side - b % side), dy = std::abs(a / side - b / side);
      int cost = a == b ? 0 : (dx + dy) * 96 + ((a * 7 + b * 13) % 97 == 0 ? 1000 : 0);
      put<int32_t>(out, cost);
    }
  return out;
}

// The text of a graph file in the conf format: a Meta block and one block
// per node with origin, radius, links and flags.
inline std::string graph_text(int nodes, uint64_t seed = 3) {
  Lcg rng(seed);
  std::string s;
  s.reserve(static_cast<size_t>(nodes) * 120);
  char line[160];
  s += "Meta {\n  // text representation of the graph file, edit carefully\n";
  s += "  // import with 'tn graph import', write the binary graph with 'tn graph save' afterwards\n";
  std::snprintf(line, sizeof line, "  map = de_sample\n  nodes = %d\n  author = Trevin\n", nodes);
  s += line;
  s += "  options = \"Analyzed, Imported\"\n}\nNodes {\n";
  static const char* const kFlags[] = {"Crouch", "Camp", "Ladder", "Lift", "Goal", "Rescue", "Sniper"};
  int side = static_cast<int>(std::sqrt(static_cast<double>(nodes))) + 1;
  for (int i = 0; i < nodes; ++i) {
    std::snprintf(line, sizeof line, "  %d {\n    origin = \"%.2f %.2f %.2f\"\n    radius = %.1f\n", i,
                  (i % side) * 96.0 + rng.below(3300) / 100.0, (i / side) * 96.0 + rng.below(3300) / 100.0,
                  rng.below(4) * 36.0, rng.below(4) == 0 ? 0.0 : 32.0);
    s += line;
    if (rng.below(3) != 0) {
      std::snprintf(line, sizeof line, "    light = %.1f\n", rng.below(1000) / 10.0);
      s += line;
    }
    s += "    links = \"";
    int links = 2 + static_cast<int>(rng.below(5));
    for (int k = 0; k < links; ++k) {
      std::snprintf(line, sizeof line, k == 0 ? "%d" : ", %d", (i + 1 + k * side) % nodes);
      s += line;
    }
    s += "\"\n";
    if (rng.below(5) == 0) {
      std::snprintf(line, sizeof line, "    link {\n      to = %d\n      distance = %d\n      flags = Jump\n    }\n",
                    (i + side) % nodes, 100 + static_cast<int>(rng.below(50)));
      s += line;
    }
    if (rng.below(4) == 0) {
      std::snprintf(line, sizeof line, "    flags = \"%s, %s\"\n", kFlags[rng.below(7)], kFlags[rng.below(7)]);
      s += line;
    }
    s += "  }\n";
  }
  s += "}\n";
  return s;
}

// About `bytes` bytes of conf text (graph files, then as many as needed).
inline std::vector<uint8_t> text_like(size_t bytes) {
  std::string s;
  for (uint64_t seed = 10; s.size() < bytes; ++seed) s += graph_text(64, seed);
  return std::vector<uint8_t>(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(bytes));
}

// Random bytes repeating with the given period.
inline std::vector<uint8_t> periodic(size_t bytes, size_t period) {
  Lcg rng(5);
  std::vector<uint8_t> unit(period);
  for (auto& b : unit) b = static_cast<uint8_t>(rng.next());
  std::vector<uint8_t> out(bytes);
  for (size_t i = 0; i < bytes; ++i) out[i] = unit[i % period];
  return out;
}

}  // namespace tstd::test_data
