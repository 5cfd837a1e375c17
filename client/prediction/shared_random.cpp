// The seed-table generator shared with the server, and the gated event and animation calls.
#include "prediction/shared_random.h"

#include <bit>

#include "core/bridge.h"
#include "core/pending.h"

namespace {

// The server draws from exactly this table; any change breaks agreement.
constexpr uint32_t kSeedTable[256] = {
    28985, 27138, 26457, 9451,  17764, 10909, 28790, 8716,  6361,  4853,  17798, 21977, 19643, 20662, 10834, 20103,
    27067, 28634, 18623, 25849, 8576,  26234, 23887, 18228, 32587, 4836,  3306,  1811,  3035,  24559, 18399, 315,
    26766, 907,   24102, 12370, 9674,  2972,  10472, 16492, 22683, 11529, 27968, 30406, 13213, 2319,  23620, 16823,
    10013, 23772, 21567, 1251,  19579, 20313, 18241, 30130, 8402,  20807, 27354, 7169,  21211, 17293, 5410,  19223,
    10255, 22480, 27388, 9946,  15628, 24389, 17308, 2370,  9530,  31683, 25927, 23567, 11694, 26397, 32602, 15031,
    18255, 17582, 1422,  28835, 23607, 12597, 20602, 10138, 5212,  1252,  10074, 23166, 19823, 31667, 5902,  24630,
    18948, 14330, 14950, 8939,  23540, 21311, 22428, 22391, 3583,  29004, 30498, 18714, 4278,  2437,  22430, 3439,
    28313, 23161, 25396, 13471, 19324, 15287, 2563,  18901, 13103, 16867, 9714,  14322, 15197, 26889, 19372, 26241,
    31925, 14640, 11497, 8941,  10056, 6451,  28656, 10737, 13874, 17356, 8281,  25937, 1661,  4850,  7448,  12744,
    21826, 5477,  10167, 16705, 26897, 8839,  30947, 27978, 27283, 24685, 32298, 3525,  12398, 28726, 9475,  10208,
    617,   13467, 22287, 2376,  6097,  26312, 2974,  9114,  21787, 28010, 4725,  15387, 3274,  10762, 31695, 17320,
    18324, 12441, 16801, 27376, 22464, 7500,  5666,  18144, 15314, 31914, 31627, 6495,  5226,  31203, 2331,  4668,
    12650, 18275, 351,   7268,  31319, 30119, 7600,  2905,  13826, 11343, 13053, 15583, 30055, 31093, 5067,  761,
    9685,  11070, 21369, 27155, 3663,  26542, 20169, 12161, 15411, 30401, 7580,  31784, 8985,  29367, 20989, 14203,
    29694, 21167, 10337, 1706,  28578, 887,   3373,  19477, 14382, 675,   7033,  15111, 26138, 12252, 30996, 21409,
    25678, 18555, 13256, 23316, 22407, 16727, 991,   9236,  5373,  29402, 6117,  15241, 27715, 19291, 19888, 19847,
};

// One generator step; the multiplication and sums wrap at 32 bits by design. The low byte of the
// product picks the table entry: a state of 0 gives 0 + 1 + 28985 = 28986.
uint32_t Step(uint32_t s) {
  const uint32_t p = s * 69069u;
  return p + 1u + kSeedTable[p & 0xFFu];
}

// State of the current prediction step, set from outside through the setters below. The final
// state is a borrowed pointer, so it must be set back to null before its record goes away.
int g_predicting = 0;
PredictedState* g_finalState = nullptr;
int32_t g_lastAnimation = 0;
int32_t g_lastAnimationWeapon = 0;

}  // namespace

// Both ends can be drawn, hence range + 1. The bounds feed the starting entry, so client and
// server must pass the same ones, not just the same seed. Seed 0 with 0 to 3 starts at entry 3
// (9451), steps to 652787943 and returns 3. Unsigned arithmetic keeps far-apart bounds from
// overflowing.
int32_t SharedRandomLong(uint32_t seed, int32_t low, int32_t high) {
  uint32_t s = kSeedTable[(seed + static_cast<uint32_t>(low) + static_cast<uint32_t>(high)) & 0xFFu];
  const uint32_t range = static_cast<uint32_t>(high) - static_cast<uint32_t>(low);
  if (range == 0) return low;
  s = Step(s);
  // The full 32-bit range would divide by zero; low is the answer of an empty draw.
  if (range == 0xFFFFFFFFu) return low;
  return static_cast<int32_t>(static_cast<uint32_t>(low) + (s & 0x0FFFFFFFu) % (range + 1u));
}

// The bits of the bounds choose the starting entry, so 0.0 and -0.0 draw differently. The range is
// cut to a whole number: 0 to 2.5 draws from 0 up to just below 2, and a difference below 1
// returns low. Results come in 65536 equal steps.
float SharedRandomFloat(uint32_t seed, float low, float high) {
  uint32_t s = kSeedTable[(seed + std::bit_cast<uint32_t>(low) + std::bit_cast<uint32_t>(high)) & 0xFFu];
  s = Step(Step(s));
  const float difference = high - low;
  // Truncation of a value outside the 32-bit range (or NaN) has no defined answer; treat it as no range.
  if (!(difference > -1.0f && difference < 4294967296.0f)) return low;
  const uint32_t range = static_cast<uint32_t>(static_cast<int64_t>(difference));
  if (range == 0) return low;
  s = Step(s);
  const float offset = static_cast<float>(s & 0xFFFFu) / 65536.0f;
  return offset * static_cast<float>(range) + low;
}

void PlaybackWeaponEvent(int flags, const void* invoker, uint16_t eventIndex, float delay, const float* origin,
                         const float* angles, float float1, float float2, int int1, int int2, int flag1, int flag2) {
  // Needs both the flag and the final state, since the origin is read from that state.
  if (!g_predicting || !g_finalState) return;
  if (!Engine().playbackEvent) return;
  Engine().playbackEvent(flags, invoker, eventIndex, delay, g_finalState->player.origin, LastView.angles, float1,
                         float2, int1, int2, flag1, flag2);
}

void SendWeaponAnimation(int animation, int weaponId, int body, int force) {
  if (!g_predicting && !force) return;
  // Remembered before the engine call, so the getters report the latest accepted animation even
  // when the engine offers no weaponAnim.
  g_lastAnimationWeapon = weaponId;
  g_lastAnimation = animation;
  if (Engine().weaponAnim) Engine().weaponAnim(animation, body);
}

int32_t GetViewModelAnim() { return g_lastAnimation; }
int32_t GetViewModelWeaponId() { return g_lastAnimationWeapon; }

void SetPredicting(int predicting) { g_predicting = predicting; }
int Predicting() { return g_predicting; }
void SetFinalState(PredictedState* state) { g_finalState = state; }
PredictedState* FinalState() { return g_finalState; }
