// The bot's chat: dead chat, keyword replies, placeholders, typing imitation and sending: the Bot members bot_chat.cpp
// defines.
// A part of class Bot's body, which bot.h takes in: include "behaviour/bot.h", never this file.

// Sends a chat line as one say or say_team argument (or the legacy SayText), asking the chat hook.
void Say(const char* text, bool teamOnly, int32_t source, bool force, bool approved);
void DeliverChatLegacy(const char* text, bool teamOnly);
// Dead chat, every 0.5 s of the periodic update.
void ChatWhenDead();
// Answers the last line that reached the bot; true when a reply was queued.
bool ReplyToChat();
// Fills chatText from a configured line: placeholders, then the typing imitation.
void PrepareChatMessage(tstd::StringRef text);
void HumanizeChatText(String& text);
String TopFraggerName();
String TeammateName();
// The keyword reply for a received line; false for none.
bool NormalizeChatText(tstd::StringRef text, String& out);
// Says the oldest line of the plug-in chat interface; false when none waits.
bool SendQueuedApiChat();
// A line of a chat kind from the configuration, to everybody or to the team.
void SayFromGroup(int32_t kind, bool team_only);
// A line of the plug-in chat interface; false when refused (empty, chat mode 2, 8 lines waiting).
bool SendChat(const char* text, bool teamOnly, bool force);
bool SendChat(const char* text, bool team_only) { return SendChat(text, team_only, false); }
