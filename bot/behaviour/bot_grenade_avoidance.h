// Live grenades the bot turns from, sidesteps or cannot see through, and the breakables it shoots its way through: the
// Bot members bot_grenade_avoidance.cpp defines.
// A part of class Bot's body, which bot.h takes in: include "behaviour/bot.h", never this file.

void CheckBreakablesAround();
void AvoidGrenades();
void HandleTouch(Edict* touched);
// The breakable in the bot's way, or null.
Edict* FindBreakable();
// The breakable a line from the point toward another meets within the range, or null.
Edict* TraceForBreakable(const tstd::Vec3D& from, const tstd::Vec3D& towards, float range);
bool AcceptBreakable(Edict* candidate);
// The team the client table gives the bot's player, whatever the bot compares teams by.
int32_t OwnRealTeam() const;
// The class-name hash the breakable kinds are told apart by: the last character is mixed in unmultiplied.
static constexpr uint32_t ClassNameHash(const char* text) {
  uint32_t h = 2166136261u;
  if (text == nullptr) return h;
  for (; *text != '\0'; ++text) {
    h ^= static_cast<uint8_t>(*text);
    if (text[1] != '\0') h *= 16777619u;
  }
  return h;
}
