// The 29 weapon classes, one object each: a family's classes read their values from the family's table, the
// C4 and the knife are classes of their own.
#pragma once

#include "prediction/weapon_base.h"

// An automatic weapon: every operation reads the class's row of the automatic family's table.
#define DM_AUTOMATIC_CLASS(name, weaponId)                                \
  class name : public CBasePlayerWeapon {                                 \
   public:                                                                \
    static constexpr int kId = weaponId;                                  \
    name() : CBasePlayerWeapon(kId) {}                                    \
    const char* EventScript() const override;                             \
    int32_t StartingRounds() const override;                              \
    void LoadResources() override;                                        \
    void Setup() override;                                                \
    int TakeOut() override;                                               \
    void FirePrimary() override;                                          \
    void FireSecondary() override;                                        \
    void StartReload() override;                                          \
    void OnReloadStarted() override;                                      \
    void Idle() override;                                                 \
    float MoveSpeedLimit() override;                                      \
    void LayoutShotEvent(ShotEvent& event, const float* offset) override; \
  }

// A pistol: the semi-automatic shape with the values of the pistols' table; the Elite keeps two scripts.
#define DM_PISTOL_CLASS(name, weaponId)                                   \
  class name : public CBasePlayerWeapon {                                 \
   public:                                                                \
    static constexpr int kId = weaponId;                                  \
    name() : CBasePlayerWeapon(kId) {}                                    \
    uint16_t leftEvent = 0, rightEvent = 0;                               \
    float previousShotTime = 0.0f;                                        \
    const char* EventScript() const override;                             \
    int32_t StartingRounds() const override;                              \
    void LoadResources() override;                                        \
    void Setup() override;                                                \
    int TakeOut() override;                                               \
    void FirePrimary() override;                                          \
    void FireSecondary() override;                                        \
    void StartReload() override;                                          \
    void OnReloadStarted() override;                                      \
    void Idle() override;                                                 \
    float MoveSpeedLimit() override;                                      \
    int InventoryGroup() override { return 2; }                           \
    void LayoutShotEvent(ShotEvent& event, const float* offset) override; \
    void AfterShotKick() override;                                        \
  }

// A sniper rifle: bolt-action or automatic, with the values of the sniper rifles' table.
#define DM_SNIPER_CLASS(name, weaponId)                                   \
  class name : public CBasePlayerWeapon {                                 \
   public:                                                                \
    static constexpr int kId = weaponId;                                  \
    name() : CBasePlayerWeapon(kId) {}                                    \
    const char* EventScript() const override;                             \
    int32_t StartingRounds() const override;                              \
    void Setup() override;                                                \
    int TakeOut() override;                                               \
    void FirePrimary() override;                                          \
    void FireSecondary() override;                                        \
    void StartReload() override;                                          \
    void OnReloadStarted() override;                                      \
    void Idle() override;                                                 \
    float MoveSpeedLimit() override;                                      \
    void LayoutShotEvent(ShotEvent& event, const float* offset) override; \
  }

// A shotgun: one event per shot, a staged reload, with the values of the shotguns' table.
#define DM_SHOTGUN_CLASS(name, weaponId)      \
  class name : public CBasePlayerWeapon {     \
   public:                                    \
    static constexpr int kId = weaponId;      \
    name() : CBasePlayerWeapon(kId) {}        \
    float pumpDue = 0.0f;                     \
    const char* EventScript() const override; \
    int32_t StartingRounds() const override;  \
    int TakeOut() override;                   \
    void FirePrimary() override;              \
    void StartReload() override;              \
    void Idle() override;                     \
    float MoveSpeedLimit() override;          \
  }

// A hand grenade: pin pull, throw and re-draw, and the shield.
#define DM_GRENADE_CLASS(name, weaponId)                                     \
  class name : public CBasePlayerWeapon {                                    \
   public:                                                                   \
    static constexpr int kId = weaponId;                                     \
    name() : CBasePlayerWeapon(kId) {}                                       \
    const char* EventScript() const override;                                \
    int32_t StartingRounds() const override { return 1; }                    \
    void Setup() override;                                                   \
    int TakeOut() override;                                                  \
    bool MayTakeOut() override;                                              \
    bool MayDrop() override { return false; }                                \
    bool MayPutAway() override;                                              \
    void PutAway(int skipLocal) override;                                    \
    void FirePrimary() override;                                             \
    void FireSecondary() override;                                           \
    void Idle() override;                                                    \
    float MoveSpeedLimit() override { return static_cast<float>(speedCap); } \
    int InventoryGroup() override { return 4; }                              \
  }

