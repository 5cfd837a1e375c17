// The weapon event handlers: one table over the firing rows, local and remote, then each special case.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hud/weapon_registry.h"
#include "tests/event_fixture.h"

namespace {

// The numbers of a logged argument line, in order ("(1 -0 2), 3" gives 1, 0, 2, 3).
std::vector<float> Numbers(const std::string& line) {
  std::vector<float> out;
  const char* p = line.c_str();
  while (*p) {
    // A minus or a point starts a number only when a digit follows, so a lone sign is passed over
    // as text. "-0" therefore reads as one number, minus zero.
    if ((*p >= '0' && *p <= '9') || ((*p == '-' || *p == '.') && p[1] >= '0' && p[1] <= '9')) {
      char* end = nullptr;
      out.push_back(std::strtof(p, &end));
      // The test above ensures at least one digit for strtof to consume, so end lies beyond p and
      // the loop moves on.
      p = end;
    } else if (*p == '"') {
      // Quoted text is jumped as a whole, which keeps the digits of a path such as
      // "weapons/ak47-1.wav" out of the result. Without a closing quote the scan goes to the end
      // of the line.
      p = std::strchr(p + 1, '"');
      p = p ? p + 1 : line.c_str() + line.size();
    } else {
      ++p;
    }
  }
  return out;
}

// The size check is an ASSERT because the loop indexes both vectors by the same counter. It leaves
// only this helper, not the test that called it. The values are compared as floats, so a logged -0
// matches an expected 0, and small rounding in the log's text does not matter.
void ExpectNumbers(const std::string& line, const std::vector<float>& expected) {
  const std::vector<float> got = Numbers(line);
  ASSERT_EQ(got.size(), expected.size()) << line;
  for (size_t i = 0; i < got.size(); ++i) EXPECT_FLOAT_EQ(got[i], expected[i]) << line << " #" << i;
}

// The firing table holds a kind instead of a model index because the indexes are known only once
// the fixture's SetUp has added the models; Model turns one into the other.
enum ShellKind { kNoShell, kRifle, kPistol, kShotgun };

// The fixture for every handler test here. A test builds its arguments with Args, fires through
// Play, then reads the log with Count and Calls, which look no further back than the mark Play has
// set. Results of one shot must be read before the next Play.
class EventHandlers : public CEventTest {
 protected:
  // The base must run first: it prepares the engine and the world that the boards and the random
  // queue go into. The boards stand at x 100 to 1500, each one unit thick, square across the line
  // of fire.
  void SetUp() override {
    CEventTest::SetUp();
    // Thin boards every 100 units: each penetration step passes one and meets the next.
    for (int k = 1; k <= 15; ++k) Board(100.0f * k, 100.0f * k + 1, "CONCRETE");
    engine.randomFloats.assign(4000, 0.0f);  // shells without random speed, pellets without random spread
  }

  // Reads the index at call time, after SetUp has filled it. Callers must deal with kNoShell
  // themselves, since anything but a rifle or a pistol shell gives the shotgun's.
  int Model(ShellKind kind) const {
    return kind == kRifle ? g_client.rifleShell : kind == kPistol ? g_client.pistolShell : g_client.shotgunShell;
  }

  // Plays a handler for a shooter; true when the view model flashed.
  bool Play(EventHandlerFn handler, EventArgs args) {
    // The effects and the shot counter start from zero on each call, so a flash or a count seen
    // afterwards belongs to this shot alone. The view model must exist here; a test without one
    // has to call its handler directly.
    engine.viewModelEntity->curState.effects = 0;
    g_weaponRegistry.shotCounter = 0;
    engine.tempEntities.Clear();
    Mark();
    // The arguments are a copy, so whatever a handler writes into them does not reach the caller,
    // which may play the same set again.
    handler(&args);
    // Bit 2 of the effects is the muzzle flash; other bits do not count as one.
    return (engine.viewModelEntity->curState.effects & 2) != 0;
  }

