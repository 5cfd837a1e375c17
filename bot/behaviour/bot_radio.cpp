// Answers to the team's radio and the bot's own chatter.
#include <algorithm>
#include <cmath>

#include "behaviour/bot.h"
#include "behaviour/roster.h"
#include "console/config.h"
#include "console/weapon_type.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "engine/game_flags.h"
#include "engine/round_state.h"
#include "graph/graph.h"

namespace bot {

namespace {
enum RadioId : int32_t {
  kCoverMe = 1,
  kYouTakePoint = 2,
  kHoldPosition = 3,
  kRegroupTeam = 4,
  kFollowMe = 5,
  kTakingFire = 6,
  kGoGoGo = 11,
  kFallback = 12,
  kStickTogether = 13,
  kGetInPosition = 14,
  kStormTheFront = 15,
  kReportTeam = 16,
  kAffirmative = 21,
  kEnemySpotted = 22,
  kNeedBackup = 23,
  kSectorClear = 24,
  kReportingIn = 26,
  kShesGonnaBlow = 27,
  kNegative = 28,
  kSpotTheBomber = 34,
  kGotBlinded = 37,
  kGoingToPlantBomb = 38,
  kRescuingHostages = 39,
  kGoingToCamp = 40,
  kGuardingPlantedC4 = 43,
  kCamp = 44,
  kPlantingC4 = 45,
  kDefusingC4 = 46,
  kInCombat = 47,
  kSeeksEnemy = 48,
  kNothing = 49,
  kScaredEmotion = 53,
  kHeardEnemy = 54,
  kSpottedOneEnemy = 55,
  kSpottedTwoEnemies = 56,
  kSpottedThreeEnemies = 57,
  kTooManyEnemies = 58,
  kSniperWarning = 59,
  kVipSpotted = 61,
  kGuardingEscapeZone = 62,
  kGuardingVipSafety = 63,
  kGoingToGuardEscapeZone = 64,
  kGoingToGuardRescueZone = 65,
  kGoingToGuardVipSafety = 66,
  kOnMyWay = 80,
  kPinnedDown = 82,
  kGottaFindTheBomb = 83,
  kYouHeardTheMan = 84,
  kNewRound = 86,
};
constexpr int32_t kBombBit = 1 << 6;
constexpr int32_t kKnifeId = 29;
constexpr uint32_t kBombSearchRequest = 4;  // the roster's round-event bit: a CT should call for the bomb search
constexpr float kSectorReach = 1024.0f;

// Between two counter-terrorist sector reports the team takes half a second; one timer for the whole server.
tstd::Deadline& SectorReportDeadline() {
  static tstd::Deadline deadline;
  return deadline;
}

tstd::Vec3D Origin(const Edict* e) { return tstd::Vec3D(e->v.origin[0], e->v.origin[1], e->v.origin[2]); }

// The nearest goal node to the point not yet searched; -1 for none.
int32_t NearestUnsearchedGoal(const Graph& gr, const tstd::Vec3D& point) {
  int32_t goal = -1;
  float best = 0.0f;
  for (int32_t i = 0; i < gr.node_count(); ++i) {
    if ((gr.node(i).flags & Goal) == 0 || gr.IsSearchedGoal(i)) continue;
    const float d = (gr.node(i).origin - point).length_sq();
    if (goal < 0 || d < best) {
      goal = i;
      best = d;
    }
  }
  return goal;
}

}  // namespace

// What every radio answer reads: the message, its sender and the bot's view of him, taken once per answer.
struct RadioCall {
  Bot& bot;
  int32_t message;
  Edict* sender;
  int32_t top;  // the bot's task when the message arrived
  int32_t radioMode;
  bool chatter;  // radio_mode 2: answers are chatter
  tstd::Vec3D here;
  tstd::Vec3D from;  // the sender's origin
  float d2;          // squared distance to the sender
  bool seesSender;
  float now;

