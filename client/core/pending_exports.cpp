// Exports that do nothing in this client, and the shared empty operation under all their names.
#include "core/entry_points.h"

extern "C" void SharedEmptyOperation() {}

#define DM_EMPTY_EXPORT(name) DM_EXPORT void name() __attribute__((alias("SharedEmptyOperation")))
#define DM_EMPTY_MEMBER(symbol, mangled)                                           \
  extern "C" __attribute__((visibility("default"))) void symbol() __asm__(mangled) \
      __attribute__((alias("SharedEmptyOperation")))

DM_EMPTY_EXPORT(IN_ActivateMouse);
DM_EMPTY_EXPORT(IN_DeactivateMouse);
DM_EMPTY_EXPORT(IN_ClearStates);
DM_EMPTY_EXPORT(IN_Accumulate);
DM_EMPTY_EXPORT(HUD_ChatInputPosition);

// The member exports keep their decorated names; they do nothing in the client.
DM_EMPTY_MEMBER(ItemAttemptToMaterialize, "_ZN15CBasePlayerItem20AttemptToMaterializeEv");
DM_EMPTY_MEMBER(GrenadeC4Touch, "_ZN8CGrenade7C4TouchEP11CBaseEntity");
DM_EMPTY_MEMBER(AmmoDefaultTouch, "_ZN15CBasePlayerAmmo12DefaultTouchEP11CBaseEntity");
DM_EMPTY_MEMBER(ItemDefaultTouch, "_ZN15CBasePlayerItem12DefaultTouchEP11CBaseEntity");
DM_EMPTY_MEMBER(ItemDestroyItem, "_ZN15CBasePlayerItem11DestroyItemEv");
DM_EMPTY_MEMBER(ItemFallThink, "_ZN15CBasePlayerItem9FallThinkEv");
DM_EMPTY_MEMBER(AmmoMaterialize, "_ZN15CBasePlayerAmmo11MaterializeEv");
DM_EMPTY_MEMBER(ItemMaterialize, "_ZN15CBasePlayerItem11MaterializeEv");
DM_EMPTY_MEMBER(EntitySubRemove, "_ZN11CBaseEntity10SUB_RemoveEv");
DM_EMPTY_MEMBER(KnifeSmack, "_ZN6CKnife5SmackEv");
