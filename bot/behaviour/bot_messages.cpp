// The bot's message queue (buy steps, radio, chat lines) and the votes of a dead bot.
#include "behaviour/bot.h"
#include "behaviour/roster.h"
#include "console/config.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "engine/game_flags.h"

namespace bot {

namespace {

constexpr int32_t kPlaceholder = 1;
constexpr int32_t kBuyStep = 100;
constexpr int32_t kRadio = 200;
constexpr int32_t kSayAll = 10000;
constexpr int32_t kSayTeam = 10001;

bool IsTeam(int32_t team) { return team == 0 || team == 1; }

// Only these ids are items of the game's radio menus; any other event has no menu entry.
bool IsRadioCommand(int32_t id) { return (id >= 1 && id <= 6) || (id >= 11 && id <= 16) || (id >= 21 && id <= 29); }

bool HasChatterSounds(int32_t id) { return id >= 0 && id < kChatterEvents && !config().chatter[id].empty(); }

}  // namespace

bool Bot::PushRadioMessage(int32_t id) {
  if ((id == kSayAll || id == kSayTeam) && !chatText.empty()) {
    if (nonHumanRole || chatMode != 0 || cv("chat").value() <= 0.0f) return false;
    RosterEvent event;
    event.kind = 3;
    event.subject = index + 1;
    event.text = chatText.c_str();
    event.teamOnly = id == kSayTeam;
    event.fromBot = 1;
    if (roster().SendEvent(event)) return false;
    ++chatCount;
  }
  if (id == kSayAll) {
    // Those who may hear the line (the dead hear the dead, the living the living) may answer it.
    float now = tstd::engine_time();
    for (Bot* other : roster().bots) {
      if (other == this || other->alive != alive) continue;
      other->chatSenderIndex = index;
      other->chatReplyTime = other->chatReplyDelay + now;
    }
  }
  messageQueue.push_back(id);
  return true;
}

void Bot::ProcessMessageQueue() {
  if (messageQueue.empty()) {
    chatCount = 0;
    SendQueuedApiChat();
    return;
  }
  Game& g = game();
  float now = tstd::engine_time();
  int32_t id = messageQueue.pop_front();
  switch (id) {
    case kPlaceholder: return;
    case kBuyStep: {
      if (!buyTimer.passed()) {
        messageQueue.push_back(kBuyStep);
        return;
      }
      if (!inBuyZone || g.flags.has(GameFlag::Deathmatch) || nonHumanRole) {
        buyingDone = true;
        return;
      }
      buyTimer.set(0.5f + 0.8f * random.get_float(0.0f, 1.0f));
      if (cv("mp_freezetime").value() <= 1.0f) {
        buyTimer.set(0.0f);
        fastBuy = true;
      }
      if (cv("botbuy").value() <= 0.0f) buyState = 7;
      if (cv("jasonmode").value() > 0.0f) {
        buyState = 7;
        IssueCommand("weapon_knife");
      }
      if (isVip) {
        buyState = 7;
        pathType = kPathFast;
      }
      if ((g.map_flags & MapKnife) != 0) {
        buyState = 7;
        cv("jasonmode").set(1.0f);
      }
      if (buyState >= 7) {
        buyingDone = true;
        return;
      }
      messageQueue.push_back(kPlaceholder);
      BuyItems();
      return;
    }
    case kRadio: {
      if (nonHumanRole || g.flags.has(GameFlag::FreeForAll)) return;
      // Sent already, or suppressed: nothing goes out twice.
      if (queuedRadio == -1) return;
      int32_t c = queuedRadio;
      // The radio menus have items for the radio commands only: another event that cannot go out as chatter is
      // dropped at once, neither sent nor relayed.
      bool menu = (c != 26 && forceRadioMenu) || cv("radio_mode").int_value() != 2 || !HasChatterSounds(c) ||
                  !g.flags.has(GameFlag::BotVoice);
      if (menu && !IsRadioCommand(c)) {
        queuedRadio = -1;
        forceRadioMenu = false;
        return;
      }
      float w = 1.0f + 2.0f * random.get_float(0.0f, 1.0f);
      TeamState* record = IsTeam(team) ? &roster().teams[team] : nullptr;
      float t = record != nullptr ? record->lastMessageTime : 0.0f;
      bool checked = record != nullptr && c != 21 && c != 28;
      // A command the team said within half the interval is dropped before it waits: waiting first would always
      // outlast that half. It is neither sent nor relayed, and the team's time stays.
      if (checked && c == record->lastMessageKind && now < t + w / 2.0f) {
        queuedRadio = -1;
        forceRadioMenu = false;
        return;
      }
      if (!(now > t + w)) {
        messageQueue.push_back(kRadio);
        return;
      }
      queuedRadio = -1;
      // A bot without a team has no record: it neither checks repetitions nor records or relays its command.
      if (checked) {
        record->lastMessageKind = c == 26 ? -1 : c;
        for (Bot* other : roster().bots) {
          if (other == this || other->team != team) continue;
          other->pendingRadio = c;
          other->radioSender = entity;
        }
      }
      if (menu) {
        int32_t page = c <= 10 ? 1 : c <= 20 ? 2 : 3;
        IssueCommandInt("radio%d", page);
        IssueCommandInt("menuselect %d", c - (page - 1) * 10);
      } else if (c != 26) {
        PlayChatter(c);
      }
      forceRadioMenu = false;
      if (record != nullptr) record->lastMessageTime = now;
      return;
    }
    case kSayAll:
    case kSayTeam: Say(chatText.c_str(), id == kSayTeam, 1, false, true); return;
    default: return;
  }
}

void Bot::CastVotes() {
  if (voteMapIndex == 0) return;
  IssueCommandInt("votemap %d", voteMapIndex);
  voteMapIndex = 0;
}

}  // namespace bot
