// The spectator's mode and targets as the player-state transfer keeps them; the view, camera, weather and
// spectator HUD read them.
#pragma once

struct SpectatorStateRecord {
  int mode;          // 0 playing, 4 in-eye, ...
  int target;        // watched player
  int secondTarget;  // target of the inset view
  int localTeam;     // team of the local player's record
};

extern SpectatorStateRecord SpectatorState;