// Stamps out the weapon types that share a family's shape and spells out by hand the two that do
// not. Each class passes its kId to the CBasePlayerWeapon constructor, and code holding a base
// pointer reaches the weapon's behaviour through the overrides. Overrides declared without a body
// need a definition for every class, because two classes from one macro are still unrelated types.
// The macros leave off the closing semicolon, which the line using them supplies, and they are
// undefined at the end so their names do not spread to including files.
DM_PISTOL_CLASS(CP228, 1);
// The ids run from 1 to 30 but skip 2, so a table indexed by kId needs 31 slots and a loop over
// ids must cope with the gap. The sniper shape declares no LoadResources and no InventoryGroup, so
// the base class answers both.
DM_SNIPER_CLASS(CSCOUT, 3);
// The grenade shape fixes its answers inline: one starting round, group 4 and no dropping.
// MayTakeOut and MayPutAway are overridden as well, so both changes of weapon are decided by the
// grenade itself. MoveSpeedLimit reads speedCap at the moment of the call, so a changed cap counts
// from the next call on.
DM_GRENADE_CLASS(CHEGrenade, 4);
// The shotgun shape overrides neither Setup, FireSecondary nor LayoutShotEvent, so the base
// versions run for those. Its pumpDue belongs to the object and starts at 0, which means two
// shotguns never share a pending pump.
DM_SHOTGUN_CLASS(CXM1014, 5);
// Written out by hand because it fits no family: it has no secondary fire, reload or event script
// of its own and leaves these to the base class. It also leaves MayDrop to the base, unlike the
// knife and the grenades.
class CC4 : public CBasePlayerWeapon {
 public:
  static constexpr int kId = 6;
  CC4() : CBasePlayerWeapon(kId) {}
  // A single round, as for a grenade: the count stands for the one charge carried.
  int32_t StartingRounds() const override { return 1; }
  int TakeOut() override;
  void FirePrimary() override;
  void Idle() override;
  void PutAway(int skipLocal) override;
  // The empty body replaces the base behaviour, so a use call on this object has no effect. The
  // parameters stay unnamed because none is read, but their types must match the base signature
  // for override to compile.
  void RunUse(CBaseEntity*, CBaseEntity*, int, float) override {}
  // A constant, where the knife and the grenades read speedCap; changing speedCap has no influence
  // on the limit reported here.
  float MoveSpeedLimit() override { return 250.0f; }
  // The groups set in this header are 2 for pistols, 3 for the knife, 4 for grenades and 5 here;
  // the other shapes keep the base value.
  int InventoryGroup() override { return 5; }
};
// The automatic shape adds no fields, so whatever changes from shot to shot is held by the base
// object or outside the weapon.
DM_AUTOMATIC_CLASS(CMAC10, 7);
DM_AUTOMATIC_CLASS(CAUG, 8);
DM_GRENADE_CLASS(CSmokeGrenade, 9);
// The two event fields and previousShotTime come from the pistol macro, so every pistol object
// carries them, not just this one. All three start at zero.
DM_PISTOL_CLASS(CELITE, 10);
DM_PISTOL_CLASS(CFiveSeven, 11);
DM_AUTOMATIC_CLASS(CUMP45, 12);
DM_SNIPER_CLASS(CSG550, 13);
DM_AUTOMATIC_CLASS(CGalil, 14);
DM_AUTOMATIC_CLASS(CFamas, 15);
DM_PISTOL_CLASS(CUSP, 16);
DM_PISTOL_CLASS(CGLOCK18, 17);
DM_SNIPER_CLASS(CAWP, 18);
DM_AUTOMATIC_CLASS(CMP5N, 19);
DM_AUTOMATIC_CLASS(CM249, 20);
DM_SHOTGUN_CLASS(CM3, 21);
DM_AUTOMATIC_CLASS(CM4A1, 22);
DM_AUTOMATIC_CLASS(CTMP, 23);
DM_SNIPER_CLASS(CG3SG1, 24);
DM_GRENADE_CLASS(CFlashbang, 25);
DM_PISTOL_CLASS(CDEAGLE, 26);
DM_AUTOMATIC_CLASS(CSG552, 27);
DM_AUTOMATIC_CLASS(CAK47, 28);
// The melee weapon, with slash and thrust in place of shots that use up rounds. SwingAgain is
// given default visibility so that it stays in the library's symbol table even when other symbols
// are hidden; its exported symbol is built from the class and method names, so renaming either one
// changes what a lookup by name finds.
class CKnife : public CBasePlayerWeapon {
 public:
  static constexpr int kId = 29;
  CKnife() : CBasePlayerWeapon(kId) {}
  // Returned inline as a literal, so the pointer stays valid for the whole run and nobody has to
  // free it.
  const char* EventScript() const override { return "events/knife.sc"; }
  void Setup() override;
  int TakeOut() override;
  void FirePrimary() override;
  void FireSecondary() override;
  void Idle() override;
  void PutAway(int skipLocal) override;
  // Refuses every drop whatever the state, just as the grenade classes do.
  bool MayDrop() override { return false; }
  // The cast is needed only because the function returns float; the value follows speedCap at each
  // call.
  float MoveSpeedLimit() override { return static_cast<float>(speedCap); }
  int InventoryGroup() override { return 3; }
  // Exported under the engine's member name: a follow-up slash that is not a first strike.
  __attribute__((visibility("default"))) void SwingAgain();
  // The flag separates the opening swing from a follow-up. SwingAgain stands for the follow-up
  // case, so code that treats the two differently must keep passing the flag on.
  int Slash(bool firstStrike);
  int Thrust(bool firstStrike);
};
DM_AUTOMATIC_CLASS(CP90, 30);

#undef DM_AUTOMATIC_CLASS
#undef DM_PISTOL_CLASS
#undef DM_SNIPER_CLASS
#undef DM_SHOTGUN_CLASS
#undef DM_GRENADE_CLASS
