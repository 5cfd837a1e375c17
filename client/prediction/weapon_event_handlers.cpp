// The handlers of the weapon, knife, vehicle and gadget events: one firing body over a table of the weapons.
#include "prediction/weapon_event_handlers.h"

#include "core/bridge.h"
#include "core/client_state.h"
#include "core/pending.h"
#include "core/prediction_outputs.h"
#include "hud/weapon_registry.h"
#include "prediction/weapon_base.h"
#include "prediction/weapon_events.h"

namespace {

// Plays out weapon and gadget events on the client: view animation, muzzle flash, ejected shell,
// sound and bullet traces. Most firing handlers pass a constant FiringRow to FireWeaponEvent,
// which takes the row's values and branches on its Special where values are not enough. The paired
// pistols and the torch have bodies of their own, while the knife and several gadgets go through
// UseGadget. Animation and flash are limited to the local shooter, whereas sound and bullets are
// produced for everyone. The helpers share the engine's random numbers and, for shield and fire
// mode, PredictionOutputs.
enum class Shell { kNone, kRifle, kPistol, kShotgun };
// Says how the event's two spread numbers are read: kFloats takes them as they are, kThousandths
// divides them by 1000, so 50 becomes 0.05, and kBuckshot ignores them in favour of a fixed cone.
enum class Spread { kFloats, kBuckshot, kThousandths };
// Handlers whose animation, sound or shell need more than the row's values.
enum class Special { kNone, kEmptyAnimation, kGlock, kP228, kUsp, kM4a1, kSniperShell, kM60 };

// The rows below fill this struct by position, so a field added or moved in the middle shifts
// every later value in every row. New fields belong at the end, or all rows must change together.
struct FiringRow {
  float divisor;          // the punch integers were multiplied by this
  // Used only when LocalAnimation reaches its default branch. Rows marked kEmptyAnimation, kGlock,
  // kP228, kUsp or kM4a1 pick their numbers in code, so editing these two fields there changes
  // nothing.
  int animLow, animHigh;  // local animation, drawn from low..high
  // kNone skips the ejection completely, and the three scales that follow are then unused.
  Shell shell;
  // The order is forward, up, right, as ShellEjectInfo takes its scales, and not the forward,
  // right, up order of the vectors. For the first row, 20, -8, 10 means 20 forward, 8 down and 10
  // to the right.
  float forward, up, right;  // local shell scales; right for "cl_righthand" not 0
  // May be null only where FiringSound has a case for the row's Special, as with kGlock, kUsp and
  // kM4a1; every other row reaches the default branch, which hands this pointer to the engine.
  const char* sound;
  const char* otherSound;  // null: one sound only
  // Bullets traced per event, all from one call to FireEventBullets: 9 and 6 for the two shotguns,
  // 1 for the rest.
  int shots;
  float distance;
  int bulletType;
  int penetration;
  Spread spread;
  Special special;
};

// The view punch travels as an integer, so it is scaled up for sending and divided back here: 150
// becomes 1.5 degrees.
constexpr float kPunch = 100.0f;
constexpr float kFinePunch = 10000000.0f;
// Applied to both axes for kBuckshot rows, whatever fparam1 and fparam2 hold.
constexpr float kBuckshotSpread = 0.0725f;

constexpr FiringRow kAk47{kPunch,
                          3,
                          5,
                          Shell::kRifle,
                          20,
                          -8,
                          10,
                          "weapons/ak47-1.wav",
                          "weapons/ak47-2.wav",
                          1,
                          8192,
                          11,
                          2,
                          Spread::kFloats,
                          Special::kNone};
constexpr FiringRow kAug{
    kPunch,        3, 5, Shell::kRifle, 17, -8, 14, "weapons/aug-1.wav", nullptr, 1, 8192, 12, 2, Spread::kFloats,
    Special::kNone};
// With Shell::kNone the three zeros are placeholders that are never read. The penetration of 3 is
// the highest in the table.
constexpr FiringRow kAwp{
    kPunch, 1, 3, Shell::kNone, 0, 0, 0, "weapons/awp1.wav", nullptr, 1, 8192, 10, 3, Spread::kFloats, Special::kNone};
// kEmptyAnimation makes LocalAnimation play 3 when bparam1 is set and otherwise 1 or 2, so the 1
// and 2 written here merely agree with the code.
constexpr FiringRow kDeagle{kPunch,
                            1,
                            2,
                            Shell::kPistol,
                            35,
                            -11,
                            16,
                            "weapons/deagle-1.wav",
                            "weapons/deagle-2.wav",
                            1,
                            8192,
                            13,
                            2,
                            Spread::kFloats,
                            Special::kEmptyAnimation};
constexpr FiringRow kFamas{kFinePunch,
                           3,
                           5,
                           Shell::kRifle,
                           17,
                           -8,
                           14,
                           "weapons/famas-1.wav",
                           "weapons/famas-2.wav",
                           1,
                           8192,
                           12,
                           2,
                           Spread::kFloats,
                           Special::kNone};
constexpr FiringRow kFiveSeven{kPunch,
                               1,
                               2,
                               Shell::kPistol,
                               36,
                               -14,
                               14,
                               "weapons/fiveseven-1.wav",
                               nullptr,
                               1,
                               8192,
                               14,
                               2,
                               Spread::kFloats,
                               Special::kEmptyAnimation};
// kSniperShell matters only to a left-handed local shooter: the shell then uses 20 forward and -10
// right in place of this row's 17 and the mirrored 10.
constexpr FiringRow kG3sg1{kPunch,
                           1,
                           2,
                           Shell::kRifle,
                           17,
                           -8,
                           10,
                           "weapons/g3sg1-1.wav",
                           nullptr,
                           1,
                           8192,
                           11,
                           2,
                           Spread::kFloats,
                           Special::kSniperShell};
constexpr FiringRow kGalil{kFinePunch,
                           3,
                           5,
                           Shell::kRifle,
                           20,
                           -8,
                           10,
                           "weapons/galil-1.wav",
                           "weapons/galil-2.wav",
                           1,
                           8192,
                           12,
                           2,
                           Spread::kFloats,
                           Special::kNone};
// The only row that reaches 4096 units instead of 8192. Its animation numbers and sound are blank
// because kGlock chooses both by shield, burst mode and the empty flag.
constexpr FiringRow kGlock18{
    kPunch, 0, 0, Shell::kPistol, 36, -14, 14, nullptr, nullptr, 1, 4096, 1, 2, Spread::kFloats, Special::kGlock};
constexpr FiringRow kM249{kPunch,
                          1,
                          2,
                          Shell::kRifle,
                          20,
                          -10,
                          13,
                          "weapons/m249-1.wav",
                          "weapons/m249-2.wav",
                          1,
                          8192,
                          12,
                          2,
                          Spread::kFloats,
                          Special::kNone};
// This shotgun ejects no shell from its firing event, unlike kXm1014 below.
constexpr FiringRow kM3{
    kPunch, 1, 2, Shell::kNone, 0, 0, 0, "weapons/m3-1.wav", nullptr, 9, 8192, 4, 1, Spread::kBuckshot, Special::kNone};
constexpr FiringRow kM4a1{
    kPunch, 0, 0, Shell::kRifle, 20, -8, 10, nullptr, nullptr, 1, 8192, 12, 2, Spread::kFloats, Special::kM4a1};
constexpr FiringRow kMac10{
    kPunch,        3, 5, Shell::kRifle, 32, -9, 11, "weapons/mac10-1.wav", nullptr, 1, 8192, 9, 2, Spread::kFloats,
    Special::kNone};
constexpr FiringRow kMp5n{kPunch,
                          3,
                          5,
                          Shell::kRifle,
                          36,
                          -10,
                          11,
                          "weapons/mp5-1.wav",
                          "weapons/mp5-2.wav",
                          1,
                          8192,
                          1,
                          2,
                          Spread::kFloats,
                          Special::kNone};
// kP228 affects only the animation; FiringSound has no case for it, so the sound named here is the
// one played.
constexpr FiringRow kP228{
    kPunch,        0, 0, Shell::kPistol, 36, -14, 14, "weapons/p228-1.wav", nullptr, 1, 8192, 15, 2, Spread::kFloats,
    Special::kP228};
constexpr FiringRow kP90{
    kPunch,        3, 5, Shell::kRifle, 35, -16, 22, "weapons/p90-1.wav", nullptr, 1, 8192, 14, 2, Spread::kFloats,
    Special::kNone};
// The only row whose spread arrives in thousandths; read as plain floats, the same numbers would
// open the cone a thousandfold.
constexpr FiringRow kScout{kPunch,
                           1,
                           2,
                           Shell::kNone,
                           0,
                           0,
                           0,
                           "weapons/scout_fire-1.wav",
                           nullptr,
                           1,
                           8192,
                           11,
                           2,
                           Spread::kThousandths,
                           Special::kNone};
constexpr FiringRow kSg550{kPunch,
                           1,
                           2,
                           Shell::kRifle,
                           17,
                           -8,
                           10,
                           "weapons/sg550-1.wav",
                           nullptr,
                           1,
                           8192,
                           12,
                           2,
                           Spread::kFloats,
                           Special::kSniperShell};
constexpr FiringRow kSg552{kPunch,
                           3,
                           5,
                           Shell::kRifle,
                           20,
                           -8,
                           10,
                           "weapons/sg552-1.wav",
                           "weapons/sg552-2.wav",
                           1,
                           8192,
                           12,
                           2,
                           Spread::kFloats,
                           Special::kNone};
constexpr FiringRow kTmp{kPunch,
                         3,
                         5,
                         Shell::kPistol,
                         32,
                         -6,
                         11,
                         "weapons/tmp-1.wav",
                         "weapons/tmp-2.wav",
                         1,
                         8192,
                         1,
                         2,
                         Spread::kFloats,
                         Special::kNone};
constexpr FiringRow kUmp45{
    kPunch,        3, 5, Shell::kPistol, 34, -10, 11, "weapons/ump45-1.wav", nullptr, 1, 8192, 9, 2, Spread::kFloats,
    Special::kNone};
constexpr FiringRow kUsp{kPunch, 0, 0, Shell::kPistol,  36,           -14, 14, nullptr, nullptr, 1,
                         8192,   9, 2, Spread::kFloats, Special::kUsp};
constexpr FiringRow kXm1014{
    kPunch,        1, 2, Shell::kShotgun, 22, -9, 11, "weapons/xm1014-1.wav", nullptr, 6, 8192, 4, 1, Spread::kBuckshot,
    Special::kNone};
// Animation and sound come from the row as usual; kM60 only turns on the reverse flag of
// ShellEjectInfo for a left-handed local shooter.
constexpr FiringRow kM60{kPunch, 1,  2, Shell::kRifle,   20,           -10, 13, "weapons/m60-1.wav", nullptr, 1,
                         8192,   11, 2, Spread::kFloats, Special::kM60};

constexpr int kFiringChannel = 1;
// Starting and stopping must name the same entity, channel and sound, so both branches of
// OnVehicleEvent use this constant.
constexpr int kVehicleChannel = 6;
constexpr int kGlockBurst = 2;  // the local weapon's mode bit

// A missing cvar pointer counts as right-handed, and so does any value other than 0.
bool RightHanded() { return !g_client.cvars.rightHand || g_client.cvars.rightHand->value != 0.0f; }

// Both ends are included. Equal bounds return at once without drawing a number, so such a call
// leaves the engine's random sequence where it was.
int Range(int low, int high) { return low == high ? low : Engine().randomLong(low, high); }

void MuzzleFlash() {
  // The view model can be absent, hence the test. The flag is OR-ed in so that other effects
  // already set on the entity survive.
  if (EntityRecord* view = Engine().viewModel()) view->curState.effects |= kEffectMuzzleFlash;
}

// The switch has no default, which lets a compiler warn when a new Shell value is left out.
// FireWeaponEvent filters out kNone before calling, so the 0 at the end is only a fallback.
int ShellModel(Shell shell) {
  switch (shell) {
    case Shell::kRifle: return g_client.rifleShell;
    case Shell::kPistol: return g_client.pistolShell;
    case Shell::kShotgun: return g_client.shotgunShell;
    case Shell::kNone: break;
  }
  return 0;
}

// Step 5 of every handler that makes a sound: a pitch around 100 on the firing channel.
void PlayFiringSound(const EventArgs* args, const char* sound, int pitch) {
  Engine().eventApi->playSound(args->entityIndex, args->origin, kFiringChannel, sound, 1.0f, 0.8f, 0, pitch);
}
// Gives 94 to 109, since both ends of the draw are included; each call uses up one random number.
int FiringPitch() { return 94 + Engine().randomLong(0, 15); }

void Vectors(const float* angles, float* forward, float* right, float* up) {
  Engine().angleVectors(angles, forward, right, up);
}

// The local animation of a row; the USP makes its own muzzle flash here.
int LocalAnimation(const FiringRow& row, const EventArgs* args, bool& flash) {
  // The event's first flag means an empty magazine for the pistols, but the kM4a1 case reads the
  // same flag as its choice between two animation sets and does not use this name.
  const bool empty = args->bparam1 != 0;
  const bool shield = PredictionOutputs.holdingShield != 0;
  // Set before the switch so that each return leaves a defined value for the caller; only the kUsp
  // case turns it off.
  flash = true;
  switch (row.special) {
    case Special::kEmptyAnimation: return empty ? 3 : Range(1, 2);
    case Special::kGlock:
      // The order of the tests decides: a shield wins over burst mode. Without a shield, burst
      // gives 3 and single fire gives 5.
      if (!empty) return shield ? Range(1, 2) : (PredictionOutputs.modeBits & kGlockBurst) ? 3 : 5;
      return shield ? 3 : 6;
    case Special::kP228:
      if (!empty) return shield ? Range(1, 2) : Range(1, 3);
      return shield ? 3 : 4;
    case Special::kUsp:
      // The caller's flash is switched off here, and the case raises its own only after the shield
      // and bparam2 tests have passed. With a shield, or with bparam2 at 0, no flash appears: no
      // shield, bparam2 at 0 and rounds left gives animation 9 to 11 and a dark muzzle.
      flash = false;
      if (shield) return empty ? 3 : Range(1, 2);
      if (!args->bparam2) return empty ? 12 : Range(9, 11);
      MuzzleFlash();
      return empty ? 4 : Range(1, 3);
    // The two sets are 1 to 3 and 8 to 10; FiringSound tests the same flag, so animation and sound
    // change together.
    case Special::kM4a1: return args->bparam1 ? Range(1, 3) : Range(8, 10);
    default: return Range(row.animLow, row.animHigh);
  }
}

// Returns a string literal or a pointer from the row, so the caller never frees it. Unlike
// LocalAnimation, it runs for every shooter.
const char* FiringSound(const FiringRow& row, const EventArgs* args) {
  EngineFuncTable& e = Engine();
  switch (row.special) {
    case Special::kGlock:
      return (PredictionOutputs.modeBits & kGlockBurst) && !PredictionOutputs.holdingShield ? "weapons/glock18-1.wav"
                                                                                            : "weapons/glock18-2.wav";
    case Special::kUsp:
      if (!args->bparam2) return "weapons/usp_unsil-1.wav";
      return e.randomLong(0, 1) == 0 ? "weapons/usp1.wav" : "weapons/usp2.wav";
    case Special::kM4a1:
      if (args->bparam1) return "weapons/m4a1-1.wav";
      // Draws from 1 to 2 where the other cases draw from 0 to 1; the odds are even in both.
      return e.randomLong(1, 2) == 1 ? "weapons/m4a1_unsil-1.wav" : "weapons/m4a1_unsil-2.wav";
    default:
      // Rows with a single sound return before the draw and use up no random number.
      if (!row.otherSound) return row.sound;
      return e.randomLong(0, 1) == 0 ? row.sound : row.otherSound;
  }
}

// Works in a fixed order: aim from the event, local animation and shell scales, shell, sound, then
// bullets. The bullets come last but use the same punched vectors as the shell.
void FireWeaponEvent(const FiringRow& row, EventArgs* args) {
  EngineFuncTable& e = Engine();
  const int shooter = args->entityIndex;
  // Adds the punch to pitch and yaw and leaves roll alone. With a pitch of 10, iparam1 at -150 and
  // a divisor of 100, the result is 8.5.
  float angles[3] = {args->angles[0] + static_cast<float>(args->iparam1) / row.divisor,
                     args->angles[1] + static_cast<float>(args->iparam2) / row.divisor, args->angles[2]};
  float forward[3], right[3], up[3];
  Vectors(angles, forward, right, up);

  // These scales serve shooters other than the local player; the block below replaces them for the
  // local view.
  float shellForward = 20.0f, shellUp = -12.0f, shellRight = 4.0f;
  bool reverse = false;
  if (IsLocalShooter(shooter)) {
    ++g_weaponRegistry.shotCounter;
    bool flash = true;
    // LocalAnimation has to run before the next line because it also decides the flash variable
    // read there.
    e.eventApi->weaponAnimation(LocalAnimation(row, args, flash), 2);
    if (flash) MuzzleFlash();
    const bool rightHanded = RightHanded();
    shellForward = row.forward;
    shellUp = row.up;
    // Mirrors the shell for a left-handed view: a row value of 10 becomes -10.
    shellRight = rightHanded ? row.right : -row.right;
    // Must follow the general mirroring, since it overwrites two of its results. shellUp keeps the
    // row's value.
    if (row.special == Special::kSniperShell && !rightHanded) {
      shellForward = 20.0f;
      shellRight = -10.0f;
    }
    if (row.special == Special::kM60) reverse = !rightHanded;
  }
  if (row.shell != Shell::kNone) {
    float shellVelocity[3], shellOrigin[3];
    // Fills shellVelocity and shellOrigin, which tempModel needs on the next lines; neither has a
    // value before this call.
    ShellEjectInfo(args, args->origin, args->velocity, shellVelocity, shellOrigin, forward, right, up, shellForward,
                   shellUp, shellRight, reverse);
    // Only the yaw is passed on, punch included, so the shell starts level and turned with the
    // shot.
    const float shellAngles[3] = {0.0f, 0.0f, angles[1]};
    e.effectsApi->tempModel(shellOrigin, shellVelocity, shellAngles, 2.5f, ShellModel(row.shell), 1);
  }
  // The pitch is drawn in a statement of its own, ahead of any draw inside FiringSound. As two
  // arguments of one call, C++ would leave their order open, and the same random sequence could
  // give different results.
  const int pitch = FiringPitch();
  PlayFiringSound(args, FiringSound(row, args), pitch);

  float source[3];
  // Writes the muzzle position into source, which FireEventBullets reads below.
  GunPosition(args, source, args->origin);
  float spread[2] = {args->fparam1, args->fparam2};
  // Overwrites the values just taken from the event, so this test has to come after the array is
  // filled.
  if (row.spread == Spread::kBuckshot) spread[0] = spread[1] = kBuckshotSpread;
  if (row.spread == Spread::kThousandths) {
    spread[0] = args->fparam1 / 1000.0f;
    spread[1] = args->fparam2 / 1000.0f;
  }
  // The forward vector is passed twice: first as one of the three axes for the spread, then as the
  // direction of the shot.
  FireEventBullets(shooter, forward, right, up, row.shots, source, forward, spread, row.distance, row.bulletType,
                   row.penetration);
}

// A gadget's use: the view animation for the local player, then its sound for everyone.
void UseGadget(EventArgs* args, int animation, const char* sound) {
  // The view animation belongs to the player watching, so other users of a gadget are only heard.
  if (IsLocalShooter(args->entityIndex)) Engine().eventApi->weaponAnimation(animation, 2);
  // A null sound ends the call before a pitch is drawn; OnZiplineEvent relies on this.
  if (!sound) return;
  const int pitch = FiringPitch();
  PlayFiringSound(args, sound, pitch);
}

}  // namespace

