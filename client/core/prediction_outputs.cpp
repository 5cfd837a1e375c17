// What the weapon prediction publishes, zero until its first command.
#include "core/prediction_outputs.h"

PredictionOutputsRecord PredictionOutputs{};
