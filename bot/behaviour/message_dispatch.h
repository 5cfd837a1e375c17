// MessageDispatch: reads the game's user messages on the bots' behalf and turns them into bot and round state.
#pragma once

#include <cstdint>

#include "engine/edict.h"
#include "engine/message_ids.h"
#include "engine/names.h"
#include "support/array.h"
#include "support/string.h"

namespace bot {

class Bot;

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
  static MessageDispatch& instance();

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

  // What a test or a fuzzer reads back.
  int32_t current_kind() const { return current_; }
  Bot* target() const { return target_; }
  size_t argument_count() const { return arguments_.length(); }
  bool arguments_inline() const { return arguments_.is_inline(); }

 private:
  MessageDispatch();
  void On(NetMsg kind, Handler handler);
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
  tstd::Array<char> texts_;    // copied texts of the current message; reused
  Handler handlers_[32] = {};  // by kind, so a message start finds its handler at once
};

inline MessageDispatch& dispatch() { return MessageDispatch::instance(); }

}  // namespace bot
