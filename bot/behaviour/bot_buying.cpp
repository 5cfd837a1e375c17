// Buying equipment and handing a primary weapon to a poorer teammate.
#include <cmath>
#include <cstring>

#include "behaviour/bot.h"
#include "behaviour/roster.h"
#include "console/config.h"
#include "console/utility.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "engine/game_flags.h"
#include "engine/round_state.h"
#include "graph/graph.h"

namespace bot {

namespace {

// Spends a bot's money one step at a time. Each BuyItems call rebuilds buyFlags, runs the step
// that buyState names and moves on to the next; the weapon steps and pickers rely on those flags,
// so they must run after that rebuild. A weapon pick filters the preference list down to a few
// candidates, then lets personality, difficulty and chance choose among them. RebuyInBuyZone
// restarts the sequence later in a round, and DonatePrimaryWeapon covers a teammate without a
// primary.
constexpr int32_t kPrimaryWeapons = 0x59FCF1A8;    // 3 5 7 8 12-15 18-24 27 28 30
constexpr int32_t kSecondaryWeapons = 0x04030C02;  // 1 10 11 16 17 26
constexpr int32_t kDefaultPistols = (1 << 16) | (1 << 17);

enum BuyFlag : int32_t {
  kBuyLegacyMenus = 0x1,
  kBuyPrimariesDisabled = 0x2,
  kBuyPistolRound = 0x4,
  kBuyDefaultPistol = 0x8,
  kBuyCarriesPrimary = 0x10,
  kBuyTeamMayBuy = 0x20,
};

// Positions in the configured economyLimits list. The entry at 7 is the first of three, one per
// personality, which is why the next key is 10.
enum EconomyKey : int32_t {
  kEconomyPrimary = 0,
  kEconomySmgCT = 1,
  kEconomySmgT = 2,
  kEconomyShotgun = 3,
  kEconomyShotgunMax = 4,
  kEconomyHeavy = 5,
  kEconomyHeavyMax = 6,
  kEconomyProstockNormal = 7,
  kEconomyShield = 10,
};

constexpr int32_t kVest = 31, kVestHelmet = 32, kDefuser = 33;
constexpr int32_t kHeGrenade = 4, kFlashbang = 25, kSmokeGrenade = 9;

// The character of amx_restrweapons that stands for each weapon id; -1 for ids that read the other string.
constexpr int8_t kWeaponPosition[31] = {-1, 4, -1, 20, -1, 8, -1, 12, 19, -1, 5, 6,  13, 23, 17, 18,
                                        1,  2, 21, 9,  24, 7, 16, 10, 22, -1, 3, 15, 14, -1, 11};

// The range test comes first because shifting by a negative count or by 32 and more is undefined.
bool InSet(int32_t id, int32_t mask) { return id >= 0 && id < 32 && (mask & (1 << id)) != 0; }

// A key beyond the configured list reads as 0, so a short list gives zero limits instead of an
// out-of-range read.
int32_t Economy(int32_t key) {
  const tstd::Array<int32_t>& limits = config().economyLimits;
  return key >= 0 && static_cast<size_t>(key) < limits.length() ? limits[static_cast<size_t>(key)] : 0;
}

// The result points into the table, so it holds only while the table is neither changed nor freed.
const WeaponInfo* FindEntry(const tstd::Array<WeaponInfo>& table, int32_t id) {
  for (const WeaponInfo& w : table)
    if (w.id == id) return &w;
  return nullptr;
}

bool IsTeam(int32_t team) { return team == 0 || team == 1; }

int32_t WeaponBits(const Bot& b) { return b.entityVars != nullptr ? b.entityVars->weapons : 0; }

}  // namespace

// A configured alias wins over the built-in equipment name. An id found in neither gives "none",
// which a restriction entry of the same text would match.
tstd::StringRef WeaponAlias(int32_t id) {
  for (const WeaponInfo& w : config().weapons)
    if (w.id == id && !w.alias.empty()) return w.alias;
  for (const EquipmentInfo& e : kEquipment)
    if (e.id == id) return tstd::StringRef(e.alias);
  return tstd::StringRef("none");
}

// Looks up one character per item: weapon 26 reads position 3 of the weapon string, the defuser
// position 5 of the equipment string. An id without a position, a missing string or one too short
// to reach the position means unrestricted, and a character other than '0' means restricted.
bool IsRestrictedByAmx(int32_t id) {
  if (!game().flags.has(GameFlag::Metamod) || !engine().has<EngineSlot::CvarGetString>()) return false;
  // These bounds also keep the index into the 31-entry position table in range.
  bool weapon = id >= 1 && id <= 30 && id != 2 && id != 4 && id != 6 && id != 9 && id != 25 && id != 29;
  int32_t position = -1;
  if (weapon) {
    position = kWeaponPosition[id];
  } else {
    switch (id) {
      case kVest: position = 0; break;
      case kVestHelmet: position = 1; break;
      case kFlashbang: position = 2; break;
      case kHeGrenade: position = 3; break;
      case kSmokeGrenade: position = 4; break;
      case kDefuser: position = 5; break;
      default: break;
    }
  }
  if (position < 0) return false;
  const char* value = engine().call<EngineSlot::CvarGetString>(weapon ? "amx_restrweapons" : "amx_restrequipammo");
  if (value == nullptr || std::strlen(value) <= static_cast<size_t>(position)) return false;
  return value[position] != '0';
}

// An item is restricted if either source names it: the server's own list is checked first, and a
// miss there still falls through to the other setting.
bool IsWeaponRestricted(int32_t id) {
  const char* text = cv("restricted_weapons").text();
  if (text != nullptr && text[0] != '\0') {
    tstd::StringRef alias = WeaponAlias(id);
    // Entries between ";" as they stand: nothing is trimmed, and an empty entry matches nothing.
    const char* at = text;
    // The last entry has no ";" after it, so its length runs to the end of the text and it is
    // compared before the loop stops.
    for (;;) {
      const char* end = std::strchr(at, ';');
      size_t n = end != nullptr ? static_cast<size_t>(end - at) : std::strlen(at);
      if (n > 0 && tstd::StringRef(at, n).equals(alias)) return true;
      if (end == nullptr) break;
      at = end + 1;
    }
  }
  return IsRestrictedByAmx(id);
}

void Bot::BuyItems() {
  Game& g = game();
  float now = tstd::engine_time();
  if (!fastBuy) {
    // A normal purchase sequence waits 0.3 to 0.5 s between steps, while a fast one is due again
    // at once.
    float interval = 0.3f + 0.2f * random.get_float(0.0f, 1.0f);
    buyTimer.duration = interval;
    buyTimer.time = now + interval;
  } else {
    buyTimer.duration = 0.0f;
    buyTimer.time = now;
  }

  const tstd::Array<WeaponInfo>& table = config().weapons;
  int32_t weapons = WeaponBits(*this);
  buyFlags = 0;
  if (g.flags.has(GameFlag::Legacy)) buyFlags |= kBuyLegacyMenus;
  const WeaponInfo* ak = FindEntry(table, 28);
  const WeaponInfo* deagle = FindEntry(table, 26);
  // These two table entries together are read as the sign of a map where primaries cannot be
  // bought; both must exist before their teams are compared.
  if (ak != nullptr && deagle != nullptr && ak->team_standard == -1 && deagle->team_standard == 1)
    buyFlags |= kBuyPrimariesDisabled;
  // Money exactly equal to the starting sum is what marks a pistol round here.
  if (money == cv("mp_startmoney").int_value()) buyFlags |= kBuyPistolRound;
  if ((weapons & kDefaultPistols) != 0) buyFlags |= kBuyDefaultPistol;
  if ((weapons & kPrimaryWeapons) != 0) buyFlags |= kBuyCarriesPrimary;
  // The team is checked first because it indexes the roster's team array.
  if (IsTeam(team) && roster().teams[team].economicsFlag) buyFlags |= kBuyTeamMayBuy;

  const Config& c = config();
  const tstd::Array<int32_t>& preferences = personality == kPersonalityRusher    ? c.weaponPrefsRusher
                                            : personality == kPersonalityCareful ? c.weaponPrefsCareful
                                                                                 : c.weaponPrefsNormal;
  bool legacy = (buyFlags & kBuyLegacyMenus) != 0;
  bool may_buy = (buyFlags & kBuyTeamMayBuy) != 0;
  switch (buyState) {
    case 0: BuyPrimaryWeapon(preferences, table); break;
    case 1: {
      float u = random.get_float(0.0f, 1.0f);
      float armour = entityVars != nullptr ? entityVars->armorvalue : 0.0f;
      // The threshold is drawn between 50 and 80, so a bot with 65 armour buys when u is above
      // 0.5. Armour also waits for a primary, unless primaries are not for sale, so the main
      // weapon gets the money first.
      if (50.0f + 30.0f * u > armour && may_buy && (buyFlags & (kBuyPrimariesDisabled | kBuyCarriesPrimary)) != 0) {
        // A helmet that is too dear or restricted falls back to the plain vest, which has its own
        // restriction check.
        if (money > 1500 && !IsWeaponRestricted(kVestHelmet)) IssueCommandInt("buyequip;menuselect %d", 2);
        else if (!IsWeaponRestricted(kVest)) IssueCommandInt("buyequip;menuselect %d", 1);
      }
      break;
    }
    case 2: BuySecondaryWeapon(preferences, table); break;
    case 3:
      if (!fastBuy)
        for (int i = 0; i < 7; ++i) IssueCommandInt("buyammo%d", random.get_int(1, 2));
      if ((weapons & kPrimaryWeapons) != 0) IssueCommandInt("buy;menuselect %d", 6);
      if ((weapons & kSecondaryWeapons) != 0) IssueCommandInt("buy;menuselect %d", 7);
      // A primary already marked for reloading by the first step keeps its priority over the
      // pistol.
      if (reloadState != 1) reloadState = 2;
      break;
    case 4:
      if ((g.map_flags & MapBomb) != 0 && team == 1 && random.get_int(0, 99) < 80 && money > 200 &&
          !IsWeaponRestricted(kDefuser)) {
        if (legacy) IssueCommandInt("buyequip;menuselect %d", 6);
        else IssueCommand("defuser");
      }
      break;
    case 5: {
      if (!may_buy) break;
      tstd::Random& shared = tstd::RandomInstance();
      const tstd::Array<int32_t>& chances = c.grenadeChances;
      auto chance = [&](size_t i) { return i < chances.length() ? chances[i] : 0; };
      struct Grenade {
        int32_t id;
        int32_t least_money;
        int32_t item;
      } const grenades[3] = {{kHeGrenade, 400, 4}, {kFlashbang, 300, 3}, {kSmokeGrenade, 400, 5}};
      for (size_t i = 0; i < 3; ++i) {
        // Drawn before the money and restriction tests, so each grenade uses one number from the
        // shared generator whatever the outcome. A chance missing from the list is 0, which no
        // draw can be below.
        int32_t draw = shared.get_int(0, 99);
        if (draw < chance(i) && money >= grenades[i].least_money && !IsWeaponRestricted(grenades[i].id)) {
          IssueCommand("buyequip");
          IssueCommandInt("menuselect %d", grenades[i].item);
        }
      }
      break;
    }
    case 6: {
      const Node* node = CurrentNodeRecord();
      // The null test on the node must precede the read of its light below; the random draw is
      // reached only when the cheaper conditions hold.
      if (!may_buy || money <= 2500 || hasNightVision || random.get_int(0, 99) >= 30 || node == nullptr) break;
      int32_t sky =
          (cv("sv_skycolor_r").int_value() + cv("sv_skycolor_g").int_value() + cv("sv_skycolor_b").int_value()) / 3;
      float light = node->light;
      // A bright sky asks for a darker node: light 20 is too bright when the sky average is 60,
      // but dark enough when it is 30.
      if ((sky >= 50 && light <= 15.0f) || (sky < 50 && light < 40.0f)) {
        if (legacy) IssueCommandInt("buyequip;menuselect %d", 7);
        else IssueCommand("nvgs");
      }
      break;
    }
    default: break;
  }
  // Advances even when a step bought nothing, so a refused or unaffordable item cannot stall the
  // sequence.
  ++buyState;
  PushRadioMessage(100);
}

// Decides first whether to keep what the bot carries, and only then picks a weapon. Keeping it
// sets reloadState, 1 for the primary and 2 for the pistol, and ends the step; going on needs the
// team's permission to buy.
void Bot::BuyPrimaryWeapon(const tstd::Array<int32_t>& preferences, const tstd::Array<WeaponInfo>& table) {
  int32_t weapons = WeaponBits(*this);
  bool carries_secondary = (weapons & kSecondaryWeapons) != 0;
  bool carries_primary = (buyFlags & kBuyCarriesPrimary) != 0;
  bool shield = HasShield();
  if (shield || carries_primary) {
    bool upgrade = false;
    const WeaponInfo* ak = FindEntry(table, 28);
    if ((buyFlags & kBuyTeamMayBuy) != 0 && ak != nullptr && ak->team_standard != -1 && money >= 4000) {
      // Replacing a weapon needs a margin that depends on the one in hand: weapon 3 needs more
      // than 5000, weapon 19 more than 6000. A restricted weapon is replaced from the 4000 tested
      // above.
      upgrade = (currentWeapon == 3 && money > 5000) || (currentWeapon == 19 && money > 6000) ||
                (currentWeaponType == kWeaponShotgun && money > 4000) || IsWeaponRestricted(currentWeapon);
    }
    if (!upgrade) {
      if (carries_primary && !shield) reloadState = 1;
      else if (carries_secondary || shield) reloadState = 2;
      return;
    }
  } else if ((buyFlags & kBuyTeamMayBuy) == 0) {
    if (carries_secondary) reloadState = 2;
    return;
  }
  // After a win the bot may spend everything; otherwise it holds back 500 to 1000 for later.
  int32_t reserve = roster().lastWinnerTeam == team ? 0 : random.get_int(500, 1000);
  const WeaponInfo* w = PickPrimaryWeapon(preferences, table, reserve);
  if (w == nullptr) return;
  IssueCommandInt("buy;menuselect %d", w->buy_group);
  bool legacy = (buyFlags & kBuyLegacyMenus) != 0;
  // Legacy menus have one item number per weapon, while the others number the items separately for
  // each team.
  IssueCommandInt("menuselect %d", legacy ? w->menu_item : team == 0 ? w->menu_item_team1 : w->menu_item_team2);
}

void Bot::BuySecondaryWeapon(const tstd::Array<int32_t>& preferences, const tstd::Array<WeaponInfo>& table) {
  bool pistol = (buyFlags & kBuyDefaultPistol) != 0;
  // Outside maps without primaries, only a bot still holding a default pistol buys another: in 60
  // of 100 pistol rounds, after a win with more than 2000 to 3000, or beside a primary with more
  // than 7500 to 9000. The money limits are drawn anew on each call.
  bool buy = (buyFlags & kBuyPrimariesDisabled) != 0 ||
             ((buyFlags & kBuyPistolRound) != 0 && pistol && random.get_int(0, 99) < 60) ||
             (pistol && roster().lastWinnerTeam == team && money > random.get_int(2000, 3000)) ||
             ((buyFlags & kBuyCarriesPrimary) != 0 && pistol && money > random.get_int(7500, 9000));
  if (!buy) return;
  const WeaponInfo* w = PickSecondaryWeapon(preferences, table);
  if (w == nullptr) return;
  IssueCommandInt("buy;menuselect %d", w->buy_group);
  bool legacy = (buyFlags & kBuyLegacyMenus) != 0;
  IssueCommandInt("menuselect %d", legacy ? w->menu_item : team == 0 ? w->menu_item_team1 : w->menu_item_team2);
}

namespace {

// The filters both picks share: the map's buy teams, the legacy menus, the team and the restrictions.
bool Buyable(const WeaponInfo& w, int32_t team, bool legacy) {
  // VIP maps assign weapons to teams through their own field. In both team fields, 2 stands for
  // either side.
  if ((game().map_flags & MapVip) != 0 && w.team_as != 2 && w.team_as != team) return false;
  if (legacy && w.menu_item == -1) return false;
  if (w.team_standard != 2 && w.team_standard != team) return false;
  return !IsWeaponRestricted(w.id);
}

// Money left after a price and a reserve, without overflow for any money the game may report.
bool Affordable(int32_t price, int32_t money, int32_t reserve) {
  return static_cast<int64_t>(price) <= static_cast<int64_t>(money) - reserve;
}

// The walk over the preference list, most preferred first, with a table index check for lists that name
// positions the table does not have.
template <class Accept>
BuyCandidates Collect(const tstd::Array<int32_t>& preferences, const tstd::Array<WeaponInfo>& table, Accept accept) {
  BuyCandidates out;
  // Looks at no more than the first 26 entries, starting from the highest position. An empty list
  // gives -1, so the loop does not run; the length is made signed before 1 is taken off, as an
  // unsigned 0 would wrap.
  int32_t top = preferences.length() < 26 ? static_cast<int32_t>(preferences.length()) - 1 : 25;
  for (int32_t position = top; position >= 0 && out.count < 4; --position) {
    int32_t index = preferences[static_cast<size_t>(position)];
    if (index < 0 || static_cast<size_t>(index) >= table.length()) continue;
    if (accept(table[static_cast<size_t>(index)])) out.add(index);
  }
  return out;
}

}  // namespace

// Returns null when nothing passes the filters. The choice comes back as an index that
// ChooseWeapon prices against the configured weapon table, so the table passed in has to be that
// same one.
const WeaponInfo* Bot::PickPrimaryWeapon(const tstd::Array<int32_t>& preferences, const tstd::Array<WeaponInfo>& table,
                                         int32_t reserve) {
  // An unknown personality counts as 0, which keeps the key within the three prostock entries and
  // off the shield limit that follows them.
  int32_t personality_key = personality >= 0 && personality <= 2 ? personality : 0;
  int32_t prostock = Economy(kEconomyProstockNormal + personality_key);
  // The percentage of draws that obey the economy rules: a disrespect setting of 25 leaves 75.
  int32_t chance = 100 - cv("economics_disrespect_percent").int_value();
  bool legacy = (buyFlags & kBuyLegacyMenus) != 0;
  const WeaponInfo* ak = FindEntry(table, 28);
  bool economy_rules = ak != nullptr && ak->team_standard != -1 && cv("economics_rounds").value() > 0.0f;
  BuyCandidates candidates = Collect(preferences, table, [&](const WeaponInfo& w) {
    if (w.buy_group == 1 || !Buyable(w, team, legacy)) return false;
    // EconomyAllows runs first even when the rules are switched off, so its random draws are used
    // up either way; swapping the two operands would change the bot's later draws.
    if (!EconomyAllows(w, prostock, chance) && economy_rules) return false;
    return Affordable(w.price, money, reserve);
  });
  int32_t chosen = ChooseWeapon(candidates, reserve);
  return chosen >= 0 ? &table[static_cast<size_t>(chosen)] : nullptr;
}

const WeaponInfo* Bot::PickSecondaryWeapon(const tstd::Array<int32_t>& preferences,
                                           const tstd::Array<WeaponInfo>& table) {
  bool legacy = (buyFlags & kBuyLegacyMenus) != 0;
  BuyCandidates candidates = Collect(preferences, table, [&](const WeaponInfo& w) {
    if (w.buy_group != 1 || !Buyable(w, team, legacy)) return false;
    // The margin is drawn separately for each pistol, so two with the same price can get different
    // answers.
    return Affordable(w.price, money, random.get_int(100, 200));
  });
  // No pistol to be had: nothing is bought.
  if (candidates.count == 0) return nullptr;
  int32_t chosen = ChooseWeapon(candidates, random.get_int(100, 200));
  return chosen >= 0 ? &table[static_cast<size_t>(chosen)] : nullptr;
}

// Each rule covers a group of weapon ids and may set or clear the block. Cheap weapons are turned
// down when the bot is rich enough for better ones, dear ones when it is too poor, and an id
// outside the groups passes.
bool Bot::EconomyAllows(const WeaponInfo& weapon, int32_t prostock, int32_t chance) {
  auto roll = [&] { return random.get_int(0, 99) < chance; };
  int64_t cash = money;
  int32_t id = weapon.id;
  bool block = false;
  if (team == 1 && InSet(id, (1 << 12) | (1 << 19) | (1 << 23) | (1 << 30))) {
    // The sum is taken in 64 bits so that large configured limits cannot overflow.
    if (cash > static_cast<int64_t>(Economy(kEconomySmgCT)) + prostock) block = roll();
  }
  if (team == 1 && id == 2) {
    if (cash > Economy(kEconomyShield) && roll()) block = true;
  }
  if (team == 0 && InSet(id, (1 << 3) | (1 << 7) | (1 << 12) | (1 << 19) | (1 << 30))) {
    if (cash > static_cast<int64_t>(Economy(kEconomySmgT)) + prostock) block = roll();
  }
  if (id == 5 || id == 21) {
    if (cash < Economy(kEconomyShotgunMax) && roll()) block = true;
    // Runs after the test above on purpose, since enough cash lifts a block just set; a block
    // stands only when cash is below both limits.
    if (cash >= Economy(kEconomyShotgun)) block = false;
  }
  if (id == 13 || id == 18 || id == 20 || id == 24) {
    // Uses a fixed 85 percent instead of the configured chance, so the disrespect setting does not
    // soften this rule.
    if (cash < Economy(kEconomyHeavyMax) && random.get_int(0, 99) < 85) block = true;
    if (cash >= Economy(kEconomyHeavy)) block = false;
  }
  return !block;
}

// Candidates arrive with the most preferred first. Careful bots, and a normal one in a quarter of
// cases, use the money-weighted draw; the rest walk down the list and take the first that passes.
// An empty list gives -1.
int32_t Bot::ChooseWeapon(const BuyCandidates& candidates, int32_t reserve) {
  int32_t count = candidates.count;
  if (count <= 0) return -1;
  if (count == 1) return candidates.index[0];
  const tstd::Array<WeaponInfo>& table = config().weapons;
  bool weighted =
      personality == kPersonalityCareful || (personality == kPersonalityNormal && random.get_int(0, 99) < 25);
  if (weighted) {
    // Richer bots lean to the most preferred weapon; k stays at most 3, so 10^k cannot overflow whatever the money.
    double spare = 16000.0 - reserve;
    double k = spare > 0.0 ? (static_cast<double>(money) - reserve) / spare * 3.0 : 3.0;
    // Besides raising small values, the negated test catches a value that is not a number. With k
    // at least 1, the division below is valid.
    if (!(k >= 1.0)) k = 1.0;
    if (k > 3.0) k = 3.0;
    double u = random.get_float(0.0f, 1.0f);
    // The logarithm pushes an even draw towards the top. With money 8000, reserve 0 and four
    // candidates, k is 1.5; u = 0.5 gives x of about 1.21 and position 2, which is the second most
    // preferred.
    double x = std::log10(u * (std::pow(10.0, k) - 1.0) + 1.0);
    auto position = static_cast<int32_t>(x * (count - 1) / k + 0.5);
    position = position < 0 ? 0 : position > count - 1 ? count - 1 : position;
    // Positions count from the least preferred candidate.
    return candidates.index[count - 1 - position];
  }
  int32_t acceptance = difficulty == 4 ? 95 : personality == kPersonalityNormal ? 50 : 95;
  for (int32_t i = 0; i < count; ++i) {
    int32_t index = candidates.index[i];
    int32_t f = random.get_int(50, 200);
    int64_t price = static_cast<size_t>(index) < table.length() ? table[static_cast<size_t>(index)].price : 0;
    // The slack f loosens the money test by 50 to 200. A primary has already passed with the same
    // reserve, so for it only the acceptance draw decides.
    if (price + reserve < static_cast<int64_t>(money) + f && random.get_int(0, 99) < acceptance) return index;
  }
  // Every candidate can be turned down by chance, so a plain random pick makes sure that something
  // is bought.
  return candidates.index[random.get_int(0, count - 1)];
}

// Starts a second purchase for a bot that has gone 12 s without seeing an enemy and 30 s without
// buying. It only resets the state for a fast run; the buying itself happens in later BuyItems
// calls.
void Bot::RebuyInBuyZone() {
  if (nonHumanRole || hasHostages) return;
  if (!(enemySeenTime.elapsed() > 12.0f && lastBuyTime.elapsed() > 30.0f && inBuyZone)) return;
  float u = random.get_float(0.0f, 1.0f);
  GameState& state = GameState::instance();
  float now = tstd::engine_time();
  // The random 10 to 20 s on top spreads the bots out, so they do not all buy again at the same
  // moment.
  if (!(now > state.round_start + cv("mp_buytime").value() + 10.0f + 10.0f * u)) return;
  if (state.bomb_planted || money <= Economy(kEconomyPrimary)) return;
  fastBuy = true;
  buyingDone = false;
  buyState = 0;
  PushRadioMessage(100);
  buyTimer.duration = 0.0f;
  buyTimer.time = now;
  // Restarting this clock enforces the 30 s pause before the next attempt.
  lastBuyTime.start();
}

// Hands the carried primary to the first suitable bot teammate in slot order, then stops.
void Bot::DonatePrimaryWeapon() {
  // Set before the tests, so a bot that fails them is marked as checked too.
  donationChecked = true;
  if (nonHumanRole || !inBuyZone || (WeaponBits(*this) & kPrimaryWeapons) == 0) return;
  // Requires the primary limit plus the 2900 deducted below, so the donor stays above that limit:
  // a limit of 3700 calls for more than 6600.
  if (static_cast<int64_t>(money) <= static_cast<int64_t>(Economy(kEconomyPrimary)) + 2900) return;
  if (!IsTeam(team)) return;
  GameState& state = GameState::instance();
  // Caps the gifts at three per team; the team was checked above because it is the index here.
  if (state.donations[team] >= 3) return;
  ClientTable& clients = ClientTable::instance();
  const tstd::Vec3D here = origin();
  for (int i = 1; i < ClientTable::kSlots; ++i) {
    ClientEntry& e = clients.entry(i);
    constexpr int32_t kLivingBot = kClientUsed | kClientAlive | kClientBot;
    // All three flags must be set, so human teammates are passed over.
    if ((e.flags & kLivingBot) != kLivingBot || e.team != team || e.entity == entity) continue;
    Bot* mate = roster().FindBot(e.entity);
    if (mate == nullptr || !mate->alive || (WeaponBits(*mate) & kPrimaryWeapons) != 0 || mate->money >= 2800) continue;
    // Compares squared distance to avoid a root; 202500 is 450 * 450 units.
    if ((mate->origin() - here).length_sq() > 202500.0f) continue;
    DropWeapon(e.entity, false);
    money -= 2900;
    state.donations[team] += 1;
    return;
  }
}

}  // namespace bot
