// The one game link of the plug-in, filled by the entry points of either loading mode.
#include "engine/game_link.h"

namespace bot {

GameLink& game_link() {
  static GameLink link;
  return link;
}

}  // namespace bot
