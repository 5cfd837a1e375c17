// Bot: one computer-controlled player bound to one fake client: the record of its state, grouped by concern.
#pragma once

#include <atomic>
#include <cstdint>

#include "behaviour/bot_helpers.h"
#include "behaviour/bot_types.h"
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

class Bot {
 public:
  // Builds the bot on a fresh fake client and connects it to the game.
  Bot(Edict* entity, int32_t difficulty, int32_t personality, int32_t team, int32_t model, bool difficulty_given);
  ~Bot();
  Bot(const Bot&) = delete;
  Bot& operator=(const Bot&) = delete;

  // The operations, each declared in the file beside the .cpp that defines it.
#include "behaviour/bot_aim.h"
#include "behaviour/bot_bomb_queries.h"
#include "behaviour/bot_buttons.h"
#include "behaviour/bot_buying.h"
#include "behaviour/bot_chat.h"
#include "behaviour/bot_chatter.h"
#include "behaviour/bot_combat.h"
#include "behaviour/bot_combat_tasks.h"
#include "behaviour/bot_commands.h"
#include "behaviour/bot_cover.h"
#include "behaviour/bot_doors.h"
#include "behaviour/bot_enemies.h"
#include "behaviour/bot_firing.h"
#include "behaviour/bot_goals.h"
#include "behaviour/bot_grenade_avoidance.h"
#include "behaviour/bot_grenades.h"
#include "behaviour/bot_items.h"
#include "behaviour/bot_life.h"
#include "behaviour/bot_look_at.h"
#include "behaviour/bot_messages.h"
#include "behaviour/bot_modes.h"
#include "behaviour/bot_movement.h"
#include "behaviour/bot_movement_probes.h"
#include "behaviour/bot_navigation.h"
#include "behaviour/bot_node_services.h"
#include "behaviour/bot_objective_tasks.h"
#include "behaviour/bot_path_following.h"
#include "behaviour/bot_penetration.h"
#include "behaviour/bot_periodic.h"
#include "behaviour/bot_prediction.h"
#include "behaviour/bot_radio.h"
#include "behaviour/bot_reactions.h"
#include "behaviour/bot_reset.h"
#include "behaviour/bot_senses.h"
#include "behaviour/bot_smoke.h"
#include "behaviour/bot_task_handlers.h"
#include "behaviour/bot_tasks.h"
#include "behaviour/bot_teamplay.h"
#include "behaviour/bot_think.h"
#include "behaviour/bot_view.h"
#include "behaviour/bot_view_geometry.h"
#include "behaviour/bot_weapons.h"
#include "behaviour/find_path.h"

  // ---- the binding: the fake client and its life cycle ----
  Edict* entity = nullptr;                // the fake client's entity
  EntityVars* entityVars = nullptr;       // its variables; null before the client exists
  int32_t index = -1;                     // client index - 1
  tstd::Random random;                    // this bot's own random stream
  tstd::InlineNode<Bot> node{this};       // the bot's link in the roster's list
  MenuState menuState = MenuState::Idle;  // the join menu the game shows the bot
  int32_t menuSteps = 0;     // join steps with no menu: after 2 the team menu is answered, after 3 a full team kicks
  int32_t wantedTeam = -1;   // the team asked for: 1 terrorists, 2 counter-terrorists, -1 any
  int32_t wantedModel = -1;  // the player model asked for; -1 or out of range: a random one
  bool difficultyGiven = false;             // the difficulty was asked for, not drawn
  bool joinPending = false;                 // the bot has not yet joined a team
  bool rotatedOut = false;                  // left through the rotation: not saved for a rejoin
  bool released = false;                    // Release ran: the entity is given back to the engine
  bool refused = false;                     // the game refused the connection
  std::atomic<bool> kick_requested{false};  // a kick asked for from another thread, done by the frame
  bool beingKicked = false;                 // the kick has begun; path requests do nothing while set
  bool removalPending = false;              // stops the think while set; nothing sets it
  int32_t pingBase = 0;                     // the base of the faked ping
  int32_t pingBase2 = 0;                    // the latency shown until the first fake-ping update
  std::atomic<int32_t> latency{0};          // the faked ping the scoreboard shows, written by the fake-ping update
  float stayTime = 0.0f;                    // seconds the bot stays before the rotation replaces it
  tstd::Deadline stayTimer;                 // runs out when the rotation replaces the bot
  bool leavingByRotation = false;           // the rotation has chosen this bot to leave
  float playTimeLength = 0.0f;              // the play time the scoreboard pretends, renewed when it runs out
  float playTimeStart = 0.0f;               // the engine time the pretended play time counts from
  float lastHealth = 0.0f;                  // the entity's health at construction; nothing reads it
  int32_t deaths = 0;                       // deaths from the score message
  float killRatio = 0.0f;                   // frags per death, by which the quota moves the difficulty
  int32_t logoIndex = 0;                    // the spray logo's decal index; 0 for none

