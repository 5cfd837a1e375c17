// Bot: one computer-controlled player bound to one fake client (its life cycle lives in the engine binding).
#pragma once

#include <atomic>
#include <cstdint>

#include "console/weapon_type.h"
#include "engine/edict.h"
#include "engine/names.h"
#include "engine/trace_cache.h"
#include "graph/astar_planner.h"
#include "support/array.h"
#include "support/deque.h"
#include "support/inline_list.h"
#include "support/lambda.h"
#include "support/random.h"
#include "support/timers.h"
#include "support/vector.h"

namespace bot {

struct DifficultyTweaks;
struct InterestingEntity;
struct Node;
struct WeaponInfo;
enum class EntitySearchResult : int;
struct NavigateFrame;
struct RadioCall;
class Bot;

enum class MenuState : int32_t { Idle = 1, TeamMenu = 2, ClassMenu = 3 };

// The twenty task kinds, in the task table's order.
enum TaskKind : int32_t {
  kTaskNormal = 0,
  kTaskPause,
  kTaskMoveTo,
  kTaskFollowUser,
  kTaskPickupItem,
  kTaskCamp,
  kTaskPlantBomb,
  kTaskDefuseBomb,
  kTaskAttack,
  kTaskHunt,
  kTaskSeekCover,
  kTaskThrowExplosive,
  kTaskThrowFlashbang,
  kTaskThrowSmoke,
  kTaskDoubleJump,
  kTaskEscapeFromBomb,
  kTaskShootBreakable,
  kTaskHide,
  kTaskBlind,
  kTaskSpraypaint,
};
inline constexpr int32_t kTaskKindCount = 20;

// A task's handler: one operation of the bot, run once per think while the task is on top.
using TaskHandler = void (*)(Bot&);

// One row of the task table.
struct TaskRow {
  TaskHandler handler;
  bool resume;       // the default resume flag, read by the reaction choice only
  const char* name;  // shown by the debug panel
};

// One entry of the task stack.
struct Task {
  TaskHandler handler = nullptr;  // copied from the table row when pushed
  int32_t kind = kTaskNormal;
  float desire = 0.0f;
  int32_t data = -1;  // a graph node, -1 for none
  float time = 0.0f;  // engine time at which the task ends, 0 for none
  bool resume = false;
};

// Sense bits of senseFlags.
enum SenseFlag : uint32_t {
  kSenseSee = 0x1,
  kSenseHear = 0x2,
  kSenseSuspect = 0x4,
  kSensePickup = 0x8,
  kSenseHe = 0x10,
  kSenseFlash = 0x20,
  kSenseSmoke = 0x40,
};

// Where the look-at choice looks (aimFlags).
enum AimFlag : uint32_t {
  kAimNav = 0x1,
  kAimCamp = 0x2,
  kAimPredict = 0x4,
  kAimLast = 0x8,
  kAimEntity = 0x10,
  kAimEnemy = 0x20,
  kAimGrenade = 0x40,
  kAimOverride = 0x80,
  kAimDanger = 0x100,
  kAimFlash = 0x200,
};

// Engine button bits the bots press.
enum Button : int32_t {
  kButtonAttack = 0x1,
  kButtonJump = 0x2,
  kButtonDuck = 0x4,
  kButtonForward = 0x8,
  kButtonBack = 0x10,
  kButtonUse = 0x20,
  kButtonMoveLeft = 0x200,
  kButtonMoveRight = 0x400,
  kButtonAttack2 = 0x800,
  kButtonReload = 0x2000,
};

// The engine button word of a bot with a hold time per bit; every press goes through Bot::SetInputFlags.
struct ButtonHolds {
  struct Hold {
    float duration = 0.0f;
    float expiry = -1.0f;  // -1: not held beyond the current think
  };
  int32_t* word = nullptr;  // the bot entity's button word
  Hold holds[32];
  int32_t value() const { return word != nullptr ? *word : 0; }
};

// One plane of a view volume: a point p lies on the inner side when normal . p + distance is not negative.
struct Plane {
  tstd::Vec3D normal;
  float distance = 0.0f;
};

// The six planes of a view volume (top, bottom, left, right, near, far), every normal pointing inwards.
struct ViewFrustum {
  enum : int32_t { kTop = 0, kBottom, kLeft, kRight, kNear, kFar };
  Plane planes[6];
  // Fills the planes for view angles, an eye point and a field of view in degrees (outside (0, 170]: 90).
  void Build(const tstd::Vec3D& angles, const tstd::Vec3D& eye, float fov);
  // One plane through three points.
  void SetPlane(int32_t index, const tstd::Vec3D& p, const tstd::Vec3D& q, const tstd::Vec3D& r);
};

// Cosine between the entity's view direction and the direction from its eyes to the point.
float ViewDotToPoint(const Edict* entity, const tstd::Vec3D& point);
// The point lies inside the entity's view cone (a field of view of 0 or less counts as 90 degrees).
bool IsInViewCone(const tstd::Vec3D& point, const Edict* entity);
// The entity touches a leaf of the engine's leaf set; no set: true.
bool IsEntityInSet(const Edict* entity, const uint8_t* set);

// What the door-button search keeps while the engine's entities are walked.
struct ButtonSearch {
  float best = 9999999.0f;
  Edict* found = nullptr;
  bool ignoreVisibility = false;
  bool skipTriggers = false;
};

// One stuck remedy and its score.
struct StuckScore {
  int32_t id = 0;
  float score = 0.0f;
};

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

// One sound the bot heard.
struct HeardSound {
  tstd::Vec3D origin;
  float time = 0.0f;
  int32_t kinds = 0;
  Edict* entity = nullptr;
};

// Up to four weapon-table indices a buy step chooses from, the most preferred first.
struct BuyCandidates {
  int32_t index[4] = {-1, -1, -1, -1};
  int32_t count = 0;
  void add(int32_t i) {
    if (count < 4) index[count++] = i;
  }
};

// The last chat line the bot sent, as it went out.
struct SaidLine {
  String text;
  bool teamOnly = false;
  int32_t source = 0;  // 1 the bot's own chat, 2 a line of the plug-in chat interface
  bool force = false;
  bool approved = false;
};

// The buy alias of a game id: the weapon table's, else the equipment table's ("hegren"), else "none".
tstd::StringRef WeaponAlias(int32_t id);
// The weapon or item with this game id may not be bought (tn_restricted_weapons, then the AMX strings).
bool IsWeaponRestricted(int32_t id);
// The AMX Mod X part of the restriction test; only under Metamod.
bool IsRestrictedByAmx(int32_t id);

// The game's BotVoice message to one client: the icon of a player shown or hidden.
void SendBotVoiceMessage(bool show, Edict* client, int32_t playerIndex);

// Player names as a bot writes them in chat.
String StripClanTags(tstd::StringRef name);
String HumanizeName(tstd::StringRef name);
// The name of client slot (0-based), humanised; "unknown" for no valid player.
String GetHumanizedPlayerName(int32_t slot);

// A chat line handed in through the plug-in chat interface.
struct ApiChatLine {
  String text;
  bool teamOnly = false;
  bool force = false;
};

// One weapon's reach through walls: how many, the distance step one wall costs, and the range.
struct PenetrationRow {
  int32_t weapon;
  int32_t walls;
  int32_t step;
  int32_t range;
};

// A game or engine variable: the console's bound reference, else the engine's own record, else 0.
float GameValue(const char* name);

class Bot {
 public:
  // Builds the bot on a fresh fake client and connects it to the game.
  Bot(Edict* entity, int32_t difficulty, int32_t personality, int32_t team, int32_t model, bool difficulty_given);
  ~Bot();
  Bot(const Bot&) = delete;
  Bot& operator=(const Bot&) = delete;

