// Filters of texts that the server and its plug-ins send, the synthesised status text and the map and server frame.
#pragma once

bool ConnectMsgs_IsJoinKey(const char* text);
bool ConnectMsgs_ShouldHide(const char* text);
bool AmxxFilter_CenterMessage(bool beganWithHash, const char* text);
bool AmxxFilter_StatusText(const char* text);
// Notes the time of a StatusValue message and forgets the synthesised player; returns the time.
float AmxxFilter_NoteStatusValue(int value, int* values, const char* message, int index);
// The message's name (a title name or a text); true when the HudText message is dropped.
bool MapHud_FilterText(const char* name);

struct HudTitleMessage;
bool HudMessageExt_ExtendRepeat(const HudTitleMessage* shown, const HudTitleMessage* added, float* shownStart,
                                float time);

void StatusSpan_RegisterCvars();
void StatusSpan_Apply(int* x, int* y, int line, int width, int height);

// Logs a hidden (or shown) text under a label, through the engine's function when it has one.
void ExtLog_PrintHidden(const char* label, const char* text);

// Client time at which a status text was last hidden, and of the last status value (-1 when none).
float AmxxFilter_LastHiddenTime();
float AmxxFilter_LastValueTime();

class CHudStatusBar;
void AmxxFilter_RegisterStatus();
void AmxxFilter_RegisterCentre();
// While plug-in status texts are hidden, writes the aimed-at player into the status bar.
void StatusText_Frame(CHudStatusBar* statusBar);
// The server checker's forced variables and the connected notice.
void MapHud_Frame();
// A new engine or a new library load: the remembered texts, times and saved variables go.
void ServerText_Forget();
