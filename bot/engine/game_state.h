// GameState: what the plug-in knows of the current round (the parts the frame driver and the messages use).
#pragma once

#include "support/vector.h"

namespace bot {

class GameState {
 public:
  static GameState& instance();

  // The new-round reset.
  void OnNewRound();
  // Keeps the bomb's position; reset true forgets it.
  void SetBombOrigin(bool reset, const tstd::Vec3D& position);
  // Planted flag, position and bookkeeping of the bomb cleared.
  void ForgetBomb();
  void RefreshBombPosition() {}
  void UpdateActiveGrenade() {}
  void UpdateInterestingEntities() {}

  bool bomb_planted = false;
  float plant_time = 0.0f;
  tstd::Vec3D bomb_position;
  bool searching_bomb = false;  // the bomb's position is being looked for
  bool bot_spawned = false;     // a ResetHUD arrived since the last check
  bool round_ended = false;
  float round_start = 0.0f;
  int new_rounds = 0;  // resets seen, for the frame driver's tests

 private:
  GameState() = default;
};

inline GameState& game_state() { return GameState::instance(); }

}  // namespace bot
