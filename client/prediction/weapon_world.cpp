// The object world of the weapon prediction and the step that runs it once per predicted command.
#include "prediction/weapon_world.h"

#include <cmath>
#include <cstring>

#include "core/client_state.h"
#include "core/entry_points.h"
#include "core/pending.h"
#include "core/prediction_outputs.h"
#include "core/spectator_state.h"
#include "hud/hud.h"
#include "prediction/prediction_hooks.h"
#include "prediction/shared_random.h"
#include "prediction/weapon_classes.h"

namespace {

constexpr int32_t kNoAmmoMax = -1;
// The C4 row carries these flags as well as the three grenades and the smoke grenade's neighbours
// in bucket 3, so they do not tell a grenade from the bomb.
constexpr int32_t kGrenadeFlags = 24;

// The id table: bucket, position, ammunition, maximum, clip, weight and flags of every weapon.
struct Row {
  int id;
  // Null for ids 4, 5, 6 and 29; Setup then leaves the object's className alone.
  const char* name;
  int bucket, position;
  const char* ammo;
  // A max or clip of -1 stands for none: the thrown weapons and the C4 have no clip, the knife has
  // neither.
  int max, clip, weight, flags;
};
constexpr Row kRows[] = {
    {1, "weapon_p228", 1, 3, "357SIG", 52, 13, 5, 0},
    {3, "weapon_scout", 0, 9, "762Nato", 90, 10, 30, 0},
    {4, nullptr, 3, 1, "HEGrenade", 1, -1, 2, kGrenadeFlags},
    {5, nullptr, 0, 12, "buckshot", 32, 7, 20, 0},
    {6, nullptr, 4, 3, "C4", 1, -1, 3, kGrenadeFlags},
    {7, "weapon_mac10", 0, 13, "45acp", 100, 30, 25, 0},
    {8, "weapon_aug", 0, 14, "556Nato", 90, 30, 25, 0},
    {9, "weapon_smokegrenade", 3, 3, "SmokeGrenade", 1, -1, 1, kGrenadeFlags},
    {10, "weapon_elite", 1, 5, "9mm", 120, 30, 5, 0},
    {11, "weapon_fiveseven", 1, 6, "57mm", 100, 20, 5, 0},
    {12, "weapon_ump45", 0, 15, "45ACP", 100, 25, 25, 0},
    {13, "weapon_sg550", 0, 16, "556Nato", 90, 30, 20, 0},
    {14, "weapon_galil", 0, 17, "556Nato", 90, 35, 25, 0},
    {15, "weapon_famas", 0, 18, "556Nato", 90, 25, 75, 0},
    {16, "weapon_usp", 1, 4, "45ACP", 100, 12, 5, 0},
    {17, "weapon_glock18", 1, 2, "9mm", 120, 20, 5, 0},
    {18, "weapon_awp", 0, 2, "338Magnum", 30, 10, 30, 0},
    {19, "weapon_mp5navy", 0, 7, "9mm", 120, 30, 25, 0},
    {20, "weapon_m249", 0, 4, "556NatoBox", 200, 100, 25, 0},
    {21, "weapon_m3", 0, 5, "buckshot", 32, 8, 20, 0},
    {22, "weapon_m4a1", 0, 6, "556Nato", 90, 30, 25, 0},
    {23, "weapon_tmp", 0, 11, "9mm", 120, 30, 25, 0},
    {24, "weapon_g3sg1", 0, 3, "762Nato", 90, 20, 20, 0},
    {25, "weapon_flashbang", 3, 2, "Flashbang", 2, -1, 1, kGrenadeFlags},
    {26, "weapon_deagle", 1, 1, "50AE", 35, 7, 7, 0},
    {27, "weapon_sg552", 0, 10, "556Nato", 90, 30, 25, 0},
    {28, "weapon_ak47", 0, 1, "762Nato", 90, 30, 25, 0},
    {29, nullptr, 2, 1, nullptr, -1, -1, 0, 0},
    {30, "weapon_p90", 0, 8, "57mm", 100, 50, 26, 0},
};

// Spreads the rows by id at compile time, so a lookup is a plain index. Ids without a row, such as
// 2, keep a zero record. A row whose id does not fit kWeaponIds stops the build, because a
// constant expression may not write outside the array.
struct TableRows {
  WeaponItemInfo rows[kWeaponIds]{};
  constexpr TableRows() {
    for (const Row& r : kRows)
      rows[r.id] = WeaponItemInfo{r.bucket, r.position, r.ammo, r.max,   nullptr, kNoAmmoMax,
                                  r.name,   r.clip,     r.id,   r.flags, r.weight};
  }
};
constexpr TableRows kTable;
// Handed out by reference for ids out of range, so the lookups need no null result.
const WeaponItemInfo kNoItem{};

// The objects live as long as the library.
CBasePlayer g_player;
CP228 g_p228;
CSCOUT g_scout;
CHEGrenade g_heGrenade;
CXM1014 g_xm1014;
CC4 g_c4;
CMAC10 g_mac10;
CAUG g_aug;
CSmokeGrenade g_smokeGrenade;
CELITE g_elite;
CFiveSeven g_fiveSeven;
CUMP45 g_ump45;
CSG550 g_sg550;
CGalil g_galil;
CFamas g_famas;
CUSP g_usp;
CGLOCK18 g_glock18;
CAWP g_awp;
CMP5N g_mp5n;
CM249 g_m249;
CM3 g_m3;
CM4A1 g_m4a1;
CTMP g_tmp;
CG3SG1 g_g3sg1;
CFlashbang g_flashbang;
CDEAGLE g_deagle;
CSG552 g_sg552;
CAK47 g_ak47;
CKnife g_knife;
CP90 g_p90;

// In id order: the set-up prepares them in this order.
CBasePlayerWeapon* const kWeapons[] = {
    &g_p228,   &g_scout,     &g_heGrenade, &g_xm1014, &g_c4,    &g_mac10, &g_aug,   &g_smokeGrenade,
    &g_elite,  &g_fiveSeven, &g_ump45,     &g_sg550,  &g_galil, &g_famas, &g_usp,   &g_glock18,
    &g_awp,    &g_mp5n,      &g_m249,      &g_m3,     &g_m4a1,  &g_tmp,   &g_g3sg1, &g_flashbang,
    &g_deagle, &g_sg552,     &g_ak47,      &g_knife,  &g_p90,
};

// InitClientWeapons takes 30 blocks, one for the player and 29 for the weapons, which leaves two
// spare. Raise this when adding more than two weapons.
constexpr int kPoolBlocks = 32;
EntityVars g_pool[kPoolBlocks];
// Only grows: a block stays with its object for good.
int g_poolUsed = 0;

// Null for an id that was not prepared. The post-think skips such ids when loading and writes them
// a blank record when saving.
CBasePlayerWeapon* g_byId[kWeaponIds];
WeaponItemInfo g_itemInfo[kWeaponIds];
bool g_done = false;
// Health after the last predicted command. It starts at 0, so the first predicted command of a
// living player counts as a revival.
int32_t g_rememberedHealth = 0;

// Returns a cleared block, or null once the pool is used up.
EntityVars* NextBlock() {
  if (g_poolUsed >= kPoolBlocks) return nullptr;
  EntityVars* block = &g_pool[g_poolUsed++];
  *block = EntityVars{};
  return block;
}

// Pistols, grenades and the knife; the dual pistols (10) and the C4 (6) are left out. The
// post-think ignores the shield bit for ids not listed here.
constexpr int kShieldIds[] = {1, 4, 9, 11, 16, 17, 25, 26, 29};
bool ShieldCapable(int id) {
  for (int s : kShieldIds)
    if (s == id) return true;
  return false;
}

// Weapon timers never run below their floor; NaN takes the floor too.
float Floor(float value, float floor) { return value >= floor ? value : floor; }

}  // namespace

