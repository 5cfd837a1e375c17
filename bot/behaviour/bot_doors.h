// Doors, lifts and trains: opening doors (by their button when there is one), who waits behind a door, and the lift
// state machine with its followers and time-out: the Bot members bot_doors.cpp defines.
// A part of class Bot's body, which bot.h takes in: include "behaviour/bot.h", never this file.

// The lift handling of path following; false when the bot fell off its lift and plans again.
bool HandleLift();
// The steps of the lift handling, in the order it runs them.
bool LiftDoorInWay(const tstd::Vec3D& here);
void FindLiftAhead(const tstd::Vec3D& here, bool doorInWay);
void LiftGatherFollowers(const tstd::Vec3D& here);
void LiftWaitForFollowers(const tstd::Vec3D& here);
bool LiftPressButton(const tstd::Vec3D& here);
void LiftStartRide(const tstd::Vec3D& here);
bool LiftRide(const tstd::Vec3D& here);
void LiftWaitForLift(const tstd::Vec3D& here);
void LiftWaitAtButton(const tstd::Vec3D& here);
bool LiftFallOff(const tstd::Vec3D& here);
bool CheckLiftTimeout();
// The per-step door handling of path following.
void HandleDoors();
// The door's button the bot may walk to (named target, within 500 units, visible); null for none.
Edict* DoorButton(Edict* door);
// Opens the door as a player would, and sets the door timers.
void UseDoor(Edict* door);
void StopAndWait();
