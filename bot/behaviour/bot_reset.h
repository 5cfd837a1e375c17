// The behaviour's new-round values: the task stack, navigation, timers, chat and the round's first messages: the Bot
// members bot_reset.cpp defines.
// A part of class Bot's body, which bot.h takes in: include "behaviour/bot.h", never this file.

// The behaviour fields back to their new-round values; the binding's NewRound runs it.
void ResetBehaviour();
