// The prediction's objects, id and item-info tables, and the per-command step.
#pragma once

#include <cstdint>

#include "prediction/weapon_base.h"

struct PredictedState;
struct MoveCommand;

// The id table's row of a weapon id (a zero record for ids without a weapon).
const WeaponItemInfo& WeaponTableRow(int id);
// The item information filed under an id by the set-up (a zero record when none).
const WeaponItemInfo& WeaponItemInfoOf(int id);
// The prepared weapon of an id, null when none.
CBasePlayerWeapon* WeaponById(int id);

void InitClientWeapons();
void PrepWeaponEntity(CBasePlayerWeapon* weapon, CBasePlayer* owner);
void WeaponsPostThink(PredictedState* before, PredictedState* after, MoveCommand* command, double time,
                      uint32_t randomSeed);
// What HUD_PostRunCmd runs: the post-think of one predicted command, and the field of view it reports.
void Weapons_PostRunCmd(PredictedState* before, PredictedState* after, MoveCommand* command, int predicting,
                        double time, uint32_t randomSeed);
