// The entry points' shared module header compiled on its own.
#include "core/pending.h"

#include "core/load_order.h"