  // Sets the engine's variable first and then looks it up again, so that the client's own
  // reference is to the value just set.
  void SetRightHand(const char* value) {
    engine.cvars.Set("cl_righthand", value);
    g_client.cvars.rightHand = engine.cvars.Find("cl_righthand");
  }
};

// One weapon's expected shot, with the shield, burst and silencer off and rounds in the clip.
// Equal low and high mean that no random range is checked for the animation.
struct FiringCase {
  const char* script;
  EventHandlerFn handler;
  int low, high;  // the local animation with every flag clear
  ShellKind shell;
  float forward, up, right;  // local shell scales, "cl_righthand" 1
  const char* sound;         // the first of the weapon's sounds
  // The shots are the bullets or pellets of one trigger pull; the penetration is the number of
  // boards each may meet.
  int shots, penetration;
  // Buckshot makes one trace per pellet, whatever the penetration column says.
  bool buckshot;
};

// Written from the firing table; the Glock's animation is 5 without burst or shield.
const FiringCase kFiring[] = {
    {"ak47", OnAk47Event, 3, 5, kRifle, 20, -8, 10, "weapons/ak47-1.wav", 1, 2, false},
    {"aug", OnAugEvent, 3, 5, kRifle, 17, -8, 14, "weapons/aug-1.wav", 1, 2, false},
    {"awp", OnAwpEvent, 1, 3, kNoShell, 0, 0, 0, "weapons/awp1.wav", 1, 3, false},
    {"deagle", OnDeagleEvent, 1, 2, kPistol, 35, -11, 16, "weapons/deagle-1.wav", 1, 2, false},
    {"famas", OnFamasEvent, 3, 5, kRifle, 17, -8, 14, "weapons/famas-1.wav", 1, 2, false},
    {"fiveseven", OnFivesevenEvent, 1, 2, kPistol, 36, -14, 14, "weapons/fiveseven-1.wav", 1, 2, false},
    {"g3sg1", OnG3sg1Event, 1, 2, kRifle, 17, -8, 10, "weapons/g3sg1-1.wav", 1, 2, false},
    {"galil", OnGalilEvent, 3, 5, kRifle, 20, -8, 10, "weapons/galil-1.wav", 1, 2, false},
    {"glock18", OnGlock18Event, 5, 5, kPistol, 36, -14, 14, "weapons/glock18-2.wav", 1, 2, false},
    {"m249", OnM249Event, 1, 2, kRifle, 20, -10, 13, "weapons/m249-1.wav", 1, 2, false},
    {"m3", OnM3Event, 1, 2, kNoShell, 0, 0, 0, "weapons/m3-1.wav", 9, 1, true},
    {"m4a1", OnM4a1Event, 8, 10, kRifle, 20, -8, 10, "weapons/m4a1_unsil-1.wav", 1, 2, false},
    {"mac10", OnMac10Event, 3, 5, kRifle, 32, -9, 11, "weapons/mac10-1.wav", 1, 2, false},
    {"mp5n", OnMp5nEvent, 3, 5, kRifle, 36, -10, 11, "weapons/mp5-1.wav", 1, 2, false},
    {"p228", OnP228Event, 1, 3, kPistol, 36, -14, 14, "weapons/p228-1.wav", 1, 2, false},
    {"p90", OnP90Event, 3, 5, kRifle, 35, -16, 22, "weapons/p90-1.wav", 1, 2, false},
    {"scout", OnScoutEvent, 1, 2, kNoShell, 0, 0, 0, "weapons/scout_fire-1.wav", 1, 2, false},
    {"sg550", OnSg550Event, 1, 2, kRifle, 17, -8, 10, "weapons/sg550-1.wav", 1, 2, false},
    {"sg552", OnSg552Event, 3, 5, kRifle, 20, -8, 10, "weapons/sg552-1.wav", 1, 2, false},
    {"tmp", OnTmpEvent, 3, 5, kPistol, 32, -6, 11, "weapons/tmp-1.wav", 1, 2, false},
    {"ump45", OnUmp45Event, 3, 5, kPistol, 34, -10, 11, "weapons/ump45-1.wav", 1, 2, false},
    {"usp", OnUspEvent, 9, 11, kPistol, 36, -14, 14, "weapons/usp_unsil-1.wav", 1, 2, false},
    {"xm1014", OnXm1014Event, 1, 2, kShotgun, 22, -9, 11, "weapons/xm1014-1.wav", 6, 1, true},
    {"m60", OnM60Event, 1, 2, kRifle, 20, -10, 13, "weapons/m60-1.wav", 1, 2, false},
};

TEST_F(EventHandlers, EveryFiringRowForTheLocalAndAnotherShooter) {
  // Keeps a row from being dropped unnoticed, as the loop would pass just as well over a shorter
  // table.
  ASSERT_EQ(std::size(kFiring), 24u);
  for (const FiringCase& c : kFiring) {
    for (const bool local : {true, false}) {
      SCOPED_TRACE(std::string(c.script) + (local ? " local" : " remote"));
      const int shooter = local ? kLocal : kRemote;
      // Play comes before any of the log checks because it moves the mark they count from.
      const bool flashed = Play(c.handler, Args(shooter));

      // The view model only for the local shooter; the USP without its silencer makes no flash.
      const bool range = c.low != c.high;
      if (local) {
        // With no random integers queued a range gives its low end, so the animation expected is
        // the low column.
        EXPECT_EQ(Calls("eventApi.weaponAnimation"), std::vector<std::string>{std::to_string(c.low) + ", 2"});
        if (range) {
          // The animation is the first integer drawn in a shot, ahead of the pitch and the sound,
          // hence front().
          EXPECT_EQ(Calls("randomLong").front(), std::to_string(c.low) + ", " + std::to_string(c.high));
        }
        EXPECT_EQ(flashed, std::string(c.script) != "usp");
        EXPECT_EQ(g_weaponRegistry.shotCounter, 1);
      } else {
        // Another player's shot must leave the local view model and the local shot counter
        // untouched.
        EXPECT_EQ(Count("eventApi.weaponAnimation"), 0);
        EXPECT_FALSE(flashed);
        EXPECT_EQ(g_weaponRegistry.shotCounter, 0);
      }

      // The shell: the weapon's scales for the local shooter, 20, -12, 4 for any other; forward is +x and
      // right is -y, the predicted view height 20, the standing one 17; no random speed here.
      const std::vector<std::string> shells = Calls("effectsApi.tempModel");
      if (c.shell == kNoShell) {
        EXPECT_TRUE(shells.empty());
      } else {
        ASSERT_EQ(shells.size(), 1u);
        const float f = local ? c.forward : 20, u = local ? c.up : -12, r = local ? c.right : 4;
        const float height = local ? 20 : 17;
        // The first three numbers are the origin and the next three the velocity. For the local
        // AK-47 the origin is 20, -10, 20 - 8 = 12; for another player's it is 20, -4, 17 - 12 =
        // 5.
        ExpectNumbers(shells[0], {f, -r, height + u, 0, 0, 0, 0, 0, 0, 2.5f, static_cast<float>(Model(c.shell)), 1});
      }

      // The firing sound on channel 1 at pitch 94 + 0.
      const std::vector<std::string> sounds = Calls("eventApi.playSound");
      // An ASSERT, since front() on an empty vector is undefined. The firing sound is expected
      // first; sounds of the impacts may follow it.
      ASSERT_FALSE(sounds.empty());
      EXPECT_EQ(sounds.front(), std::to_string(shooter) + ", (0 0 0), 1, \"" + c.sound + "\", 1, 0.8, 0, 94");

      // Every pellet passes as many boards as its penetration allows: a trace in, and one back out of
      // each board but the last. Buckshot's limit of 0 ends it at the first board.
      const int steps = c.buckshot ? 1 : 2 * c.penetration - 1;
      // Penetration 2 gives 3 traces and the AWP's 3 gives 5. The M3 makes 9 x 1 and the XM1014 6
      // x 1.
      EXPECT_EQ(Count("eventApi.playerTrace"), c.shots * steps);
      // The player states are pushed once per bullet, not once per trace.
      EXPECT_EQ(Count("eventApi.pushPlayerStates"), c.shots);
    }
  }
}

TEST_F(EventHandlers, ThePunchIntegersAreDividedBackByTheWeaponsDivisor) {
  struct Case {
    EventHandlerFn handler;
    int pitch, yaw;
  };
  // The first handler divides by 100 and the other three by 10,000,000, so every row comes to a
  // punch of 2.5 and -0.5. Added to the angles 1, 0, 7 this is 3.5, -0.5, 7: the roll goes through
  // unchanged.
  const Case cases[] = {{OnAk47Event, 250, -50},
                        {OnFamasEvent, 25000000, -5000000},
                        {OnGalilEvent, 25000000, -5000000},
                        {OnBlowtorchEvent, 25000000, -5000000}};
  for (const Case& c : cases) {
    EventArgs args = Args(kRemote);
    args.angles[0] = 1;
    args.angles[2] = 7;
    args.iparam1 = c.pitch;
    args.iparam2 = c.yaw;
    Play(c.handler, args);
    EXPECT_EQ(Calls("angleVectors").front(), "(3.5 -0.5 7)");
  }
  EventArgs elite = Args(kRemote);
  elite.angles[0] = 1;
  // For the dual pistols this integer is a part of the spread, in hundredths, so the pitch has to
  // stay at 1.
  elite.iparam1 = 250;
  Play(OnEliteLeftEvent, elite);
  EXPECT_EQ(Calls("angleVectors").front(), "(1 0 0)") << "the dual pistols carry no punch";
}

TEST_F(EventHandlers, GlockP228UspDeagleAndFiveSevenByClipShieldBurstAndSilencer) {
  // The clip and the silencer travel in the event's bparam1 and bparam2, while the shield and the
  // mode come from the local prediction outputs.
  struct Case {
    EventHandlerFn handler;
    int empty, shield, mode, silencer;
    int animation;  // with every range at its low end
    bool flash;
    const char* sound;
  };
  // The shield outranks the Glock's burst mode: with both, the animation is 1 and the sound
  // glock18-2, as with the shield alone. An empty clip changes the animation and leaves the sound
  // to the mode. The USP flashes only with its silencer on and no shield, though its sound still
  // follows the silencer behind a shield.
  const Case cases[] = {
      {OnGlock18Event, 0, 0, 0, 0, 5, true, "weapons/glock18-2.wav"},
      {OnGlock18Event, 0, 0, 2, 0, 3, true, "weapons/glock18-1.wav"},
      {OnGlock18Event, 0, 1, 0, 0, 1, true, "weapons/glock18-2.wav"},
      {OnGlock18Event, 0, 1, 2, 0, 1, true, "weapons/glock18-2.wav"},
      {OnGlock18Event, 1, 0, 2, 0, 6, true, "weapons/glock18-1.wav"},
      {OnGlock18Event, 1, 1, 0, 0, 3, true, "weapons/glock18-2.wav"},
      {OnP228Event, 1, 0, 0, 0, 4, true, "weapons/p228-1.wav"},
      {OnP228Event, 1, 1, 0, 0, 3, true, "weapons/p228-1.wav"},
      {OnP228Event, 0, 1, 0, 0, 1, true, "weapons/p228-1.wav"},
      {OnUspEvent, 0, 1, 0, 1, 1, false, "weapons/usp1.wav"},
      {OnUspEvent, 1, 1, 0, 0, 3, false, "weapons/usp_unsil-1.wav"},
      {OnUspEvent, 1, 0, 0, 0, 12, false, "weapons/usp_unsil-1.wav"},
      {OnUspEvent, 0, 0, 0, 1, 1, true, "weapons/usp1.wav"},
      {OnUspEvent, 1, 0, 0, 1, 4, true, "weapons/usp1.wav"},
      {OnDeagleEvent, 1, 0, 0, 0, 3, true, "weapons/deagle-1.wav"},
      {OnDeagleEvent, 1, 1, 0, 0, 3, true, "weapons/deagle-1.wav"},
      {OnFivesevenEvent, 1, 1, 0, 0, 3, true, "weapons/fiveseven-1.wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sound << " empty " << c.empty << " shield " << c.shield << " mode " << c.mode
                                    << " silencer " << c.silencer);
    // Both outputs are written for every row, because they are global and would otherwise carry
    // over from the row before.
    PredictionOutputs.holdingShield = static_cast<uint8_t>(c.shield);
    PredictionOutputs.modeBits = c.mode;
    EventArgs args = Args(kLocal);
    args.bparam1 = c.empty;
    args.bparam2 = c.silencer;
    EXPECT_EQ(Play(c.handler, args), c.flash);
    EXPECT_EQ(Calls("eventApi.weaponAnimation"), std::vector<std::string>{std::to_string(c.animation) + ", 2"});
    EXPECT_NE(Calls("eventApi.playSound").front().find(c.sound), std::string::npos);
  }
  // Another player's Glock sounds as the local player's burst mode and shield say.
  PredictionOutputs.holdingShield = 0;
  // The last row had the shield up, which would hide this mode: behind a shield the Glock plays
  // glock18-2 even in burst.
  PredictionOutputs.modeBits = 2;
  Play(OnGlock18Event, Args(kRemote));
  EXPECT_NE(Calls("eventApi.playSound").front().find("weapons/glock18-1.wav"), std::string::npos);
}

TEST_F(EventHandlers, TheM4a1BySilencerAndTheDrawnSound) {
  EventArgs args = Args(kLocal);
  args.bparam1 = 1;
  Play(OnM4a1Event, args);
  // The silencer moves the range from 8 to 10 down to 1 to 3.
  EXPECT_EQ(Calls("randomLong").front(), "1, 3");
  EXPECT_NE(Calls("eventApi.playSound").front().find("\"weapons/m4a1-1.wav\""), std::string::npos);
  // The queue is drawn in this order. The 9 lies within 8 to 10, the 3 makes the pitch 94 + 3 =
  // 97, and the 2 picks the second unsilenced sound.
  engine.randomLongs = {9, 3, 2};  // animation, pitch, sound
  Play(OnM4a1Event, Args(kLocal));
  EXPECT_EQ(Calls("eventApi.weaponAnimation"), std::vector<std::string>{"9, 2"});
  EXPECT_EQ(Calls("eventApi.playSound").front(), "1, (0 0 0), 1, \"weapons/m4a1_unsil-2.wav\", 1, 0.8, 0, 97");
}

TEST_F(EventHandlers, OnlyTheLocalShellFollowsTheHandAndTheSnipersAndM60HaveTheirOwnLeftHand) {
  // Each row is fired twice, by the local player and by another, with the same hand setting.
  struct Case {
    EventHandlerFn handler;
    const char* hand;
    float forward, up, right, sideSpeed;  // shell origin scales; y speed with r = 60
  };
  // Right is -y: a positive right scale puts the shell at -y, and its sideways speed along +y
  // (minus right) unless reversed.
  const Case cases[] = {
      {OnAk47Event, "1", 20, -8, 10, 60},    {OnAk47Event, "0", 20, -8, -10, -60},
      {OnG3sg1Event, "0", 20, -8, -10, -60}, {OnSg550Event, "0", 20, -8, -10, -60},
      {OnG3sg1Event, "2", 17, -8, 10, 60},   {OnM60Event, "0", 20, -10, -13, 60},
      {OnM60Event, "1", 20, -10, 13, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hand);
    SetRightHand(c.hand);
    // The first float is the sideways speed; the other two are zero so that nothing else moves the
    // shell.
    engine.randomFloats = {60, 0, 0};
    Play(c.handler, Args(kLocal));
    ExpectNumbers(Calls("effectsApi.tempModel")[0], {c.forward, -c.right, 20 + c.up, 0, c.sideSpeed, 0, 0, 0, 0, 2.5f,
                                                     static_cast<float>(g_client.rifleShell), 1});
    // Queued afresh so that the second shot draws the same 60. Its expected numbers are the same
    // in every row, since the hand must not matter for another player.
    engine.randomFloats = {60, 0, 0};
    Play(c.handler, Args(kRemote));
    ExpectNumbers(Calls("effectsApi.tempModel")[0],
                  {20, -4, 5, 0, 60, 0, 0, 0, 0, 2.5f, static_cast<float>(g_client.rifleShell), 1});
  }
}

TEST_F(EventHandlers, TheScoutDividesItsFloatsAndTheShotgunsIgnoreThem) {
  EventArgs args = Args(kRemote);
  args.fparam1 = 5;
  args.fparam2 = -3;
  Play(OnScoutEvent, args);
  // The direction (1, 0, 0) + 0.005 x right (0, -1, 0) - 0.003 x up.
  const float end[3] = {8192, -0.005f * 8192, 17 - 0.003f * 8192};
  // The floats are thousandths: 5 and -3 become 0.005 and -0.003. Over 8192 units the end lies at
  // y -40.96 and z 17 - 24.576 = -7.576.
  EXPECT_EQ(Calls("eventApi.playerTrace").front(), "(0 0 17), " + Vec(end) + ", 0, -1");
  for (EventHandlerFn shotgun : {OnM3Event, OnXm1014Event}) {
    // The same arguments must leave the first pellet straight, and the zeros in the random queue
    // keep its own spread out of the result.
    Play(shotgun, args);
    const float straight[3] = {8192, 0, 17};
    EXPECT_EQ(Calls("eventApi.playerTrace").front(), "(0 0 17), " + Vec(straight) + ", 0, -1");
  }
}

TEST_F(EventHandlers, AWatchedPlayersShotIsTheSpectatorsOwnAndAMissingViewModelOnlyLosesTheFlash) {
  // With this mode and target the watched player's shot gets the animation, the flash and the
  // count a local one would.
  SpectatorState.mode = 4;
  SpectatorState.target = kRemote;
  EXPECT_TRUE(Play(OnAk47Event, Args(kRemote)));
  EXPECT_EQ(g_weaponRegistry.shotCounter, 1);
  EXPECT_EQ(Count("eventApi.weaponAnimation"), 1);
  EXPECT_FALSE(Play(OnAk47Event, Args(kLocal))) << "the spectator's own entity is not the one watched";

  // Watching has to end first, or the local entity's shot below would be treated as another
  // player's.
  SpectatorState = SpectatorStateRecord{};
  engine.viewModelEntity.reset();
  // The handler is called directly because Play writes to the view model, which is gone. Setting
  // the mark by hand keeps the earlier shots out of the counts.
  Mark();
  EventArgs args = Args(kLocal);
  OnAk47Event(&args);
  EXPECT_EQ(Count("eventApi.weaponAnimation"), 1);
  EXPECT_EQ(Count("effectsApi.tempModel"), 1);
  EXPECT_EQ(Count("eventApi.playerTrace"), 3);
  // Puts a view model back, so the engine has one again when the test ends.
  engine.viewModelEntity.reset(new EntityRecord());
}

TEST_F(EventHandlers, TheDualPistolsAnimateByTheTimeSinceTheLastShot) {
  struct Case {
    EventHandlerFn handler;
    float since;
    int rounds;
    int animation;
  };
  // Each bound belongs to the slower step: 0.5 and above gives 6, from 0.4 gives 5, from 0.3 gives
  // 4, from 0.2 gives 3, and less gives 2. The right pistol uses the same steps plus 6, so 12 down
  // to 8. With no rounds left the time is ignored and the animation is 7 or 13.
  const Case cases[] = {
      {OnEliteLeftEvent, 0.5f, 5, 6}, {OnEliteRightEvent, 0.5f, 5, 12}, {OnEliteLeftEvent, 0.49f, 5, 5},
      {OnEliteLeftEvent, 0.4f, 5, 5}, {OnEliteLeftEvent, 0.399f, 5, 4}, {OnEliteLeftEvent, 0.3f, 5, 4},
      {OnEliteLeftEvent, 0.2f, 5, 3}, {OnEliteLeftEvent, 0.19f, 5, 2},  {OnEliteRightEvent, 0.0f, 5, 8},
      {OnEliteLeftEvent, 9.0f, 0, 7}, {OnEliteRightEvent, 0.5f, 0, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.since << " " << c.rounds << " " << c.animation);
    EventArgs args = Args(kLocal);
    args.fparam1 = c.since;
    args.iparam2 = c.rounds;
    EXPECT_TRUE(Play(c.handler, args));
    EXPECT_EQ(Calls("eventApi.weaponAnimation"), std::vector<std::string>{std::to_string(c.animation) + ", 2"});
    EXPECT_EQ(g_weaponRegistry.shotCounter, 1);
  }

  // The shells, the sound, and the bullet from beside the gun with the spread (float 2, integer 1 / 100).
  for (const bool right : {false, true}) {
    for (const bool local : {true, false}) {
      SCOPED_TRACE(testing::Message() << (right ? "right" : "left") << (local ? " local" : " remote"));
      EventArgs args = Args(local ? kLocal : kRemote);
      args.fparam2 = 0.01f;
      args.iparam1 = 2;
      // Rounds must be left, or the shot would be the last-round case.
      args.iparam2 = 5;
      Play(right ? OnEliteRightEvent : OnEliteLeftEvent, args);
      // A right scale, so the sign flips in y: the left pistol's local shell starts at y -16 and
      // the right one's at 16. Another player's shell uses the common 4 for either gun.
      const float side = local ? (right ? -16 : 16) : 4;
      ExpectNumbers(Calls("effectsApi.tempModel")[0],
                    {local ? 35.0f : 20.0f, -side, local ? 20.0f - 11 : 17.0f - 12, 0, 0, 0, 0, 0, 0, 2.5f,
                     static_cast<float>(g_client.pistolShell), 1});
      EXPECT_EQ(Calls("eventApi.playSound").front(),
                std::to_string(args.entityIndex) + ", (0 0 0), 1, \"weapons/elite_fire.wav\", 1, 0.8, 0, 94");
      // The bullet starts 5 units to the gun's own side, left being +y. For another player's left
      // pistol it runs from (0, 5, 17) to y 5 - 81.92 = -76.92 and z 17 + 163.84 = 180.84.
      const float height = local ? 20 : 17, y = right ? -5.0f : 5.0f;
      const float start[3] = {0, y, height}, end[3] = {8192, y - 0.01f * 8192, height + 0.02f * 8192};
      EXPECT_EQ(Calls("eventApi.playerTrace").front(), Vec(start) + ", " + Vec(end) + ", 0, -1");
      EXPECT_EQ(Count("eventApi.playerTrace"), 3) << "bullet type 1, penetration 2";
    }
  }
}

TEST_F(EventHandlers, TheKnifeSwingsAndSoundsAndShootsNothing) {
  EventArgs args = Args(kLocal);
  // The knife's event carries the animation number itself, so 7 comes out as it went in.
  args.iparam1 = 7;
  EXPECT_FALSE(Play(OnKnifeEvent, args));
  EXPECT_EQ(Calls("eventApi.weaponAnimation"), std::vector<std::string>{"7, 2"});
  EXPECT_EQ(Calls("eventApi.playSound"),
            std::vector<std::string>{"1, (0 0 0), 1, \"weapons/knife_miss1.wav\", 1, 0.8, 0, 94"});
  EXPECT_EQ(g_weaponRegistry.shotCounter, 0);
  // Neither count can be negative, so a sum of 0 proves both are 0.
  EXPECT_EQ(Count("eventApi.playerTrace") + Count("effectsApi.tempModel"), 0);
  args.entityIndex = kRemote;
  Play(OnKnifeEvent, args);
  EXPECT_EQ(Count("eventApi.weaponAnimation"), 0);
  // Another player's swing is still heard, though it moves no view model.
  EXPECT_EQ(Count("eventApi.playSound"), 1);
}

TEST_F(EventHandlers, TheVehiclePacksSoundPitchAndVolumeIntoOneInteger) {
  struct Case {
    int packed, stop;
    const char* call;  // null: nothing
  };
  // The low six bits are the volume in fortieths, the next six the pitch in tens and the three
  // above them the sound. So 0x028A is 10, 10 and 0: volume 0.25, pitch 100, the first sound.
  // 0x4FFF is 63, 63 and 4: 1.575, 630 and vehicle6. Sounds 6 and 7 do nothing, and the extra high
  // bit in 0x10028A is ignored.
  const Case cases[] = {
      {0x028A, 0, "eventApi.playSound:2, (0 0 0), 6, \"plats/vehicle1.wav\", 0.25, 0.8, 0, 100"},
      {0x028A, 1, "eventApi.stopSound:2, 6, \"plats/vehicle1.wav\""},
      {0x10028A, 0, "eventApi.playSound:2, (0 0 0), 6, \"plats/vehicle1.wav\", 0.25, 0.8, 0, 100"},
      {0x4FFF, 0, "eventApi.playSound:2, (0 0 0), 6, \"plats/vehicle6.wav\", 1.575, 0.8, 0, 630"},
      {0x5000, 0, "eventApi.playSound:2, (0 0 0), 6, \"plats/vehicle7.wav\", 0, 0.8, 0, 0"},
      {0x6000, 0, nullptr},
      {0x7FFF, 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.packed);
    EventArgs args = Args(kRemote);
    args.iparam1 = c.packed;
    args.bparam1 = c.stop;
    Play(OnVehicleEvent, args);
    // The whole log since the mark is compared, name and arguments, so a second call of any other
    // kind would fail the row too.
    const std::vector<CCall>& all = engine.log.All();
    std::vector<std::string> calls;
    for (size_t i = mark; i < all.size(); ++i) calls.push_back(all[i].entry + ":" + all[i].args);
    if (c.call) {
      EXPECT_EQ(calls, std::vector<std::string>{c.call});
    } else {
      EXPECT_TRUE(calls.empty());
    }
  }
}

TEST_F(EventHandlers, TheGadgets) {
  struct Case {
    EventHandlerFn handler;
    int animation;
    const char* sound;  // null: none
  };
  const Case cases[] = {
      {OnBriefcaseEvent, 3, "weapons/briefcase_use.wav"}, {OnCameraEvent, 1, "weapons/camera-1.wav"},
      {OnMedkitEvent, 2, "weapons/blowtorch-1.wav"},      {OnRadioEvent, 1, "weapons/radio_activate.wav"},
      {OnSyringeEvent, 2, "weapons/syringe_use.wav"},     {OnZiplineEvent, 3, nullptr},
  };
  for (const Case& c : cases) {
    for (const bool local : {true, false}) {
      SCOPED_TRACE(testing::Message() << (c.sound ? c.sound : "zipline") << (local ? " local" : " remote"));
      EventArgs args = Args(local ? kLocal : kRemote);
      EXPECT_FALSE(Play(c.handler, args));
      // The animation is for the local player, while the sound below is expected from either
      // shooter under its own entity number.
      EXPECT_EQ(Calls("eventApi.weaponAnimation"),
                local ? std::vector<std::string>{std::to_string(c.animation) + ", 2"} : std::vector<std::string>{});
      const std::vector<std::string> sounds = Calls("eventApi.playSound");
      if (c.sound) {
        EXPECT_EQ(sounds, std::vector<std::string>{std::to_string(args.entityIndex) + ", (0 0 0), 1, \"" + c.sound +
                                                   "\", 1, 0.8, 0, 94"});
      } else {
        EXPECT_TRUE(sounds.empty());
      }
    }
  }

  // The torch reaches 36 units and stops at its first impact.
  Board(30, 31, "METAL");
  // The new board at 30 lies within the torch's 36 units and nearer than the row starting at 100.
  // Comparing the full list of traces shows that none follows the impact, unlike a bullet's.
  Play(OnBlowtorchEvent, Args(kLocal));
  EXPECT_EQ(Calls("eventApi.weaponAnimation"), std::vector<std::string>{"1, 2"});
  EXPECT_EQ(Calls("eventApi.playerTrace"), std::vector<std::string>{"(0 0 20), (36 0 20), 0, -1"});
  EXPECT_EQ(Count("effectsApi.tempModel"), 0);
  EXPECT_EQ(g_weaponRegistry.shotCounter, 0);

  Play(OnFiberOpticCameraEvent, Args(kLocal));
  // Checks every kind of entry, so the print has to be the one thing this handler does.
  EXPECT_EQ(engine.log.Entries(mark), std::vector<std::string>{"consolePrint"});
  EXPECT_EQ(Calls("consolePrint"), std::vector<std::string>{"\"FIRE FIBER OPTIC CAMERA !!! !!! !!!\n\""});
  // These handlers must leave no trace in the log at all, even for the local player.
  for (EventHandlerFn idle : {OnBlowtorchHolsterEvent, OnBlowtorchIdleEvent, OnShieldGunEvent, OnLawsEvent,
                              OnCreateGlassEvent, OnExplosionEvent}) {
    Play(idle, Args(kLocal));
    EXPECT_TRUE(engine.log.Entries(mark).empty());
  }
}

}  // namespace