  // Engine binding (bot_life.cpp).
  void NewRound();
  void ResetThinkTimers();
  void RunPlayerMove();
  void JoinTeam();
  void KickBot(bool silent);
  void Release(bool kicked);
  void SetDifficulty(int32_t value);
  // The behaviour fields back to their new-round values; the binding's NewRound runs it.
  void ResetBehaviour();

  // The think cycle (bot_think.cpp).
  void Update();
  void Think();
  void SlowThink();
  void UpdateFrozen();
  void UpdateSituation();
  void DrawReactionTime(bool useMinimum);
  void ResetInput();
  void ClearCombatMemory() {
    enemy = nullptr;
    lastEnemy = nullptr;
    enemySeenTime.clear();
  }

  // Held buttons (bot_buttons.cpp).
  static void SetInputFlags(ButtonHolds& holds, int32_t mask, float duration);
  static void ExpireInputFlags(ButtonHolds& holds);
  void SetInputFlags(int32_t mask, float duration) { SetInputFlags(buttons, mask, duration); }
  // Drops a button and its hold.
  void ReleaseButton(int32_t mask);

  // The task stack (bot_tasks.cpp).
  static const TaskRow& TaskTableRow(int32_t kind);
  Task& GetCurrentTask();
  void StartTask(int32_t kind, float desire, int32_t data, float time, bool resume, bool keepData = false);
  void CompleteTask(int32_t kind);
  void ResetTasks();
  void SelectTask();
  bool PruneTasks();
  void RunCurrentTask() {
    Task& t = GetCurrentTask();
    if (t.handler != nullptr) t.handler(*this);
  }

  // Task handlers (bot_task_handlers.cpp; the combat ones in bot_combat_tasks.cpp).
  void TaskNormal();
  // Normal's arrival at its goal: camp, plant, defend or deliver, by what the node and the bot are.
  void ArriveAtGoal(float walkSpeed);
  void TaskPause();
  void TaskMoveTo();
  void TaskFollowUser();
  void TaskPickupItem();
  void TaskCamp();
  void TaskPlantBomb();
  void TaskDefuseBomb();
  void TaskAttack();
  void TaskHunt();
  void TaskSeekCover();
  void TaskThrowExplosive();
  void TaskThrowFlashbang();
  void TaskThrowSmoke();
  void TaskDoubleJump();
  void TaskEscapeFromBomb();
  void TaskShootBreakable();
  void TaskHide();
  void TaskBlind();
  void TaskSpraypaint();
  // Where the camping bot looks next: the predicted enemy node, or a node around it (bot_objective_tasks.cpp).
  void CampLookAround();

  // Periodic duties and the bomb (bot_periodic.cpp).
  void UpdatePeriodic();
  // The bomb queries (bot_bomb_queries.cpp).
  bool ShouldEscapeFromBomb();
  void ReactToPlantedBomb();
  void CheckSpawnActions();
  // Follows a visible human teammate picked at random; nobody when none is visible.
  void FindUserToFollow();
  void CheckBreakablesAround();
  bool IsBombHandledByTeammate(const tstd::Vec3D& bomb);

  // Message queue and votes (bot_messages.cpp).
  // Queues a message id; false when a chat line (10000, 10001) is refused.
  bool PushRadioMessage(int32_t id);
  void ProcessMessageQueue();
  void PushMessage(int32_t id) { messageQueue.push_back(id); }
  void CastVotes();

  // Reactions the message dispatcher and the hooks trigger (bot_life.cpp, bot_reactions.cpp).
  // A spawn reached the bot: event kind 0 to the roster's callback; a new round in deathmatch.
  void HandleResetHUD();
  void HandleDamage(Edict* inflictor, int32_t health, int32_t armour, int32_t bits);
  void HandleScreenFade(int32_t alpha);

  // Senses: hearing, team sightings, prediction (bot_senses.cpp).
  void ListenForEnemies();
  // The heard enemy's origin with an error that grows with the distance.
  tstd::Vec3D GetHeardPosition(float squaredDistance);
  void CheckTeamSightings();
  void JoinTeammate();
  // Where the lost enemy will show up (bot_prediction.cpp).
  void UpdatePredictedIndex();

  // Grenade avoidance and breakables (bot_grenade_avoidance.cpp).
  void AvoidGrenades();
  void HandleTouch(Edict* touched);
  // The breakable in the bot's way, or null.
  Edict* FindBreakable();
  // The breakable a line from the point toward another meets within the range, or null.
  Edict* TraceForBreakable(const tstd::Vec3D& from, const tstd::Vec3D& towards, float range);
  bool AcceptBreakable(Edict* candidate);
  // The team the client table gives the bot's player, whatever the bot compares teams by.
  int32_t OwnRealTeam() const;
  // The class-name hash the breakable kinds are told apart by: the last character is mixed in unmultiplied.
  static constexpr uint32_t ClassNameHash(const char* text) {
    uint32_t h = 2166136261u;
    if (text == nullptr) return h;
    for (; *text != '\0'; ++text) {
      h ^= static_cast<uint8_t>(*text);
      if (text[1] != '\0') h *= 16777619u;
    }
    return h;
  }

