// The interface other server modules get from GetBotAPI: 65 operations on bots and the graph, and chat control.
#pragma once

#include <cstdint>

#include "behaviour/roster.h"
#include "support/vector.h"

namespace bot {

// Newest version a caller may ask for. BotApiFor answers each version from 0x30000 to 0x30006 with
// the same object, so 0x30003 is accepted while 0x2FFFF and 0x30007 give null. Raise it when
// operations are appended; a caller built for an older number keeps working only while the earlier
// slots stay as they are.
inline constexpr int32_t kBotApiVersion = 0x30006;
// Lower end of the accepted range, itself included. Raising it turns away callers that still ask
// for the older numbers.
inline constexpr int32_t kBotApiOldestVersion = 0x30000;

using BotEventCallback = int32_t (*)(const RosterEvent* event);

// Slot 0 of both interfaces is an ordinary operation taking the delete flag, never a C++ destructor (which
// would take two slots), so that every later slot keeps its number. Callers never delete the object.
class IBotChatAPI {
 public:
  // Slot 0 here as in IBotModule, which puts SendChat at 1, SetChatMode at 2 and GetChatMode at 3.
  // Other modules call by these positions, so the order of the four declarations is part of the
  // contract.
  virtual void Destroy(bool free_memory) = 0;
  virtual bool SendChat(int32_t player, const char* text, bool team_only, bool last) = 0;
  virtual bool SetChatMode(int32_t player, int32_t mode) = 0;
  virtual int32_t GetChatMode(int32_t player) = 0;

