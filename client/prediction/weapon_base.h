// The prediction's object world: entity, player and weapon classes with their shared services.
#pragma once

#include <cstdint>

#include "core/input.h"  // the command's button bits

struct PredictedState;
struct MoveCommand;

constexpr int kWeaponIds = 32;
constexpr int kAmmoKinds = 32;
constexpr int kCaliberCounters = 10;

// Effects bits.
constexpr int32_t kEffectMuzzleFlash = 2;
constexpr int32_t kEffectNoDraw = 128;

// Mode bit of a raised shield.
constexpr int32_t kModeShieldRaised = 32;

// Item-info flag: an empty clip is not reloaded by itself.
constexpr int32_t kItemNoAutoReload = 2;

constexpr int kWeaponKnife = 29;

// The variables every object owns.
struct EntityVars {
  const char* className;  // entity class name, null when none
  float origin[3];
  float velocity[3];
  float angles[3];
  float viewAngles[3];
  float punchAngles[3];
  float viewOffset[3];
  float absMin[3];
  float absMax[3];
  int32_t buttons;
  int32_t flags;
  int32_t deadState;
  float health;
  int32_t waterLevel;
  float maxSpeed;
  float fov;
  int32_t weaponAnimation;
  int32_t viewModel;
  int32_t effects;
  int32_t solid;
  int32_t moveType;
  float nextThink;
  void* engineEntity;  // always empty in the client
};

struct ClientGlobalsRecord {
  float time;
  float forward[3];
  float right[3];
  float up[3];
};
extern ClientGlobalsRecord ClientGlobals;

// The server-style services the weapon code calls.
struct ServerStyleTable {
  void (*playbackEvent)(int flags, const void* invoker, uint16_t eventIndex, float delay, const float* origin,
                        const float* angles, float float1, float float2, int int1, int int2, int flag1, int flag2);
  uint16_t (*precacheEvent)(int type, const char* script);
  float (*randomFloat)(float low, float high);
  int32_t (*randomLong)(int32_t low, int32_t high);
  void (*alert)(const char* format, ...);
};
extern ServerStyleTable ServerStyle;

struct WeaponItemInfo {
  int32_t bucket;
  int32_t position;
  const char* ammoName;  // null: none
  int32_t ammoMax;
  const char* secondaryAmmoName;
  int32_t secondaryAmmoMax;
  const char* weaponName;
  int32_t clipSize;  // -1: no clip
  int32_t id;
  int32_t flags;
  int32_t weight;
};

class CBaseEntity;
class CBasePlayer;
class CBasePlayerWeapon;

using EntityCallback = void (*)(CBaseEntity* self);
using EntityUseCallback = void (*)(CBaseEntity* self, CBaseEntity* activator, CBaseEntity* caller, int useType,
                                   float value);

class CBaseEntity {
 public:
  EntityVars* vars = nullptr;
  EntityCallback think = nullptr;
  EntityCallback touch = nullptr;
  EntityUseCallback use = nullptr;
  EntityCallback blocked = nullptr;

  virtual void Setup() {}
  virtual void LoadResources() {}
  virtual void ApplyKeyValue(const char* key, const char* value) {}
  virtual void OnKilled(int gibMode);
  virtual bool HasVelocity() const;
  virtual bool IsLiving() const;
  virtual bool IsBrushEntity() const;
  virtual void RunThink();
  virtual void RunTouch(CBaseEntity* other);
  virtual void RunUse(CBaseEntity* activator, CBaseEntity* caller, int useType, float value);
  virtual void RunBlocked(CBaseEntity* other);
  virtual void BoxCentre(float* out) const;
  virtual void EyePoint(float* out) const;
  virtual void EarPoint(float* out) const;
  virtual void AimPoint(float* out) const;

  // Exported under the engine's member name; the only member export with a body.
  __attribute__((visibility("default"))) void SUB_CallUseToggle();
};

class CBaseDelay : public CBaseEntity {};
class CBaseAnimating : public CBaseDelay {};
class CBaseToggle : public CBaseAnimating {};
class CBaseMonster : public CBaseToggle {};

class CBasePlayer : public CBaseMonster {
 public:
  uint32_t randomSeed = 0;
  float attackReady = 0.0f;  // counts down; weapons act at or below 0
  int32_t previousButtons = 0;
  int32_t pressedButtons = 0;
  int32_t releasedButtons = 0;
  CBasePlayerWeapon* activeWeapon = nullptr;
  CBasePlayerWeapon* previousWeapon = nullptr;
  int32_t ammoByKind[kAmmoKinds]{};
  int32_t caliberCounters[kCaliberCounters]{};  // index = counter number - 1
  uint8_t mayFire = 0;
  uint8_t restoreZoom = 0;
  int32_t zoomToRestore = 0;
  int32_t zoomFov = 90;
  char poseName[32]{};
  uint8_t shieldRaised = 0;

  void Setup() override;
  void OnKilled(int gibMode) override;
  void AimPoint(float* out) const override;
  void MuzzleOrigin(float* out) const;

  // Cartridges of an ammunition kind; kinds outside the table read and write a scratch slot.
  int32_t& Ammo(int32_t kind);

 private:
  int32_t scratchAmmo_ = 0;
};

class CBasePlayerItem : public CBaseAnimating {
 public:
  CBasePlayer* owner = nullptr;
  int32_t id = 0;

  virtual int DescribeItem(WeaponItemInfo* info) { return 0; }
  virtual bool MayTakeOut() { return true; }
  virtual bool MayDrop() { return true; }
  virtual int TakeOut() { return 0; }
  virtual bool MayPutAway() { return true; }
  virtual void PutAway(int skipLocal);
  virtual void CommandThink() {}
  virtual float MoveSpeedLimit() { return 250.0f; }
  virtual int InventoryGroup() { return 1; }
  void OnKilled(int gibMode) override;
};

