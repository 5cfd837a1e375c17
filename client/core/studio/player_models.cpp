// The player model files by model class 0 to 11, shared by the renderer's forced models and the corpses.
#include "core/studio/player_models.h"

const char* const PlayerModelPaths[kPlayerModelClasses] = {
    "models/player.mdl",
    "models/player/leet/leet.mdl",
    "models/player/gign/gign.mdl",
    "models/player/vip/vip.mdl",
    "models/player/gsg9/gsg9.mdl",
    "models/player/guerilla/guerilla.mdl",
    "models/player/arctic/arctic.mdl",
    "models/player/sas/sas.mdl",
    "models/player/terror/terror.mdl",
    "models/player/urban/urban.mdl",
    "models/player/spetsnaz/spetsnaz.mdl",
    "models/player/militia/militia.mdl",
};

const char* PlayerModelPath(int modelClass) {
  return PlayerModelPaths[modelClass >= 0 && modelClass < kPlayerModelClasses ? modelClass : 0];
}
