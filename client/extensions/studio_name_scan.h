// Reads the names inside a server's studio model in place: internal name, body parts, sub-models, textures.
#pragma once

#include <cstddef>

struct StudioNameScan {
  char internalName[65];  // the header's name field (64 bytes), terminated
  int id;                 // the one weapon id the names give, 0 for none or on a conflict
  bool conflict;          // two names gave different ids
  bool hasWorldPrefix;    // a name begins with "w_"
  bool isItem;            // a name holds "shield" or an item word
};

// Scans the studio header at `data`, of which `available` bytes may be read; the header's own length
// bounds every table further. False (and nothing scanned) for a header whose tables do not lie within
// its length, with a negative offset, or with counts above 4096.
bool MinModels_ScanHeader(const void* data, size_t available, StudioNameScan* out);
