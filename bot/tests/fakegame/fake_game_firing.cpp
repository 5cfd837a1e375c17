// The fake game's scripted firing: shots that trace from the eyes and damage, burst fire, the zoom and the punch.
#include "tests/fakegame/fake_game_firing.h"

#include <cmath>
#include <cstring>

#include "tests/fakegame/fake_game_shared.h"
#include "tests/fakegame/fake_weapons.h"

namespace bot::test::fake {

namespace {

// Turns Fire and Fire2 presses into hitscan shots, burst toggles and zoom steps, all driven by the
// weapon id in hand. A Fire press or hold enters FiringFire, which looks the weapon up in the gun
// table, takes cartridges from the clip and calls Shoot once per bullet. Shoot traces along view
// plus punch, and each bullet then raises the punch, so later bullets climb until FiringFrame
// wears the kick off. Counters in the shared control block record shots, hits and kills by client
// index.
struct GunRow {
  int id;
  const char* name;  // as the death notice names it
  int damage;        // a body hit; a head hit takes four times as much
  float kick;        // degrees the punch pitch rises per shot
  float range;
  bool automatic;
};

const GunRow kGuns[] = {
    {29, "knife", 15, 0.0f, 48.0f, false},     {16, "usp", 34, 2.0f, 4096.0f, false},
    {17, "glock18", 25, 1.5f, 4096.0f, false}, {26, "deagle", 54, 3.5f, 4096.0f, false},
    {22, "m4a1", 33, 1.2f, 8192.0f, true},     {28, "ak47", 36, 1.5f, 8192.0f, true},
    {15, "famas", 30, 1.2f, 8192.0f, true},    {3, "scout", 75, 2.5f, 8192.0f, false},
    {18, "awp", 115, 4.0f, 8192.0f, false},
};

// Null means the weapon has no scripted shot, and FiringFire then declines. A found id also lies
// between 3 and 29, which keeps the later indexing of the 32-entry clip and burst arrays in range.
const GunRow* Gun(int id) {
  for (const GunRow& g : kGuns)
    if (g.id == id) return &g;
  return nullptr;
}

bool IsSniper(int id) { return id == 3 || id == 18 || id == 13 || id == 24; }

constexpr float kDegrees = 3.14159265358979f / 180.0f;
constexpr int kHead = 1;

const char* Text(EngineString s) {
  auto from = Engine().get<EngineSlot::StringFromOffset>();
  return from != nullptr ? from(s) : "";
}
int IndexOf(const Edict* e) {
  auto index = Engine().get<EngineSlot::IndexOfEdict>();
  return index != nullptr && e != nullptr ? index(e) : 0;
}
float Now() { return Control().globals != nullptr ? Control().globals->time : 0.0f; }

// IndexOf answers 0 for null, so the range test must come first: it keeps the field reads from
// dereferencing a null edict.
bool LivingPlayer(const Edict* e) {
  const int index = IndexOf(e);
  return index >= 1 && index <= 32 && e->free == 0 && e->v.deadflag == 0 && e->v.health > 0.0f;
}
// Shoot clears health, takedamage and solid on a broken one, so it fails this test afterwards and
// bullets go through it. The caller must pass a non-null edict.
bool StandingBreakable(const Edict* e) {
  return e->free == 0 && std::strcmp(Text(e->v.classname), "func_breakable") == 0 && e->v.takedamage > 0.0f &&
         e->v.solid != 0 && e->v.health > 0.0f;
}

void TellText(Edict* to, const char* text) {
  auto begin = Engine().get<EngineSlot::MessageBegin>();
  if (begin == nullptr || Control().text_msg_id < 0) return;
  begin(kMsgOne, Control().text_msg_id, nullptr, to);
  Engine().get<EngineSlot::WriteByte>()(4);
  Engine().get<EngineSlot::WriteString>()(text);
  Engine().get<EngineSlot::MessageEnd>()();
}

// One bullet: the first living player or standing breakable along the view takes the damage. Dead players,
// broken breakables and other entities are passed through; the world stops the bullet.
void Shoot(Edict* shooter, int index, const GunRow& gun) {
  FakeGameControl& c = Control();
  ++c.shots[index];
  auto trace = Engine().get<EngineSlot::TraceLine>();
  if (trace == nullptr) return;
  const float pitch = (shooter->v.v_angle[0] + shooter->v.punchangle[0]) * kDegrees;
  const float yaw = (shooter->v.v_angle[1] + shooter->v.punchangle[1]) * kDegrees;
  // Positive pitch looks down, hence the negated sine for z. A kick lowers the pitch value and so
  // lifts the shot.
  const float dir[3] = {std::cos(pitch) * std::cos(yaw), std::cos(pitch) * std::sin(yaw), -std::sin(pitch)};
  float start[3], end[3];
  for (int i = 0; i < 3; ++i) {
    start[i] = shooter->v.origin[i] + shooter->v.view_ofs[i];
    end[i] = start[i] + dir[i] * gun.range;
  }
  Edict* skip = shooter;
  // Eight traces at most, so a stack of things to pass through cannot loop forever. Entity index 0
  // is the world and ends the bullet.
  for (int pass = 0; pass < 8; ++pass) {
    TraceResult tr{};
    trace(start, end, 0, skip, &tr);
    Edict* hit = tr.hit;
    if (tr.fraction >= 1.0f || hit == nullptr || IndexOf(hit) == 0) return;
    // An m4a1 does 33 to the body and 33 * 4 = 132 to the head.
    const int damage = gun.damage * (tr.hitgroup == kHead ? 4 : 1);
    if (LivingPlayer(hit)) {
      const int victim = IndexOf(hit);
      ++c.hits[index];
      c.last_victim[index] = victim;
      c.damage_taken[victim] += damage;
      if (c.send_damage != nullptr) c.send_damage(hit, shooter, 0, damage, 2);
      // Health is read again after send_damage, since the victim was alive before it. Without that
      // callback no health is lost here and no kill is counted.
      if (hit->v.health <= 0.0f && c.send_death != nullptr) {
        ++c.kills[index];
        c.send_death(shooter, hit, gun.name);
      }
      return;
    }
    if (StandingBreakable(hit)) {
      ++c.hits[index];
      c.last_victim[index] = IndexOf(hit);
      // Breakables lose health directly, without a Damage message. One with 100 health takes three
      // ak47 hits of 36 to go down.
      hit->v.health -= static_cast<float>(damage);
      if (hit->v.health <= 0.0f) {
        hit->v.health = 0.0f;
        hit->v.takedamage = 0.0f;
        hit->v.solid = 0;
      }
      return;
    }
    // Passed through: go on from just beyond where it met this entity.
    for (int i = 0; i < 3; ++i) start[i] = tr.endpos[i] + dir[i];
    // Each trace can ignore one entity only, so the new start lies one unit past the last hit and
    // that entity replaces the shooter as the one skipped.
    skip = hit;
  }
}

}  // namespace

bool FiringFire(Edict* client, int index, FakeWeapons& w, bool fresh) {
  FakeGameControl& c = Control();
  if (c.script_firing == 0) return false;
  const GunRow* gun = Gun(w.held);
  if (gun == nullptr) return false;
  const bool knife = w.held == 29;
  if (!knife && w.clip[w.held] <= 0) return false;
  const float now = Now();
  const bool burst = w.burst[w.held] != 0;
  // A fresh press skips this test and fires whatever next_shot says; the cycle limits only held
  // fire.
  if (!fresh) {
    // Only an automatic weapon out of burst keeps firing while Fire is held.
    if (!gun->automatic || burst || now < w.next_shot) return false;
  }
  const float cycle = c.auto_cycle > 0.0f ? c.auto_cycle : 0.1f;
  w.next_shot = now + cycle;
  // A burst fires what is left when the clip holds fewer than three: 2 cartridges give 2 bullets.
  // The earlier clip check ensures at least one.
  const int bullets = knife ? 1 : burst ? (w.clip[w.held] < 3 ? w.clip[w.held] : 3) : 1;
  for (int i = 0; i < bullets; ++i) {
    if (!knife) --w.clip[w.held];
    Shoot(client, index, *gun);
    // The kick follows the shot, so each bullet flies with the punch of those before it. A glock18
    // burst from rest fires at 0, -1.5 and -3 degrees and leaves -4.5.
    client->v.punchangle[0] -= gun->kick;
  }
  if (client->v.punchangle[0] < -15.0f) client->v.punchangle[0] = -15.0f;
  if (!knife) WeaponsTellClip(client, w.held, w.clip[w.held]);
  return true;
}

bool FiringFire2(Edict* client, int, FakeWeapons& w) {
  if (Control().script_firing == 0) return false;
  if (w.held == 17 || w.held == 15) {
    w.burst[w.held] = w.burst[w.held] != 0 ? 0 : 1;
    TellText(client, w.burst[w.held] != 0 ? "#Switch_To_BurstFire"
                     : w.held == 17       ? "#Switch_To_SemiAuto"
                                          : "#Switch_To_FullAuto");
    return true;
  }
  if (IsSniper(w.held)) {
    const float fov = client->v.fov;
    // Steps 90, 40, 10 and back to 90. A fov of 0 counts as unzoomed, so the first press gives 40.
    client->v.fov = fov >= 90.0f || fov <= 0.0f ? 40.0f : fov >= 40.0f ? 10.0f : 90.0f;
    return true;
  }
  return false;
}

void FiringFrame() {
  FakeGameControl& c = Control();
  if (c.script_firing == 0 || c.globals == nullptr) return;
  auto entity = Engine().get<EngineSlot::EntityOfEntIndex>();
  if (entity == nullptr) return;
  const float dt = c.globals->frame_time;
  for (int i = 1; i <= 32; ++i) {
    Edict* client = entity(i);
    if (client == nullptr || client->free != 0) continue;
    // The kick wears off as the game's does: faster the larger it is.
    for (float& a : client->v.punchangle) {
      const float size = std::fabs(a);
      // With a kick of 4 degrees and a frame of 0.1 s, (10 + 2) * 0.1 = 1.2 wears off and 2.8
      // stays. A result below zero becomes 0, so the punch never swings past rest.
      const float left = size - (10.0f + size * 0.5f) * dt;
      a = left > 0.0f ? std::copysign(left, a) : 0.0f;
    }
  }
}

}  // namespace bot::test::fake
