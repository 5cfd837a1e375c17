// The traces a moving bot probes its way with: obstacles, blocked sides, drops and steps; the jump speed.
#include <cmath>
#include <cstring>

#include "behaviour/bot.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "graph/graph.h"

namespace bot {

namespace {

// Traces lines and hulls through the map from the bot's origin, its eyes or a given point, and
// turns the results into answers: open, blocked, or a fall. Positions are checked for NaN and
// infinity first, and a broken one counts as blocked for obstacles and sides but as no drop for
// the drop tests. The node tests read the graph instead of tracing. Only AdjustJumpVelocity
// changes the bot: it rewrites jumpVelocity, so pathOrigin, currentNodeFlags and jumpVelocity must
// already describe the coming jump.
tstd::Vec3D ToVec(const float (&v)[3]) { return tstd::Vec3D(v[0], v[1], v[2]); }

bool Finite(const tstd::Vec3D& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Looks at the fraction alone; callers that care about a start inside a solid read startsolid
// themselves.
bool Hits(const TraceResult& tr) { return tr.fraction < 1.0f; }

// Depth below a point, measured 1000 units down; -1 when the trace starts in a solid.
float DepthBelow(const tstd::Vec3D& point, Edict* skip) {
  TraceResult tr{};
  game().TraceLine(point, point - tstd::Vec3D(0, 0, 1000.0f), kTraceIgnoreMonsters, skip, tr);
  if (tr.startsolid != 0) return -1.0f;
  // With no floor inside the 1000 units the fraction stays 1 and the depth reads 1000; a fraction
  // of 0.25 means 250 units.
  return tr.fraction * 1000.0f;
}

}  // namespace

Edict* Bot::TraceMovementObstacle(const tstd::Vec3D& moveDirection) {
  if (entityVars == nullptr) return nullptr;
  Game& g = game();
  EntityVars& v = *entityVars;
  tstd::Vec3D here = origin();
  // A broken direction or position counts as blocked.
  if (!Finite(moveDirection) || !Finite(here)) return g.world != nullptr ? g.world : entity;
  tstd::Vec3D direction = moveDirection;
  TraceResult tr{};
  // The world itself is a ground entity here: slopes are mostly world brushes.
  if ((v.flags & (kFlagOnGround | kFlagPartialGround)) != 0 && v.groundentity != nullptr && v.groundentity->free == 0) {
    g.TraceLine(here + tstd::Vec3D(0, 0, 2.0f), here - tstd::Vec3D(0, 0, 4.0f), kTraceIgnoreMonsters, entity, tr);
    float nz = tr.plane_normal[2];
    if (Hits(tr) && std::fabs(nz) > 0.01f && nz < 0.9f) {
      tstd::Vec3D normal = ToVec(tr.plane_normal);
      // Removing the part along the normal lays the move on the slope. With direction (1, 0, 0)
      // and normal (-0.6, 0, 0.8) the dot is -0.6, which leaves (0.64, 0, 0.48), normalized to
      // (0.8, 0, 0.6): the probe climbs with the ground instead of running into it.
      direction = (direction - normal * direction.dot(normal)).normalize();
    }
  }
  const bool rescuer = team == 1;
  auto ignored = [&](Edict* hit) { return rescuer && g.IsHostage(hit); };
  tstd::Vec3D step = direction * 24.0f;

  tstd::Vec3D low = here + tstd::Vec3D(0, 0, 8.0f);
  // The hull only raises a suspicion. A hit has to be confirmed by the line at eye height; if that
  // line is clear, the narrower chest lines below decide.
  g.TraceHull(low, low + step, kTraceIgnoreMonsters, 3, entity, tr);
  if (Hits(tr)) {
    const char* name = g.ClassName(tr.hit);
    bool hostage = std::strcmp(name, "hostage_entity") == 0 || std::strcmp(name, "monster_scientist") == 0;
    if (!(rescuer && hostage)) {
      tstd::Vec3D eye = eyes();
      g.TraceLine(eye, eye + step, kTraceIgnoreMonsters, entity, tr);
      if (Hits(tr) && !ignored(tr.hit)) return tr.hit != nullptr ? tr.hit : g.world;
    }
  }

  tstd::Vec3D right;
  // Only the yaw goes in, so looking up or down does not shift the side probes.
  tstd::Vec3D(0.0f, v.angles[1], 0.0f).make_vectors(nullptr, &right, nullptr);
  tstd::Vec3D chest = eyes() - tstd::Vec3D(0, 0, 20.0f);
  // Two parallel lines, 16 units to either side of the centre, find edges that a single middle
  // line would slip past.
  for (float side : {-16.0f, 16.0f}) {
    tstd::Vec3D from = chest + right * side;
    g.TraceLine(from, from + step, kTraceIgnoreMonsters, entity, tr);
    if (Hits(tr) && !ignored(tr.hit)) return tr.hit != nullptr ? tr.hit : g.world;
  }

  // A standing bot is done here. A ducking one gets one more line at origin height.
  if ((v.flags & kFlagDucking) == 0) return nullptr;
  g.TraceLine(here, here + step, kTraceIgnoreMonsters, entity, tr);
  if (Hits(tr) && !ignored(tr.hit)) return tr.hit != nullptr ? tr.hit : g.world;
  return nullptr;
}

// Traces an L: first along the direction, then straight up by rise from the end of that leg, or
// down when rise is negative. Both legs must be clear.
bool Bot::CanMoveThenRise(const tstd::Vec3D& offset, const tstd::Vec3D& direction, float distance, float rise) {
  tstd::Vec3D start = origin() + offset;
  tstd::Vec3D end = start + direction * distance;
  if (entityVars == nullptr || !Finite(end) || !std::isfinite(rise)) return false;
  TraceResult tr{};
  game().TraceLine(start, end, kTraceIgnoreMonsters, entity, tr);
  if (Hits(tr)) return false;
  game().TraceLine(end, end + tstd::Vec3D(0, 0, rise), kTraceIgnoreMonsters, entity, tr);
  return tr.fraction >= 1.0f;
}

bool Bot::CanMoveFromFeet(const tstd::Vec3D& offset, const tstd::Vec3D& direction, float distance) {
  if (entityVars == nullptr) return false;
  tstd::Vec3D start = origin() + offset;
  // For the same offset a ducking bot's line starts 17 units lower than a standing bot's.
  if ((entityVars->flags & kFlagDucking) != 0) start.z -= 17.0f;
  tstd::Vec3D end = start + direction * distance;
  if (!Finite(start) || !Finite(end)) return false;
  TraceResult tr{};
  game().TraceLine(start, end, kTraceIgnoreMonsters, entity, tr);
  return !Hits(tr);
}

namespace {

// side: -1 left, +1 right, 0 back.
bool BlockedToward(Bot& b, int side, float distance) {
  if (b.entityVars == nullptr) return true;
  tstd::Vec3D forward, right;
  ToVec(b.entityVars->angles).make_vectors(&forward, &right, nullptr);
  tstd::Vec3D here = b.origin();
  // The sign of side turns the right vector: -1 with distance 48 ends 48 units to the left.
  tstd::Vec3D end = side == 0 ? here - forward * distance : here + right * (static_cast<float>(side) * distance);
  if (!Finite(here) || !Finite(end)) return true;
  TraceResult tr{};
  game().TraceLine(here, end, kTraceIgnoreMonsters, b.entity, tr);
  return Hits(tr);
}

}  // namespace

bool Bot::IsBlockedLeft(float distance) { return BlockedToward(*this, -1, distance); }
bool Bot::IsBlockedRight(float distance) { return BlockedToward(*this, 1, distance); }
bool Bot::IsBlockedBack(float distance) { return BlockedToward(*this, 0, distance); }

// Samples the floor every 16 units from the point back to the bot and looks for a sudden
// deepening, then compares the floors at the two ends. A point inside a solid is answered with
// false.
bool Bot::IsDeadlyDrop(const tstd::Vec3D& point) {
  tstd::Vec3D here = origin();
  if (entityVars == nullptr || !Finite(point) || !Finite(here)) return false;
  const float first = DepthBelow(point, entity);
  if (first < 0.0f) return false;
  float depth = first;
  tstd::Vec3D offset = point - here;
  // Within 16 units there is nothing to walk between, so the depth under the point decides alone.
  if (offset.length_sq() < 256.0f) return depth > 160.0f;
  tstd::Vec3D toward = offset.normalize();
  tstd::Vec3D at = point;
  // Never more steps than the way back to the bot holds, and no more than 8192 units of it.
  float way = offset.length() / 16.0f;
  // The comparison comes before the cast, so a huge distance cannot overflow the int.
  int steps = way < 512.0f ? static_cast<int>(way) + 1 : 512;
  for (int i = 0; i < steps; ++i) {
    at -= toward * 16.0f;
    float next = DepthBelow(at, entity);
    // Each sample is held against the one before it: 36 units and then 300 is a rise of 264, a pit
    // on the way.
    if (next - depth > 160.0f) return true;
    depth = next;
    if ((at - here).length_sq() <= 256.0f) break;
  }
  // A ledge: the floor falls away towards the point without any pit between, so the steps above never see a
  // rise in depth; the floor under the point against the floor under the bot tells it.
  const float here_depth = DepthBelow(here, entity);
  // Bot at height 100 with depth 36 has its floor at 64; a point at 100 with depth 300 has its
  // floor at -200. The difference of 264 counts as deadly.
  return here_depth >= 0.0f && (here.z - here_depth) - (point.z - first) > 160.0f;
}

bool Bot::IsDropBelow(const tstd::Vec3D& point) {
  if (!Finite(point)) return false;
  TraceResult tr{};
  game().TraceLine(point, point - tstd::Vec3D(0, 0, 1000.0f), kTraceIgnoreMonsters, entity, tr);
  // A start inside a solid counts as a drop here, unlike in IsDeadlyDrop.
  return tr.startsolid != 0 || tr.fraction * 1000.0f > 160.0f;
}

bool Bot::IsStepTooHigh(bool enabled, int32_t from, int32_t to) {
  const Graph& g = graph();
  if (!enabled || !g.in_range(from) || !g.in_range(to)) return false;
  // Only the node being left is tested for a ladder; a ladder flag on the target alone does not
  // exempt the step.
  if ((g.node(from).flags & Ladder) != 0) return false;
  const tstd::Vec3D& a = g.node(from).origin;
  const tstd::Vec3D& b = g.node(to).origin;
  return b.z - a.z > cv("graph_slope_height").value() && !IsClimbable(a, b);
}

bool Bot::IsPreviousNodeLadder() {
  const Graph& g = graph();
  return g.in_range(previousNodes[0]) && (g.node(previousNodes[0]).flags & Ladder) != 0;
}

void Bot::AdjustJumpVelocity() {
  if (entityVars == nullptr) return;
  EntityVars& v = *entityVars;
  if ((v.flags & (kFlagOnGround | kFlagPartialGround)) == 0 || v.waterlevel >= 2) return;
  tstd::Vec3D here = origin();
  if (!Finite(pathOrigin) || !Finite(jumpVelocity) || !Finite(here)) return;
  float h = pathOrigin.z - here.z;
  float c = std::sqrt(jumpVelocity.x * jumpVelocity.x + jumpVelocity.y * jumpVelocity.y);
  float gravity = GameValue("sv_gravity");
  // Written as negated comparisons so that a NaN also leaves the jump as it is.
  if (!(h > 4.0f) || !(c > 1.0f) || !(v.maxspeed > 1.0f) || !(gravity > 1.0f)) return;
  tstd::Vec3D dir = jumpVelocity.normalize2d();
  tstd::Vec3D to(pathOrigin.x - here.x, pathOrigin.y - here.y, 0.0f);
  float f = to.length2d();
  if (f < 20.0f) return;
  float m = to.dot(dir) / f;
  if (m >= 0.5f) f /= m;
  float rise = h + 4.0f - ((currentNodeFlags & Crouch) != 0 ? 0.0f : 18.0f);
  if (rise < 0.0f) rise = 0.0f;
  // 71824 is 268 squared, the upward speed used below. What remains is the squared vertical speed
  // at the target height; a negative value means the jump cannot get that high, and the velocity
  // stays unchanged.
  float s = 71824.0f - rise * 2.0f * gravity;
  if (s < 0.0f) return;
  float t = std::sqrt(s);
  // Time until the bot passes the target height on the way down. With gravity 800 and a rise of
  // 26, t is about 174 and fall about 0.55 seconds, so 150 units need a speed of about 272.
  float fall = (268.0f + t) / gravity;
  if (fall <= 0.05f) return;
  float speed = f / fall;
  float w = m >= 0.5f && c < speed ? (speed < 320.0f ? speed : 320.0f) : c;
  float reach = f < 48.0f ? 48.0f : f > 256.0f ? 256.0f : f;
  TraceResult tr{};
  game().TraceLine(here, here + dir * reach, kTraceIgnoreMonsters, entity, tr);
  float rising = (268.0f - t) / gravity;
  if (rising < 0.05f) rising = 0.05f;
  float free = tr.fraction * reach;
  if (Hits(tr) && tr.startsolid == 0 && free >= 20.0f && f > free + 8.0f) {
    // A wall nearer than the target must not be met before the bot has risen high enough. With 30
    // units free and 0.118 seconds of rising the limit is about 255; it applies only if the speed
    // needed to arrive still fits under it.
    float limit = free / rising;
    if (w > limit && speed <= limit) w = limit;
  }
  // Differences up to 1 are left alone, and the vertical part is not touched.
  if (std::fabs(w - c) > 1.0f) {
    jumpVelocity.x = dir.x * w;
    jumpVelocity.y = dir.y * w;
  }
}

}  // namespace bot
