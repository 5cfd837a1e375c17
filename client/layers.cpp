// Joins the client's layers when the library (or a test program) loads: from the bottom up, each layer fills the
// hooks that the layers below it offer, before any other file-scope object is made and before the engine's
// first call. Nothing below the extension layer links a layer above it.
#include "core/load_order.h"
#include "extensions/client_ext.h"
#include "hud/hud_hooks.h"
#include "prediction/prediction_hooks.h"

namespace {

struct LayerJoin {
  LayerJoin() {
    Hud_Join();
    Prediction_Join();
    ClientExt_Join();
  }
};
LayerJoin g_layerJoin DM_LOAD_ORDER(DM_ORDER_LAYERS);

}  // namespace
