// Whether the held weapon gets a bullet through the walls between the bot's eyes and a point.
#include <cctype>
#include <cmath>
#include <cstring>

#include "behaviour/bot.h"
#include "console/config.h"
#include "engine/convar.h"
#include "engine/engine.h"
#include "engine/engine_api.h"
#include "engine/game.h"
#include "engine/trace_cache.h"

namespace bot {

namespace {

// Judges whether a shot from the bot's eyes can get through what stands before a point. A
// difficulty roll and the current weapon's penetration value come first, then a console setting
// picks one of four estimates. These run from comparing two wall faces to charging each wall by
// its surface material. They share these trace flags and the small geometry helpers below. The
// cached entry point keeps the last answer, a failed roll included, so frequent calls do not roll
// again.
constexpr int kPenetrationTraceFlags = kTraceThroughGlass | kTraceIgnoreMonsters;

// Rounding leeway: a fraction of 0.999 or more counts as unobstructed, so on a 2000-unit trace a
// stop about 2 units short still passes.
bool Reaches(const TraceResult& tr) {
  const float f = tr.fraction;
  return std::fabs(f - 1.0f) <= std::fmax(0.001f, 1e-6f * std::fmax(std::fabs(f), 1.0f));
}

tstd::Vec3D EndOf(const TraceResult& tr) { return tstd::Vec3D(tr.endpos[0], tr.endpos[1], tr.endpos[2]); }

// Without the engine's point test the answer is false, and the walks through a wall then end at
// their first sample.
bool IsSolidAt(const tstd::Vec3D& p) {
  if (!engine().has<EngineSlot::PointContents>()) return false;
  const float point[3] = {p.x, p.y, p.z};
  return engine().call<EngineSlot::PointContents>(point) == kContentsSolid;
}

// Points within 0.01 on each axis would normalise a near-zero vector, so they get a tiny upward
// one instead. That result is not of unit length.
tstd::Vec3D Direction(const tstd::Vec3D& from, const tstd::Vec3D& to) {
  const tstd::Vec3D d = to - from;
  if (std::fabs(d.x) <= 0.01f && std::fabs(d.y) <= 0.01f && std::fabs(d.z) <= 0.01f)
    return tstd::Vec3D(0.0f, 0.0f, 1.1920929e-7f);
  return d.normalize();
}

// The factor shrinks the depth one unit of the wall allowance pays for: a step of 30 becomes 15
// for 'V' and 7.5 for 'C'.
float MaterialFactor(char letter) {
  switch (letter) {
    case 'C': return 0.25f;
    case 'G':
    case 'V': return 0.5f;
    case 'M': return 0.15f;
    case 'P': return 0.4f;
    case 'T': return 0.65f;
    default: return 1.0f;
  }
}

}  // namespace

const PenetrationRow Bot::kPenetrationTable[22] = {
    {17, 1, 21, 800},  {16, 1, 15, 500},  {1, 1, 25, 800},   {26, 2, 30, 1000}, {10, 1, 21, 800},  {11, 1, 30, 2000},
    {7, 1, 15, 500},   {12, 1, 15, 500},  {19, 1, 21, 800},  {23, 1, 21, 800},  {30, 1, 30, 2000}, {28, 2, 39, 5000},
    {27, 2, 35, 4000}, {22, 2, 35, 4000}, {14, 2, 35, 4000}, {15, 2, 35, 4000}, {8, 2, 35, 4000},  {3, 3, 39, 5000},
    {18, 3, 45, 8000}, {24, 3, 39, 5000}, {13, 2, 35, 4000}, {20, 2, 35, 4000},
};

const PenetrationRow* Bot::FindPenetrationRow(int32_t weapon) {
  for (const PenetrationRow& row : kPenetrationTable)
    if (row.weapon == weapon) return &row;
  return nullptr;
}

// Strips the prefixes, then compares the whole remaining name without regard to case; the first
// match wins. "+a~light" is looked up as "light".
char Bot::TextureMaterialOf(const char* texture) {
  if (texture == nullptr) return 'C';
  const char* name = texture;
  // Random-tiling and animation prefixes: the sign and its frame character, but never past the name's end.
  if (*name == '-' || *name == '+') {
    ++name;
    if (*name != '\0') ++name;
  }
  // A name that is only the sign stays as it is, so the lookup never gets an empty name from this
  // step.
  if ((*name == ' ' || *name == '!' || *name == '{' || *name == '~') && name[1] != '\0') ++name;
  const tstd::Array<TextureMaterial>& table = config().materials;
  const size_t length = std::strlen(name);
  for (const TextureMaterial& m : table) {
    if (m.name.length() != length) continue;
    bool same = true;
    for (size_t i = 0; i < length && same; ++i)
      same = std::tolower(static_cast<unsigned char>(m.name[i])) == std::tolower(static_cast<unsigned char>(name[i]));
    if (same) return m.type;
  }
  return 'C';
}

bool Bot::IsPenetrableObstacle(const tstd::Vec3D& point) {
  if (isThrowingGrenade) return false;
  // Difficulty 0 always fails the roll, 2 passes half the time and 4 always passes.
  if (random.get_int(0, 99) >= difficulty * 25) return false;
  const int32_t power = config().FindWeaponInfo(currentWeapon).penetration;
  if (power <= 0) return false;
  static ConVar& mode = cv("shoots_thru_walls");
  switch (mode.int_value()) {
    case 1: return PenetrateByThickness(point, power);
    case 2: return PenetrateByStepping(point, power);
    case 3: return PenetrateByTracing(point, power);
    case 4:
      // Without a materials table each surface would count as 'C', so thickness decides instead.
      if (config().materials.empty()) return PenetrateByThickness(point, power);
      return PenetrateByMaterial(point, power);
    default: return false;
  }
}

bool Bot::IsPenetrableObstacleCached(const tstd::Vec3D& point) {
  if (!penetrationCacheTimer.passed() && (point - penetrationCachePoint).length_sq() <= 4096.0f)
    return penetrationCacheResult;
  penetrationCacheResult = IsPenetrableObstacle(point);
  penetrationCachePoint = point;
  penetrationCacheTimer.set(0.25f);
  return penetrationCacheResult;
}

// Traces forward to the near face and back from the point to the far face. With several walls in
// line, the gaps between them count as thickness too.
bool Bot::PenetrateByThickness(const tstd::Vec3D& point, int32_t power) {
  TraceResult tr{};
  game().TraceLine(eyes(), point, kPenetrationTraceFlags, entity, tr);
  if (tr.startsolid != 0 || Reaches(tr)) return false;
  const tstd::Vec3D hit = EndOf(tr);
  TraceResult back{};
  game().TraceLine(point, hit, kPenetrationTraceFlags, entity, back);
  if (Reaches(back)) return false;
  const tstd::Vec3D exit = EndOf(back);
  // The far face must lie within 800 units of the point and less than 200 above it.
  if ((exit - point).length_sq() > 640000.0f || exit.z >= point.z + 200.0f) return false;
  const float t2 = (exit - hit).length_sq();
  if (t2 <= 0.0f) return false;
  // Compares squares: the limit is 75 times the root of power, so power 4 allows 150 units.
  return t2 <= static_cast<float>(power) * 5625.0f;
}

// Walks through solids one unit at a time; j counts walls entered and i the steps spent over all
// of them, at most 24 per point of power.
bool Bot::PenetrateByStepping(const tstd::Vec3D& point, int32_t power) {
  const tstd::Vec3D eye = eyes();
  const tstd::Vec3D dir = Direction(eye, point);
  TraceResult tr{};
  game().TraceLine(eye, point, kPenetrationTraceFlags, entity, tr);
  if (Reaches(tr)) return false;
  const int32_t limit = 24 * power;
  int32_t j = 0, i = 0;
  tstd::Vec3D p = EndOf(tr);
  while (j < power) {
    // The trace ends at the surface, so one unit more puts the first sample inside the wall.
    p = EndOf(tr) + dir;
    ++j;
    ++i;
    while (i < limit && IsSolidAt(p)) {
      p = p + dir;
      ++i;
    }
    game().TraceLine(p, point, kPenetrationTraceFlags, entity, tr);
    if (Reaches(tr)) break;
  }
  // One wall entry must be left over: power 2 passes a single wall, and power 1 passes none.
  if (j == 0 || j >= power || i >= limit) return false;
  // The exit from the last wall must also be within 112 units of the point.
  return (point - p).length_sq() < 12544.0f;
}

// Pushes the start 8 units past each hit and on through solid until a trace arrives. A clear line
// is a success here, unlike in the other tests. Power 3 allows two hits, and the 75 units per
// point of power are shared by all walls.
bool Bot::PenetrateByTracing(const tstd::Vec3D& point, int32_t power) {
  tstd::Vec3D start = eyes();
  const tstd::Vec3D dir = Direction(start, point);
  float budget = static_cast<float>(power) * 75.0f;
  int32_t n = power;
  for (int k = 0; k < 64; ++k) {
    TraceResult tr{};
    game().TraceLine(start, point, kPenetrationTraceFlags, entity, tr);
    if (tr.startsolid != 0) {
      if (tr.allsolid != 0) return false;
      start = start + dir * 8.0f;
      budget -= 8.0f;
      if (budget <= 0.0f) return false;
      continue;
    }
    if (Reaches(tr)) return true;
    if (n == 1) return false;
    start = EndOf(tr) + dir * 8.0f;
    --n;
  }
  return false;
}

// The weapon's table row replaces the power argument. Each wall's depth is turned into a charge
// against the row's allowance, and a clear line gives false because nothing was penetrated.
bool Bot::PenetrateByMaterial(const tstd::Vec3D& point, int32_t) {
  const PenetrationRow* row = FindPenetrationRow(currentWeapon);
  if (row == nullptr || row->walls <= 0) return false;
  const tstd::Vec3D eye = eyes();
  const tstd::Vec3D dir = Direction(eye, point);
  tstd::Vec3D pos = eye;
  float step = static_cast<float>(row->step);
  int32_t sum = 0;
  for (int k = 0; k < 8; ++k) {
    TraceResult tr{};
    game().TraceLine(pos, point, kPenetrationTraceFlags, entity, tr);
    if (tr.startsolid != 0) {
      // On the first pass this means the eyes are in solid, which is refused; later it is leftover
      // wall, crossed at one charge per step.
      if (tr.allsolid != 0 || k == 0 || sum >= row->walls) return false;
      pos = pos + dir * step;
      ++sum;
      continue;
    }
    if (Reaches(tr)) return sum > 0;
    const tstd::Vec3D hit = EndOf(tr);
    if ((hit - eye).length_sq() > static_cast<float>(row->range) * static_cast<float>(row->range)) return false;
    const float n = (point - hit).length();
    tstd::Vec3D q = hit + dir;
    float o = 1.0f;
    if (n > 1.0f) {
      while (o < n && IsSolidAt(q)) {
        q = q + dir * 4.0f;
        o += 4.0f;
      }
    }
    if (n <= o) return false;  // the solid reaches the target
    const char* texture = nullptr;
    if (engine().has<EngineSlot::TraceTexture>()) {
      Edict* surface = tr.hit != nullptr ? tr.hit : game().world;
      const float a[3] = {pos.x, pos.y, pos.z};
      const float b[3] = {hit.x, hit.y, hit.z};
      texture = engine().call<EngineSlot::TraceTexture>(surface, a, b);
    }
    // The reduction carries over to later walls: 30 falls to 7.5 after one 'C' wall and to 1.875
    // after a second.
    step *= MaterialFactor(TextureMaterialOf(texture));
    // Depth is sampled every 4 units and rounded up: a 12-unit wall gives o = 13, which costs 1 at
    // step 15 but 2 at step 7.5.
    sum += static_cast<int32_t>(std::ceil(o / step));
    if (sum > row->walls) return false;
    pos = q + dir;
  }
  return false;
}

}  // namespace bot
