// Names of the engine's table slots, for logs and test failures.
#include "engine/engine_api.h"

namespace bot {

const char* engine_slot_name(int number) {
  switch (number) {
#define BOT_ENGINE_SLOT_CASE(name, n, ...) \
  case n: return #name;
    BOT_ENGINE_SLOTS(BOT_ENGINE_SLOT_CASE)
#undef BOT_ENGINE_SLOT_CASE
    default: return nullptr;
  }
}

}  // namespace bot