// Each handler in this group binds one row to the shared body, so a weapon that fits the table
// needs a row and one such line.
void OnAk47Event(EventArgs* args) { FireWeaponEvent(kAk47, args); }
void OnAugEvent(EventArgs* args) { FireWeaponEvent(kAug, args); }
void OnAwpEvent(EventArgs* args) { FireWeaponEvent(kAwp, args); }
void OnDeagleEvent(EventArgs* args) { FireWeaponEvent(kDeagle, args); }
void OnFamasEvent(EventArgs* args) { FireWeaponEvent(kFamas, args); }
void OnFivesevenEvent(EventArgs* args) { FireWeaponEvent(kFiveSeven, args); }
void OnG3sg1Event(EventArgs* args) { FireWeaponEvent(kG3sg1, args); }
void OnGalilEvent(EventArgs* args) { FireWeaponEvent(kGalil, args); }
void OnGlock18Event(EventArgs* args) { FireWeaponEvent(kGlock18, args); }
void OnM249Event(EventArgs* args) { FireWeaponEvent(kM249, args); }
void OnM3Event(EventArgs* args) { FireWeaponEvent(kM3, args); }
void OnM4a1Event(EventArgs* args) { FireWeaponEvent(kM4a1, args); }
void OnMac10Event(EventArgs* args) { FireWeaponEvent(kMac10, args); }
void OnMp5nEvent(EventArgs* args) { FireWeaponEvent(kMp5n, args); }
void OnP228Event(EventArgs* args) { FireWeaponEvent(kP228, args); }
void OnP90Event(EventArgs* args) { FireWeaponEvent(kP90, args); }
void OnScoutEvent(EventArgs* args) { FireWeaponEvent(kScout, args); }
void OnSg550Event(EventArgs* args) { FireWeaponEvent(kSg550, args); }
void OnSg552Event(EventArgs* args) { FireWeaponEvent(kSg552, args); }
void OnTmpEvent(EventArgs* args) { FireWeaponEvent(kTmp, args); }
void OnUmp45Event(EventArgs* args) { FireWeaponEvent(kUmp45, args); }
void OnUspEvent(EventArgs* args) { FireWeaponEvent(kUsp, args); }
void OnXm1014Event(EventArgs* args) { FireWeaponEvent(kXm1014, args); }
void OnM60Event(EventArgs* args) { FireWeaponEvent(kM60, args); }

