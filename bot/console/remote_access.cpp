// Remote access: the password in a client's user information grants the bot commands on a dedicated server.
#include <cstring>

#include "console/control.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "support/fatal.h"
#include "support/logger.h"
#include "support/timers.h"

namespace bot {

namespace {

// Over the whole length, without an early exit, so the time taken tells nothing of where a guess differs.
bool SamePassword(StringRef given, StringRef password) {
  // The loop below reads both texts up to the password's length, so the lengths must agree first.
  if (given.length != password.length) return false;
  // Collects the differing bits of all byte pairs. 'a' against 'c' leaves 2, and since bits are
  // only ever added, no later equal pair can clear it.
  unsigned char difference = 0;
  for (size_t i = 0; i < password.length; ++i)
    difference |= static_cast<unsigned char>(given.data[i] ^ password.data[i]);
  return difference == 0;
}

// A missing buffer, engine function or value all give an empty text, which CheckClientPassword
// takes as no attempt.
StringRef InfoValue(const char* buffer, const char* key) {
  if (buffer == nullptr || !engine().has<EngineSlot::InfoKeyValue>()) return StringRef();
  const char* value = engine().call<EngineSlot::InfoKeyValue>(buffer, key);
  return StringRef(value != nullptr ? value : "");
}

int32_t SlotOf(const Edict* client) {
  int index = game().EntityIndex(client);
  return index >= 1 && index < ClientTable::kSlots ? index : 0;
}

// The address without its port: a client that reconnects comes from another port of the same host.
String AddressHost(const char* address) {
  StringRef text(address != nullptr ? address : "");
  // A bracketed address holds colons of its own, so the host is what stands between the brackets:
  // in "[a::b]:5" the bracket closes at index 5, and four characters from index 1 give "a::b".
  if (text.starts_with("[")) {
    size_t close = text.find(']');
    if (close != tstd::npos) return String(StringRef(text.data + 1, close - 1));
  }
  // A single colon separates a port, so "host:5" becomes "host". Two or more colons without
  // brackets belong to the address itself, and the text is kept whole.
  size_t colon = text.find(':');
  if (colon != tstd::npos && text.find(':', colon + 1) == tstd::npos) return String(StringRef(text.data, colon));
  return String(text);
}

// A stamp further ahead than the lock-out was taken before the engine's clock started again (a new level):
// it holds for the lock-out's time from now.
float Bounded(float until, float now, float span) { return until - now > span ? now + span : until; }

}  // namespace

// Besides answering, this ends a lock-out that has run out. A negative ignoredUntil means that
// none is set.
bool Control::PasswordIgnored(int32_t slot) {
  PasswordTries& t = passwordTries_[slot];
  if (t.ignoredUntil < 0.0f) return false;
  const float now = tstd::engine_time();
  // The shortened stamp is stored back. If it were just compared, each call would count a full
  // lock-out from its own time and the end would never come. With a lock-out of 60 and the clock
  // at 10, a stamp of 900 becomes 70.
  t.ignoredUntil = Bounded(t.ignoredUntil, now, kPasswordLockout);
  if (now < t.ignoredUntil) return true;
  // An expired lock-out takes the failure count with it, so the client starts with all its tries.
  t = PasswordTries();
  return false;
}

// Ties the slot to its client's host and hands back the tries that KeepAddressTries stored for
// that host, so reconnecting does not wipe the count.
void Control::NoteClientAddress(Edict* client, const char* address) {
  const int32_t slot = SlotOf(client);
  if (slot == 0) return;
  clientAddresses_[slot] = AddressHost(address);
  // Cleared before the search, so that a host without a record does not inherit the tries of the
  // slot's previous holder.
  passwordTries_[slot] = PasswordTries();
  if (clientAddresses_[slot].empty()) return;
  const float now = tstd::engine_time();
  for (size_t i = 0; i < addressTries_.length(); ++i) {
    AddressTries& kept = addressTries_[i];
    if (!kept.address.equals(clientAddresses_[slot])) continue;
    // An expired record is not applied, but it is erased like a valid one: the tries live either
    // in the slot or in the table, and ForgetClient moves them back.
    if (now < Bounded(kept.keptUntil, now, kPasswordLockout)) passwordTries_[slot] = kept.tries;
    addressTries_.erase(i);
    return;
  }
}

// Counts one wrong password. If the limit were 3, the first two calls would return here, and the
// third would start the lock-out and set the count back to 0.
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
  // The lock-out is tested before the password is compared, so during it even the right password
  // gains nothing.
  if (slot == 0 || PasswordIgnored(slot)) return;
  StringRef given = InfoValue(info, key);
  bool granted = SamePassword(given, StringRef(password));
  if (entry == nullptr) entry = &ClientTable::instance().entry(slot);
  if (granted) {
    entry->flags |= kClientRemoteAccess;
    passwordTries_[slot] = PasswordTries();
    return;
  }
  // A wrong or absent password also takes away access granted earlier.
  WithdrawAccess(*entry);
  // No key in the information is no attempt.
  if (!given.empty()) NotePasswordFailure(slot, client);
}

