// EditorPlayer: a human who edits the graph, moved frame by frame through the box world by a test: origin, view
// angles and offset, velocity, ducking, ladder (fly) and no-clip movement, the jump button, and menu keys.
#pragma once

#include <string>

#include "tests/testengine/server_test_engine.h"

namespace bot::test {

class EditorPlayer {
 public:
  static constexpr float kStandingEyes = 17.0f;
  static constexpr float kDuckingEyes = 12.0f;
  static constexpr int kJumpButton = 2;

  // The listen server's host (connected from loopback by the level) or any player of a dedicated server.
  EditorPlayer(ServerTestEngine& engine, Edict* player) : engine_(engine), player_(player) {
    if (player_ == nullptr) return;
    player_->v.health = 100.0f;
    player_->v.movetype = kMoveWalk;
    player_->v.view_ofs[2] = kStandingEyes;
    player_->v.flags |= kFlagOnGround;
  }

  Edict* entity() const { return player_; }
  int index() const { return engine_.edicts.IndexOf(player_); }

  EditorPlayer& At(float x, float y, float z) {
    Set(player_->v.origin, x, y, z);
    return *this;
  }
  EditorPlayer& Look(float pitch, float yaw, float roll = 0.0f) {
    Set(player_->v.v_angle, pitch, yaw, roll);
    return *this;
  }
  EditorPlayer& Moving(float x, float y, float z) {
    Set(player_->v.velocity, x, y, z);
    return *this;
  }
  EditorPlayer& Duck(bool on) {
    player_->v.flags = on ? (player_->v.flags | kFlagDucking) : (player_->v.flags & ~kFlagDucking);
    player_->v.view_ofs[2] = on ? kDuckingEyes : kStandingEyes;
    return *this;
  }
  // On a ladder the engine moves the player in fly mode.
  EditorPlayer& OnLadder(bool on) {
    player_->v.movetype = on ? kMoveFly : kMoveWalk;
    return *this;
  }
  EditorPlayer& NoClip(bool on) {
    player_->v.movetype = on ? kMoveNoClip : kMoveWalk;
    return *this;
  }
  EditorPlayer& Jump(bool pressed) {
    player_->v.button = pressed ? (player_->v.button | kJumpButton) : (player_->v.button & ~kJumpButton);
    player_->v.flags = pressed ? (player_->v.flags & ~kFlagOnGround) : (player_->v.flags | kFlagOnGround);
    return *this;
  }
  // A menu key as the game's menu sends it (key 0 is 10), through the given client-command entry or the game's.
  void Select(int key, const EntityApiFunctions* table = nullptr) {
    engine_.RunClientCommand(player_, "menuselect " + std::to_string(key), table);
  }

 private:
  static void Set(float* v, float x, float y, float z) {
    v[0] = x;
    v[1] = y;
    v[2] = z;
  }
  ServerTestEngine& engine_;
  Edict* player_;
};

// A map entity the level would have spawned: spawn points and ladders, with a brush's bounds for the latter.
inline Edict* PlaceEntity(ServerTestEngine& engine, const char* classname, const float mins[3], const float maxs[3]) {
  Edict* e = engine.edicts.Allocate();
  if (e == nullptr) return nullptr;
  e->v.classname = engine.strings.Alloc(classname);
  for (int i = 0; i < 3; ++i) {
    e->v.mins[i] = e->v.absmin[i] = mins[i];
    e->v.maxs[i] = e->v.absmax[i] = maxs[i];
    e->v.size[i] = maxs[i] - mins[i];
    e->v.origin[i] = mins[i] == maxs[i] ? mins[i] : 0.0f;  // brushes keep their origin at zero
  }
  return e;
}

}  // namespace bot::test
