// Bot: one computer-controlled player bound to one fake client (its life cycle lives in the engine binding).
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/edict.h"
#include "engine/names.h"
#include "engine/trace_cache.h"
#include "graph/astar_planner.h"
#include "support/array.h"
#include "support/inline_list.h"
#include "support/lambda.h"
#include "support/random.h"
#include "support/timers.h"
#include "support/vector.h"

namespace bot {

struct DifficultyTweaks;
enum class EntitySearchResult : int;

enum class MenuState : int32_t { Idle = 1, TeamMenu = 2, ClassMenu = 3 };
// Tasks the message handlers name.
enum BotTask : int32_t {
  kTaskNormal = 0,
  kTaskMoveTo = 3,
  kTaskCamp = 4,
  kTaskDefuseBomb = 8,
  kTaskEscapeFromBomb = 12
};
// One entry of the task stack.
struct Task {
  int32_t kind = kTaskNormal;
  float desire = 0.0f;
  int32_t data = -1;  // a graph node, -1 for none
  float time = 0.0f;  // engine time at which the task ends, 0 for none
  bool resume = false;
};
inline constexpr int32_t kTaskDoubleJump = 14;
inline constexpr int32_t kTaskKindCount = 20;

// A planned path: the node indices, how far along the bot is and how many are planned.
struct PathWalk {
  int32_t cursor = 0;
  int32_t length = 0;
  tstd::Array<int32_t> nodes;  // capacity: nodes.length()
  int32_t capacity() const { return static_cast<int32_t>(nodes.length()); }
  int32_t remaining() const { return length > cursor ? length - cursor : 0; }
  // The node `position` steps ahead of the cursor; -1 outside the path.
  int32_t ahead(int32_t position) const {
    if (position < 0 || position >= remaining()) return -1;
    return nodes[static_cast<size_t>(cursor + position)];
  }
  bool empty() const { return remaining() == 0; }
  void push(int32_t node) {
    if (length < capacity()) nodes[static_cast<size_t>(length)] = node;
    else nodes.push(node);
    ++length;
  }
  void clear() { cursor = length = 0; }
};

// The outcome of a path request, applied to the bot by Bot::ApplyPathMeta.
namespace NavigateData {
struct PathMeta {
  bool applyPath = false;
  bool setGoal = false;
  bool clearTaskGoal = false;
  bool replaceGoal = false;
  int32_t startNode = 0;
  int32_t goalNode = 0;
  int32_t replacementGoal = 0;
  float value = 0.0f;
  float pauseTime = 0.0f;
};
}  // namespace NavigateData

enum FindPathType : int32_t { kPathFast = 0, kPathOptimal = 1, kPathSafe = 2, kPathDiversity = 3 };

// What the aiming-node filter keeps between its calls.
struct AimingSearch {
  int32_t visited = 0;
  int32_t found = -1;
  int32_t from = -1;
};

enum Personality : int32_t { kPersonalityNormal = 0, kPersonalityRusher = 1, kPersonalityCareful = 2 };

class Bot {
 public:
  // Builds the bot on a fresh fake client and connects it to the game.
  Bot(Edict* entity, int32_t difficulty, int32_t personality, int32_t team, int32_t model, bool difficulty_given);
  ~Bot();
  Bot(const Bot&) = delete;
  Bot& operator=(const Bot&) = delete;

  void NewRound();
  void ResetThinkTimers();
  void RunPlayerMove();
  void JoinTeam();
  void KickBot(bool silent);
  void Release(bool kicked);
  void SetDifficulty(int32_t value);

  // Behaviour, at its least: the update answers the menus while a join is pending.
  void Update() {
    if (joinPending) JoinTeam();
  }
  void UpdatePeriodic() {}
  void ClearCombatMemory() {
    enemy = nullptr;
    lastEnemy = nullptr;
    enemySeenTime = 0.0f;
    enemyVisibleTime = 0.0f;
  }
  // A spawn reached the bot: event kind 0 to the roster's callback; a new round in deathmatch.
  void HandleResetHUD();

  // Reactions the message dispatcher and the hooks trigger (behaviour, at its least).
  void HandleDamage(Edict*, int32_t, int32_t, int32_t) {}
  void HandleScreenFade(int32_t) {}
  void CheckRebuy() {}
  // Forgets the path and the chosen goal, so the next think plans again.
  void ClearPath() {
    path.clear();
    goalNode = -1;
  }
  void CompleteTask(int32_t) {}
  // Pushes the task, or updates it when it is on the stack already; the top becomes the current task.
  void StartTask(int32_t task, float desire, int32_t data, float time, bool resume);

