// Forced player models and weapon-model replacement.
#include "extensions/minmodels.h"

#include <initializer_list>

#include "core/bridge.h"
#include "extensions/ext_lookup.h"
#include "hud/hud.h"

namespace {
struct MinModelsState {
  int currentWeapon = 0;
  int predictedWeapon = 0;
  float predictedTime = 0.0f;
};
MinModelsState g_minModels;

bool OneOf(int value, std::initializer_list<int> allowed) {
  for (int a : allowed) {
    if (a == value) return true;
  }
  return false;
}
}  // namespace

int MinModels_ForcedModelIndex(int team) {
  if (team == 1) {
    int v = g_hud.m_pCvarMinT ? static_cast<int>(g_hud.m_pCvarMinT->value) : 6;
    return OneOf(v, {1, 5, 6, 8, 11}) ? v : 6;
  }
  if (team == 2) {
    int v = g_hud.m_pCvarMinCt ? static_cast<int>(g_hud.m_pCvarMinCt->value) : 4;
    return OneOf(v, {2, 4, 7, 9, 10}) ? v : 4;
  }
  return 0;
}

// Without the engine's report of server-replaced models there is nothing to swap.
ModelRecord* MinModels_ReplaceWeaponModel(EntityRecord* entity, ModelRecord* model) { return model; }

ModelRecord* MinModels_ResolveModelName(ModelRecord* model, int modelIndex) { return model; }

void MinModels_NoteCurrentWeapon(int state, int weaponId) {
  if (weaponId <= 0) g_minModels.currentWeapon = 0;
  else if (state != 0) g_minModels.currentWeapon = weaponId;
}

void MinModels_NotePredictedWeapon(int weaponId) {
  g_minModels.predictedWeapon = weaponId;
  g_minModels.predictedTime = Engine().clientTime();
}

// The weapon-noting wrapper only serves model replacement; the handler is registered as it is.
void MinModels_HookEvent(const char* script, EventHandlerFn handler) { Engine().hookEvent(script, handler); }

int MinModels_CurrentWeapon() { return g_minModels.currentWeapon; }
int MinModels_PredictedWeapon() { return g_minModels.predictedWeapon; }

// The replacement's variable and its per-frame work come with the replacement itself.
void MinModels_RegisterCvars() {}
void MinModels_Frame() {}
