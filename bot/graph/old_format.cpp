// The older waypoint format: conversion of a map's file into the current nodes (saved at once as the map's graph)
// and the export of the current nodes into it.
#include "graph/old_format.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "console/control.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "engine/names.h"
#include "graph/data_store.h"
#include "support/fatal.h"
#include "support/file.h"
#include "support/logger.h"
#include "support/path.h"

namespace bot {

namespace {

// Reads and writes a fixed binary layout, low byte first: a header with mark, version, node count,
// map name and author, then one equal-sized record per node. DecodeOldFormat checks the bytes and
// fills a separate array, which ImportOldFormat moves into the graph only on success and then
// saves. ExportOldFormat picks an author name, has EncodeOldFormat build the bytes and writes them
// out. Reader offsets and writer order describe the same layout and must change together.
constexpr char kMagic[8] = {'O', 'X', 'B', 'W', 'A', 'Y', '!', '\0'};
constexpr size_t kNameField = 32;
// Two bytes fewer than the field, so a written name is followed by at least two NULs.
constexpr size_t kNameKept = 30;

// Built byte by byte, so neither alignment nor the host's byte order matters: 01 02 00 00 gives
// 513. The unsigned casts keep the top byte from being shifted into a sign bit.
int32_t I32(const uint8_t* p) {
  uint32_t v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
               static_cast<uint32_t>(p[3]) << 24;
  return static_cast<int32_t>(v);
}
// Goes through uint16_t to bring back the sign: FF FF becomes -1, the empty link index.
int16_t I16(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8)); }
float F32(const uint8_t* p) {
  uint32_t v = static_cast<uint32_t>(I32(p));
  float f;
  // Copies the bit pattern; a cast would convert the number instead.
  std::memcpy(&f, &v, 4);
  return f;
}

// A fixed text field up to its first NUL, never past its width.
tstd::StringRef Field(const uint8_t* p, size_t width) {
  size_t n = 0;
  while (n < width && p[n] != 0) ++n;
  // Points into the file's own bytes and carries a length, so a field filled to its width needs no
  // NUL.
  return tstd::StringRef(reinterpret_cast<const char*>(p), n);
}

bool Finite(const tstd::Vec3D& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The stored camp point seen from the node's eye: pitch and yaw.
tstd::Vec3D CampAngles(float x, float y, const Node& n) {
  // The stored point has no height, so the target is put this far below the origin: 15 units for a
  // crouch node, 17 otherwise.
  const float h = (n.flags & Crouch) != 0 ? 15.0f : 17.0f;
  tstd::Vec3D angles = tstd::Vec3D(x - n.origin.x, y - n.origin.y, -h).to_angles();
  angles.x = -angles.x;
  angles.normalize_angles();
  return angles;
}

struct Writer {
  tstd::Array<uint8_t>& out;
  void Raw(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i)
      if (!out.push(b[i])) tstd::fatal_error("Array: reserve failed");
  }
  // Mirror of the reading I32, lowest byte first.
  void I32(int32_t v) {
    uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                    static_cast<uint8_t>(static_cast<uint32_t>(v) >> 24)};
    Raw(b, 4);
  }
  void I16(int16_t v) {
    uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8)};
    Raw(b, 2);
  }
  void F32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    I32(static_cast<int32_t>(v));
  }
  void Name(tstd::StringRef text) {
    uint8_t field[kNameField] = {};
    // The field starts zeroed, so a short name is padded with NULs and a name of 40 characters
    // keeps its first 30.
    std::memcpy(field, text.data, text.length < kNameKept ? text.length : kNameKept);
    Raw(field, sizeof field);
  }
};

}  // namespace

// A false return can leave out partly filled, so callers should pass an array they can throw away.
bool DecodeOldFormat(const uint8_t* data, size_t size, tstd::StringRef mapName, bool fixCamp, tstd::Array<Node>& out,
                     String& author) {
  // Covers every header read below, up to the author field that starts at byte 48.
  if (data == nullptr || size < kOldHeaderSize) return false;
  // Compares the seven visible characters; the closing NUL is written but not checked.
  if (std::memcmp(data, kMagic, 7) != 0 || I32(data + 8) != kOldVersion) return false;
  const int32_t count = I32(data + 12);
  if (!tstd::Strings::iequals(Field(data + 16, kNameField), mapName)) return false;
  // Bounds the count before it is used to reserve memory.
  if (count < 1 || count > kMaxNodes) return false;
  out.clear();
  if (!out.reserve(static_cast<size_t>(count))) tstd::fatal_error("Array: reserve failed");
  size_t at = kOldHeaderSize;
  for (int32_t i = 0; i < count; ++i, at += kOldRecordSize) {
    // The subtraction cannot wrap: at starts within size and advances only past records that were
    // fully present. Bytes after the last record are ignored.
    if (size - at < kOldRecordSize) return false;
    const uint8_t* r = data + at;
    Node n{};
    // The current model requires number = position; a file breaking that is damaged.
    n.number = I32(r);
    if (n.number != i) return false;
    n.flags = I32(r + 4);
    n.origin = tstd::Vec3D(F32(r + 8), F32(r + 12), F32(r + 16));
    if (!Finite(n.origin)) return false;
    n.radius = F32(r + 20);
    // The record has no light value, so the node is marked as not measured.
    n.light = kLightUnmeasured;
    const float sx = F32(r + 24), sy = F32(r + 28), ex = F32(r + 32), ey = F32(r + 36);
    // CampAngles reads the node's flags and origin, so both must be set by now. Node 0 keeps its
    // raw values even with the fix on.
    if (fixCamp && i > 0) {
      n.campStart = CampAngles(sx, sy, n);
      n.campEnd = CampAngles(ex, ey, n);
    } else {
      n.campStart = tstd::Vec3D(sx, sy, 0.0f);
      n.campEnd = tstd::Vec3D(ex, ey, 0.0f);
    }
    for (int k = 0; k < kMaxNodeLinks; ++k) {
      Link& l = n.links[k];
      // Links are stored as parallel arrays, not one link after another: indices from byte 40,
      // flags from 56, velocities from 72 and distances from 168. Slot 2 therefore has its index
      // at 44 and its velocity at 96.
      l.index = I16(r + 40 + 2 * k);
      // A target outside the file cannot be followed: the slot becomes empty.
      if (l.index < -1 || l.index >= count) l.index = -1;
      l.flags = static_cast<uint16_t>(I16(r + 56 + 2 * k));
      l.velocity = tstd::Vec3D(F32(r + 72 + 12 * k), F32(r + 76 + 12 * k), F32(r + 80 + 12 * k));
      l.distance = I32(r + 168 + 4 * k);
    }
    if (!out.push(n)) tstd::fatal_error("Array: reserve failed");
  }
  // Assigned last, so a refused file leaves the caller's author unchanged.
  author.assign(Field(data + 48, kNameField));
  return true;
}