  // Navigation (at its least until the bots plan their own paths).
  // Makes the node current, shifting the previous-node history; -1 changes nothing.
  int32_t SetCurrentNode(int32_t node);
  // The top of the task stack; an empty stack gets the Normal task first.
  Task& GetCurrentTask();
  // Tasks, goal and path back to their start; the double-jump partner is forgotten.
  void ResetNavigation();
  void ResetTasks();
  // Goes to help a player: the double-jump task toward the player and a chat answer.
  void AcceptHelpRequest(Edict* player);
  // Drops the current weapon (or, with the flag, the bomb) for a nearby, living player.
  void DropWeapon(Edict* player, bool drop_bomb);
  // Plans a route from source to goal and stores it as the bot's path (at most one search per 0.1 s).
  void FindPath(int32_t source, int32_t goal, int32_t type);
  // The route from the shared shortest-path service into path, with its outcome in meta.
  void FindShortestPath(int32_t source, int32_t goal, PathWalk& out, NavigateData::PathMeta& meta);
  // Applies a path request's outcome to the bot.
  void ApplyPathMeta(const PathWalk& walk, const NavigateData::PathMeta& meta);
  // The filters other bot operations hand to the shortest-path walk and the entity searches.
  static tstd::Lambda<bool(int32_t)> AimingNodeFilter(AimingSearch* state);
  static tstd::Lambda<EntitySearchResult(Edict*)> LadderFilter(Edict** slot);
  tstd::Lambda<EntitySearchResult(Edict*)> BackpackGoalFilter(int32_t* goal);

  // Runs the text as the bot's own client command, literally, at most 2047 bytes.
  void IssueCommand(const char* text);
  // The chat line the bot will say (behaviour, at its least: kept for the chat code).
  void SayText(const char* text, bool team_only);
  // Another module's chat line for the bot; false without a text.
  bool SendChat(const char* text, bool team_only) {
    if (text == nullptr || text[0] == '\0') return false;
    SayText(text, team_only);
    return true;
  }
  // Heads for a point: the path is planned again toward it.
  void SetGoalOrigin(const tstd::Vec3D& point) {
    goalPosition = point;
    ClearPath();
  }
  void PushChatterMessage(int32_t message) { radioQueue.push(message); }
  void HandleTouch(Edict*) {}
  void CheckZombieTeam() {}
  // Forgets an entity the engine releases.
  void ForgetEntity(const Edict* released) {
    if (enemy == released) enemy = nullptr;
    if (lastEnemy == released) lastEnemy = nullptr;
    if (target == released) target = nullptr;
  }

  Edict* entity = nullptr;
  EntityVars* entityVars = nullptr;
  int32_t* buttons = nullptr;
  int32_t index = -1;  // client index - 1
  tstd::Random random;
  tstd::InlineNode<Bot> node{this};

  bool joinPending = false;
  MenuState menuState = MenuState::Idle;
  int32_t menuSteps = 0;
  int32_t wantedTeam = -1;
  int32_t wantedModel = -1;
  bool difficultyGiven = false;
  int32_t difficulty = 3;
  const DifficultyTweaks* difficultyRecord = nullptr;
  int32_t personality = kPersonalityNormal;
  float baseAggression = 0.0f, baseFear = 0.0f, aggression = 0.0f, fear = 0.0f;
  float skill = 0.0f;
  int32_t sprayLogo = 0;
  float chatReplyDelay = 0.0f;
  int32_t chatReplyChance = 0;
  int32_t voiceValue = 0;
  int32_t pingBase = 0, pingBase2 = 0;
  float stayTime = 0.0f;
  tstd::Deadline stayDeadline;
  float playTimeLength = 0.0f, playTimeStart = 0.0f;
  float lastHealth = 0.0f;
  AStarPlanner planner{0};
  tstd::Array<uint8_t> hitboxBlock;  // 2048 zeroed bytes when hit-box aiming is on
  // The aim points held in the hitbox block; null while hit-box aiming is off.
  HitboxCache* hitboxes() {
    return hitboxBlock.length() >= sizeof(HitboxCache) ? reinterpret_cast<HitboxCache*>(hitboxBlock.data()) : nullptr;
  }
  bool rotatedOut = false;
  bool released = false;
  bool refused = false;  // the game refused the connection
  bool afterJoin = false;