  // ---- the round: plans and delays drawn at its start ----
  int32_t roundPlan = 0;                 // 0 none, 1 or 2 by personality and mood; drawn each round, nothing reads it
  tstd::Deadline startDeadline;          // part of the freeze time a quarter of the bots wait; nothing reads it
  tstd::Deadline buyDeadline;            // the buy delay drawn each round; nothing reads it
  tstd::Deadline normalDeadline;         // 30..90 s drawn each round; nothing reads it
  tstd::Deadline shortDeadline;          // 1.3..2.6 s drawn each round; nothing reads it
  tstd::Deadline sprayDeadline;          // 5..30 s drawn each round; nothing reads it
  tstd::Deadline ignoreEnemiesDeadline;  // nothing sets or reads it
  tstd::Deadline collisionWaitDeadline;  // while it runs the roster counts the bot as busy
  tstd::Deadline pauseDeadline;    // a pause after a kill farther than 384 units; the plug-in interface reports it
  tstd::Stopwatch roundStartTime;  // since the behaviour's new-round reset
  bool onJumpLink = false;         // counts as busy for the roster; cleared each round, nothing sets it

  // ---- the think cycle ----
  tstd::Deadline thinkTimer;       // the frame runs a think when it passes
  tstd::Deadline movementTimer;    // the movement step's own timer, of the same period
  float thinkPeriod = 0.0f;        // seconds between two thinks
  float slowThinkPeriod = 0.0f;    // seconds between two slow thinks: four thinks
  tstd::Deadline slowThinkTimer;   // the next slow think
  tstd::Deadline periodicTimer;    // the next half-second duty round
  float thinkInterval = 0.0f;      // seconds since the previous update, at most 0.25
  float lastUpdateTime = 0.0f;     // engine time of the previous update
  float lastMovementTime = 0.0f;   // engine time of the previous movement step
  float msecValue = 0.0f;          // the last movement command's milliseconds
  int32_t starvedFrames = 0;       // movement steps that came later than their milliseconds allow
  bool thinkThisFrame = false;     // the update of this frame runs the think
  bool thinkAllowed = true;        // false holds the think; only the tests clear it
  bool active = true;              // false leaves the bot out of the frame (the plug-in interface)
  tstd::Deadline moveCheckTimer;   // the next check of how far the bot moved, every 0.2 s
  float recentMoveDistSq = 0.0f;   // squared distance moved since that check
  tstd::Vec3D lastCheckOrigin;     // where the bot stood at that check
  float lastForwardSpeed = 0.0f;   // the forward speed of the previous think, unsigned
  tstd::Deadline standStillTimer;  // 5 s standing still restarts nodeTime

  // ---- who the bot is ----
  int32_t difficulty = 3;                            // 0..4
  const DifficultyTweaks* difficultyData = nullptr;  // the difficulty's row: reactions, aim errors, chances
  int32_t personality = kPersonalityNormal;          // Personality
  int32_t team = 3;             // the team bots compare: 0 terrorists, 1 counter-terrorists, 3 none
  bool alive = false;           // alive by the entity, each update
  float health = 0.0f;          // the entity's health, clamped, each update
  char modelPrefix[4] = {};     // the player model's first four letters ("zomb", "chic")
  bool nonHumanRole = false;    // a zombie or a chicken, by team or model
  bool onZombieTeam = false;    // the zombie mode has infected this bot's team
  bool enemyNonHuman = false;   // the enemy's team is the infected one
  float baseAggression = 0.0f;  // the personality's aggression, drawn at creation
  float baseFear = 0.0f;        // the personality's fear, drawn at creation
  float aggression = 0.0f;      // 0..1, drifting back to baseAggression
  float fear = 0.0f;            // 0..1, drifting back to baseFear
  float cooperation = 0.0f;     // 0..1: how readily the bot shares sightings and calls
  tstd::Deadline emotionTimer;  // the next drift of aggression and fear, every 0.5 s

