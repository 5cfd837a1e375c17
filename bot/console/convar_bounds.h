// The slow frame's care of the console variables: locked texts back, bogus values to their defaults and min/max
// pairs in order, each change said to whoever commands; on a Fornax3D-NG engine the simulation forced on.
#pragma once

namespace bot {

void EnforceConVarBounds();
// Forgets the engine variable the Fornax3D engine check holds (a test's new engine).
void ForgetForcedSimulation();

}  // namespace bot
