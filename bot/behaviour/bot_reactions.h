// The bot's reactions to the game's messages: spawning, damage and blinding: the Bot members bot_reactions.cpp defines.
// A part of class Bot's body, which bot.h takes in: include "behaviour/bot.h", never this file.

// A spawn reached the bot: event kind 0 to the roster's callback; a new round in deathmatch.
void HandleResetHUD();
void HandleDamage(Edict* inflictor, int32_t health, int32_t armour, int32_t bits);
void HandleScreenFade(int32_t alpha);