 protected:
  // Protected and not virtual: deleting through an interface pointer does not compile, and the
  // destructor takes no slot in the virtual table. Making it virtual would add entries and shift
  // the numbering that callers were built with.
  ~IBotChatAPI() = default;
};

// A caller compiled apart from this library reaches an operation by its position, not its name.
// Inserting, removing or reordering a declaration would make such a caller run a different
// function with the wrong arguments. Add new operations after the last one, and avoid overloads,
// since some compilers group these in the table. The trailing numbers mark each fifth slot to make
// counting easy.
class IBotModule {
 public:
  virtual void Destroy(bool free_memory) = 0;  // 0
  virtual const char* GetVersionText() = 0;
  virtual bool HasBots() = 0;
  virtual bool IsBot(int32_t player) = 0;
  // A reference crosses the module boundary as an address, so the caller and this library must
  // agree on the memory layout of Vec3D. The same holds for the other operations that take or
  // return one.
  virtual int32_t GetNearestNode(const tstd::Vec3D& point) = 0;
  virtual bool IsValidNode(int32_t node) = 0;  // 5
  virtual const tstd::Vec3D* GetNodeOrigin(int32_t node) = 0;
  virtual int32_t GetBotCurrentNode(int32_t player) = 0;
  virtual void SetBotGoalNode(int32_t player, int32_t node) = 0;
  virtual int32_t GetBotGoalNode(int32_t player) = 0;
  virtual void SetBotGoalOrigin(int32_t player, const tstd::Vec3D& point) = 0;  // 10
  virtual bool IsGraphLoaded() = 0;
  virtual int32_t GetNodeFlags(int32_t node) = 0;
  virtual const tstd::Vec3D* GetBotOrigin(int32_t player) = 0;
  virtual int32_t GetBotPing(int32_t player) = 0;
  virtual int32_t GetBotWeapon(int32_t player) = 0;  // 15
  virtual int32_t GetBotAmmo(int32_t player, int32_t weapon) = 0;
  virtual int32_t GetBotClip(int32_t player) = 0;
  virtual int32_t GetBotDifficulty(int32_t player) = 0;
  virtual bool SetBotDifficulty(int32_t player, int32_t level) = 0;
  virtual int32_t GetBotPersonality(int32_t player) = 0;  // 20
  virtual int32_t GetBotTask(int32_t player) = 0;
  virtual int32_t GetBotTaskData(int32_t player) = 0;
  virtual int32_t GetBotCount() = 0;
  virtual int32_t GetBotEnemy(int32_t player) = 0;
  virtual int32_t GetBotLastEnemy(int32_t player) = 0;  // 25
  virtual int32_t GetBotLastKillEntity(int32_t player) = 0;
  virtual bool IsBotEnemyReachable(int32_t player) = 0;
  virtual const tstd::Vec3D* GetBotLastEnemyOrigin(int32_t player) = 0;
  virtual bool IsBotWaiting(int32_t player) = 0;
  virtual float GetBotTaskTime(int32_t player) = 0;  // 30
  virtual const tstd::Vec3D* GetBotLookAt(int32_t player) = 0;
  virtual int32_t GetBotPathLength(int32_t player) = 0;
  virtual bool IsBotCamping(int32_t player) = 0;
  virtual int32_t FindNearestNode(const tstd::Vec3D& point, float radius) = 0;
  virtual int32_t FindFarthestNode(const tstd::Vec3D& point, float radius) = 0;  // 35
  virtual int32_t FindNodeInRadius(const tstd::Vec3D& point, float radius) = 0;
  virtual bool IsNodeReachable(int32_t a, int32_t b) = 0;
  virtual float GetNodeDistance(int32_t a, int32_t b) = 0;
  virtual int32_t GetNodeCount() = 0;
  virtual float GetNodeRadius(int32_t node) = 0;  // 40
  virtual float GetNodeLight(int32_t node) = 0;
  virtual int32_t GetNodeLinkCount(int32_t node) = 0;
  virtual int32_t GetNodeLink(int32_t node, int32_t slot) = 0;
  virtual int32_t GetNodeLinkFlags(int32_t node, int32_t slot) = 0;
  virtual int32_t GetRandomNodeOfKind(int32_t kind) = 0;  // 45
  virtual const char* GetGraphAuthor() = 0;
  virtual const char* GetGraphModifiedBy() = 0;
  virtual bool AddBot(const char* name, int32_t difficulty, int32_t personality, int32_t team) = 0;
  virtual void SetBotAuxFlag(int32_t player, uint8_t value) = 0;
  virtual uint8_t GetBotAuxFlag(int32_t player) = 0;  // 50
  virtual int32_t GetBotPathNode(int32_t player, int32_t position) = 0;
  virtual void SetBotApiOrigin(int32_t player, const tstd::Vec3D& point) = 0;
  virtual int32_t GetApiVersion() = 0;
  virtual bool SetBotActive(int32_t player, bool active) = 0;
  virtual bool IsBotActive(int32_t player) = 0;  // 55
  virtual bool IsBotAlive(int32_t player) = 0;
  virtual bool IsBotKickPending(int32_t player) = 0;
  virtual bool KickBot(int32_t player, bool reason, bool lower_quota) = 0;
  virtual bool SetBotPersonality(int32_t player, int32_t personality) = 0;
  virtual const char* GetBotWeaponName(int32_t player) = 0;  // 60
  virtual int32_t GetQuota() = 0;
  virtual bool SetQuota(int32_t count) = 0;
  // The callback is a plain function pointer without a user data argument, so a listener has to
  // find its own state by other means, for instance through a global. It receives the event as a
  // pointer to const.
  virtual void SetEventCallback(BotEventCallback callback) = 0;
  // Slot 64, which makes 65 operations counting from 0. GetBotAPI hands out only the IBotModule
  // side, and this call leads from there to the chat interface.
  virtual IBotChatAPI* GetChatApi() = 0;  // 64

 protected:
  // Same arrangement as in IBotChatAPI: no deletion through the interface and no slot used.
  ~IBotModule() = default;
};

// The one object behind both interfaces; it lives for the library's lifetime.
class Module final : public IBotModule, public IBotChatAPI {
 public:
  static Module& instance();

