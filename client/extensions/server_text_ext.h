// Filters of texts that the server and its plug-ins send, and status-text placement.
#pragma once

bool ConnectMsgs_IsJoinKey(const char* text);
bool ConnectMsgs_ShouldHide(const char* text);
bool AmxxFilter_CenterMessage(bool beganWithHash, const char* text);
bool AmxxFilter_StatusText(const char* text);
bool AmxxFilter_NoteStatusValue(int value, int* values, const char* message, int index);
bool MapHud_FilterText(const char* text);

struct HudTitleMessage;
bool HudMessageExt_ExtendRepeat(const HudTitleMessage* shown, const HudTitleMessage* added, float* shownStart,
                                float time);

void StatusSpan_RegisterCvars();
void StatusSpan_Apply(int* x, int* y, int line, int width, int height);

// Client time at which a status text was last hidden, and of the last status value (-1 when none).
float AmxxFilter_LastHiddenTime();
float AmxxFilter_LastValueTime();

class CHudStatusBar;
void AmxxFilter_RegisterStatus();
void AmxxFilter_RegisterCentre();
void StatusText_Frame(CHudStatusBar* statusBar);
void MapHud_Frame();
