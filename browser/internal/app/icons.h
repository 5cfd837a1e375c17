// The status bar's icons, drawn as paths on the kit's 24-unit grid.
#pragma once

#include "internal/app/ui/icons.h"

namespace app {

ui::Icon IconLogin();  // an arrow into a door
ui::Icon IconPlay();   // a triangle
ui::Icon IconPlus();
ui::Icon IconDelete();    // a bin
ui::Icon IconRefresh();   // the kit's refresh arrows
ui::Icon IconStop();      // a square
ui::Icon IconSettings();  // a gear

}  // namespace app