// A body of its own because this event uses its fields differently: fparam1 is the time since the
// last shot, iparam1 and fparam2 carry the spread, and no punch is added to the angles. Side 1 is
// the right pistol, side 0 the left.
void FireEliteEvent(EventArgs* args, int side) {
  EngineFuncTable& e = Engine();
  const int shooter = args->entityIndex;
  float forward[3], right[3], up[3];
  Vectors(args->angles, forward, right, up);
  float shellVelocity[3], shellOrigin[3];
  if (IsLocalShooter(shooter)) {
    ++g_weaponRegistry.shotCounter;
    MuzzleFlash();
    // Stays 7 when iparam2 is 0, whatever the elapsed time.
    int animation = 7;
    if (args->iparam2 != 0) {
      const float since = args->fparam1;
      const double wide = since;
      // The limits are tested from the longest down, so the first match is the right band: 0.35
      // seconds fails 0.5 and 0.4, passes 0.3 and gives animation 4. Reordering the tests would
      // let a short limit catch the long pauses too.
      if (since >= 0.5f) animation = 6;
      else if (wide >= 0.4) animation = 5;
      else if (wide >= 0.3) animation = 4;
      else if (wide >= 0.2) animation = 3;
      else animation = 2;
    }
    // The right pistol's animations follow the left's at a distance of six, so 2 to 7 become 8 to
    // 13 and the 4 from the case above becomes 10.
    if (side == 1) animation += 6;
    // The sideways scale depends on which pistol fired and not on cl_righthand, which this
    // function never asks for.
    ShellEjectInfo(args, args->origin, args->velocity, shellVelocity, shellOrigin, forward, right, up, 35.0f, -11.0f,
                   side == 1 ? -16.0f : 16.0f, false);
    e.eventApi->weaponAnimation(animation, 2);
  } else {
    ShellEjectInfo(args, args->origin, args->velocity, shellVelocity, shellOrigin, forward, right, up, 20.0f, -12.0f,
                   4.0f, false);
  }
  const float shellAngles[3] = {0.0f, 0.0f, args->angles[1]};
  e.effectsApi->tempModel(shellOrigin, shellVelocity, shellAngles, 2.5f, g_client.pistolShell, 1);
  const int pitch = FiringPitch();
  PlayFiringSound(args, "weapons/elite_fire.wav", pitch);

  float source[3];
  GunPosition(args, source, args->origin);
  // Moves the start of the trace 5 units along the right vector, to either side, so that the two
  // pistols do not fire from one point.
  const float side5 = side == 1 ? 5.0f : -5.0f;
  for (int a = 0; a < 3; ++a) source[a] += right[a] * side5;
  // The second spread value comes as an integer in hundredths: 25 becomes 0.25. The first is
  // already a float.
  const float spread[2] = {args->fparam2, static_cast<float>(args->iparam1) / 100.0f};
  FireEventBullets(shooter, forward, right, up, 1, source, forward, spread, 8192.0f, 1, 2);
}

