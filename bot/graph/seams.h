// What the graph asks of the layers above it at run time. The top fills every entry at start-up (InstallSeams); an
// empty entry answers as a graph without bots would.
#pragma once

namespace bot {

struct GraphSeams {
  // The graph changes under the bots: every bot out, if there are any (at once or queued, the quota kept or reset,
  // silently or told).
  void (*remove_bots)(bool kick_now, bool reset_quota, bool silent) = nullptr;
  // The walls mode changed what is passable: every living bot plans its path again.
  void (*walls_changed)() = nullptr;

  void RemoveBots(bool kick_now, bool reset_quota, bool silent) const {
    if (remove_bots != nullptr) remove_bots(kick_now, reset_quota, silent);
  }
};
inline constinit GraphSeams graph_seams;

}  // namespace bot
