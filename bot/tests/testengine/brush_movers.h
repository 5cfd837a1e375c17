// BrushMovers: the game's moving brushes as the box world sees them. Doors slide open when used or when their
// button fires, wait and close (a closing door that meets a player opens again); a button fires its target; plats
// and trains move between two heights at a set speed, carrying whoever stands on them. Each brush's box follows its
// entity's origin, so traces and the player mover meet it where it is.
#pragma once

#include <deque>

#include "engine/edict.h"

namespace bot::test {

class ServerTestEngine;

enum class BrushKind { Door, Button, Plat };

struct MovingBrush {
  enum class State { AtStart, ToEnd, AtEnd, ToStart };
  Edict* entity = nullptr;
  BrushKind kind = BrushKind::Door;
  float travel[3] = {0, 0, 0};  // from the start (closed, low) to the end (open, high)
  float speed = 100.0f;         // units a second
  float wait = 3.0f;            // seconds at the end before going back; below 0: stays until used again
  State state = State::AtStart;
  float wait_until = 0.0f;
  float progress = 0.0f;      // 0 at the start, 1 at the end
  int activations = 0;        // times it was set moving (or a button fired)
  float mins[3] = {0, 0, 0};  // the brush's bounds at the start, for absmin and absmax
  float maxs[3] = {0, 0, 0};
};

class BrushMovers {
 public:
  BrushMovers() = default;
  ~BrushMovers();
  BrushMovers(const BrushMovers&) = delete;
  BrushMovers& operator=(const BrushMovers&) = delete;
  // The engine whose strings and clients the brushes use; this becomes the instance the game's use entry reaches.
  void Bind(ServerTestEngine& engine);

  // The kind of a class name: func_door and func_door_rotating doors, func_button, func_plat and func_train;
  // false for any other class.
  static bool KindOf(const char* classname, BrushKind* kind);
  // Takes the entity on with its bounds at the start; doors travel up by their height less 4 units unless told.
  MovingBrush& Add(Edict* entity, BrushKind kind, const float* mins, const float* maxs);
  MovingBrush* Find(const Edict* entity);
  void Clear() { brushes_.clear(); }

  // The game's use of an entity. A named door opens only through what targets it, never by a player's use.
  void Use(Edict* used, Edict* user);
  // Moves every brush for dt seconds of game time ending at now.
  void Think(float now, float dt);

  int uses = 0;  // uses that reached a brush
  // The game's use entry (the fake game calls it): reaches the instance bound last.
  static void GameUse(Edict* used, Edict* user);

 private:
  void Activate(MovingBrush& b);
  void Place(MovingBrush& b);
  bool BlocksAPlayer(const MovingBrush& b) const;
  void Carry(const MovingBrush& b, const float* delta);
  std::deque<MovingBrush> brushes_;
  ServerTestEngine* engine_ = nullptr;
  float now_ = 0.0f;
};

}  // namespace bot::test