  // Grenade throws (bot_grenades.cpp).
  void CheckGrenadeThrow();
  // Owns grenades and no gun, or the grenadier mode or a grenade map holds.
  bool IsGrenadier();
  // The throw velocity of a direct throw and of a lob; zero when impossible.
  tstd::Vec3D CheckThrow(const tstd::Vec3D& start, const tstd::Vec3D& target);
  tstd::Vec3D CheckToss(const tstd::Vec3D& start, const tstd::Vec3D& target);
  // The bot's own grenade of the model, given grenadeVelocity, with the throw task ended; null before the throw.
  Edict* SetCorrectGrenadeVelocity(tstd::StringRef model);
  // During a throw task: once its grenade left the hand it gets the throw's velocity and the task ends.
  void EndGrenadeThrow();

  // Team play (bot_teamplay.cpp).
  void DonateC4ToHuman();
  bool HasHostages();
  void CheckHostagePause();
  float GetMoveSpeed();
  // Where a hiding bot watches for the threat; zero when nowhere.
  tstd::Vec3D GetCampLookPoint(const tstd::Vec3D& threat);
  // Goes to help a player: the double-jump task toward the player and a chat answer.
  void AcceptHelpRequest(Edict* player);
  // Drops the current weapon (or, with the flag, the bomb) for a nearby, living player.
  void DropWeapon(Edict* player, bool drop_bomb);
  // Heads for a point another server module gave: a MoveTo task toward the node nearest to it.
  void SetGoalOrigin(const tstd::Vec3D& point);
  // Tasks, goal and path back to their start; the double-jump partner is forgotten.
  void ResetNavigation();

  // Special modes and debug (bot_modes.cpp).
  void CheckZombieTeam();
  void CheckParachute();
  // A debug event line for the log (and the listen-server host's chat) under tn_debug 3 and above.
  void DebugMessage(tstd::StringRef text);
  // The debug panel for the watching player, every 0.5 s while the bot has tasks.
  void ShowDebugText();
  // The watching player's beams: destination, view directions, the path and (tn_debug 3 and above) the senses.
  void DrawDebugBeams();
  // The walls mode has sealed the planted bomb off: the bot is put next to it; true when it was moved.
  bool CheckSealedBomb();

  // Navigation state (bot_navigation.cpp).
  // Makes the node current, shifting the previous-node history; -1 changes nothing.
  int32_t SetCurrentNode(int32_t node);
  // The current node's record, looked up on each use: a graph reload moves the nodes under a bot that keeps its
  // node number. Null when the number is no node of the graph.
  const Node* CurrentNodeRecord() const;
  // The node to fall back on when the bot has lost the graph; -1 only on an empty graph.
  int32_t FindNearestReachableNode();
  // Makes a node near where the bot will be after one think current; false when none was found.
  bool FindNodeAtPredictedPosition();
  bool PickNearbyNode(const int32_t* list, int32_t count, bool smallGraph);
  // Forgets the path and the chosen goal, so the next think plans again.
  void ClearPath();
  // Seconds the bot may take to reach its current node.
  float GetNodeTimeBudget();
  // The guard before each advance: time-out with its practice penalty, re-planning, the path shortcut.
  void CheckNodeProgress();
  void Replan();
  void ResetStuckState();
  void ResetNavigationTimeout();
  // The current task's node is the current node (recorded as reached), or the path still ends there.
  bool IsGoalReachedOrPathed();
  // The graph came from an analysis: its file says so, or this level's analysis finished.
  static bool IsGraphAnalysed();

  // Path following (bot_path_following.cpp).
  // One step along the path; true when the task's node is reached.
  bool Navigate();
  // The parts of a path step, in the order it runs them.
  void TakeJumpLink(const NavigateFrame& frame);
  void ApproachLadder(const NavigateFrame& frame);
  float ArrivalRadius(const NavigateFrame& frame, float d2, bool flagged);
  float NodeArrivalRadius(const NavigateFrame& frame);
  void ReachTaskNode(const Task& task);
  void PassPathNode(const Task& task);
  // Moves on to the next path node; false once the path is exhausted.
  bool AdvancePath();
  bool DetourAroundOccupiedNode();
  // Walking straight from one point to the other never drops more than a step between two 5-unit samples.
  bool IsClimbable(const tstd::Vec3D& from, const tstd::Vec3D& to);

  // Goals (bot_goals.cpp).
  int32_t ChooseGoal();
  bool ShouldHurry();
  int32_t FindBestGoalWhenBombAction();
  int32_t ChooseHostageGoal(int32_t ownSide, int32_t enemySide);
  int32_t PickGoalOfKind(int32_t kind, int32_t ownSide, int32_t enemySide);
  // Up to four candidate nodes of the list into out (-1 where none).
  void SampleGoalCandidates(const int32_t* list, int32_t count, int32_t (&out)[4]);
  int32_t ChooseBombSiteToCheck();

  // Defensive and cover positions (bot_cover.cpp).
  int32_t FindDefendNode(const tstd::Vec3D& point);
  int32_t FindCoverNode(float maxDistance);

  // Lifts (bot_doors.cpp), the camp stance and teammates' nodes (bot_teamplay.cpp), the heard bomb
  // (bot_periodic.cpp).
  // The lift handling of path following; false when the bot fell off its lift and plans again.
  bool HandleLift();
  // The steps of the lift handling, in the order it runs them.
  bool LiftDoorInWay(const tstd::Vec3D& here);
  void FindLiftAhead(const tstd::Vec3D& here, bool doorInWay);
  void LiftGatherFollowers(const tstd::Vec3D& here);
  void LiftWaitForFollowers(const tstd::Vec3D& here);
  bool LiftPressButton(const tstd::Vec3D& here);
  void LiftStartRide(const tstd::Vec3D& here);
  bool LiftRide(const tstd::Vec3D& here);
  void LiftWaitForLift(const tstd::Vec3D& here);
  void LiftWaitAtButton(const tstd::Vec3D& here);
  bool LiftFallOff(const tstd::Vec3D& here);
  bool CheckLiftTimeout();
  void ChooseCampStance(int32_t node);
  bool IsNodeTakenByTeammate(int32_t node);
  tstd::Vec3D GetHeardBombOrigin();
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

