// The task seam: tests steer bots through a handler of their own, put into the plug-in's task table.
#pragma once

#include "behaviour/bot.h"
#include "behaviour/task_table.h"

namespace bot::test {

// Puts the handler in the row of the kind; answers the handler it replaced (null for a kind out of range). Tasks
// pushed from then on run it; a test puts the old one back before it ends.
inline TaskHandler ReplaceTaskHandler(int32_t kind, TaskHandler handler) {
  if (kind < 0 || kind >= kTaskKindCount) return nullptr;
  TaskHandler old = g_taskTable[kind].handler;
  g_taskTable[kind].handler = handler;
  return old;
}

}  // namespace bot::test
