// Team play: helping and arming teammates, the bomb and hostages, the walking speed and goals from outside.
#include <cstring>

#include "behaviour/bot.h"
#include "console/config.h"
#include "engine/game.h"
#include "graph/graph.h"
#include "support/format.h"

namespace bot {

namespace {
constexpr int32_t kPrimaryWeapons = 0x59FCF1A8;  // weapon bits of the primary weapons
constexpr float kDropReach = 450.0f;
}  // namespace

void Bot::DonateC4ToHuman() {}

bool Bot::HasHostages() { return false; }

void Bot::CheckHostagePause() {}

float Bot::GetMoveSpeed() { return entityVars != nullptr ? entityVars->maxspeed : 0.0f; }

void Bot::AcceptHelpRequest(Edict* player) {
  if (player == nullptr) return;
  ResetTasks();
  helpUser = player;
  doubleJumpOrigin = tstd::Vec3D(player->v.origin[0], player->v.origin[1], player->v.origin[2]);
  StartTask(kTaskDoubleJump, 99.0f, -1, 0.0f, true);
  SayText(tstd::Strings::format("Ok %s, i will help you!", game().NetName(player)), false);
}

void Bot::DropWeapon(Edict* player, bool drop_bomb) {
  Game& g = game();
  if (entity == nullptr || !g.IsAlive(player)) return;
  if (money < 2000 || (entity->v.weapons & kPrimaryWeapons) == 0) return;
  const float* a = player->v.origin;
  const float* b = entity->v.origin;
  float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  if (dx * dx + dy * dy + dz * dz > kDropReach * kDropReach) return;
  aimFlags |= kAimEntity;
  lookAt = tstd::Vec3D(a[0], a[1], a[2]);
  if (!drop_bomb) {
    SelectBestWeapon();
    IssueCommand("drop");
  } else if (hasBomb) {
    // The bomb's class name from the game's weapon list; the usual one before the list came.
    const String& name = config().weapon_properties[6].name;
    IssueCommand(name.empty() ? "weapon_c4" : name.c_str());
    IssueCommand("drop");
  }
  // The gift is not picked up again.
  itemSearchTimer.set(5.0f);
  pickupItem = nullptr;
  pickupType = 0;
  if (inBuyZone) {
    fastBuy = true;
    buyingDone = false;
    buyState = 0;
    PushRadioMessage(100);
    buyTimer.set(0.0f);
  }
}

// Until team play is built: crouch where the node says so, and no node is a teammate's.
void Bot::ChooseCampStance(int32_t node) {
  const Graph& g = graph();
  preferCrouch = g.in_range(node) && (g.node(node).flags & Crouch) != 0;
}

bool Bot::IsNodeTakenByTeammate(int32_t) { return false; }

}  // namespace bot
