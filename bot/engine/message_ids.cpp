// The message names the plug-in reads or writes, and the engine's numbers for them.
#include "engine/message_ids.h"

#include "engine/game_link.h"

namespace bot {

// Links message names, message kinds and the numbers the engine gives them. The constructor enters
// each name with its kind and no number. Register then stores a number in the name's record and
// the kind in reverse_ under that number, while AskHost fetches the numbers from the host through
// the same path. GetEngineMessageId answers from the records.
MessageIds& MessageIds::instance() {
  static MessageIds ids;
  return ids;
}

MessageIds::MessageIds() : messages_(tstd::eight_slots) {
  for (int32_t& k : reverse_) k = -1;
  Add("TextMsg", NetMsg::TextMsg);
  Add("KGUIMenu", NetMsg::KGUIMenu);
  Add("ShowMenu", NetMsg::ShowMenu);
  Add("WeaponList", NetMsg::WeaponList);
  Add("CurWeapon", NetMsg::CurWeapon);
  Add("AmmoX", NetMsg::AmmoX);
  Add("AmmoPickup", NetMsg::AmmoPickup);
  Add("Damage", NetMsg::Damage);
  Add("Money", NetMsg::Money);
  Add("StatusIcon", NetMsg::StatusIcon);
  Add("DeathMsg", NetMsg::DeathMsg);
  Add("ScreenFade", NetMsg::ScreenFade);
  Add("SFTV", NetMsg::SFTV);
  Add("TeamInfo", NetMsg::TeamInfo);
  Add("BarTime", NetMsg::BarTime);
  Add("ItemStatus", NetMsg::ItemStatus);
  Add("NVGToggle", NetMsg::NVGToggle);
  Add("FlashBat", NetMsg::FlashBat);
  Add("ScoreInfo", NetMsg::ScoreInfo);
  Add("ScoreAttrib", NetMsg::ScoreAttrib);
  Add("ResetHUD", NetMsg::ResetHUD);
  Add("BotVoice", NetMsg::BotVoice);
  Add("SendAudio", NetMsg::SendAudio);
  Add("SayText", NetMsg::SayText);
  Add("ScreenShake", NetMsg::ScreenShake);
}

void MessageIds::Register(tstd::StringRef name, int32_t engine_id) {
  Record* r = messages_.find(name);
  if (r == nullptr) return;
  // Numbers the engine cannot have given (a failed registration answers
  // below 0) never reach the reverse table.
  if (engine_id < 0 || engine_id > 255) return;
  r->engine_id = engine_id;
  // With "Money" registered as 102, its record holds 102 and reverse_[102] holds 8, the kind.
  reverse_[engine_id] = r->kind;
}

void MessageIds::ForgetEngineIds() {
  for (size_t i = 0; i < messages_.slot_count(); ++i) {
    const auto& s = messages_.slot(i);
    if (s.state != decltype(messages_)::kUsed) continue;
    // The slot is held as const, so the record is found again by its key to be changed; names and
    // kinds stay for a later registration.
    messages_.find(s.key.view())->engine_id = -1;
  }
  for (int32_t& k : reverse_) k = -1;
}

void MessageIds::AskHost() {
  for (size_t i = 0; i < messages_.slot_count(); ++i) {
    const auto& s = messages_.slot(i);
    // A single known number ends the call, so the host is asked only while every record is still
    // at -1.
    if (s.state == decltype(messages_)::kUsed && s.value.engine_id >= 0) return;
  }
  GameLink& link = game_link();
  if (link.utilities == nullptr || link.utilities->get_user_msg_id == nullptr) return;
  for (size_t i = 0; i < messages_.slot_count(); ++i) {
    const auto& s = messages_.slot(i);
    if (s.state != decltype(messages_)::kUsed) continue;
    int size = 0;
    int id = link.utilities->get_user_msg_id(&link.info, s.key.c_str(), &size);
    Register(s.key.view(), id);
  }
}

// The table is keyed by name, so a kind is found by walking the slots. A result of -1 means an
// unlisted kind or one without a number yet.
int32_t MessageIds::GetEngineMessageId(NetMsg kind) const {
  for (size_t i = 0; i < messages_.slot_count(); ++i) {
    const auto& s = messages_.slot(i);
    if (s.state == decltype(messages_)::kUsed && s.value.kind == static_cast<int32_t>(kind)) return s.value.engine_id;
  }
  return -1;
}

void MessageIds::Add(const char* name, NetMsg kind) {
  Record* r = messages_.insert(String(name));
  r->kind = static_cast<int32_t>(kind);
  r->engine_id = -1;
}

}  // namespace bot
