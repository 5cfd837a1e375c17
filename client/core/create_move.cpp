// The movement command of a frame: turning by keys, moves from the buttons, look and move events.
#include <cmath>
#include <cstring>

#include "core/bridge.h"
#include "core/client_state.h"
#include "core/core_hooks.h"
#include "core/entry_points.h"
#include "core/input_state.h"
#include "core/vector_ops.h"

namespace {

// Builds one frame's movement command from held buttons, gathered look and move events and the
// engine's view angles. On an active frame CL_CreateMove turns the view by keys, hands the angles
// to the engine and fills in the key moves; Input_ApplyLookAndMove then reads those angles back
// and adds the events. Speed limits come next, and the button bits are taken last, after the stick
// has updated g_buttons. Totals in g_input build up between frames and are cleared once used.
constexpr int kMoveTypeLadder = 5;
constexpr float kMaxSpeedKeyFactor = 0.52f;
constexpr float kLadderTurnPerUnit = 5.0f;
constexpr float kStickForwardMark = 0.7f;
constexpr float kStickSideMark = 0.9f;

bool Held(const KeyButton& button) { return button.state & kKeyHeld; }

// The stick presses and lets go of a button through its held bit only.
void StickPress(KeyButton& button) { button.state |= kKeyHeld; }
void StickRelease(KeyButton& button) { button.state &= ~kKeyHeld; }

// Positive pitch looks down, so the upper limit is negated: the defaults give a range of -89 to
// 89.
void ClampPitch(float* angles) {
  float down = CvarValue(g_inputCvars.pitchDown, 89.0f);
  float up = CvarValue(g_inputCvars.pitchUp, 89.0f);
  if (angles[0] > down) angles[0] = down;
  if (angles[0] < -up) angles[0] = -up;
}

// Turns the averaged axes into held buttons. A forward value of 0.8 passes the 0.7 mark and
// presses forward; a later 0.5 leaves it held, and 0 lets it go.
void StickButtons(float f, float s) {
  int& marks = g_input.stickMarks;
  if (f == 0.0f) {
    // The idle mark makes the release happen once when the stick comes to rest. Without it, each
    // further event at 0 would also let go of a button held by a key.
    if (!(marks & kStickForwardIdle)) {
      StickRelease(g_buttons.forward);
      StickRelease(g_buttons.back);
      marks |= kStickForwardIdle;
    }
  } else {
    // Any forward axis drops the marks, so a stick-held forward lasts until the axis is exactly 0.
    marks &= ~(kStickForward | kStickBack | kStickMoveLeft | kStickMoveRight | kStickForwardIdle);
  }
  if (s == 0.0f) {
    if (!(marks & kStickSideIdle)) {
      StickRelease(g_buttons.moveLeft);
      StickRelease(g_buttons.moveRight);
      marks |= kStickSideIdle;
    }
  } else {
    marks &= ~(kStickForward | kStickBack | kStickMoveLeft | kStickMoveRight | kStickForwardIdle | kStickSideIdle);
  }
  if (f > kStickForwardMark && !(marks & kStickForward)) {
    marks |= kStickForward;
    StickPress(g_buttons.forward);
  } else if (f < kStickForwardMark && (marks & kStickForward)) {
    marks &= ~kStickForward;
    StickRelease(g_buttons.forward);
  }
  if (f < -kStickForwardMark && !(marks & kStickBack)) {
    marks |= kStickBack;
    StickPress(g_buttons.back);
  } else if (f > -kStickForwardMark && (marks & kStickBack)) {
    marks &= ~(kStickForward | kStickBack);
    StickRelease(g_buttons.back);
  }
  if (s > kStickSideMark && !(marks & kStickMoveRight)) {
    marks |= kStickMoveRight;
    StickPress(g_buttons.moveRight);
  } else if (s < kStickSideMark && (marks & kStickMoveRight)) {
    marks &= ~(kStickForward | kStickBack | kStickMoveLeft | kStickMoveRight);
    StickRelease(g_buttons.moveRight);
  }
  if (s < -kStickSideMark && !(marks & kStickMoveLeft)) {
    marks |= kStickMoveLeft;
    StickPress(g_buttons.moveLeft);
  } else if (s > -kStickSideMark && (marks & kStickMoveLeft)) {
    marks &= ~(kStickForward | kStickBack | kStickMoveLeft);
    StickRelease(g_buttons.moveLeft);
  }
}

}  // namespace