  // ---- the game's view of the bot: equipment, zones, money ----
  bool isVip = false;               // the VIP of an escort map
  bool hasBomb = false;             // carries the bomb (the weapons message)
  bool hasDefuser = false;          // carries a defuse kit (the status icon)
  bool hasNightVision = false;      // owns night vision (the item status)
  bool nightVisionOn = false;       // night vision is switched on
  bool hasHostages = false;         // leads hostages
  bool inBombZone = false;          // in a bomb site; the zones come with the game's status icons
  bool inBuyZone = false;           // in a buy zone
  bool inEscapeZone = false;        // in a terrorist escape zone
  bool inRescueZone = false;        // in a hostage rescue zone
  bool inVipSafety = false;         // in the VIP's safety zone
  int32_t money = 0;                // what the game says the bot has
  int32_t flashlightBattery = 100;  // percent, from the game
  int32_t damageBits = 0;           // the last damage's kind bits; -1 after each think
  float damageTime = 0.0f;          // engine time of the last damage; 0 once it lies in the past

  // ---- the task stack ----
  tstd::Deque<Task> tasks;          // the last element is the top
  bool actionInProgress = false;    // the game shows a progress bar: planting or defusing
  float campEndTime = 0.0f;         // when the last camp ends; Normal camps again only 10 s after it
  tstd::Deadline campLookTimer;     // the next turn of a camping bot's look
  int32_t campLookToggle = 0;       // which of the camp node's two directions the bot looks along
  tstd::Deadline knifeAttackTimer;  // the next random knife rush of Normal
  tstd::Deadline reportTimer;       // the next report-in call of Normal, set for every living bot when one calls
  tstd::Deadline sprayTimer;        // the next spray paint
  tstd::Deadline seekCoverTimer;    // no new cover search while running
  tstd::Deadline followCloseTimer;  // how long a follower waits close by before the user leads alone
  tstd::Vec3D taskLookAt;           // the point the current task wants looked at
  tstd::Vec3D entityLookAt;  // the entity a task works on (the bomb, a wall to spray), looked at under kAimEntity

  // ---- navigation: nodes, goals and the path ----
  int32_t currentNode = -1;                         // the node the bot walks to
  int32_t previousNodes[5] = {-1, -1, -1, -1, -1};  // most recent first
  uint32_t currentNodeFlags = 0;                    // the current node's flags
  uint16_t currentLinkFlags = 0;                    // the flags of the link the bot walks on
  int32_t goalNode = -1;                            // the goal the path leads to
  int32_t previousGoal = -1;                        // the goal before, not chosen again at once
  tstd::Deque<int32_t> recentGoals;                 // the last five task goals reached
  int32_t droppedBombNode = -1;                     // the node nearest to the dropped bomb, once chosen
  tstd::Vec3D goalPosition;           // stored with a goal handed in (a point, the bomb to guard); nothing reads it
  tstd::Vec3D moveToPosition;         // where a MoveTo task without a node goes
  PathWalk path;                      // capacity min(node count, 4096)
  int32_t pathType = kPathFast;       // FindPathType of the bot's requests
  tstd::Vec3D pathOrigin;             // the exact point walked to at the current node
  tstd::Vec3D destination;            // where the movement step heads this think
  tstd::Stopwatch nodeTime;           // since the current node became current
  tstd::Deadline navigationTimeout;   // no stuck check before it passes
  tstd::Deadline nodeApproachTimer;   // the arrival radius is 0 while the bot closes in
  int32_t replanCount = 0;            // re-plans from the predicted position; from 2 a new goal is chosen
  float practiceBonus = 0.0f;         // damage dealt less taken, learned into the route's value
  AStarPlanner planner{0};            // the bot's own A* search and its heuristic
  tstd::Array<int32_t> nodeValues;    // per graph node, sized at creation
  tstd::Array<int32_t> routeHistory;  // reserved at creation; nothing fills it
  // Navigation bookkeeping of the path requests.
  tstd::Deadline pathSearchDeadline;  // one search per 0.1 s
  tstd::Deadline pathCheckDeadline;   // the pause a path request's outcome asked for; nothing reads it
  PathWalk scratchPath;               // the same capacity as path
  int32_t pathStartNode = -1;         // where the last path starts; only the tests read it
  float pathValue = 0.0f;             // the last path's value; only the tests read it
  uint8_t pathFailure = 0;            // 1 once a search failed (written atomically); only the tests read it
  tstd::Array<Edict*> entities;       // dropped bombs already known to the backpack filter; nothing fills it

