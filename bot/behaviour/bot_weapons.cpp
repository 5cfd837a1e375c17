// The bot's weapons: what it carries and holds, reloading, the best weapon, the knife rule, silencer, shields.
#include <cstring>

#include "behaviour/bot.h"
#include "console/config.h"
#include "engine/convar.h"
#include "engine/engine.h"
#include "engine/game.h"

namespace bot {

namespace {

// In these masks bit n stands for weapon id n, matching the entity's weapon bit set. The knife,
// 29, is in kNotGunMask and in none of the other three.
constexpr uint32_t kAllGunsMask = 0x5DFFFDAA;
constexpr uint32_t kPrimaryMask = 0x59FCF1A8;
constexpr uint32_t kSecondaryMask = 0x04030C02;
constexpr uint32_t kNotGunMask = 0x22000250;
constexpr int32_t kShieldId = 2;
constexpr int32_t kUspId = 16;
constexpr int32_t kM4a1Id = 22;
constexpr int32_t kKnifeId = 29;
constexpr int32_t kPreferenceRows = 26;
constexpr int32_t kPistolRows = 7;  // the knife, then the six pistols

// Guards both the 32-entry arrays and the shifts by id, as shifting a 32-bit value by 32 or more
// is undefined.
bool InRange(int32_t id) { return id >= 0 && id <= 31; }

// The entity's model name past a folder prefix of a known length; empty when unset or not longer than the prefix
// (a short name must never be read past its end).
tstd::StringRef ModelTail(EngineString model, size_t prefix) {
  if (model == 0) return tstd::StringRef();
  const char* name = engine().string_at(model);
  if (name == nullptr) return tstd::StringRef();
  // Looking one character past the prefix is enough to know whether anything follows it. With
  // prefix 9, "models/w_ak47.mdl" yields "ak47.mdl".
  size_t length = strnlen(name, prefix + 1);
  if (length <= prefix) return tstd::StringRef();
  return tstd::StringRef(name + prefix, std::strlen(name + prefix));
}

// A view model of the shield family ("models/shield/v_shield_...").
bool IsShieldViewModel(const Edict* entity) { return ModelTail(entity->v.viewmodel, 14).starts_with("v_shield_"); }

const tstd::Array<int32_t>& PreferenceList(int32_t personality) {
  Config& c = config();
  if (personality == kPersonalityRusher) return c.weaponPrefsRusher;
  if (personality == kPersonalityCareful) return c.weaponPrefsCareful;
  return c.weaponPrefsNormal;
}

}  // namespace

// Without entity variables the set is empty, so each ownership test built on it fails.
uint32_t Bot::OwnedWeapons() const { return entityVars != nullptr ? static_cast<uint32_t>(entityVars->weapons) : 0u; }

int32_t Bot::ClipOf(int32_t id) const { return InRange(id) ? clipAmmo[id] : 0; }

int32_t Bot::ReserveAmmoOf(int32_t id) {
  if (!InRange(id)) return -1;
  // The lookup goes from weapon id to ammunition index to reserve, so weapons with the same index
  // share one count.
  int32_t index = config().weapon_properties[id].ammo_index;
  return index < 0 || index > 31 ? -1 : reserveAmmo[index];
}

int32_t Bot::CurrentReserveAmmo() { return ReserveAmmoOf(currentWeapon); }

void Bot::SwitchToWeapon(int32_t id) {
  // Nothing to take in hand before the spawn hands out weapons (the bit set is still empty then).
  if (!InRange(id) || (OwnedWeapons() & (1u << id)) == 0) return;
  // FindWeaponInfo can hand back a row for another id, hence the comparison before its name is
  // used; the properties' name is the fallback. Only a command goes out: currentWeapon is not
  // changed here, so callers still see the old weapon afterwards.
  const WeaponInfo& row = config().FindWeaponInfo(id);
  const char* name = nullptr;
  if (row.id == id && !row.name.empty()) name = row.name.data;
  else if (!config().weapon_properties[id].name.empty()) name = config().weapon_properties[id].name.c_str();
  if (name != nullptr) IssueCommand(name);
}

// Judged by the view model in hand, not by the weapon bit set.
bool Bot::HasShield() { return entity != nullptr && IsShieldViewModel(entity); }

bool Bot::IsShieldRaised() { return HasShield() && (entityVars->weaponanim == 6 || entityVars->weaponanim == 7); }

bool Bot::IsEnemyShieldProtected(Edict* other) {
  if (!game().IsValidEntity(other) || IsShieldRaised()) return false;
  if (other->v.weaponanim != 6 && other->v.weaponanim != 7) return false;
  // A raised shield covers only the front, so the bot must also stand inside the other player's
  // view cone.
  return IsShieldViewModel(other) && bot::IsInViewCone(origin(), other);
}

bool Bot::IsClipLow(int32_t id, float ratio) {
  // Strictly below the share: for a clip of 30 and ratio 0.5, 14 cartridges are low and 15 are
  // not. A clip size of 0 is not low with an empty clip.
  return static_cast<float>(config().FindWeaponInfo(id).clip) * ratio > static_cast<float>(ClipOf(id));
}

// Walks the table from its end, so later rows rank higher. The result is a row, not a weapon id,
// and 0 means either the first row or nothing found; callers that need a gun test for more than 0.
int32_t Bot::BestOwnedWeaponIndex() {
  const tstd::Array<WeaponInfo>& table = config().weapons;
  uint32_t owned = OwnedWeapons();
  for (size_t i = table.length(); i-- > 0;) {
    int32_t id = table[i].id;
    if (InRange(id) && (owned & (1u << id)) != 0) return static_cast<int32_t>(i);
  }
  return 0;
}

int32_t Bot::BestPistolIndex() {
  const tstd::Array<WeaponInfo>& table = config().weapons;
  uint32_t owned = OwnedWeapons();
  // Limits the search to the knife and pistol rows, so 1 to 6 is a pistol and 0 means none.
  size_t rows = table.length() < kPistolRows ? table.length() : kPistolRows;
  for (size_t i = rows; i-- > 0;) {
    int32_t id = table[i].id;
    if (InRange(id) && (owned & (1u << id)) != 0) return static_cast<int32_t>(i);
  }
  return 0;
}

bool Bot::HasLoadedWeapon() {
  if ((OwnedWeapons() & kAllGunsMask) == 0) return false;
  const tstd::Array<WeaponInfo>& table = config().weapons;
  int32_t best = BestOwnedWeaponIndex();
  int32_t pistol = BestPistolIndex();
  // Looks at the best weapon and the best pistol, not at each gun carried. A dry rifle with 5
  // cartridges in the pistol passes. Row 0 is excluded before the table is indexed, so an empty
  // table is not read.
  if (best > 0 && ClipOf(table[static_cast<size_t>(best)].id) > 0) return true;
  return pistol >= 1 && pistol <= 6 && ClipOf(table[static_cast<size_t>(pistol)].id) > 0;
}

bool Bot::HasOtherLoadedWeapon(int32_t id) {
  uint32_t owned = OwnedWeapons();
  if ((owned & kAllGunsMask) == 0) return false;
  // Goes by weapon id and needs no table row, so it also finds loaded guns that HasLoadedWeapon
  // does not examine.
  for (int32_t other = 1; other <= 31; ++other) {
    uint32_t bit = 1u << other;
    if (other == id || (owned & bit) == 0 || (kNotGunMask & bit) != 0) continue;
    if (clipAmmo[other] > 0) return true;
  }
  return false;
}

bool Bot::HasReserveAmmo() {
  const tstd::Array<WeaponInfo>& table = config().weapons;
  int32_t best = BestOwnedWeaponIndex();
  int32_t pistol = BestPistolIndex();
  if (best > 0 && ReserveAmmoOf(table[static_cast<size_t>(best)].id) > 0) return true;
  return pistol >= 1 && pistol <= 6 && ReserveAmmoOf(table[static_cast<size_t>(pistol)].id) > 0;
}

bool Bot::ShouldUseKnife() {
  // The reference is looked up once, on the first call; the value is still read on each call.
  static ConVar& jason = cv("jasonmode");
  if (jason.value() > 0.0f || nonHumanRole) return true;
  // Past this point the rule only keeps a knife already in hand. A bot holding an empty gun is
  // left to ChooseBestWeapon.
  if (currentWeaponType != kWeaponMelee) return false;
  if ((OwnedWeapons() & kAllGunsMask) == 0) return true;
  return (senseFlags & kSenseSee) != 0 && !HasLoadedWeapon();
}

// Goes up the table and lets each usable row replace the one before, so the last usable row wins.
void Bot::ChooseBestWeapon() {
  const tstd::Array<WeaponInfo>& table = config().weapons;
  uint32_t owned = OwnedWeapons();
  bool fighting = (senseFlags & (kSenseSee | kSenseHear)) != 0;
  bool gun = (owned & kAllGunsMask) != 0;
  size_t chosen = 0;
  for (size_t i = 0; i < table.length(); ++i) {
    const WeaponInfo& row = table[i];
    if (!InRange(row.id) || (owned & (1u << row.id)) == 0) continue;
    int32_t clip = ClipOf(row.id);
    // The weapon in hand may count its clip in place of the reserve. With a minimum of 1, a held
    // gun with 5 in the clip and no reserve stays a candidate; one not in hand needs the reserve.
    // A negative clip count also passes.
    bool current = row.id == currentWeapon && (clip < 0 || clip >= row.min_primary_ammo);
    if (ReserveAmmoOf(row.id) < row.min_primary_ammo && !current) continue;
    // An empty weapon is not taken during a fight while another loaded gun exists.
    if (clip == 0 && fighting && gun && HasOtherLoadedWeapon(row.id)) continue;
    chosen = i;
  }
  chosen %= kPreferenceRows;
  // If nothing qualified, chosen is still 0 and the first row is requested; SwitchToWeapon drops
  // the request when that weapon is not owned.
  if (chosen < table.length() && table[chosen].id != currentWeapon) SwitchToWeapon(table[chosen].id);
  // Choosing a weapon abandons a reload under way, which is why callers test isReloading first.
  reloadState = 0;
  isReloading = false;
}

void Bot::SelectBestWeapon() {
  // The knife rule comes before the reload test, so it can interrupt a reload.
  if (ShouldUseKnife()) {
    SwitchToWeapon(kKnifeId);
    return;
  }
  if (isReloading) return;
  ChooseBestWeapon();
}

// reloadState is 0 when idle, 1 while primaries are checked and 2 for secondaries. It survives
// between calls: a call that starts a reload returns with the stage kept, and the next call
// resumes there.
void Bot::CheckReload() {
  int32_t task = GetCurrentTask().kind;
  if (task == kTaskPickupItem || task == kTaskPlantBomb || task == kTaskDefuseBomb || task == kTaskThrowExplosive ||
      task == kTaskThrowFlashbang || task == kTaskThrowSmoke || isThrowingGrenade ||
      currentWeaponType == kWeaponMelee) {
    reloadState = 0;
    return;
  }
  reloadTimer.set(3.0f);
  Config& c = config();
  // A reload is over once the clip is full or the reserve is gone.
  if (isReloading && !(ClipOf(currentWeapon) < c.FindWeaponInfo(currentWeapon).clip && CurrentReserveAmmo() > 0))
    isReloading = false;
  bool sees = (senseFlags & kSenseSee) != 0;
  uint32_t owned = OwnedWeapons();
  if (reloadState == 0) {
    // A new pass starts only with no enemy in sight, a primary owned, and the best weapon's clip
    // empty with reserve left. The table must have at least one row, since row 0 is read when no
    // owned weapon is found.
    if (sees || (owned & kPrimaryMask) == 0) return;
    int32_t best = c.weapons[static_cast<size_t>(BestOwnedWeaponIndex())].id;
    if (ClipOf(best) > 0 || ReserveAmmoOf(best) < 1) return;
    reloadState = 1;
  }
  // Each round reloads and returns, moves to the next stage, or sets the state to 0, so the loop
  // ends. A rifle at 30 of 30 moves on to stage 2, a full pistol to 3, which becomes 0.
  while (reloadState != 0) {
    uint32_t mask = owned & (reloadState == 1 ? kPrimaryMask : kSecondaryMask) & ~1u;
    // An empty mask must be caught here, because __builtin_ctz is undefined for 0. Otherwise the
    // lowest owned id of the stage is taken.
    if (mask == 0) {
      ++reloadState;
    } else {
      auto id = static_cast<int32_t>(__builtin_ctz(mask));
      int32_t max_clip = c.FindWeaponInfo(id).clip;
      int32_t reserve = ReserveAmmoOf(id);
      // A weapon without a clip size (missing from the table) is never reloaded.
      bool low = max_clip > 0 && static_cast<float>(ClipOf(id)) < 0.75f * static_cast<float>(max_clip);
      if (reserve <= 0) {
        ++reloadState;
      } else if (low) {
        // With an enemy in view and another loaded gun, switching is quicker than reloading: the
        // pass is dropped and the choice after the loop picks the gun.
        if (sees && HasOtherLoadedWeapon(id)) {
          isReloading = false;
          reloadState = 0;
          break;
        }
        if (id != currentWeapon) SwitchToWeapon(id);
        ReleaseButton(kButtonAttack);
        // The button is pressed only if it was up last time, so that the press counts as new.
        // Attack is released first, since firing would get in the way.
        if ((lastButtons & kButtonReload) == 0) SetInputFlags(kButtonReload, 0.0f);
        isReloading = true;
        return;
      } else if ((senseFlags & (kSenseSee | kSenseHear)) != 0 || enemySeenTime.elapsed() < 5.0f) {
        reloadState = 0;
      } else {
        ++reloadState;
      }
    }
    if (reloadState > 2) reloadState = 0;
  }
  // A reload of the weapon in hand can still be running after the stages are through; choosing now
  // would cancel it.
  if (isReloading) return;
  if (ShouldUseKnife()) SwitchToWeapon(kKnifeId);
  else ChooseBestWeapon();
}

void Bot::CheckSilencer() {
  if ((currentWeapon != kUspId && currentWeapon != kM4a1Id) || HasShield() || game().IsValidEntity(enemy)) return;
  int32_t chance = personality == kPersonalityRusher ? 35 : 65;
  // Integer halving: 35 becomes 17 and 65 becomes 32.
  if (currentWeapon == kUspId) chance /= 2;
  int32_t roll = random.get_int(0, 99);
  int32_t animation = entityVars->weaponanim;
  // The roll decides which side of animation 6 is wanted, and the button is pressed only if the
  // weapon is on the other side. At chance 65, rolls 0 to 64 want 6 or lower. Each call rolls
  // afresh, so a later one may switch back.
  if ((roll < chance && animation > 6) || (roll >= chance && animation <= 6)) SetInputFlags(kButtonAttack2, 0.0f);
}

bool Bot::IsBetterWeapon(Edict* weapon) {
  if (weapon == nullptr) return false;
  const tstd::Array<WeaponInfo>& table = config().weapons;
  const tstd::Array<int32_t>& list = PreferenceList(personality);
  size_t positions = list.length() < kPreferenceRows ? list.length() : kPreferenceRows;
  // List entries are table rows taken from the configuration, so each is checked against the
  // table; a bad one gives null and is skipped.
  auto row_of = [&](size_t position) -> const WeaponInfo* {
    int32_t row = list[position];
    return row >= 0 && static_cast<size_t>(row) < table.length() ? &table[static_cast<size_t>(row)] : nullptr;
  };
  // The world model "models/w_<name>" against the rows' model names.
  tstd::StringRef tail = ModelTail(weapon->v.model, 9);
  int32_t found = -1;
  for (size_t p = 0; p < positions && !tail.empty(); ++p) {
    const WeaponInfo* row = row_of(p);
    if (row != nullptr && row->model.equals(tail)) {
      found = static_cast<int32_t>(p);
      break;
    }
  }
  // HasShield goes by the view model, so the shield's bit is added here for the comparison.
  uint32_t owned = OwnedWeapons() | (HasShield() ? 1u << kShieldId : 0u);
  auto owns = [&](const WeaponInfo* row) {
    return row != nullptr && InRange(row->id) && (owned & (1u << row->id)) != 0;
  };
  // p and e are positions in the personality's list, where later is better. An unrecognised model
  // leaves p at 0, so it cannot win by rank.
  int32_t p = found < 0 ? 0 : found;
  int32_t e = 0;
  const WeaponInfo* ground = found < 0 ? nullptr : row_of(static_cast<size_t>(found));
  // For a ground weapon beyond the pistol rows, e is the last owned position, the best thing
  // carried. Otherwise it is the first owned pistol, so a rifle in hand does not count against a
  // pistol on the ground.
  if (ground != nullptr && list[static_cast<size_t>(found)] >= kPistolRows) {
    for (size_t q = 0; q < positions; ++q)
      if (owns(row_of(q))) e = static_cast<int32_t>(q);
  } else {
    for (size_t q = 0; q < positions; ++q) {
      const WeaponInfo* row = row_of(q);
      if (owns(row) && row->weapon_class == kWeaponPistol) {
        e = static_cast<int32_t>(q);
        break;
      }
    }
  }
  if (ground != nullptr && InRange(ground->id) && (static_cast<uint32_t>(emptyWeapons) & (1u << ground->id)) != 0)
    return false;
  // Found at position 12 with the best owned at 9, the weapon is taken; with 15 owned, only the
  // last resort below can accept it.
  if (e < p) return true;
  if (!pickupTimer.passed()) return false;
  // Last resort once the timer has passed: whatever lies there is accepted if no owned weapon has
  // a cartridge in clip or reserve.
  for (int32_t id = 1; id <= 31; ++id)
    if ((owned & (1u << id)) != 0 && (clipAmmo[id] > 0 || ReserveAmmoOf(id) > 0)) return false;
  return true;
}

}  // namespace bot