const WeaponItemInfo& WeaponTableRow(int id) { return id >= 0 && id < kWeaponIds ? kTable.rows[id] : kNoItem; }
// Unlike WeaponTableRow, this reads what the set-up filed, so it gives a zero record before
// InitClientWeapons has run, and its weapon name comes from the object's className.
const WeaponItemInfo& WeaponItemInfoOf(int id) { return id >= 0 && id < kWeaponIds ? g_itemInfo[id] : kNoItem; }
CBasePlayerWeapon* WeaponById(int id) { return id >= 0 && id < kWeaponIds ? g_byId[id] : nullptr; }
CBasePlayer* LocalPlayerObject() { return &g_player; }

// Cheap to call for every command, as the flag lets the work run once. The ServerStyle functions
// must be in place before any object is set up, because LoadResources uses precacheEvent to fill
// fireEvent.
void InitClientWeapons() {
  if (g_done) return;
  g_done = true;
  ClientGlobals.time = Engine().clientTime ? Engine().clientTime() : 0.0f;
  ServerStyle.playbackEvent = PlaybackWeaponEvent;
  ServerStyle.alert = ClientAlert;
  ServerStyle.precacheEvent = Engine().precacheEvent;
  ServerStyle.randomFloat = Engine().randomFloat;
  ServerStyle.randomLong = Engine().randomLong;
  // Taken before any weapon asks for a block, so the player is sure to get one; the post-think
  // uses player.vars without a null test.
  g_player.vars = NextBlock();
  g_player.LoadResources();
  g_player.Setup();
  // Leaves the weapons unprepared in this mode. WeaponById then gives null and the post-think
  // stops before it simulates anything.
  if (g_client.expansionMode == 2) return;
  for (CBasePlayerWeapon* weapon : kWeapons) PrepWeaponEntity(weapon, &g_player);
}

