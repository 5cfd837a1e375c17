// Short stand-ins for calls whose own code is built elsewhere; each records that it was asked.
#include "behaviour/bot.h"

namespace bot {

bool Bot::CheckSealedBomb() {
  ++standinCalls;
  return false;
}

}  // namespace bot
