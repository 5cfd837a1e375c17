// ApiClient: what a separately built server module sees of the bot plug-in: GetBotAPI and the slot numbers.
#pragma once

#include <cstdint>

namespace api_client {

// The event record handed to the callback (32 bytes, fixed layout).
struct Event {
  // The end-to-end test takes 0 as a spawn and 2 as a bot leaving.
  int32_t kind;
  int32_t player;
  int32_t a, b;
  // Sits at offset 16 after four 32-bit values, which suits an 8-byte pointer without padding.
  // Copying the record copies the pointer, not the characters.
  const char* text;
  uint8_t flag;
  // Three padding bytes follow flag, putting this at offset 28 and the end at 32. Changing a type
  // or the order above would break the layout shared with the plug-in.
  int32_t value;
};
using EventCallback = int32_t (*)(const Event*);
using GetBotApiFn = void* (*)(int32_t version);

// One plain function per operation; each calls its slot of the object's table by number.
struct Client {
  // The one entry that uses no table: it calls the exported function itself, and its result is the
  // api argument of the calls below.
  void* (*Get)(GetBotApiFn get_bot_api, int32_t version);
  // Slot 0. From here to GetChatApi each field is one slot further on, so a field added or moved
  // here needs the same change in kClient.
  void (*Destroy)(void* api, bool free_memory);
  const char* (*GetVersionText)(void* api);
  bool (*HasBots)(void* api);
  // Player numbers count from 1; the end-to-end test searches 1 to 32.
  bool (*IsBot)(void* api, int32_t player);
  int32_t (*GetNearestNode)(void* api, const float* point);
  bool (*IsValidNode)(void* api, int32_t node);
  const float* (*GetNodeOrigin)(void* api, int32_t node);
  int32_t (*GetBotCurrentNode)(void* api, int32_t player);
  void (*SetBotGoalNode)(void* api, int32_t player, int32_t node);
  int32_t (*GetBotGoalNode)(void* api, int32_t player);
  void (*SetBotGoalOrigin)(void* api, int32_t player, const float* point);
  bool (*IsGraphLoaded)(void* api);
  int32_t (*GetNodeFlags)(void* api, int32_t node);
  const float* (*GetBotOrigin)(void* api, int32_t player);
  int32_t (*GetBotPing)(void* api, int32_t player);
  int32_t (*GetBotWeapon)(void* api, int32_t player);
  int32_t (*GetBotAmmo)(void* api, int32_t player, int32_t weapon);
  int32_t (*GetBotClip)(void* api, int32_t player);
  int32_t (*GetBotDifficulty)(void* api, int32_t player);
  bool (*SetBotDifficulty)(void* api, int32_t player, int32_t level);
  int32_t (*GetBotPersonality)(void* api, int32_t player);
  int32_t (*GetBotTask)(void* api, int32_t player);
  int32_t (*GetBotTaskData)(void* api, int32_t player);
  int32_t (*GetBotCount)(void* api);
  int32_t (*GetBotEnemy)(void* api, int32_t player);
  int32_t (*GetBotLastEnemy)(void* api, int32_t player);
  int32_t (*GetBotLastKillEntity)(void* api, int32_t player);
  bool (*IsBotEnemyReachable)(void* api, int32_t player);
  const float* (*GetBotLastEnemyOrigin)(void* api, int32_t player);
  bool (*IsBotWaiting)(void* api, int32_t player);
  float (*GetBotTaskTime)(void* api, int32_t player);
  const float* (*GetBotLookAt)(void* api, int32_t player);
  int32_t (*GetBotPathLength)(void* api, int32_t player);
  bool (*IsBotCamping)(void* api, int32_t player);
  int32_t (*FindNearestNode)(void* api, const float* point, float radius);
  int32_t (*FindFarthestNode)(void* api, const float* point, float radius);
  int32_t (*FindNodeInRadius)(void* api, const float* point, float radius);
  bool (*IsNodeReachable)(void* api, int32_t a, int32_t b);
  float (*GetNodeDistance)(void* api, int32_t a, int32_t b);
  int32_t (*GetNodeCount)(void* api);
  float (*GetNodeRadius)(void* api, int32_t node);
  float (*GetNodeLight)(void* api, int32_t node);
  int32_t (*GetNodeLinkCount)(void* api, int32_t node);
  // Here slot picks one of the node's links and has nothing to do with the table's slot numbers.
  int32_t (*GetNodeLink)(void* api, int32_t node, int32_t slot);
  int32_t (*GetNodeLinkFlags)(void* api, int32_t node, int32_t slot);
  int32_t (*GetRandomNodeOfKind)(void* api, int32_t kind);
  const char* (*GetGraphAuthor)(void* api);
  const char* (*GetGraphModifiedBy)(void* api);
  // The three numbers share a type, so swapping them compiles. The test passes 2, 1, 2 and reads
  // back difficulty 2 and personality 1.
  bool (*AddBot)(void* api, const char* name, int32_t difficulty, int32_t personality, int32_t team);
  void (*SetBotAuxFlag)(void* api, int32_t player, uint8_t value);
  uint8_t (*GetBotAuxFlag)(void* api, int32_t player);
  int32_t (*GetBotPathNode)(void* api, int32_t player, int32_t position);
  void (*SetBotApiOrigin)(void* api, int32_t player, const float* point);
  int32_t (*GetApiVersion)(void* api);
  bool (*SetBotActive)(void* api, int32_t player, bool active);
  bool (*IsBotActive)(void* api, int32_t player);
  bool (*IsBotAlive)(void* api, int32_t player);
  bool (*IsBotKickPending)(void* api, int32_t player);
  // The two flags are easy to swap. The test passes false and true, then expects a quota of 0.
  bool (*KickBot)(void* api, int32_t player, bool reason, bool lower_quota);
  bool (*SetBotPersonality)(void* api, int32_t player, int32_t personality);
  const char* (*GetBotWeaponName)(void* api, int32_t player);
  int32_t (*GetQuota)(void* api);
  bool (*SetQuota)(void* api, int32_t count);
  // Passing null takes the callback away; the test does so before it unloads the plug-in.
  void (*SetEventCallback)(void* api, EventCallback callback);
  // The result is the chat argument of the four calls below. Both handles are void*, so the
  // compiler does not notice when one is passed for the other.
  void* (*GetChatApi)(void* api);
  // The chat interface, reached through slot 64.
  void (*ChatDestroy)(void* chat, bool free_memory);
  // Slot 1 of the chat object's table, whose numbering starts again at 0 with ChatDestroy.
  bool (*SendChat)(void* chat, int32_t player, const char* text, bool team_only, bool last);
  bool (*SetChatMode)(void* chat, int32_t player, int32_t mode);
  int32_t (*GetChatMode)(void* chat, int32_t player);
};

using ClientFn = const Client* (*)();
// Must spell the name of the extern "C" function in api_client.cpp. A difference still builds and
// only shows when dlsym returns null.
inline constexpr const char* kClientExport = "trevin_api_client";

}  // namespace api_client