// With no block left the weapon is neither set up nor filed, so lookups of its id stay null. The
// owner is assigned after LoadResources and Setup, which therefore must not use it. DescribeItem
// comes last because it reads the className that Setup wrote.
void PrepWeaponEntity(CBasePlayerWeapon* weapon, CBasePlayer* owner) {
  EntityVars* block = NextBlock();
  if (!block) return;
  weapon->vars = block;
  weapon->LoadResources();
  weapon->Setup();
  weapon->owner = owner;
  WeaponItemInfo info{};
  weapon->DescribeItem(&info);
  if (info.id < 0 || info.id >= kWeaponIds) return;
  g_byId[info.id] = weapon;
  g_itemInfo[info.id] = info;
}

// Runs one command in three stages: it loads the objects from before, lets the held weapon think,
// then stores the result in after with the timers moved on. The engine may predict the same
// command again from an older state, so weapon state that has to survive belongs in the records,
// not just in the objects.
void WeaponsPostThink(PredictedState* before, PredictedState* after, MoveCommand* command, double time,
                      uint32_t randomSeed) {
  // Milliseconds to seconds: a 16 ms command gives 0.016.
  const float dt = static_cast<float>(command->durationMs) / 1000.0f;
  InitClientWeapons();
  // Must follow InitClientWeapons, which on its first run sets the time from the client clock; the
  // command's own time has to win.
  ClientGlobals.time = static_cast<float>(time);

  CBasePlayerWeapon* held = WeaponById(before->client.weaponId);
  // The pointer is valid for this call only, so both ways out set it back to null.
  SetFinalState(after);

  CBasePlayer& player = g_player;
  EntityVars& ev = *player.vars;
  if (Predicting()) {
    const float health = after->client.health;
    // Crossing zero health in either direction puts the weapon away or takes it out. activeWeapon
    // is still the one from the previous run here, since the held one is assigned further down.
    if (health <= 0.0f && g_rememberedHealth > 0) {
      if (player.activeWeapon) player.activeWeapon->PutAway(0);
    } else if (health > 0.0f && g_rememberedHealth <= 0) {
      if (player.activeWeapon) player.activeWeapon->TakeOut();
    }
    g_rememberedHealth = SaturatedInt(health);
  }
  if (!held) {
    SetFinalState(nullptr);
    return;
  }

  // Loads all prepared weapons, not just the held one, because the closing loop writes each of
  // them back; an object left alone would store values from another command.
  for (int i = 0; i < kWeaponIds; ++i) {
    CBasePlayerWeapon* w = g_byId[i];
    if (!w) continue;
    const WeaponPredictionRecord& r = before->weapons[i];
    w->roundsInClip = r.clip;
    w->primaryReady = r.primaryReady;
    w->secondaryReady = r.secondaryReady;
    w->idleDue = r.idleDue;
    w->reloading = r.reloading;
    w->reloadStage = r.reloadStage;
    w->throwStart = r.throwStart;
    w->throwRelease = r.throwRelease;
    w->strikeCount = r.iuser[0];
    w->modeBits = r.modeBits;
    w->lastShotTime = r.lastShotTime;
    w->recoilShots = r.recoilShots;
  }

  const float kind = before->client.vuser[3][0];
  // The comparison also turns away NaN and negative kinds, which keeps the index below valid;
  // otherwise the kind becomes 0 and no ammunition is loaded.
  if (kind >= 0.0f && kind < 32.0f) {
    held->ammoKind = static_cast<int32_t>(kind);
    player.ammoByKind[held->ammoKind] = SaturatedInt(before->client.vuser[3][1]);
  } else {
    held->ammoKind = 0;
  }

  PredictionOutputs.modeBits = held->modeBits;
  player.randomSeed = randomSeed;

  const int32_t buttons = command->buttons;
  player.previousButtons = before->player.oldButtons;
  // XOR leaves the buttons that differ. Old 3 and new 6 give 5: bit 4 is pressed, bit 1 released,
  // and bit 2, held in both, appears in neither.
  const int32_t changed = player.previousButtons ^ buttons;
  player.pressedButtons = changed & buttons;
  player.releasedButtons = changed & ~buttons;

  const LocalPlayerData& in = before->client;
  std::memcpy(ev.viewAngles, command->viewAngles, sizeof ev.viewAngles);
  std::memcpy(ev.origin, in.origin, sizeof ev.origin);
  std::memcpy(ev.velocity, in.velocity, sizeof ev.velocity);
  ev.deadState = in.deadFlag;
  ev.waterLevel = in.waterLevel;
  ev.maxSpeed = in.maxSpeed;
  std::memcpy(ev.punchAngles, in.punchAngles, sizeof ev.punchAngles);
  ev.fov = in.fov;
  ev.weaponAnimation = in.weaponAnim;
  ev.viewModel = in.viewModel;
  ev.flags = in.flags;
  player.zoomFov = SaturatedInt(in.fov);
  ev.buttons = buttons;
  player.attackReady = in.nextAttack;

  PredictionOutputs.playerFlags = ev.flags;
  std::memcpy(PredictionOutputs.playerVelocity, ev.velocity, sizeof ev.velocity);
  PredictionOutputs.playerSpeed =
      std::sqrt(ev.velocity[0] * ev.velocity[0] + ev.velocity[1] * ev.velocity[1] + ev.velocity[2] * ev.velocity[2]);
  PredictionOutputs.waterLevel = ev.waterLevel;

  // Ten counters arrive in three places: 0 to 3 in ammo, 4 to 6 in vuser[1], 7 to 9 in vuser[2].
  // The store below must use the same split.
  for (int i = 0; i < 4; ++i) player.caliberCounters[i] = in.ammo[i];
  for (int i = 0; i < 3; ++i) {
    player.caliberCounters[4 + i] = SaturatedInt(in.vuser[1][i]);
    player.caliberCounters[7 + i] = SaturatedInt(in.vuser[2][i]);
  }

  if (Engine().localPlayer) {
    if (EntityRecord* local = Engine().localPlayer()) {
      std::memcpy(ev.origin, in.origin, sizeof ev.origin);
      std::memcpy(ev.angles, local->angles, sizeof ev.angles);
      // Replaces the command's view angles copied above whenever there is a local player entity.
      std::memcpy(ev.viewAngles, LastView.angles, sizeof ev.viewAngles);
    }
  }

  // Bit 2 is inverted: freezeFlag is 1 while it is clear. A value of 9 therefore allows firing,
  // sets freezeFlag, and reports a shield only if the held weapon can go with one.
  const int32_t extra = in.iuser[2];
  PredictionOutputs.stateBits = extra;
  player.mayFire = (extra & 1) ? 1 : 0;
  PredictionOutputs.freezeFlag = (extra & 2) ? 0 : 1;
  PredictionOutputs.inBombZone = (extra & 4) ? 1 : 0;
  PredictionOutputs.holdingShield = ((extra & 8) && ShieldCapable(held->id)) ? 1 : 0;
  PredictionOutputs.holdingKnife = held->id == kWeaponKnife ? 1 : 0;

  player.activeWeapon = held;

  // The weapon thinks only for a player who is not dead, has a view model, is not spectating and
  // whose general attack delay has run out.
  if (ev.deadState != 5 && !g_hud.m_health.IsDead() && ev.viewModel != 0 && SpectatorState.mode == 0 &&
      player.attackReady <= 0.0f)
    held->CommandThink();

  after->client.weaponId = before->client.weaponId;

  const int select = command->weaponSelect;
  // The record must carry the selected id, which refuses a weapon whose slot is empty in this
  // state.
  if (select != 0 && ev.deadState != 5 && select < kWeaponIds && before->weapons[select].id == select) {
    CBasePlayerWeapon* next = g_byId[select];
    if (next && next != held) {
      if (player.activeWeapon) player.activeWeapon->PutAway(0);
      player.previousWeapon = player.activeWeapon;
      player.activeWeapon = next;
      // Comes before the copy to after, so the view model and animation set by the new weapon go
      // out with this command.
      next->TakeOut();
      after->client.weaponId = select;
    }
  }

  LocalPlayerData& out = after->client;
  out.viewModel = ev.viewModel;
  out.fov = ev.fov;
  out.weaponAnim = ev.weaponAnimation;
  out.maxSpeed = ev.maxSpeed;
  std::memcpy(out.punchAngles, ev.punchAngles, sizeof out.punchAngles);
  out.nextAttack = player.attackReady;
  for (int i = 0; i < 4; ++i) out.ammo[i] = player.caliberCounters[i];
  for (int i = 0; i < 3; ++i) {
    out.vuser[1][i] = static_cast<float>(player.caliberCounters[4 + i]);
    out.vuser[2][i] = static_cast<float>(player.caliberCounters[7 + i]);
  }
  out.iuser[2] = extra;

  // Sent only on a change and while predicting, so an animation already playing is not restarted
  // by each command.
  if (Predicting() && GetViewModelAnim() != out.weaponAnim) SendWeaponAnimation(out.weaponAnim, out.weaponId, 2, 1);

  // Still the weapon held at the start, even after a switch, because its ammunition is what was
  // loaded above.
  if (held->ammoKind >= 0 && held->ammoKind < kAmmoKinds) {
    out.vuser[3][0] = static_cast<float>(held->ammoKind);
    out.vuser[3][1] = static_cast<float>(player.ammoByKind[held->ammoKind]);
  } else {
    out.vuser[3][0] = -1.0f;
    out.vuser[3][1] = 0.0f;
  }

  for (int i = 0; i < kWeaponIds; ++i) {
    WeaponPredictionRecord& r = after->weapons[i];
    CBasePlayerWeapon* w = g_byId[i];
    if (!w) {
      r = WeaponPredictionRecord{};
      continue;
    }
    r.clip = w->roundsInClip;
    r.primaryReady = w->primaryReady;
    r.secondaryReady = w->secondaryReady;
    r.idleDue = w->idleDue;
    r.reloading = w->reloading;
    r.reloadStage = w->reloadStage;
    r.nextReloadStep = w->nextReloadStep;
    r.throwStart = w->throwStart;
    r.throwRelease = w->throwRelease;
    r.iuser[0] = w->strikeCount;
    r.modeBits = w->modeBits;
    r.recoilShots = w->recoilShots;
    r.lastShotTime = w->lastShotTime;

    // The countdown is applied to the stored record, after the think. A delay of 0.1 set by this
    // command is stored as 0.084 when the command lasts 16 ms.
    r.nextReloadStep -= dt;
    r.aimBonusTimer -= dt;
    r.primaryReady -= dt;
    r.secondaryReady -= dt;
    r.idleDue -= dt;
    // The value -9999 marks a pump timer that is not running and must stay exact.
    if (r.pumpTimer != -9999.0f) {
      r.pumpTimer -= dt;
      if (!(r.pumpTimer >= -1.0f)) r.pumpTimer = 1.0f;
    }
    r.aimBonusTimer = Floor(r.aimBonusTimer, -1.0f);
    // Primary may fall to -1 while secondary and idle stop at -0.001. At or below zero counts as
    // ready in the idle test, so the floors only bound how far a timer runs on.
    r.primaryReady = Floor(r.primaryReady, -1.0f);
    r.secondaryReady = Floor(r.secondaryReady, -0.001f);
    r.idleDue = Floor(r.idleDue, -0.001f);
    r.nextReloadStep = Floor(r.nextReloadStep, -0.001f);
  }

  out.nextAttack = Floor(out.nextAttack - dt, -0.001f);
  SetFinalState(nullptr);
}

// Does nothing if a pointer is null. SetPredicting must come first, since the post-think asks
// Predicting() before it touches health or animations. The field of view stored by the post-think
// is then replaced with g_client.lastFov.
void Weapons_PostRunCmd(PredictedState* before, PredictedState* after, MoveCommand* command, int predicting,
                        double time, uint32_t randomSeed) {
  if (!before || !after || !command) return;
  SetPredicting(predicting);
  WeaponsPostThink(before, after, command, time, randomSeed);
  after->client.fov = g_client.lastFov;
  if (predicting) g_predictionExt.notePredictedWeapon(after->client.weaponId);
}
