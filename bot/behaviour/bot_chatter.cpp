// The bot's chatter: when an event may be said, its voice clip to the team, and the voice icons.
#include <algorithm>
#include <cmath>

#include "behaviour/bot.h"
#include "console/config.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "engine/game_flags.h"
#include "engine/message_ids.h"
#include "engine/message_writer.h"

namespace bot {

namespace {

// The queue holds just this code; which event is meant travels separately in queuedRadio.
constexpr int32_t kRadio = 200;
constexpr int32_t kDiePain = 36;
constexpr float kNotSaid = 99.0f;
constexpr int32_t kDeadDying = 1;

// Compares with a tolerance, which near 99 is 0.001, because the value is a float that serves as a
// marker.
bool NearNotSaid(float t) {
  return std::fabs(t - kNotSaid) <= std::max(0.001f, 1e-6f * std::max(std::fabs(t), kNotSaid));
}

bool ValidEvent(int32_t event) { return event >= 1 && event < kChatterEvents; }

// The team of the player a client watches as a spectator; -1 for none.
int32_t ObservedTeam(const ClientEntry& e) {
  // The watched player's table index is read from iuser[1] and checked before use, since 0 or an
  // index outside the table names no client.
  int32_t target = e.entity != nullptr ? e.entity->v.iuser[1] : 0;
  if (target < 1 || target >= ClientTable::kSlots) return -1;
  const ClientEntry& watched = ClientTable::instance().entry(target);
  return (watched.flags & kClientUsed) != 0 ? watched.team : -1;
}

bool IsHumanClient(const ClientEntry& e) {
  return (e.flags & kClientUsed) != 0 && (e.flags & kClientBot) == 0 && e.entity != nullptr;
}

// The clip path as the game reads it: folder, a backslash, the sound name and ".wav".
void WriteChatterSoundPath(MessageWriter& m, const ChatterSound& sound) {
  const char* folder = cv("chatter_path").AsText();
  String path;
  path.assignf("%s%s%s.wav", folder != nullptr ? folder : "", "\\", sound.name.c_str());
  m.WriteString(path.c_str());
}

}  // namespace

void SendBotVoiceMessage(bool show, Edict* client, int32_t playerIndex) {
  int32_t id = MessageIds::instance().GetEngineMessageId(NetMsg::BotVoice);
  if (id < 0 || client == nullptr) return;
  MessageWriter(kMsgOne, id, nullptr, client).WriteByte(show ? 1 : 0).WriteByte(playerIndex);
}

void Bot::PushChatterMessage(int32_t event) {
  if (nonHumanRole || aliveTeammates == 0) return;
  // Ids outside the table name no event; they would index past the per-event times.
  if (!ValidEvent(event)) return;
  int32_t mode = cv("radio_mode").int_value();
  if (mode == 0) return;
  const tstd::Array<ChatterSound>& sounds = config().chatter[event];
  if (mode == 2 && game().flags.has(GameFlag::BotVoice) && !sounds.empty()) {
    float now = tstd::engine_time();
    // A reference, so the assignment below updates the stored time for this event. The marker
    // value 99 passes the test even while the game clock is below 99.
    float& next = chatterNextTime[event];
    if (!(now > next || NearNotSaid(next))) {
      queuedRadio = -1;
      return;
    }
    // The first sound's delay governs the whole event. Said at 50 with a delay of 10, the event is
    // refused until the clock passes 60; a delay of 99 is read as 1 second.
    float repeat = sounds[0].repeatDelay;
    next = now + (NearNotSaid(repeat) ? 1.0f : repeat);
    queuedRadio = event;
    messageQueue.push_back(kRadio);
    return;
  }
  // Without voice clips the event goes out as a radio command, and the per-event pause is not
  // applied.
  queuedRadio = event;
  forceRadioMenu = true;
  messageQueue.push_back(kRadio);
}

void Bot::PlayChatter(int32_t event) {
  // Noted before any check, so events that end up silent are counted as well.
  lastChatterPlayed = event;
  ++chatterPlayedCount;
  Game& g = game();
  if (!g.flags.has(GameFlag::BotVoice) || cv("radio_mode").int_value() != 2 || !ValidEvent(event)) return;
  const tstd::Array<ChatterSound>& sounds = config().chatter[event];
  const tstd::Array<ChatterSound>& pain = config().chatter[kDiePain];
  // Both lists must hold a clip, even for a living bot, because one is drawn from each below and
  // an empty list would give the range 0 to -1.
  if (sounds.empty() || pain.empty()) return;
  const ChatterSound& sound = sounds[static_cast<size_t>(random.get_int(0, static_cast<int32_t>(sounds.length()) - 1))];
  const ChatterSound& dying_sound =
      pain[static_cast<size_t>(random.get_int(0, static_cast<int32_t>(pain.length()) - 1))];
  // Must run before the loop below: the icon is sent only to clients whose flag 2 is clear, and
  // the loop sets that flag.
  if (alive) UpdateVoiceIcons(true, false);
  const bool dying = entity != nullptr && entity->v.deadflag == kDeadDying;
  if (!alive && !dying) return;
  int32_t audio = MessageIds::instance().GetEngineMessageId(NetMsg::SendAudio);
  float now = tstd::engine_time();
  for (int32_t i = 1; i < ClientTable::kSlots; ++i) {
    ClientEntry& e = ClientTable::instance().entry(i);
    if (!IsHumanClient(e) || (e.team != team && ObservedTeam(e) != team)) continue;
    // The event's own clip was chosen once above, so all listeners hear the same one; a dying
    // bot's listeners get the pain clip in its place.
    const ChatterSound& sent = dying ? dying_sound : sound;
    if (audio >= 0) {
      MessageWriter m(kMsgOne, audio, nullptr, e.entity);
      m.WriteByte(index + 1);
      WriteChatterSoundPath(m, sent);
      m.WriteShort(voicePitch);
    }
    if (index + 1 >= 1 && index + 1 < ClientTable::kSlots) {
      ClientEntry::VoiceIcon& icon = e.voiceIcons[index + 1];
      // The icon is due to vanish when the clip ends. UpdateVoiceIcons acts on this time when it
      // is later called with show false.
      icon.hideTime = now + sent.duration;
      icon.flags |= 2;
    }
  }
}

void Bot::UpdateVoiceIcons(bool show, bool force) {
  if (!game().flags.has(GameFlag::BotVoice) || cv("radio_mode").int_value() != 2) return;
  if (index + 1 < 1 || index + 1 >= ClientTable::kSlots) return;
  float now = tstd::engine_time();
  for (int32_t i = 1; i < ClientTable::kSlots; ++i) {
    ClientEntry& e = ClientTable::instance().entry(i);
    if (!IsHumanClient(e) || (e.entity->v.flags & static_cast<int32_t>(0x80000000u)) != 0) continue;
    ClientEntry::VoiceIcon& icon = e.voiceIcons[index + 1];
    if (!show) {
      // Only an icon marked as shown is taken down, once its clip has run out or at once when
      // forced. Clearing the flag allows the next clip to show it again.
      if ((icon.flags & 2) != 0 && (force || now > icon.hideTime)) {
        SendBotVoiceMessage(false, e.entity, index + 1);
        icon.hideTime = 0.0f;
        icon.flags &= ~2;
      }
    } else if (e.team == team || ObservedTeam(e) == team || force) {
      // The flag is not set here but in PlayChatter, so a second call in between sends the icon
      // again.
      if ((icon.flags & 2) == 0) SendBotVoiceMessage(true, e.entity, index + 1);
    }
  }
}

}  // namespace bot
