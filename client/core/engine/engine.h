// Everything the library and the test engine exchange.
#pragma once

#include "core/engine/client_table.h"
#include "core/engine/engine_extensions.h"
#include "core/engine/engine_interfaces.h"
#include "core/engine/engine_records.h"
#include "core/engine/engine_table.h"
#include "core/engine/movement_records.h"
#include "core/engine/studio_records.h"