void Control::WithdrawAccess(ClientEntry& entry) {
  entry.flags &= ~kClientRemoteAccess;
  // Its open menu would go on running bot commands.
  CloseMenuOf(entry.entity);
}

// Compares each connected person's current information with the password and changes the access
// flag where the two disagree. Unlike CheckClientPassword it counts no failures, or one wrong
// value left in place would be counted on every pass.
void Control::UpdateRemoteAccess() {
  Game& g = game();
  if (!g.IsDedicatedServer()) return;
  const char* key = cv("password_key").AsText();
  const char* password = cv("password").AsText();
  // An empty key or password turns remote access off, and the loop then withdraws it from everyone
  // who holds it.
  bool active = key[0] != '\0' && password[0] != '\0';
  for (int i = 1; i < ClientTable::kSlots; ++i) {
    ClientEntry& e = ClientTable::instance().entry(i);
    if (e.entity == nullptr || (e.flags & kClientUsed) == 0 || (e.flags & kClientBot) != 0) continue;
    bool has = (e.flags & kClientRemoteAccess) != 0;
    if (has && !active) {
      WithdrawAccess(e);
      continue;
    }
    // The lock-out holds back gaining access alone: a client that already has it is still compared
    // and can lose it.
    if (!active || (!has && PasswordIgnored(i))) continue;
    const char* buffer =
        engine().has<EngineSlot::GetInfoKeyBuffer>() ? engine().call<EngineSlot::GetInfoKeyBuffer>(e.entity) : nullptr;
    // If the engine cannot supply the information, the value is empty. That differs from the
    // password, which is not empty here, so a holder loses access.
    bool same = SamePassword(InfoValue(buffer, key), StringRef(password));
    if (has && !same) {
      WithdrawAccess(e);
      PrintReply("Player %s had lost remote access to %s.", g.NetName(e.entity), kProductName);
    } else if (!has && same) {
      e.flags |= kClientRemoteAccess;
      PrintReply("Player %s had gained full remote access to %s.", g.NetName(e.entity), kProductName);
    }
  }
}

void Control::KeepAddressTries(int32_t slot) {
  const PasswordTries& t = passwordTries_[slot];
  const String& address = clientAddresses_[slot];
  // Without a host there is nothing to find the record by, and without failures or a lock-out
  // there is nothing to remember.
  if (address.empty() || (t.failures == 0 && t.ignoredUntil < 0.0f)) return;
  const float now = tstd::engine_time();
  const float locked = Bounded(t.ignoredUntil, now, kPasswordLockout);
  AddressTries kept;
  kept.address = address;
  kept.tries = t;
  // Failures that have not led to a lock-out are kept for its length too, counted from the moment
  // the client leaves.
  kept.keptUntil = locked > now + kPasswordLockout ? locked : now + kPasswordLockout;
  // One record per host: a newer one takes the place of the old.
  for (size_t i = 0; i < addressTries_.length(); ++i) {
    if (!addressTries_[i].address.equals(address)) continue;
    addressTries_[i] = std::move(kept);
    return;
  }
  // A full table gives up the record that expires first.
  if (addressTries_.length() >= kKeptAddresses) {
    size_t first = 0;
    for (size_t i = 1; i < addressTries_.length(); ++i)
      if (addressTries_[i].keptUntil < addressTries_[first].keptUntil) first = i;
    addressTries_.erase(first);
  }
  if (!addressTries_.push(std::move(kept))) tstd::fatal_error("Array: reserve failed");
}

void Control::ForgetClient(Edict* client) {
  if (client == nullptr) return;
  if (commandingClient == client) commandingClient = nullptr;
  // The client's queued replies go now: the slot's next holder must not read them.
  for (size_t n = replies.length(); n > 0; --n) {
    // Every reply is taken from the front once and the others go to the back, so their order
    // survives: A1 B1 A2 C1 without client A becomes B1 C1.
    ReplyRecord r = replies.pop_front();
    if (r.kind == kReplyToClient && r.client == client) continue;
    replies.push_back(std::move(r));
  }
  int32_t slot = SlotOf(client);
  if (slot == 0) return;
  // Must come before the two resets below, because it reads the slot's tries and address.
  KeepAddressTries(slot);
  passwordTries_[slot] = PasswordTries();
  clientAddresses_[slot].assign("");
  ClientEntry& e = ClientTable::instance().entry(slot);
  // The flag is cleared directly rather than through WithdrawAccess, so no closing message is sent
  // to the client.
  e.flags &= ~kClientRemoteAccess;
  e.menu = 0;
}

}  // namespace bot