  // Behaviour state that the life cycle sets or clears.
  bool alive = false;
  int32_t team = 3;
  bool vip = false, bombCarrier = false, hostageEscort = false, onJumpLink = false;
  int32_t deaths = 0;
  float killRatio = 0.0f;
  int32_t money = 0;
  int32_t currentWeapon = 0;
  bool useRadio = false;
  int32_t roundPlan = 0;
  int32_t communicationPercent = 0;
  int32_t chatSender = -1;
  String chatText;
  float chatReplyTime = 0.0f;
  Edict* enemy = nullptr;
  Edict* lastEnemy = nullptr;
  tstd::Vec3D lastEnemyPosition;
  float enemySeenTime = 0.0f, enemyVisibleTime = 0.0f;
  Edict* target = nullptr;
  Edict* lastVictim = nullptr;
  tstd::Vec3D lastVictimPosition;
  float lastVictimTime = 0.0f;
  tstd::Deadline pauseDeadline;
  bool callFlag = false;    // the bot makes its team's objective call
  bool crouchFlag = false;  // the bot keeps crouching
  int32_t radioOrder = 0;
  Edict* radioOrderSender = nullptr;
  tstd::Array<int32_t> radioQueue;  // radio and chatter messages to send
  int32_t lastMessage = -1;
  int32_t taskId = 0;  // current task (0 Normal)
  float taskDesire = 0.0f;
  float flashBattery = 100.0f;
  float reactionTime[2] = {0.0f, 0.0f};
  float speedLimit = 260.0f;
  tstd::Deadline startDeadline, buyDeadline, normalDeadline, shortDeadline, sprayDeadline, navigationDeadline;
  tstd::Deadline ignoreEnemiesDeadline, collisionWaitDeadline, behaviourDeadline;
  tstd::Array<int32_t> routeHistory;
  tstd::Array<int32_t> nodeValues;  // per graph node

  // What the game tells the bot through its messages.
  int32_t weaponType = 0;
  int32_t clips[32] = {};
  int32_t ammo[32] = {};
  float lastShotTime = 0.0f;
  bool inBuyZone = false, inEscapeZone = false, inRescueZone = false, inVipZone = false, inBombZone = false;
  bool hasDefuseKit = false, hasNightVision = false, nightVisionOn = false;
  int32_t burstMode = 0;  // 1 burst fire on, 2 off
  bool progressBar = false;
  bool runsToDefuser = false;
  tstd::Vec3D goalPosition;

  // Movement command.
  float moveAngles[3] = {0, 0, 0};
  float forwardSpeed = 0.0f, sideSpeed = 0.0f;
  tstd::Deadline moveDeadline;
  float lastRunTime = 0.0f;
  int32_t lastMsec = 0;
  int32_t lateFrames = 0;
  bool releaseSecondary = false;
  int32_t lastButtons = 0;
  int32_t impulse = 0;

  // Thinking.
  float think_interval = 0.0f;
  tstd::Deadline think_deadline;
  tstd::Deadline think_copy;
  float longThinkDuration = 0.0f;
  tstd::Deadline periodic_deadline;
  tstd::Deadline update_deadline;
  bool in_game = false;
  std::atomic<bool> kick_requested{false};

  // Navigation state.
  int32_t voteMap = 0;       // pending map vote; sent by a dead bot as "votemap %d"
  bool beingKicked = false;  // path requests do nothing while set
  tstd::Deadline pathSearchDeadline, pathCheckDeadline;
  PathWalk path;         // capacity min(node count, 4096)
  PathWalk scratchPath;  // the same capacity
  int32_t currentNode = -1;
  int32_t previousNodes[5] = {-1, -1, -1, -1, -1};  // most recent first
  int32_t goalNode = -1;
  int32_t previousGoal = -1;
  int32_t pathStartNode = -1;
  float pathValue = 0.0f;
  uint8_t pathFailure = 0;
  tstd::Array<Edict*> entities;
  tstd::Array<Task> tasks;  // the last element is the top
  Edict* doubleJumpPartner = nullptr;
  float doubleJumpOrigin[3] = {0, 0, 0};
  tstd::Array<String> chatQueue;  // lines the bot will say
  int32_t chatMode = 0;           // set by other modules; 2 silences the queued lines

  // What other server modules read or store through the plug-in's interface.
  bool enemyReachable = false;  // the enemy is within close-attack reach
  tstd::Vec3D lookAt;           // the position the senses keep looking at
  uint8_t auxFlag = 0;
  tstd::Vec3D apiOrigin;
  bool apiActive = true;
  std::atomic<int32_t> latency{0};
};

}  // namespace bot
