// The client's frame state, constant-initialised so that it is there before any file-scope object.
#include "core/client_state.h"

constinit CClientState g_client;
