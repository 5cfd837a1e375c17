// Entity, player-state and prediction-transfer hooks, model events and hull sizes.
#include <cstdlib>
#include <cstring>

#include "core/core_hooks.h"
#include "core/entry_points.h"
#include "core/pending.h"
#include "core/player_records.h"
#include "core/spectator_state.h"

namespace {

// Moves player state between the engine's records and the client's own, decides which entities are
// drawn, and answers model events and hull queries. HUD_ProcessPlayerState copies an incoming
// player state and on the way stores what HUD_AddEntity uses later: the no-interpolation value of
// that player and, for the local player, the spectator mode and targets. HUD_TxferPredictionData
// writes those spectator values back when the client is only a spectator. The hooks that call
// Engine() return early until its table is held.
constexpr int kMaxInterpPlayers = 63;
// HUD_ProcessPlayerState writes it and HUD_AddEntity reads it. Slot 0 stays unused because players
// count from 1, and a non-zero value lasts until a later state of that player brings zero.
int g_noInterpolation[kMaxInterpPlayers + 1];  // by player index 1..63, from the fourth user integer

void Copy3(float* to, const float* from) { std::memcpy(to, from, 3 * sizeof(float)); }

// The options may fill their field without a terminator, so they are copied into a buffer one byte
// longer and ended there before atoi reads them. Text that does not begin with a number gives 0.
int OptionValue(const ModelEvent* event) {
  char text[sizeof event->options + 1];
  std::memcpy(text, event->options, sizeof event->options);
  text[sizeof event->options] = '\0';
  return std::atoi(text);
}

}  // namespace

DM_EXPORT int HUD_AddEntity(int type, EntityRecord* entity, const char* modelName) {
  if (!g_bridge.engineHeld || !entity) return 1;
  if ((type == 0 || type == 1) && entity->player) {
    int index = entity->index;
    // The range test must come before the array read, since index 64 would lie past the end. A
    // flagged player is placed at the origin and angles of its current state instead of the pose
    // the entity came with.
    if (index >= 1 && index <= kMaxInterpPlayers && g_noInterpolation[index]) {
      Copy3(entity->origin, entity->curState.origin);
      Copy3(entity->angles, entity->curState.angles);
    }
  }
  if (SpectatorState.mode == 0) return 1;
  g_coreHud.trackOverviewEntity(type, entity, modelName);
  if (entity->index == SpectatorState.target) {
    // The watched entity is left out in mode 4, or in other modes when this cvar is exactly 3. The
    // overview tracker has already been given it by then.
    const CvarRecord* pip = Engine().findCvar("spec_pip_internal");
    if (SpectatorState.mode == 4 || (pip && pip->value == 3.0f)) return 0;
  }
  return 1;
}

// Copies field by field, so whatever is not named here, such as dst->number, keeps the value it
// had before the call.
DM_EXPORT void HUD_ProcessPlayerState(EntityStateRecord* dst, const EntityStateRecord* src) {
  if (!g_bridge.engineHeld || !dst || !src) return;
  Copy3(dst->origin, src->origin);
  Copy3(dst->angles, src->angles);
  Copy3(dst->velocity, src->velocity);
  dst->frame = src->frame;
  dst->modelIndex = src->modelIndex;
  dst->skin = src->skin;
  dst->effects = src->effects;
  dst->weaponModel = src->weaponModel;
  dst->moveType = src->moveType;
  dst->sequence = src->sequence;
  dst->animTime = src->animTime;
  dst->solid = src->solid;
  dst->renderMode = src->renderMode;
  dst->renderAmount = src->renderAmount;
  std::memcpy(dst->renderColor, src->renderColor, sizeof dst->renderColor);
  dst->renderFx = src->renderFx;
  dst->frameRate = src->frameRate;
  dst->body = src->body;
  std::memcpy(dst->controller, src->controller, sizeof dst->controller);
  dst->blending[0] = src->blending[0];
  dst->blending[1] = src->blending[1];
  Copy3(dst->baseVelocity, src->baseVelocity);
  dst->friction = src->friction;
  dst->gravity = src->gravity;
  dst->gaitSequence = src->gaitSequence;
  dst->spectator = src->spectator;
  dst->useHull = src->useHull;
  dst->playerClass = src->playerClass;
  dst->team = src->team;
  dst->colorMap = src->colorMap;

  const EntityRecord* local = Engine().localPlayer();
  // Only the local player's state updates SpectatorState; for other players the first three user
  // integers of dst are left alone.
  if (local && dst->number == local->index) {
    const HudPlayerRecord* record = HudPlayer(local->index);
    SpectatorState.localTeam = record ? record->teamNumber : 0;
    for (int i = 0; i < 3; ++i) dst->iuser[i] = src->iuser[i];
    SpectatorState.mode = src->iuser[0];
    SpectatorState.target = src->iuser[1];
    SpectatorState.secondTarget = src->iuser[2];
  }
  dst->fuser[1] = src->fuser[1];
  if (src->number >= 1 && src->number <= kMaxInterpPlayers) g_noInterpolation[src->number] = src->iuser[3];
}

