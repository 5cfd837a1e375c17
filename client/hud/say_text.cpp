// The chat element until it is built: a line handed to it is kept for inspection.
#include <cstring>

#include "hud/hud.h"

void CHudSayText::PrintLine(const char* text, int length, int player) {
  m_lastLine.assign(text ? text : "", text ? strnlen(text, 1023) : 0);
  m_lastPlayer = player;
  ++m_linesPrinted;
}
