// The search for items worth picking up, the team's reactions to bomb and hostage finds, forgetting items, and
// the handler that walks to the chosen item and acts on it.
#include <cmath>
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

namespace bot {

namespace {

// Chooses one nearby world item for a bot and acts on it once the bot arrives. A search filters
// the shared list of interesting entities by distance, visibility, kind and team, then stores the
// winner in pickupItem and its kind in pickupType, which the task handler later switches on. The
// team step can refuse an item and still start other tasks, such as guarding a bomb, so it runs
// last in the filter chain. Refused items go to a bounded ignore list, and bots read each other's
// pickupItem and hostages so that two of them do not pursue the same thing.
constexpr size_t kModelPrefix = 9;  // "models/w_"
constexpr size_t kIgnoredCap = 64;
constexpr size_t kPistolRows = 7;  // knife and pistols lead the weapon table
constexpr int32_t kChatterNeedBackup = 23;
constexpr int32_t kChatterShesGonnaBlow = 27;
constexpr int32_t kChatterDefusingC4 = 46;
constexpr int32_t kChatterUseHostage = 50;
constexpr int32_t kChatterFoundC4 = 51;
constexpr int32_t kChatterFoundBombPlace = 72;
constexpr int32_t kChatterDefendingBombSite = 74;
constexpr int32_t kChatterGoingToGuardHostages = 78;
constexpr int32_t kChatterGoingToGuardDroppedBomb = 79;
constexpr int32_t kDualPistolsBit = 1 << 10;
// Tested against entityVars->weapons; no bit of it set means the bot has a free hand for a shield.
constexpr int32_t kPrimaryBits = 0x59FCF1A8;

bool Above(const char* name, float value) { return cv(name).value() > value; }
// Guards the travel-time divisions below: a maxspeed of 0 would otherwise divide by zero.
float SafeSpeed(float speed) { return speed > 1.0f ? speed : 1.0f; }
bool Begins(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// The model past its folder and item prefix; a path no longer than the prefix names nothing.
const char* ModelName(const Edict* e) {
  if (e->v.model == 0) return "";
  const char* path = engine().string_at(e->v.model);
  // strnlen stops at ten characters, enough to tell whether anything follows the prefix. The nine
  // characters are skipped without being compared, so "models/w_ak47.mdl" gives "ak47.mdl".
  if (path == nullptr || strnlen(path, kModelPrefix + 1) <= kModelPrefix) return "";
  return path + kModelPrefix;
}

// An empty model matches nothing, not even an empty name. MayPickUp relies on this when a weapon
// row has no model and it passes "".
bool Is(const char* model, const char* name) { return model[0] != '\0' && std::strcmp(model, name) == 0; }

bool Contains(const tstd::Array<Edict*>& list, const Edict* e) {
  for (size_t i = 0; i < list.length(); ++i)
    if (list[i] == e) return true;
  return false;
}

// Distance in the ground plane; height is left out, so travel times derived from it ignore climbs.
float Horizontal(const tstd::Vec3D& a, const tstd::Vec3D& b) {
  const float dx = a.x - b.x, dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

// Runs the game library's own Use or Touch handler as if other had used or touched target. Without
// a function table, or with the slot unset, nothing happens.
void CallGame(EntitySlot slot, Edict* target, Edict* other) {
  GameLibraryTables* tables = game_link().tables;
  EntityApiFunctions* api = tables != nullptr ? tables->entity_api : nullptr;
  if (api == nullptr) return;
  if (slot == EntitySlot::Use) {
    if (auto use = api->get<EntitySlot::Use>()) use(target, other);
  } else if (slot == EntitySlot::Touch) {
    if (auto touch = api->get<EntitySlot::Touch>()) touch(target, other);
  }
}

}  // namespace

// Null and already listed items are skipped, so each entity holds one place. New ones go to the
// back and the oldest leaves from the front once there are more than 64, after which that item can
// be chosen again.
void Bot::IgnoreItem(Edict* item) {
  if (item == nullptr || Contains(ignoredItems, item)) return;
  ignoredItems.push(item);
  while (ignoredItems.length() > kIgnoredCap) ignoredItems.erase(0);
}

// A choice that still holds ends the search at once, so a bot does not switch items midway.
// Otherwise the first entity in list order that passes every test wins, not the nearest one.
void Bot::FindPickupItem() {
  Game& gm = game();
  GameState& state = GameState::instance();
  const tstd::Array<InterestingEntity>& list = state.interesting;
  // 1.
  if (nonHumanRole || (senseFlags & kSenseSee) != 0 || entityVars->movetype == kMoveFly ||
      GetCurrentTask().kind == kTaskEscapeFromBomb || Above("jasonmode", 0.0f) || list.length() == 0) {
    pickupItem = nullptr;
    pickupType = 0;
    return;
  }
  // 2.
  const float radius = cv("object_pickup_radius").value();
  const float r2 = radius * radius;
  // On false this has already cleared pickupItem and pickupType, so the loop below starts without
  // a choice.
  if (IsPickupStillValid(list, r2)) return;
  // 3.
  const tstd::Vec3D here = origin();
  const tstd::Vec3D eye = eyes();
  for (size_t i = 0; i < list.length(); ++i) {
    Edict* e = list[i].entity;
    // 0x80 is the engine's no-draw effect: the entity exists but is not visible in the world.
    if (!gm.IsValidEntity(e) || (e->v.effects & 0x80) != 0 || Contains(ignoredItems, e)) continue;
    const tstd::Vec3D at = gm.GetEntityOrigin(e);
    const bool bomb = gm.IsBombEntity(e);
    // Height is limited apart from the radius: an item 100 units above or below is refused, while
    // a bomb is allowed up to 160.
    if (std::fabs(at.z - here.z) > (bomb ? 160.0f : 96.0f) || (at - here).length_sq() > r2) continue;
    if (bomb) {
      TraceResult tr{};
      gm.TraceLine(eye, at, kTraceIgnoreMonsters, entity, tr);
      // The trace may stop in the last fifth of the way, so a bomb whose origin is slightly
      // covered still counts as seen. A trace that starts inside solid says nothing and is
      // refused.
      if (tr.startsolid != 0 || tr.fraction < 0.8f) continue;
    } else if (!CanSeeEntityPoint(at, gm.ClassName(e))) {
      continue;
    }
    // 4.
    const int32_t type = ClassifyItem(e);
    // The order matters: AcceptItemForTeam may start tasks, speak or ignore the item, so it must
    // only see items that the cheaper tests let through.
    if (type == 0 || !MayPickUp(e, type) || !AcceptItemForTeam(e, at, type)) continue;
    pickupItem = e;
    pickupType = type;
    nodeTime.start();
    break;
  }
  // 5.
  DropUnreachablePickup();
}

// Clears the choice itself whenever it answers false, so callers need no cleanup.
bool Bot::IsPickupStillValid(const tstd::Array<InterestingEntity>& list, float maxDistSq) {
  Game& gm = game();
  if (!gm.IsValidEntity(pickupItem)) {
    pickupItem = nullptr;
    pickupType = 0;
    return false;
  }
  // A trigger skips the list, distance and sight tests below and stays chosen as long as the
  // entity is valid.
  if (pickupType == 5 && Begins(gm.ClassName(pickupItem), "trigger_")) return true;
  bool listed = false;
  for (size_t i = 0; i < list.length() && !listed; ++i) listed = list[i].entity == pickupItem;
  const tstd::Vec3D at = gm.GetEntityOrigin(pickupItem);
  // An owner who is a valid player means somebody carries the item now. A bomb stays chosen
  // without a sight test, so losing view of it on the way does not cancel the walk.
  if (listed && (pickupItem->v.effects & 0x80) == 0 && !gm.IsValidPlayer(pickupItem->v.owner) &&
      (at - origin()).length_sq() <= maxDistSq &&
      (gm.IsBombEntity(pickupItem) || CanSeeEntityPoint(at, gm.ClassName(pickupItem))))
    return true;
  pickupItem = nullptr;
  pickupType = 0;
  return false;
}

// Results used throughout: 0 nothing, 1 weapon, 2 dropped bomb, 3 planted bomb, 4 hostage, 6
// shield, 7 defuse kit, 8 custom item, 9 ammo, kit or a weapon not yet told apart. Type 5, a thing
// to use or a trigger to enter, is handled elsewhere but never returned here.
int32_t Bot::ClassifyItem(Edict* e) {
  Game& gm = game();
  const char* cls = gm.ClassName(e);
  const char* model = ModelName(e);
  const bool bombMap = (gm.map_flags & MapBomb) != 0;
  if ((gm.map_flags & MapHostage) != 0 && gm.IsHostage(e)) return 4;
  // Must come before the general weaponbox test, which would take the bomb's backpack for an
  // ordinary weapon.
  if (bombMap && Begins(cls, "weaponbox") && Is(model, "backpack.mdl")) return Above("ignore_objectives", 0.0f) ? 0 : 2;
  if (Begins(cls, "weaponbox") || Begins(cls, "armoury_entity") ||
      (gm.flags.has(GameFlag::Deathmatch) && Begins(cls, "dkdm"))) {
    if (isThrowingGrenade) return 0;
    const int32_t t = Above("pickup_ammo_and_kits", 0.0f) ? ClassifyAmmoOrKit(model) : 1;
    return Above("pickup_best", 0.0f) ? t : 0;
  }
  if (Begins(cls, "weapon_shield")) {
    if (isThrowingGrenade) return 0;
    return Above("pickup_best", 0.0f) ? 6 : 0;
  }
  if (bombMap) {
    // A defuse kit the bot has no use for falls through to the last test, which excludes it by
    // name, and ends as 0.
    if (Begins(cls, "item_thighpack")) {
      if (team == 1 && !hasDefuser) return 7;
    } else if (Begins(cls, "grenade") && Is(model, config().FetchCustomVariable("C4ModelName").c_str())) {
      return 3;
    }
  }
  if (Above("pickup_custom_items", 0.0f) && gm.IsItem(e) && !Begins(cls, "item_thighpack")) return 8;
  return 0;
}

// Answers 1 for supplies the bot does not need and 9 for the rest. A 1 is no direct refusal:
// MayPickUp then demands that the item be a better weapon. Weapon models also come out as 9 and
// are sorted out there.
int32_t Bot::ClassifyAmmoOrKit(const char* model) {
  const tstd::Array<WeaponInfo>& table = config().weapons;
  const uint32_t owned = OwnedWeapons();
  auto fullEnough = [&](int32_t row) {
    if (row < 0 || static_cast<size_t>(row) >= table.length()) return false;
    const int32_t id = table[static_cast<size_t>(row)].id;
    if (id < 0 || id > 31) return false;
    // Enough means more than 30 percent of the maximum reserve: with an ammo_max of 90, 28 rounds
    // suffice and 27 do not.
    return static_cast<float>(ReserveAmmoOf(id)) > 0.3f * static_cast<float>(config().weapon_properties[id].ammo_max);
  };
  // 1.
  if (fullEnough(BestPistolIndex()) && Is(model, "357ammobox.mdl")) return 1;
  // 2.
  if (!isVip) {
    const int32_t best = BestOwnedWeaponIndex();
    // Only a primary weapon counts here, since the rows below kPistolRows are the knife and
    // pistols. With it well stocked, ammo for other classes answers 1, while its own class's ammo
    // goes on to the later tests.
    if (best >= static_cast<int32_t>(kPistolRows) && fullEnough(best) && !isThrowingGrenade && !HasShield()) {
      const int32_t type = table[static_cast<size_t>(best)].weapon_class;
      const char* keep = nullptr;
      if (type == 4 || type == 5) keep = "9mmarclip.mdl";
      else if (type == 3) keep = "shotbox.mdl";
      else if (type == 6) keep = "9mmclip.mdl";
      else if (type == 7) keep = "crossbow_clip.mdl";
      else if (type == 8) keep = "chainammo.mdl";
      static const char* const kAmmo[] = {"9mmarclip.mdl", "shotbox.mdl", "9mmclip.mdl", "crossbow_clip.mdl",
                                          "chainammo.mdl"};
      // A class without an entry above leaves keep null, and then all five ammo models answer 1.
      for (const char* a : kAmmo)
        if (Is(model, a) && (keep == nullptr || std::strcmp(a, keep) != 0)) return 1;
    }
  }
  // 3.
  if (Is(model, "medkit.mdl") && entityVars->health >= 100.0f) return 1;
  if ((Is(model, "kevlar.mdl") || Is(model, "battery.mdl") || Is(model, "assault.mdl")) &&
      entityVars->armorvalue >= 100.0f)
    return 1;
  struct Grenade {
    const char* model;
    const char* weapon;
  };
  static const Grenade kGrenades[] = {{"flashbang.mdl", "weapon_flashbang"},
                                      {"hegrenade.mdl", "weapon_hegrenade"},
                                      {"smokegrenade.mdl", "weapon_smokegrenade"}};
  for (const Grenade& g : kGrenades) {
    if (!Is(model, g.model)) continue;
    // The grenade's id comes from the weapon table by name; the 0 to 31 check keeps the shift
    // within the owned mask.
    for (size_t i = 0; i < table.length(); ++i)
      if (table[i].name.data != nullptr && std::strcmp(table[i].name.data, g.weapon) == 0 && table[i].id >= 0 &&
          table[i].id <= 31 && (owned & (1u << table[i].id)) != 0)
        return 1;
  }
  return 9;
}

bool Bot::MayPickUp(Edict* e, int32_t type) {
  if (type == 1 || type == 9) {
    if (isVip || !pickupTimer.passed()) return false;
    if (IsBetterWeapon(e)) {
      // With neither a loaded weapon nor reserve ammo the timer is set for 15 seconds, during
      // which the test above refuses further items of types 1 and 9.
      if (!HasLoadedWeapon() && !HasReserveAmmo()) pickupTimer.set(15.0f);
      return true;
    }
    if (type != 9) return false;
    const char* model = ModelName(e);
    const tstd::Array<WeaponInfo>& table = config().weapons;
    // A type 9 item whose model is in the weapon table is a real weapon, and it already failed the
    // comparison above. Only ammo and kits get past this loop.
    for (size_t i = 0; i < table.length(); ++i)
      if (Is(model, table[i].model.data != nullptr ? table[i].model.data : "")) return false;
    return true;
  }
  if (type == 6) {
    if ((entityVars->weapons & kDualPistolsBit) != 0 || HasShield() || isVip) return false;
    // Without a primary weapon a shield costs nothing; with one it must win the comparison.
    if ((entityVars->weapons & kPrimaryBits) == 0) return true;
    return IsBetterWeapon(e);
  }
  return true;
}

// True means the bot should walk to the item. False can also mean that the find was answered in
// another way, by guard or escape tasks and a voice message.
bool Bot::AcceptItemForTeam(Edict* e, const tstd::Vec3D& at, int32_t type) {
  if (team == 0) {
    if (type == 2) {
      destination = at;
      PushChatterMessage(kChatterFoundC4);
      // The old route leads to the former goal, so it is dropped together with goalNode once
      // destination points at the bomb.
      ClearPath();
      goalNode = -1;
      return true;
    }
    if (type == 4) return AcceptHostageAsTerrorist(e, at);
    if (type == 3) {
      if (bombGuardChosen) return false;
      // Set before the node search, so the reaction happens once even when no defend node is
      // found.
      bombGuardChosen = true;
      GameState& state = GameState::instance();
      const int32_t n = FindDefendNode(at);
      if (n < 0) return false;
      const float now = tstd::engine_time();
      // The latest time to set out, at three quarters of the bomb timer less the walk. Planted at
      // 100 with a 40 second timer, a node 500 units away and a speed of 250 give 100 + 30 - 2 =
      // 128.
      const float e2 = state.plant_time + 0.75f * cv("mp_c4timer").value() -
                       Horizontal(origin(), graph().node(n).origin) / SafeSpeed(entityVars->maxspeed);
      if (now < e2) {
        CompleteTask(kTaskMoveTo);
        StartTask(kTaskCamp, 37.0f, -1, e2, true);
        StartTask(kTaskMoveTo, 50.0f, n, e2, true);
        ChooseCampStance(n);
        if (random.get_int(0, 99) < 85 && CountEnemiesNear(origin(), 768.0f) < 4)
          PushChatterMessage(kChatterDefendingBombSite);
      } else {
        PushChatterMessage(kChatterShesGonnaBlow);
      }
      return false;
    }
    return true;
  }
  if (team == 1) {
    if (type == 4) return IsHostageFree(e);
    if (type == 3) return AcceptPlantedBombAsCT(e, at);
    if (type == 2) {
      // Integer arithmetic from left to right: difficulty 0 gives 25 percent, 3 gives 37 + 25 = 62
      // and 4 gives 75. A failed roll leaves bombGuardChosen unset, so a later search may roll
      // again.
      if (!bombGuardChosen && random.get_int(0, 99) < 25 * difficulty / 2 + 25) {
        const int32_t n = FindDefendNode(at);
        if (n >= 0) {
          const float now = tstd::engine_time();
          StartTask(kTaskCamp, 37.0f, -1,
                    now + random.get_float(cv("camping_time_min").value(), cv("camping_time_max").value()), true);
          StartTask(kTaskMoveTo, 50.0f, n, now + random.get_float(10.0f, 30.0f), true);
          ChooseCampStance(n);
          bombGuardChosen = true;
          IgnoreItem(e);
          PushChatterMessage(kChatterGoingToGuardDroppedBomb);
        }
      }
      return false;
    }
  }
  return true;
}

bool Bot::AcceptHostageAsTerrorist(Edict* hostage, const tstd::Vec3D& at) {
  // Ignored before any decision, so the same hostage does not bring a new roll on each search.
  IgnoreItem(hostage);
  const float now = tstd::engine_time();
  // The chance is cut to whole percent: difficulty 1 gives 375 / 50 = 7, difficulty 4 gives 30,
  // and 0 never guards.
  if (!hostageGuardChosen && personality != kPersonalityRusher && random.get_int(0, 99) < difficulty * 375 / 50 &&
      now - campEndTime > 15.0f && CountTeammatesNear(at, 384.0f) < 3) {
    const int32_t n = FindDefendNode(at);
    if (n >= 0) {
      StartTask(kTaskCamp, 37.0f, -1,
                now + random.get_float(cv("camping_time_min").value(), cv("camping_time_max").value()), true);
      StartTask(kTaskMoveTo, 50.0f, n, now + random.get_float(3.0f, 6.0f), true);
      ChooseCampStance(n);
      hostageGuardChosen = true;
      PushChatterMessage(kChatterGoingToGuardHostages);
    }
  }
  return false;
}

bool Bot::IsHostageFree(Edict* hostage) {
  Game& gm = game();
  if (!gm.IsAlive(hostage)) return false;
  // Covers this bot too, so a hostage it already leads is not free to it either.
  for (Bot* b : roster().bots)
    if (b->alive && Contains(b->hostages, hostage)) return false;
  const tstd::Vec3D at = gm.GetEntityOrigin(hostage);
  ClientTable& clients = ClientTable::instance();
  for (int i = 1; i < ClientTable::kSlots; ++i) {
    const ClientEntry& c = clients.entry(i);
    // Bots are skipped because their hostages lists were checked above. Human teammates have no
    // such list, so being within 240 units of the hostage counts as leading it.
    if (c.entity == nullptr || (c.flags & kClientUsed) == 0 || (c.flags & kClientAlive) == 0 ||
        (c.flags & kClientBot) != 0 || c.team != team)
      continue;
    if ((c.origin - at).length_sq() < 240.0f * 240.0f) return false;
  }
  return true;
}

bool Bot::AcceptPlantedBombAsCT(Edict* bomb, const tstd::Vec3D& at) {
  Game& gm = game();
  if ((senseFlags & kSenseSee) != 0 && gm.IsValidEntity(enemy) && gm.IsAlive(enemy)) return false;
  // Comes before any thought of defusing. The escape task also makes FindPickupItem stop at its
  // first test, so the bomb is not chosen again while that task is current.
  if (ShouldEscapeFromBomb()) {
    ResetTasks();
    StartTask(kTaskEscapeFromBomb, 100.0f, -1, 0.0f, true);
    return false;
  }
  // A bot that already ran from this bomb would walk back into the blast.
  if (escapingBomb) return false;
  if (random.get_int(0, 99) < 70) PushChatterMessage(kChatterFoundBombPlace);
  // The bot goes to the bomb itself unless a teammate has it in hand; then it guards nearby, at
  // most once while bombGuardChosen stays set.
  if (actionInProgress || !IsBombHandledByTeammate(at)) return true;
  if (!bombGuardChosen) {
    bombGuardChosen = true;
    const int32_t n = FindDefendNode(at);
    if (n >= 0) {
      GameState& state = GameState::instance();
      // Uses the whole bomb timer, unlike the other team's three quarters: the figures 100, 40,
      // 500 and 250 give 138.
      const float e2 = state.plant_time + cv("mp_c4timer").value() -
                       Horizontal(origin(), graph().node(n).origin) / SafeSpeed(entityVars->maxspeed);
      CompleteTask(kTaskMoveTo);
      StartTask(kTaskCamp, 37.0f, -1, e2, true);
      StartTask(kTaskMoveTo, 50.0f, n, e2, true);
      ChooseCampStance(n);
      if (random.get_int(0, 99) < 85) PushChatterMessage(kChatterDefendingBombSite);
    }
  }
  return false;
}

void Bot::DropUnreachablePickup() {
  Game& gm = game();
  if (!gm.IsValidEntity(pickupItem)) return;
  // The bot that claimed the item first keeps it. It is not put on the ignore list here, so this
  // bot may choose it later if the other gives up.
  for (Bot* b : roster().bots)
    if (b != this && b->alive && b->pickupItem == pickupItem) {
      pickupItem = nullptr;
      pickupType = 0;
      return;
    }
  float allowance = 20.0f;
  if (pickupType == 4) allowance = 50.0f;
  else if (pickupType == 2 || pickupType == 3) allowance = 72.0f;
  else if (pickupType == 1 || pickupType == 9) allowance = 48.0f;
  const tstd::Vec3D at = gm.GetEntityOrigin(pickupItem);
  // The allowance is measured from the eyes: a weapon up to 48 units above them is kept, one at 49
  // is ignored.
  if (at.z > eyes().z + allowance || IsDeadlyDrop(at)) {
    IgnoreItem(pickupItem);
    pickupItem = nullptr;
    pickupType = 0;
  }
}

void Bot::ForgetPickupItem() {
  Game& gm = game();
  const bool onTask = GetCurrentTask().kind == kTaskPickupItem;
  const bool valid = gm.IsValidEntity(pickupItem);
  if (!onTask && (senseFlags & 0x8) == 0 && !valid) return;
  // An item given up during an action is not ignored and can be chosen again.
  if (valid && !actionInProgress) IgnoreItem(pickupItem);
  itemSearchTimer.set(5.0f);
  pickupItem = nullptr;
  pickupType = 0;
  senseFlags &= ~0x8u;
  // onTask was read at the top because the reset changes the current task. The fields are cleared
  // first, so the new task starts without an item.
  if (onTask) {
    ResetTasks();
    CheckNodeProgress();
  }
}

// Drops a weapon: take it in hand, then the game's "drop".
void Bot::DropOwnedWeapon(int32_t row) {
  const tstd::Array<WeaponInfo>& table = config().weapons;
  if (row < 0 || static_cast<size_t>(row) >= table.length()) return;
  const int32_t id = table[static_cast<size_t>(row)].id;
  // Recorded before the drop, while the clip and reserve can still be read for this weapon.
  if (id >= 0 && id <= 31 && ClipOf(id) == 0 && ReserveAmmoOf(id) <= 0) emptyWeapons |= 1 << id;
  SwitchToWeapon(id);
  IssueCommand("drop");
}

void Bot::TaskPickupItem() {
  Game& gm = game();
  Graph& g = graph();
  // 1.
  if (!gm.IsValidEntity(pickupItem)) {
    pickupItem = nullptr;
    // The item is gone, taken or cleared by a branch below. The cursor moves on while the next
    // node is no farther than the current one, so the bot resumes its route nearby instead of
    // walking back.
    if (path.cursor < path.length - 1) {
      const tstd::Vec3D here = origin();
      while (path.cursor < path.length - 1) {
        const int32_t cur = path.nodes[static_cast<size_t>(path.cursor)];
        const int32_t next = path.nodes[static_cast<size_t>(path.cursor + 1)];
        if (!g.in_range(cur) || !g.in_range(next) ||
            (g.node(next).origin - here).length_sq() > (g.node(cur).origin - here).length_sq())
          break;
        ++path.cursor;
      }
      SetCurrentNode(path.nodes[static_cast<size_t>(path.cursor)]);
    }
    ResetTasks();
    return;
  }
  // 2.
  const tstd::Vec3D p = gm.GetEntityOrigin(pickupItem);
  destination = entityLookAt = p;
  const tstd::Vec3D here = origin();
  const float dx = p.x - here.x, dy = p.y - here.y;
  const float h2 = dx * dx + dy * dy;
  const float dz = p.z - here.z;
  const float d2 = h2 + dz * dz;
  const tstd::Array<WeaponInfo>& table = config().weapons;
  switch (pickupType) {
    case 1:
    case 9: {
      aimFlags |= kAimNav;
      // Distances here are squared: 2500 is 50 units. Farther away the bot just keeps walking.
      if (d2 >= 2500.0f) break;
      const char* model = ModelName(pickupItem);
      bool pistol = false;
      for (size_t i = 0; i < kPistolRows && i < table.length(); ++i)
        if (table[i].model.data != nullptr && Is(model, table[i].model.data)) pistol = true;
      bool ignored = false;
      if (pistol) {
        DropOwnedWeapon(BestPistolIndex());
        if (HasShield()) DropOwnedWeapon(BestPistolIndex());
      } else {
        const int32_t best = BestOwnedWeaponIndex();
        // Compared before the drop, since afterwards the old weapon would no longer be part of the
        // comparison.
        const bool better = IsBetterWeapon(pickupItem);
        if ((best >= static_cast<int32_t>(kPistolRows) || HasShield()) && better) DropOwnedWeapon(best);
        if (best == 0 || !better) {
          IgnoreItem(pickupItem);
          pickupItem = nullptr;
          pickupType = 0;
          ignored = true;
        }
      }
      if (!ignored) {
        RebuyInBuyZone();
        CheckSilencer();
      }
      break;
    }
    case 2:
      // A bomb within 48 units but higher than one step cannot be reached by walking, so its touch
      // is triggered directly.
      if (h2 < 2304.0f && dz > cv("sv_stepsize").value()) CallGame(EntitySlot::Touch, pickupItem, entity);
      break;
    case 3:
      aimFlags |= kAimEntity;
      // Within 80 units. Movement and its checks are switched off before the defuse task starts,
      // so the bot stands still.
      if (team == 1 && d2 < 6400.0f) {
        PushChatterMessage(kChatterDefusingC4);
        if (aliveEnemies > 0 && aliveTeammates < 3 && random.get_int(0, 99) < 90)
          PushChatterMessage(kChatterNeedBackup);
        movementChecks = terrainCheck = false;
        forwardSpeed = sideSpeed = 0.0f;
        StartTask(kTaskDefuseBomb, 88.0f, -1, 0.0f, true);
      }
      break;
    case 4: {
      aimFlags |= kAimEntity;
      if (!gm.IsAlive(pickupItem)) {
        pickupItem = nullptr;
        pickupType = 0;
        ResetTasks();
        return;
      }
      if (d2 < 2500.0f && YawDeviation(p - eyes()) < 10.0f) {
        CallGame(EntitySlot::Use, pickupItem, entity);
        if (random.get_int(0, 99) < 80) PushChatterMessage(kChatterUseHostage);
        // This list is what IsHostageFree reads, so the entry must exist before the search below
        // or the same hostage would be found again. It is also made before pickupItem is cleared.
        if (!Contains(hostages, pickupItem)) hostages.push(pickupItem);
        pickupItem = nullptr;
        pickupType = 0;
        ResetTasks();
        // The next free hostage nearby, by the node nearest to it.
        float best = 9999999.0f;
        int32_t bestNode = -1;
        gm.SearchEntities(here, 1024.0f, [this, &best, &bestNode](Edict* e) {
          Game& game_ = game();
          if (!game_.IsHostage(e) || !game_.IsValidEntity(e) || !game_.IsAlive(e) || !IsHostageFree(e))
            return EntitySearchResult::Continue;
          const int32_t n = graph().FindNearestNode(game_.GetEntityOrigin(e), 9999999.0f, -1);
          if (!graph().in_range(n)) return EntitySearchResult::Continue;
          // Nodes are compared by their distance to the bot, squared, not to the hostage just
          // used.
          const float dist = (graph().node(n).origin - origin()).length_sq();
          if (dist < best) {
            best = dist;
            bestNode = n;
          }
          return EntitySearchResult::Continue;
        });
        if (bestNode >= 0) {
          CompleteTask(kTaskMoveTo);
          StartTask(kTaskMoveTo, 50.0f, bestNode, 0.0f, true);
        }
      }
      ResetNavigationTimeout();
      break;
    }
    case 5: {
      aimFlags |= kAimEntity;
      const bool trigger = Begins(gm.ClassName(pickupItem), "trigger_");
      bool used = false;
      if (!trigger) {
        // 24 units when a lift is involved, 90 otherwise, both squared.
        const float reach = gm.IsValidEntity(liftEntity) ? 576.0f : 8100.0f;
        if (d2 < reach) {
          forwardSpeed = sideSpeed = 0.0f;
          CallGame(EntitySlot::Use, pickupItem, entity);
          used = true;
        }
      } else {
        const EntityVars& t = pickupItem->v;
        // A trigger counts as used once the bot stands within its ground outline; height is not
        // compared and no Use call is made.
        used = here.x >= t.absmin[0] && here.x <= t.absmax[0] && here.y >= t.absmin[1] && here.y <= t.absmax[1];
      }
      if (used) {
        pickupItem = nullptr;
        pickupType = 0;
        useTimer.set(3.0f);
        doorUseTimer.set(1.5f);
        ResetTasks();
      }
      break;
    }
    case 6:
      aimFlags |= kAimNav;
      // Having the shield ends the errand; clearing pickupItem makes the next run take the first
      // branch, which resets the tasks.
      if (HasShield()) {
        pickupItem = nullptr;
        pickupType = 0;
      } else if (d2 < 2500.0f) {
        const int32_t best = BestOwnedWeaponIndex();
        // The primary is dropped on arrival to make room for the shield.
        if (best >= static_cast<int32_t>(kPistolRows)) DropOwnedWeapon(best);
      }
      break;
    case 7:
      aimFlags |= kAimNav;
      if (hasDefuser) {
        pickupItem = nullptr;
        pickupType = 0;
      }
      break;
    default: break;
  }
}

}  // namespace bot
