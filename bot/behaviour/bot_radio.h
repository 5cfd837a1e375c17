// Answers to the team's radio and the bot's own chatter: the Bot members bot_radio.cpp defines.
// A part of class Bot's body, which bot.h takes in: include "behaviour/bot.h", never this file.

// Answers the pending radio message through the radio table's row for it.
void RespondToRadio();
// The radio table's answers, one per message or group of alike messages.
void AnswerFollowMe(const RadioCall& call);
void AnswerYouTakePoint(const RadioCall& call);
void AnswerHoldPosition(const RadioCall& call);
void AnswerTakingFire(const RadioCall& call);
void AnswerGoGoGo(const RadioCall& call);
void AnswerFallback(const RadioCall& call);
void AnswerGetInPosition(const RadioCall& call);
void AnswerStormTheFront(const RadioCall& call);
void AnswerReportTeam(const RadioCall& call);
void AnswerEnemySpotted(const RadioCall& call);
void AnswerShesGonnaBlow(const RadioCall& call);
void AnswerNewRound(const RadioCall& call);
void AnswerRegroupTeam(const RadioCall& call);
void AnswerSectorClear(const RadioCall& call);
// The report team's answers of a fighting bot and of a bot on its way; 0 for nothing to say.
int32_t CombatReport(const RadioCall& call);
int32_t GoalReport(const RadioCall& call);
// Goes to the radio's sender when he may be helped.
void HelpTeammate();
void ChatterOnSight();
void ChatterOnTask(int32_t kind);
// The radio report of how many enemies are near the bot.
void ReportEnemyCount();
