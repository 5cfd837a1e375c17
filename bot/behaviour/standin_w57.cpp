// Stand-ins for what other concerns will build: the radio report of enemies near the bot.
#include "behaviour/bot.h"

namespace bot {

void Bot::ReportEnemyCount() { ++enemyCountReports; }

}  // namespace bot
