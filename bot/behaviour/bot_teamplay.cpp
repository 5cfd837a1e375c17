// Team play: helping and arming teammates, the bomb and hostages, the walking speed and goals from outside.
#include <cstring>

#include "behaviour/bot.h"
#include "behaviour/roster.h"
#include "console/config.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "engine/game_flags.h"
#include "engine/game_link.h"
#include "engine/round_state.h"
#include "engine/trace_cache.h"
#include "graph/graph.h"
#include "graph/path_planner.h"
#include "graph/practice.h"
#include "support/format.h"

namespace bot {

namespace {
// Lets a bot act for its team: it hands over the bomb or a weapon, answers a call for help, keeps
// track of hostages, finds a point to watch, and picks a stance and a walking speed. The methods
// work on the bot's own fields and steer it through tasks, commands and timers that the think
// cycle acts on later. Update sets hasHostages from HasHostages and then calls CheckHostagePause,
// which reads that field, so this order matters. Distances are compared as squares, which spares
// the square root.
constexpr int32_t kPrimaryWeapons = 0x59FCF1A8;  // weapon bits of the primary weapons
constexpr float kDropReach = 450.0f;
constexpr float kBombGiftReach = 1024.0f;
constexpr int32_t kBombId = 6;

tstd::Vec3D V(const float (&v)[3]) { return tstd::Vec3D(v[0], v[1], v[2]); }

// The pointer for a listed name leads into the config's own string, so use it at once and do not
// keep it.
const char* BombClassName() {
  // The bomb's class name from the game's weapon list; the usual one before the list came.
  const String& name = config().weapon_properties[kBombId].name;
  return name.empty() ? "weapon_c4" : name.c_str();
}
}  // namespace

// Takes the first living human teammate in slot order within 1024 units, not the nearest one.
// Without such a teammate nothing is dropped. hasBomb must still be set when this is called, or it
// returns at once.
void Bot::DonateC4ToHuman() {
  if (!hasBomb || entity == nullptr) return;
  Game& g = game();
  const tstd::Vec3D here = origin();
  Edict* human = nullptr;
  ClientTable& table = ClientTable::instance();
  for (int i = 1; i < ClientTable::kSlots && human == nullptr; ++i) {
    const ClientEntry& c = table.entry(i);
    // Both bits must be set, so the masked flags are compared with the full mask instead of being
    // tested for non-zero.
    if ((c.flags & (kClientUsed | kClientAlive)) != (kClientUsed | kClientAlive) || (c.flags & kClientBot) != 0)
      continue;
    if (c.team != team || c.entity == entity || !g.IsValidEntity(c.entity) || g.IsFakeClient(c.entity)) continue;
    if ((V(c.entity->v.origin) - here).length_sq() <= kBombGiftReach * kBombGiftReach) human = c.entity;
  }
  if (human == nullptr) return;
  // The slow think looks for items once this timer has passed, or while a pickup is already
  // chosen. Setting it before the drop keeps the bot from turning straight back to its own bomb.
  itemSearchTimer.set(1.0f);
  // A plain drop command acts on the weapon in hand, so the bomb has to be selected first when
  // another weapon is held.
  if (currentWeapon != kBombId) IssueCommand(BombClassName());
  IssueCommand("drop");

  // The dropped bomb goes straight to the human, as if he had walked over it.
  Edict* backpack = nullptr;
  // Other dropped weapons lie in the same entity class, so the end of the model name tells the
  // bomb apart. The first match ends the search.
  g.SearchEntitiesByClass("weaponbox", [&backpack](Edict* e) {
    if (e == nullptr || e->v.model == 0 || !ModelTailEquals(engine().string_at(e->v.model), "backpack.mdl"))
      return EntitySearchResult::Continue;
    backpack = e;
    return EntitySearchResult::Stop;
  });
  if (backpack == nullptr) return;
  // The game's weapon box ignores a touch while it is in the air, so it is marked as landed before
  // the touch call below.
  backpack->v.flags |= kFlagOnGround;
  GameLibraryTables* t = game_link().tables;
  if (t == nullptr || t->entity_api == nullptr) return;
  if (auto touch = t->entity_api->get<EntitySlot::Touch>()) touch(backpack, human);
}

// With the view to the threat blocked, the answer is a neighbour of the bot's node. With a clear
// view, or when no link leads to a valid node, it is the danger node from the practice data. An
// obstacle more than 1024 units away, or no node near either end, gives zero at once.
tstd::Vec3D Bot::GetCampLookPoint(const tstd::Vec3D& threat) {
  Game& g = game();
  const Graph& gr = graph();
  const tstd::Vec3D eye = eyes();
  TraceResult tr{};
  g.TraceLine(eye, threat, kTraceIgnoreMonsters, entity, tr);
  if (tr.fraction < 1.0f) {
    if ((V(tr.endpos) - eye).length_sq() > 1024.0f * 1024.0f) return tstd::Vec3D();
    const int32_t e = gr.FindNearestNode(threat);
    const int32_t f = gr.FindNearestNode(origin());
    if (!gr.in_range(e) || !gr.in_range(f)) return tstd::Vec3D();
    // Watch the neighbour of the bot's node that lies nearest to the threat along the paths.
    int32_t best = -1;
    float bestDistance = 0.0f;
    PathPlanner& planner = PathPlanner::instance();
    for (const Link& link : gr.node(f).links) {
      if (!gr.in_range(link.index)) continue;
      const float d = planner.GetPathDistance(link.index, e);
      // The test for a negative best lets the first valid neighbour in whatever its distance, and
      // a tie keeps the earlier link: of 700, 450 and 450 the second wins.
      if (best < 0 || d < bestDistance) {
        best = link.index;
        bestDistance = d;
      }
    }
    if (best >= 0) return gr.node(best).origin;
  }
  // The practice data is asked for teams 0 and 1 only; the 3 that Update sets for an invalid
  // entity ends here with zero.
  if (team != 0 && team != 1) return tstd::Vec3D();
  const int32_t danger = practice().GetDangerNode(team, currentNode, currentNode);
  return gr.in_range(danger) ? gr.node(danger).origin : tstd::Vec3D();
}

void Bot::SetGoalOrigin(const tstd::Vec3D& point) {
  goalPosition = point;
  moveToPosition = point;
  goalNode = graph().FindNearestNode(point);
  // Done before StartTask, which can change the top of the stack, so the goal lands in the task
  // that was running until now.
  if (!tasks.empty()) GetCurrentTask().data = goalNode;
  StartTask(kTaskMoveTo, 92.0f, goalNode, 0.0f, true);
}

// True at the first listed hostage that is alive or within 600 units, so entries behind it are not
// looked at. Invalid entries are passed over but stay in the list.
bool Bot::HasHostages() {
  static ConVar& ignoreObjectives = cv("ignore_objectives");
  Game& g = game();
  if (ignoreObjectives.value() > 0.0f || (g.map_flags & MapHostage) == 0) return false;
  const tstd::Vec3D here = origin();
  // The index does not advance after a removal, because the next entry has moved into its place:
  // dropping B from A, B, C puts C at index 1, which is checked next.
  for (size_t i = 0; i < hostages.length();) {
    Edict* h = hostages[i];
    if (!g.IsValidEntity(h)) {
      ++i;
      continue;
    }
    const bool near = (g.GetEntityOrigin(h) - here).length_sq() <= 600.0f * 600.0f;
    if (h->v.health > 0.0f || near) return true;
    // Dead and left behind: forgotten, the rest keep their order.
    for (size_t j = i + 1; j < hostages.length(); ++j) hostages[j - 1] = hostages[j];
    hostages.pop();
  }
  return false;
}

void Bot::CheckHostagePause() {
  Game& g = game();
  if (hasHostages || hostages.empty()) {
    hostagePauseTimer.clear();
    return;
  }
  if (team != 1 || (g.map_flags & MapHostage) == 0 || ShouldHurry()) return;
  // A negative time means the window has not started and counts as open. Once six seconds have run
  // out it stays closed until the timer is cleared above.
  const bool windowOpen = hostagePauseTimer.time < 0.0f || !hostagePauseTimer.passed();
  if (!windowOpen || g.IsValidEntity(enemy) || (senseFlags & kSenseSee) != 0) return;
  if (!tasks.empty() && GetCurrentTask().kind == kTaskPause) return;
  const tstd::Vec3D here = origin();
  for (size_t i = 0; i < hostages.length(); ++i) {
    Edict* h = hostages[i];
    if (!g.IsValidEntity(h) || h->v.health <= 0.0f) continue;
    if ((g.GetEntityOrigin(h) - here).length_sq() > 1500.0f * 1500.0f) continue;
    StartTask(kTaskPause, 36.0f, -1, tstd::engine_time() + 0.5f + 0.5f * random.get_float(0.0f, 1.0f), false);
    // Only the first pause starts the window. Later pauses, each 0.5 to 1 second long, do not
    // extend it.
    if (hostagePauseTimer.time < 0.0f) hostagePauseTimer.set(6.0f);
    return;
  }
}

// Walking is 40 percent of the full speed, 100 for a maximum of 250, and needs all the conditions
// below at once. Ducking is read from the flag and from both button words, so a press counts
// before the flag follows.
float Bot::GetMoveSpeed() {
  if (entityVars == nullptr) return 0.0f;
  const EntityVars& v = *entityVars;
  const bool seekingCover = !tasks.empty() && GetCurrentTask().kind == kTaskSeekCover;
  const bool ducking = (v.flags & kFlagDucking) != 0 || ((v.button | v.oldbuttons) & kButtonDuck) != 0;
  const bool climbing = (currentNodeFlags & Ladder) != 0 || v.movetype == kMoveFly;
  const bool jumping = (currentLinkFlags & static_cast<uint16_t>(LinkFlag::Jump)) != 0;
  // Near enemies the bot walks, quietly, unless something needs the full speed.
  if (!seekingCover && (aimFlags & kAimEnemy) == 0 && !ducking && !jumping && !climbing && v.waterlevel < 2 &&
      !ShouldUseKnife() && unstuckMoveTimer.passed() && aliveEnemies > 0 && nodeApproachTimer.passed())
    return v.maxspeed * 0.4f;
  return v.maxspeed;
}

void Bot::AcceptHelpRequest(Edict* player) {
  Game& g = game();
  if (!g.IsValidEntity(player)) return;
  ResetNavigation();
  helpUser = player;
  doubleJumpOrigin = V(player->v.origin);
  StartTask(kTaskDoubleJump, 99.0f, -1, tstd::engine_time(), true);
  constexpr int32_t kHelpLines = 7;
  if (!config().chatLines[kHelpLines].empty()) {
    // The line names the player who asked.
    const int32_t saved = chatSenderIndex;
    // Entity indices of players start at 1 and this field at 0, so entity 1 becomes 0. The field
    // is lent for this one line and put back afterwards.
    chatSenderIndex = g.EntityIndex(player) - 1;
    SayFromGroup(kHelpLines, true);
    chatSenderIndex = saved;
  } else {
    Say(tstd::Strings::format("Ok %s, i will help you!", g.NetName(player)), true, 0, false, false);
  }
}

// Does nothing unless the bot has at least 2000 money, holds a primary weapon and stands within
// 450 units of the player. This applies to a request for the bomb as well.
void Bot::DropWeapon(Edict* player, bool drop_bomb) {
  Game& g = game();
  if (entity == nullptr || !g.IsAlive(player)) return;
  if (money < 2000 || (entity->v.weapons & kPrimaryWeapons) == 0) return;
  const float* a = player->v.origin;
  const float* b = entity->v.origin;
  float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  if (dx * dx + dy * dy + dz * dz > kDropReach * kDropReach) return;
  // The flag lasts until the next slow think, which clears aimFlags.
  aimFlags |= kAimEntity;
  lookAt = tstd::Vec3D(a[0], a[1], a[2]);
  if (!drop_bomb) {
    SelectBestWeapon();
    IssueCommand("drop");
  } else if (hasBomb) {
    IssueCommand(BombClassName());
    IssueCommand("drop");
  }
  // The gift is not picked up again.
  itemSearchTimer.set(5.0f);
  pickupItem = nullptr;
  pickupType = 0;
  // Buying starts over from its first step. Until buyingDone is set again, Update orders no full
  // think for this bot.
  if (inBuyZone) {
    fastBuy = true;
    buyingDone = false;
    buyState = 0;
    PushRadioMessage(100);
    buyTimer.set(0.0f);
  }
}

// A rusher or a bot with 90 health or more crouches only if that lowers the node's visibility and
// fear outweighs aggression. Others crouch whenever standing is at least as visible: with 30 for
// both, the healthy bot stands and the hurt one crouches. An invalid node leaves the stance
// unchanged.
void Bot::ChooseCampStance(int32_t node) {
  const Graph& g = graph();
  if (!g.in_range(node)) return;
  const Node& n = g.node(node);
  if (personality == kPersonalityRusher || health >= 90)
    preferCrouch = n.visibleCrouch < n.visibleStand && fear > aggression;
  else preferCrouch = n.visibleStand >= n.visibleCrouch;
}

// Only bots can claim a node, since the check reads their task stacks; human teammates are
// skipped.
bool Bot::IsNodeTakenByTeammate(int32_t node) {
  const Graph& g = graph();
  if (!g.in_range(node)) return false;
  const tstd::Vec3D at = g.node(node).origin;
  ClientTable& table = ClientTable::instance();
  for (int i = 1; i < ClientTable::kSlots; ++i) {
    const ClientEntry& e = table.entry(i);
    if ((e.flags & (kClientUsed | kClientAlive)) != (kClientUsed | kClientAlive) || e.entity == entity) continue;
    Bot* other = roster().FindBot(e.entity);
    if (other == nullptr || other == this || other->team != team || !other->alive || other->tasks.empty()) continue;
    const Task& top = other->tasks[other->tasks.length() - 1];
    const bool claiming = top.kind == kTaskMoveTo || top.kind == kTaskCamp;
    if (claiming && top.data == node) return true;
    bool seenMove = false, seenCamp = false;
    for (size_t k = 0; k < other->tasks.length(); ++k) {
      const Task& t = other->tasks[k];
      // Going up from the bottom of the stack, only the lowest task of each of the two kinds is
      // compared. Other kinds also bind to seenCamp here, but the next line skips them before it
      // is written.
      bool& seen = t.kind == kTaskMoveTo ? seenMove : seenCamp;
      if ((t.kind != kTaskMoveTo && t.kind != kTaskCamp) || seen) continue;
      seen = true;
      if (t.data == node) return true;
    }
    // A bot heading for a point within 100 units of the node blocks it too, even if its task names
    // another node.
    if (claiming && !other->moveToPosition.empty() && (other->moveToPosition - at).length_sq() <= 100.0f * 100.0f)
      return true;
  }
  return false;
}

}  // namespace bot
