// Grenade throws: when to throw which grenade, the two trajectory tests and the grenade's own velocity.
#include <cmath>
#include <cstring>

#include "behaviour/bot.h"
#include "console/config.h"
#include "engine/convar.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "engine/round_state.h"
#include "engine/trace_cache.h"
#include "graph/graph.h"

namespace bot {

namespace {
// Decides on a grenade throw and later corrects the grenade in flight. CheckGrenadeThrow picks a
// grenade, looks for a node around the last known enemy that CheckThrow or CheckToss can reach,
// leaves it in throwTarget and starts the matching throw task. Both tests return a zero vector
// when no arc fits. EndGrenadeThrow then turns the running task into a model name, and
// SetCorrectGrenadeVelocity finds the bot's own grenade by it, writes grenadeVelocity into it and
// resets the tasks.
constexpr int32_t kHeId = 4, kSmokeId = 9, kFlashId = 25;
constexpr uint32_t kGunsMask = 0x5DFFFDAA;  // weapon bits of every gun
constexpr int32_t kHeadHull = 3;
constexpr float kGrenadeSpeed = 195.0f;    // the speed the flight time assumes
constexpr float kMaxReachSq = 1334025.0f;  // 1155 units
constexpr size_t kModelPrefix = 9;         // folder and world-model prefix, "models/w_"

tstd::Vec3D V(const float (&v)[3]) { return tstd::Vec3D(v[0], v[1], v[2]); }

// A game variable: the console's bound reference, else the engine's own record, else 0.
float GameVariable(const char* name) {
  if (ConVar* var = ConVarRegistry::instance().Find(name); var != nullptr && var->bound()) return var->value();
  if (EngineVariableRecord* record = game().FindEngineVariable(name)) return record->value;
  return 0.0f;
}

// The gravity the grenade tests assume; 0 when the game's is none, negative or not a number.
float GrenadeGravity() {
  // A gravity of 800 becomes 440 here, the value the worked numbers below use.
  const float g = GameVariable("sv_gravity") * 0.55f;
  // A negative gravity would give the square roots below a negative argument, and a NaN velocity.
  return std::isfinite(g) && g > 0.01f ? g : 0.0f;
}

bool Finite(const tstd::Vec3D& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Looks up each owned weapon's class in the configuration. The range check on the id comes before
// the shift, which is undefined for 32 or more.
bool OwnsSniperRifle(const Edict* player) {
  if (player == nullptr) return false;
  const uint32_t bits = static_cast<uint32_t>(player->v.weapons);
  for (const WeaponInfo& w : config().weapons)
    if (w.weapon_class == kWeaponSniper && w.id >= 0 && w.id < 32 && (bits & (1u << w.id)) != 0) return true;
  return false;
}
}  // namespace

// A bot with grenades and no gun counts as one whatever the settings say. CheckGrenadeThrow lets
// such a bot skip many of its restraints.
bool Bot::IsGrenadier() {
  const uint32_t owned = OwnedWeapons();
  const uint32_t grenades = (1u << kHeId) | (1u << kSmokeId) | (1u << kFlashId);
  if ((owned & grenades) != 0 && (owned & kGunsMask) == 0) return true;
  static ConVar& mode = cv("grenadier_mode");
  return mode.value() > 0.0f || (game().map_flags & 0x40) != 0;
}

// Tests an arc of preset flight time: it works out the apex and the starting velocity, then traces
// two straight lines, start to apex and target to apex, in place of the curve.
tstd::Vec3D Bot::CheckThrow(const tstd::Vec3D& start, const tstd::Vec3D& target) {
  const float g = GrenadeGravity();
  if (g <= 0.0f) return {};
  const tstd::Vec3D d = target - start;
  float time = d.length() / kGrenadeSpeed;
  // Start and target nearly coincide; the divisions by time below would blow up.
  if (time < 0.01f) return {};
  // A long flight is replaced by a quicker, flatter one: 585 units would take 3 seconds and get
  // 1.2, while 390 units keep their 2.
  if (time > 2.0f) time = 1.2f;
  tstd::Vec3D apex = start + d * 0.5f;
  // The height gained in half the flight: with g = 440 and 2 seconds, 220 * 1 * 1 = 220 units
  // above the middle.
  apex.z += g * 0.5f * (time * 0.5f) * (time * 0.5f);
  tstd::Vec3D velocity = d / time;
  // The average climb plus what gravity takes away in half the flight; for a level target at 2
  // seconds that is 440 upward.
  velocity.z = d.z / time + g * time * 0.5f;

  Game& gm = game();
  TraceResult tr{};
  gm.TraceHull(start, apex, 0, kHeadHull, entity, tr);
  if (tr.fraction < 1.0f) return {};
  gm.TraceHull(target, apex, kTraceIgnoreMonsters, kHeadHull, entity, tr);
  if (tr.fraction < 1.0f || tr.allsolid != 0) {
    // The line runs up from the target, so a fraction of 0.8 or more puts the obstacle near the
    // apex. It is tolerated there unless its surface faces along the line.
    const tstd::Vec3D n = V(tr.plane_normal);
    if (n.dot((apex - target).normalize()) > 0.75f || tr.fraction < 0.8f) return {};
  }
  // Scaled after the traces, so the arc tested is the one for the full velocity.
  velocity *= 0.7793f;
  return Finite(velocity) ? velocity : tstd::Vec3D{};
}

// Tests a lob whose height comes from the room above the midpoint instead of a preset time.
// CheckGrenadeThrow falls back on it when CheckThrow finds nothing.
tstd::Vec3D Bot::CheckToss(const tstd::Vec3D& start, const tstd::Vec3D& target) {
  const float g = GrenadeGravity();
  if (g <= 0.0f) return {};
  const tstd::Vec3D end(target.x, target.y, target.z - 15.0f);
  if (std::fabs(end.z - start.z) > 500.0f) return {};
  Game& gm = game();
  const tstd::Vec3D mid = (start + end) * 0.5f;
  TraceResult tr{};
  gm.TraceHull(mid, mid + tstd::Vec3D(0, 0, 500), kTraceIgnoreMonsters, kHeadHull, entity, tr);
  float h;
  if (tr.fraction < 1.0f && tr.hit != nullptr) {
    // Something overhead caps the arc: the apex goes 1 unit below the lower bound of what was hit.
    h = tr.hit->v.absmin[2] - 1.0f;
  } else {
    float time = (end - start).length() / kGrenadeSpeed;
    if (time > 2.0f) time = 1.2f;
    time *= 0.5f;
    h = mid.z + g * 0.5f * time * time;
  }
  // The apex must not lie below either end, or the roots below would get a negative argument.
  // Written as negations, the tests refuse a NaN too.
  if (!(h >= start.z) || !(h >= end.z)) return {};
  // The time to rise to h, equal to the fall from it: with g = 440 and h 220 units above the
  // start, the root of 220 / 220 is 1 second, and the upward speed g * tUp is 440.
  const float tUp = std::sqrt((h - start.z) / (g * 0.5f));
  // Refuses arcs that hardly rise, and keeps the sum of the two times above zero for the division.
  if (!(tUp >= 0.1f)) return {};
  const float tDown = std::sqrt((h - end.z) / (g * 0.5f));
  tstd::Vec3D v((end.x - start.x) / (tUp + tDown), (end.y - start.y) / (tUp + tDown), g * tUp);
  const tstd::Vec3D apex(start.x + v.x * tUp, start.y + v.y * tUp, h);

  gm.TraceHull(start, apex, 0, kHeadHull, entity, tr);
  if (tr.fraction < 1.0f || tr.allsolid != 0) return {};
  gm.TraceHull(end, apex, kTraceIgnoreMonsters, kHeadHull, entity, tr);
  if (tr.fraction < 1.0f) {
    const tstd::Vec3D n = V(tr.plane_normal);
    if (n.dot((apex - end).normalize()) > 0.75f || tr.fraction < 0.8f) return {};
  }
  v *= 0.777f;
  return Finite(v) ? v : tstd::Vec3D{};
}

// Passes through gates in order: state, timer, grenade owned, chance, range, then reach. Each
// early exit clears the throw bits, so no old decision survives.
void Bot::CheckGrenadeThrow() {
  static ConVar& ignoreEnemies = cv("ignore_enemies");
  Game& gm = game();
  const Graph& gr = graph();
  const uint32_t kThrowBits = kSenseHe | kSenseFlash | kSenseSmoke;
  auto stop = [this, kThrowBits] { senseFlags &= ~kThrowBits; };

  const bool grenadier = IsGrenadier();
  const int32_t task = tasks.empty() ? -1 : GetCurrentTask().kind;
  bool need;
  if (!grenadier) {
    if (task == kTaskPlantBomb || task == kTaskDefuseBomb || (currentNodeFlags & NarrowPlace) != 0 ||
        ignoreEnemies.value() > 0.0f || isThrowingGrenade || isReloading ||
        (ShouldUseKnife() && !GameState::instance().bomb_planted) || !grenadeCheckTimer.passed() ||
        lastEnemyOrigin.empty()) {
      stop();
      return;
    }
    grenadeCheckTimer.set(0.6f);
    // True when the enemy is neither heard nor suspected; the check below then calls the throw
    // off.
    need = (senseFlags & (kSenseHear | kSenseSuspect)) == 0;
  } else {
    if (lastEnemyOrigin.empty()) {
      stop();
      return;
    }
    grenadeCheckTimer.set(0.6f);
    need = false;
  }
  if (!gm.IsAlive(lastEnemy) || need) {
    stop();
    return;
  }

  const uint32_t owned = OwnedWeapons();
  int32_t kind;
  // The order is the preference: explosive, then smoke, then flash. With none owned, the next
  // check is put off for 15 seconds.
  if ((owned & (1u << kHeId)) != 0) kind = kHeId;
  else if ((owned & (1u << kSmokeId)) != 0) kind = kSmokeId;
  else if ((owned & (1u << kFlashId)) != 0) kind = kFlashId;
  else {
    grenadeCheckTimer.set(15.0f);
    stop();
    return;
  }
  const bool enemySniper = OwnsSniperRifle(lastEnemy);
  if (!grenadier) {
    // The percentage of checks let go, to keep throws from being automatic. Smoke at difficulty 1
    // is skipped 35 times in 100, but 25 when the bot is hurt, in the bomb zone or facing a
    // sniper.
    int32_t skip;
    if (kind == kFlashId) skip = difficulty < 2 ? 30 : 20;
    else if (kind == kSmokeId)
      skip = (inBombZone || health < 50 || enemySniper) ? (difficulty < 2 ? 25 : 15) : (difficulty < 2 ? 35 : 25);
    else skip = aggression > fear ? 5 : 20;
    if (random.get_int(0, 99) < skip) {
      stop();
      return;
    }
  }

  const tstd::Vec3D here = origin();
  const EntityVars& ev = lastEnemy->v;
  float r2 = (lastEnemyOrigin.x - here.x) * (lastEnemyOrigin.x - here.x) +
             (lastEnemyOrigin.y - here.y) * (lastEnemyOrigin.y - here.y);
  const bool airborne = (ev.flags & (kFlagOnGround | kFlagPartialGround)) == 0 && ev.waterlevel == 0;
  // The value 9999999 lies above kMaxReachSq, so each of these cases makes the range test below
  // fail. This one is an enemy in the air above the bot's head.
  if (airborne && lastEnemyOrigin.z > entity->v.absmax[2]) r2 = 9999999.0f;
  if (ev.origin[2] > here.z + 500.0f) r2 = 9999999.0f;
  if (!grenadier) {
    const bool firing = ((ev.button | ev.oldbuttons) & kButtonAttack) != 0;
    if ((senseFlags & kSenseSee) != 0 && firing && gm.CanSeePoint(lastEnemy, here) &&
        bot::IsInViewCone(here, lastEnemy))
      r2 = 9999999.0f;
    // An enemy seen within the last 0.12 seconds calls for a gun, not a grenade.
    if (enemySeenTime.elapsed() < 0.12f) r2 = 9999999.0f;
  }
  // The least distance, so the bot isn't caught by its own grenade: an explosive or flash goes out
  // between 385 and 1155 units.
  const float m = grenadier ? 96.25f : (kind == kSmokeId ? 200.0f : 385.0f);
  if (!(m * m < r2 && r2 < kMaxReachSq)) {
    stop();
    return;
  }

  const tstd::Vec3D eyes = here + V(entity->v.view_ofs);
  // The first node of the list a throw reaches becomes the target, raised to where the grenade bursts.
  auto tryNodes = [&](const NodeList& nodes, bool avoidTeammates) {
    for (size_t i = 0; i < nodes.length(); ++i) {
      const tstd::Vec3D at = gr.node(nodes[i]).origin;
      if (avoidTeammates && CountTeammatesNear(at, 256.0f) > 0) continue;
      throwTarget = at;
      tstd::Vec3D v = CheckThrow(eyes, throwTarget);
      // A squared length under 100, which includes the zero vector of a failed test, sends the
      // node on to the lob.
      if (v.length_sq() < 100.0f) v = CheckToss(eyes, throwTarget);
      if (!v.empty()) {
        // Raised after the tests, which have to work with the node's own position.
        throwTarget.z += 110.0f;
        return true;
      }
    }
    return false;
  };
  // Where the enemy will be in one second at its present speed. The search radius grows with that
  // speed as well, from 192 units up.
  const tstd::Vec3D ahead(ev.origin[0] + ev.velocity[0], ev.origin[1] + ev.velocity[1], ev.origin[2]);
  const float enemySpeed = std::sqrt(ev.velocity[0] * ev.velocity[0] + ev.velocity[1] * ev.velocity[1]);
  const float radius = enemySpeed > 192.0f ? enemySpeed : 192.0f;
  senseFlags &= ~kThrowBits;
  if (kind == kHeId) {
    // Teammates near the enemy matter for an explosive when friendly fire is on; a flash avoids
    // them node by node instead.
    const bool hurtsTeammate =
        GameVariable("mp_friendlyfire") > 0.0f && CountTeammatesNear(lastEnemyOrigin, 256.0f) > 0;
    if (!hurtsTeammate && tryNodes(gr.CollectNodesInRadius(ahead, radius, 12), false)) senseFlags |= kSenseHe;
  } else if (kind == kFlashId) {
    if (tryNodes(gr.CollectNodesInRadius(ahead, radius, 8), true)) senseFlags |= kSenseFlash;
  } else {
    const tstd::Vec3D to = lastEnemyOrigin - here;
    const float dist = to.length();
    const tstd::Vec3D dir = to.normalize();
    const float u = random.get_float(0.0f, 1.0f);
    float w;
    // Smoke lands between the bot and the enemy, at a share of the distance. For 1000 units, a
    // bomb carrier in the zone gets 300 to 400 and the default case 400 to 600.
    if (inBombZone && (hasBomb || task == kTaskPlantBomb)) w = (0.3f + 0.1f * u) * dist;
    else if (health < 50 || isReloading) w = (0.25f + 0.1f * u) * dist;
    else if (enemySniper) w = (0.45f + 0.1f * u) * dist;
    else w = (0.4f + 0.2f * u) * dist;
    const int32_t node = gr.FindNearestNode(here + dir * w, 9999999.0f, -1);
    if (gr.in_range(node)) {
      NodeList one;
      one.push(node);
      if (tryNodes(one, false)) senseFlags |= kSenseSmoke;
    }
  }

  const float until = tstd::engine_time() + 2.16f;
  if ((senseFlags & kSenseHe) != 0) StartTask(kTaskThrowExplosive, 99.0f, -1, until, false);
  else if ((senseFlags & kSenseFlash) != 0) StartTask(kTaskThrowFlashbang, 99.0f, -1, until, false);
  else if ((senseFlags & kSenseSmoke) != 0) StartTask(kTaskThrowSmoke, 99.0f, -1, until, false);
}

// Returns the bot's grenade, or null while none matches. Once it is found, the timer, weapon and
// tasks are reset even if the velocity was left alone.
Edict* Bot::SetCorrectGrenadeVelocity(tstd::StringRef model) {
  Edict* found = nullptr;
  struct Search {
    Bot* self;
    tstd::StringRef name;
    Edict** slot;
  } search{this, model, &found};
  game().SearchEntitiesByClass("grenade", [&search](Edict* e) {
    if (e == nullptr || e->v.owner != search.self->entity || e->v.model == 0) return EntitySearchResult::Continue;
    const char* path = engine().string_at(e->v.model);
    const size_t length = path != nullptr ? std::strlen(path) : 0;
    // A path no longer than the prefix names no grenade model at all.
    if (length <= kModelPrefix) return EntitySearchResult::Continue;
    const size_t tail = length - kModelPrefix;
    // Compares what follows the prefix, so "models/w_hegrenade.mdl" matches "hegrenade.mdl". The
    // length test comes first to keep memcmp inside the name.
    if (tail > search.name.length || std::memcmp(path + kModelPrefix, search.name.data, tail) != 0)
      return EntitySearchResult::Continue;
    *search.slot = e;
    Bot& b = *search.self;
    // A stored speed of 10 or less means no usable throw was worked out; the engine's own velocity
    // then stays.
    if (b.grenadeVelocity.length_sq() > 100.0f && Finite(b.grenadeVelocity)) {
      // The boost grows with the think interval: 0.05 seconds gives a factor of 1.2, and 0.1 gives
      // 1.4.
      const tstd::Vec3D v = b.grenadeVelocity * (1.0f + 4.0f * b.thinkInterval);
      if (Finite(v)) {
        e->v.velocity[0] = v.x;
        e->v.velocity[1] = v.y;
        e->v.velocity[2] = v.z;
      }
    }
    b.grenadeCheckTimer.set(3.0f);
    b.SelectBestWeapon();
    b.ResetTasks();
    return EntitySearchResult::Stop;
  });
  return found;
}

// Does nothing unless a throw task is current. A successful search resets the tasks, so a further
// call finds no throw left to correct.
void Bot::EndGrenadeThrow() {
  if (tasks.empty()) return;
  const int32_t kind = GetCurrentTask().kind;
  const char* model = kind == kTaskThrowExplosive   ? "hegrenade.mdl"
                      : kind == kTaskThrowFlashbang ? "flashbang.mdl"
                      : kind == kTaskThrowSmoke     ? "smokegrenade.mdl"
                                                    : nullptr;
  if (model != nullptr) SetCorrectGrenadeVelocity(model);
}

}  // namespace bot
