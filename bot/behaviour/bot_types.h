// The value types the Bot record is built of: tasks and their table rows, sense, aim and button bits, the view
// volume, the planned path and the small records of the senses, buying and chat.
#pragma once

#include <cstdint>

#include "engine/edict.h"
#include "engine/names.h"
#include "support/array.h"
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

}  // namespace bot