bool Input_MotdTextPageActive() { return g_coreExt.motdTextPageActive(); }

bool Input_LocalPlayerDead() { return g_coreHud.localPlayerDead(); }

void Input_TurnByKeys(float frameTime, float* angles) {
  const InputCvars& v = g_inputCvars;
  float s = frameTime;
  // Scaling the time slows yaw and pitch alike. At weight 1, a 0.01 s frame turns 2.1 degrees by
  // default, or about 1.4 with the speed key.
  if (Held(g_buttons.speed)) s *= CvarValue(v.angleSpeedKey, 0.67f);
  float yawSpeed = CvarValue(v.yawSpeed, 210.0f);
  float pitchSpeed = CvarValue(v.pitchSpeed, 225.0f);
  // While strafe is held, left and right are left to CL_CreateMove, which makes side moves of
  // them.
  if (!Held(g_buttons.strafe)) {
    angles[1] -= s * yawSpeed * KeyButton_Weight(&g_buttons.right);
    angles[1] += s * yawSpeed * KeyButton_Weight(&g_buttons.left);
    angles[1] = AngleQuantize16(angles[1]);
  }
  // With klook held, forward and back change the pitch, and CL_CreateMove skips their forward
  // move.
  if (Held(g_buttons.klook)) {
    angles[0] -= s * pitchSpeed * KeyButton_Weight(&g_buttons.forward);
    angles[0] += s * pitchSpeed * KeyButton_Weight(&g_buttons.back);
  }
  angles[0] -= s * pitchSpeed * KeyButton_Weight(&g_buttons.lookUp);
  angles[0] += s * pitchSpeed * KeyButton_Weight(&g_buttons.lookDown);
  ClampPitch(angles);
  if (angles[2] > 50.0f) angles[2] = 50.0f;
  if (angles[2] < -50.0f) angles[2] = -50.0f;
}

void Input_ApplyLookAndMove(MoveCommand* command) {
  if (g_client.intermission) return;  // the events wait for the intermission to end
  EngineFuncTable& e = Engine();
  const InputCvars& v = g_inputCvars;

  float ladderMode = CvarValue(v.ladderMode, 2.0f);
  bool onLadder = false;
  // Mode 2 needs no ladder check, so the player is not looked up.
  if (ladderMode != 2.0f) {
    EntityRecord* player = e.localPlayer();
    onLadder = player && player->curState.moveType == kMoveTypeLadder;
  }

  bool dead = Input_LocalPlayerDead();
  float angles[3];
  // When dead, looking continues from the saved input angles, and the engine's own angles are not
  // written below.
  if (dead) {
    VecCopy(g_input.inputAngles, angles);
  } else {
    e.getViewAngles(angles);
  }

  float scale = g_client.zoomSensitivity != 0.0f ? g_client.zoomSensitivity : CvarValue(v.sensitivity, 3.0f);
  g_input.yawDelta *= scale;
  g_input.pitchDelta *= scale;

  if (!g_coreExt.motdHidden() && Input_MotdTextPageActive()) {
    *g_coreExt.motdScroll() += g_input.pitchDelta;
  } else {
    angles[0] += g_input.pitchDelta;
    angles[1] += g_input.yawDelta;
    // Side movement on a ladder is used up here, so it cannot also strafe below. In mode 1 it
    // becomes yaw: a total of 0.5 turns 2.5 degrees. Other modes that get here just drop it.
    if (onLadder) {
      if (ladderMode == 1.0f) angles[1] -= g_input.sideTotal * kLadderTurnPerUnit;
      g_input.sideTotal = 0.0f;
    }
  }
  ClampPitch(angles);

  if (!dead) e.setViewAngles(angles);
  VecCopy(angles, g_input.inputAngles);

  // Totals are averaged over the events: 1.0 and 0.5 give 0.75, a forward move of 300 at speed
  // 400. A nonzero total replaces the move from the keys, while a zero total leaves it. Without
  // events the stick buttons stay as they were.
  int n = g_input.moveEvents;
  if (n > 0) {
    float f = g_input.forwardTotal / static_cast<float>(n);
    float s = g_input.sideTotal / static_cast<float>(n);
    StickButtons(f, s);
    if (g_input.forwardTotal != 0.0f)
      command->forwardMove = g_input.forwardTotal * CvarValue(v.forwardSpeed, 400.0f) / static_cast<float>(n);
    if (g_input.sideTotal != 0.0f)
      command->sideMove = g_input.sideTotal * CvarValue(v.sideSpeed, 400.0f) / static_cast<float>(n);
  }

  // Cleared so that the next frame does not apply the same motion again.
  g_input.yawDelta = g_input.pitchDelta = 0.0f;
  g_input.forwardTotal = g_input.sideTotal = 0.0f;
  g_input.moveEvents = 0;
}

