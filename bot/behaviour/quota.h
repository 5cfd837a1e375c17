// The quota pass's count of wanted bots, apart from the roster so a table of cases can check it.
#pragma once

#include <cstdint>

namespace bot {

struct QuotaInputs {
  int32_t quota = 0;  // tn_quota, already within 0 to the maximum
  const char* mode = "normal";
  int32_t match = 0;
  bool join_after_player = false;
  bool autovacate = false;
  int32_t keep_slots = 0;
  bool kick_after_player_connect = false;
  int32_t humans = 0;
  int32_t humans_on_team = 0;
  int32_t max_clients = 32;
};

// The bots the quota wants, before the spawn points are counted.
int32_t DesiredBotCount(const QuotaInputs& in);

}  // namespace bot
