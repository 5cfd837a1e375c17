// The prediction's hooks into the extension layer, and its part of the core's and the HUD's hooks.
#include "prediction/prediction_hooks.h"

#include "core/core_hooks.h"
#include "hud/hud_hooks.h"
#include "prediction/player_move.h"
#include "prediction/shared_random.h"
#include "prediction/weapon_events.h"
#include "prediction/weapon_world.h"

constinit PredictionExtHooks g_predictionExt{};

void Prediction_Join() {
  g_corePrediction = CorePredictionHooks{
      .hookWeaponEvents = HookWeaponEvents,
      .postRunCmd = Weapons_PostRunCmd,
      .viewModelWeaponId = GetViewModelWeaponId,
      .playerMove = PlayerMove_Run,
      .playerMoveInit = PlayerMove_Init,
      .textureType = PlayerMove_FindTextureType,
      .physEntIndex = PlayerMove_GetPhysEntInfo,
  };
  g_hudPrediction = HudPredictionHooks{
      .newLevel = WeaponEvents_NewLevel,
      .createCorpse = CreateCorpseTempEntity,
  };
}
