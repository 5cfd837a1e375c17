// The weapon types of the weapon table, which the configuration and the bots share.
#pragma once

#include <cstdint>

namespace bot {

// Values of WeaponInfo::weapon_class and of a bot's currentWeaponType.
enum WeaponType : int32_t {
  kWeaponNone = 0,
  kWeaponMelee = 1,
  kWeaponPistol = 2,
  kWeaponShotgun = 3,
  kWeaponZoomRifle = 4,
  kWeaponRifle = 5,
  kWeaponSmg = 6,
  kWeaponSniper = 7,
  kWeaponHeavy = 8,
};

}  // namespace bot