  // ---- movement: speeds, buttons, jumps, ladders and falls ----
  float forwardSpeed = 0.0f;           // the movement command's speeds this think
  float sideSpeed = 0.0f;              // positive to the right
  float moveSpeed = 0.0f;              // the speed Normal walks at
  tstd::Vec3D moveAngles;              // the direction the movement command walks
  ButtonHolds buttons;                 // the entity's button word and the holds on it
  int32_t lastButtons = 0;             // the buttons of the previous think
  bool secondaryPressPending = false;  // the next movement command presses the secondary attack
  bool movementChecks = false;         // the movement checks run after this think's task
  bool terrainCheck = false;           // the touch, teammate and stuck checks run after this think's task
  bool preferCrouch = false;           // the bot walks or camps crouched
  tstd::Vec3D jumpVelocity;            // a jump link's own velocity, applied at the jump
  bool jumpDone = false;               // the current jump link's jump is done
  bool longJumpPending = false;        // a pause follows the jump
  bool knifeForJump = false;           // the knife is out for the jump; the weapon comes back on landing
  tstd::Deadline afterJumpTimer;       // no weapon change before it passes
  float lastJumpTime = 0.0f;           // a random freeze-time jump waits for it; a fight jump comes 5 s after it
  bool ladderUp = false;               // the path climbs the ladder
  bool wasOnLadder = false;            // on a ladder at the previous think
  tstd::Deadline ladderExitTimer;      // no stuck check just after leaving a ladder
  tstd::Deadline ladderApproachTimer;  // while it runs the movement command keeps the view, not moveAngles
  bool falling = false;                // a fall started
  tstd::Vec3D fallStart;               // where the fall started
  tstd::Vec3D fallTarget;              // where the bot was going when it fell
  tstd::Deadline fallCheckTimer;       // the next fall check, every 1 s
  tstd::Deadline parachuteTimer;       // the parachute opens when it passes

  // ---- movement: stuck handling and teammates ----
  int32_t stuckState = 4;                 // 4 no remedy chosen, 5 remedies run
  int32_t remedyOrder[4] = {0, 1, 2, 3};  // the remedies in the order they are tried
  int32_t remedyIndex = 0;                // the remedy running
  tstd::Deadline remedyTimer;             // the current remedy ends
  tstd::Deadline stuckCheck;              // the next stuck check
  tstd::Deadline unstuckMoveTimer;        // the bot counts as stuck while it runs
  float slowTime = 0.0f;                  // seconds of walking slower than 60 units/s; 0.75 marks the bot stuck
  float smoothedSpeed = 0.0f;             // the ground speed, smoothed
  tstd::Vec3D stuckOrigin;                // where the bot was marked stuck
  bool stuckMarked = false;               // marked stuck; cleared once it moved 75 units away
  tstd::Deadline useCooldown;             // no stuck check while it runs: a door was just used
  Edict* blockingTeammate = nullptr;      // the teammate in the way
  float sideAvoid = 0.0f;                 // the side speed that passes him
  tstd::Deadline sidestepTimer;           // the sidestep lasts while it runs
  bool avoidingTeammate = false;          // both sides are blocked: the bot waits
  bool gaveUpSidestep = false;            // the sidestep did not help; no second one for this teammate
  tstd::Deadline blockedTimer;            // how long the teammate may block
  tstd::Deadline backOffWindow;           // how long a teammate may stand close ahead before the bot backs off
  tstd::Deadline backOffTimer;            // the back-off lasts while it runs
  bool backOffSide = false;               // the side the last back-off went to, alternating
  tstd::Deadline goalSwapCooldown;        // no second goal swap with a stuck teammate before it passes
  int32_t goalSwapCount = 0;              // goal swaps with stuck teammates, for the tests
  tstd::Deadline strafePreferenceTimer;   // the next choice of strafePreference
  float strafePreference = 0.0f;          // 1 or -1: the side the stuck remedies favour
  int32_t dodgeDirection = 0;             // 1 or -1: the side that steps from a grenade; 0 none
  Edict* dodgeGrenade = nullptr;          // the grenade being dodged