  // This one function overrides Destroy in both bases, because the two signatures are equal, so
  // slot 0 of either interface ends up here. Changing the signature in one interface alone would
  // leave the other one's Destroy pure and Module abstract.
  void Destroy(bool free_memory) override;
  // The order of the overrides does not affect the slots, which are fixed by the order in the
  // interfaces. The override keyword makes the compiler reject a signature that has drifted from
  // its interface.
  const char* GetVersionText() override;
  bool HasBots() override;
  bool IsBot(int32_t player) override;
  int32_t GetNearestNode(const tstd::Vec3D& point) override;
  bool IsValidNode(int32_t node) override;
  const tstd::Vec3D* GetNodeOrigin(int32_t node) override;
  int32_t GetBotCurrentNode(int32_t player) override;
  void SetBotGoalNode(int32_t player, int32_t node) override;
  int32_t GetBotGoalNode(int32_t player) override;
  void SetBotGoalOrigin(int32_t player, const tstd::Vec3D& point) override;
  bool IsGraphLoaded() override;
  int32_t GetNodeFlags(int32_t node) override;
  const tstd::Vec3D* GetBotOrigin(int32_t player) override;
  int32_t GetBotPing(int32_t player) override;
  int32_t GetBotWeapon(int32_t player) override;
  int32_t GetBotAmmo(int32_t player, int32_t weapon) override;
  int32_t GetBotClip(int32_t player) override;
  int32_t GetBotDifficulty(int32_t player) override;
  bool SetBotDifficulty(int32_t player, int32_t level) override;
  int32_t GetBotPersonality(int32_t player) override;
  int32_t GetBotTask(int32_t player) override;
  int32_t GetBotTaskData(int32_t player) override;
  int32_t GetBotCount() override;
  int32_t GetBotEnemy(int32_t player) override;
  int32_t GetBotLastEnemy(int32_t player) override;
  int32_t GetBotLastKillEntity(int32_t player) override;
  bool IsBotEnemyReachable(int32_t player) override;
  const tstd::Vec3D* GetBotLastEnemyOrigin(int32_t player) override;
  bool IsBotWaiting(int32_t player) override;
  float GetBotTaskTime(int32_t player) override;
  const tstd::Vec3D* GetBotLookAt(int32_t player) override;
  int32_t GetBotPathLength(int32_t player) override;
  bool IsBotCamping(int32_t player) override;
  int32_t FindNearestNode(const tstd::Vec3D& point, float radius) override;
  int32_t FindFarthestNode(const tstd::Vec3D& point, float radius) override;
  int32_t FindNodeInRadius(const tstd::Vec3D& point, float radius) override;
  bool IsNodeReachable(int32_t a, int32_t b) override;
  float GetNodeDistance(int32_t a, int32_t b) override;
  int32_t GetNodeCount() override;
  float GetNodeRadius(int32_t node) override;
  float GetNodeLight(int32_t node) override;
  int32_t GetNodeLinkCount(int32_t node) override;
  int32_t GetNodeLink(int32_t node, int32_t slot) override;
  int32_t GetNodeLinkFlags(int32_t node, int32_t slot) override;
  int32_t GetRandomNodeOfKind(int32_t kind) override;
  const char* GetGraphAuthor() override;
  const char* GetGraphModifiedBy() override;
  bool AddBot(const char* name, int32_t difficulty, int32_t personality, int32_t team) override;
  void SetBotAuxFlag(int32_t player, uint8_t value) override;
  uint8_t GetBotAuxFlag(int32_t player) override;
  int32_t GetBotPathNode(int32_t player, int32_t position) override;
  void SetBotApiOrigin(int32_t player, const tstd::Vec3D& point) override;
  int32_t GetApiVersion() override;
  bool SetBotActive(int32_t player, bool active) override;
  bool IsBotActive(int32_t player) override;
  bool IsBotAlive(int32_t player) override;
  bool IsBotKickPending(int32_t player) override;
  bool KickBot(int32_t player, bool reason, bool lower_quota) override;
  bool SetBotPersonality(int32_t player, int32_t personality) override;
  const char* GetBotWeaponName(int32_t player) override;
  int32_t GetQuota() override;
  bool SetQuota(int32_t count) override;
  void SetEventCallback(BotEventCallback callback) override;
  // Module holds two base objects, each with its own virtual table pointer, so the IBotChatAPI
  // address differs from the IBotModule address. Let the compiler convert a Module pointer to the
  // base; a cast by way of void* would leave callers using the wrong table.
  IBotChatAPI* GetChatApi() override;

  bool SendChat(int32_t player, const char* text, bool team_only, bool last) override;
  bool SetChatMode(int32_t player, int32_t mode) override;
  int32_t GetChatMode(int32_t player) override;

 private:
  // With constructor and destructor private, outside code can neither create a second Module nor
  // delete the one that instance() returns.
  Module() = default;
  ~Module() = default;
};

// The object for versions 0x30000 to 0x30006, otherwise null.
Module* BotApiFor(int32_t version);

}  // namespace bot

// C linkage keeps the exported name free of C++ mangling, so another module can look it up as
// plain GetBotAPI. The caller passes the version it was built for and must check for null before
// using the interface.
extern "C" bot::IBotModule* GetBotAPI(int32_t version);
