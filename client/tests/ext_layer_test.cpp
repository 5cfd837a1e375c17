// The extension layer against the engine's extension service: lookup caching, start-up, print and file writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/bridge.h"
#include "extensions/client_ext.h"
#include "extensions/ext_lookup.h"
#include "extensions/game_menu_ext.h"
#include "extensions/text_ext.h"
#include "hud/hud.h"
#include "hud/hud_text.h"
#include "tests/ext_fixture.h"

namespace {

// The call log writes text arguments in double quotes, so expected arguments are wrapped the same
// way before they are compared.
std::string Q(const std::string& text) { return "\"" + text + "\""; }

// Counts the lookups of one name from a log mark on. The whole argument is compared, so
// ORZA_Glyphs_HudCharWidth does not also count the lookups of ORZA_Glyphs_HudCharWidthScaled.
int Asked(const CTestEngine& engine, const std::string& name, size_t from = 0) {
  int n = 0;
  for (const std::string& args : engine.log.Args("mobileApi.getNativeObject", from)) n += args == Q(name);
  return n;
}

// How a lookup's answer is kept. Once keeps the first answer even when it was a failure, Retry
// keeps an answer when the name was found, and EachCall keeps none. The order of the values
// matters: they index the array of expected counts in the test below.
enum class Rule { Once, Retry, EachCall };

struct LookupCase {
  const char* name;
  Rule rule;
  // The call that makes the layer look the name up. The test runs it twice in a row, since the
  // second run shows whether the first answer was kept.
  std::function<void()> use;
};

// One row per name, not per call: ClientExt_Init, ExtHttp and ExtKeys each look up several names
// and so stand in several rows. A new lookup in the layer needs its own row here to have its
// caching checked.
std::vector<LookupCase> LookupCases() {
  return {
      {"Con_EndLine", Rule::Once, [] { EngineExt_ConEndLine(); }},
      {"ORZA_SetClientVersion", Rule::EachCall, [] { ClientExt_Init("7"); }},
      {"ORZA_SetClientBuildInfo", Rule::EachCall, [] { ClientExt_Init("7"); }},
      {"ORZA_DPrintf", Rule::Retry, [] { ExtLog_Print(0, "x"); }},
      {"ORZA_Glyphs_TextScale", Rule::Retry, [] { Glyphs_TextScale(3); }},
      {"ORZA_Glyphs_SetElement", Rule::Retry, [] { Glyphs_SetElement(3); }},
      {"ORZA_Glyphs_DrawHudChar", Rule::Retry, [] { Glyphs_UseTrueType(1.5f); }},
      {"ORZA_Glyphs_HudCharWidthScaled", Rule::Retry, [] { Glyphs_CharAdvance('A', 1.5f); }},
      {"ORZA_Glyphs_HudCharWidth", Rule::Retry, [] { Glyphs_HudCharWidth('A', 5); }},
      {"ORZA_Glyphs_HudWidth", Rule::Retry,
       [] {
         // The pending codepoint has to be set first: it is what leads the width of the '?' to the
         // ORZA_Glyphs_HudWidth lookup instead of the plain character width.
         Glyphs_SetPendingCodepoint(233);
         Glyphs_CharAdvance('?', 1.0f);
       }},
      {"ORZA_MapText_HideKey", Rule::Once, [] { ExtMapText(); }},
      {"ORZA_PrintHidden", Rule::Once, [] { ExtPrintHidden(); }},
      {"ORZA_GameMenuOpen", Rule::Once, [] { GameMenu_HasOpenQuery(); }},
      {"ORZA_GameMenuSwitches", Rule::Once, [] { GameMenu_Switches(); }},
      {"ORZA_MenuModelReset", Rule::Once, [] { EngineExt_MenuModelReset(); }},
      {"ORZA_ModelOriginalName", Rule::Once, [] { ExtModelName(); }},
      {"ORZA_FS_IsDownloaded", Rule::Once, [] { ExtDownloaded(); }},
      {"FornaxFileSystem006", Rule::Once, [] { ExtFs_WriteFile("a.txt", "a", 1); }},
      {"Platform_SetClipboardText", Rule::Once, [] { ExtKeys(); }},
      {"Key_IsHeld", Rule::Once, [] { ExtKeys(); }},
      {"Key_KeynumForName", Rule::Once, [] { ExtKeys(); }},
      {"HTTP_GetToMemory", Rule::Once, [] { ExtHttp(); }},
      {"HTTP_CancelMemoryRequests", Rule::Once, [] { ExtHttp(); }},
      {"ORZA_Font_Get", Rule::Retry, [] { ExtFont(); }},
      {"ORZA_ShowSystemCursor", Rule::Once, [] { ExtCursor(); }},
  };
}

// Uses counted before the engine hands the mobile interface over and after it.
TEST_F(CExtTest, EachNameIsCachedByItsRuleBeforeAndAfterTheMobileInterfaceArrives) {
  engine.cvars.Set("orza_ttf_fonts", "1");
  for (const LookupCase& c : LookupCases()) {
    SCOPED_TRACE(c.name);
    // SetUp is run by hand because each row needs a fresh engine and a bridge without the mobile
    // interface of the row before. It also undoes the engine's settings, so the variable and the
    // offered names are set again after it and before Start.
    SetUp();
    engine.cvars.Set("orza_ttf_fonts", "1");
    engine.ext.OfferAll();
    Start(/*mobile=*/false);
    // These two uses have no interface to ask through, but they matter for what follows: a Once
    // name settles on its failure here.
    c.use();
    c.use();
    EXPECT_EQ(Asked(engine, c.name), 0) << "no mobile interface: nothing is asked";
    // The mark comes before the handover, so the count covers just the two uses after it.
    size_t mark = engine.log.Mark();
    HandOverMobile();
    c.use();
    c.use();
    // Traced for three rows: Con_EndLine has settled on its earlier failure and is asked 0 times,
    // ORZA_DPrintf is asked by the first use and remembered for the second, which makes 1, and
    // ORZA_SetClientVersion is asked by both, which makes 2.
    const int expected[] = {0, 1, 2};  // once, retry, each call
    EXPECT_EQ(Asked(engine, c.name, mark), expected[static_cast<int>(c.rule)]);

    // Offered from the start: once and retry ask at their first use only, whenever that came.
    SetUp();
    engine.cvars.Set("orza_ttf_fonts", "1");
    engine.ext.OfferAll();
    Start(/*mobile=*/true);
    mark = engine.log.Mark();
    c.use();
    c.use();
    // Start-up itself reports the version and prints a line, so it may already have asked. An
    // EachCall name is therefore counted from the mark, while the others are counted over the
    // whole log, where the single lookup may be start-up's or the first use's.
    if (c.rule == Rule::EachCall) EXPECT_EQ(Asked(engine, c.name, mark), 2);
    else EXPECT_EQ(Asked(engine, c.name), 1);
    EXPECT_EQ(engine.log.Violations(), 0);
  }
}

// A fault in one group's cache would show as a wrong answer under some subset.
TEST_F(CExtTest, EverySubsetOfGroupsDrivesTheWholeLayerWithoutFaults) {
  // The runs are: nothing offered, everything offered, then each group by itself. A group on its
  // own shows whether its code leans on a name from another group.
  std::vector<std::vector<std::string>> subsets = {{}, CExtensionService::AllNames()};
  for (const auto& group : CExtensionService::Groups()) subsets.push_back(group);
  for (const auto& offered : subsets) {
    SCOPED_TRACE(offered.empty() ? "none" : offered.size() > 3 ? "all" : offered[0]);
    SetUp();
    engine.cvars.Set("orza_ttf_fonts", "1");
    engine.cvars.Set("orza_debug", "1");
    engine.ext.Offer(offered);
    engine.localPlayerIndex = 1;
    Start(/*mobile=*/true);
    // The expected results below are worked out from the offered names, so a new group needs no
    // table of its own here.
    auto has = [&](const char* name) { return std::find(offered.begin(), offered.end(), name) != offered.end(); };
    EXPECT_EQ(engine.log.Count("ORZA_SetClientVersion"), has("ORZA_SetClientVersion") ? 1 : 0);
    for (float t : {1.0f, 1.1f, 1.7f}) HUD_Redraw(t, 0);
    bool truetype = has("ORZA_Glyphs_DrawHudChar");
    // The order of the sources shows here: with everything offered the TrueType width 9 wins over
    // the 11 of ORZA_Glyphs_HudCharWidth, and 12 is the fallback when neither is there.
    EXPECT_EQ(Glyphs_CharAdvance('A', 1.5f), truetype ? 9 : has("ORZA_Glyphs_HudCharWidth") ? 11 : 12);
    EXPECT_EQ(Glyphs_TextScale(9), has("ORZA_Glyphs_TextScale") ? 1.5f : 1.0f);
    size_t mark = engine.log.Mark();
    HudDrawCharacter(5, 6, 'A', 1, 2, 3, 1.5f);
    EXPECT_EQ(engine.log.Count("ORZA_Glyphs_DrawHudChar", mark), truetype ? 1 : 0);
    EXPECT_FALSE(ExtFs_WriteFile("subset.txt", "ok", 2)) << "no folder: the open fails";
    // The write fails in every run, so the count of Open calls is what tells a refused open from
    // an absent file system.
    EXPECT_EQ(engine.log.Count("FornaxFileSystem006::Open", mark), has("FornaxFileSystem006") ? 1 : 0);
    // The menu calls have no result checked. They have to get through with any of these sets of
    // names and leave no violation in the log.
    g_hud.m_menu.ShowMenuById(28);
    GameMenu_BuyKeyCommand();
    GameMenu_TeamKeyCommand();
    GameMenu_Frame();
    EngineExt_ConEndLine();
    // Counted from the start of the log, so this also fails if start-up or one of the redraws ends
    // a console line by itself.
    EXPECT_EQ(engine.log.Count("Con_EndLine"), has("Con_EndLine") ? 1 : 0);
    EXPECT_EQ(engine.log.Violations(), 0);
  }
}

TEST_F(CExtTest, StartUpRegistersReportsAndPrintsInOrder) {
  engine.ext.OfferAll();
  Start(/*mobile=*/true);
  std::vector<std::string> layer;
  // Picks the layer's own registrations and ORZA_ calls out of the whole log, in the order they
  // happened. Lookups stay out, as they are logged under mobileApi.getNativeObject.
  for (const CCall& call : engine.log.All()) {
    if (call.entry == "registerCvar" || call.entry == "addCommand") {
      // A variable's name ends at the first comma. A command has no comma, so find gives npos and
      // substr keeps the whole text. The prefixes start with a quote because the log quotes the
      // name, and the plus sign marks commands in the list.
      std::string name = call.args.substr(0, call.args.find(','));
      for (const char* prefix : {"\"gl_snow_", "\"orza_", "\"r_cleardecals", "\"voice_toggle"})
        if (name.rfind(prefix, 0) == 0) layer.push_back(call.entry == "addCommand" ? "+" + call.args : call.args);
    } else if (call.entry.rfind("ORZA_", 0) == 0) {
      layer.push_back(call.entry + " " + call.args);
    }
  }
  // The order is part of the check: the streamer names are handed over right after their two
  // variables, the version and build reports follow the last registration, and the start-up line
  // ends the sequence. Adding or moving a registration means changing this list.
  const std::vector<std::string> expected = {
      "\"gl_snow_speed\", \"0\", 1",
      "\"gl_snow_rate\", \"512\", 1",
      "\"gl_snow_distance\", \"1024\", 1",
      "\"gl_snow_melttime\", \"0\", 1",
      "\"gl_snow_size\", \"0\", 1",
      "+\"r_cleardecals\"",
      "+\"voice_toggle\"",
      "\"orza_streamer_mode\", \"0\", 1025",
      "\"orza_streamer_names\", \"1\", 1025",
      "ORZA_SetStreamerNames ptr, ptr",
      "\"orza_minmodels_weapons\", \"0\", 1025",
      "+\"orza_minmodels_weapons_list\"",
      "\"orza_sound_block_ui\", \"1\", 1025",
      "\"orza_hide_amxx_statusmsg\", \"0\", 1025",
      "\"orza_hide_amxx_statusmsg_showtext\", \"0\", 1025",
      "\"orza_hide_amxx_centermsg\", \"0\", 1025",
      "\"orza_hide_amxx_centermsg_showtext\", \"0\", 1025",
      "+\"orza_menu_buykey\"",
      "+\"orza_menu_teamkey\"",
      "\"orza_crosshair_thickness\", \"1\", 1025",
      "\"orza_crosshair_outline\", \"0\", 1025",
      "\"orza_con_info\", \"1\", 1025",
      "\"orza_spec_minimap\", \"1\", 1025",
      "ORZA_SetClientVersion \"4034\", \"Nov 15 2026\"",
      "ORZA_SetClientBuildInfo \"70b5443\", \"fixes\", \"win32\", \"amd64\"",
      "ORZA_DPrintf 1, \"%s\", \"^5DK16Client ^8[^34034^8] ^2initialized^7\n\"",
  };
  // The HUD elements register their own orza_ variables around the layer's start-up.
  auto first = std::find(layer.begin(), layer.end(), expected[0]);
  ASSERT_NE(first, layer.end());
  // Takes as many entries as expected, starting at the first snow variable. The minimum keeps the
  // range inside the vector, so a start-up that stops early fails the comparison instead of
  // reading past the end.
  std::vector<std::string> got(first, first + std::min<long>(layer.end() - first, expected.size()));
  EXPECT_EQ(got, expected);
  for (const std::string& line : engine.log.Args("conPrintf"))
    EXPECT_EQ(line.find("DK16Client"), std::string::npos) << "the engine's print takes the line, without the tag";

  size_t mark = engine.log.Mark();
  // Being registered is not enough: the command has to reach the render interface handed over in
  // Start, and pass it null.
  engine.commands.Run("r_cleardecals");
  EXPECT_EQ(engine.log.Args("renderApi.clearDecals", mark), std::vector<std::string>{"null"});
}

TEST_F(CExtTest, StartUpWithoutTheMobileInterfaceReportsNothingAndPrintsBehindTheTag) {
  engine.ext.OfferAll();
  // The start-up line has level 1. Without the engine's print it is dropped unless orza_debug is
  // at least 1.
  engine.cvars.Set("orza_debug", "1");
  Start(/*mobile=*/false);
  EXPECT_EQ(engine.log.Count("ORZA_SetClientVersion") + engine.log.Count("ORZA_SetClientBuildInfo"), 0);
  EXPECT_TRUE(engine.cvars.Exists("orza_spec_minimap"));
  std::vector<std::string> printed;
  for (const std::string& line : engine.log.Args("conPrintf"))
    if (line.find("DK16Client") != std::string::npos) printed.push_back(line);
  EXPECT_EQ(printed, std::vector<std::string>{Q("^3[^5orza^3]^7 ^5DK16Client ^8[^34034^8] ^2initialized^7\n")});

  // A null build number is an empty text, in the report and the line.
  size_t mark = engine.log.Mark();
  // The second ClientExt_Init reaches the engine although start-up could not: the report is looked
  // up at each call, and the print's failed lookup was not kept. With a null build number the
  // "[^34034^8]" of the line shrinks to "[^3^8]".
  HandOverMobile();
  ClientExt_Init(nullptr);
  EXPECT_EQ(engine.log.Args("ORZA_SetClientVersion", mark), std::vector<std::string>{"\"\", \"Nov 15 2026\""});
  EXPECT_EQ(engine.log.Args("ORZA_DPrintf", mark),
            std::vector<std::string>{"1, \"%s\", \"^5DK16Client ^8[^3^8] ^2initialized^7\n\""});
}

TEST_F(CExtTest, LevelledPrintFiltersByOrzaDebugOnlyWithoutTheEnginesPrint) {
  struct Case {
    bool dprintf;
    const char* debug;  // null: the engine has no orza_debug
    int level;
    bool printed;
  };
  // Without the engine's print a line appears when its level is not above orza_debug, and a
  // missing variable counts as 0. So 3 lets level 3 through and stops 4, "nan" does not let level
  // 1 through, and "1e30", far beyond an int, still lets 5 through. With the engine's print the
  // variable plays no part: level 9 passes at 0.
  const Case cases[] = {
      {false, nullptr, 0, true}, {false, nullptr, 1, false}, {false, "0", -3, true},
      {false, "3", 3, true},     {false, "3", 4, false},     {false, "nan", 1, false},
      {false, "1e30", 5, true},  {true, nullptr, 5, true},   {true, "0", 9, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.debug ? c.debug : "none") + " level " + std::to_string(c.level));
    SetUp();
    if (c.dprintf) engine.ext.Offer({"ORZA_DPrintf"});
    if (c.debug) engine.cvars.Set("orza_debug", c.debug);
    Start(/*mobile=*/true);
    size_t mark = engine.log.Mark();
    ExtLog_Print(c.level, "%s %d", "%n%s", 5);  // an engine text is an argument, never the format
    std::vector<std::string> lines = engine.log.Args(c.dprintf ? "ORZA_DPrintf" : "conPrintf", mark);
    if (!c.printed) {
      EXPECT_TRUE(lines.empty());
      continue;
    }
    ASSERT_EQ(lines.size(), 1u);
    // The engine's print gets the level, a fixed "%s" format and the finished text without the
    // tag. The layer's own line has the tag and no level.
    EXPECT_EQ(lines[0], c.dprintf ? std::to_string(c.level) + ", \"%s\", \"%n%s 5\"" : Q("^3[^5orza^3]^7 %n%s 5"));
  }

