// Scoreboard rows and text scale of the extension layer.
#pragma once

void ScoreboardExt_RegisterCvars();
int ScoreboardExt_BottomY(int top);
float ScoreboardExt_RowHeight();
float ScoreboardExt_TextScale();
int ScoreboardExt_FontLineHeight();
void ScoreboardExt_ResetColumnFlags();
// The box's left x and top y: the placement variables when set, else the box of the video start.
void ScoreboardExt_Place(int* left, int* top);
int ScoreboardExt_TextWidth(const char* text);
// Collapses the account (kind 0) or health (kind 1) column onto the column to its right
// while no listed player has a positive value; once shown it stays until the reset.
void ScoreboardExt_ColumnFlags(int kind, int* right, int* left, const char** title, int nextLeft);
// With "orza_scoreboard_winup" 0 the terrorists come first, then the counter-terrorists.
void ScoreboardExt_FixedTeamOrder(int* slot, int teams);
