// ClientTable: what the binding knows of each client slot, refreshed each frame.
#pragma once

#include <cstdint>

#include "engine/edict.h"
#include "engine/noise_table.h"
#include "support/vector.h"

namespace bot {

enum ClientFlag : int32_t {
  kClientUsed = 1,
  kClientAlive = 2,
  kClientRemoteAccess = 4,
  kClientBot = 16,
};

// One client slot.
struct ClientEntry {
  Edict* entity = nullptr;   // null for a free slot
  int32_t flags = 0;         // ClientFlag bits
  int32_t team = 3;          // 0 terrorist, 1 counter-terrorist, 2 spectator, 3 unassigned
  int32_t compare_team = 3;  // the team, or the player index in free-for-all
  tstd::Vec3D origin;
  int32_t radio_menu = 0;  // 0 to 3
  int32_t menu = 0;        // current menu id
  HeardNoise noise;        // the last noise this player made
  // Per bot, by client index: whether its voice icon shows on this client, and until when.
  struct VoiceIcon {
    int32_t flags = 0;  // 2: shown
    float hideTime = 0.0f;
  } voiceIcons[33];
  // A used, living client of the team that is not the excluded entity.
  bool IsLivingTeammate(int32_t team, const Edict* exclude) const;
};
using ClientRecord = ClientEntry;

class ClientTable {
 public:
  static constexpr int kSlots = 33;  // index 0 unused; clients 1 to 32

  static ClientTable& instance() {
    static ClientTable table;
    return table;
  }
  // Updates every entry from the engine.
  void Refresh();
  ClientEntry& entry(int index) { return entries_[index]; }
  // The entry of a client entity; null for anything else.
  ClientEntry* find(const Edict* entity);
  // Every entry back to a free slot (level change, tests).
  void Clear() {
    for (ClientEntry& e : entries_) e = ClientEntry();
  }

 private:
  ClientTable() = default;
  ClientEntry entries_[kSlots];
};

}  // namespace bot
