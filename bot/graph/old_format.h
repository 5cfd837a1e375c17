// The older waypoint format: its 80-byte header and 204-byte records, read into a work array and written back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graph/graph.h"
#include "support/array.h"
#include "support/string.h"

namespace bot {

constexpr size_t kOldHeaderSize = 80;
constexpr size_t kOldRecordSize = 204;
constexpr int32_t kOldVersion = 7;

// The file's bytes as nodes of the current model; false for a file that is not for this map or is damaged, with
// out unspecified. fixCamp turns the stored camp points into view angles.
bool DecodeOldFormat(const uint8_t* data, size_t size, tstd::StringRef mapName, bool fixCamp, tstd::Array<Node>& out,
                     String& author);
// The file's bytes for the nodes; names longer than 30 characters are cut.
tstd::Array<uint8_t> EncodeOldFormat(const tstd::Array<Node>& nodes, tstd::StringRef mapName, tstd::StringRef author);

}  // namespace bot
