// Streamer mode through the test engine: the player-information wrapper, name replacement, forced options, the toggle.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/bridge.h"
#include "extensions/streamer.h"
#include "hud/hud.h"
#include "tests/unit_fixture.h"

namespace {

// Drives streamer mode on a test engine with six known names and checks what it changes: names
// read through the engine table, names inside texts, the scoreboard's entries, forced console
// variables and the toggle command. SetUp fills the slots before the HUD starts; a case then turns
// the mode on by variable or command and compares results. Player information follows a changed
// variable at once, whereas the scoreboard's copies and the forced options are checked after a
// frame has been drawn, so the order of setting, drawing and checking matters.
class Streamer : public CUnitTest {
 protected:
  void SetUp() override {
    CUnitTest::SetUp();
    // Offered before StartHud so that the starting HUD can find it; the first case later calls the
    // two functions the engine has been handed.
    engine.ext.Offer({"ORZA_SetStreamerNames"});
    engine.localPlayerIndex = 1;
    // Slots count from 1, so entry 0 is only a filler. Al, Alex and Alexander begin alike to test
    // which one wins, and the last name is split into two literals because B and C are hexadecimal
    // digits that would otherwise join the escape before them.
    const char* names[] = {nullptr,
                           "Me",
                           "Bob",
                           "Al",
                           "Alexander",
                           "Alex",
                           "\xC3\x84"
                           "BC"};
    for (int i = 1; i <= 6; ++i) engine.SetPlayer(i, names[i]);
    StartHud();
    // A board left shown by an earlier test in this process would consume the names as it draws.
    g_hud.m_scoreboard.m_keyHeld = 0;
    g_hud.m_scoreboard.m_forced = 0;
  }
  // Each call moves the time on by 0.1, so the frames of a case come in rising order of time.
  void Frame() { HUD_Redraw(time += 0.1f, 0); }
  // The size is only what the function is told. The storage holds the whole text and its zero in
  // any case, so a smaller size can be given without the copy running over.
  std::string Replaced(const std::string& text, size_t size = 256) {
    std::vector<char> buffer(size > text.size() + 1 ? size : text.size() + 1, '\0');
    std::memcpy(buffer.data(), text.c_str(), text.size() + 1);
    Streamer_ReplaceNames(buffer.data(), size);
    return buffer.data();
  }
  // Asks through the client's engine table, where the wrapper sits. A missing name comes back as
  // (null), which keeps an empty slot apart from an empty name.
  std::string InfoName(int player) {
    PlayerInfoRecord info{};
    Engine().getPlayerInfo(player, &info);
    return info.name ? info.name : "(null)";
  }
  void ModeOn() {
    engine.cvars.Set("orza_streamer_mode", "1");
    Frame();
  }
  float time = 1.0f;
};

TEST_F(Streamer, EveryCallerOfThePlayerInformationSeesSubstitutes) {
  EXPECT_EQ(InfoName(2), "Bob") << "off: the engine's names";
  ModeOn();
  EXPECT_EQ(InfoName(2), "Player 2");
  EXPECT_EQ(InfoName(6), "Player 6");
  EXPECT_EQ(InfoName(1), "Me") << "orza_streamer_names 1 keeps the user's own name";
  EXPECT_EQ(InfoName(9), "(null)") << "an empty slot stays empty";
  EXPECT_STREQ(g_hud.m_scoreboard.m_playerInfo[2].name, "Player 2") << "the scoreboard was asked to refresh";
  EXPECT_STREQ(Streamer_NameFor(2), "Player 2");
  EXPECT_EQ(Streamer_NameFor(1), nullptr);
  for (int bad : {0, -1, 65, 1000}) EXPECT_EQ(Streamer_NameFor(bad), nullptr) << bad;
  EXPECT_STREQ(Streamer_RealPlayerName(2), "Bob") << "the engine's own function behind the wrapper";
  EXPECT_EQ(Streamer_RealPlayerName(9), nullptr);
  EXPECT_EQ(Streamer_RealPlayerName(65), nullptr);

  engine.cvars.Set("orza_streamer_names", "2");
  EXPECT_EQ(InfoName(1), "Player 1");
  EXPECT_STREQ(Streamer_NameFor(1), "Player 1");
  engine.cvars.Set("orza_streamer_names", "0");
  EXPECT_EQ(InfoName(2), "Bob");
  // The wrapper has already answered with the engine's name, but the scoreboard keeps its own
  // record and needs a frame to fetch it again.
  Frame();
  EXPECT_STREQ(g_hud.m_scoreboard.m_playerInfo[2].name, "Bob") << "names off again: refreshed once more";

  // The engine was handed the two functions and calls them as its own texts need.
  engine.cvars.Set("orza_streamer_names", "1");
  ASSERT_NE(engine.ext.streamerNameFor, nullptr);
  ASSERT_NE(engine.ext.streamerReplaceNames, nullptr);
  EXPECT_STREQ(engine.ext.streamerNameFor(3), "Player 3");
  // The text is rewritten in place and grows from 15 to 24 characters, so the array needs the
  // spare room.
  char text[64] = "Bob killed Alex";
  engine.ext.streamerReplaceNames(text, sizeof text);
  EXPECT_STREQ(text, "Player 2 killed Player 5");
}

// Names of fewer than four bytes must stand alone, longer ones also match inside words, and the
// longest match at a position wins. Alexandra shows the fall back: Alexander fails at its eighth
// letter, Alex matches, and andra is left over.
TEST_F(Streamer, ReplacementTable) {
  ModeOn();
  engine.SetPlayer(2, "Robert");  // Bob becomes an earlier name
  Frame();
  struct Case {
    const char* text;
    const char* result;
  };
  const Case cases[] = {
      {"bob: hi", "Player 2: hi"},                     // earlier name, case folded
      {"ROBERT and robert", "Player 2 and Player 2"},  // current name
      {"Alexander won", "Player 4 won"},               // the longer of two prefixed names
      {"Alex!", "Player 5!"},
      {"Alexandra", "Player 5andra"},            // four bytes and more match inside words
      {"Alfred and Al", "Alfred and Player 3"},  // a short name stands alone
      {"xAl", "xAl"},
      {"Al_", "Al_"},
      {"\xC3\xA9"
       "Al",
       "\xC3\xA9"
       "Al"},                          // a byte of 128 or more is part of the word
      {"^1Al: gg", "^1Player 3: gg"},  // after an engine colour code
      {"\\yAl", "\\yPlayer 3"},        // after a HUD colour escape
      {"\\xAl", "\\xAl"},              // not an escape
      {"Al:", "Player 3:"},
      {"\xC3\x84"
       "BC",
       "Player 6"},
      {"\xC3\xA4"
       "bc",
       "\xC3\xA4"
       "bc"},                      // no folding at 128 and above
      {"Me: hello", "Me: hello"},  // the user's own name stays
      {"nothing here", "nothing here"},
  };
  for (const Case& c : cases) EXPECT_EQ(Replaced(c.text), c.result) << c.text;

  engine.cvars.Set("orza_streamer_names", "2");
  EXPECT_EQ(Replaced("Me: hello"), "Player 1: hello");
  // The names variable is still 2 here, so it is the mode alone that stops the replacement.
  engine.cvars.Set("orza_streamer_mode", "0");
  EXPECT_EQ(Replaced("Bob and Al"), "Bob and Al") << "names not active";
}

// The size counts the closing zero, and sizes 0 and 1 leave the text alone. Player 2 with its
// space takes 9 bytes and the euro sign 3, so with the zero 13 are needed: at size 12 the whole
// sign is dropped, at 13 it just fits.
TEST_F(Streamer, BuffersThatCannotHoldTheResult) {
  ModeOn();
  struct Case {
    std::string text;
    size_t size;
    std::string result;
  };
  const std::string euro = "\xE2\x82\xAC";
  const Case cases[] = {
      {"Bob", 0, "Bob"},
      {"Bob", 1, "Bob"},
      {"B", 2, "B"},
      {"Bob", 4, "Pla"},
      {"Bob is", 7, "Player"},
      {"Bob " + euro + euro, 12, "Player 2 "},  // never half a character
      {"Bob " + euro, 13, "Player 2 " + euro},
      {"", 8, ""},
  };
  for (const Case& c : cases) {
    // The filler is not zero, so a missing terminator shows. In the row of size 13 the old zero at
    // index 7 is overwritten and a new one must be written at index 12, where a filler byte stood.
    std::vector<char> buffer(c.text.size() + 16, '#');
    std::memcpy(buffer.data(), c.text.c_str(), c.text.size() + 1);
    Streamer_ReplaceNames(buffer.data(), c.size);
    EXPECT_EQ(std::string(buffer.data()), c.result) << c.text << " in " << c.size;
    if (c.size >= 2 && c.result != c.text) {
      EXPECT_LT(std::strlen(buffer.data()), c.size);
    }
  }
  Streamer_ReplaceNames(nullptr, 10);

  // A long text keeps within 2047 bytes and the caller's buffer.
  std::string longText;
  while (longText.size() < 2047) longText += "Al ";
  // The loop stops at 2049 bytes, hence the cut. Every Al with its space would grow from 3 bytes
  // to 9, far past the limit, so the result has to stop at 2047 although the buffer holds 4096.
  longText.resize(2047);
  std::vector<char> buffer(4096, '\0');
  std::memcpy(buffer.data(), longText.c_str(), longText.size() + 1);
  Streamer_ReplaceNames(buffer.data(), buffer.size());
  EXPECT_EQ(std::strlen(buffer.data()), 2047u);
  EXPECT_EQ(std::string(buffer.data(), 9), "Player 3 ");
}

TEST_F(Streamer, NamesOfThirtyTwoBytesAndEmptyNames) {
  const std::string longName(40, 'q');
  engine.SetPlayer(7, longName);
  // An empty name has to be passed over, as it would match at every position of a text.
  engine.SetPlayer(8, "");
  ModeOn();
  EXPECT_EQ(Replaced(longName), "Player 7" + std::string(9, 'q')) << "31 bytes of the name are kept";
  EXPECT_EQ(InfoName(7), "Player 7");
  engine.SetPlayer(7, "");  // the player leaves; the name is still hidden
  Frame();
  EXPECT_EQ(Replaced("qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq"), "Player 7");
}

TEST_F(Streamer, OptionsAreForcedEveryFrameAndTheUsersValuesComeBack) {
  // The user's values before streamer mode is first turned on.
  engine.cvars.Register("orza_hide_svc_print", "0", 1025);
  engine.cvars.Register("orza_sound_block", "0", 1025);
  engine.cvars.Register("hud_saytext_internal", "1", 1025);
  engine.cvars.Set("orza_hide_maphud", "1");
  engine.cvars.Set("orza_hide_saytext_console", "1");
  // This frame with the mode still off is what makes the values above the ones to restore; the
  // next case goes without it and gets fixed values instead.
  Frame();
  struct Row {
    const char* name;
    float on;
    float restored;
  };
  const Row rows[] = {{"orza_hide_svc_print", 1, 0},
                      {"orza_sound_block", 1, 0},
                      {"hud_saytext_internal", 0, 1},
                      {"orza_hide_maphud", 1, 1},
                      {"orza_hide_saytext_console", 0, 1}};
  // The second round shows that forcing the options did not overwrite the remembered values with
  // the forced ones.
  for (int round = 0; round < 2; ++round) {
    ModeOn();
    for (const Row& row : rows) EXPECT_EQ(engine.cvars.Float(row.name), row.on) << row.name;
    engine.cvars.Set("orza_sound_block", "0");
    Frame();
    EXPECT_EQ(engine.cvars.Float("orza_sound_block"), 1.0f) << "forced back the next frame";
    engine.cvars.Set("orza_streamer_mode", "0");
    Frame();
    for (const Row& row : rows) EXPECT_EQ(engine.cvars.Float(row.name), row.restored) << row.name;
  }
  EXPECT_FALSE(engine.cvars.Exists("orza_hide_amxx_hud")) << "a variable the engine lacks is skipped";
}

TEST_F(Streamer, OnFromTheStartTurnsOffToTheFixedValues) {
  engine.cvars.Register("orza_hide_svc_print", "0", 1025);
  engine.cvars.Register("orza_sound_block", "0", 1025);
  ModeOn();
  engine.cvars.Set("orza_streamer_mode", "0");
  Frame();
  EXPECT_EQ(engine.cvars.Float("orza_hide_svc_print"), 1.0f) << "the row's off value, not the value at start";
  EXPECT_EQ(engine.cvars.Float("orza_sound_block"), 0.0f);
}

TEST_F(Streamer, ToggleCommandLinesAndSounds) {
  size_t mark = engine.log.Mark();
  ASSERT_TRUE(engine.commands.Run("streamer_toggle"));
  EXPECT_EQ(engine.cvars.Float("orza_streamer_mode"), 1.0f);
  EXPECT_EQ(engine.log.Args("playSoundByName", mark), std::vector<std::string>{"\"fvox/activated.wav\", 1"});
  EXPECT_EQ(engine.log.Args("conPrintf", mark),
            (std::vector<std::string>{"\"^3[^5orza^3]^7 ^5Streamer mode ^8| ^2ON^7\n\"",
                                      "\"^3[^5orza^3]^7 ^5Streamer mode ^8| ^3AMXX HUD / DHUD are not hidden^8: the "
                                      "engine has no ^7orza_hide_amxx_hud^7\n\""}));
  EXPECT_EQ(InfoName(2), "Player 2") << "applied at once";

  mark = engine.log.Mark();
  ASSERT_TRUE(engine.commands.Run("streamer_toggle"));
  EXPECT_EQ(engine.cvars.Float("orza_streamer_mode"), 0.0f);
  EXPECT_EQ(engine.log.Args("playSoundByName", mark), std::vector<std::string>{"\"fvox/deactivated.wav\", 1"});
  EXPECT_EQ(engine.log.Args("conPrintf", mark),
            std::vector<std::string>{"\"^3[^5orza^3]^7 ^5Streamer mode ^8| ^1OFF^7\n\""});

  engine.cvars.Register("orza_hide_amxx_hud", "0", 1025);
  // An argument sets the mode and does not flip it: 5 turns it on and counts as 1, and the 1 that
  // follows finds it on and leaves it on. Both still print their line.
  for (const char* command : {"streamer_toggle 5", "streamer_toggle 1"}) {
    mark = engine.log.Mark();
    ASSERT_TRUE(engine.commands.Run(command));
    EXPECT_EQ(engine.cvars.Float("orza_streamer_mode"), 1.0f) << command;
    EXPECT_EQ(engine.log.Count("conPrintf", mark), 1) << "the engine has the AMXX variable";
  }
  ASSERT_TRUE(engine.commands.Run("streamer_toggle 0"));
  EXPECT_EQ(engine.cvars.Float("orza_streamer_mode"), 0.0f);
}

}  // namespace
