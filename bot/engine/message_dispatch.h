// MessageDispatch: reads the game's user messages on the bots' behalf and turns them into bot and round state.
#pragma once

#include <cstdint>

#include "engine/edict.h"
#include "engine/names.h"
#include "support/array.h"
#include "support/hash_map.h"
#include "support/string.h"

namespace bot {

class Bot;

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

// One written value: a number (integers, and the bits of angles and
// coordinates) or a text, copied into the dispatcher's text buffer.
struct MessageCell {
  enum Kind : int32_t { Number = 0, Text = 1 };
  int32_t kind;
  int32_t value;  // the number, or the text's offset in the buffer
};
static_assert(sizeof(MessageCell) == 8);

class MessageDispatch {
 public:
  using Handler = void (MessageDispatch::*)();
  struct Record {
    int32_t kind = 0;
    Handler handler = nullptr;
    int32_t engine_id = -1;  // -1 until the game registers it
  };

  static MessageDispatch& instance();

  void Register(tstd::StringRef name, int32_t engine_id);
  void Start(int destination, Edict* target, int32_t engine_id);
  // Every written value passes here: kept inline for the hooks.
  void Collect(int32_t value) {
    if (current_ != -1) arguments_.push(MessageCell{MessageCell::Number, value});
  }
  void CollectFloat(float value) {
    int32_t bits;
    __builtin_memcpy(&bits, &value, sizeof bits);
    Collect(bits);
  }
  void CollectText(const char* text);
  void Finish();
  int32_t GetEngineMessageId(NetMsg kind) const;

  // What a test or a fuzzer reads back.
  int32_t current_kind() const { return current_; }
  Bot* target() const { return target_; }
  size_t argument_count() const { return arguments_.length(); }
  bool arguments_inline() const { return arguments_.is_inline(); }
  // Forgets every engine number (a fresh process has none).
  void ForgetEngineIds();

 private:
  MessageDispatch();
  void Add(const char* name, NetMsg kind, Handler handler);
  void AskHost();
  bool Int(size_t i, int32_t& out) const;
  const char* Text(size_t i) const;
  Bot* BotFromPlayerIndex() const;
  Edict* PlayerEntity(int32_t index) const;

  void NetMsgTextMsg();
  void NetMsgKGUIMenu();
  void NetMsgShowMenu();
  void NetMsgWeaponList();
  void NetMsgCurWeapon();
  void NetMsgAmmo();
  void NetMsgDamage();
  void NetMsgMoney();
  void NetMsgStatusIcon();
  void NetMsgDeathMsg();
  void NetMsgScreenFade();
  void NetMsgSFTV();
  void NetMsgTeamInfo();
  void NetMsgScoreInfo();
  void NetMsgScoreAttrib();
  void NetMsgBarTime();
  void NetMsgItemStatus();
  void NetMsgNVGToggle();
  void NetMsgFlashBat();
  void NetMsgResetHUD();

  struct KeyEntry {
    tstd::StringRef key;
    int32_t value;
  };
  KeyEntry text_keys_[21];
  KeyEntry menus_[8];
  KeyEntry icons_[6];
  KeyEntry team_names_[4];
  Bot* target_ = nullptr;
  int32_t current_ = -1;
  tstd::SmallArray<MessageCell, 64> arguments_;
  tstd::Array<char> texts_;  // copied texts of the current message; reused
  tstd::HashMap<String, Record> messages_;
  int32_t reverse_[256];
  Handler handlers_[32] = {};  // by kind, so a message start finds its handler at once
};

inline MessageDispatch& dispatch() { return MessageDispatch::instance(); }

}  // namespace bot
