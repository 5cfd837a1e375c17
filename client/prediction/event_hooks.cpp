// The registration of every event handler, by the script file the server names the event with.
#include <strings.h>

#include "core/bridge.h"
#include "prediction/prediction_hooks.h"
#include "prediction/weapon_event_handlers.h"
#include "prediction/weapon_events.h"

namespace {

// Ties event script names to the functions that play them and registers the pairs through
// g_predictionExt. HookWeaponEvents walks the common table first and adds the second one only when
// the game directory matches. Both g_predictionExt and the engine's function table must be filled
// in before it is called.
struct Hook {
  // Points to a string literal, which lives as long as the program, so the receiver may keep the
  // pointer.
  const char* script;
  EventHandlerFn handler;
};

// The contract with the server: these names, in this order.
constexpr Hook kHooks[] = {
    {"events/ak47.sc", OnAk47Event},
    {"events/aug.sc", OnAugEvent},
    {"events/awp.sc", OnAwpEvent},
    {"events/createexplo.sc", OnCreateExploEvent},
    {"events/createsmoke.sc", OnCreateSmokeEvent},
    {"events/deagle.sc", OnDeagleEvent},
    {"events/decal_reset.sc", OnDecalResetEvent},
    {"events/elite_left.sc", OnEliteLeftEvent},
    {"events/elite_right.sc", OnEliteRightEvent},
    {"events/famas.sc", OnFamasEvent},
    {"events/fiveseven.sc", OnFivesevenEvent},
    {"events/g3sg1.sc", OnG3sg1Event},
    {"events/galil.sc", OnGalilEvent},
    {"events/glock18.sc", OnGlock18Event},
    {"events/knife.sc", OnKnifeEvent},
    {"events/m249.sc", OnM249Event},
    {"events/m3.sc", OnM3Event},
    {"events/m4a1.sc", OnM4a1Event},
    {"events/mac10.sc", OnMac10Event},
    {"events/mp5n.sc", OnMp5nEvent},
    {"events/p228.sc", OnP228Event},
    {"events/p90.sc", OnP90Event},
    {"events/scout.sc", OnScoutEvent},
    {"events/sg550.sc", OnSg550Event},
    {"events/sg552.sc", OnSg552Event},
    {"events/tmp.sc", OnTmpEvent},
    {"events/ump45.sc", OnUmp45Event},
    {"events/usp.sc", OnUspEvent},
    {"events/vehicle.sc", OnVehicleEvent},
    {"events/xm1014.sc", OnXm1014Event},
};

// Only the "halvornr" game sends these.
constexpr Hook kExpansionHooks[] = {
    {"events/m60.sc", OnM60Event},
    {"events/camera.sc", OnCameraEvent},
    {"events/fiberopticcamera.sc", OnFiberOpticCameraEvent},
    {"events/shieldgun.sc", OnShieldGunEvent},
    {"events/blowtorchholster.sc", OnBlowtorchHolsterEvent},
    {"events/blowtorchidle.sc", OnBlowtorchIdleEvent},
    {"events/blowtorch.sc", OnBlowtorchEvent},
    {"events/laws.sc", OnLawsEvent},
    {"events/briefcase.sc", OnBriefcaseEvent},
    {"events/medkit.sc", OnMedkitEvent},
    {"events/syringe.sc", OnSyringeEvent},
    {"events/radio.sc", OnRadioEvent},
    {"events/zipline.sc", OnZiplineEvent},
    {"events/create_glass.sc", OnCreateGlassEvent},
    {"events/explosion.sc", OnExplosionEvent},
};

}  // namespace

// Registers in table order, so moving a row changes the order in which the hooks arrive. A new
// event needs its row here, or its handler is not registered by this function.
void HookWeaponEvents() {
  for (const Hook& hook : kHooks) g_predictionExt.hookEvent(hook.script, hook.handler);
  const char* folder = Engine().gameDirectory();
  // The comparison ignores case, so "Halvornr" matches too. With a null folder or another game the
  // common hooks above remain and the function ends here.
  if (!folder || strcasecmp(folder, "halvornr") != 0) return;
  for (const Hook& hook : kExpansionHooks) g_predictionExt.hookEvent(hook.script, hook.handler);
}
