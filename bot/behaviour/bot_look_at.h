// Where the bot looks: the aim flags in their priority turned into one look point, with the walking look cascade: the
// Bot members bot_look_at.cpp defines.
// A part of class Bot's body, which bot.h takes in: include "behaviour/bot.h", never this file.

void ChooseLookAt();
void LookAtHeardSound(bool& looked);
bool IsPredictNodeUsable(int32_t& node, int32_t& hops);
// The branches of the look-at choice: the predicted node, a danger node, the walking look.
void LookAtPrediction(float eye_height);
bool WatchDangerNode();
void LookAlongPath();
