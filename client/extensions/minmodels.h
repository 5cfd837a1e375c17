// Forced player models and weapon-model replacement, with the learning of which weapon a server model shows.
#pragma once

#include <string_view>

#include "core/engine/engine.h"

int MinModels_ForcedModelIndex(int team);
ModelRecord* MinModels_ReplaceWeaponModel(EntityRecord* entity, ModelRecord* model);
ModelRecord* MinModels_ResolveModelName(ModelRecord* model, int modelIndex);
void MinModels_NoteCurrentWeapon(int state, int weaponId);
void MinModels_NotePredictedWeapon(int weaponId);
void MinModels_HookEvent(const char* script, EventHandlerFn handler);
void MinModels_OnWeaponEvent(int weaponId, EventArgs* args);

int MinModels_CurrentWeapon();    // the id from CurWeapon, 0 when none
int MinModels_PredictedWeapon();  // the id prediction noted last, 0 when none
// The id of the weapon the local (or first-person spectated) player holds, 0 when none.
int MinModels_CurrentWeaponId();
void MinModels_RegisterCvars();
void MinModels_Frame();
void MinModels_ListCommand();

// Votes a model name for a weapon (the name's shared key too, but for the bomb and the backpack).
void MinModels_LearnVote(std::string_view name, int weaponId, int weight);
// The learned id of a normalised name or shared key, 0 when none.
int MinModels_LearnedId(std::string_view key);
// The id a model stands for with a prefix letter ('v', 'p' or 'w'), 0 when not known.
int MinModels_WeaponIdForModel(ModelRecord* model, char prefix, int modelIndex);
// Everything learned and cached: a new engine.
void MinModels_Forget();
