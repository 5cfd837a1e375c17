// Where the bot looks and how its view turns: the Bot members bot_view.cpp defines.
// A part of class Bot's body, which bot.h takes in: include "behaviour/bot.h", never this file.

void UpdateViewAngles();
// May turn a requested yaw change the long way, through the walking direction.
void FixTurnDirection(float targetYaw, float& yawStep);
