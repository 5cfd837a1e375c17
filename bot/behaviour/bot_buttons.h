// Held buttons: every press names how long the button stays down; holds run out at the start of a think: the Bot
// members bot_buttons.cpp defines.
// A part of class Bot's body, which bot.h takes in: include "behaviour/bot.h", never this file.

static void SetInputFlags(ButtonHolds& holds, int32_t mask, float duration);
static void ExpireInputFlags(ButtonHolds& holds);
void SetInputFlags(int32_t mask, float duration) { SetInputFlags(buttons, mask, duration); }
// Drops a button and its hold.
void ReleaseButton(int32_t mask);