void OnEliteLeftEvent(EventArgs* args) { FireEliteEvent(args, 0); }
void OnEliteRightEvent(EventArgs* args) { FireEliteEvent(args, 1); }

// The event supplies the view animation number itself in iparam1. No bullets are traced here.
void OnKnifeEvent(EventArgs* args) { UseGadget(args, args->iparam1, "weapons/knife_miss1.wav"); }

// Unpacks a sound number, a pitch and a volume from the low 16 bits of iparam1. For 8872 the top
// field is 2, which picks vehicle3.wav, the middle field is 10, which gives pitch 100, and the low
// field is 40, which gives volume 1.0.
void OnVehicleEvent(EventArgs* args) {
  // The index is not the number in the file name: there is no vehicle5, so index 4 plays
  // vehicle6.wav and index 5 plays vehicle7.wav.
  static const char* const kSounds[] = {"plats/vehicle1.wav", "plats/vehicle2.wav", "plats/vehicle3.wav",
                                        "plats/vehicle4.wav", "plats/vehicle6.wav", "plats/vehicle7.wav"};
  // The mask drops any sign extension, so a negative iparam1 still gives clean fields and the
  // shifts work on an unsigned value.
  const unsigned v = static_cast<unsigned>(args->iparam1) & 0xFFFFu;
  const unsigned n = (v >> 12) & 7u;
  // Three bits can hold 6 and 7, which lie past the six entries of the array, so this test must
  // come before any use of kSounds[n].
  if (n > 5) return;
  EventApi& ev = *Engine().eventApi;
  // A set flag means stop: the remaining fields are ignored, but the sound number must still be
  // the one that was started.
  if (args->bparam1) {
    ev.stopSound(args->entityIndex, kVehicleChannel, kSounds[n]);
    return;
  }
  // The field holds tenths of the pitch, so it moves in steps of 10.
  const int pitch = static_cast<int>((v >> 6) & 63u) * 10;
  const float volume = static_cast<float>(static_cast<double>(v & 63u) / 40.0);
  ev.playSound(args->entityIndex, args->origin, kVehicleChannel, kSounds[n], volume, 0.8f, 0, pitch);
}

