// The radar, the radio and voice through the built library: marks, a radio sender, a speaking bot, a mute sent and
// kept, and the ban list written when the process ends and read back by the next load.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/library_fixture.h"

namespace fs = std::filesystem;

namespace {
// Loads the client library against a test engine, sends it the messages a server would send, and
// reads the outcome from the engine's call log and from the ban file on disk. The fixture gives
// players 1 to 8 distinct ids and a game directory of their own, so the bytes of that file can be
// predicted exactly. The second test carries the file across a process exit and then across an
// unload and reload.
std::string Id(uint8_t first) {
  std::string id(16, '\0');
  id[0] = static_cast<char>(first);
  return id;
}
std::string Le32(int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
std::string FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class RadarVoiceLibrary : public CLibraryTest {
 protected:
  void SetUp() override {
    CLibraryTest::SetUp();
    // The process id keeps test processes running side by side apart. A folder left under a reused
    // id is cleared first, since the second test requires that no ban file exists.
    folder = fs::temp_directory_path() / ("radar_voice_library_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    engine.gameDirectory = folder.string();
    engine.levelName = "maps/de_library.bsp";
    engine.localPlayerIndex = 1;
    AddHudSprites();
    for (int p = 1; p <= 8; ++p) engine.uniqueIds[p] = Id(static_cast<uint8_t>(p));
    engine.players[5].name = "Bot Bob";
  }
  void TearDown() override {
    // The base teardown runs first, so a list written during it still finds its folder and is
    // removed with it.
    CLibraryTest::TearDown();
    fs::remove_all(folder);
  }
  fs::path BanFile() const { return folder / "voice_ban.dt"; }
  // Looked up again on each call, so that after an unload and reload the pointer comes from the
  // library now loaded.
  IGameClientExports* Exports() {
    return static_cast<IGameClientExports*>(Export<CreateInterfaceFn>("CreateInterface")(kClientExportsName, nullptr));
  }
  fs::path folder;
};

TEST_F(RadarVoiceLibrary, MatesHostagesARadioSenderAndASpeakingBot) {
  ASSERT_TRUE(lib.Start(engine));
  for (int p : {1, 4, 5, 40}) engine.messages.Send("TeamInfo", CMessageBuilder().Byte(p).String("CT"));
  engine.messages.Send("TeamInfo", CMessageBuilder().Byte(7).String("TERRORIST"));
  // One radar pixel covers 32 units here: 320 units ahead gives 10 pixels up, and player 7 at 640
  // would give 20, hence the 42 looked for below.
  engine.messages.Send("Radar", CMessageBuilder().Byte(4).Coord(320).Coord(0).Coord(0));
  engine.messages.Send("Radar", CMessageBuilder().Byte(40).Coord(0).Coord(-320).Coord(200));
  engine.messages.Send("Radar", CMessageBuilder().Byte(7).Coord(640).Coord(0).Coord(0));
  engine.messages.Send("SendAudio", CMessageBuilder().Byte(4).String("%!MRAD_COVERME").Short(100));
  EXPECT_EQ(engine.log.Args("playVoiceSoundByName"), std::vector<std::string>{"\"!MRAD_COVERME\", 1, 100"});

  ClientDataRecord data{};
  data.weaponBits = static_cast<int32_t>(1u << 31);
  lib.table.hudUpdateClientData(&data, 1.0f);
  size_t mark = engine.log.Mark();
  lib.table.hudRedraw(1.0f, 0);
  std::vector<std::string> fills = engine.log.Args("fillRect", mark);
  auto has = [&](const std::string& f) { return std::find(fills.begin(), fills.end(), f) != fills.end(); };
  EXPECT_TRUE(has("62, 52, 4, 4, 255, 255, 255, 255")) << "mate 4 ahead: a dot 10 px up";
  EXPECT_TRUE(has("72, 62, 6, 2, 255, 255, 255, 255")) << "mate 40, 200 units higher to the right: a T";
  // With position 0, rfind matches only at the start, so a dot at 62, 42 is rejected whatever its
  // size or colour.
  for (const std::string& f : fills) EXPECT_NE(f.rfind("62, 42, ", 0), 0u) << "player 7 is not a mate";

  // A bot starts speaking: its label at mid-screen, in its side's colour.
  engine.messages.Send("BotVoice", CMessageBuilder().Byte(1).Byte(5));
  mark = engine.log.Mark();
  lib.table.hudRedraw(1.1f, 0);
  std::vector<std::string> blends = engine.log.Args("fillRectBlend", mark);
  ASSERT_EQ(blends.size(), 1u);
  EXPECT_NE(blends[0].find(", 240, "), std::string::npos) << blends[0];
  EXPECT_NE(blends[0].find(", 180"), std::string::npos) << blends[0];
  engine.messages.Send("BotVoice", CMessageBuilder().Byte(0).Byte(5));
  mark = engine.log.Mark();
  lib.table.hudRedraw(1.2f, 0);
  EXPECT_EQ(engine.log.Count("fillRectBlend", mark), 0) << "silent again: the label goes";

  // A mute reaches the server at once and is on disk at once.
  mark = engine.log.Mark();
  Exports()->MutePlayer(3);
  // Player 3 is bit 2 of the mask: 1 << (3 - 1) = 4.
  EXPECT_EQ(engine.log.Args("sendToServer", mark), std::vector<std::string>{"\"vban 4\""});
  EXPECT_EQ(FileBytes(BanFile()), Le32(1) + Id(3));
  EXPECT_TRUE(Exports()->IsPlayerMuted(3));
}

TEST_F(RadarVoiceLibrary, TheListIsWrittenWhenTheProcessEndsAndReadByTheNextLoad) {
  ASSERT_FALSE(fs::exists(BanFile()));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child's load starts and ends with the process; its unload writes the (empty) list it found absent.
    if (!lib.Start(engine)) ::_exit(3);
    // std::exit runs the exit handlers and static destructors on which the write depends; _exit
    // skips them.
    std::exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(FileBytes(BanFile()), Le32(1)) << "written at the child's exit";

  ASSERT_TRUE(lib.Start(engine));
  Exports()->MutePlayer(6);
  Exports()->MutePlayer(2);
  // The leading 1 is no count: it is the same for no ids, one and two.
  EXPECT_EQ(FileBytes(BanFile()), Le32(1) + Id(2) + Id(6)) << "bucket order";
  lib.Unload();
  engine.Reset();
  // Reset drops what the fixture set, so the directory and ids must be in place again before the
  // new load.
  engine.gameDirectory = folder.string();
  engine.levelName = "maps/de_library.bsp";
  for (int p = 1; p <= 8; ++p) engine.uniqueIds[p] = Id(static_cast<uint8_t>(p));
  ASSERT_TRUE(lib.Load());
  lib.FillTable();
  ASSERT_TRUE(lib.Start(engine));
  EXPECT_TRUE(Exports()->IsPlayerMuted(6));
  EXPECT_TRUE(Exports()->IsPlayerMuted(2));
  EXPECT_FALSE(Exports()->IsPlayerMuted(3));
}
}  // namespace
