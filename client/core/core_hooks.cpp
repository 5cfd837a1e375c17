// The core's hooks into the layers above it; empty until those layers join at load.
#include "core/core_hooks.h"

constinit CoreHudHooks g_coreHud{};
constinit CorePredictionHooks g_corePrediction{};
constinit CoreExtHooks g_coreExt{};