  // ---- doors and lifts ----
  int32_t doorAttempts = 0;         // tries at the door; 4 back off
  int32_t doorBlockerCount = 0;     // tries with the same kind of player behind the door
  uint8_t doorBlockerKind = 0;      // who stands behind the door: 1 a teammate, 2 an enemy, 3 nobody
  float doorBlockerSince = -1.0f;   // when that kind was first seen; nothing reads it
  tstd::Deadline doorWaitTimer;     // the next door try, every 1 s
  tstd::Deadline doorUseTimer;      // the door was just used: the bot pauses
  tstd::Deadline doorBackoffTimer;  // a wide arrival radius while backing off from a door
  tstd::Deadline useTimer;          // the last use of a door or lift button; no second one before it passes
  int32_t liftState = 0;            // the lift state machine's state (bot_doors.cpp)
  Edict* liftEntity = nullptr;      // the lift
  tstd::Vec3D liftWaitOrigin;       // where the bot stands on or before the lift
  tstd::Deadline liftTimer;         // the lift state's time-out

  // ---- the view ----
  tstd::Vec3D viewAngles;        // the view the bot turns to
  float yawVelocity = 0.0f;      // the view's turning speeds
  float pitchVelocity = 0.0f;    // and of the pitch
  float lastViewUpdate = 0.0f;   // engine time of the last turn
  ViewFrustum viewFrustum;       // the view volume, rebuilt with the body angles
  float viewDistance = 4096.0f;  // how far the bot sees: cut by smoke in view or a flash, growing back 3 units a think
  float maxViewDistance = 4096.0f;    // what viewDistance grows back to
  tstd::Vec3D lookAt;                 // the point the bot looks at this think
  tstd::Vec3D predictLookAt;          // the predicted enemy node looked at
  tstd::Vec3D pathLookAt;             // the walking look kept for the current node
  int32_t pathLookNode = -1;          // the node pathLookAt belongs to
  tstd::Deadline verticalLookHold;    // a steep walking look is kept while it runs
  bool dangerLookAllowed = false;     // this think may look at a danger node
  int32_t dangerLookNode = -1;        // the danger node watched
  tstd::Deadline dangerLookTimer;     // how long it is watched
  tstd::Deadline dangerRepickTimer;   // the next choice of a danger node
  tstd::Deadline freezeLookTimer;     // the next look round (and random jump) in freeze time
  tstd::Deadline darknessCheckTimer;  // the next night vision or flashlight decision

  // ---- senses: hearing, sightings and prediction ----
  uint32_t senseFlags = 0;            // SenseFlag bits of this think
  uint32_t aimFlags = 0;              // AimFlag bits
  Edict* heardEntity = nullptr;       // the player heard
  tstd::Stopwatch enemyHeardTime;     // since an enemy was last heard
  tstd::Deadline listenTimer;         // the next listening, not while blind
  int32_t heardSoundHead = 0;         // the next slot of heardSounds
  HeardSound heardSounds[8];          // the last eight sounds heard, a ring
  tstd::Vec3D heardSoundOrigin;       // where the last sound came from; nothing sets it
  tstd::Deadline heardSoundMemory;    // the bot looks toward heardSoundOrigin while it runs; nothing sets it
  tstd::Deadline sightingTimer;       // the next use of the team's sightings
  tstd::Deadline joinTimer;           // the next joining of a teammate who sees an enemy
  int32_t predictNode = -1;           // the node the lost enemy will show up at
  int32_t predictHops = 9999999;      // nodes between it and the bot
  int32_t savedPredictNode = -1;      // the last search's answer, reused while the enemy stays near it
  int32_t savedPredictHops = 0;       // and its hop count
  tstd::Vec3D predictNodeOrigin;      // predictNode's origin
  tstd::Vec3D predictEnemyOrigin;     // where the enemy was at the search
  float predictTime = 0.0f;           // engine time of the search
  float predictExpiry = 0.0f;         // engine time the answer is good until
  bool predictActive = false;         // the answer holds
  tstd::Deadline predictUpdateTimer;  // the next search, every 0.2 s
  tstd::Deadline predictRecheck;      // the next check whether the predicted node still fits
  Edict* predictEnemy = nullptr;      // the enemy the prediction is for

