// The fake game's buy table: buy and equipment menus, ammunition, the defuse kit and night vision for money in buy
// zones; radio menus and map votes are counted.
#include <cstdlib>
#include <cstring>

#include "tests/fakegame/fake_game_shared.h"

namespace bot::test::fake {

namespace {

// One weapon of the game's buy menus. Items: the legacy menu's one number, else each team's (-1 not on it).
struct Row {
  // Also the weapon's bit position in v.weapons.
  int id;
  int price;
  int page;
  int legacy;
  int t_item;
  int ct_item;
  int clip;
};
// Id 18, for example, is item 6 on page 4 of the legacy menu, item 5 for team 1 and item 6 for
// team 2. Id 14 has -1 in the legacy column, so only team 1 finds it, in the newer menus.
constexpr Row kWeapons[] = {
    {16, 500, 1, 1, 2, 2, 12},   {17, 400, 1, 2, 1, 1, 20},    {26, 650, 1, 3, 4, 4, 7},
    {1, 600, 1, 4, 3, 3, 13},    {10, 800, 1, 5, 5, -1, 30},   {11, 750, 1, 6, -1, 5, 20},
    {21, 1700, 2, 1, 1, 1, 8},   {5, 3000, 2, 2, 2, 2, 7},     {19, 1500, 3, 1, 2, 2, 30},
    {23, 1250, 3, 2, -1, 1, 30}, {30, 2350, 3, 3, 4, 4, 50},   {7, 1400, 3, 4, 1, -1, 30},
    {12, 1700, 3, 5, 3, 3, 25},  {28, 2500, 4, 1, 2, -1, 30},  {27, 3500, 4, 2, 4, -1, 30},
    {22, 3100, 4, 3, -1, 3, 30}, {14, 2000, 4, -1, 1, -1, 35}, {15, 2250, 4, -1, -1, 1, 25},
    {8, 3500, 4, 4, -1, 4, 30},  {3, 2750, 4, 5, 3, 2, 10},    {18, 4750, 4, 6, 5, 6, 10},
    {24, 5000, 4, 7, 6, -1, 20}, {13, 4200, 4, 8, -1, 5, 30},  {20, 5750, 5, 1, 1, 1, 100},
    {2, 2200, 8, -1, -1, 8, 0},
};
constexpr int kPistols = (1 << 1) | (1 << 10) | (1 << 11) | (1 << 16) | (1 << 17) | (1 << 26);
constexpr int kPrimaries = 0x59FCF1A8 | (1 << 2);  // the shield takes the primary slot
constexpr int kHe = 4, kFlash = 25, kSmoke = 9;

// Menus and what each life bought, by client index.
enum Menu { kNone = 0, kBuyMain = 1, kEquipment = 2, kPage = 10 };
int g_menu[33];
// Holds the digit of the open radio menu, 1 to 3, or kNone.
int g_radio[33];
// Purchases the weapon bits can't express. OnSpawn replaces it, so the limits start over with each
// life.
struct Life {
  int primary_ammo = 0;
  int secondary_ammo = 0;
  int flashes = 0;
  bool helmet = false;
};
Life g_life[33];

void Write(int id, Edict* to, const int* bytes, int count, const char* text = nullptr, int text_at = -1) {
  const EngineFunctions& e = Engine();
  auto begin = e.get<EngineSlot::MessageBegin>();
  if (begin == nullptr || id <= 0) return;
  begin(kMsgOne, id, nullptr, to);
  for (int i = 0; i < count; ++i) {
    // The text goes out just before the byte at text_at, which lets one helper send messages with
    // a string between their bytes.
    if (i == text_at && text != nullptr) e.get<EngineSlot::WriteString>()(text);
    e.get<EngineSlot::WriteByte>()(bytes[i]);
  }
  e.get<EngineSlot::MessageEnd>()();
}

void SendMoney(Edict* client, int index) {
  const EngineFunctions& e = Engine();
  auto begin = e.get<EngineSlot::MessageBegin>();
  if (begin == nullptr || Control().money_id <= 0) return;
  begin(kMsgOne, Control().money_id, nullptr, client);
  e.get<EngineSlot::WriteLong>()(Control().money[index]);
  e.get<EngineSlot::MessageEnd>()();
}

void SendItems(Edict* client, int index) {
  // Both items are sent together as bits, 1 for night vision and 2 for the defuser, so a client
  // owning both gets 3.
  int items = (Control().has_nvgs[index] != 0 ? 1 : 0) | (Control().has_defuser[index] != 0 ? 2 : 0);
  Write(Control().item_status_id, client, &items, 1);
}

void SendBuyIcon(Edict* client, int status) {
  // The status comes first, then the icon name, then the colour as three bytes.
  int bytes[4] = {status, 0, 160, 0};
  Write(Control().status_icon_id, client, bytes, 4, "buyzone", 1);
}

int IndexOf(const Edict* e) {
  auto index = Engine().get<EngineSlot::IndexOfEdict>();
  // 0 stands for no client, which SetMoney rejects.
  return index != nullptr && e != nullptr ? index(e) : 0;
}

float Now() { return Control().globals != nullptr ? Control().globals->time : 0.0f; }

// The game takes money for a purchase only from a living player in a buy zone within the buy time.
bool MayBuy(const Edict* client, int index) {
  FakeGameControl& c = Control();
  if (c.spawned[index] == 0 || client->v.health <= 0.0f || !InBuyZone(client)) return false;
  // A buy time of 0 or less means no limit. With a round start of 100 and a buy time of 90, the
  // last purchase is accepted at exactly 190.
  return c.buy_time <= 0.0f || Now() <= c.round_start + c.buy_time;
}

// The single gate for spending. It counts its own refusals, so callers count only those they
// decide before calling it; that way a failed purchase is counted once.
bool Pay(Edict* client, int index, int price) {
  FakeGameControl& c = Control();
  if (!MayBuy(client, index) || c.money[index] < price) {
    ++c.refusals;
    return false;
  }
  c.money[index] -= price;
  ++c.purchases;
  SendMoney(client, index);
  return true;
}

void BuyWeapon(Edict* client, int index, int page, int item) {
  FakeGameControl& c = Control();
  int team = c.client_team[index];
  for (const Row& r : kWeapons) {
    if (r.page != page) continue;
    int wanted = c.legacy_menus != 0 ? r.legacy : team == 1 ? r.t_item : r.ct_item;
    // The legacy menu shows one numbering to both teams, so the team's own column is still
    // consulted. Page 4 item 1 is id 28, whose ct_item is -1, and team 2 is refused.
    bool teams_item = c.legacy_menus == 0 || (team == 1 ? r.t_item : r.ct_item) != -1;
    if (wanted != item || !teams_item) continue;
    int bit = 1 << r.id;
    if ((client->v.weapons & bit) != 0 || !Pay(client, index, r.price)) {
      // If the weapon is already owned, Pay was never called and the refusal is counted here;
      // otherwise Pay has counted it.
      if ((client->v.weapons & bit) != 0) ++c.refusals;
      return;
    }
    // A new weapon replaces whatever filled its slot. Grenades, the knife and the bomb are in
    // neither mask and stay.
    client->v.weapons &= ~((bit & kPistols) != 0 ? kPistols : kPrimaries);
    client->v.weapons |= bit;
    int bytes[3] = {1, r.id, r.clip};
    Write(c.cur_weapon_id, client, bytes, 3);
    return;
  }
  ++c.refusals;
}

void BuyAmmo(Edict* client, int index, bool primary) {
  Life& life = g_life[index];
  // The primary mask here lacks the shield's bit, so a client with only a shield can't buy primary
  // ammunition.
  int have = primary ? client->v.weapons & 0x59FCF1A8 : client->v.weapons & kPistols;
  int& boxes = primary ? life.primary_ammo : life.secondary_ammo;
  // Each life allows three primary and four secondary boxes.
  if (have == 0 || boxes >= (primary ? 3 : 4)) {
    ++Control().refusals;
    return;
  }
  if (Pay(client, index, primary ? 60 : 50)) ++boxes;
}

// A break leads to the refusal count at the end, while a case that reached Pay returns, since Pay
// has already counted the outcome.
void BuyEquipment(Edict* client, int index, int item) {
  FakeGameControl& c = Control();
  Life& life = g_life[index];
  bool ct = c.client_team[index] == 2;
  switch (item) {
    case 1:
      if (client->v.armorvalue >= 100.0f) break;
      if (Pay(client, index, 650)) client->v.armorvalue = 100.0f;
      return;
    case 2:
      // Full armour alone doesn't block this one: a client with 100 armour and no helmet can still
      // buy it, at the full price.
      if (client->v.armorvalue >= 100.0f && life.helmet) break;
      if (Pay(client, index, 1000)) {
        client->v.armorvalue = 100.0f;
        life.helmet = true;
      }
      return;
    case 3:
      // Counted apart from the weapon bit, which can only tell one from none, while two may be
      // bought.
      if (life.flashes >= 2) break;
      if (Pay(client, index, 200)) {
        ++life.flashes;
        client->v.weapons |= 1 << kFlash;
      }
      return;
    case 4:
    case 5: {
      // Item 4 sets bit 4 and item 5 sets bit 9; one of each can be owned at a time.
      int bit = 1 << (item == 4 ? kHe : kSmoke);
      if ((client->v.weapons & bit) != 0) break;
      if (Pay(client, index, 300)) client->v.weapons |= bit;
      return;
    }
    case 6:
      // The kit is sold to team 2 only, and once per life.
      if (!ct || c.has_defuser[index] != 0) break;
      if (Pay(client, index, 200)) {
        c.has_defuser[index] = 1;
        SendItems(client, index);
      }
      return;
    case 7:
      if (c.has_nvgs[index] != 0) break;
      if (Pay(client, index, 1250)) {
        c.has_nvgs[index] = 1;
        SendItems(client, index);
      }
      return;
    default: break;
  }
  ++c.refusals;
}

void SetMoney(Edict* client, int amount) {
  int index = IndexOf(client);
  if (index < 1 || index > 32) return;
  Control().money[index] = amount;
  SendMoney(client, index);
}

}  // namespace

bool InBuyZone(const Edict* client) {
  FakeGameControl& c = Control();
  // With buy_zone at 0 nobody can buy. With it set and no boxes given, the whole map is a buy
  // zone.
  if (c.buy_zone == 0) return false;
  if (c.buy_zone_count <= 0) return true;
  const float* o = client->v.origin;
  for (int i = 0; i < c.buy_zone_count && i < 8; ++i) {
    const float* b = c.buy_zones[i];
    // Each box holds its minimums in b[0] to b[2] and its maximums in b[3] to b[5], edges
    // included. Only the first eight boxes are read.
    if (o[0] >= b[0] && o[0] <= b[3] && o[1] >= b[1] && o[1] <= b[4] && o[2] >= b[2] && o[2] <= b[5]) return true;
  }
  return false;
}

// Money is set here and not in OnSpawn, so it carries over from one life to the next. The index is
// used unchecked and must be within range.
void OnFirstSpawn(Edict* client, int index) {
  Control().set_money = &SetMoney;
  Control().money[index] = Control().start_money;
  SendMoney(client, index);
}

void OnSpawn(Edict* client, int index) {
  FakeGameControl& c = Control();
  if (index < 1 || index > 32) return;
  c.set_money = &SetMoney;
  g_menu[index] = g_radio[index] = kNone;
  g_life[index] = Life();
  client->v.armorvalue = 0.0f;
  c.has_defuser[index] = c.has_nvgs[index] = 0;
  // Records the starting state so that UpdateBuyZones reports only later changes.
  c.in_buy_zone[index] = InBuyZone(client) ? 1 : 0;
  if (c.in_buy_zone[index] != 0) SendBuyIcon(client, 1);
}

void UpdateBuyZones() {
  FakeGameControl& c = Control();
  auto entity = Engine().get<EngineSlot::EntityOfEntIndex>();
  if (entity == nullptr) return;
  for (int i = 1; i <= 32; ++i) {
    if (c.spawned[i] == 0) continue;
    Edict* client = entity(i);
    if (client == nullptr || client->free != 0) continue;
    // A dead client counts as outside, so the icon goes out on death even within a zone.
    int in = client->v.health > 0.0f && InBuyZone(client) ? 1 : 0;
    if (in == c.in_buy_zone[i]) continue;
    c.in_buy_zone[i] = in;
    SendBuyIcon(client, in);
  }
}

// Returns false for a command it doesn't know, leaving it to the caller. The index is used
// unchecked and must be within 1 to 32.
bool HandleBuyCommand(Edict* client, int index) {
  FakeGameControl& c = Control();
  auto argv = Engine().get<EngineSlot::Cmd_Argv>();
  auto argc = Engine().get<EngineSlot::Cmd_Argc>();
  if (argv == nullptr || argc == nullptr || argc() < 1 || c.spawned[index] == 0) return false;
  // The name is read after the next query, as a game may: each answer stays valid while the command runs.
  const char* name = argv(0);
  int value = argc() > 1 ? std::atoi(argv(1)) : 0;
  if (std::strcmp(name, "menuselect") == 0) {
    // An open radio menu takes the choice first, and a buy menu opened earlier stays open for the
    // next one.
    if (g_radio[index] != kNone) {
      g_radio[index] = kNone;
      ++c.radio_calls;
      return true;
    }
    int menu = g_menu[index];
    if (menu == kNone) return false;
    // Closed before the choice is handled, so one menu accepts one choice; the main menu then
    // opens a page by setting it again. "buy", "menuselect 4", "menuselect 1" stores 1, then 14,
    // then buys item 1 of page 4.
    g_menu[index] = kNone;
    if (menu == kEquipment) {
      BuyEquipment(client, index, value);
    } else if (menu == kBuyMain) {
      // Items 6 and 7 of the main menu buy ammunition directly; 1 to 5 and 8 open a page, and any
      // other value just closes the menu.
      if (value == 6 || value == 7) BuyAmmo(client, index, value == 6);
      else if (value >= 1 && value <= 8) g_menu[index] = kPage + value;
    } else {
      BuyWeapon(client, index, menu - kPage, value);
    }
    return true;
  }
  // Menus open anywhere; place, time and money are checked only when Pay is reached.
  if (std::strcmp(name, "buy") == 0) g_menu[index] = kBuyMain;
  else if (std::strcmp(name, "buyequip") == 0) g_menu[index] = kEquipment;
  else if (std::strcmp(name, "buyammo1") == 0) BuyAmmo(client, index, true);
  else if (std::strcmp(name, "buyammo2") == 0) BuyAmmo(client, index, false);
  else if (std::strcmp(name, "defuser") == 0) BuyEquipment(client, index, 6);
  else if (std::strcmp(name, "nvgs") == 0) BuyEquipment(client, index, 7);
  else if (std::strncmp(name, "radio", 5) == 0 && name[5] >= '1' && name[5] <= '3' && name[6] == '\0')
    g_radio[index] = name[5] - '0';
  else if (std::strcmp(name, "votemap") == 0) ++c.votes;
  else if (std::strcmp(name, "drop") == 0) {
    // With no primary to drop, the command still counts as handled, but c.drops stays the same.
    if ((client->v.weapons & kPrimaries) == 0) return true;
    client->v.weapons &= ~kPrimaries;
    ++c.drops;
  } else {
    return false;
  }
  return true;
}

}  // namespace bot::test::fake
