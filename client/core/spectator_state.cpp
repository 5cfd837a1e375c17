// The spectator's mode and targets.
#include "core/spectator_state.h"

SpectatorStateRecord SpectatorState{};