  // ---- enemies ----
  Edict* enemy = nullptr;               // the enemy fought this think
  Edict* lastEnemy = nullptr;           // the last enemy, kept after losing sight
  tstd::Vec3D lastEnemyOrigin;          // where the bot last knew him
  tstd::Stopwatch enemySeenTime;        // since an enemy was last seen
  tstd::Deadline enemyReaction;         // the bot reacts to the new enemy when it passes
  tstd::Deadline enemyUpdateTimer;      // the enemy is kept without a new search while it runs
  tstd::Deadline ignoreEnemiesTimer;    // enemies go unseen while it runs; set at the round's start
  tstd::Deadline protectTeammateTimer;  // no switch to a teammate's enemy before it passes
  float baseReactionTime = 0.0f;        // the reaction time DrawReactionTime draws from the difficulty's range
  float reactionTime = 0.0f;            // the reaction time now: 0 after a flash, back to the base
  int32_t aliveEnemies = 0;             // living enemies
  int32_t aliveTeammates = 0;           // living teammates
  uint8_t visibleParts = 0;             // the enemy's parts the bot sees: 2 head, 4 body, 8 another part
  tstd::Vec3D enemyAimPoint;            // the visible point of the enemy the bot aims at
  // Per enemy entity index: how far it has been noticed, and when the meter last moved.
  struct NoticeMeter {
    int32_t index;
    float meter;
    float last;
  };
  tstd::Array<NoticeMeter> noticeMeters;  // at most 32
  tstd::Deadline darknessCache;           // the darkness answer, 0.1 s for one entity within 64 units
  Edict* darknessEntity = nullptr;        // the entity of that answer
  tstd::Vec3D darknessPoint;              // where it stood
  bool darknessResult = false;            // the answer
  int32_t enemyCountReports = 0;          // calls of ReportEnemyCount, for the tests
  tstd::Deadline wallShotTimer;           // the bot shoots the heard enemy through the wall while it runs
  tstd::Deadline wallShotRollTimer;       // the next roll for a shot through the wall
  Edict* lastVictim = nullptr;            // the last player the bot killed
  tstd::Vec3D lastVictimPosition;         // where he died
  float lastVictimTime = 0.0f;            // when
  Edict* target = nullptr;                // cleared with the victims; nothing sets it

  // ---- aim ----
  tstd::Deadline aimErrorTimer;          // the next coarse aim error
  tstd::Vec3D aimErrorOffset;            // the coarse aim error of the two lowest difficulties
  float trackingError = 0.0f;            // the error of following a moving target, growing and decaying
  tstd::Vec3D trackingDirection;         // the direction to the target at the last step
  float trackingAngle = 0.0f;            // the direction of the tracking error around the target
  float trackingTime = 0.0f;             // engine time of the last step
  tstd::Deadline trackingAngleTimer;     // the next trackingAngle
  Edict* headshotTarget = nullptr;       // the enemy aimed at the head; null for the body
  tstd::Deadline headshotTimer;          // the next head-or-body roll
  float recoilCompensation = 0.0f;       // the aim point's drop against the recoil
  bool aimOnTarget = false;              // the view is on the aim point: the trigger may be pulled
  tstd::Array<uint8_t> hitboxBlock;      // 2048 zeroed bytes when hit-box aiming is on
  HitboxCache* hitboxCache = nullptr;    // the hit-box points; null while hit-box aiming is off
  tstd::Deadline penetrationCacheTimer;  // the wall-penetration answer holds 0.25 s
  tstd::Vec3D penetrationCachePoint;     // for a point within 64 units of this one
  bool penetrationCacheResult = false;   // the answer

  // ---- combat movement ----
  int32_t fightStyle = 0;           // 1 strafe about, 2 stand (or duck) and shoot
  tstd::Deadline fightStyleTimer;   // the next fight-style choice
  int32_t strafeDirection = 0;      // 1 left, 2 right, 0 both sides blocked
  tstd::Deadline strafeTimer;       // the next strafe direction
  tstd::Stopwatch strafeStartTime;  // since the strafe started
  tstd::Vec3D strafeStartOrigin;    // where: a strafe that does not move turns round
  bool canEngage = false;           // the fight may be closed in on
  tstd::Deadline engageTimer;       // the next close-in decision
  tstd::Deadline coverCallTimer;    // the next call that the bot seeks cover
  bool friendInLineOfFire = false;  // a teammate stands in the line of fire

