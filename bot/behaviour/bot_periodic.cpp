// The bot's half-second duties and its awareness of the planted bomb.
#include "behaviour/bot.h"
#include "behaviour/roster.h"
#include "console/config.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "engine/game_flags.h"
#include "engine/round_state.h"

namespace bot {

namespace {

// Makes a bot's slower decisions: its duty at the planted bomb, weapon and firing mode choices
// early in the round, following a human teammate and leaving by rotation. UpdatePeriodic drives
// them and rearms its own timer at the end. The bomb's state comes from the shared GameState,
// while knowledge of the site spreads through the team's roster entry. Longer actions are started
// as tasks, so later passes check the current task before starting another.
constexpr int32_t kWeaponHe = 4;
constexpr int32_t kWeaponKnife = 29;
// Weapon ids serve as bit positions in the owned-weapons mask, so id 4 is tested as 16.
constexpr int32_t kWeaponBitHe = 1 << kWeaponHe;

float Uniform(Bot& b) { return b.random.get_float(0.0f, 1.0f); }

// Compares the move's destination, not the bot's own position, so a walk already heading there is
// not restarted on each pass.
bool IsCurrentMoveToNear(Bot& b, const tstd::Vec3D& point, float radius) {
  const Task& t = b.GetCurrentTask();
  return t.kind == kTaskMoveTo && (b.moveToPosition - point).length_sq() <= radius * radius;
}

// The destination is set and the old path dropped before the task starts, so the move cannot
// continue along a route to somewhere else.
void StartMoveToBomb(Bot& b, const tstd::Vec3D& bomb) {
  b.moveToPosition = bomb;
  b.ClearPath();
  b.StartTask(kTaskMoveTo, 50.0f, -1, 0.0f, true);
}

}  // namespace

// Knowledge of the plant is updated after the bomb duties, so what a counter-terrorist learns in
// this pass guides them from the next one.
void Bot::UpdatePeriodic() {
  Game& g = game();
  GameState& state = GameState::instance();
  CheckSealedBomb();
  const tstd::Vec3D bomb = state.bomb_position;
  const tstd::Vec3D here = origin();

  // A counter-terrorist's duty at the planted bomb; not for one that ran from it this round, whose escape may end
  // within 1540 units and would be walked back into the blast.
  if (state.bomb_planted && team == 1 && alive && !escapingBomb && !bomb.empty()) {
    // With no living teammates or no living enemies, both the distance limit and the need to know
    // of the plant are waived.
    const bool lonely = aliveTeammates == 0 || aliveEnemies == 0;
    const int32_t task = GetCurrentTask().kind;
    if (!actionInProgress && task != kTaskEscapeFromBomb &&
        (lonely || (here - bomb).length_sq() <= 1540.0f * 1540.0f) && !IsBombHandledByTeammate(bomb)) {
      ignoredItems.clear();
      itemSearchTimer.set(0.0f);
      if (task == kTaskCamp) CompleteTask(kTaskCamp);
      // The task is read again because completing the camp may have changed it.
      if (GetCurrentTask().kind == kTaskDefuseBomb) {
        defuseStartTimer.clear();
      } else if ((here - bomb).length_sq() > 96.0f * 96.0f) {
        // Clearing the timer outside 96 units makes the wait before defusing start afresh on
        // arrival.
        defuseStartTimer.clear();
        if ((knowsBombPlanted || lonely) && !g.IsValidPlayer(enemy) && (senseFlags & kSenseSee) == 0 &&
            !IsCurrentMoveToNear(*this, bomb, 64.0f))
          StartMoveToBomb(*this, bomb);
      } else {
        // A negative time means not yet set. The first pass near the bomb draws a wait of 2 to 4
        // seconds, and a later pass starts the defusal once it is over.
        if (defuseStartTimer.time < 0.0f) defuseStartTimer.set(2.0f + 2.0f * Uniform(*this));
        else if (defuseStartTimer.passed()) StartTask(kTaskDefuseBomb, 88.0f, -1, 0.0f, true);
      }
    }
  }

  ReactToPlantedBomb();

  // Where the bomb is.
  if (!state.bomb_planted) {
    knowsBombPlanted = false;
  } else if (team == 0) {
    knowsBombPlanted = true;
  } else if (team == 1) {
    TeamState& mine = roster().teams[1];
    // One bot that hears the bomb marks the site for the team, and its teammates pick that up on
    // their own passes.
    if (!knowsBombPlanted && (mine.bombSiteKnown || !GetHeardBombOrigin().empty())) knowsBombPlanted = true;
    if (knowsBombPlanted) mine.bombSiteKnown = true;
  }

  CheckSpawnActions();
  ChatWhenDead();
  CheckBreakablesAround();
  UpdateVoiceIcons(false, false);

  if (cv("rotate_bots").value() > 0.0f && stayTimer.time >= 0.0f && stayTimer.passed() && !leavingByRotation) {
    // Set before the kick so that a further pass cannot request it twice.
    leavingByRotation = true;
    KickBot(true);
    return;
  }
  periodicTimer.set(0.5f);
}

// Team 0 first looks for an opponent at work on the bomb and moves in. Failing that, either team
// may take a guarding node near it. A bot that has an enemy or sees one is left to fight.
void Bot::ReactToPlantedBomb() {
  Game& g = game();
  GameState& state = GameState::instance();
  if ((team != 0 && team != 1) || !alive || nonHumanRole || !state.bomb_planted || (team == 1 && !knowsBombPlanted) ||
      !bombReactionTimer.passed() || g.IsValidPlayer(enemy) || (senseFlags & kSenseSee) != 0)
    return;
  const tstd::Vec3D bomb = state.bomb_position;
  if (bomb.empty()) return;

  if (team == 0) {
    ClientTable& table = ClientTable::instance();
    for (int i = 1; i < ClientTable::kSlots; ++i) {
      ClientEntry& c = table.entry(i);
      if ((c.flags & (kClientUsed | kClientAlive)) != (kClientUsed | kClientAlive) || c.entity == nullptr ||
          c.team == team || (c.origin - bomb).length_sq() > 165.0f * 165.0f)
        continue;
      bool defusing = false;
      // A bot's intent is read from its task; a human's only from the use key, held now or in the
      // previous button state.
      if ((c.flags & kClientBot) != 0) {
        Bot* other = roster().FindBot(c.entity);
        defusing = other != nullptr && other->alive &&
                   (other->GetCurrentTask().kind == kTaskDefuseBomb || other->actionInProgress);
      } else {
        defusing = ((c.entity->v.button | c.entity->v.oldbuttons) & kButtonUse) != 0;
      }
      if (!defusing) continue;
      // A move already under way is kept, but the reaction timer is still rearmed for 2 to 4
      // seconds.
      if (GetCurrentTask().kind != kTaskMoveTo) StartMoveToBomb(*this, bomb);
      bombReactionTimer.set(2.0f + 2.0f * Uniform(*this));
      return;
    }
  }

  const int32_t task = GetCurrentTask().kind;
  // Only an idle bot within 1024 units takes guard, and a counter-terrorist only while a teammate
  // handles the bomb, so covering never replaces defusing.
  if ((task != kTaskNormal && task != kTaskPause) || (origin() - bomb).length_sq() > 1024.0f * 1024.0f ||
      (team != 0 && !IsBombHandledByTeammate(bomb)))
    return;
  const int32_t n = FindDefendNode(bomb);
  if (n < 0 || IsNodeTakenByTeammate(n)) return;
  const float now = tstd::engine_time();
  // The camp's end is an absolute time 8 to 16 seconds ahead. Both tasks name the same node: the
  // walk there, then the stay.
  StartTask(kTaskCamp, 37.0f, n, now + 8.0f + 8.0f * Uniform(*this), true);
  StartTask(kTaskMoveTo, 50.0f, n, 0.0f, true);
  ChooseCampStance(n);
  bombReactionTimer.set(5.0f + 5.0f * Uniform(*this));
}

// Each pass draws its random delay anew, so bots do not act in step: the weapon choice comes 5 to
// 7.5 seconds into the round, the mode choice 3 to 4.5.
void Bot::CheckSpawnActions() {
  Game& g = game();
  if (g.IsValidPlayer(enemy)) return;
  const float sinceStart = roundStartTime.elapsed();
  if (spawnWeaponPending && buyingDone && sinceStart > 5.0f + 2.5f * Uniform(*this)) {
    if (random.get_int(1, 100) < static_cast<int32_t>(cv("spraypaints").value()) && entity != nullptr &&
        entity->v.groundentity == g.world && g.world != nullptr)
      StartTask(kTaskSpraypaint, 38.0f, -1, tstd::engine_time() + 1.0f, false);
    if (difficulty > 1 && !isReloading && (g.map_flags & 0xF) != 0) {
      if (random.get_int(0, 99) < 10 && (OwnedWeapons() & kWeaponBitHe) != 0) {
        const String& he = config().weapon_properties[kWeaponHe].name;
        if (!he.empty()) IssueCommand(he.c_str());
      } else if (ShouldUseKnife()) {
        IssueCommand("drop");
      } else if (currentWeapon != 3) {
        const String& knife = config().weapon_properties[kWeaponKnife].name;
        if (!knife.empty()) IssueCommand(knife.c_str());
      }
      spawnWeaponPending = false;
    }
    // Two rolls combine: a setting of 20 gives about a 10 percent chance, before the other
    // conditions.
    if (random.get_int(0, 99) < static_cast<int32_t>(cv("user_follow_percent").value()) &&
        !g.IsValidPlayer(followUser) && !isLeader && !hasBomb && random.get_int(0, 99) < 50)
      FindUserToFollow();
  }
  if (secondaryModePending && buyingDone && sinceStart > 3.0f + 1.5f * Uniform(*this)) {
    if (HasShield() && IsShieldRaised()) {
      SetInputFlags(kButtonAttack2, 0.0f);
    } else if (currentWeapon == 15 || currentWeapon == 17) {
      if (random.get_int(0, 99) < 50) SetInputFlags(kButtonAttack2, 0.0f);
    } else if (currentWeapon == 16 || currentWeapon == 22) {
      CheckSilencer();
    }
    // Cleared whichever branch ran, so the mode is considered once per request.
    secondaryModePending = false;
    // The next movement step carries the press the choice made, past the think that would drop it; a choice
    // to keep the mode as it is presses nothing.
    secondaryPressPending = (buttons.value() & kButtonAttack2) != 0;
  }
}

// Gathers living, visible human teammates and picks one with equal chance. Slot 0 is skipped, so
// the array cannot overflow.
void Bot::FindUserToFollow() {
  Game& g = game();
  ClientTable& table = ClientTable::instance();
  Edict* candidates[ClientTable::kSlots];
  int32_t count = 0;
  for (int i = 1; i < ClientTable::kSlots; ++i) {
    ClientEntry& c = table.entry(i);
    // Humans are told apart twice, by the table's bot flag and by the game's fake-client test, so
    // a fake client without the flag is skipped too.
    if ((c.flags & (kClientUsed | kClientAlive)) != (kClientUsed | kClientAlive) || (c.flags & kClientBot) != 0 ||
        c.entity == nullptr || c.entity == entity || c.team != team || g.IsFakeClient(c.entity))
      continue;
    if (IsVisible(g.GetEntityOrigin(c.entity))) candidates[count++] = c.entity;
  }
  // Nobody in sight: nobody to follow, and nothing to say.
  if (count == 0) return;
  followUser = candidates[tstd::RandomInstance().get_int(0, count - 1)];
  PushChatterMessage(81);
  StartTask(kTaskFollowUser, 39.0f, -1, 0.0f, true);
}

}  // namespace bot
