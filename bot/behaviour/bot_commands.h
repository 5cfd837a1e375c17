// The bot's own client commands, its handling of darkness and small services of the record: the Bot members
// bot_commands.cpp defines.
// A part of class Bot's body, which bot.h takes in: include "behaviour/bot.h", never this file.

// Runs the text as the bot's own client command, literally, at most 2047 bytes.
void IssueCommand(const char* text);
// A command formatted with one integer ("menuselect %d", "buy;menuselect %d").
void IssueCommandInt(const char* format, int32_t value);
// say or say_team with the text as one argument, never split at ";".
void IssueSayCommand(const char* text, bool teamOnly);
void CheckDarkness();
void ForgetBreakable(Edict* entity);
bool IsPastRoundStart();