  // Movement checks (bot_movement.cpp).
  void UpdateSpecialMovement();
  void HandleStuck(const tstd::Vec3D& direction);
  void AvoidTeammates(const tstd::Vec3D& direction);
  void CheckFall();
  void ApplyMovementButtons();
  // Teammate avoidance: a side 40 units along the direction is blocked for the bot's hull.
  bool IsSideBlocked(const tstd::Vec3D& direction);
  // How near a teammate comes before he is avoided: wider for weaker bots.
  float AvoidanceRadius() const;
  // How long a hold between two bots lasts, staggered by client index so two bots never move in step.
  float AvoidanceHold(bool coming) const;
  // Stuck detection and recovery.
  bool IsStuck(const tstd::Vec3D& direction);
  void MarkStuck(bool fromMotion);
  void ScoreStuckRemedies(const tstd::Vec3D& direction, StuckScore (&scores)[4]);
  // Sorts the scores into the order the remedies are tried; answers how long the first one runs.
  static float OrderStuckRemedies(StuckScore (&scores)[4], int32_t (&order)[4]);
  void ApplyStuckRemedy();

  // Doors, lifts and trains (bot_doors.cpp).
  // The per-step door handling of path following.
  void HandleDoors();
  // The door's button the bot may walk to (named target, within 500 units, visible); null for none.
  Edict* DoorButton(Edict* door);
  // Opens the door as a player would, and sets the door timers.
  void UseDoor(Edict* door);
  void StopAndWait();

  // Movement probes and the jump speed (bot_movement_probes.cpp).
  // What blocks a step in the direction: the entity hit, or null.
  Edict* TraceMovementObstacle(const tstd::Vec3D& direction);
  bool CanMoveThenRise(const tstd::Vec3D& offset, const tstd::Vec3D& direction, float distance, float rise);
  bool CanMoveFromFeet(const tstd::Vec3D& offset, const tstd::Vec3D& direction, float distance);
  bool IsBlockedLeft(float distance);
  bool IsBlockedRight(float distance);
  bool IsBlockedBack(float distance);
  // A drop of more than 160 units lies between the bot and the point, or the floor under the point lies that much
  // below the bot's.
  bool IsDeadlyDrop(const tstd::Vec3D& point);
  bool IsDropBelow(const tstd::Vec3D& point);
  // A rise between two nodes that walking cannot take; path following makes it a jump on an analysed graph.
  bool IsStepTooHigh(bool enabled, int32_t from, int32_t to);
  bool IsPreviousNodeLadder();
  // Before a jump link to a higher node: the horizontal jump speed that lands on the path origin.
  void AdjustJumpVelocity();

  // Node services (bot_node_services.cpp).
  // The exact walking point at the current node: ladder side, or a spread over the node's radius.
  void SetPathOrigin();
  void JitterPathOrigin();
  // The nearest button (visible unless told otherwise) whose "target" is the name; null for none.
  Edict* LookupButton(tstd::StringRef target, bool ignoreVisibility, bool skipTriggers);
  EntitySearchResult LookupButtonFilter(Edict* candidate);
  // The first node on the way from the point back to the bot that the current node can see; -1 for none.
  int32_t FindAimingNode(const tstd::Vec3D& point, int32_t& hops);
  // A node to look at around the bot; -1 on an empty graph.
  int32_t PickNodeAround();
  bool IsNodeOccupied(int32_t node, bool ignoreMoving);
  bool CanReachNodeDirectly(int32_t node);
  bool IsOtherValidNode(int32_t node);
  void EnsureCurrentNode();
  // Orders the nodes by rising practice value (team, current node, node).
  void SortNodesByPracticeValue(int32_t* nodes, int32_t count);

  // View (bot_view.cpp).
  void ChooseLookAt();
  void UpdateViewAngles();
  // May turn a requested yaw change the long way, through the walking direction.
  void FixTurnDirection(float targetYaw, float& yawStep);
  // View geometry (bot_view_geometry.cpp).
  bool IsInViewCone(const tstd::Vec3D& point);
  // Degrees 0..180 between the view yaw and the direction's yaw.
  float YawDeviation(const tstd::Vec3D& direction);
  // A clear line from the bot's eyes (or origin) to the point.
  bool IsVisible(const tstd::Vec3D& point, bool fromOrigin = false);
  // The line from the eyes reaches the point, or stops on an entity of the class.
  bool CanSeeEntityPoint(const tstd::Vec3D& point, tstd::StringRef className);
  // Body angles from the view angles, and the view volume rebuilt.
  void UpdateBodyAngles();
  // The engine's visible (or audible) leaf set of the eye point; null when the engine has none.
  const uint8_t* GetEyeSet(bool visible);

  // Look-at choice (bot_look_at.cpp).
  void LookAtHeardSound(bool& looked);
  bool IsPredictNodeUsable(int32_t& node, int32_t& hops);
  // The branches of the look-at choice: the predicted node, a danger node, the walking look.
  void LookAtPrediction(float eye_height);
  bool WatchDangerNode();
  void LookAlongPath();

  // Aim point and wall penetration.
  tstd::Vec3D GetEnemyAimPoint();
  // The coarse aim error of the two lowest difficulties, renewed every 0.4..0.8 s; zero for an invalid entity.
  tstd::Vec3D AimErrorOffset(Edict* target, float distance);
  // The error of following a target that moves across the view (z = 0); zero for an invalid entity.
  tstd::Vec3D AimTrackingError(Edict* target, float distance);
  // Wall penetration (bot_penetration.cpp): a difficulty roll, then the test chosen by tn_shoots_thru_walls.
  bool IsPenetrableObstacle(const tstd::Vec3D& point);
  // The answer reused for 0.25 s within 64 units of the point asked.
  bool IsPenetrableObstacleCached(const tstd::Vec3D& point);
  bool PenetrateByThickness(const tstd::Vec3D& point, int32_t power);
  bool PenetrateByStepping(const tstd::Vec3D& point, int32_t power);
  bool PenetrateByTracing(const tstd::Vec3D& point, int32_t power);
  bool PenetrateByMaterial(const tstd::Vec3D& point, int32_t power);
  static const PenetrationRow kPenetrationTable[22];
  // The row of a weapon id; null for a weapon the table lacks.
  static const PenetrationRow* FindPenetrationRow(int32_t weapon);
  // The material letter of a texture name from the materials table; 'C' for a name it lacks.
  static char TextureMaterialOf(const char* texture);
  // Smoke (bot_smoke.cpp): the line runs through more than 0.7 radius of landed smoke.
  static bool SmokeBlocksLine(const tstd::Vec3D& from, const tstd::Vec3D& to);

