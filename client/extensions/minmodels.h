// Forced player models and weapon-model replacement.
#pragma once

#include "core/engine/engine.h"

int MinModels_ForcedModelIndex(int team);
ModelRecord* MinModels_ReplaceWeaponModel(EntityRecord* entity, ModelRecord* model);
ModelRecord* MinModels_ResolveModelName(ModelRecord* model, int modelIndex);
void MinModels_NoteCurrentWeapon(int state, int weaponId);
void MinModels_NotePredictedWeapon(int weaponId);
void MinModels_HookEvent(const char* script, EventHandlerFn handler);

int MinModels_CurrentWeapon();    // 0 when none
int MinModels_PredictedWeapon();  // 0 when none
void MinModels_RegisterCvars();
void MinModels_Frame();
