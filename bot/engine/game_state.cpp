// The round state's resets.
#include "engine/game_state.h"

#include "support/timers.h"

namespace bot {

// Keeps one round record for the whole process, built on first use, and clears its bomb and timing
// fields when a round starts.
GameState& GameState::instance() {
  static GameState state;
  return state;
}

void GameState::OnNewRound() {
  ForgetBomb();
  round_ended = false;
  round_start = tstd::engine_time();
  ++new_rounds;
}

void GameState::SetBombOrigin(bool reset, const tstd::Vec3D& position) {
  if (reset) {
    bomb_position = tstd::Vec3D();
    searching_bomb = false;
    return;
  }
  bomb_position = position;
  // An all-zero position counts as unknown and starts the search; (0, 0, 8) would end it.
  searching_bomb = position.x == 0.0f && position.y == 0.0f && position.z == 0.0f;
}

void GameState::ForgetBomb() {
  bomb_planted = false;
  plant_time = 0.0f;
  SetBombOrigin(true, tstd::Vec3D());
}

}  // namespace bot
