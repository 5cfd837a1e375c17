// Every class driven with wild records and buttons: no crash, no undefined behaviour, timers within floors.
#include <cstring>
#include <random>

#include "tests/weapon_classes_fixture.h"

namespace {

// Runs each listed weapon id through 200 commands whose records hold extreme, NaN and random
// values, then checks the three timers of the returned record. The before-record is built anew
// each round, but the weapon object persists, so what one command leaves in it can reach the next.
class EveryClass : public CWeaponClassTest {};

TEST_F(EveryClass, WildRecordsAndButtonsKeepTheTimersWithinTheirFloors) {
  const int ids[] = {1,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                     17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30};
  std::mt19937 rng(1234);
  const float wild[] = {0.0f, -1.0f, 1e30f, -1e30f, 0.25f, 3.0f, std::numeric_limits<float>::quiet_NaN(), 90.0f, 40.0f};
  auto pick = [&] { return wild[rng() % std::size(wild)]; };
  for (int id : ids) {
    for (int round = 0; round < 200; ++round) {
      PredictedState before = CPredictedStateBuilder(id).Owns(id, 0).Build();
      WeaponPredictionRecord& r = before.weapons[id];
      // The two limits are included because adding 1 to the largest int, or taking 1 from the
      // smallest, is undefined behaviour.
      const int32_t ints[] = {0, 1, -1, 7, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()};
      r.clip = ints[rng() % std::size(ints)];
      r.primaryReady = pick();
      r.secondaryReady = pick();
      r.idleDue = pick();
      r.reloadStage = ints[rng() % std::size(ints)];
      r.throwStart = pick();
      r.throwRelease = pick();
      r.lastShotTime = pick();
      r.iuser[0] = ints[rng() % std::size(ints)];
      r.recoilShots = ints[rng() % std::size(ints)];
      r.modeBits = static_cast<int32_t>(rng());
      before.client.fov = pick();
      before.client.flags = static_cast<int32_t>(rng()) & (512 | 16384);
      before.client.velocity[0] = pick();
      before.client.punchAngles[0] = pick();
      before.client.waterLevel = static_cast<int32_t>(rng() % 4);
      // Bit 1 stays set in every round while bits 2, 4 and 8 vary: a draw of 6 gives 7.
      before.client.iuser[2] = static_cast<int32_t>(rng() % 16) | 1;
      before.client.vuser[3][0] = static_cast<float>(rng() % 32);
      before.client.vuser[3][1] = pick();
      before.client.vuser[1][0] = pick();
      // This value belongs to the weapon object, not to the record, so it has to be set through
      // W(id).
      W(id).spreadFactor = pick();
      const int buttons = static_cast<int>(rng()) & (kButtonAttack | kButtonAttack2 | kButtonReload);
      const PredictedState after =
          Run(before, MakeMoveCommand(static_cast<int>(rng() % 120), buttons), static_cast<uint32_t>(rng()), pick());
      const WeaponPredictionRecord& out = after.weapons[id];
      // Comparisons with NaN are false, so a NaN timer fails here just like one below its floor.
      // There is no upper bound: 1e30 passes.
      ASSERT_TRUE(out.primaryReady >= -1.0f && out.secondaryReady >= -0.001f && out.idleDue >= -0.001f)
          << "id " << id << " round " << round;
    }
  }
}

}  // namespace
