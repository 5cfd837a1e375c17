// Do-nothing bodies of the client modules not written yet.
#include "core/pending.h"

#include "core/load_order.h"
