// Remote access: the password in a client's user information grants the bot commands on a dedicated server.
#include <cstring>

#include "behaviour/client_table.h"
#include "console/control.h"
#include "console/convar.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "support/logger.h"
#include "support/timers.h"

namespace bot {

namespace {

// Over the whole length, without an early exit, so the time taken tells nothing of where a guess differs.
bool SamePassword(StringRef given, StringRef password) {
  if (given.length != password.length) return false;
  unsigned char difference = 0;
  for (size_t i = 0; i < password.length; ++i)
    difference |= static_cast<unsigned char>(given.data[i] ^ password.data[i]);
  return difference == 0;
}

StringRef InfoValue(const char* buffer, const char* key) {
  if (buffer == nullptr || !engine().has<EngineSlot::InfoKeyValue>()) return StringRef();
  const char* value = engine().call<EngineSlot::InfoKeyValue>(buffer, key);
  return StringRef(value != nullptr ? value : "");
}

int32_t SlotOf(const Edict* client) {
  int index = game().EntityIndex(client);
  return index >= 1 && index < ClientTable::kSlots ? index : 0;
}

}  // namespace

bool Control::PasswordIgnored(int32_t slot) {
  PasswordTries& t = passwordTries_[slot];
  if (t.ignoredUntil < 0.0f) return false;
  if (tstd::engine_time() < t.ignoredUntil) return true;
  t = PasswordTries();
  return false;
}

void Control::NotePasswordFailure(int32_t slot, Edict* client) {
  PasswordTries& t = passwordTries_[slot];
  if (++t.failures < kPasswordTries) return;
  t.ignoredUntil = tstd::engine_time() + kPasswordLockout;
  t.failures = 0;
  tstd::logger().error("Remote access tries of client %d (%s) are ignored for %d seconds after %d wrong passwords.",
                       slot, game().NetName(client), static_cast<int32_t>(kPasswordLockout), kPasswordTries);
}

void Control::CheckClientPassword(Edict* client, const char* info) {
  Game& g = game();
  if (!g.IsDedicatedServer() || g.IsFakeClient(client)) return;
  const char* key = cv("password_key").AsText();
  const char* password = cv("password").AsText();
  if (key[0] == '\0' || password[0] == '\0') return;
  ClientEntry* entry = ClientTable::instance().find(client);
  int32_t slot = SlotOf(client);
  if (slot == 0 || PasswordIgnored(slot)) return;
  StringRef given = InfoValue(info, key);
  bool granted = SamePassword(given, StringRef(password));
  if (entry == nullptr) entry = &ClientTable::instance().entry(slot);
  if (granted) {
    entry->flags |= kClientRemoteAccess;
    passwordTries_[slot] = PasswordTries();
    return;
  }
  entry->flags &= ~kClientRemoteAccess;
  // No key in the information is no attempt.
  if (!given.empty()) NotePasswordFailure(slot, client);
}

void Control::UpdateRemoteAccess() {
  Game& g = game();
  if (!g.IsDedicatedServer()) return;
  const char* key = cv("password_key").AsText();
  const char* password = cv("password").AsText();
  bool active = key[0] != '\0' && password[0] != '\0';
  for (int i = 1; i < ClientTable::kSlots; ++i) {
    ClientEntry& e = ClientTable::instance().entry(i);
    if (e.entity == nullptr || (e.flags & kClientUsed) == 0 || (e.flags & kClientBot) != 0) continue;
    bool has = (e.flags & kClientRemoteAccess) != 0;
    if (has && !active) {
      e.flags &= ~kClientRemoteAccess;
      continue;
    }
    if (!active || (!has && PasswordIgnored(i))) continue;
    const char* buffer =
        engine().has<EngineSlot::GetInfoKeyBuffer>() ? engine().call<EngineSlot::GetInfoKeyBuffer>(e.entity) : nullptr;
    bool same = SamePassword(InfoValue(buffer, key), StringRef(password));
    if (has && !same) {
      e.flags &= ~kClientRemoteAccess;
      PrintReply("Player %s had lost remote access to %s.", g.NetName(e.entity), kProductName);
    } else if (!has && same) {
      e.flags |= kClientRemoteAccess;
      PrintReply("Player %s had gained full remote access to %s.", g.NetName(e.entity), kProductName);
    }
  }
}

void Control::ForgetClient(Edict* client) {
  if (client == nullptr) return;
  if (commandingClient == client) commandingClient = nullptr;
  // The client's queued replies go now: the slot's next holder must not read them.
  for (size_t n = replies.length(); n > 0; --n) {
    ReplyRecord r = replies.pop_front();
    if (r.kind == kReplyToClient && r.client == client) continue;
    replies.push_back(std::move(r));
  }
  int32_t slot = SlotOf(client);
  if (slot == 0) return;
  passwordTries_[slot] = PasswordTries();
  ClientEntry& e = ClientTable::instance().entry(slot);
  e.flags &= ~kClientRemoteAccess;
  e.menu = 0;
}

}  // namespace bot
