// The message dispatcher: collection of a message's values and the handlers.
#include "behaviour/message_dispatch.h"

#include <cstring>

#include "behaviour/bot.h"
#include "behaviour/roster.h"
#include "console/config.h"
#include "console/utility.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "engine/game_link.h"
#include "engine/round_state.h"
#include "support/fatal.h"
#include "support/random.h"
#include "support/timers.h"

namespace bot {

namespace {

// Text-key event bits.
enum : int32_t {
  // Each value is a separate bit, so a handler can test several outcomes with one mask.
  kTerroristsWin = 1,
  kCtsWin = 2,
  kCommencing = 4,
  kBombPlanted = 8,
  kRestart = 16,
  kBurstOn = 32,
  kBurstOff = 64,
};

// Longest text kept of one written string; the engine's messages are smaller.
constexpr size_t kTextLimit = 511;

// Rejects the world entity and freed edicts as well as null, so that neither is taken for a
// player.
bool EntityUsable(const Edict* e) { return e != nullptr && e != game().world && e->free == 0; }

}  // namespace

MessageDispatch& MessageDispatch::instance() {
  static MessageDispatch d;
  return d;
}

// The tables turn message words into numbers the handlers rely on: menu values are cast to
// MenuState, icon values are the cases of the status-icon switch, and team values are stored in
// the client table. A number changed here must be changed there too.
MessageDispatch::MessageDispatch()
    : text_keys_{{"#CTs_Win", kCtsWin},
                 {"#Bomb_Defused", kCtsWin},
                 {"#Bomb_Planted", kBombPlanted},
                 {"#Terrorists_Win", kTerroristsWin},
                 {"#Round_Draw", kRestart},
                 {"#All_Hostages_Rescued", kCtsWin},
                 {"#Target_Saved", kCtsWin},
                 {"#Hostages_Not_Rescued", kTerroristsWin},
                 {"#Terrorists_Not_Escaped", kCtsWin},
                 {"#VIP_Not_Escaped", kTerroristsWin},
                 {"#Escaping_Terrorists_Neutralized", kCtsWin},
                 {"#VIP_Assassinated", kTerroristsWin},
                 {"#VIP_Escaped", kCtsWin},
                 {"#Terrorists_Escaped", kTerroristsWin},
                 {"#CTs_PreventEscape", kCtsWin},
                 {"#Target_Bombed", kTerroristsWin},
                 {"#Game_Commencing", kCommencing},
                 {"#Game_will_restart_in", kRestart},
                 {"#Switch_To_BurstFire", kBurstOn},
                 {"#Switch_To_SemiAuto", kBurstOff},
                 {"#Switch_To_FullAuto", kBurstOff}},
      menus_{{"#Team_Select", 2},      {"#Team_Select_Spect", 2},  {"#IG_Team_Select_Spect", 2},
             {"#IG_Team_Select", 2},   {"#IG_VIP_Team_Select", 2}, {"#IG_VIP_Team_Select_Spect", 2},
             {"#Terrorist_Select", 3}, {"#CT_Select", 3}},
      icons_{{"buyzone", 1}, {"escape", 2}, {"rescue", 4}, {"vipsafety", 8}, {"c4", 16}, {"defuser", 32}},
      team_names_{{"TERRORIST", 0}, {"CT", 1}, {"SPECTATOR", 2}, {"UNASSIGNED", 3}} {
  if (!texts_.reserve(2048)) tstd::fatal_error("Array: reserve failed");
  On(NetMsg::TextMsg, &MessageDispatch::NetMsgTextMsg);
  On(NetMsg::KGUIMenu, &MessageDispatch::NetMsgKGUIMenu);
  On(NetMsg::ShowMenu, &MessageDispatch::NetMsgShowMenu);
  On(NetMsg::WeaponList, &MessageDispatch::NetMsgWeaponList);
  On(NetMsg::CurWeapon, &MessageDispatch::NetMsgCurWeapon);
  On(NetMsg::AmmoX, &MessageDispatch::NetMsgAmmo);
  On(NetMsg::AmmoPickup, &MessageDispatch::NetMsgAmmo);
  On(NetMsg::Damage, &MessageDispatch::NetMsgDamage);
  On(NetMsg::Money, &MessageDispatch::NetMsgMoney);
  On(NetMsg::StatusIcon, &MessageDispatch::NetMsgStatusIcon);
  On(NetMsg::DeathMsg, &MessageDispatch::NetMsgDeathMsg);
  On(NetMsg::ScreenFade, &MessageDispatch::NetMsgScreenFade);
  On(NetMsg::SFTV, &MessageDispatch::NetMsgSFTV);
  On(NetMsg::TeamInfo, &MessageDispatch::NetMsgTeamInfo);
  On(NetMsg::BarTime, &MessageDispatch::NetMsgBarTime);
  On(NetMsg::ItemStatus, &MessageDispatch::NetMsgItemStatus);
  On(NetMsg::NVGToggle, &MessageDispatch::NetMsgNVGToggle);
  On(NetMsg::FlashBat, &MessageDispatch::NetMsgFlashBat);
  On(NetMsg::ScoreInfo, &MessageDispatch::NetMsgScoreInfo);
  On(NetMsg::ScoreAttrib, &MessageDispatch::NetMsgScoreAttrib);
  On(NetMsg::ResetHUD, &MessageDispatch::NetMsgResetHUD);
}

// A kind has one handler, so registering it again replaces the former one.
void MessageDispatch::On(NetMsg kind, Handler handler) { handlers_[static_cast<int32_t>(kind)] = handler; }

// Opens a message: it picks the kind and the bot addressed, after which values are collected and
// Finish runs the handler. A null, unusable or dormant entity leaves no target, and the message is
// then handled without one.
void MessageDispatch::Start(int, Edict* entity, int32_t engine_id) {
  // Reset before the early returns, so that an ignored message has its values skipped and its
  // Finish does nothing.
  current_ = -1;
  target_ = nullptr;
  // The values of the message before are gone whether or not this one is ours.
  arguments_.clear();
  texts_.clear();
  // Under Metamod the ids are asked of the host first, because the lookup below depends on them.
  if (game().flags.has(GameFlag::Metamod)) message_ids().AskHost();
  int32_t kind = message_ids().KindOf(engine_id);
  if (kind < 0) return;
  if (handlers_[kind] == nullptr) return;
  Bot* target = nullptr;
  if (EntityUsable(entity) && (entity->v.flags & kFlagDormant) == 0) {
    target = roster().FindBot(entity);
    if (target == nullptr) return;  // a human's client reads its own messages
  }
  current_ = kind;
  target_ = target;
}

// Stores the text with its terminator in one shared buffer and records its offset. An offset stays
// valid when the buffer grows and moves, which a pointer would not. "abc" followed by "de" gives
// offsets 0 and 4. A null text is kept as an empty string.
void MessageDispatch::CollectText(const char* text) {
  if (current_ == -1) return;
  size_t length = text != nullptr ? strnlen(text, kTextLimit) : 0;
  size_t offset = texts_.length();
  if (!texts_.resize(offset + length + 1)) return;
  if (length > 0) std::memcpy(texts_.data() + offset, text, length);
  texts_[offset + length] = '\0';
  // If the cell can't be added, the text is taken back too, so the buffer holds no text without a
  // cell.
  if (!arguments_.push(MessageCell{MessageCell::Text, static_cast<int32_t>(offset)})) texts_.resize(offset);
}

// Runs the handler once the values are complete, then closes the message so that later stray
// values are ignored.
void MessageDispatch::Finish() {
  if (current_ >= 0 && current_ < 32) {
    Handler handler = handlers_[current_];
    if (handler != nullptr) (this->*handler)();
  }
  current_ = -1;
}

// Fails for a missing value and for one written as text. The output is left unchanged then, so a
// caller's initial value survives.
bool MessageDispatch::Int(size_t i, int32_t& out) const {
  if (i >= arguments_.length() || arguments_[i].kind != MessageCell::Number) return false;
  out = arguments_[i].value;
  return true;
}

// The pointer leads into the shared buffer, so it is valid until the next message starts or more
// text is collected.
const char* MessageDispatch::Text(size_t i) const {
  if (i >= arguments_.length() || arguments_[i].kind != MessageCell::Text) return nullptr;
  return texts_.data() + arguments_[i].value;
}

// Player indices run from 1 to the server's client limit and must also fit the client table. Index
// 0, which is the world, gives null.
Edict* MessageDispatch::PlayerEntity(int32_t index) const {
  EngineGlobals* g = engine().globals();
  if (g == nullptr || index < 1 || index > g->max_clients || index >= ClientTable::kSlots) return nullptr;
  if (!engine().has<EngineSlot::EntityOfEntIndex>()) return nullptr;
  Edict* e = engine().call<EngineSlot::EntityOfEntIndex>(index);
  return EntityUsable(e) ? e : nullptr;
}

// Reads the message's first value as a player index and looks it up in the client table instead of
// asking the engine. The result is null for a human or an empty slot.
Bot* MessageDispatch::BotFromPlayerIndex() const {
  int32_t index = 0;
  if (!Int(0, index)) return nullptr;
  EngineGlobals* g = engine().globals();
  if (g == nullptr || index < 1 || index > g->max_clients || index >= ClientTable::kSlots) return nullptr;
  Edict* e = ClientTable::instance().entry(index).entity;
  return e != nullptr ? roster().FindBot(e) : nullptr;
}

// Looks up the second value among the known text keys and acts on its event bit; other texts are
// ignored. "#Target_Bombed" gives kTerroristsWin, for example, so the roster is told that team 0
// won.
void MessageDispatch::NetMsgTextMsg() {
  const char* text = Text(1);
  if (arguments_.length() < 2 || text == nullptr) return;
  tstd::StringRef key(text);
  int32_t bits = 0;
  for (const KeyEntry& e : text_keys_)
    if (e.key.equals(key)) bits = e.value;
  if (bits == 0) return;
  GameState& state = GameState::instance();
  if ((bits & kCommencing) != 0) {
    Utility::greeting_pending = true;
    Utility::greeting_time = -1.0f;
  }
  if ((bits & (kCtsWin | kTerroristsWin)) != 0) roster().OnRoundWon((bits & kCtsWin) != 0 ? 1 : 0);
  // A draw or an announced restart resets the economy: both teams are flagged and each bot's money
  // goes back to the starting amount.
  if ((bits & kRestart) != 0) {
    roster().teams[0].economicsFlag = true;
    roster().teams[1].economicsFlag = true;
    int32_t money = cv("mp_startmoney").int_value();
    for (Bot* b : roster().bots) b->money = money;
  }
  // A bomb left marked as planted would block the handling of the next plant, so the end of a
  // round forgets it.
  if ((bits & (kCtsWin | kTerroristsWin | kRestart)) != 0 && (game().map_flags & MapBomb) != 0 && state.bomb_planted)
    state.ForgetBomb();
  if ((bits & kBombPlanted) != 0 && !state.bomb_planted) {
    // With objectives ignored the bomb is not recorded as planted, yet the bots below still drop
    // their paths and camping.
    if (cv("ignore_objectives").value() <= 0.0f) {
      state.bomb_planted = true;
      state.plant_time = tstd::engine_time();
    }
    bool chatter = cv("radio_mode").int_value() == 2;
    for (Bot* b : roster().bots) {
      if (!b->alive) continue;
      // Living bots of both teams abandon their route and camp task, since the plant changes where
      // they need to go.
      b->ClearPath();
      b->CompleteTask(kTaskCamp);
      // 55 of the 100 possible draws pass, so a little over half of the living counter-terrorist
      // bots speak, and only in radio mode 2.
      if (chatter && tstd::RandomInstance().get_int(0, 99) < 55 && BotRoster::TeamOf(b->entity) == 1)
        b->PushChatterMessage(73);
    }
    state.SetBombOrigin(false, tstd::Vec3D());
  }
  // The fire mode belongs to one player's weapon, so a text without a target bot changes nothing
  // here.
  if (target_ != nullptr) {
    if ((bits & kBurstOn) != 0) target_->burstMode = 1;
    else if ((bits & kBurstOff) != 0) target_->burstMode = 2;
  }
}

// Records which menu the bot faces. Numbers other than 2, 26 and 27 leave its state alone.
void MessageDispatch::NetMsgKGUIMenu() {
  int32_t menu = 0;
  if (target_ == nullptr || !Int(0, menu)) return;
  if (menu == 2) target_->menuState = MenuState::TeamMenu;
  else if (menu == 26 || menu == 27) target_->menuState = MenuState::ClassMenu;
}

// Does the same for text menus, whose key is the fourth value. An unknown key keeps the present
// state.
void MessageDispatch::NetMsgShowMenu() {
  const char* text = Text(3);
  if (target_ == nullptr || arguments_.length() < 4 || text == nullptr) return;
  tstd::StringRef menu(text);
  for (const KeyEntry& e : menus_) {
    if (e.key.equals(menu)) {
      target_->menuState = static_cast<MenuState>(e.value);
      return;
    }
  }
}

// Fills the weapon table shared by all bots, so no target is needed. All the values read must have
// the right type before anything is written, which avoids a half-updated entry.
void MessageDispatch::NetMsgWeaponList() {
  int32_t id = 0, ammo = 0, ammo_max = 0, slot = 0, position = 0, flags = 0;
  const char* name = Text(0);
  if (arguments_.length() < 9 || name == nullptr || !Int(7, id) || !Int(1, ammo) || !Int(2, ammo_max) ||
      !Int(5, slot) || !Int(6, position) || !Int(8, flags))
    return;
  // The id indexes a table, so anything outside 0 to 31 is dropped.
  if (id < 0 || id > 31) return;
  WeaponProperties& w = config().weapon_properties[id];
  w.id = id;
  w.name = name;
  w.ammo_index = ammo;
  w.ammo_max = ammo_max;
  w.slot = slot;
  w.position = position;
  w.flags = flags;
}

void MessageDispatch::NetMsgCurWeapon() {
  int32_t state = 0, id = 0, clip = 0;
  if (target_ == nullptr || !Int(0, state) || !Int(1, id) || !Int(2, clip)) return;
  if (id < 0 || id > 31) return;
  Bot& b = *target_;
  // The weapon is switched before the clip is compared, so the test below applies to the weapon
  // now in hand.
  if (state != 0) {
    b.currentWeapon = id;
    b.currentWeaponType = config().GetWeaponType(id);
  }
  // A shrinking clip is read as a shot: 30 to 29 stamps the time, while a reload from 12 to 30
  // does not. The comparison must come before the new count is stored.
  if (id == b.currentWeapon && clip < b.clipAmmo[id]) b.lastShotTime = tstd::engine_time();
  b.clipAmmo[id] = clip;
}

void MessageDispatch::NetMsgAmmo() {
  int32_t index = 0, count = 0;
  if (target_ == nullptr || !Int(0, index) || !Int(1, count)) return;
  if (index < 0 || index > 31) return;
  target_->reserveAmmo[index] = count;
}

void MessageDispatch::NetMsgDamage() {
  int32_t armour = 0, damage = 0, bits = 0;
  if (target_ == nullptr || !Int(0, armour) || !Int(1, damage) || !Int(2, bits)) return;
  // Armour comes first in the message, but HandleDamage takes damage first. The inflictor is not
  // part of the message and is read from the bot's entity. Messages with neither loss are skipped.
  if (armour > 0 || damage > 0) target_->HandleDamage(target_->entity->v.dmg_inflictor, damage, armour, bits);
}

void MessageDispatch::NetMsgMoney() {
  int32_t money = 0;
  if (target_ == nullptr || !Int(0, money)) return;
  static ConVar& max_money = cv("mp_maxmoney");
  int32_t most = max_money.int_value();
  // A negative amount becomes 800, and larger ones are capped at mp_maxmoney: with a cap of 16000,
  // 20000 is stored as 16000.
  target_->money = money < 0 ? 800 : (money < most ? money : most);
}

// Maps the icon's name to a bit and updates the matching state of the bot. An unknown icon leaves
// the bit at 0 and changes nothing.
void MessageDispatch::NetMsgStatusIcon() {
  int32_t status = 0;
  const char* name = Text(1);
  if (target_ == nullptr || !Int(0, status) || name == nullptr) return;
  tstd::StringRef icon(name);
  int32_t bit = 0;
  for (const KeyEntry& e : icons_)
    if (e.key.equals(icon)) bit = e.value;
  Bot& b = *target_;
  switch (bit) {
    case 1:
      b.inBuyZone = status != 0;
      // Called after the zone flag is updated, and on leaving the zone as well as on entering it.
      b.RebuyInBuyZone();
      break;
    case 2: b.inEscapeZone = status != 0; break;
    case 4: b.inRescueZone = status != 0; break;
    case 8: b.inVipSafety = status != 0; break;
    // Unlike the other icons, this one needs status 2 exactly; a shown icon with status 1 doesn't
    // put the bot in the bomb zone.
    case 16: b.inBombZone = status == 2; break;
    case 32: b.hasDefuser = status != 0; break;
    default: break;
  }
}

// Passes on kills between two different players. Suicides are dropped, and so are deaths caused by
// the world, whose index 0 yields no player entity.
void MessageDispatch::NetMsgDeathMsg() {
  int32_t killer_index = 0, victim_index = 0;
  if (!Int(0, killer_index) || !Int(1, victim_index)) return;
  Edict* killer = PlayerEntity(killer_index);
  Edict* victim = PlayerEntity(victim_index);
  if (killer == nullptr || victim == nullptr || killer == victim) return;
  roster().OnKill(killer, victim);
}

void MessageDispatch::NetMsgScreenFade() {
  int32_t r = 0, g = 0, b = 0, alpha = 0;
  if (target_ == nullptr || arguments_.length() < 7 || !Int(3, r) || !Int(4, g) || !Int(5, b) || !Int(6, alpha)) return;
  // Reacts to a nearly white and nearly opaque fade. The limits are exclusive, so an alpha of 180
  // is ignored and 181 passes.
  if (r > 200 && g > 200 && b > 200 && alpha > 180) target_->HandleScreenFade(alpha);
}

void MessageDispatch::NetMsgSFTV() {
  int32_t a = 0, b = 0;
  if (!Int(0, a) || !Int(1, b)) return;
  // Two zeros mark the start of a new round; other pairs are ignored.
  if (a == 0 && b == 0) GameState::instance().OnNewRound();
}

// Keeps the client table's teams current for humans and bots alike. An unknown team name leaves
// the entry as it was.
void MessageDispatch::NetMsgTeamInfo() {
  int32_t index = 0;
  const char* name = Text(1);
  if (!Int(0, index) || name == nullptr) return;
  EngineGlobals* g = engine().globals();
  if (g == nullptr || index < 1 || index > g->max_clients || index >= ClientTable::kSlots) return;
  tstd::StringRef team_name(name);
  for (const KeyEntry& e : team_names_) {
    if (!e.key.equals(team_name)) continue;
    ClientEntry& entry = ClientTable::instance().entry(index);
    entry.team = e.value;
    // In free-for-all each client gets its own index as team for comparisons, so no two clients
    // count as teammates.
    entry.compare_team = game().flags.has(GameFlag::FreeForAll) ? index : e.value;
    return;
  }
}

void MessageDispatch::NetMsgScoreInfo() {
  int32_t deaths = 0;
  if (arguments_.length() < 5 || !Int(2, deaths)) return;
  Bot* b = BotFromPlayerIndex();
  if (b == nullptr) return;
  // Deaths count as at least 1 to avoid dividing by zero: 6 frags give 6.0 with no deaths and 1.5
  // with 4.
  b->killRatio = b->entity->v.frags / static_cast<float>(deaths > 1 ? deaths : 1);
  b->deaths = deaths;
}

void MessageDispatch::NetMsgScoreAttrib() {
  int32_t attributes = 0;
  if (!Int(1, attributes)) return;
  Bot* b = BotFromPlayerIndex();
  if (b != nullptr) b->isVip = (attributes & 4) != 0;
}

// A positive time marks the bot as busy, and zero or less ends that. If the bot is a
// counter-terrorist and the bomb is planted, the bar is taken as a defusal and terrorist bots
// nearby are sent to the bomb.
void MessageDispatch::NetMsgBarTime() {
  int32_t seconds = 0;
  if (target_ == nullptr || !Int(0, seconds)) return;
  if (seconds <= 0) {
    target_->actionInProgress = false;
    return;
  }
  target_->actionInProgress = true;
  GameState& state = GameState::instance();
  if ((game().map_flags & MapBomb) == 0 || !state.bomb_planted || BotRoster::TeamOf(target_->entity) != 1) return;
  for (Bot* b : roster().bots) {
    // The flag keeps a bot already sent from having its task restarted by the next bar.
    if (b->runsToDefuser || !b->alive || BotRoster::TeamOf(b->entity) != 0) continue;
    int32_t task = b->GetCurrentTask().kind;
    if (task == kTaskMoveTo || task == kTaskDefuseBomb || task == kTaskEscapeFromBomb) continue;
    const float* o = b->entity->v.origin;
    float dx = o[0] - state.bomb_position.x, dy = o[1] - state.bomb_position.y, dz = o[2] - state.bomb_position.z;
    // The square of 1024 units: bots at that distance or beyond stay where they are.
    if (dx * dx + dy * dy + dz * dz >= 1048576.0f) continue;
    b->ClearPath();
    // The position is set before the task starts, since the task is given no node (-1) to move to.
    b->goalPosition = state.bomb_position;
    b->runsToDefuser = true;
    b->StartTask(kTaskMoveTo, 50.0f, -1, -1.0f, true);
  }
}

// The value is a bit set: 3 means both items, and 0 clears both flags.
void MessageDispatch::NetMsgItemStatus() {
  int32_t items = 0;
  if (target_ == nullptr || !Int(0, items)) return;
  target_->hasNightVision = (items & 1) != 0;
  target_->hasDefuser = (items & 2) != 0;
}

void MessageDispatch::NetMsgNVGToggle() {
  int32_t on = 0;
  if (target_ == nullptr || !Int(0, on)) return;
  target_->nightVisionOn = on > 0;
}

void MessageDispatch::NetMsgFlashBat() {
  int32_t battery = 0;
  if (target_ == nullptr || !Int(0, battery)) return;
  target_->flashlightBattery = battery;
}

// The spawn flag is set even when no bot is addressed.
void MessageDispatch::NetMsgResetHUD() {
  if (target_ != nullptr) target_->HandleResetHUD();
  GameState::instance().bot_spawned = true;
}

}  // namespace bot
