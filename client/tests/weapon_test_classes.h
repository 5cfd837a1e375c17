// Weapon classes of the tests, built on the common shape with constants of their own.
#pragma once

#include "prediction/weapon_base.h"

// An automatic rifle filed over id 28 (clip 30 of the id table), calibre counter 5.
class CTestRifle : public CBasePlayerWeapon {
 public:
  static constexpr int kId = 28;
  enum { kIdleAnim = 0, kReloadAnim = 1, kDrawAnim = 2 };
  static constexpr AutomaticRecoil kRecoil{200, 0.2f, 1.25f, false};
  static constexpr ShotTiming kTiming{0.0955f, 1.9f};

  CTestRifle() : CBasePlayerWeapon(kId) {}
  const char* EventScript() const override { return "events/testrifle.sc"; }
  int32_t StartingRounds() const override { return 90; }
  int TakeOut() override {
    ++takeOuts;
    return TakeOutWith("models/v_testrifle.mdl", "models/p_testrifle.mdl", kDrawAnim, "rifle", UsesLocalTimers() != 0);
  }
  void PutAway(int skipLocal) override {
    ++putAways;
    // The override only counts; the base call has to stay, or the weapon would not really be put
    // away.
    CBasePlayerWeapon::PutAway(skipLocal);
  }
  void FirePrimary() override {
    ++fired;
    // Spread() is evaluated before the call, so a shot uses the factor left by earlier shots and
    // not the one it produces itself.
    FireShotAutomatic(Spread(), kTiming, kRecoil);
  }
  float Spread() const {
    // The spread widens as the factor grows. At 0.2 it is 0.12 in the air, 0.054 moving and 0.0055
    // standing still; ducking gives 0 whatever the factor.
    switch (MovementState(140.0f)) {
      case MoveState::Airborne: return 0.04f + 0.4f * spreadFactor;
      case MoveState::Moving: return 0.04f + 0.07f * spreadFactor;
      case MoveState::Ducking: return 0.0f;
      case MoveState::Still: return 0.0275f * spreadFactor;
    }
    // The four states return above; this covers any other value.
    return 0.0f;
  }
  void FireSecondary() override { ++secondaryFired; }
  void StartReload() override {
    ++reloads;
    ReloadShape(5, kReloadAnim, 2.45f);
  }
  void OnReloadStarted() override {
    // A started reload takes the rifle back to its narrowest starting spread, ends the shot count
    // and releases the trigger latch.
    spreadFactor = 0.2f;
    recoilShots = 0;
    triggerLatched = 0;
  }
  void Idle() override {
    ++idles;
    IdleShape(20.0f, kIdleAnim);
  }

  // Counts of the calls that reached each override. The class does not reset them, so a test that
  // shares the object with others should compare differences.
  int fired = 0, secondaryFired = 0, reloads = 0, idles = 0, takeOuts = 0, putAways = 0;
};

// A semi-automatic pistol that may carry a shield, filed over id 26 (clip 7; its secondary
// button counts only with a shield).
class CTestPistol : public CBasePlayerWeapon {
 public:
  static constexpr int kId = 26;
  enum { kIdleAnim = 0, kShootAnim = 1, kDrawAnim = 5, kRaiseAnim = 6, kLowerAnim = 7 };
  static constexpr SemiAutomaticRecoil kRecoil{0.075f, 0.3f, 0.275f, 0.6f, 0.92f};
  static constexpr ShotTiming kTiming{0.225f, 2.0f};

  CTestPistol() : CBasePlayerWeapon(kId) {}
  int TakeOut() override {
    ++takeOuts;
    return TakeOutWith("models/v_testpistol.mdl", "models/p_testpistol.mdl", kDrawAnim, "onehanded", 1);
  }
  void FirePrimary() override {
    ++fired;
    // Here a higher factor narrows the spread, the reverse of the rifle: 0.6 gives 0.04 and 0.92
    // gives 0.008.
    FireShotSemiAutomatic(0.1f * (1.0f - spreadFactor), kTiming, kRecoil);
  }
  // Two degrees are taken from whatever pitch is already there, so quick shots add up.
  void AfterShotKick() override { owner->vars->punchAngles[0] -= 2.0f; }
  void FireSecondary() override {
    ++secondaryFired;
    ToggleShield(kRaiseAnim, kLowerAnim);
  }
  void StartReload() override {
    ++reloads;
    ReloadShape(6, 3, 2.7f);
  }
  void Idle() override {
    ++idles;
    IdleShape(5.0f, kIdleAnim);
  }

  int fired = 0, secondaryFired = 0, reloads = 0, idles = 0, takeOuts = 0;
};
