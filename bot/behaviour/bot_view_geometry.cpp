// What a bot can see: its view cone, its lines of sight, its view volume and the engine's leaf sets of its eyes.
#include <cmath>
#include <cstring>

#include "behaviour/bot.h"
#include "engine/engine.h"
#include "engine/entity_view.h"
#include "engine/game.h"
#include "support/angles.h"

namespace bot {

namespace {

// Radians per degree: multiply to get radians, divide to get degrees.
constexpr float kDegrees = 3.14159265358979f / 180.0f;

tstd::Vec3D ToVec(const float (&v)[3]) { return tstd::Vec3D(v[0], v[1], v[2]); }

}  // namespace

// The order of the three points decides which way the normal faces, and Build lists them so that
// it faces into the volume. A point x on the plane satisfies normal.dot(x) + distance == 0. An
// index outside the six planes is ignored.
void ViewFrustum::SetPlane(int32_t index, const tstd::Vec3D& p, const tstd::Vec3D& q, const tstd::Vec3D& r) {
  if (index < 0 || index >= 6) return;
  Plane& plane = planes[index];
  plane.normal = DirectionOf((q - p).cross(r - p));
  plane.distance = -plane.normal.dot(q);
}

void ViewFrustum::Build(const tstd::Vec3D& angles, const tstd::Vec3D& eye, float fov) {
  // Written as a negated range so that NaN also falls back to 90. The tangent below grows without
  // bound as the angle nears 180.
  if (!(fov > 0.0f && fov <= 170.0f)) fov = 90.0f;
  tstd::Vec3D forward, right, up;
  angles.make_vectors(&forward, &right, &up);
  const float spread = 2.0f * std::tan(fov * 0.5f * kDegrees);
  auto corners = [&](float distance, tstd::Vec3D(&out)[4]) {
    float half_w = spread * distance * 0.5f;
    // The height follows from the width at 16:9. With the 75 degrees UpdateBodyAngles passes, the
    // near rectangle at 10 units is about 7.7 by 4.3 in half sizes.
    float half_h = half_w / 1.7777778f;
    tstd::Vec3D centre = eye + forward * distance;
    out[0] = centre + right * half_w + up * half_h;  // top right
    out[1] = centre - right * half_w + up * half_h;  // top left
    out[2] = centre - right * half_w - up * half_h;  // bottom left
    out[3] = centre + right * half_w - up * half_h;  // bottom right
  };
  tstd::Vec3D n[4], f[4];
  corners(10.0f, n);
  corners(4096.0f, f);
  enum { kTR = 0, kTL, kBL, kBR };
  SetPlane(kTop, f[kTR], n[kTR], n[kTL]);
  SetPlane(kBottom, f[kBL], n[kBL], n[kBR]);
  SetPlane(kLeft, f[kTL], n[kTL], n[kBL]);
  SetPlane(kRight, f[kBR], n[kBR], n[kTR]);
  SetPlane(kNear, n[kTR], n[kBR], n[kBL]);
  SetPlane(kFar, f[kTL], f[kBL], f[kBR]);
}

// The qualifier is needed: the member of the same name would hide the free function.
bool Bot::IsInViewCone(const tstd::Vec3D& point) { return bot::IsInViewCone(point, entity); }

float Bot::YawDeviation(const tstd::Vec3D& direction) {
  if (entityVars == nullptr) return 0.0f;
  float yaw = 0.0f;
  // A nearly vertical direction has no usable yaw and counts as yaw 0.
  if (std::fabs(direction.x) >= 0.01f || std::fabs(direction.y) >= 0.01f)
    yaw = std::atan2(direction.y, direction.x) / kDegrees;
  float a = entityVars->v_angle[1] - yaw;
  // Wrapping before the absolute value gives the short way round: view 170 against direction -170
  // is 340, then -20, so the result is 20.
  a -= 360.0f * std::floor(a / 360.0f + 0.5f);
  return std::fabs(a);
}

bool Bot::IsVisible(const tstd::Vec3D& point, bool fromOrigin) {
  TraceResult tr{};
  game().TraceLine(fromOrigin ? origin() : eyes(), point, kTraceIgnoreMonsters | kTraceThroughGlass, entity, tr);
  // The fraction alone is not enough, since a line that begins inside solid matter can still
  // report its full length.
  return tr.fraction >= 1.0f && tr.allsolid == 0 && tr.startsolid == 0;
}

bool Bot::CanSeeEntityPoint(const tstd::Vec3D& point, tstd::StringRef className) {
  TraceResult tr{};
  // Unlike IsVisible, this line does not ask to pass through glass, so a pane can be what it hits.
  game().TraceLine(eyes(), point, kTraceIgnoreMonsters, entity, tr);
  if (tr.startsolid != 0) return false;
  if (tr.fraction >= 1.0f) return true;
  if (tr.hit != nullptr) {
    const char* name = game().ClassName(tr.hit);
    size_t length = std::strlen(name);
    if (length == className.length && (length == 0 || std::memcmp(name, className.data, length) == 0)) return true;
  }
  // A stop in the last twentieth still counts as reaching the point: on a 1000 unit line, within
  // 50 units of it.
  return tr.fraction >= 0.95f;
}

void Bot::UpdateBodyAngles() {
  if (entityVars == nullptr) return;
  EntityVars& v = *entityVars;
  // The body takes a third of the view pitch with the sign reversed: looking down 30 gives -10.
  v.angles[0] = tstd::Math::normalize_angle(-v.v_angle[0] / 3.0f);
  v.angles[1] = tstd::Math::normalize_angle(v.v_angle[1]);
  v.angles[2] = tstd::Math::normalize_angle(v.angles[2]);
  // Built from v_angle, so v_angle has to be written before this method runs; UpdateViewAngles
  // calls it last on both of its paths that turn the view.
  viewFrustum.Build(ToVec(v.v_angle), eyes(), 75.0f);
}

const uint8_t* Bot::GetEyeSet(bool visible) {
  if (entityVars == nullptr || game().flags.has(GameFlag::Fornax3DNG)) return nullptr;
  tstd::Vec3D eye = eyes();
  if ((entityVars->flags & kFlagDucking) != 0) eye.z -= 18.0f;
  float at[3] = {eye.x, eye.y, eye.z};
  // The returned set belongs to the engine, which reuses its buffer: read it before asking for
  // another and do not free it.
  if (visible) return engine().has<EngineSlot::SetFatPVS>() ? engine().call<EngineSlot::SetFatPVS>(at) : nullptr;
  return engine().has<EngineSlot::SetFatPAS>() ? engine().call<EngineSlot::SetFatPAS>(at) : nullptr;
}

}  // namespace bot
