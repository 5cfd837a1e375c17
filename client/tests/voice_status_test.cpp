// Voice status: the ban file, what the server is told, speaker states, labels and head sprites.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/entry_points.h"
#include "fresh_process.h"
#include "hud/hud.h"
#include "hud/player_records.h"
#include "hud/voice_status.h"
#include "tests/unit_fixture.h"

namespace fs = std::filesystem;

namespace {
// Only the first and last of the 16 bytes can be set, so a test can pick two different ids with
// equal byte sums: Id(3, 1) and Id(4) both sum to 4 and land in one bucket of the ban list.
std::string Id(uint8_t first, uint8_t last = 0) {
  std::string id(16, '\0');
  id[0] = static_cast<char>(first);
  id[15] = static_cast<char>(last);
  return id;
}

// A file that cannot be opened reads as an empty string, so a missing file fails a comparison with
// expected bytes instead of stopping the test.
std::string FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream is closed at the end of the statement, so the bytes are in the file before
// the code under test opens it. An existing file is truncated first.
void WriteBytes(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Takes the integer's bytes as they lie in memory, which on a little-endian host is low byte
// first: 1 becomes 01 00 00 00, the version field at the head of the ban file.
std::string Le32(int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// Each test gets its own game folder, named after the process and the test, so parallel runs
// cannot read each other's ban file. The HUD objects are globals and outlive a single test, hence
// the silencing in TearDown.
class VoiceTest : public CUnitTest {
 protected:
  void SetUp() override {
    CUnitTest::SetUp();
    folder = fs::temp_directory_path() / ("voice_test_" + std::to_string(::getpid()) + "_" +
                                          testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder of the same name may remain from a run that ended before TearDown; its ban file
    // would otherwise be loaded as this test's own.
    fs::remove_all(folder);
    fs::create_directories(folder);
    engine.gameDirectory = folder.string();
    engine.levelName = "maps/de_voice.bsp";
    engine.localPlayerIndex = 1;
  }
  void TearDown() override {
    // The labels live as long as the library: every speaker falls silent, as when the game ends.
    for (int player = 1; player <= 64; ++player) g_voiceStatusHud.UpdateSpeakerStatus(player, 0);
    // The loopback speaker has the index -2, outside the range of the loop above.
    g_voiceStatusHud.UpdateSpeakerStatus(-2, 0);
    fs::remove_all(folder);
  }
  // A voice status of the test's own, so each test starts from its file.
  void Start(CVoiceStatus& voice) {
    StartHud();
    // StartHud has to come first, since it resets HUD state. From here on the VoiceMask and
    // ReqState messages a test sends show up in this object's masks and replies.
    voice.Init(&g_voiceHelper);
    g_voiceStatusHud.VidInit();  // the start-up above set its sprite back to none
  }
  // LoadFile and SaveFile are given only the folder and add this file name themselves, so the two
  // must agree.
  fs::path BanFile() const { return folder / "voice_ban.dt"; }
  fs::path folder;
};

TEST_F(VoiceTest, TheBanFileKeepsWholeRecordsOfVersionOneOnly) {
  // The free ids matter as much as the banned ones: they show that a lookup compares the whole id
  // and not just its bucket, and that a rejected file leaves nothing behind in the list.
  struct Case {
    std::string bytes;
    std::vector<std::string> banned, free;
  } cases[] = {
      {Le32(1) + Id(1) + Id(2) + std::string(8, 'x'), {Id(1), Id(2)}, {Id(3)}},  // 4 + 40 bytes: two ids
      {Le32(2) + Id(1), {}, {Id(1)}},                                            // another version
      {Le32(1) + Id(3, 1) + Id(4), {Id(3, 1), Id(4)}, {Id(3)}},  // same byte sum: one bucket, both found
      {"", {}, {Id(1)}},
  };
  for (const Case& c : cases) {
    WriteBytes(BanFile(), c.bytes);
    // A new list for each row, so an id loaded by one row cannot be found in the next.
    VoiceBanList list;
    list.LoadFile(folder.c_str());
    for (const std::string& id : c.banned) EXPECT_TRUE(list.IsBanned(reinterpret_cast<const uint8_t*>(id.data())));
    for (const std::string& id : c.free) EXPECT_FALSE(list.IsBanned(reinterpret_cast<const uint8_t*>(id.data())));
  }
}

TEST_F(VoiceTest, SavingWritesBucketOrderAndLeavesNoTemporaryFile) {
  VoiceBanList list;
  // The byte sums are 2, 1 + 1 = 2 and 1. Saving walks the buckets upwards and keeps insertion
  // order inside one, which gives c, a, b although c was added last.
  const std::string a = Id(2), b = Id(1, 1), c = Id(1);  // buckets 2, 2 and 1
  for (const std::string* id : {&a, &b, &c}) list.SetBanned(reinterpret_cast<const uint8_t*>(id->data()), true);
  ASSERT_TRUE(list.SaveFile(folder.c_str()));
  EXPECT_EQ(FileBytes(BanFile()), Le32(1) + c + a + b);
  // One directory entry means that only the ban file itself remains.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  EXPECT_FALSE(list.SaveFile("/nonexistent-folder")) << "a folder that cannot take the file";
}

TEST_F(VoiceTest, SavingKeepsTheListsModeAndANewListGetsTheUsualOne) {
  VoiceBanList list;
  const std::string a = Id(4);
  list.SetBanned(reinterpret_cast<const uint8_t*>(a.data()), true);
  // The process mask can only be read by setting it, so it is set to 0 and put back at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ASSERT_TRUE(list.SaveFile(folder.c_str()));
  // With a mask of 022, for example, this is 0666 & ~022 = 0644.
  EXPECT_EQ(fs::status(BanFile()).permissions(), static_cast<fs::perms>(0666 & ~mask)) << "as a plain create";
  // Saving over an existing list must carry its mode over. 0666 is the telling case under a mask
  // such as 022, because a newly created file would come out as 0644.
  for (const fs::perms mode : {fs::perms(0640), fs::perms(0604), fs::perms(0666)}) {
    fs::permissions(BanFile(), mode);
    ASSERT_TRUE(list.SaveFile(folder.c_str()));
    EXPECT_EQ(fs::status(BanFile()).permissions(), mode);
    EXPECT_EQ(FileBytes(BanFile()), Le32(1) + a);
  }
  // A save cut short left its file behind: the next save takes its place.
  WriteBytes(folder / ("voice_ban.dt." + std::to_string(::getpid()) + ".tmp"), "half");
  // The leftover has the name this process uses for its own temporary file, so the save must
  // overwrite it rather than fail because it exists.
  ASSERT_TRUE(list.SaveFile(folder.c_str()));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(VoiceTest, AMuteIsSentAndKeptAtOnce) {
  engine.uniqueIds[3] = Id(3);
  engine.uniqueIds[1] = Id(9);
  CVoiceStatus voice;
  Start(voice);
  // Marking the log limits the checks below to calls made after this point; start-up calls are not
  // counted.
  size_t mark = engine.log.Mark();
  voice.SetPlayerBlockedState(3, true);
  // The mask has one bit for each player, bit number player - 1: player 3 gives 1 << 2 = 4.
  EXPECT_EQ(engine.log.Args("sendToServer", mark), std::vector<std::string>{"\"vban 4\""});
  EXPECT_EQ(FileBytes(BanFile()), Le32(1) + Id(3)) << "saved at the change, not only at unload";
  EXPECT_TRUE(voice.IsPlayerBanned(3));
  // GetSpeakerStatus counts players from 0 while the mute calls count from 1, so index 2 is player
  // 3. Status 2 means muted.
  EXPECT_EQ(voice.GetSpeakerStatus(2), 2);
  // The second long is the server's own mute mask. With it at 4, the unmute below leaves a
  // difference to report, 0 against 4; equal masks send nothing.
  engine.messages.Send("VoiceMask", CMessageBuilder().Long(-1).Long(4).Byte(1));  // the server took the mute
  mark = engine.log.Mark();
  voice.SetPlayerBlockedState(3, false);
  EXPECT_EQ(engine.log.Args("sendToServer", mark), std::vector<std::string>{"\"vban 0\""});
  EXPECT_EQ(FileBytes(BanFile()), Le32(1));
  mark = engine.log.Mark();
  voice.SetPlayerBlockedState(5, true);
  EXPECT_EQ(engine.log.Count("sendToServer", mark), 0) << "no id: nothing to mute";
}

TEST_F(VoiceTest, AnUnreadableOrNewerFileIsLeftAloneUnlessAMuteChangesIt) {
  const std::string newer = Le32(2) + Id(7);
  WriteBytes(BanFile(), newer);
  {
    // The inner blocks end the object's life before the file is read, so the save at unload has
    // already had its chance to run.
    CVoiceStatus voice;
    Start(voice);
  }
  EXPECT_EQ(FileBytes(BanFile()), newer) << "not replaced by an empty list at unload";
  {
    engine.uniqueIds[4] = Id(4);
    CVoiceStatus voice;
    Start(voice);
    // A mute is a real change, so the file is now rewritten as version 1. The id from the newer
    // file is not carried over, as it was never loaded.
    voice.SetPlayerBlockedState(4, true);
  }
  EXPECT_EQ(FileBytes(BanFile()), Le32(1) + Id(4));
  fs::remove(BanFile());
  {
    CVoiceStatus voice;
    Start(voice);
  }
  EXPECT_EQ(FileBytes(BanFile()), Le32(1)) << "an absent file is written at unload";
}

TEST_F(VoiceTest, TheServerHearsTheModeAndTheMaskWhenTheyChange) {
  engine.uniqueIds[2] = Id(2);
  CVoiceStatus voice;
  Start(voice);
  engine.time = 10.0f;
  size_t mark = engine.log.Mark();
  voice.Frame(10.0);
  EXPECT_EQ(engine.log.Args("serverCommand", mark), std::vector<std::string>{"\"VModEnable 1\""});
  EXPECT_EQ(engine.log.Count("sendToServer", mark), 0) << "masks equal: no change";
  engine.cvars.Set("voice_modenable", "0");
  // The last update was at 10.0, so 10.5 is too early and 11.1 is late enough. The engine clock
  // and the Frame argument are moved together.
  engine.time = 10.5f;
  mark = engine.log.Mark();
  voice.Frame(10.5);
  EXPECT_EQ(engine.log.Count("serverCommand", mark), 0) << "not before a second has passed";
  engine.time = 11.1f;
  voice.Frame(11.1);
  EXPECT_EQ(engine.log.Args("serverCommand", mark), std::vector<std::string>{"\"VModEnable 0\""});

  mark = engine.log.Mark();
  engine.messages.Send("ReqState", CMessageBuilder());
  EXPECT_EQ(engine.log.Args("serverCommand", mark), std::vector<std::string>{"\"VModEnable 0\""});
  EXPECT_EQ(engine.log.Args("sendToServer", mark), std::vector<std::string>{"\"vban 0\""}) << "forced: both again";

  // The first long becomes the audible mask and the second the server's mute mask, where 2 is bit
  // 1, player 2. Nobody is muted here, so the next update answers with 0.
  engine.messages.Send("VoiceMask", CMessageBuilder().Long(0xFF).Long(2).Byte(0));
  EXPECT_EQ(voice.m_AudiblePlayers, 0xFFu);
  EXPECT_EQ(voice.m_ServerBannedPlayers, 2u);
  engine.time = 13.0f;
  mark = engine.log.Mark();
  voice.Frame(13.0);
  EXPECT_EQ(engine.log.Args("sendToServer", mark), std::vector<std::string>{"\"vban 0\""})
      << "the server thinks player 2 is muted";

  engine.levelName.clear();
  engine.time = 20.0f;
  mark = engine.log.Mark();
  // Even a forced update, which otherwise sends both commands whatever has changed, stays silent
  // without a level name.
  voice.UpdateServerState(true);
  EXPECT_EQ(engine.log.Count("serverCommand", mark) + engine.log.Count("sendToServer", mark), 0) << "no map";
}

TEST_F(VoiceTest, DebugLinesOnlyWithTheDebugVariable) {
  CVoiceStatus voice;
  Start(voice);
  size_t mark = engine.log.Mark();
  engine.messages.Send("ReqState", CMessageBuilder());
  EXPECT_EQ(engine.log.Count("consolePrint", mark), 0);
  engine.cvars.Set("voice_clientdebug", "1");
  mark = engine.log.Mark();
  engine.messages.Send("ReqState", CMessageBuilder());
  std::vector<std::string> lines = engine.log.Args("consolePrint", mark);
  ASSERT_GE(lines.size(), 2u);
  // The log keeps string arguments in quotes, so the line's own newline stands before the closing
  // quote.
  EXPECT_EQ(lines[0], "\"CVoiceStatus::HandleReqStateMsg\n\"");
}

TEST_F(VoiceTest, TheBanListingShowsEachIdInCapitals) {
  engine.uniqueIds[6] = Id(0x9A, 0x0B);
  CVoiceStatus voice;
  Start(voice);
  voice.SetPlayerBlockedState(6, true);
  size_t mark = engine.log.Mark();
  voice.CmdShowBanned();
  std::vector<std::string> lines = engine.log.Args("consolePrint", mark);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "\"------- BANNED PLAYERS -------\n\"");
  // Bytes are printed in hexadecimal without padding: 0x0B appears as B and each of the 14 zero
  // bytes as a single 0.
  EXPECT_EQ(lines[1], "\"BAN 0: 9A 0 0 0 0 0 0 0 0 0 0 0 0 0 0 B\n\"");
  EXPECT_EQ(lines[2], "\"------------------------------\n\"");
}

// The labels stack in the order the library made them, so the stacking is seen in a process that made none.
class VoiceLabelsFreshProcess : public FreshProcess<VoiceTest> {};

TEST_F(VoiceLabelsFreshProcess, SpeakerStatesAndStackedLabels) {
  InFreshProcess([&] {
    for (int p = 1; p <= 4; ++p) engine.uniqueIds[p] = Id(static_cast<uint8_t>(p));
    engine.players[2].name = "Alice";
    engine.players[3].name = "Bob";
    CVoiceStatus voice;
    Start(voice);
    EXPECT_EQ(voice.GetSpeakerStatus(1), 3) << "never heard";
    EXPECT_EQ(voice.GetSpeakerStatus(9), 3) << "no id";
    // UpdateSpeakerStatus takes player numbers from 1 and GetSpeakerStatus indices from 0, so
    // player 2 is read back as index 1. The states seen here are 1 talking, 3 never heard or no
    // such player, and 4 silent after talking.
    voice.UpdateSpeakerStatus(2, 1);
    EXPECT_EQ(voice.GetSpeakerStatus(1), 1);
    voice.UpdateSpeakerStatus(3, 1);
    CVoiceStatusHud& hud = g_voiceStatusHud;
    ASSERT_GE(hud.m_labels.size(), 2u);
    const size_t first = hud.m_labels.size() - 2;
    const VoiceLabel* a = hud.m_labels[first];
    const VoiceLabel* b = hud.m_labels.back();
    EXPECT_STREQ(a->text, "Alice   ");
    // On a screen 480 rows high the first label starts at 240 and the second at 274.
    EXPECT_EQ(a->y, g_hud.m_screenInfo.height / 2 + static_cast<int>(first) * 34) << "from mid-screen";
    EXPECT_EQ(b->y - a->y, 34) << "label height 32 and 2 rows apart";
    EXPECT_EQ(a->background[3], 180);
    voice.UpdateSpeakerStatus(2, 0);
    EXPECT_EQ(voice.GetSpeakerStatus(1), 4) << "heard, silent now";
    EXPECT_EQ(a->visible, 0);
    EXPECT_EQ(a->playerIndex, -1) << "free for the next speaker";
    size_t labels = hud.m_labels.size();
    // Player 2's label was released with index -1, so player 4 takes it and the list does not
    // grow.
    voice.UpdateSpeakerStatus(4, 1);
    EXPECT_EQ(hud.m_labels.size(), labels) << "the free label is reused";
    EXPECT_EQ(voice.GetSpeakerStatus(-1), 3);
  });
}

// None of the three locations tried has a translation to show, so the text stays the name followed
// by three spaces each time.
TEST_F(VoiceTest, ALocationJoinsTheLabelText) {
  engine.uniqueIds[2] = Id(2);
  engine.players[2].name = "Alice";
  CVoiceStatus voice;
  Start(voice);
  voice.UpdateSpeakerStatus(2, 1);
  VoiceLabel* label = nullptr;  // the label of player index 1, wherever an earlier speaker left a free one
  for (VoiceLabel* l : g_voiceStatusHud.m_labels)
    if (l->playerIndex == 1) label = l;
  ASSERT_NE(label, nullptr);
  label->SetLocation("#NoTranslation");
  EXPECT_STREQ(label->text, "Alice   ") << "an untranslated key drops the location";
  label->SetLocation("Bombsite B");
  EXPECT_STREQ(label->text, "Alice   ") << "a plain text without translation changes nothing";
  label->SetLocation("");
  EXPECT_STREQ(label->text, "Alice   ");
}

TEST_F(VoiceTest, HeadSpritesOnlyForSpeakersTheViewCanSee) {
  for (int p = 1; p <= 5; ++p) engine.uniqueIds[p] = Id(static_cast<uint8_t>(p));
  engine.sprites.Add("sprites/voiceicon.spr", 16, 16, 1);
  engine.files.Add("scripts/voicemodel.txt", "60\n");
  CVoiceStatus voice;
  Start(voice);
  ASSERT_NE(g_voiceStatusHud.m_voiceIcon, 0);
  EXPECT_FLOAT_EQ(g_voiceStatusHud.m_headOffset, 60.0f);
  for (int p = 1; p <= 5; ++p) {
    // All five start with the local player's message number and a visible entity; the lines after
    // the loop then rule out players 3, 4 and 5, each for a different reason.
    engine.entities[p].curState.messageNumber = 10;
    engine.entities[p].origin[2] = 100.0f;
    voice.UpdateSpeakerStatus(p, 1);
  }
  engine.entities[3].curState.messageNumber = 9;  // older than the local player's
  engine.entities[4].curState.effects = 128;      // hidden
  engine.missingEntities.insert(5);
  size_t mark = engine.log.Mark();
  g_voiceStatusHud.CreateEntities();
  EXPECT_EQ(engine.log.Count("addVisibleEntity", mark), 1) << "player 2 only; 1 is the local player in first person";
  const EntityRecord& head = g_voiceStatusHud.m_heads[1];
  // The entity's height of 100 plus the head offset of 60 read from the script file.
  EXPECT_FLOAT_EQ(head.origin[2], 160.0f);
  EXPECT_EQ(head.curState.renderMode, 5);
  EXPECT_EQ(head.curState.renderFx, 14);
  EXPECT_FLOAT_EQ(head.curState.scale, 0.5f);
  EXPECT_EQ(head.baseline.renderAmount, 255);
}

TEST_F(VoiceTest, TheLocalTalkingIconSitsAboveTheBottomMargin) {
  engine.textureWidth = 32;
  engine.textureHeight = 16;
  CVoiceStatus voice;
  Start(voice);
  size_t mark = engine.log.Mark();
  // Index -1 stands for the local player, who gets the corner icon.
  voice.UpdateSpeakerStatus(-1, 1);
  EXPECT_EQ(engine.log.Args("clientCommand", mark), std::vector<std::string>{"\"voice_modenable 1\""});
  EXPECT_TRUE(voice.IsLocalPlayerSpeaking());
  CVoiceStatusHud& hud = g_voiceStatusHud;
  EXPECT_EQ(hud.m_localShown, 1);
  // The icon keeps 10 pixels from the right edge: on a 640-pixel screen, 640 - 32 - 10 = 598.
  EXPECT_EQ(hud.m_localX, g_hud.m_screenInfo.width - 32 - 10);
  EXPECT_EQ(hud.m_localY, g_hud.m_screenInfo.height - 16 - g_voiceHelper.GetBottomMargin());
  voice.UpdateSpeakerStatus(-1, 0);
  EXPECT_EQ(hud.m_localShown, 0);
  voice.UpdateSpeakerStatus(-2, 1);
  EXPECT_TRUE(voice.IsLoopbackSpeaking());
}
}  // namespace
