// Held buttons: every press names how long the button stays down; holds run out at the start of a think.
#include "behaviour/bot.h"

namespace bot {

void Bot::SetInputFlags(ButtonHolds& holds, int32_t mask, float duration) {
  if (holds.word != nullptr) *holds.word |= mask;
  float now = tstd::engine_time();
  for (int bit = 0; bit < 32; ++bit) {
    if ((static_cast<uint32_t>(mask) & (1u << bit)) == 0) continue;
    ButtonHolds::Hold& h = holds.holds[bit];
    if (duration > 0.0f) {
      h.duration = duration;
      h.expiry = now + duration;
    } else {
      h.expiry = -1.0f;
    }
  }
}

void Bot::ExpireInputFlags(ButtonHolds& holds) {
  if (holds.word == nullptr) return;
  float now = tstd::engine_time();
  uint32_t word = static_cast<uint32_t>(*holds.word);
  for (int bit = 0; bit < 32; ++bit) {
    ButtonHolds::Hold& h = holds.holds[bit];
    if (!tstd::is_unset_time(h.expiry) && now > h.expiry) {
      word &= ~(1u << bit);
      h.expiry = -1.0f;
    }
    // A press without a hold lasts until this think only.
    if (tstd::is_unset_time(h.expiry)) word &= ~(1u << bit);
  }
  *holds.word = static_cast<int32_t>(word);
}

void Bot::ReleaseButton(int32_t mask) {
  if (buttons.word != nullptr) *buttons.word &= ~mask;
  for (int bit = 0; bit < 32; ++bit)
    if ((static_cast<uint32_t>(mask) & (1u << bit)) != 0) buttons.holds[bit].expiry = -1.0f;
}

}  // namespace bot
