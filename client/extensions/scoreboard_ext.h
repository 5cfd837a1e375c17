// Scoreboard rows and text scale of the extension layer.
#pragma once

void ScoreboardExt_RegisterCvars();
int ScoreboardExt_BottomY(int top);
float ScoreboardExt_RowHeight();
float ScoreboardExt_TextScale();
int ScoreboardExt_FontLineHeight();
void ScoreboardExt_ResetColumnFlags();