  // Enemies (bot_enemies.cpp).
  void UpdateEnemy();
  int32_t CountTeammatesNear(const tstd::Vec3D& point, float radius);
  int32_t CountEnemiesNear(const tstd::Vec3D& point, float radius);
  // At least two living enemies within radius of the point whose origins the bot sees.
  bool SeesSeveralEnemiesNear(const tstd::Vec3D& point, float radius);
  // A chance above 25 is first narrowed to a random value in [25, chance].
  bool RollChance(int32_t chance);
  float EnemyThreat(Edict* other);
  int32_t CountTeammatesTargeting(Edict* other);
  bool IsEnemyVisible(Edict* other);
  // True when an enemy is engaged this think.
  bool LookupEnemies();
  bool NoticeEnemy(Edict* other);
  bool IsInvisibleByRendering(Edict* other);
  bool IsInvulnerable(Edict* other);
  bool IsHiddenByDarkness(Edict* other);
  bool CheckBodyParts(Edict* other);
  bool CheckHitboxes(Edict* other);
  // The line from the eyes reaches the point or stops on the entity; enemyAimPoint is its end.
  bool IsPartVisible(Edict* other, const tstd::Vec3D& point);
  bool TargetThroughWall(Edict* hidden);
  // Switches to a teammate's enemy that threatens more, at most every 1.5 s.
  void ProtectTeammate(Edict*& candidate);
  // Teammates that see the firing bot learn of its enemy.
  void ShareSighting(Edict* seen);
  // The team's enemy-spotted call, rate-limited per team.
  void MakeSpottedCall();

  // Weapons and firing (bot_weapons.cpp).
  void FireWeapons();
  // Firing (bot_firing.cpp). True: hold fire now (a recoil pause runs or starts).
  bool CheckRecoilPause(float distance);
  // Switches to, zooms, bursts and presses the trigger of one weapon; sets the next allowed shot.
  void FireWeapon(float distance, int32_t id, int32_t position);
  // True: busy with the zoom this think, no shot.
  bool CheckZoom(float distance);
  bool IsFriendInLineOfFire(float distance);
  // The entry of the fire-delay arrays the difficulty uses.
  int32_t FireDelayEntry() const;
  void CheckReload();
  void SelectBestWeapon();
  bool ShouldUseKnife();
  bool HasShield();
  bool IsShieldRaised();
  bool IsEnemyShieldProtected(Edict* other);
  bool IsClipLow(int32_t id, float ratio);
  bool HasLoadedWeapon();
  bool HasOtherLoadedWeapon(int32_t id);
  bool HasReserveAmmo();
  int32_t BestOwnedWeaponIndex();
  int32_t BestPistolIndex();
  int32_t CurrentReserveAmmo();
  // The reserve of a weapon's primary ammunition; -1 when it has none or the index lies outside 0..31.
  int32_t ReserveAmmoOf(int32_t id);
  void CheckSilencer();
  // A weapon lying on the ground beats what the bot carries.
  bool IsBetterWeapon(Edict* weapon);
  // The entity's weapon bit set.
  uint32_t OwnedWeapons() const;
  // Cartridges in a weapon's clip; 0 for an id outside 0..31.
  int32_t ClipOf(int32_t id) const;
  // Sends the class name of an owned weapon as the bot's own command.
  void SwitchToWeapon(int32_t id);
  // The best usable weapon, without the knife rule: the common tail of the weapon choice and the reload check.
  void ChooseBestWeapon();

  // Combat movement (bot_combat.cpp).
  bool CanEngageEnemy();
  void CallSeekingCover();
  // Moves the bot during a fight: approach or retreat, the fight style, strafing, ducking, no deadly drops.
  void AttackMovement();
  // A random wish to close in on the enemy at the distance; always for a fast enemy, never on a ladder.
  bool ShouldCharge(float distance);

  // Items (bot_items.cpp).
  void FindPickupItem();
  void ForgetPickupItem();
  // Keeps the held target when it is still listed, seen, lying free and in reach; else clears it.
  bool IsPickupStillValid(const tstd::Array<InterestingEntity>& list, float maxDistSq);
  // The pickup type of an entity; 0 when it is nothing to pick up.
  int32_t ClassifyItem(Edict* e);
  // 9 for ammunition, a kit or a grenade the bot needs, 1 otherwise (the model past its prefix).
  int32_t ClassifyAmmoOrKit(const char* model);
  bool MayPickUp(Edict* e, int32_t type);
  // The team's reaction to a find; false when the bot does something else instead of picking it up.
  bool AcceptItemForTeam(Edict* e, const tstd::Vec3D& at, int32_t type);
  bool AcceptHostageAsTerrorist(Edict* hostage, const tstd::Vec3D& at);
  bool IsHostageFree(Edict* hostage);
  bool AcceptPlantedBombAsCT(Edict* bomb, const tstd::Vec3D& at);
  void DropUnreachablePickup();
  // Adds to the ignored list, which keeps its newest 64.
  void IgnoreItem(Edict* item);
  void DropOwnedWeapon(int32_t row);

  // Radio responses and chatter (bot_radio.cpp).
  // Answers the pending radio message through the radio table's row for it.
  void RespondToRadio();
  // The radio table's answers, one per message or group of alike messages.
  void AnswerFollowMe(const RadioCall& call);
  void AnswerYouTakePoint(const RadioCall& call);
  void AnswerHoldPosition(const RadioCall& call);
  void AnswerTakingFire(const RadioCall& call);
  void AnswerGoGoGo(const RadioCall& call);
  void AnswerFallback(const RadioCall& call);
  void AnswerGetInPosition(const RadioCall& call);
  void AnswerStormTheFront(const RadioCall& call);
  void AnswerReportTeam(const RadioCall& call);
  void AnswerEnemySpotted(const RadioCall& call);
  void AnswerShesGonnaBlow(const RadioCall& call);
  void AnswerNewRound(const RadioCall& call);
  void AnswerRegroupTeam(const RadioCall& call);
  void AnswerSectorClear(const RadioCall& call);
  // The report team's answers of a fighting bot and of a bot on its way; 0 for nothing to say.
  int32_t CombatReport(const RadioCall& call);
  int32_t GoalReport(const RadioCall& call);
  // Goes to the radio's sender when he may be helped.
  void HelpTeammate();
  void ChatterOnSight();
  void ChatterOnTask(int32_t kind);

  // Chatter and voice icons (bot_chatter.cpp).
  // Queues a chatter event (message 200) when it may be said now, or as a radio command.
  void PushChatterMessage(int32_t message);
  // The radio report of how many enemies are near the bot.
  void ReportEnemyCount();
  // Plays a chatter event as a voice clip to the bot's team and their spectators.
  void PlayChatter(int32_t event);
  // Shows or hides this bot's voice icon on the human clients.
  void UpdateVoiceIcons(bool show, bool force);

