// Bot: one computer-controlled player bound to one fake client (its life cycle lives in the engine binding).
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
