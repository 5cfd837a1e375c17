// Scoreboard placement, rows, text scale, needed width, optional columns and team order of the extension layer.
#pragma once

void ScoreboardExt_RegisterCvars();
int ScoreboardExt_BottomY(int top);
float ScoreboardExt_RowHeight();
float ScoreboardExt_TextScale();
int ScoreboardExt_FontLineHeight();
void ScoreboardExt_ResetColumnFlags();
// The box's left x and top y: the position variables or the table by HUD scale, then fitted to the screen.
void ScoreboardExt_Place(int* left, int* top);
// The width the columns need at the current text scale.
int ScoreboardExt_NeededWidth();
int ScoreboardExt_TextWidth(const char* text);
// Collapses the account (kind 0) or health (kind 1) column onto the column to its right
// while no listed player has a positive value; once shown it stays until the reset.
void ScoreboardExt_ColumnFlags(int kind, int* right, int* left, const char** title, int nextLeft);
// With "orza_scoreboard_winup" 0, team 1 is listed first, then team 2.
void ScoreboardExt_PickTeam(int* slot, int teams);
void ScoreboardExt_FixedTeamOrder(int* slot, int teams);
// The row estimate of the last placement (0 when it did not fit the board).
float ScoreboardExt_EstimatedRows();