  // Commands and darkness (bot_commands.cpp).
  // Runs the text as the bot's own client command, literally, at most 2047 bytes.
  void IssueCommand(const char* text);
  // A command formatted with one integer ("menuselect %d", "buy;menuselect %d").
  void IssueCommandInt(const char* format, int32_t value);
  // say or say_team with the text as one argument, never split at ";".
  void IssueSayCommand(const char* text, bool teamOnly);
  void CheckDarkness();
  void ForgetBreakable(Edict* entity);
  bool IsPastRoundStart();

  // Buying (bot_buying.cpp).
  void DonatePrimaryWeapon();
  void RebuyInBuyZone();
  // Runs the buy step buyState, then advances it and queues the next step.
  void BuyItems();
  void BuyPrimaryWeapon(const tstd::Array<int32_t>& preferences, const tstd::Array<WeaponInfo>& table);
  void BuySecondaryWeapon(const tstd::Array<int32_t>& preferences, const tstd::Array<WeaponInfo>& table);
  // The weapon to buy, or null for none.
  const WeaponInfo* PickPrimaryWeapon(const tstd::Array<int32_t>& preferences, const tstd::Array<WeaponInfo>& table,
                                      int32_t reserve);
  const WeaponInfo* PickSecondaryWeapon(const tstd::Array<int32_t>& preferences, const tstd::Array<WeaponInfo>& table);
  bool EconomyAllows(const WeaponInfo& weapon, int32_t prostock, int32_t chance);
  // The chosen weapon-table index among the candidates; -1 for none.
  int32_t ChooseWeapon(const BuyCandidates& candidates, int32_t reserve);

  // Chat (bot_chat.cpp).
  // Sends a chat line as one say or say_team argument (or the legacy SayText), asking the chat hook.
  void Say(const char* text, bool teamOnly, int32_t source, bool force, bool approved);
  void DeliverChatLegacy(const char* text, bool teamOnly);
  // Dead chat, every 0.5 s of the periodic update.
  void ChatWhenDead();
  // Answers the last line that reached the bot; true when a reply was queued.
  bool ReplyToChat();
  // Fills chatText from a configured line: placeholders, then the typing imitation.
  void PrepareChatMessage(tstd::StringRef text);
  void HumanizeChatText(String& text);
  String TopFraggerName();
  String TeammateName();
  // The keyword reply for a received line; false for none.
  bool NormalizeChatText(tstd::StringRef text, String& out);
  // Says the oldest line of the plug-in chat interface; false when none waits.
  bool SendQueuedApiChat();
  // The chat line the bot will say (behaviour, at its least: kept for the chat code).
  // A line of a chat kind from the configuration, to everybody or to the team.
  void SayFromGroup(int32_t kind, bool team_only);
  // A line of the plug-in chat interface; false when refused (empty, chat mode 2, 8 lines waiting).
  bool SendChat(const char* text, bool teamOnly, bool force);
  bool SendChat(const char* text, bool team_only) { return SendChat(text, team_only, false); }
  // Forgets an entity the engine releases.
  void ForgetEntity(const Edict* released) {
    if (enemy == released) enemy = nullptr;
    if (lastEnemy == released) lastEnemy = nullptr;
    if (target == released) target = nullptr;
    if (lastVictim == released) {
      lastVictim = nullptr;
      lastVictimPosition = tstd::Vec3D();
      lastVictimTime = 0.0f;
    }
  }

  // Geometry of the bot's entity.
  tstd::Vec3D origin() const;
  tstd::Vec3D eyes() const;

  // ---- binding state ----
  Edict* entity = nullptr;
  EntityVars* entityVars = nullptr;
  int32_t index = -1;  // client index - 1
  tstd::Random random;
  tstd::InlineNode<Bot> node{this};

  MenuState menuState = MenuState::Idle;
  int32_t menuSteps = 0;
  int32_t wantedTeam = -1;
  int32_t wantedModel = -1;
  bool difficultyGiven = false;
  int32_t pingBase = 0, pingBase2 = 0;
  float stayTime = 0.0f;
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
  bool onJumpLink = false;
  int32_t deaths = 0;
  float killRatio = 0.0f;
  int32_t roundPlan = 0;
  Edict* target = nullptr;
  tstd::Vec3D lastVictimPosition;
  float lastVictimTime = 0.0f;
  tstd::Deadline pauseDeadline;
  bool runsToDefuser = false;
  tstd::Vec3D goalPosition;
  tstd::Deadline startDeadline, buyDeadline, normalDeadline, shortDeadline, sprayDeadline;
  tstd::Deadline ignoreEnemiesDeadline, collisionWaitDeadline;
  tstd::Array<int32_t> routeHistory;
  tstd::Array<int32_t> nodeValues;  // per graph node
  float lastMovementTime = 0.0f;    // engine time of the previous movement step
  int32_t impulse = 0;
  std::atomic<bool> kick_requested{false};
  // Navigation bookkeeping of the path requests.
  bool beingKicked = false;  // path requests do nothing while set
  tstd::Deadline pathSearchDeadline, pathCheckDeadline;
  PathWalk scratchPath;  // the same capacity as path
  int32_t pathStartNode = -1;
  float pathValue = 0.0f;
  uint8_t pathFailure = 0;
  tstd::Array<Edict*> entities;
  // What other server modules read or store through the plug-in's interface.
  bool enemyReachable = false;  // the enemy is within close-attack reach
  uint8_t auxFlag = 0;
  tstd::Vec3D apiOrigin;
  bool apiActive = true;
  std::atomic<int32_t> latency{0};
  tstd::Deadline standStillTimer;  // 5 s standing still restarts nodeTime
  // What the chat and chatter code last sent.
  SaidLine lastSaid;
  int32_t saidCount = 0;
  int32_t lastChatterPlayed = -1;
  int32_t chatterPlayedCount = 0;