DM_EXPORT void HUD_TxferLocalOverrides(EntityStateRecord* state, const LocalPlayerData* client) {
  if (!state || !client) return;
  Copy3(state->origin, client->origin);
  for (int i = 0; i < 4; ++i) state->iuser[i] = client->iuser[i];
}

DM_EXPORT void HUD_TxferPredictionData(EntityStateRecord* ps, const EntityStateRecord* pps, LocalPlayerData* pcd,
                                       const LocalPlayerData* ppcd, WeaponPredictionRecord* wd,
                                       const WeaponPredictionRecord* pwd) {
  if (!g_bridge.engineHeld || !ps || !pps || !pcd || !ppcd) return;
  ps->oldButtons = pps->oldButtons;
  ps->fallVelocity = pps->fallVelocity;
  ps->stepLeft = pps->stepLeft;
  ps->playerClass = pps->playerClass;
  ps->iuser[3] = pps->iuser[3];

  pcd->viewModel = ppcd->viewModel;
  pcd->weaponId = ppcd->weaponId;
  std::memcpy(pcd->ammo, ppcd->ammo, sizeof pcd->ammo);
  pcd->nextAttack = ppcd->nextAttack;
  pcd->fov = ppcd->fov;
  pcd->weaponAnim = ppcd->weaponAnim;
  pcd->teamState = ppcd->teamState;
  pcd->maxSpeed = ppcd->maxSpeed;
  pcd->deadFlag = ppcd->deadFlag;
  // For a pure spectator the mode and targets come from SpectatorState, so the values in ppcd
  // cannot replace the client's current choice.
  if (Engine().spectatorOnly()) {
    pcd->iuser[0] = SpectatorState.mode;
    pcd->iuser[1] = SpectatorState.target;
    pcd->iuser[2] = SpectatorState.secondTarget;
  } else {
    for (int i = 0; i < 3; ++i) pcd->iuser[i] = ppcd->iuser[i];
  }
  pcd->iuser[3] = ppcd->iuser[3];
  pcd->fuser[1] = ppcd->fuser[1];
  pcd->fuser[2] = ppcd->fuser[2];
  for (int v = 1; v < 4; ++v) Copy3(pcd->vuser[v], ppcd->vuser[v]);

  // Both weapon arrays are optional, but when given each must hold kWeaponRecordCount records,
  // because the whole block is copied at once.
  if (wd && pwd) std::memcpy(wd, pwd, kWeaponRecordCount * sizeof(WeaponPredictionRecord));
}

DM_EXPORT void HUD_StudioEvent(const ModelEvent* event, const EntityRecord* entity) {
  if (!g_bridge.engineHeld || !event || !entity) return;
  EngineFuncTable& e = Engine();
  switch (event->event) {
    case 5001:
    case 5011:
    case 5021:
    case 5031: {
      // Event numbers rise by 10 per attachment: 5001 gives 0, and 5021 gives (5021 - 5001) / 10 =
      // 2.
      int attachment = (event->event - 5001) / 10;
      if (EffectsApi* fx = e.effectsApi) fx->muzzleFlash(entity->attachment[attachment], OptionValue(event));
      break;
    }
    case 5002:
      if (EffectsApi* fx = e.effectsApi) fx->sparkShower(entity->attachment[0], OptionValue(event), -100, 100);
      break;
    case 5004: {
      char sound[sizeof event->options + 1];
      std::memcpy(sound, event->options, sizeof event->options);
      sound[sizeof event->options] = '\0';
      // Sounds of the local player or the view model play without a position; those of other
      // entities play at their first attachment.
      if (entity == e.localPlayer() || entity == e.viewModel()) e.playSoundByName(sound, 1.0f);
      else e.playSoundAt(sound, 1.0f, entity->attachment[0]);
      break;
    }
    default: break;
  }
}

// The boxes are centred on the origin, so the standing hull is 36 + 36 = 72 units high and the
// ducked one 36. Any other hull number returns 0 and leaves both vectors untouched.
DM_EXPORT int HUD_GetHullBounds(int hull, float* mins, float* maxs) {
  static const float kHulls[3][2][3] = {
      {{-16, -16, -36}, {16, 16, 36}},  // standing
      {{-16, -16, -18}, {16, 16, 18}},  // ducked
      {{0, 0, 0}, {0, 0, 0}},           // point
  };
  if (hull < 0 || hull > 2 || !mins || !maxs) return 0;
  Copy3(mins, kHulls[hull][0]);
  Copy3(maxs, kHulls[hull][1]);
  return 1;
}

DM_EXPORT int HUD_GetPlayerTeam(int player) {
  const HudPlayerRecord* record = HudPlayer(player);
  return record ? record->teamNumber : 0;
}
