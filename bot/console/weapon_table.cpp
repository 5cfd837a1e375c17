// The 26 built-in weapons that start-up puts into the configuration's weapon table.
#include "console/weapon_table.h"

#include "support/fatal.h"

namespace bot {

// The numbers in braces have no names here; their position alone decides which field
// FillBuiltinWeapons gives them. In the weapon_ak47 row they mean buy group 4, menu item 1,
// penetration 2, clip 30, class 5 (kWeaponRifle) and automatic fire. Each id occurs once. Row
// order matters too, because preferences are stored as row positions and fall back to row 0.
const BuiltinWeapon kBuiltinWeapons[26] = {
    {29, "weapon_knife", "knife.mdl", "knife", "Knife", 0, {0, -1, -1, 0, 0, 0, 0, 0, 0, 1, 1}},
    {16, "weapon_usp", "usp.mdl", "usp", "HK USP .45 Tactical", 500, {1, -1, -1, 1, 1, 2, 2, 0, 12, 2, 0}},
    {17, "weapon_glock18", "glock18.mdl", "glock", "Glock18 Select Fire", 400, {1, -1, -1, 1, 2, 1, 1, 0, 20, 2, 0}},
    {26, "weapon_deagle", "deagle.mdl", "deagle", "Desert Eagle .50AE", 650, {1, 1, 1, 1, 3, 4, 4, 2, 7, 2, 0}},
    {1, "weapon_p228", "p228.mdl", "p228", "SIG P228", 600, {1, 1, 1, 1, 4, 3, 3, 0, 13, 2, 0}},
    {10, "weapon_elite", "elite.mdl", "elite", "Dual Beretta 96G Elite", 800, {1, 0, 0, 1, 5, 5, 5, 0, 30, 2, 0}},
    {11, "weapon_fiveseven", "fiveseven.mdl", "fn57", "FN Five-Seven", 750, {1, 0, 0, 1, 6, 5, 5, 0, 20, 2, 0}},
    {21, "weapon_m3", "m3.mdl", "m3", "Benelli M3 Super90", 1700, {1, 1, -1, 2, 1, 1, 1, 0, 8, 3, 0}},
    {5, "weapon_xm1014", "xm1014.mdl", "xm1014", "Benelli XM1014", 3000, {1, 1, -1, 2, 2, 2, 2, 0, 7, 3, 0}},
    {19, "weapon_mp5navy", "mp5.mdl", "mp5", "HK MP5-Navy", 1500, {1, 1, 0, 3, 1, 2, 2, 0, 30, 6, 1}},
    {23, "weapon_tmp", "tmp.mdl", "tmp", "Steyr Tactical Machine Pistol", 1250, {1, 0, 0, 3, 2, 1, 1, 0, 30, 6, 1}},
    {30, "weapon_p90", "p90.mdl", "p90", "FN P90", 2350, {1, 1, 0, 3, 3, 4, 4, 0, 50, 6, 1}},
    {7, "weapon_mac10", "mac10.mdl", "mac10", "Ingram MAC-10", 1400, {1, 0, 0, 3, 4, 1, 1, 0, 30, 6, 1}},
    {12, "weapon_ump45", "ump45.mdl", "ump45", "HK UMP45", 1700, {1, 1, 1, 3, 5, 3, 3, 0, 25, 6, 1}},
    {28, "weapon_ak47", "ak47.mdl", "ak47", "Automat Kalashnikov AK-47", 2500, {1, 0, 0, 4, 1, 2, 2, 2, 30, 5, 1}},
    {27, "weapon_sg552", "sg552.mdl", "sg552", "Sig SG-552 Commando", 3500, {1, 0, -1, 4, 2, 4, 4, 2, 30, 4, 1}},
    {22, "weapon_m4a1", "m4a1.mdl", "m4a1", "Colt M4A1 Carbine", 3100, {1, 1, 1, 4, 3, 3, 3, 2, 30, 5, 1}},
    {14, "weapon_galil", "galil.mdl", "galil", "IMI Galil", 2000, {1, 0, 0, 4, -1, 1, 1, 2, 35, 5, 1}},
    {15, "weapon_famas", "famas.mdl", "famas", "GIAT FAMAS", 2250, {1, 1, 1, 4, -1, 1, 1, 2, 25, 5, 1}},
    {8, "weapon_aug", "aug.mdl", "aug", "Steyr Aug", 3500, {1, 1, 1, 4, 4, 4, 4, 2, 30, 4, 1}},
    {3, "weapon_scout", "scout.mdl", "scout", "Steyr Scout", 2750, {1, 1, 0, 4, 5, 3, 2, 3, 10, 7, 0}},
    {18, "weapon_awp", "awp.mdl", "awp", "AI Arctic Warfare/Magnum", 4750, {1, 1, 0, 4, 6, 5, 6, 3, 10, 7, 0}},
    {24, "weapon_g3sg1", "g3sg1.mdl", "g3sg1", "HK G3/SG-1 Sniper Rifle", 5000, {1, 0, 1, 4, 7, 6, 6, 3, 20, 7, 0}},
    {13, "weapon_sg550", "sg550.mdl", "sg550", "Sig SG-550 Sniper", 4200, {1, 1, 1, 4, 8, 5, 5, 3, 30, 7, 0}},
    {20, "weapon_m249", "m249.mdl", "m249", "FN M249 Para", 5750, {1, 1, 0, 5, 1, 1, 1, 2, 100, 8, 1}},
    {2, "weapon_shield", "shield.mdl", "shield", "Tactical Shield", 2200, {0, 1, 1, 8, -1, 8, 8, 0, 0, 2, 0}},
};

void FillBuiltinWeapons(tstd::Array<WeaponInfo>& table) {
  // Emptying first makes a repeated call give the same 26 rows, but it also discards any changes
  // made to the table since, such as buy teams read from weapon.cfg.
  table.clear();
  for (const BuiltinWeapon& w : kBuiltinWeapons) {
    // A new object for each row, so fields the built-in table does not cover start from their
    // initial state and not from the previous weapon's values.
    WeaponInfo info;
    info.id = w.id;
    info.name = w.name;
    info.model = w.model;
    info.alias = w.alias;
    info.display_name = w.display_name;
    info.price = w.price;
    // The indices from here on must match the order of the row's numbers. Swapping two still
    // compiles, since all are plain integers, and would quietly mix up the fields.
    info.min_primary_ammo = w.values[0];
    info.team_standard = w.values[1];
    info.team_as = w.values[2];
    info.buy_group = w.values[3];
    info.menu_item = w.values[4];
    // The menu position can differ from the general one and between the teams: the weapon_scout
    // row has item 5, but 3 for team 1 and 2 for team 2.
    info.menu_item_team1 = w.values[5];
    info.menu_item_team2 = w.values[6];
    info.penetration = w.values[7];
    info.clip = w.values[8];
    info.weapon_class = w.values[9];
    info.automatic = w.values[10] != 0;
    // A skipped row would shift the position of every later weapon, so a failed push ends the
    // program instead.
    if (!table.push(info)) tstd::fatal_error("Array: reserve failed");
  }
}

// Searches the constant rows, not the configuration's table, so the answer shows the built-in
// values even after the configuration has changed. The pointer stays valid for the whole run and
// must not be freed.
const BuiltinWeapon* FindBuiltinWeapon(int32_t id) {
  for (const BuiltinWeapon& w : kBuiltinWeapons)
    if (w.id == id) return &w;
  return nullptr;
}

}  // namespace bot
