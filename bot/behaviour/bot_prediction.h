// Where an enemy the bot lost sight of will show up next: a node on his way toward the bot: the Bot members
// bot_prediction.cpp defines.
// A part of class Bot's body, which bot.h takes in: include "behaviour/bot.h", never this file.

void UpdatePredictedIndex();
