// The behaviour's new-round values: the task stack, navigation, timers, chat and the round's first messages.
#include "behaviour/bot.h"

namespace bot {

void Bot::ResetBehaviour() {
  float now = tstd::engine_time();
  tasks.clear();
  tasks.push_back(Task{TaskTableRow(kTaskNormal).handler, kTaskNormal, 35.0f, -1, 0.0f, true});

  pickupItem = nullptr;
  pickupType = 0;
  enemy = lastEnemy = nullptr;
  isThrowingGrenade = false;
  seekCoverTimer.clear();
  blindTimer.clear();
  isLeader = false;
  actionInProgress = false;
  inBombZone = false;

  path.clear();
  hostages.clear();
  breakableList.clear();
  goalNode = previousGoal = droppedBombNode = predictNode = -1;
  predictHops = 9999999;
  bombGuardChosen = headingToBomb = falling = jumpDone = knifeForJump = stuckMarked = false;
  terrainCheck = preferCrouch = false;
  replanCount = doorAttempts = remedyIndex = 0;
  slowTime = lastJumpTime = campEndTime = 0.0f;
  liftState = 0;
  stuckState = 4;
  liftEntity = nullptr;
  navigationTimeout.set(0.65f);
  for (tstd::Deadline* t : {&doorWaitTimer, &doorUseTimer, &liftTimer, &afterJumpTimer, &stuckCheck, &remedyTimer,
                            &fallCheckTimer, &sightingTimer, &joinTimer})
    t->clear();
  enemyHeardTime.start();
  roundStartTime.start();
  lastViewUpdate = now;
  yawVelocity = pitchVelocity = 0.0f;
  lastHelpTime.clear();

  for (float& t : chatterNextTime) t = 99.0f;
  chatSenderIndex = -1;
  chatCount = 0;
  spawnWeaponPending = secondaryModePending = true;

  // Buying starts again with the round's first buy step (queued by the binding's new round).
  messageQueue.clear();
  buyState = 0;
  buyingDone = false;
  donationChecked = false;
  standStillTimer.clear();
  viewDistance = maxViewDistance = 4096.0f;
  flashlightBattery = 100;
}

}  // namespace bot