  SetUp();
  Start(/*mobile=*/true);
  // Set after Start: the filter goes by the variable as it stands when the line is printed.
  engine.cvars.Set("orza_debug", "1");
  size_t mark = engine.log.Mark();
  ExtLog_Print(1, "%s", std::string(3000, 'x').c_str());
  ASSERT_EQ(engine.log.Count("conPrintf", mark), 1);
  // 1023 characters and the ending zero fill the buffer. The tag is not counted in that limit.
  EXPECT_EQ(engine.log.Args("conPrintf", mark)[0], Q("^3[^5orza^3]^7 " + std::string(1023, 'x')))
      << "cut to the 1024-byte buffer";
}

// Gives the file system a real folder on disk, so results can be read back. Names are opened as
// "../name", which climbs out of the dunmark subfolder, so the files land directly in root_.
class CFileWriterTest : public CExtTest {
 protected:
  void SetUp() override {
    CExtTest::SetUp();
    // A writable array and not a pointer to a literal, because mkdtemp puts the final name in
    // place of the X characters.
    char folder[] = "/tmp/hudclient_fs_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    root_ = folder;
    std::filesystem::create_directory(root_ / "dunmark");
    engine.ext.fileSystem.root = root_.string();
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  // Binary mode keeps zero bytes and line ends as written. A missing file also reads as an empty
  // text, which is why the test checks Exists before it compares an empty file.
  std::string Read(const std::string& name) {
    std::ifstream in(root_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string& name) { return std::filesystem::exists(root_ / name); }

  std::filesystem::path root_;
};

TEST_F(CFileWriterTest, WritesByteExactOrReportsTheFailure) {
  struct Case {
    std::string bytes;
    bool refuseOpen;
    int shortBy;
    bool result;
  };
  // The length 6 is given because the text holds a zero byte, which would otherwise end it after
  // the "a".
  const Case cases[] = {
      {std::string("a\0b\r\n\xff", 6), false, 0, true},
      {"", false, 0, true},
      {"hello", true, 0, false},
      {"hello", false, 2, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    // The base SetUp is called on purpose: this class's own would create a second folder and lose
    // track of the first, which TearDown then could not remove. The root has to be set again after
    // it.
    CExtTest::SetUp();
    engine.ext.OfferAll();
    engine.ext.fileSystem.root = root_.string();
    engine.ext.fileSystem.refuseOpen = c.refuseOpen;
    engine.ext.fileSystem.shortBy = c.shortBy;
    Start(/*mobile=*/true);
    // Each case writes its own name, motd0.txt, motd1.txt and so on, since they share a folder and
    // an older file would satisfy Exists.
    std::string name = "motd" + std::to_string(n++) + ".txt";
    size_t mark = engine.log.Mark();
    EXPECT_EQ(ExtFs_WriteFile(name.c_str(), c.bytes.data(), c.bytes.size()), c.result);
    std::vector<std::string> calls;
    // "FornaxFileSystem006::" is 21 characters long, so the bare method name is left.
    for (const std::string& entry : engine.log.Entries(mark))
      if (entry.rfind("FornaxFileSystem006::", 0) == 0) calls.push_back(entry.substr(21));
    // Parent paths are allowed just around Open, which needs them for the "../", and are switched
    // off again even when the open is refused. Empty content skips Write but still opens and
    // closes, which creates an empty file.
    std::vector<std::string> expected = {"AllowParentPaths", "Open", "AllowParentPaths"};
    if (!c.refuseOpen) {
      if (!c.bytes.empty()) expected.push_back("Write");
      expected.push_back("Close");
    }
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(engine.log.Args("FornaxFileSystem006::AllowParentPaths", mark), (std::vector<std::string>{"1", "0"}));
    EXPECT_EQ(engine.log.Args("FornaxFileSystem006::Open", mark)[0], Q("../" + name) + ", \"wb\", null");
    if (!c.refuseOpen) {
      EXPECT_TRUE(Exists(name));
      // A short write reports failure but leaves its file behind, so the content is compared for
      // successful writes alone.
      if (c.result) {
        EXPECT_EQ(Read(name), c.bytes);
      }
    }
    EXPECT_EQ(engine.ext.fileSystem.openFiles, 0) << "closed in every case";
  }
  CExtTest::SetUp();
  engine.ext.OfferAll();
  engine.ext.fileSystem.root = root_.string();
  Start(/*mobile=*/true);
  size_t mark = engine.log.Mark();
  // An empty, null or overlong name is turned down before the file system is touched, as the count
  // of Open calls shows.
  EXPECT_FALSE(ExtFs_WriteFile("", "x", 1));
  EXPECT_FALSE(ExtFs_WriteFile(nullptr, "x", 1));
  EXPECT_FALSE(ExtFs_WriteFile((std::string(2000, 'd') + ".txt").c_str(), "x", 1)) << "never a cut path";
  EXPECT_EQ(engine.log.Count("FornaxFileSystem006::Open", mark), 0);
}

TEST_F(CFileWriterTest, WithoutTheFileSystemEveryWriteFailsAndTheLineComesOnce) {
  Start(/*mobile=*/true);
  EXPECT_FALSE(ExtFs_WriteFile("a.txt", "a", 1));
  // An empty write succeeds when the file system is there, so its failure here comes from the
  // missing file system and not from the content.
  EXPECT_FALSE(ExtFs_WriteFile("b.txt", "", 0));
  std::vector<std::string> lines;
  // Two failed writes give one line, because the lookup and its report happen once. The line shows
  // with no orza_debug set, so its level is not above 0.
  for (const std::string& line : engine.log.Args("conPrintf"))
    if (line.find("FornaxFileSystem006") != std::string::npos) lines.push_back(line);
  EXPECT_EQ(lines, std::vector<std::string>{Q("^3[^5orza^3]^7 ^5file system ^8| ^7FornaxFileSystem006 ^1is not "
                                              "available^7\n")});
  EXPECT_FALSE(Exists("a.txt"));
}

}  // namespace
