// What the console asks of the layers above it at run time. The top fills every entry at start-up (InstallSeams);
// an empty entry answers as a console without those layers would.
#pragma once

#include "support/string.h"

namespace bot {

class Control;

struct ConsoleSeams {
  // The console front end with the top's commands and menus; without it the bare front end is built.
  Control& (*control)() = nullptr;
  // The greeting's line about the loaded graph.
  String (*graph_credit)() = nullptr;
};
inline constinit ConsoleSeams console_seams;

}  // namespace bot