  // ---- behaviour fields, in the record's order ----
  int32_t reloadState = 0;  // 0 none, 1 reload the primary, 2 the secondary
  bool isReloading = false;
  tstd::Deadline reloadTimer;
  bool aimOnTarget = false;
  float recoilPauseTime = 0.0f;
  float shootTime = 0.0f;
  bool spawnWeaponPending = false;
  bool secondaryModePending = false;
  tstd::Stopwatch weaponSwitchTime;
  tstd::Deadline zoomTimer, shieldTimer, sniperStandTimer, grenadeCheckTimer;
  bool isThrowingGrenade = false;
  tstd::Vec3D grenadeVelocity;
  tstd::Vec3D throwTarget;
  tstd::Deadline pickupTimer;
  int32_t currentWeapon = 0;
  int32_t currentWeaponType = 0;  // 1 Melee .. 8 Heavy
  int32_t burstMode = 0;          // 1 burst fire on, 2 off
  int32_t pickupType = 0;         // 1..9; 5 a button or trigger to use
  Edict* pickupItem = nullptr;
  tstd::Array<Edict*> ignoredItems;
  int32_t emptyWeapons = 0;
  int32_t clipAmmo[32] = {};     // by weapon id
  int32_t reserveAmmo[32] = {};  // by ammunition index
  float lastShotTime = 0.0f;
  bool hasDefuser = false, hasNightVision = false, nightVisionOn = false, hasBomb = false;
  uint32_t aimFlags = 0;  // AimFlag bits
  tstd::Deadline fightStyleTimer, strafeTimer, keepFiringTimer;
  uint8_t visibleParts = 0;
  int32_t fightStyle = 0;
  tstd::Vec3D enemyAimPoint;
  tstd::Deadline heardSoundMemory, wallShotTimer, wallShotRollTimer;
  tstd::Deadline penetrationCacheTimer;
  tstd::Vec3D penetrationCachePoint;
  bool penetrationCacheResult = false;
  Edict* stabTarget = nullptr;
  bool stabChosen = false;
  tstd::Deadline stabTimer;
  HitboxCache* hitboxCache = nullptr;
  tstd::Deadline enemyUpdateTimer, engageTimer, ignoreEnemiesTimer;
  tstd::Stopwatch enemySeenTime;
  tstd::Deadline enemyReaction;
  // Per enemy entity index: how far it has been noticed, and when the meter last moved.
  struct NoticeMeter {
    int32_t index;
    float meter;
    float last;
  };
  tstd::Array<NoticeMeter> noticeMeters;
  tstd::Deadline darknessCache;  // the darkness answer, 0.1 s for one entity within 64 units
  Edict* darknessEntity = nullptr;
  tstd::Vec3D darknessPoint;
  bool darknessResult = false;
  int32_t enemyCountReports = 0;  // calls of ReportEnemyCount
  float baseReactionTime = 0.0f;
  float reactionTime = 0.0f;
  bool canEngage = false;
  bool friendInLineOfFire = false;
  int32_t aliveEnemies = 0;
  int32_t aliveTeammates = 0;
  Edict* enemy = nullptr;
  Edict* lastEnemy = nullptr;
  tstd::Vec3D lastEnemyOrigin;
  Edict* headshotTarget = nullptr;
  Edict* lastVictim = nullptr;
  tstd::Deadline headshotTimer;
  float recoilCompensation = 0.0f;
  tstd::Vec3D heardSoundOrigin;
  int32_t remedyOrder[4] = {0, 1, 2, 3};
  int32_t remedyIndex = 0;
  uint16_t currentLinkFlags = 0;
  int32_t droppedBombNode = -1;
  int32_t currentNode = -1;
  int32_t doubleJumpStartNode = -1;
  int32_t previousNodes[5] = {-1, -1, -1, -1, -1};  // most recent first
  uint32_t currentNodeFlags = 0;
  int32_t dodgeDirection = 0;
  int32_t campLookToggle = 0;
  bool preferCrouch = false;
  int32_t doorAttempts = 0;
  int32_t doorBlockerCount = 0;
  uint8_t doorBlockerKind = 0;
  int32_t liftState = 0;
  bool ladderUp = false;
  int32_t replanCount = 0;
  tstd::Deadline stuckCheck, remedyTimer, navigationTimeout, doorWaitTimer, doorUseTimer, useCooldown;
  tstd::Deadline ladderExitTimer;
  float doorBlockerSince = -1.0f;
  tstd::Stopwatch nodeTime;
  float campEndTime = 0.0f;
  tstd::Deadline campLookTimer, useTimer, liftTimer;
  float lastJumpTime = 0.0f;
  bool movementChecks = false;
  tstd::Deadline unstuckMoveTimer;
  float slowTime = 0.0f;
  float smoothedSpeed = 0.0f;
  tstd::Vec3D stuckOrigin;
  bool stuckMarked = false;
  bool backOffSide = false;
  bool wasOnLadder = false;
  bool jumpDone = false;
  bool terrainCheck = false;
  bool headingToBomb = false;
  bool longJumpPending = false;
  bool knifeForJump = false;
  tstd::Deadline afterJumpTimer;
  bool falling = false;
  bool thinkThisFrame = false;
  PathWalk path;  // capacity min(node count, 4096)
  int32_t stuckState = 4;
  int32_t pathType = kPathFast;
  int32_t strafeDirection = 0;
  Edict* liftEntity = nullptr;
  Edict* dodgeGrenade = nullptr;
  Edict* blockingTeammate = nullptr;
  float sideAvoid = 0.0f;
  tstd::Deadline sidestepTimer;
  bool avoidingTeammate = false;
  bool gaveUpSidestep = false;
  tstd::Deadline blockedTimer, backOffWindow, backOffTimer, goalSwapCooldown;
  int32_t goalSwapCount = 0;
  tstd::Deadline strafePreferenceTimer;
  float strafePreference = 0.0f;
  tstd::Stopwatch strafeStartTime;
  tstd::Vec3D strafeStartOrigin;
  tstd::Vec3D liftWaitOrigin;
  tstd::Vec3D destination;
  tstd::Vec3D pathOrigin;
  tstd::Vec3D moveAngles;
  tstd::Vec3D jumpVelocity;
  tstd::Vec3D fallStart;
  tstd::Vec3D fallTarget;
  tstd::Deadline ladderApproachTimer, nodeApproachTimer, fallCheckTimer, doorBackoffTimer;
  float practiceBonus = 0.0f;
  tstd::Deadline parachuteTimer;
  float doubleJumpTime = 0.0f;
  int32_t previousGoal = -1;
  int32_t goalNode = -1;
  bool doubleJumpReady = false;
  Edict* helpUser = nullptr;
  tstd::Vec3D doubleJumpOrigin;
  tstd::Deque<int32_t> recentGoals;
  int32_t predictNode = -1;
  int32_t predictHops = 9999999;
  int32_t savedPredictNode = -1;
  int32_t savedPredictHops = 0;
  tstd::Vec3D predictNodeOrigin;
  tstd::Vec3D predictEnemyOrigin;
  float predictTime = 0.0f;
  float predictExpiry = 0.0f;
  bool predictActive = false;
  tstd::Deadline predictUpdateTimer;
  float yawVelocity = 0.0f;
  float pitchVelocity = 0.0f;
  float lastViewUpdate = 0.0f;
  tstd::Deadline aimErrorTimer;
  ViewFrustum viewFrustum;
  tstd::Vec3D viewAngles;
  tstd::Vec3D aimErrorOffset;
  float trackingError = 0.0f;
  tstd::Vec3D trackingDirection;
  float trackingAngle = 0.0f;
  float trackingTime = 0.0f;
  tstd::Deadline trackingAngleTimer;
  tstd::Vec3D lookAt;
  tstd::Vec3D taskLookAt, predictLookAt, pathLookAt, entityLookAt;
  float viewDistance = 4096.0f;
  float maxViewDistance = 4096.0f;
  tstd::Deadline predictRecheck, darknessCheckTimer;
  int32_t flashlightBattery = 100;
  bool dangerLookAllowed = false;
  Edict* predictEnemy = nullptr;
  int32_t pathLookNode = -1;
  tstd::Deadline verticalLookHold;
  int32_t dangerLookNode = -1;
  tstd::Deadline dangerLookTimer, dangerRepickTimer;
  tstd::Deque<Task> tasks;  // the last element is the top
  tstd::Stopwatch lastChatTime;
  bool greetPending = false;
  int32_t chatCount = 0;
  int32_t chatMode = 0;  // 0 normal, 1 own chat off, 2 all chat off
  String chatText;
  String replyText;
  tstd::Deque<ApiChatLine> apiChatQueue;
  int32_t replyChance = 0;
  float chatReplyDelay = 0.0f;
  float chatReplyTime = 0.0f;
  int32_t chatSenderIndex = -1;
  String receivedText;
  tstd::Array<String> saidLines;  // copies: a configuration reload frees the chat table
  int32_t queuedRadio = -1;
  int32_t radioObeyPercent = 0;
  int32_t voicePitch = 0;
  float chatterNextTime[90] = {};
  bool forceRadioMenu = false;
  int32_t pendingRadio = 0;
  tstd::Deadline coverCallTimer;
  Edict* radioSender = nullptr;
  uint32_t senseFlags = 0;
  ButtonHolds buttons;
  int32_t lastButtons = 0;
  bool secondaryPressPending = false;
  char modelPrefix[4] = {};
  float thinkInterval = 0.0f;
  float msecValue = 0.0f;
  int32_t starvedFrames = 0;
  tstd::Stopwatch lastHelpTime;
  tstd::Deadline moveCheckTimer, slowThinkTimer;
  float lastForwardSpeed = 0.0f;
  float lastUpdateTime = 0.0f;
  tstd::Deadline knifeAttackTimer, defuseStartTimer, defuseTimer, seekCoverTimer, sprayTimer, listenTimer;
  tstd::Stopwatch enemyHeardTime;
  tstd::Deadline reportTimer, followCloseTimer;
  float forwardSpeed = 0.0f;
  float sideSpeed = 0.0f;
  float moveSpeed = 0.0f;
  tstd::Deadline itemSearchTimer;
  tstd::Stopwatch lastBuyTime;
  tstd::Deadline breakableShootTimer, breakableTimer, debugTextTimer;
  float damageTime = 0.0f;
  float recentMoveDistSq = 0.0f;
  bool bombGuardChosen = false, escapingBomb = false, knowsBombPlanted = false, hostageGuardChosen = false;
  bool defuseCrouch = false;
  tstd::Deadline defuseCrouchTimer;  // when the defusing stance is decided again
  bool isLeader = false;
  bool nonHumanRole = false, onZombieTeam = false, enemyNonHuman = false;
  Edict* breakable = nullptr;
  Edict* lastBreakable = nullptr;
  Edict* followUser = nullptr;
  Edict* heardEntity = nullptr;
  int32_t heardSoundHead = 0;
  HeardSound heardSounds[8];
  tstd::Vec3D lastCheckOrigin;
  tstd::Vec3D breakableOrigin;
  tstd::Array<Edict*> breakableList;
  tstd::Array<Edict*> hostages;
  const DifficultyTweaks* difficultyData = nullptr;
  tstd::Deque<int32_t> messageQueue;
  tstd::Deadline thinkTimer;
  tstd::Deadline movementTimer;  // the movement step's own timer, of the same period
  float thinkPeriod = 0.0f;
  float slowThinkPeriod = 0.0f;
  tstd::Deadline buyTimer;
  tstd::Deadline flashEscapeTimer;
  Edict* lastFlashbang = nullptr;
  float lastFlashbangTime = 0.0f;
  tstd::Vec3D flashLookAt;
  tstd::Deadline blindTimer;
  float blindForwardSpeed = 0.0f, blindSideSpeed = 0.0f;
  bool blindMoveSet = false;
  int32_t blindEscapeNode = -1;
  tstd::Deadline freezeLookTimer;
  float baseAggression = 0.0f, baseFear = 0.0f, aggression = 0.0f, fear = 0.0f;
  float cooperation = 0.0f;
  tstd::Deadline emotionTimer, sightingTimer, joinTimer, bombReactionTimer, protectTeammateTimer, hostagePauseTimer;
  int32_t buyState = 0;
  int32_t buyFlags = 0;
  int32_t damageBits = 0;
  int32_t money = 0;
  int32_t logoIndex = 0;
  bool fastBuy = false;
  bool buyingDone = false;
  bool donationChecked = false;
  tstd::Vec3D moveToPosition;
  int32_t difficulty = 3;
  tstd::Stopwatch roundStartTime;
  tstd::Deadline periodicTimer;
  float health = 0.0f;
  tstd::Deadline stayTimer;
  int32_t voteMapIndex = 0;  // the map a dead bot votes for ("votemap %d"); 0 none
  int32_t team = 3;
  bool isVip = false;
  bool alive = false;
  bool joinPending = false;
  bool inBombZone = false, inBuyZone = false, inEscapeZone = false, inRescueZone = false, inVipSafety = false;
  bool hasHostages = false;
  bool actionInProgress = false;
  bool leavingByRotation = false;
  bool removalPending = false;
  int32_t personality = kPersonalityNormal;
  bool thinkAllowed = true;
  bool active = true;
  tstd::Vec3D apiLookAt;
  ButtonSearch buttonSearch;
};

}  // namespace bot