// Each write appends, so the order of the calls is the layout; adding or moving one shifts every
// later offset.
tstd::Array<uint8_t> EncodeOldFormat(const tstd::Array<Node>& nodes, tstd::StringRef mapName, tstd::StringRef author) {
  tstd::Array<uint8_t> out;
  if (!out.reserve(kOldHeaderSize + kOldRecordSize * nodes.length())) tstd::fatal_error("Array: reserve failed");
  Writer w{out};
  w.Raw(kMagic, sizeof kMagic);
  w.I32(kOldVersion);
  w.I32(static_cast<int32_t>(nodes.length()));
  w.Name(mapName);
  w.Name(author);
  for (const Node& n : nodes) {
    w.I32(n.number);
    w.I32(n.flags);
    w.F32(n.origin.x), w.F32(n.origin.y), w.F32(n.origin.z);
    w.F32(n.radius);
    // Only x and y of the camp vectors have a place in the record; z is lost on export.
    w.F32(n.campStart.x), w.F32(n.campStart.y);
    w.F32(n.campEnd.x), w.F32(n.campEnd.y);
    // One loop per property, giving the parallel arrays the reader expects.
    for (const Link& l : n.links) w.I16(l.index);
    for (const Link& l : n.links) w.I16(static_cast<int16_t>(l.flags));
    for (const Link& l : n.links) w.F32(l.velocity.x), w.F32(l.velocity.y), w.F32(l.velocity.z);
    for (const Link& l : n.links) w.I32(l.distance);
    // These two values close the record; DecodeOldFormat steps over them.
    w.I16(n.visibleStand);
    w.I16(n.visibleCrouch);
  }
  return out;
}

bool Graph::ImportOldFormat() {
  const String path = DataStore::instance().BuildFilePath(StorageKind::OldWaypoint, true);
  if (path.empty()) return false;
  tstd::Array<Node> work;
  String fileAuthor;
  {
    tstd::MemFile file;
    if (!file.open(path.view())) return false;
    ConVar& fix = cv("graph_fixcamp");
    // An unbound variable counts as off, and its value is then not read.
    const bool fixCamp = fix.bound() && fix.value() > 0.0f;
    if (!DecodeOldFormat(file.data(), file.size(), tstd::StringRef(game().MapName()), fixCamp, work, fileAuthor))
      return false;
  }
  // Only a whole file replaces the graph.
  Reset();
  // Moved in after Reset, as are the author and options below, so that the reset cannot wipe them.
  nodes = static_cast<tstd::Array<Node>&&>(work);
  if (!silent) control().PrintReply("Converting old OWF to new format Graph.");
  author = fileAuthor;
  header.options = OptionConverted;
  Edict* kept = editor;
  // The save runs with no editor set; the pointer is put back whatever the outcome.
  editor = nullptr;
  const bool saved = SaveGraphData();
  editor = kept;
  // False here means the save failed, yet the converted nodes are already the current graph. The
  // earlier false returns leave the old graph in place.
  return saved;
}

void Graph::ExportOldFormat() {
  Game& g = game();
  String name;
  // A valid editor whose entity index is not 0 gives the name; without an editor the graph's
  // author does. An editor that fails the checks leads to the product name, not to the author.
  if (editor != nullptr && g.IsValidPlayer(editor) && g.EntityIndex(editor) != 0) name.assign(g.NetName(editor));
  else if (editor == nullptr && !author.empty()) name = author;
  else name.assign(kProductName);
  const tstd::StringRef map(g.MapName());
  const tstd::Array<uint8_t> bytes = EncodeOldFormat(nodes, map, name.view());
  const String path = DataStore::instance().BuildFilePath(StorageKind::OldWaypoint, false);
  // An empty path counts as a failed write and is reported the same way; the caller gets no
  // result, only the log does.
  const bool written = !path.empty() && tstd::write_file_replacing(path.view(), bytes.data(), bytes.length());
  if (!written) tstd::logger().error("Error writing '%s.owf' node file.", g.MapName());
}

}  // namespace bot