DM_EXPORT void CL_CreateMove(float frameTime, MoveCommand* command, int active) {
  if (!g_bridge.engineHeld || !command) return;
  EngineFuncTable& e = Engine();
  const InputCvars& v = g_inputCvars;
  InputButtons& b = g_buttons;

  if (active) {
    float angles[3];
    e.getViewAngles(angles);
    Input_TurnByKeys(frameTime, angles);
    std::memset(command, 0, sizeof *command);
    // Must come before Input_ApplyLookAndMove, which starts from the engine's angles and would
    // otherwise lose the key turn.
    e.setViewAngles(angles);

    float sideSpeed = CvarValue(v.sideSpeed, 400.0f);
    if (Held(b.strafe)) {
      command->sideMove += sideSpeed * KeyButton_Weight(&b.right);
      command->sideMove -= sideSpeed * KeyButton_Weight(&b.left);
    }
    command->sideMove += sideSpeed * KeyButton_Weight(&b.moveRight);
    command->sideMove -= sideSpeed * KeyButton_Weight(&b.moveLeft);

    float upSpeed = CvarValue(v.upSpeed, 320.0f);
    command->upMove += upSpeed * KeyButton_Weight(&b.moveUp);
    command->upMove -= upSpeed * KeyButton_Weight(&b.moveDown);

    if (!Held(b.klook)) {
      if (Input_MotdTextPageActive()) {
        float* scroll = g_coreExt.motdScroll();
        *scroll = (*scroll - KeyButton_Weight(&b.forward)) + KeyButton_Weight(&b.back);
      } else {
        command->forwardMove += CvarValue(v.forwardSpeed, 400.0f) * KeyButton_Weight(&b.forward);
        command->forwardMove -= CvarValue(v.backSpeed, 400.0f) * KeyButton_Weight(&b.back);
      }
    }

    Input_ApplyLookAndMove(command);

    float m = e.clientMaxSpeed();
    // A maximum of 0 means no limit. Otherwise all three moves shrink by one factor, which keeps
    // the direction: forward 400 and side 300 have length 500, so a limit of 250 gives 200 and
    // 150.
    if (m != 0.0f) {
      float length = std::sqrt(command->forwardMove * command->forwardMove + command->sideMove * command->sideMove +
                               command->upMove * command->upMove);
      if (length > m) {
        float scale = m / length;
        command->forwardMove *= scale;
        command->sideMove *= scale;
        command->upMove *= scale;
      }
    }

    // Applied after the limit so that it slows even a capped move: 250 becomes 130 at 0.52. Larger
    // factors are cut to 0.52.
    if (Held(b.speed)) {
      float factor = CvarValue(v.moveSpeedKey, kMaxSpeedKeyFactor);
      if (factor > kMaxSpeedKeyFactor) factor = kMaxSpeedKeyFactor;
      command->forwardMove *= factor;
      command->sideMove *= factor;
      command->upMove *= factor;
    }
  }

  // From here on the code also runs for inactive frames, whose moves are left as the caller passed
  // them. Impulse and weapon choice are reset after the copy, so each goes out in one command.
  command->impulse = static_cast<uint8_t>(g_input.impulse & 0xFF);
  g_input.impulse = 0;
  command->weaponSelect = static_cast<uint8_t>(g_input.weaponSelection & 0xFF);
  g_input.weaponSelection = 0;
  command->buttons = static_cast<uint16_t>(Input_ButtonBits(1));

  if (CvarValue(v.joystick, 0.0f) != 0.0f) {
    if (command->forwardMove > 0.0f) {
      command->buttons |= kButtonForward;
    } else if (command->forwardMove < 0.0f) {
      command->buttons |= kButtonBack;
    }
  }

  float angles[3];
  e.getViewAngles(angles);
  // A dead player's commands repeat the angles of the last living one, whatever the view does
  // meanwhile.
  if (Input_LocalPlayerDead()) {
    VecCopy(g_input.commandAngles, command->viewAngles);
  } else {
    VecCopy(angles, command->viewAngles);
    VecCopy(angles, g_input.commandAngles);
  }
}
