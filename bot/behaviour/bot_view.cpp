// Where the bot looks and how its view turns.
#include <cmath>

#include "behaviour/bot.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "support/angles.h"

namespace bot {

namespace {

constexpr float kDegrees = 3.14159265358979f / 180.0f;

// Brings an angle into -180 up to but not including 180, so the difference of two yaws is the
// short way round: 190 gives -170, and 180 itself gives -180.
float Wrap(float a) { return a - 360.0f * std::floor(a / 360.0f + 0.5f); }

float HorizontalDistanceSq(const tstd::Vec3D& a, const tstd::Vec3D& b) {
  float dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}

}  // namespace

void Bot::UpdateViewAngles() {
  if (entityVars == nullptr) return;
  EntityVars& v = *entityVars;
  if ((v.flags & kFlagFrozen) != 0) return;
  // A point forced through the plug-in's interface is the target, turned to like any other.
  if (!apiLookAt.empty()) lookAt = apiLookAt;

  float now = tstd::engine_time();
  float dt = now - lastViewUpdate;
  // The step is held between 1 and 40 ms, and lastViewUpdate advances by that step instead of
  // jumping to now. After a 0.1 s gap one call uses 0.04 s and the rest is left for the next
  // calls. A NaN passes both comparisons, hence the separate test below.
  dt = dt < 0.001f ? 0.001f : dt > 0.04f ? 0.04f : dt;
  if (!std::isfinite(dt)) dt = 0.001f;
  lastViewUpdate += dt;

  tstd::Vec3D eye = eyes();
  tstd::Vec3D current(v.v_angle[0], v.v_angle[1], v.v_angle[2]);
  if (!std::isfinite(lookAt.x + lookAt.y + lookAt.z)) lookAt = tstd::Vec3D();
  // Without a target the bot looks 500 units along its present view, which holds the view still
  // and gives the distance tests below a real point.
  if (lookAt.empty()) {
    tstd::Vec3D forward;
    current.make_vectors(&forward, nullptr, nullptr);
    lookAt = eye + forward * 500.0f;
  }
  tstd::Vec3D target = (lookAt - eye).to_angles();
  // to_angles and v_angle count pitch with opposite signs.
  target.x = -target.x;
  target.normalize_angles();

  if (difficulty == 4 && (aimFlags & kAimEnemy) != 0 && (aimOnTarget || currentWeaponType == 7) &&
      cv("whose_your_daddy").value() > 0.0f) {
    v.v_angle[0] = target.x;
    v.v_angle[1] = target.y;
    UpdateBodyAngles();
    return;
  }

  bool combat = (aimFlags & (kAimEnemy | kAimGrenade | kAimOverride)) != 0 || aimOnTarget;
  float yaw_stiffness = 200.0f, pitch_stiffness = 400.0f, max_acceleration = 3000.0f;
  if (combat) {
    // Difficulty scales the spring in quarters: at 2, a is 0.5 and the values become 250, 500 and
    // 3150; at 4 they become 300, 600 and 3300.
    float a = static_cast<float>(difficulty * 25) / 100.0f;
    yaw_stiffness += 100.0f * a;
    pitch_stiffness += 200.0f * a;
    max_acceleration += 300.0f * a;
  } else if (cv("aim_drift").value() > 0.0f) {
    float sway = 2.0f * (currentWeaponType == 7 ? 0.25f : 1.0f);
    // The seed differs per bot index, so bots do not sway in step. Yaw and pitch run at 33 and 13
    // degrees of phase per second, which keeps the drift from tracing one simple loop.
    float seed = static_cast<float>((index + 1) * 37);
    target.y += std::cos((now * 33.0f + seed) * kDegrees) * sway;
    target.x += std::sin((seed * 0.5f + now * 13.0f) * kDegrees) * sway;
  }
  // For a unit mass, 2 * sqrt(stiffness) is critical damping, so yaw settles without overshoot.
  // Pitch uses 1.6, a ratio of 0.8, and may overshoot slightly.
  const tstd::AngleSpring yaw_spring{yaw_stiffness, 2.0f * std::sqrt(yaw_stiffness), max_acceleration, 1.0f};
  const tstd::AngleSpring pitch_spring{pitch_stiffness, 1.6f * std::sqrt(pitch_stiffness), max_acceleration, 1.0f};

  // Must precede FixTurnDirection, which reads viewAngles.y.
  viewAngles = current;
  float pitch_diff = Wrap(target.x - viewAngles.x);
  float yaw_diff = Wrap(target.y - viewAngles.y);
  if (!combat) {
    if (movementChecks && !pathOrigin.empty() && v.movetype != kMoveFly) FixTurnDirection(target.y, yaw_diff);
    // 2304 is 48 squared. A point almost above or below the bot would otherwise pull the view
    // steeply up or down.
    if (HorizontalDistanceSq(eye, lookAt) < 2304.0f) pitch_diff = 0.0f;
  }
  viewAngles.y = tstd::Math::approach_angle(yawVelocity, yaw_spring, yaw_diff, viewAngles.y, dt);
  viewAngles.x = tstd::Math::approach_angle(pitchVelocity, pitch_spring, pitch_diff, viewAngles.x, dt);

  viewAngles.normalize_angles();
  viewAngles.x = viewAngles.x < -89.0f ? -89.0f : viewAngles.x > 89.0f ? 89.0f : viewAngles.x;
  v.v_angle[0] = viewAngles.x;
  v.v_angle[1] = viewAngles.y;
  v.v_angle[2] = 0.0f;
  UpdateBodyAngles();
}

void Bot::FixTurnDirection(float targetYaw, float& yawStep) {
  if (HorizontalDistanceSq(eyes(), lookAt) < 2304.0f) return;
  // Both yaws are taken relative to the walking direction. If they lie on opposite sides and the
  // short turn would pass behind the bot, the step is reversed. Walking at 0, viewing 100, target
  // -100: d - e is 200 and the short step is +160, so it becomes -180 and the view swings through
  // 0.
  float d = Wrap(viewAngles.y - moveAngles.y);
  float e = Wrap(targetYaw - moveAngles.y);
  if (d * e < 0.0f && std::fabs(d - e) >= 180.0f && std::fabs(yawStep) > 120.0f)
    yawStep = yawStep > 0.0f ? -180.0f : 180.0f;
}

}  // namespace bot
