// The handlers of the weapon, knife, vehicle and gadget events, one per event script.
#pragma once

#include "core/engine/engine.h"

// Firing handlers.
void OnAk47Event(EventArgs* args);
// The handlers in this header share one signature, a single EventArgs pointer and no result, so
// one registration routine can take them all; FireEliteEvent, with its extra side, is the
// exception.
void OnAugEvent(EventArgs* args);
void OnAwpEvent(EventArgs* args);
void OnDeagleEvent(EventArgs* args);
void OnFamasEvent(EventArgs* args);
void OnFivesevenEvent(EventArgs* args);
void OnG3sg1Event(EventArgs* args);
void OnGalilEvent(EventArgs* args);
void OnGlock18Event(EventArgs* args);
void OnM249Event(EventArgs* args);
void OnM3Event(EventArgs* args);
void OnM4a1Event(EventArgs* args);
void OnMac10Event(EventArgs* args);
void OnMp5nEvent(EventArgs* args);
void OnP228Event(EventArgs* args);
void OnP90Event(EventArgs* args);
void OnScoutEvent(EventArgs* args);
void OnSg550Event(EventArgs* args);
void OnSg552Event(EventArgs* args);
void OnTmpEvent(EventArgs* args);
void OnUmp45Event(EventArgs* args);
void OnUspEvent(EventArgs* args);
void OnXm1014Event(EventArgs* args);
// The id table of the weapon prediction has no row for this gun, unlike the other guns named here,
// so the handler does not have a predicted weapon object beside it.
void OnM60Event(EventArgs* args);

// The dual pistols: side 0 the left pistol, 1 the right.
void FireEliteEvent(EventArgs* args, int side);
// Left and right each get an entry point because the common signature has no room for the side
// number that FireEliteEvent expects as 0 or 1.
void OnEliteLeftEvent(EventArgs* args);
void OnEliteRightEvent(EventArgs* args);

// Id 29 is the matching weapon in the prediction; its table row has neither ammunition nor a clip.
void OnKnifeEvent(EventArgs* args);
void OnVehicleEvent(EventArgs* args);

// Gadgets, hooked only in the game folder "halvornr".
void OnCameraEvent(EventArgs* args);
void OnFiberOpticCameraEvent(EventArgs* args);
void OnShieldGunEvent(EventArgs* args);
void OnBlowtorchHolsterEvent(EventArgs* args);
void OnBlowtorchIdleEvent(EventArgs* args);
void OnBlowtorchEvent(EventArgs* args);
void OnLawsEvent(EventArgs* args);
void OnBriefcaseEvent(EventArgs* args);
void OnMedkitEvent(EventArgs* args);
void OnSyringeEvent(EventArgs* args);
void OnRadioEvent(EventArgs* args);
void OnZiplineEvent(EventArgs* args);
void OnCreateGlassEvent(EventArgs* args);
void OnExplosionEvent(EventArgs* args);
