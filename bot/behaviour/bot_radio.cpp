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
}  // namespace

void Bot::RespondToRadio() {
  const int32_t message = pendingRadio;
  pendingRadio = 0;
  Game& g = game();
  Edict* sender = radioSender;
  // The sender may have left before the answer.
  if (!g.IsValidEntity(sender) || entityVars == nullptr) return;
  const int32_t top = GetCurrentTask().kind;
  if (message != kReportTeam &&
      (top == kTaskPlantBomb || top == kTaskDefuseBomb || hasHostages || hasBomb || nonHumanRole))
    return;
  static ConVar& radioMode = cv("radio_mode");
  static ConVar& maxFollowers = cv("user_max_followers");
  const bool chatter = radioMode.int_value() == 2;
  auto obeys = [this] { return random.get_int(0, 99) < radioObeyPercent; };
  auto negativeRoll = [&] {
    if (obeys()) PushChatterMessage(kNegative);
  };
  const tstd::Vec3D here = origin();
  const tstd::Vec3D from = Origin(sender);
  const float d2 = (from - here).length_sq();
  const bool seesSender = IsVisible(from);
  const float now = tstd::engine_time();
  auto endPauseOrCamp = [this] {
    const int32_t kind = GetCurrentTask().kind;
    if (kind == kTaskPause || kind == kTaskCamp) CompleteTask(kind);
  };
  auto ahead = [&] {
    const tstd::Vec3D view(sender->v.v_angle[0], sender->v.v_angle[1], sender->v.v_angle[2]);
    return from + view.forward() * (1024.0f + random.get_float(0.0f, 1.0f) * 1024.0f);
  };
  // Fallback, GetInPosition and StormTheFront are for bots near the sender, or that see him with no enemy.
  auto farAway = [&] { return !(!g.IsValidEntity(enemy) && seesSender) && d2 >= 1048576.0f; };
  // With no last enemy position the bot expects the living enemy nearest to the sender.
  auto expectEnemyNearSender = [&] {
    if (!lastEnemyOrigin.empty()) return;
    ClientTable& clients = ClientTable::instance();
    float best = 0.0f;
    for (int i = 1; i < ClientTable::kSlots; ++i) {
      const ClientEntry& c = clients.entry(i);
      if (c.entity == nullptr || (c.flags & kClientUsed) == 0 || (c.flags & kClientAlive) == 0 || c.team == team)
        continue;
      const float e2 = (c.origin - from).length_sq();
      if (lastEnemyOrigin.empty() || e2 < best) {
        best = e2;
        lastEnemy = c.entity;
        lastEnemyOrigin = c.origin;
      }
    }
  };

  switch (message) {
    case kCoverMe:
    case kFollowMe:
    case kStickTogether:
    case kGoingToPlantBomb: {
      if (!seesSender && message != kStickTogether) return;
      if (!g.IsValidEntity(followUser) && !g.IsValidEntity(enemy) && obeys()) {
        int32_t followers = 0;
        for (int i = 1; i <= 32; ++i)
          if (Bot* b = roster().FindBotByIndex(i); b != nullptr && b->alive && b->followUser == sender) ++followers;
        const int32_t limit = (sender->v.weapons & kBombBit) != 0 ? 1 : maxFollowers.int_value();
        if (followers < limit) {
          PushChatterMessage(kAffirmative);
          followUser = sender;
          endPauseOrCamp();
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
      if (message == kGoingToPlantBomb) return;
      break;
    }
    case kYouTakePoint:
      if (seesSender && isLeader) PushChatterMessage(kAffirmative);
      return;
    case kHoldPosition:
      if (followUser == sender) {
        followUser = nullptr;
        preferCrouch = false;
        PushChatterMessage(kAffirmative);
        // The follow task above would drop the pause, which does not resume, from the stack.
        CompleteTask(kTaskFollowUser);
        StartTask(kTaskPause, 36.0f, -1, now + 30.0f + random.get_float(0.0f, 1.0f) * 30.0f, false);
        return;
      }
      break;
    case kTakingFire:
      if (g.IsValidEntity(followUser)) return;
      if (!g.IsValidEntity(enemy) && enemySeenTime.elapsed() > 4.0f) {
        fear = std::max(0.0f, fear - 0.2f);
        if (obeys() && chatter) PushChatterMessage(kOnMyWay);
        HelpTeammate();
        return;
      }
      negativeRoll();
      return;
    case kGoGoGo:
      if (sender == followUser) {
        if (obeys() && chatter) PushChatterMessage(kAffirmative);
        followUser = nullptr;
        fear = std::max(0.0f, fear - 0.2f);
        return;
      }
      if ((!g.IsValidEntity(enemy) && seesSender) || d2 < 4194304.0f) {
        if (top == kTaskPause || top == kTaskCamp) {
          fear = std::max(0.0f, fear - 0.2f);
          PushChatterMessage(kAffirmative);
          CompleteTask(top);
          followUser = nullptr;
          moveToPosition = ahead();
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
      negativeRoll();
      return;
    case kFallback:
      if (farAway()) return;
      fear = std::min(1.0f, fear + 0.5f);
      aggression = std::max(0.0f, aggression - 0.5f);
      if (top == kTaskCamp) {
        GetCurrentTask().time += 10.0f + random.get_float(0.0f, 1.0f) * 5.0f;
        return;
      }
      if (top == kTaskPause) CompleteTask(top);
      followUser = nullptr;
      enemySeenTime.start();
      expectEnemyNearSender();
      ClearPath();
      return;
    case kGetInPosition:
      if (nonHumanRole || farAway()) return;
      PushChatterMessage(kAffirmative);
      if (top == kTaskCamp) {
        GetCurrentTask().time = now + 30.0f + random.get_float(0.0f, 1.0f) * 30.0f;
        return;
      }
      if (top == kTaskPause) CompleteTask(top);
      followUser = nullptr;
      enemySeenTime.start();
      expectEnemyNearSender();
      ClearPath();
      {
        const int32_t node = FindDefendNode(from);
        StartTask(kTaskCamp, 37.0f, -1, now + 30.0f + random.get_float(0.0f, 1.0f) * 30.0f, true);
        StartTask(kTaskMoveTo, 50.0f, node, now + random.get_float(30.0f, 60.0f), true);
        ChooseCampStance(node);
      }
      return;
    case kStormTheFront:
      if (farAway()) return;
      if (obeys()) {
        PushChatterMessage(kAffirmative);
        endPauseOrCamp();
        followUser = nullptr;
        moveToPosition = ahead();
        ClearPath();
        StartTask(kTaskMoveTo, 50.0f, -1, 0.0f, true);
        fear = std::max(0.0f, fear - 0.3f);
        aggression = std::min(1.0f, aggression + 0.3f);
      }
      return;
    case kReportTeam: {
      const GameState& state = GameState::instance();
      int32_t answer = 0;
      switch (top) {
        case kTaskMoveTo:
          if (random.get_int(0, 99) <= 1) answer = kGoingToCamp;
          break;
        case kTaskCamp:
          if (obeys()) {
            if (state.bomb_planted && team == 0) answer = kGuardingPlantedC4;
            else if (team == 1 && inEscapeZone) answer = kGuardingEscapeZone;
            else if (team == 0 && inVipSafety) answer = kGuardingVipSafety;
            else answer = kCamp;
          }
          break;
        case kTaskPlantBomb: answer = kPlantingC4; break;
        case kTaskDefuseBomb: answer = kDefusingC4; break;
        case kTaskAttack:
          if (random.get_int(0, 99) > 49) {
            if (chatter) {
              const int32_t c = CountEnemiesNear(here, 384.0f);
              answer = c == 1   ? kSpottedOneEnemy
                       : c == 2 ? kSpottedTwoEnemies
                       : c == 3 ? kSpottedThreeEnemies
                                : kTooManyEnemies;
            } else if (radioMode.int_value() == 1) {
              answer = kEnemySpotted;
            }
          } else {
            answer = kInCombat;
          }
          break;
        case kTaskSeekCover:
        case kTaskHide: answer = kSeeksEnemy; break;
        case kTaskNormal: {
          const Task& t = GetCurrentTask();
          const Graph& gr = graph();
          if (gr.in_range(t.data) && obeys()) {
            const uint32_t flags = gr.node(t.data).flags;
            if ((flags & Goal) != 0) answer = hasBomb ? kGoingToPlantBomb : kNothing;
            else if (hasHostages) answer = kRescuingHostages;
            else if ((flags & Camp) != 0 && obeys()) answer = kGoingToCamp;
            else if ((senseFlags & kSenseHear) != 0 && (team == 0 || team == 1)) {
              TeamState& ts = roster().teams[team];
              if (now - ts.lastHeardMessageTime > 5.0f && now - ts.lastMessageTime > 6.0f) {
                ts.lastHeardMessageTime = ts.lastMessageTime = now;
                answer = kHeardEnemy;
              }
            }
          } else if (obeys()) {
            answer = kReportingIn;
          }
          break;
        }
        default:
          if (obeys()) answer = kNothing;
      }
      if (answer != 0) PushChatterMessage(answer);
      return;
    }
    case kEnemySpotted:
    case kNeedBackup:
    case kScaredEmotion:
    case kSpottedOneEnemy:
    case kSpottedTwoEnemies:
    case kSpottedThreeEnemies:
    case kTooManyEnemies:
    case kPinnedDown: {
      const bool obey = obeys();
      if (obey && enemySeenTime.elapsed() > 4.0f) {
        fear = std::max(0.0f, fear - 0.1f);
        if (chatter) PushChatterMessage(kOnMyWay);
        else if (message == kNeedBackup) PushChatterMessage(kAffirmative);
        HelpTeammate();
      } else if (message == kNeedBackup && obey) {
        PushChatterMessage(kNegative);
      }
      return;
    }
    case kShesGonnaBlow:
      if (g.IsValidEntity(enemy) || d2 >= 2048.0f * 2048.0f) {
        negativeRoll();
        return;
      }
      if (team == 0 && GameState::instance().bomb_planted) {
        PushChatterMessage(kAffirmative);
        if (top == kTaskCamp) CompleteTask(top);
        followUser = nullptr;
        StartTask(kTaskEscapeFromBomb, 100.0f, -1, 0.0f, true);
        return;
      }
      negativeRoll();
      return;
    case kNewRound: PushChatterMessage(kYouHeardTheMan); return;
    case kRegroupTeam: {
      const GameState& state = GameState::instance();
      if (team != 1 || currentWeaponType == kWeaponMelee || aliveEnemies > 0 || !state.bomb_planted ||
          top == kTaskDefuseBomb)
        return;
      // Nobody left to fight: run to the bomb with the knife out.
      const String& knife = config().weapon_properties[kKnifeId].name;
      IssueCommand(knife.empty() ? "weapon_knife" : knife.c_str());
      ClearPath();
      moveToPosition = state.bomb_position;
      StartTask(kTaskMoveTo, 50.0f, -1, 0.0f, true);
      PushChatterMessage(kAffirmative);
      return;
    }
    case kSectorClear: {
      tstd::Deadline& deadline = SectorReportDeadline();
      // Set on an earlier level, whose clock ran further: no longer holds.
      if (deadline.time - now > 0.5f) deadline.clear();
      if (!GameState::instance().bomb_planted || team != 1 || !g.IsFakeClient(sender) ||
          BotRoster::TeamOf(sender) != 1 || !deadline.passed())
        return;
      Graph& gr = graph();
      int32_t goal = -1;
      float best = 0.0f;
      for (int32_t i = 0; i < gr.node_count(); ++i) {
        if ((gr.node(i).flags & Goal) == 0 || gr.IsSearchedGoal(i)) continue;
        const float d = (gr.node(i).origin - from).length_sq();
        if (goal < 0 || d < best) {
          goal = i;
          best = d;
        }
      }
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
      return;
    }
    default: return;
  }
  negativeRoll();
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