class CBasePlayerWeapon : public CBasePlayerItem {
 public:
  explicit CBasePlayerWeapon(int classId) : classId_(classId) {}

  int32_t emptyClickArmed = 0;
  int32_t emptyTrigger = 0;
  float primaryReady = 0.0f;
  float secondaryReady = 0.0f;
  float idleDue = 0.0f;
  int32_t ammoKind = 0;
  int32_t secondaryAmmoKind = 0;
  int32_t roundsInClip = 0;
  int32_t reloading = 0;
  int32_t reloadStage = 0;
  float nextReloadStep = 0.0f;
  int32_t startingRounds = 0;
  int32_t speedCap = 250;
  uint8_t triggerLatched = 0;
  float spreadFactor = 0.0f;
  float lastShotTime = 0.0f;
  int32_t recoilShots = 0;
  float recoilDecayTime = 0.0f;
  int32_t modeBits = 0;
  float throwStart = 0.0f;
  float throwRelease = 0.0f;
  int32_t strikeCount = 0;
  float pistolBurstTime = 0.0f;
  int32_t pistolBurstShots = 0;
  float rifleBurstTime = 0.0f;
  int32_t rifleBurstShots = 0;
  float rifleBurstSpread = 0.0f;
  uint16_t pistolBurstEvent = 0;
  uint16_t rifleBurstEvent = 0;

  void CommandThink() override;
  virtual void ArmEmptyClick() { emptyClickArmed = 1; }
  virtual void PlayViewAnimation(int animation, int skipLocal);
  virtual void FirePrimary() {}
  virtual void FireSecondary() {}
  virtual void StartReload() {}
  virtual void Idle() {}
  virtual int UsesLocalTimers() { return 1; }
  void PutAway(int skipLocal) override;

  // Services of the classes.
  int TakeOutWith(const char* viewModel, const char* weaponModel, int animation, const char* poseName, int skipLocal);
  int ReloadWith(int clipSize, int animation, float delay);
  static float AttackDelay(float t) { return t; }
  void BulletSpread(float spread, bool attackerPresent, uint32_t seed, float* out);
  void ContinueBurst(int32_t& shots, float& shotTime, bool pistolBurst);
  bool ToggleShield(int raiseAnimation, int lowerAnimation);
  void ShieldFirePose();
  void ShieldRestPose();

  // The item information of this weapon's id (a zero record when none is filed).
  const WeaponItemInfo& ItemInfo() const;
  int32_t ClipSize() const { return ItemInfo().clipSize; }

  // --- The shape the classes share (weapon_shape.cpp) ---
  uint16_t fireEvent = 0;  // the class's event script, 0 until registered

  // Name from the id table, resources, id and starting rounds.
  void Setup() override;
  // Registers EventScript() when the class names one.
  void LoadResources() override;
  // The class's row of the id table.
  int DescribeItem(WeaponItemInfo* info) override;
  virtual const char* EventScript() const { return nullptr; }
  virtual int32_t StartingRounds() const { return 0; }

  enum class MoveState { Airborne, Moving, Ducking, Still };
  // The owner's movement state for the spread; a threshold of 0 means any movement.
  MoveState MovementState(float speedThreshold) const;
  // True (and the attack delayed by 0.15 s) when the owner is under water.
  bool RefusedUnderWater();

  struct AutomaticRecoil {
    int32_t divisor;  // D
    float base;       // B
    float cap;        // C
    bool squared;     // recoilShots squared instead of cubed
  };
  struct SemiAutomaticRecoil {
    float cycleDecrement;
    float window;  // T
    float scale;   // M
    float low, high;
  };
  struct ShotTiming {
    float cycle;  // primary and secondary delay after the shot
    float idle;   // idleDue after the shot
  };
  void FireShotAutomatic(float spread, ShotTiming timing, const AutomaticRecoil& recoil);
  void FireShotSemiAutomatic(float spread, ShotTiming timing, const SemiAutomaticRecoil& recoil);
  // One round out of the clip, its spread offset, the event and the timers.
  void Shot(float spread, ShotTiming timing);

  // The last six arguments of a shot's event; filled with the default layout before LayoutShotEvent.
  struct ShotEvent {
    float float1, float2;
    int32_t int1, int2, flag1, flag2;
  };
  virtual void LayoutShotEvent(ShotEvent& event, const float* offset) {}
  virtual void AfterShotKick() {}

  // Reload after the calibre test (counter 1..10; 0 skips the test); 1 when a reload started.
  int ReloadShape(int caliberCounter, int animation, float delay);
  virtual void OnReloadStarted() {}
  // The idle animation once idleDue has run out.
  void IdleShape(float again, int animation, bool armEmptyClick = true);

 private:
  void SpreadPair(uint32_t seed, bool attackerPresent, float& x, float& y);
  int classId_;
};

bool IgnoresSecondaryButton(int id);
bool IsPistol(int id);

bool HoldingShield();
void MakeAimVectors(const float* angles);
CBasePlayer* LocalPlayerObject();

struct ClientTraceResult {
  int32_t allSolid;
  int32_t startSolid;
  int32_t inOpen;
  int32_t inWater;
  float fraction;
  float endPosition[3];
  float planeDistance;
  float planeNormal[3];
  void* hit;
  int32_t hitGroup;
};
void ClientTraceLine(const float* start, const float* end, int mode, void* ignore, ClientTraceResult* result);
void PlayRadioLocally(const char* sound, const char* text, int pitch);
void ClientAlert(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Saturating arithmetic for values that come from the engine's records.
int32_t SaturatedInt(float value);  // NaN gives 0
int32_t SaturatedAdd(int32_t a, int64_t b);
