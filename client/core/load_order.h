// Construction order of the library's file-scope objects; they go away in reverse at unload.
#pragma once

// Lower numbers are constructed first. None of these constructors calls the engine.
#define DM_ORDER_LAYERS 1000  // the layers fill each other's hooks before anything else is made
#define DM_ORDER_STUDIO_RENDERER 1001
#define DM_ORDER_HUD 1002
#define DM_ORDER_MOTD 1003  // the extension layer's element goes away just before the HUD
#define DM_ORDER_CLIENT_EXPORTS 1004
#define DM_ORDER_INTERFACE_NODE 1005
#define DM_ORDER_WEATHER 1006
#define DM_ORDER_VOICE_HELPER 1007
#define DM_ORDER_LOCALIZE 1008
#define DM_ORDER_VOICE_STATUS 1009
#define DM_ORDER_VOICE_HUD 1010
#define DM_ORDER_CONTAINERS 1011

#define DM_LOAD_ORDER(n) __attribute__((init_priority(n)))
