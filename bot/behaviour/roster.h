// BotRoster: owns every bot of the server, the creation queue, the saved profiles and the teams' shared state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "behaviour/bot.h"
#include "engine/edict.h"
#include "engine/names.h"
#include "support/array.h"
#include "support/deque.h"
#include "support/inline_list.h"
#include "support/random.h"
#include "support/timers.h"
#include "support/unique_ptr.h"
#include "support/vector.h"

namespace bot {

// A pending creation, moved (never copied) between the queues.
struct BotRequest {
  bool manual = false;
  bool difficultyGiven = false;
  int32_t model = 0;
  int32_t team = -1;
  int32_t personality = -1;
  int32_t difficulty = -1;
  String name;
};

struct Sighting {
  Edict* entity = nullptr;
  float position[3] = {0, 0, 0};
  float time = 0.0f;  // 0: empty record
  int32_t value = 0;
};

struct TeamState {
  bool objectiveCallMade = false;
  bool economicsFlag = true;
  bool chatterFlag = false;
  bool bombSiteKnown = false;  // a counter-terrorist knows where the planted bomb is
  float lastMessageTime = 0.0f;
  float lastCampMessageTime = 0.0f;   // the last camping call of a bot of the team
  float lastHeardMessageTime = 0.0f;  // the last heard-enemy call
  float lastAllowedTime = 0.0f;
  float categoryTimes[5] = {0, 0, 0, 0, 0};
  int32_t lastMessageKind = -1;
  Sighting sightings[4];
  float enemyCallTimes[2] = {-1.0f, -1.0f};  // the last enemy-spotted calls; -1 none
};

// What the chat-event callback of another server module gets; its layout is fixed.
struct RosterEvent {
  int32_t kind = 0;  // 0 spawned, 1 killed, 2 left, 3 chat line, 4 the line after the bots were told
  int32_t subject = 0;
  int32_t other = 0;
  int32_t reserved = 0;
  const char* text = nullptr;
  bool teamOnly = false;
  int32_t fromBot = 0;
};
static_assert(sizeof(RosterEvent) == 32);
static_assert(offsetof(RosterEvent, other) == 8 && offsetof(RosterEvent, text) == 16);
static_assert(offsetof(RosterEvent, teamOnly) == 24 && offsetof(RosterEvent, fromBot) == 28);

enum CreateResult : int32_t { kCreated = 0, kNoFreeSlot = 1, kNoGraph = 2, kTeamStacked = 3 };

// Drops the bytes that could end or add a console command: '"', ';', CR, LF and control bytes.
String SanitizeBotName(const char* name);

class BotRoster {
 public:
  static BotRoster& instance();

  // Look-ups.
  Bot* FindBot(const Edict* entity) const;
  Bot* FindBotByIndex(int index) const;
  int32_t GetBotPriority(const Edict* entity) const;
  size_t count() const { return bots.count(); }

  // Queueing.
  void QueueBotCreation(BotRequest request);
  void QueueRequest(bool manual);
  void AddBotFromArguments(const char* name, const char* difficulty, const char* personality, const char* team,
                           const char* model);

  // Removing and killing.
  bool KickRandom(bool decreaseQuota, int32_t team);
  bool KickRandomForBalance(bool decreaseQuota);
  void RemoveAll(bool kickNow, bool resetQuota, bool silent);
  void KillBot(Bot* bot);
  void KillAll(int32_t team, bool silent);

  void FillServer(int32_t team, int32_t personality, int32_t difficulty, int32_t count);
  void ListBots();
  void SetWeaponMode(int32_t mode);

  // Notices.
  void OnClientDisconnect(Edict* entity);
  void OnRoundWon(int32_t team);
  void OnNewRound();
  void ResetForLevel();
  void OnKill(Edict* killer, Edict* victim);

  const char* GetFakeAuthId(const Edict* entity);

  // Policies the frame driver runs: every frame (Maintain, BalanceDifficulty), every slow frame (the checks).
  void Maintain();
  void BalanceDifficulty();
  void CheckFirstHumanRestart();
  void CheckAutoKill();
  // The score ratio of all bots, or of all humans.
  float GetTeamScoreRatio(bool bots);
  // Team knowledge and team calls.
  void RecordTeamSighting(int32_t team, Edict* entity, const tstd::Vec3D& position, int32_t value);
  // The sighting with the lowest squared distance / (value + 1) among the fresh ones of still valid entities.
  bool FindNearestTeamSighting(int32_t team, const tstd::Vec3D& position, float maxAge, Edict** entity,
                               tstd::Vec3D* where, int32_t* value = nullptr) const;
  bool AllowTeamMessage(int32_t team, float minInterval, int32_t category, int32_t mode);
  bool IsRecentTeamMessage(int32_t team, int32_t kind, float age) const;
  void UpdateTeamEconomics(int32_t team, bool force);
  Bot* FindTopFragger(int32_t team) const;
  void MakeObjectiveCall(int32_t team, bool reset = false);
  // Every command of a human client: chat reaches the bots that may hear it, radio answers become orders.
  void HandleHumanCommand(const char* command, const char* argument, Edict* entity);
  float GetFakePlayTime(const char* name, float fallback);
  // Hands the bots' names and play times to the query rewrite, which may run
  // on any thread: each slow frame and whenever a bot joins or leaves.
  void PublishPlayTimes();

  // Creation.
  int32_t CreateBot(const char* name, int32_t difficulty, int32_t personality, int32_t team, int32_t model,
                    bool difficultyGiven);
  Edict* CreateFakeClient(const char* name);
  bool TeamIsStacked(int32_t team) const;
  static String FormatFallbackName(int32_t a, int32_t b);
  static String FormatPrefixedName(const char* prefix, const char* name);

  // Sends an event to the other module's callback; true when it consumed it.
  bool SendEvent(const RosterEvent& event) const;
  // The client-table team of an entity; 3 when it is not valid.
  static int32_t TeamOf(const Edict* entity);
  // Used client-table entries of teams 0 and 1; humans only when asked.
  static void CountTeams(int32_t counts[2], bool humans_only);
  static int32_t CountHumans();

  tstd::Deadline difficultyBalanceDeadline;
  tstd::Deadline autokillDeadline;
  tstd::Deadline creationDeadline;
  tstd::Deadline quotaDeadline;
  tstd::Deadline chatterScanDeadline;
  float lastBotChatTime = -1.0f;
  int32_t lastWinnerTeam = -1;
  int32_t appliedDifficulty = 0;
  uint32_t roundEventFlags = 6;
  int32_t previousHumansOnTeams = 0;
  bool behaviourRoundFlag = false;
  tstd::Deque<BotRequest> savedProfiles;
  tstd::Deque<BotRequest> creationQueue;
  tstd::InlineList<Bot> bots;
  tstd::Array<tstd::UniquePtr<Bot>> ownedBots;
  Bot* slots[32] = {};
  int32_t (*chatEventCallback)(const RosterEvent* event) = nullptr;
  String authIdText;
  Edict* hurtEntity = nullptr;
  TeamState teams[2];
  tstd::Deadline quotaPauseDeadline;
  tstd::Random random;

 private:
  BotRoster() = default;
  ~BotRoster();
  bool random_seeded_ = false;
};

inline BotRoster& roster() { return BotRoster::instance(); }

}  // namespace bot