void OnCameraEvent(EventArgs* args) { UseGadget(args, 1, "weapons/camera-1.wav"); }
void OnFiberOpticCameraEvent(EventArgs* args) { Engine().consolePrint("FIRE FIBER OPTIC CAMERA !!! !!! !!!\n"); }
// This handler and the two after it accept their events and do nothing with them, so these events
// produce no sound or animation here.
void OnShieldGunEvent(EventArgs* args) {}
void OnBlowtorchHolsterEvent(EventArgs* args) {}
void OnBlowtorchIdleEvent(EventArgs* args) {}

// Fires like a gun, with a punched aim and a trace, but plays no sound, ejects no shell and leaves
// shotCounter alone. The trace is only 36 units long, which keeps its effect within close reach.
void OnBlowtorchEvent(EventArgs* args) {
  const int shooter = args->entityIndex;
  const float angles[3] = {args->angles[0] + static_cast<float>(args->iparam1) / kFinePunch,
                           args->angles[1] + static_cast<float>(args->iparam2) / kFinePunch, args->angles[2]};
  float forward[3], right[3], up[3];
  Vectors(angles, forward, right, up);
  float source[3];
  GunPosition(args, source, args->origin);
  if (IsLocalShooter(shooter)) Engine().eventApi->weaponAnimation(1, 2);
  const float spread[2] = {args->fparam1, args->fparam2};
  FireEventBullets(shooter, forward, right, up, 1, source, forward, spread, 36.0f, 16, 2);
}

void OnLawsEvent(EventArgs* args) {}
void OnBriefcaseEvent(EventArgs* args) { UseGadget(args, 3, "weapons/briefcase_use.wav"); }
// The medkit plays the torch's sound, as it always has.
void OnMedkitEvent(EventArgs* args) { UseGadget(args, 2, "weapons/blowtorch-1.wav"); }
void OnSyringeEvent(EventArgs* args) { UseGadget(args, 2, "weapons/syringe_use.wav"); }
void OnRadioEvent(EventArgs* args) { UseGadget(args, 1, "weapons/radio_activate.wav"); }
// The null sound makes this visible to the local player only; for anyone else the call does
// nothing.
void OnZiplineEvent(EventArgs* args) { UseGadget(args, 3, nullptr); }
void OnCreateGlassEvent(EventArgs* args) {}
void OnExplosionEvent(EventArgs* args) {}
