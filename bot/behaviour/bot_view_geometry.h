// What a player can see: view cones, the bot's lines of sight, its view volume and the engine's leaf sets: the Bot
// members bot_view_geometry.cpp defines.
// A part of class Bot's body, which bot.h takes in: include "behaviour/bot.h", never this file.

bool IsInViewCone(const tstd::Vec3D& point);
// Degrees 0..180 between the view yaw and the direction's yaw.
float YawDeviation(const tstd::Vec3D& direction);
// A clear line from the bot's eyes (or origin) to the point.
bool IsVisible(const tstd::Vec3D& point, bool fromOrigin = false);
// The line from the eyes reaches the point, or stops on an entity of the class.
bool CanSeeEntityPoint(const tstd::Vec3D& point, tstd::StringRef className);
// Body angles from the view angles, and the view volume rebuilt.
void UpdateBodyAngles();
// The engine's visible (or audible) leaf set of the eye point; null when the engine has none.
const uint8_t* GetEyeSet(bool visible);