  bool obeys() const { return bot.random.get_int(0, 99) < bot.radioObeyPercent; }
  // Some refusals are said, as often as the bot obeys.
  void refuse() const {
    if (obeys()) bot.PushChatterMessage(kNegative);
  }
  void endPauseOrCamp() const {
    const int32_t kind = bot.GetCurrentTask().kind;
    if (kind == kTaskPause || kind == kTaskCamp) bot.CompleteTask(kind);
  }
  // A point 1024..2048 units ahead of where the sender looks.
  tstd::Vec3D ahead() const {
    const tstd::Vec3D view(sender->v.v_angle[0], sender->v.v_angle[1], sender->v.v_angle[2]);
    return from + view.forward() * (1024.0f + bot.random.get_float(0.0f, 1.0f) * 1024.0f);
  }
  // Fallback, GetInPosition and StormTheFront are for bots near the sender, or that see him with no enemy.
  bool farAway() const { return !(!game().IsValidEntity(bot.enemy) && seesSender) && d2 >= 1048576.0f; }
  // Fallback and get-in-position: the pause ends, nobody is followed, and the bot plans again expecting the enemy.
  void holdGround() const {
    if (top == kTaskPause) bot.CompleteTask(top);
    bot.followUser = nullptr;
    bot.enemySeenTime.start();
    expectEnemyNearSender();
    bot.ClearPath();
  }
  // With no last enemy position the bot expects the living enemy nearest to the sender.
  void expectEnemyNearSender() const {
    if (!bot.lastEnemyOrigin.empty()) return;
    ClientTable& clients = ClientTable::instance();
    float best = 0.0f;
    for (int i = 1; i < ClientTable::kSlots; ++i) {
      const ClientEntry& c = clients.entry(i);
      if (c.entity == nullptr || (c.flags & kClientUsed) == 0 || (c.flags & kClientAlive) == 0 || c.team == bot.team)
        continue;
      const float e2 = (c.origin - from).length_sq();
      if (bot.lastEnemyOrigin.empty() || e2 < best) {
        best = e2;
        bot.lastEnemy = c.entity;
        bot.lastEnemyOrigin = c.origin;
      }
    }
  }
};

namespace {

// One row per radio message a bot answers; the others go unanswered.
struct RadioRow {
  int32_t message;
  void (Bot::*answer)(const RadioCall&);
};

constexpr RadioRow kRadioTable[] = {
    {kCoverMe, &Bot::AnswerFollowMe},
    {kYouTakePoint, &Bot::AnswerYouTakePoint},
    {kHoldPosition, &Bot::AnswerHoldPosition},
    {kRegroupTeam, &Bot::AnswerRegroupTeam},
    {kFollowMe, &Bot::AnswerFollowMe},
    {kTakingFire, &Bot::AnswerTakingFire},
    {kGoGoGo, &Bot::AnswerGoGoGo},
    {kFallback, &Bot::AnswerFallback},
    {kStickTogether, &Bot::AnswerFollowMe},
    {kGetInPosition, &Bot::AnswerGetInPosition},
    {kStormTheFront, &Bot::AnswerStormTheFront},
    {kReportTeam, &Bot::AnswerReportTeam},
    {kEnemySpotted, &Bot::AnswerEnemySpotted},
    {kNeedBackup, &Bot::AnswerEnemySpotted},
    {kSectorClear, &Bot::AnswerSectorClear},
    {kShesGonnaBlow, &Bot::AnswerShesGonnaBlow},
    {kGoingToPlantBomb, &Bot::AnswerFollowMe},
    {kScaredEmotion, &Bot::AnswerEnemySpotted},
    {kSpottedOneEnemy, &Bot::AnswerEnemySpotted},
    {kSpottedTwoEnemies, &Bot::AnswerEnemySpotted},
    {kSpottedThreeEnemies, &Bot::AnswerEnemySpotted},
    {kTooManyEnemies, &Bot::AnswerEnemySpotted},
    {kPinnedDown, &Bot::AnswerEnemySpotted},
    {kNewRound, &Bot::AnswerNewRound},
};

}  // namespace

void Bot::RespondToRadio() {
  const int32_t message = pendingRadio;
  pendingRadio = 0;
  Edict* sender = radioSender;
  // The sender may have left before the answer.
  if (!game().IsValidEntity(sender) || entityVars == nullptr) return;
  const int32_t top = GetCurrentTask().kind;
  if (message != kReportTeam &&
      (top == kTaskPlantBomb || top == kTaskDefuseBomb || hasHostages || hasBomb || nonHumanRole))
    return;
  static ConVar& radioMode = cv("radio_mode");
  const int32_t mode = radioMode.int_value();
  const tstd::Vec3D here = origin();
  const tstd::Vec3D from = Origin(sender);
  const float d2 = (from - here).length_sq();
  const bool seesSender = IsVisible(from);
  const RadioCall call{*this, message, sender, top, mode, mode == 2, here, from, d2, seesSender, tstd::engine_time()};
  for (const RadioRow& row : kRadioTable)
    if (row.message == message) {
      (this->*row.answer)(call);
      return;
    }
}

// Cover me, follow me, stick together and the bomb carrier's plant call: the bot follows the sender while he may
// have more followers, and sends the surplus back.
void Bot::AnswerFollowMe(const RadioCall& call) {
  static ConVar& maxFollowers = cv("user_max_followers");
  Game& g = game();
  Edict* sender = call.sender;
  if (!call.seesSender && call.message != kStickTogether) return;
  if (!g.IsValidEntity(followUser) && !g.IsValidEntity(enemy) && call.obeys()) {
    int32_t followers = 0;
    for (int i = 1; i <= 32; ++i)
      if (Bot* b = roster().FindBotByIndex(i); b != nullptr && b->alive && b->followUser == sender) ++followers;
    const int32_t limit = (sender->v.weapons & kBombBit) != 0 ? 1 : maxFollowers.int_value();
    if (followers < limit) {
      PushChatterMessage(kAffirmative);
      followUser = sender;
      call.endPauseOrCamp();
      StartTask(kTaskFollowUser, 39.0f, -1, 0.0f, true);
      return;
    }
    if (followers > limit) {
      for (int i = 1; i <= 32 && followers > limit; ++i) {
        Bot* b = roster().FindBotByIndex(i);
        if (b == nullptr || !b->alive || b->followUser != sender) continue;
        b->followUser = nullptr;
        --followers;
      }
      return;
    }
  }
  if (call.message == kGoingToPlantBomb) return;
  call.refuse();
}

void Bot::AnswerYouTakePoint(const RadioCall& call) {
  if (call.seesSender && isLeader) PushChatterMessage(kAffirmative);
}

void Bot::AnswerHoldPosition(const RadioCall& call) {
  if (followUser != call.sender) {
    call.refuse();
    return;
  }
  followUser = nullptr;
  preferCrouch = false;
  PushChatterMessage(kAffirmative);
  // The follow task above would drop the pause, which does not resume, from the stack.
  CompleteTask(kTaskFollowUser);
  StartTask(kTaskPause, 36.0f, -1, call.now + 30.0f + random.get_float(0.0f, 1.0f) * 30.0f, false);
}

void Bot::AnswerTakingFire(const RadioCall& call) {
  Game& g = game();
  if (g.IsValidEntity(followUser)) return;
  if (!g.IsValidEntity(enemy) && enemySeenTime.elapsed() > 4.0f) {
    fear = std::max(0.0f, fear - 0.2f);
    if (call.obeys() && call.chatter) PushChatterMessage(kOnMyWay);
    HelpTeammate();
    return;
  }
  call.refuse();
}

void Bot::AnswerGoGoGo(const RadioCall& call) {
  Game& g = game();
  if (call.sender == followUser) {
    if (call.obeys() && call.chatter) PushChatterMessage(kAffirmative);
    followUser = nullptr;
    fear = std::max(0.0f, fear - 0.2f);
    return;
  }
  if ((!g.IsValidEntity(enemy) && call.seesSender) || call.d2 < 4194304.0f) {
    if (call.top == kTaskPause || call.top == kTaskCamp) {
      fear = std::max(0.0f, fear - 0.2f);
      PushChatterMessage(kAffirmative);
      CompleteTask(call.top);
      followUser = nullptr;
      moveToPosition = call.ahead();
      ClearPath();
      StartTask(kTaskMoveTo, 50.0f, -1, 0.0f, true);
    }
    return;
  }
  if (g.IsValidEntity(helpUser)) {
    PushChatterMessage(kAffirmative);
    ResetNavigation();
    return;
  }
  call.refuse();
}

void Bot::AnswerFallback(const RadioCall& call) {
  if (call.farAway()) return;
  fear = std::min(1.0f, fear + 0.5f);
  aggression = std::max(0.0f, aggression - 0.5f);
  if (call.top == kTaskCamp) {
    GetCurrentTask().time += 10.0f + random.get_float(0.0f, 1.0f) * 5.0f;
    return;
  }
  call.holdGround();
}

void Bot::AnswerGetInPosition(const RadioCall& call) {
  if (nonHumanRole || call.farAway()) return;
  PushChatterMessage(kAffirmative);
  const float now = call.now;
  if (call.top == kTaskCamp) {
    GetCurrentTask().time = now + 30.0f + random.get_float(0.0f, 1.0f) * 30.0f;
    return;
  }
  call.holdGround();
  const int32_t node = FindDefendNode(call.from);
  StartTask(kTaskCamp, 37.0f, -1, now + 30.0f + random.get_float(0.0f, 1.0f) * 30.0f, true);
  StartTask(kTaskMoveTo, 50.0f, node, now + random.get_float(30.0f, 60.0f), true);
  ChooseCampStance(node);
}

void Bot::AnswerStormTheFront(const RadioCall& call) {
  if (call.farAway() || !call.obeys()) return;
  PushChatterMessage(kAffirmative);
  call.endPauseOrCamp();
  followUser = nullptr;
  moveToPosition = call.ahead();
  ClearPath();
  StartTask(kTaskMoveTo, 50.0f, -1, 0.0f, true);
  fear = std::max(0.0f, fear - 0.3f);
  aggression = std::min(1.0f, aggression + 0.3f);
}

// The request for reports: the bot says what it does, by its task.
void Bot::AnswerReportTeam(const RadioCall& call) {
  int32_t answer = 0;
  switch (call.top) {
    case kTaskMoveTo:
      if (random.get_int(0, 99) <= 1) answer = kGoingToCamp;
      break;
    case kTaskCamp:
      if (call.obeys()) {
        if (GameState::instance().bomb_planted && team == 0) answer = kGuardingPlantedC4;
        else if (team == 1 && inEscapeZone) answer = kGuardingEscapeZone;
        else if (team == 0 && inVipSafety) answer = kGuardingVipSafety;
        else answer = kCamp;
      }
      break;
    case kTaskPlantBomb: answer = kPlantingC4; break;
    case kTaskDefuseBomb: answer = kDefusingC4; break;
    case kTaskAttack: answer = CombatReport(call); break;
    case kTaskSeekCover:
    case kTaskHide: answer = kSeeksEnemy; break;
    case kTaskNormal: answer = GoalReport(call); break;
    default:
      if (call.obeys()) answer = kNothing;
  }
  if (answer != 0) PushChatterMessage(answer);
}

// A fighting bot reports the enemies near it, or only that it fights.
int32_t Bot::CombatReport(const RadioCall& call) {
  if (random.get_int(0, 99) <= 49) return kInCombat;
  if (call.chatter) {
    const int32_t c = CountEnemiesNear(call.here, 384.0f);
    return c == 1 ? kSpottedOneEnemy : c == 2 ? kSpottedTwoEnemies : c == 3 ? kSpottedThreeEnemies : kTooManyEnemies;
  }
  return call.radioMode == 1 ? kEnemySpotted : 0;
}

// A bot on its way reports its goal, or an enemy it hears when the team has been quiet.
int32_t Bot::GoalReport(const RadioCall& call) {
  const Task& t = GetCurrentTask();
  const Graph& gr = graph();
  // Without a goal node, or when the goal goes unsaid, a second roll may still report in.
  if (!gr.in_range(t.data) || !call.obeys()) return call.obeys() ? kReportingIn : 0;
  const uint32_t flags = gr.node(t.data).flags;
  if ((flags & Goal) != 0) return hasBomb ? kGoingToPlantBomb : kNothing;
  if (hasHostages) return kRescuingHostages;
  if ((flags & Camp) != 0 && call.obeys()) return kGoingToCamp;
  if ((senseFlags & kSenseHear) == 0 || (team != 0 && team != 1)) return 0;
  TeamState& ts = roster().teams[team];
  if (call.now - ts.lastHeardMessageTime > 5.0f && call.now - ts.lastMessageTime > 6.0f) {
    ts.lastHeardMessageTime = ts.lastMessageTime = call.now;
    return kHeardEnemy;
  }
  return 0;
}

// Calls for help: the bot comes when it has seen no enemy for 4 s.
void Bot::AnswerEnemySpotted(const RadioCall& call) {
  const bool obey = call.obeys();
  if (obey && enemySeenTime.elapsed() > 4.0f) {
    fear = std::max(0.0f, fear - 0.1f);
    if (call.chatter) PushChatterMessage(kOnMyWay);
    else if (call.message == kNeedBackup) PushChatterMessage(kAffirmative);
    HelpTeammate();
  } else if (call.message == kNeedBackup && obey) {
    PushChatterMessage(kNegative);
  }
}

void Bot::AnswerShesGonnaBlow(const RadioCall& call) {
  if (game().IsValidEntity(enemy) || call.d2 >= 2048.0f * 2048.0f) {
    call.refuse();
    return;
  }
  if (team == 0 && GameState::instance().bomb_planted) {
    PushChatterMessage(kAffirmative);
    if (call.top == kTaskCamp) CompleteTask(call.top);
    followUser = nullptr;
    StartTask(kTaskEscapeFromBomb, 100.0f, -1, 0.0f, true);
    return;
  }
  call.refuse();
}

void Bot::AnswerNewRound(const RadioCall&) { PushChatterMessage(kYouHeardTheMan); }

void Bot::AnswerRegroupTeam(const RadioCall& call) {
  const GameState& state = GameState::instance();
  if (team != 1 || currentWeaponType == kWeaponMelee || aliveEnemies > 0 || !state.bomb_planted ||
      call.top == kTaskDefuseBomb)
    return;
  // Nobody left to fight: run to the bomb with the knife out.
  const String& knife = config().weapon_properties[kKnifeId].name;
  IssueCommand(knife.empty() ? "weapon_knife" : knife.c_str());
  ClearPath();
  moveToPosition = state.bomb_position;
  StartTask(kTaskMoveTo, 50.0f, -1, 0.0f, true);
  PushChatterMessage(kAffirmative);
}

// A counter-terrorist bot's "sector clear" with the bomb down: the goals near the sender's position count as
// searched, and a bot heading for one of them looks elsewhere.
void Bot::AnswerSectorClear(const RadioCall& call) {
  tstd::Deadline& deadline = SectorReportDeadline();
  // Set on an earlier level, whose clock ran further: no longer holds.
  if (deadline.time - call.now > 0.5f) deadline.clear();
  if (!GameState::instance().bomb_planted || team != 1 || !game().IsFakeClient(call.sender) ||
      BotRoster::TeamOf(call.sender) != 1 || !deadline.passed())
    return;
  Graph& gr = graph();
  const int32_t goal = NearestUnsearchedGoal(gr, call.from);
  if (goal >= 0) {
    const tstd::Vec3D at = gr.node(goal).origin;
    Task& task = GetCurrentTask();
    // A bot on its way to the site the sender cleared looks elsewhere.
    if (task.kind == kTaskNormal && gr.in_range(task.data) &&
        (task.data == goal || (gr.node(task.data).origin - at).length_sq() <= kSectorReach * kSectorReach)) {
      task.data = -1;
      PushChatterMessage(kAffirmative);
    }
    for (int32_t i = 0; i < gr.node_count(); ++i)
      if ((gr.node(i).flags & Goal) != 0 && !gr.IsSearchedGoal(i) &&
          (gr.node(i).origin - at).length_sq() <= kSectorReach * kSectorReach)
        gr.searchedGoals.push(i);
  }
  deadline.set(0.5f);
}

void Bot::HelpTeammate() {
  Game& g = game();
  if (GetCurrentTask().kind == kTaskMoveTo || lastHelpTime.elapsed() < 15.0f) return;
  Edict* sender = radioSender;
  if (!g.IsValidEntity(sender) || sender->v.deadflag != 0 || sender->v.health <= 0.0f ||
      sender->v.movetype == kMoveNoClip || hasBomb)
    return;
  if (g.IsFakeClient(sender) && !(random.get_int(0, 99) < radioObeyPercent && personality == kPersonalityNormal))
    return;
  const int32_t top = GetCurrentTask().kind;
  if (top == kTaskPause || top == kTaskCamp) CompleteTask(top);
  lastHelpTime.start();
  moveToPosition = Origin(sender);
  ClearPath();
  StartTask(kTaskMoveTo, 50.0f, -1, 0.0f, true);
}

void Bot::ReportEnemyCount() {
  // Counted for the enemy search's check of how often it reports.
  ++enemyCountReports;
  const int32_t c = CountEnemiesNear(origin(), 1024.0f);
  const int32_t id = c == 1   ? kSpottedOneEnemy
                     : c == 2 ? kSpottedTwoEnemies
                     : c == 3 ? kSpottedThreeEnemies
                              : kTooManyEnemies;
  // The team just said the same: once is enough.
  if (roster().IsRecentTeamMessage(team, id, 3.0f)) {
    queuedRadio = -1;
    return;
  }
  PushChatterMessage(id);
}

void Bot::ChatterOnSight() {
  static ConVar& radioMode = cv("radio_mode");
  if (radioMode.int_value() != 2) return;
  Game& g = game();
  BotRoster& r = roster();
  if ((senseFlags & kSenseSee) != 0 && g.IsValidEntity(enemy)) {
    const int32_t mates = CountTeammatesNear(origin(), 512.0f);
    if (mates == 0) {
      const uint32_t bits = static_cast<uint32_t>(enemy->v.weapons);
      const bool sniper = (bits & ((1u << 3) | (1u << 13) | (1u << 18) | (1u << 24))) != 0;
      int32_t id = 0;
      if ((bits & kBombBit) != 0) id = kSpotTheBomber;
      else if (team == 1 && g.IsPlayerVip(enemy)) id = kVipSpotted;
      else if (BotRoster::TeamOf(enemy) != team && SeesSeveralEnemiesNear(Origin(enemy), 768.0f)) id = kScaredEmotion;
      else if (sniper) id = kSniperWarning;
      const int32_t category = id == kSpotTheBomber || id == kSniperWarning ? 2 : 1;
      if (id != 0 && !r.IsRecentTeamMessage(team, id, 4.0f) &&
          random.get_int(0, 99) < 30 + static_cast<int32_t>(std::floor(cooperation * 60.0f)) &&
          r.AllowTeamMessage(team, 1.2f, category, radioMode.int_value()))
        PushChatterMessage(id);
    }
    if (!tasks.empty() && GetCurrentTask().kind == kTaskCamp && HasShield() && IsShieldRaised() && mates > 1)
      PushChatterMessage(kPinnedDown);
  }
  const GameState& state = GameState::instance();
  if ((r.roundEventFlags & kBombSearchRequest) != 0 && state.bomb_planted && team == 1 && knowsBombPlanted) {
    TeamState& ct = r.teams[1];
    ct.lastMessageTime = ct.lastAllowedTime = tstd::engine_time();
    PushChatterMessage(kGottaFindTheBomb);
    ct.chatterFlag = true;
    r.roundEventFlags &= ~kBombSearchRequest;
  }
}

void Bot::ChatterOnTask(int32_t kind) {
  const float now = tstd::engine_time();
  if ((senseFlags & kSenseSee) != 0 || aimOnTarget || (damageTime > 0.0f && now - damageTime < 1.5f)) return;
  const int32_t b = 55 + static_cast<int32_t>(std::floor(cooperation * 35.0f));
  if (kind == kTaskBlind || kind == kTaskPlantBomb) {
    if (random.get_int(0, 99) < b) PushChatterMessage(kind == kTaskBlind ? kGotBlinded : kPlantingC4);
    return;
  }
  if (kind != kTaskCamp || (team != 0 && team != 1)) return;
  TeamState& ts = roster().teams[team];
  auto quiet = [&] { return now - ts.lastCampMessageTime > 2.0f && now - ts.lastMessageTime > 1.5f; };
  const bool guardZone = (team == 1 && inEscapeZone) || (team == 0 && (inRescueZone || inVipSafety));
  if (guardZone && random.get_int(0, 99) < b && quiet()) {
    ts.lastCampMessageTime = ts.lastMessageTime = now;
    PushChatterMessage(team == 1      ? kGoingToGuardEscapeZone
                       : inRescueZone ? kGoingToGuardRescueZone
                                      : kGoingToGuardVipSafety);
    return;
  }
  if (random.get_int(0, 99) > 24) return;
  if ((game().map_flags & MapBomb) != 0 && GameState::instance().bomb_planted) {
    PushChatterMessage(kGuardingPlantedC4);
    return;
  }
  if (random.get_int(0, 99) < radioObeyPercent && quiet()) {
    ts.lastCampMessageTime = ts.lastMessageTime = now;
    PushChatterMessage(kGoingToCamp);
  }
}

}  // namespace bot