  // ---- weapons and firing ----
  int32_t currentWeapon = 0;          // the game id of the held weapon
  int32_t currentWeaponType = 0;      // 1 Melee .. 8 Heavy
  int32_t burstMode = 0;              // 1 burst fire on, 2 off
  int32_t clipAmmo[32] = {};          // by weapon id
  int32_t reserveAmmo[32] = {};       // by ammunition index
  int32_t emptyWeapons = 0;           // bits of weapon ids the bot dropped empty, not picked up again
  int32_t reloadState = 0;            // 0 none, 1 reload the primary, 2 the secondary
  bool isReloading = false;           // a reload is under way
  tstd::Deadline reloadTimer;         // the next reload check
  float shootTime = 0.0f;             // engine time of the next allowed shot
  float lastShotTime = 0.0f;          // engine time the held weapon last fired; -1 none since the switch
  float recoilPauseTime = 0.0f;       // engine time the recoil pause ends
  tstd::Stopwatch weaponSwitchTime;   // since the last weapon switch
  tstd::Deadline keepFiringTimer;     // fire goes on at the lost enemy while it runs
  tstd::Deadline zoomTimer;           // set at a zoomed shot; a second later the zoom is pressed again
  tstd::Deadline shieldTimer;         // the next raising or lowering of the shield
  tstd::Deadline sniperStandTimer;    // a sniper stands still to shoot while it runs
  Edict* stabTarget = nullptr;        // the enemy of the last stab-or-slash choice
  bool stabChosen = false;            // the choice: stab
  tstd::Deadline stabTimer;           // the next choice
  bool spawnWeaponPending = false;    // the weapon choice after spawning is due
  bool secondaryModePending = false;  // the secondary mode (silencer, burst) after spawning is due
  bool isThrowingGrenade = false;     // a grenade throw is under way
  tstd::Deadline grenadeCheckTimer;   // the next grenade-throw check
  tstd::Vec3D grenadeVelocity;        // the velocity the thrown grenade gets
  tstd::Vec3D throwTarget;            // where it goes

  // ---- items and breakables ----
  Edict* pickupItem = nullptr;         // the item, button or hostage the bot goes for
  int32_t pickupType = 0;              // 1..9; 5 a button or trigger to use
  tstd::Array<Edict*> ignoredItems;    // items not tried again, the newest 64
  tstd::Deadline pickupTimer;          // no pickups while it runs
  tstd::Deadline itemSearchTimer;      // the next item search
  Edict* breakable = nullptr;          // the breakable in the way, shot at
  Edict* lastBreakable = nullptr;      // the breakable last chosen, given up on after a while
  tstd::Vec3D breakableOrigin;         // where it is
  tstd::Array<Edict*> breakableList;   // breakables given up on this round
  tstd::Deadline breakableShootTimer;  // when the bot gives up on lastBreakable
  tstd::Deadline breakableTimer;       // how long a breakable is shot at

  // ---- objectives: the bomb and hostages ----
  bool bombGuardChosen = false;      // the planted bomb's guard node was chosen this round
  bool escapingBomb = false;         // runs from the bomb
  bool knowsBombPlanted = false;     // knows where the planted bomb is, or heard it
  bool headingToBomb = false;        // a counter-terrorist on his way to the planted bomb
  bool hostageGuardChosen = false;   // a terrorist chose to guard the hostages this round
  bool runsToDefuser = false;        // a terrorist already sent to the bomb a counter-terrorist defuses
  bool defuseCrouch = false;         // defuses crouched
  tstd::Deadline defuseCrouchTimer;  // when the defusing stance is decided again
  tstd::Deadline defuseStartTimer;   // the delay before a defuse starts
  tstd::Deadline defuseTimer;        // how long a defuse under fire may take before it is given up
  tstd::Deadline bombReactionTimer;  // the next reaction to the planted bomb
  tstd::Array<Edict*> hostages;      // the hostages the bot leads
  tstd::Deadline hostagePauseTimer;  // how long the bot waits for its hostages

  // ---- team play ----
  bool isLeader = false;             // the team's leader this round
  Edict* followUser = nullptr;       // the player followed
  Edict* helpUser = nullptr;         // the player helped up by a double jump
  tstd::Stopwatch lastHelpTime;      // since the bot last went to help
  int32_t doubleJumpStartNode = -1;  // the node the double jump was asked from
  tstd::Vec3D doubleJumpOrigin;      // where the helped player stands
  float doubleJumpTime = 0.0f;       // engine time of the next jump
  bool doubleJumpReady = false;      // the bot stands in place for the jump

