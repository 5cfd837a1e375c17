// The fake game's grenades: thrown on the attack release, flying under sv_gravity, bursting after their fuse.
#include "tests/fakegame/fake_game_grenades.h"

#include <cmath>
#include <cstring>

#include "tests/fakegame/fake_game_shared.h"

namespace bot::test::fake {

namespace {

// Runs grenades from the throw to their removal. GrenadesPostThink spots the release of attack and
// calls Throw, which tests can also reach through the control block; both put the new entity in a
// free slot of g_live. GrenadesFrame then moves each slot's grenade with Fly, hands it to Burst
// once its fuse is over and frees the slot when its time is up. GrenadesAttach installs the throw
// callback and empties the slots and remembered buttons, so it has to come before play starts.
constexpr int kHe = 4, kSmoke = 9, kFlash = 25;
constexpr int kMaxLive = 32;

// A null entity marks the slot as free. remove_at has meaning only once burst is set.
struct Live {
  Edict* entity = nullptr;
  int kind = 0;
  bool burst = false;
  float remove_at = 0.0f;
};

Live g_live[kMaxLive];
// Buttons of each client's previous think, by client index; entry 0 stays unused.
int g_buttons[33];

float Now() { return Control().globals != nullptr ? Control().globals->time : 0.0f; }

const char* ModelOf(int kind) {
  return kind == kHe      ? "models/w_hegrenade.mdl"
         : kind == kFlash ? "models/w_flashbang.mdl"
                          : "models/w_smokegrenade.mdl";
}

bool Finite(const float* v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// A missing cvar function or a value that is not finite gives 0, and the grenade flies straight.
float Gravity() {
  auto get = Engine().get<EngineSlot::CvarGetFloat>();
  const float g = get != nullptr ? get("sv_gravity") : 0.0f;
  return std::isfinite(g) ? g : 0.0f;
}

// Checks neither script_grenades nor what the thrower holds; GrenadesPostThink does that for its
// own throws. Null means that nothing was thrown.
Edict* Throw(Edict* thrower, int kind, const float* velocity) {
  const EngineFunctions& e = Engine();
  auto create = e.get<EngineSlot::CreateNamedEntity>();
  auto alloc = e.get<EngineSlot::AllocString>();
  if (thrower == nullptr || create == nullptr || alloc == nullptr || velocity == nullptr || !Finite(velocity))
    return nullptr;
  Live* slot = nullptr;
  for (Live& l : g_live)
    if (l.entity == nullptr) {
      slot = &l;
      break;
    }
  // The slot is found before the entity is created, so a full table leaves no grenade behind that
  // GrenadesFrame would not track.
  if (slot == nullptr) return nullptr;
  Edict* g = create(alloc("grenade"));
  if (g == nullptr) return nullptr;
  g->v.model = alloc(ModelOf(kind));
  g->v.owner = thrower;
  for (int i = 0; i < 3; ++i) {
    g->v.origin[i] = thrower->v.origin[i] + thrower->v.view_ofs[i];
    g->v.velocity[i] = velocity[i];
  }
  g->v.movetype = 10;   // bouncing toss
  g->v.gravity = 0.5f;  // a grenade falls at half the players' gravity
  g->v.solid = 0;
  g->v.flags = 0;
  g->v.effects = 0;
  const float fuse = Control().grenade_fuse > 0.0f ? Control().grenade_fuse : 1.5f;
  g->v.dmgtime = Now() + fuse;
  *slot = Live{g, kind, false, 0.0f};
  ++Control().grenades_thrown;
  Control().last_grenade = g;
  return g;
}

bool ClearLine(const float* from, const float* to, Edict* skip) {
  auto trace = Engine().get<EngineSlot::TraceLine>();
  if (trace == nullptr) return true;
  TraceResult tr{};
  // The 1 makes the trace ignore players, so a body in between does not shield anyone from a
  // flash.
  trace(from, to, 1, skip, &tr);
  return tr.fraction >= 1.0f;
}

void Burst(Live& l) {
  FakeGameControl& c = Control();
  Edict* g = l.entity;
  l.burst = true;
  ++c.grenade_bursts;
  std::memcpy(c.last_burst, g->v.origin, sizeof c.last_burst);
  c.last_burst_kind = l.kind;
  auto entity = Engine().get<EngineSlot::EntityOfEntIndex>();
  // Smoke skips the loop, as it affects no client. The thrower is not exempt from his own flash or
  // HE grenade.
  for (int i = 1; i <= 32 && entity != nullptr && l.kind != kSmoke; ++i) {
    Edict* p = entity(i);
    if (p == nullptr || p->free != 0 || p->v.health <= 0.0f) continue;
    float eye[3];
    for (int k = 0; k < 3; ++k) eye[k] = p->v.origin[k] + p->v.view_ofs[k];
    const float dx = eye[0] - g->v.origin[0], dy = eye[1] - g->v.origin[1], dz = eye[2] - g->v.origin[2];
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (l.kind == kFlash && d <= 1500.0f && ClearLine(g->v.origin, eye, g)) {
      if (c.send_screen_fade != nullptr) c.send_screen_fade(p, 255);
      ++c.screen_fades_sent;
    } else if (l.kind == kHe && d <= 350.0f) {
      // Distance is measured to the eyes and the fraction is cut: 100 units give 75, and 350 units
      // give 12.5, sent as 12.
      const int damage = static_cast<int>(100.0f - 0.25f * d);
      if (c.send_damage != nullptr) c.send_damage(p, g, 0, damage, 0x1000000);
      ++c.damages_sent;
    }
  }
  const float smoke = c.smoke_time > 0.0f ? c.smoke_time : 15.0f;
  // A flashbang or HE grenade is due for removal at once, so the GrenadesFrame call that burst it
  // normally removes it too; smoke waits out its time.
  l.remove_at = l.kind == kSmoke ? Now() + smoke : Now();
}

void Fly(Edict* g, float dt) {
  if ((g->v.flags & kFlagOnGround) != 0 || dt <= 0.0f) return;
  // Velocity changes before position. With sv_gravity 800, factor 0.5 and a step of 0.1 s, a
  // grenade at rest gains 40 units a second downward and drops 4 units.
  g->v.velocity[2] -= Gravity() * (g->v.gravity > 0.0f ? g->v.gravity : 1.0f) * dt;
  float next[3];
  for (int k = 0; k < 3; ++k) next[k] = g->v.origin[k] + g->v.velocity[k] * dt;
  // A bad step is dropped before it reaches the origin, and the grenade stays at its last good
  // place until its fuse ends.
  if (!Finite(next) || !Finite(g->v.velocity)) {
    for (float& v : g->v.velocity) v = 0.0f;
    g->v.flags |= kFlagOnGround;
    return;
  }
  // The flight starts at the thrower's eyes, so the trace skips the owner; once that edict is
  // freed it skips the grenade instead. Without a trace function nothing stops the flight.
  auto trace = Engine().get<EngineSlot::TraceLine>();
  TraceResult tr{};
  tr.fraction = 1.0f;
  if (trace != nullptr)
    trace(g->v.origin, next, 1, g->v.owner != nullptr && g->v.owner->free == 0 ? g->v.owner : g, &tr);
  if (tr.fraction < 1.0f) {
    // It stops where it hits and lies there.
    std::memcpy(g->v.origin, tr.endpos, sizeof g->v.origin);
    g->v.origin[2] += 1.0f;
    for (float& v : g->v.velocity) v = 0.0f;
    // This flag makes later Fly calls return at once, so the grenade does not move again, whatever
    // it hit.
    g->v.flags |= kFlagOnGround;
    return;
  }
  std::memcpy(g->v.origin, next, sizeof next);
}

}  // namespace

void GrenadesAttach() {
  Control().throw_grenade = &Throw;
  for (Live& l : g_live) l = Live{};
  std::memset(g_buttons, 0, sizeof g_buttons);
}

void GrenadesPostThink(Edict* client, int index) {
  FakeGameControl& c = Control();
  if (c.script_grenades == 0 || client == nullptr || index < 1 || index > 32) return;
  // Bits set last time and clear now: buttons going from 5 to 4 give 1, an attack release. The new
  // state is stored before any later return, so one release counts once.
  const int released = g_buttons[index] & ~client->v.button;
  g_buttons[index] = client->v.button;
  if ((released & 1) == 0) return;
  const int held = c.weapons[index].held;
  if ((held != kHe && held != kSmoke && held != kFlash) || (client->v.weapons & (1 << held)) == 0) return;
  const float speed = c.throw_speed > 0.0f ? c.throw_speed : 500.0f;
  const float pitch = client->v.v_angle[0] * 3.14159265f / 180.0f, yaw = client->v.v_angle[1] * 3.14159265f / 180.0f;
  const float velocity[3] = {std::cos(pitch) * std::cos(yaw) * speed, std::cos(pitch) * std::sin(yaw) * speed,
                             -std::sin(pitch) * speed};
  // The weapon bit goes only after a successful throw; when Throw returns null the player keeps
  // the grenade.
  if (Throw(client, held, velocity) != nullptr) client->v.weapons &= ~(1 << held);
}

void GrenadesFrame(float now, float dt) {
  FakeGameControl& c = Control();
  if (c.script_grenades == 0) return;
  auto remove = Engine().get<EngineSlot::RemoveEntity>();
  for (Live& l : g_live) {
    Edict* g = l.entity;
    if (g == nullptr) continue;
    // Something else has already freed the entity, so only the slot is given up and the edict is
    // left alone.
    if (g->free != 0) {
      l = Live{};
      continue;
    }
    // Moving first makes the burst happen where this frame's flight ended. Burst sets remove_at,
    // so the removal test has to follow it.
    if (!l.burst) Fly(g, dt);
    if (!l.burst && now >= g->v.dmgtime) Burst(l);
    if (l.burst && now >= l.remove_at) {
      if (remove != nullptr) remove(g);
      g->free = 1;
      l = Live{};
    }
  }
}

}  // namespace bot::test::fake
