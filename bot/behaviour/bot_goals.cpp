// Goal choice: the goal node by mode, team, personality, desires and weapon; the bomb goals of terrorists, the
// goals of hostage leaders, candidate sampling, the counter-terrorists' bomb-site search and the searched goals.
#include <cmath>

#include "behaviour/bot.h"
#include "behaviour/roster.h"
#include "console/config.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "engine/game_flags.h"
#include "engine/round_state.h"
#include "graph/graph.h"
#include "graph/mode_walls.h"

namespace bot {

namespace {

// Chooses the graph node a bot heads for next. ChooseGoal settles the fixed cases first (zombie
// mode, the bomb, a VIP, led hostages), then scores four desires and passes the strongest to
// PickGoalOfKind. That fills four candidate slots, either by shuffled sampling or by distance, and
// takes the first in practice order that no teammate has. goalNode carries the result between
// thinks, but some early returns hand back a node without storing it. Searched bomb sites are
// shared through the graph: MarkGoalsSearched records them and ChooseBombSiteToCheck skips them.
enum GoalKind : int32_t { kGoalOwnSide = 0, kGoalCamp = 1, kGoalEnemySide = 2, kGoalObjective = 3, kGoalRescue = 4 };

constexpr int32_t kChatterShesGonnaBlow = 27;
constexpr int32_t kChatterDefendingBombSite = 74;
constexpr uint32_t kBombPlantChatBit = 0x2;

// Squared distance, enough for comparing two candidates without a square root; limits compared
// with it must be squared too.
float Dist2(const tstd::Vec3D& a, const tstd::Vec3D& b) { return (a - b).length_sq(); }

const NodeList& SideList(const Graph& g, int32_t side) { return side == 1 ? g.ctPoints : g.terroristPoints; }

// False for every node while no walls are active, so callers can filter by it in any mode.
bool InsideWall(const Graph& g, int32_t n) {
  const ModeWalls& walls = ModeWalls::instance();
  return walls.active() && walls.IsInsideWall(g.node(n).origin);
}

// A random node of a list, drawn up to 8 times until it lies outside every walls-mode box.
int32_t RandomOutsideWalls(const Graph& g, const NodeList& list) {
  // The eighth draw is kept even if it lies inside a box, so a list wholly within the walls still
  // yields a node. An empty list or an out-of-range entry yields -1.
  if (list.empty()) return -1;
  int32_t draw = -1;
  for (int i = 0; i < 8; ++i) {
    draw = *const_cast<NodeList&>(list).random();
    if (!g.in_range(draw) || !InsideWall(g, draw)) break;
  }
  return g.in_range(draw) ? draw : -1;
}

// The four nearest to a point by a nearer-replaces-farthest rule.
struct NearestFour {
  // Empty slots hold a huge distance, so they count as the farthest and fill up before any real
  // node is replaced.
  int32_t node[4] = {-1, -1, -1, -1};
  float distance[4] = {9999999.0f, 9999999.0f, 9999999.0f, 9999999.0f};
  void Offer(int32_t n, float d) {
    int32_t worst = 0;
    // With 100, 300, 200 and 400 stored, an offer at 250 replaces the 400. The slots end up
    // unsorted, and an offer equal to the worst is refused.
    for (int32_t i = 1; i < 4; ++i)
      if (distance[i] > distance[worst]) worst = i;
    if (d < distance[worst]) node[worst] = n, distance[worst] = d;
  }
};

}  // namespace

// Tells whether little round time is left for a bot fit and bold enough to use it. For a normal
// personality the answer is a fresh coin flip, so two calls in one decision may differ.
bool Bot::ShouldHurry() {
  if (personality == kPersonalityCareful || entityVars == nullptr) return false;
  const float left = GameState::instance().round_end - tstd::engine_time();
  if (left > 30.0f) return false;
  if (health < 0.35f * entityVars->max_health || aggression < 0.5f) return false;
  if (personality == kPersonalityRusher) return true;
  return random.get_int(0, 99) < 50;
}

// Runs from the most binding case to the loosest: each early return keeps the later scoring from
// overruling it. A is the pull to attack and F the pull to stay back; both are shifted by
// personality and map before they become desires.
int32_t Bot::ChooseGoal() {
  Graph& g = graph();
  Game& gm = game();
  GameState& state = GameState::instance();
  if (g.node_count() == 0) {
    goalNode = -1;
    return -1;
  }
  const int32_t ownSide = team == 1 ? 1 : 0;
  const int32_t enemySide = team == 1 ? 0 : 1;
  const int32_t task = GetCurrentTask().kind;
  // 1. Zombie mode: a non-human goes where the humans are.
  if (gm.flags.has(GameFlag::Zombie) && nonHumanRole) {
    // The number of used slots on team 0, dead players included, selects the kind of node. With 12
    // terrorist points and 20 goal points, 5 players give kind 0, 15 give kind 2 and 25 give kind
    // 6.
    int32_t humans = 0;
    ClientTable& table = ClientTable::instance();
    for (int i = 1; i < ClientTable::kSlots; ++i)
      if ((table.entry(i).flags & kClientUsed) != 0 && table.entry(i).compare_team == 0) ++humans;
    if (humans < static_cast<int32_t>(g.terroristPoints.length())) return g.RandomNodeOfKind(0);
    if (humans < static_cast<int32_t>(g.goalPoints.length())) return g.RandomNodeOfKind(2);
    return g.RandomNodeOfKind(6);
  }
  const bool bombMap = (gm.map_flags & MapBomb) != 0;
  // 2.-4.
  if (team == 0 && bombMap) {
    // An out-of-range answer means there is no bomb errand, and the normal choice below goes on.
    int32_t r = FindBestGoalWhenBombAction();
    if (g.in_range(r)) return r;
  }
  // A bomb carrier or VIP skips the desires: nothing but the objective counts for it.
  if (hasBomb || isVip) return PickGoalOfKind(kGoalObjective, ownSide, enemySide);
  if (team == 1 && hasHostages) return ChooseHostageGoal(ownSide, enemySide);
  // 5. Base desires.
  float addA = 0.0f, addF = 0.0f;
  if (personality == kPersonalityRusher) {
    addA = 40.0f, addF = -30.0f;
  } else if (personality == kPersonalityCareful) {
    addA = -20.0f, addF = 35.0f;
  } else {
    addA = random.get_float(-10.0f, 10.0f);
    addF = random.get_float(-10.0f, 10.0f);
  }
  // Both are put on a scale of about 0 to 100 before the shifts. Aggression 0.6 and fear 0.4 give
  // a rusher A = 100 and F = 10.
  float A = aggression * 100.0f + addA;
  float F = fear * 100.0f + addF;
  const float d = static_cast<float>(difficulty);
  // 6. The game mode.
  if ((gm.map_flags & (MapVip | MapHostage)) != 0) {
    bool bold = team == 1 || personality == kPersonalityRusher;
    // The chance to be bold grows with difficulty: at 2 it is 15 * 2 + 20 = 50 percent.
    if (team == 0 && personality == kPersonalityNormal) bold = random.get_int(0, 99) < 15 * difficulty + 20;
    if (team == 0 && personality == kPersonalityRusher) {
      // Difficulty moves weight from caution to attack: at 2, F drops by 20 and A rises by 40.
      F -= 30.0f - 5.0f * d, A += 5.0f * d + 30.0f;
    } else if (team == 0 && !bold) {
      F += 30.0f, A -= 30.0f;
    } else if (team == 0) {
      F -= 30.0f, A += 30.0f;
    } else {
      F -= 30.0f - 5.0f * d, A += 5.0f * d + 30.0f;
    }
  }
  if (bombMap && team == 1) {
    if (state.bomb_planted && task != kTaskEscapeFromBomb && !state.bomb_position.empty()) {
      // The flag sits in the roster that all bots share, so the first bot to get here speaks and
      // clears it, and the others stay silent.
      if ((roster().roundEventFlags & kBombPlantChatBit) != 0) {
        SayFromGroup(static_cast<int32_t>(ChatGroup::BombPlant), false);
        roster().roundEventFlags &= ~kBombPlantChatBit;
      }
      goalNode = ChooseBombSiteToCheck();
      return goalNode;
    }
    // Here the defenders lean toward holding ground: at difficulty 2, F gains 40 and A loses 20.
    F += 5.0f * d + 30.0f, A -= 30.0f - 5.0f * d;
    if (personality != kPersonalityRusher) F += 10.0f;
  } else if (bombMap && team == 0) {
    if (!bombGuardChosen && state.bomb_planted && task != kTaskEscapeFromBomb && state.GetBombTimeLeft() >= 15.0f) {
      goalNode = FindDefendNode(state.bomb_position);
      return goalNode;
    }
    F -= 30.0f - 5.0f * d, A += 5.0f * d + 30.0f;
  } else if ((gm.map_flags & MapEscape) != 0) {
    if (team == 0) {
      if (personality == kPersonalityRusher || random.get_int(0, 99) < 15 * difficulty + 20)
        return PickGoalOfKind(kGoalObjective, ownSide, enemySide);
      F -= 30.0f - 5.0f * d, A += 5.0f * d + 30.0f;
    } else {
      F += 5.0f * d + 30.0f, A -= 30.0f - 5.0f * d;
    }
  }
  // 7. The four desires.
  float K = 70.0f * random.get_float(0.0f, 1.0f) + F;
  float L = 50.0f * random.get_float(0.0f, 1.0f) + F;
  float M = 50.0f * random.get_float(0.0f, 1.0f) + A;
  float N = 70.0f * random.get_float(0.0f, 1.0f) + A;
  if (personality == kPersonalityRusher) {
    K *= 0.4f, M *= 1.4f, N *= 1.2f;
  } else if (personality == kPersonalityCareful) {
    K *= 1.5f, L *= 1.3f, M *= 0.6f;
  } else if (random.get_int(0, 99) > 49) {
    // A normal bot tips the balance slightly one way or the other, by up to 20 percent, so equal
    // bots don't all decide alike.
    K *= random.get_float(1.0f, 1.2f);
  } else {
    M *= random.get_float(1.0f, 1.2f);
  }
  // 8. Only long guns camp.
  switch (currentWeaponType) {
    case kWeaponZoomRifle:
    case kWeaponRifle:
    case kWeaponSmg:
    case kWeaponHeavy: break;
    case kWeaponSniper: K *= random.get_float(1.5f, 2.5f); break;
    default: K = 0.0f;
  }
  if (ShouldHurry()) K *= 0.1f, L *= 0.2f, M *= 1.5f, N *= 1.5f;
  int32_t kind = kGoalOwnSide;
  // The comparisons are strict, so a tie goes to a later test: N = M = 110 with K and L lower
  // gives the enemy side, not the objective.
  if (N > M && N > K && N > L) kind = kGoalObjective;
  else if (M > K && M > L) kind = kGoalEnemySide;
  else if (K > L) kind = kGoalCamp;
  return PickGoalOfKind(kind, ownSide, enemySide);
}

// Before the plant it looks for a dropped bomb; after it, it sends this bot to guard the site
// once. A return of -1 tells ChooseGoal to decide in the usual way.
int32_t Bot::FindBestGoalWhenBombAction() {
  Graph& g = graph();
  GameState& state = GameState::instance();
  const float now = tstd::engine_time();
  if (!state.bomb_planted) {
    if (cv("ignore_objectives").value() > 0.0f) return -1;
    Edict* bomb = nullptr;
    int32_t node = -1;
    game().SearchEntitiesByClass("weaponbox", [&bomb, &node, &g](Edict* e) {
      if (e == nullptr || e->v.model == 0) return EntitySearchResult::Continue;
      // A model name shorter than its "models/w_" part matches nothing.
      if (!ModelTailEquals(engine().string_at(e->v.model), "backpack.mdl")) return EntitySearchResult::Continue;
      bomb = e;
      node = g.FindNearestNode(game().GetEntityOrigin(e), 9999999.0f, -1);
      return EntitySearchResult::Stop;
    });
    if (bomb != nullptr) {
      for (Edict* ignored : ignoredItems)
        if (ignored == bomb) {
          // A bomb lying on the ground must not stay on the ignore list, or the bot would walk to
          // it and leave it there. The loop has to end right after, since clear() empties the list
          // it is walking.
          ignoredItems.clear();
          break;
        }
    }
    if (g.in_range(node)) {
      droppedBombNode = node;
      return node;
    }
    if (inBombZone && hasBomb && !actionInProgress) return g.FindNearestNode(origin(), 1024.0f, Goal);
    return -1;
  }
  if (bombGuardChosen || state.bomb_position.empty()) return -1;
  // Set before the search, so the guard decision is made once whatever comes of it; later calls
  // return -1 above.
  bombGuardChosen = true;
  int32_t n = FindDefendNode(state.bomb_position);
  if (g.in_range(n)) {
    // A bot without speed still gets a finite deadline.
    const float speed = entityVars != nullptr ? entityVars->maxspeed : 0.0f;
    // The latest moment to set out: three quarters of the bomb timer after the plant, less the
    // walking time. Planted at 100 with a 40 second timer, 500 units away at speed 250, that is
    // 100 + 30 - 2 = 128.
    const float latest = state.plant_time + 0.75f * cv("mp_c4timer").value() -
                         origin().distance2d(g.node(n).origin) / std::fmax(1.0f, speed);
    if (now < latest) {
      // The old walk is ended before the camp and the walk to n are started; the camp takes the
      // deadline as its time.
      CompleteTask(kTaskMoveTo);
      StartTask(kTaskCamp, 37.0f, -1, latest, true);
      StartTask(kTaskMoveTo, 50.0f, n, 0.0f, true);
      ChooseCampStance(n);
      if (random.get_int(0, 99) < 90) PushChatterMessage(kChatterDefendingBombSite);
    } else {
      // Too late to settle in: the node is still returned as the goal, but no camp is started.
      PushChatterMessage(kChatterShesGonnaBlow);
    }
    return n;
  }
  goalNode = g.RandomNodeOfKind(6);
  return goalNode;
}

// In a hurry it takes the nearest rescue point that can be reached directly. Otherwise it first
// checks whether another hostage is worth fetching, and goes to the rescue points if not.
int32_t Bot::ChooseHostageGoal(int32_t ownSide, int32_t enemySide) {
  Graph& g = graph();
  if (ShouldHurry()) {
    int32_t best = -1;
    float bestD = 0.0f;
    for (int32_t n : g.rescuePoints) {
      if (!g.in_range(n) || !CanReachNodeDirectly(n)) continue;
      float d = Dist2(origin(), g.node(n).origin);
      if (best < 0 || d < bestD) best = n, bestD = d;
    }
    if (best >= 0) {
      goalNode = best;
      return best;
    }
  }
  bool freeNear = false;
  const tstd::Vec3D here = origin();
  for (const InterestingEntity& e : GameState::instance().interesting) {
    if (e.kind != kInterestHostage || e.entity == nullptr) continue;
    // A hostage counts as led when a living bot has it in its list; one whose leader died is free
    // again.
    bool led = false;
    for (Bot* b : roster().bots) {
      if (!b->alive) continue;
      for (Edict* h : b->hostages) led = led || h == e.entity;
    }
    if (!led && game().GetEntityOrigin(e.entity).distance(here) < 1024.0f) freeNear = true;
  }
  // A free hostage within 1024 units sends the bot back to the objective for one more before the
  // rescue.
  return PickGoalOfKind(freeNear ? kGoalObjective : kGoalRescue, ownSide, enemySide);
}

// Works in two steps: the kind fills the slots, then one slot is chosen. The hurried rescue below
// skips the second step and returns at once.
int32_t Bot::PickGoalOfKind(int32_t kind, int32_t ownSide, int32_t enemySide) {
  Graph& g = graph();
  int32_t slots[4] = {-1, -1, -1, -1};
  const tstd::Vec3D here = origin();
  auto sample = [&](const NodeList& list) {
    if (!list.empty()) SampleGoalCandidates(list.data(), static_cast<int32_t>(list.length()), slots);
  };
  auto nearestFill = [&](const NodeList& list, float limit, bool objective) {
    NearestFour near;
    for (int32_t n : list) {
      if (!g.in_range(n) || InsideWall(g, n)) continue;
      float d = g.node(n).origin.distance(here);
      if (d >= limit) continue;
      if (objective) {
        // At most one enemy in sight near the goal.
        int32_t seen = 0;
        // Counts living players of the other team within 768 units of the goal whom this bot can
        // see; a second one rules the goal out.
        ClientTable& table = ClientTable::instance();
        for (int i = 1; i < ClientTable::kSlots; ++i) {
          const ClientEntry& c = table.entry(i);
          if ((c.flags & (kClientUsed | kClientAlive)) != (kClientUsed | kClientAlive) || c.entity == entity ||
              c.compare_team == team)
            continue;
          if (c.origin.distance(g.node(n).origin) < 768.0f && IsVisible(c.origin)) ++seen;
        }
        if (seen > 1) continue;
      }
      near.Offer(n, d);
    }
    // Slots left empty get a random node of the same list, which may repeat a slot or lie beyond
    // the limit. With two goals in range, two slots are near and two are random.
    for (int i = 0; i < 4; ++i) slots[i] = near.node[i] >= 0 ? near.node[i] : RandomOutsideWalls(g, list);
  };
  switch (kind) {
    case kGoalOwnSide: sample(SideList(g, ownSide)); break;
    case kGoalEnemySide: sample(SideList(g, enemySide)); break;
    case kGoalCamp:
      sample(!g.sniperPoints.empty() && currentWeaponType == kWeaponSniper ? g.sniperPoints : g.campPoints);
      break;
    case kGoalObjective:
      if (!g.goalPoints.empty()) {
        // The carrier and the VIP want the closest goal that isn't held; the others sample, which
        // spreads them over the goals.
        if (hasBomb || isVip) nearestFill(g.goalPoints, 2048.0f, true);
        else sample(g.goalPoints);
      }
      break;
    case kGoalRescue:
      if (!g.rescuePoints.empty()) {
        if (ShouldHurry()) {
          int32_t best = -1;
          float bestD = 0.0f;
          for (int32_t n : g.rescuePoints) {
            if (!g.in_range(n) || InsideWall(g, n)) continue;
            float d = Dist2(here, g.node(n).origin);
            if (best < 0 || d < bestD) best = n, bestD = d;
          }
          if (best >= 0) {
            goalNode = best;
            return best;
          }
        }
        nearestFill(g.rescuePoints, 9999999.0f, false);
      }
      break;
    default: break;
  }
  if (currentNode == -1) SetCurrentNode(FindNearestReachableNode());
  int32_t goal = -1;
  if (personality == kPersonalityRusher) {
    // A rusher takes a slot unseen, without asking about teammates or practice. If it draws an
    // empty one, the ordered choice below decides.
    int32_t s = slots[random.get_int(0, 3)];
    if (g.in_range(s)) goal = s;
  }
  if (goal == -1) {
    int32_t valid[4];
    int32_t count = 0;
    for (int32_t s : slots)
      if (g.in_range(s)) valid[count++] = s;
    SortNodesByPracticeValue(valid, count);
    if (count == 0) {
      goal = g.RandomNodeOfKind(6);
    } else {
      // The first node in sorted order is the fallback when teammates have them all. For 7, 3, 9
      // with 7 taken, the goal becomes 3; with all three taken it stays 7.
      goal = valid[0];
      for (int32_t i = 0; i < count; ++i)
        if (!IsNodeTakenByTeammate(valid[i])) {
          goal = valid[i];
          break;
        }
    }
  }
  goalNode = goal;
  return goal;
}

// Two passes over one shuffled list: the first wants fresh, free nodes, and the second fills what
// is left with less strict rules. Entries it can't fill keep the caller's values, so out must come
// in as -1.
void Bot::SampleGoalCandidates(const int32_t* list, int32_t count, int32_t (&out)[4]) {
  Graph& g = graph();
  // One scratch copy for every call (server thread only): a steady think allocates nothing.
  static tstd::Array<int32_t> shuffled;
  shuffled.clear();
  for (int32_t i = 0; i < count; ++i) shuffled.push(list[i]);
  shuffled.shuffle();
  int32_t taken = 0;
  auto candidate = [&](int32_t n) {
    for (int32_t i = 0; i < taken; ++i)
      if (out[i] == n) return true;
    return false;
  };
  for (int32_t n : shuffled) {
    if (taken >= 4) break;
    if (!g.in_range(n) || InsideWall(g, n) || n == previousGoal || n == previousNodes[0] || candidate(n)) continue;
    bool recent = false;
    for (size_t i = 0; i < recentGoals.length() && !recent; ++i) {
      int32_t r = recentGoals[i];
      // A node within 512 units of a recent goal counts as recent too, so the bot doesn't circle
      // in one area.
      recent = r == n || (g.in_range(r) && Dist2(g.node(r).origin, g.node(n).origin) < 512.0f * 512.0f);
    }
    if (recent || IsNodeOccupied(n, true)) continue;
    out[taken++] = n;
  }
  // The history and occupancy tests are dropped here, as a short list could otherwise leave no
  // candidate. Walls and duplicates are still refused.
  for (int32_t n : shuffled) {
    if (taken >= 4) break;
    if (!g.in_range(n) || InsideWall(g, n) || candidate(n)) continue;
    out[taken++] = n;
  }
}

// Goes to the bomb itself when it is within 96 units or has been heard, and otherwise searches the
// sites. headingToBomb is set on the paths that lead to the bomb, not on those that pick a site to
// search.
int32_t Bot::ChooseBombSiteToCheck() {
  Graph& g = graph();
  const tstd::Vec3D bomb = GameState::instance().bomb_position;
  const tstd::Vec3D here = origin();
  if (here.distance(bomb) < 96.0f) {
    int32_t n = g.FindNearestNode(bomb, 420.0f, -1);
    if (g.in_range(n)) {
      headingToBomb = true;
      return n;
    }
  }
  const tstd::Vec3D heard = GetHeardBombOrigin();
  if (!heard.empty()) {
    int32_t n = g.FindNearestNode(heard, 240.0f, -1);
    if (g.in_range(n)) {
      headingToBomb = true;
      return n;
    }
  }
  if (g.goalPoints.empty()) {
    headingToBomb = true;
    return g.FindNearestNode(bomb, 512.0f, -1);
  }
  // Drawn once per call, so the nearby sites are either all considered or all skipped.
  const int32_t p = random.get_int(0, 99);
  int32_t kept[3] = {-1, -1, -1};
  float keptD[3] = {0, 0, 0};
  int32_t count = 0;
  for (int32_t n : g.goalPoints) {
    if (!g.in_range(n) || g.IsSearchedGoal(n)) continue;
    // Skilled bots often pass over sites closer than 1536 units: at difficulty 2 in half of the
    // calls, at 4 in all of them, since p is at most 99.
    if (p < 25 * difficulty && here.distance2d(g.node(n).origin) < 1536.0f) continue;
    float d = here.distance(g.node(n).origin);
    // Keeps the three nearest remaining sites; one is then drawn at random, so several bots don't
    // all search the same one.
    if (count < 3) {
      kept[count] = n, keptD[count++] = d;
      continue;
    }
    int32_t worst = 0;
    for (int32_t i = 1; i < 3; ++i)
      if (keptD[i] > keptD[worst]) worst = i;
    if (d < keptD[worst]) kept[worst] = n, keptD[worst] = d;
  }
  int32_t picked = count > 0 ? kept[random.get_int(0, count - 1)] : -1;
  if (g.in_range(picked) && g.IsSearchedGoal(picked) && g.goalPoints.length() >= 2) {
    for (int32_t n : g.goalPoints)
      if (g.in_range(n) && n != picked && !g.IsSearchedGoal(n)) {
        picked = n;
        break;
      }
  }
  // When every site was searched or skipped, any goal will do, searched or not.
  if (!g.in_range(picked)) picked = *g.goalPoints.random();
  return picked;
}

// Marks all goals within 1024 units of the node, since one visit covers a whole site. Goals
// already on the list are skipped, so it holds no duplicates from here.
void Graph::MarkGoalsSearched(int32_t node) {
  if (!in_range(node)) return;
  const tstd::Vec3D at = this->node(node).origin;
  for (int32_t n : goalPoints) {
    if (!in_range(n) || (this->node(n).flags & Goal) == 0 || IsSearchedGoal(n)) continue;
    if (this->node(n).origin.distance(at) < 1024.0f) searchedGoals.push(n);
  }
}

int32_t Graph::FindFarthestOpenNode(const tstd::Vec3D& point, float minDistance) const {
  const ModeWalls& walls = ModeWalls::instance();
  if (!walls.active()) return FindFarthestNode(point, minDistance);
  int32_t best = -1;
  // Starting from the minimum makes it a strict lower bound: a node at exactly minDistance doesn't
  // qualify. The random fallback below ignores both the distance and the walls.
  float bestD = minDistance;
  for (int32_t n = 0; n < node_count(); ++n) {
    float d = node(n).origin.distance(point);
    if (d > bestD && !walls.IsSegmentBlocked(point, node(n).origin)) best = n, bestD = d;
  }
  return best >= 0 ? best : RandomNodeOfKind(6);
}

}  // namespace bot