  // ---- blindness and grenades ----
  tstd::Deadline blindTimer;        // the flash blinds the bot while it runs
  float blindForwardSpeed = 0.0f;   // the blind bot's stagger
  float blindSideSpeed = 0.0f;      // and its side speed
  bool blindMoveSet = false;        // the stagger is chosen: the bot ducks
  int32_t blindEscapeNode = -1;     // the cover node the blind bot runs to
  tstd::Deadline flashEscapeTimer;  // the bot turns from a flashbang while it runs
  Edict* lastFlashbang = nullptr;   // the flashbang last judged
  float lastFlashbangTime = 0.0f;   // its detonation time, so it is judged once
  tstd::Vec3D flashLookAt;          // the point away from the flashbang

  // ---- buying ----
  int32_t buyState = 0;          // the next buy step
  int32_t buyFlags = 0;          // the round's buy conditions (legacy menus, pistol round, ...)
  tstd::Deadline buyTimer;       // the next buy step
  bool fastBuy = false;          // buy steps without the human pause
  bool buyingDone = false;       // the buy steps ran out
  bool donationChecked = false;  // the primary-weapon donation was considered this round
  tstd::Stopwatch lastBuyTime;   // since the last rebuy in the buy zone

  // ---- chat ----
  tstd::Stopwatch lastChatTime;           // since the bot last chatted when dead
  bool greetPending = false;              // the greeting is said at the first chance
  int32_t chatCount = 0;                  // chat lines queued, not yet said
  int32_t chatMode = 0;                   // 0 normal, 1 own chat off, 2 all chat off
  String chatText;                        // the line the bot will say
  String replyText;                       // the reply chosen for the received line
  String receivedText;                    // the last line that reached the bot
  int32_t chatSenderIndex = -1;           // its sender's client index - 1; -1 none
  int32_t replyChance = 0;                // 50..100: how readily the bot replies
  float chatReplyDelay = 0.0f;            // seconds a reply waits
  float chatReplyTime = 0.0f;             // engine time the reply may go
  tstd::Deque<ApiChatLine> apiChatQueue;  // lines of the plug-in chat interface, at most 8
  tstd::Array<String> saidLines;          // copies: a configuration reload frees the chat table
  // What the chat and chatter code last sent.
  SaidLine lastSaid;               // the last line, as it went out
  int32_t saidCount = 0;           // lines said, for the tests
  int32_t lastChatterPlayed = -1;  // the last chatter event played, for the tests
  int32_t chatterPlayedCount = 0;  // chatter events played, for the tests

  // ---- radio, chatter and the message queue ----
  tstd::Deque<int32_t> messageQueue;  // buy steps, radio and chat lines waiting to go out
  int32_t queuedRadio = -1;           // the radio or chatter event waiting; -1 none
  bool forceRadioMenu = false;        // the event goes out through the radio menu, not as chatter
  float chatterNextTime[90] = {};     // engine time each chatter event may be said again
  int32_t voicePitch = 0;             // 85..115, the chatter voice's pitch
  int32_t radioObeyPercent = 0;       // how often the bot obeys the team's radio
  int32_t pendingRadio = 0;           // the radio message to answer; 0 none
  Edict* radioSender = nullptr;       // who sent it
  int32_t voteMapIndex = 0;           // the map a dead bot votes for ("votemap %d"); 0 none

  // ---- what other server modules read or store through the plug-in's interface ----
  bool enemyReachable = false;  // read by the plug-in interface (the enemy in close-attack reach); nothing sets it
  uint8_t auxFlag = 0;          // a flag another module keeps on the bot
  tstd::Vec3D apiOrigin;        // a point another module stored; nothing reads it
  bool apiActive = true;        // the active flag as another module set it
  tstd::Vec3D apiLookAt;        // a point the bot looks at over all others; nothing sets it
  int32_t impulse = 0;          // nothing sets or reads it

  // ---- scratch of the entity searches ----
  ButtonSearch buttonSearch;      // what the door-button search keeps while the engine's entities are walked
  tstd::Deadline debugTextTimer;  // the next debug panel
};

}  // namespace bot
