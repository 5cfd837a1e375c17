// MessageIds: the game's user messages the plug-in knows by name, and the numbers the engine gave them this process.
#pragma once

#include <cstdint>

#include "engine/names.h"
#include "support/hash_map.h"
#include "support/string.h"

namespace bot {

// Message kinds; 0, 16 and 21 stand for no message.
enum class NetMsg : int32_t {
  None = 0,
  KGUIMenu = 1,
  ShowMenu = 2,
  WeaponList = 3,
  CurWeapon = 4,
  AmmoX = 5,
  AmmoPickup = 6,
  Damage = 7,
  Money = 8,
  StatusIcon = 9,
  DeathMsg = 10,
  ScreenFade = 11,
  SFTV = 12,
  TextMsg = 13,
  TeamInfo = 14,
  BarTime = 15,
  SendAudio = 17,
  BotVoice = 18,
  NVGToggle = 19,
  FlashBat = 20,
  ItemStatus = 22,
  ScoreInfo = 23,
  ScoreAttrib = 24,
  SayText = 25,
  ResetHUD = 26,
  ScreenShake = 27,
};

class MessageIds {
 public:
  static MessageIds& instance();

  // The engine's number for a known name; a number the engine cannot have given is ignored.
  void Register(tstd::StringRef name, int32_t engine_id);
  // Under a plug-in host, while no number is known yet: every known name's number asked of the host.
  void AskHost();
  // The engine's number of a kind; -1 while it has none.
  int32_t GetEngineMessageId(NetMsg kind) const;
  // The kind of an engine number; -1 for a number of no known message.
  int32_t KindOf(int32_t engine_id) const { return engine_id >= 0 && engine_id <= 255 ? reverse_[engine_id] : -1; }
  // Forgets every engine number (a fresh process has none).
  void ForgetEngineIds();

  MessageIds(const MessageIds&) = delete;
  MessageIds& operator=(const MessageIds&) = delete;

 private:
  MessageIds();
  void Add(const char* name, NetMsg kind);

  struct Record {
    int32_t kind = 0;
    int32_t engine_id = -1;  // -1 until the game registers it
  };
  tstd::HashMap<String, Record> messages_;
  int32_t reverse_[256];
};

inline MessageIds& message_ids() { return MessageIds::instance(); }

}  // namespace bot
