// The spectator's mode and targets.
#include "hud/spectator_state.h"

SpectatorStateRecord SpectatorState{};
