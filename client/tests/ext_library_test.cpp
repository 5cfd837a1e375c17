// The extension layer's start-up through the built library, against the extension service.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/library_fixture.h"

namespace {

using ExtensionStartUp = CLibraryTest;

// The names are offered before Start because start-up itself looks them up and reports. The later
// checks run commands by name, as the console would, to show that the handlers inside the loaded
// library are reachable.
TEST_F(ExtensionStartUp, ReportsTheBuildAndPrintsThroughTheEngineWhenEverythingIsOffered) {
  engine.ext.OfferAll();
  ASSERT_TRUE(lib.Start(engine));
  EXPECT_EQ(engine.log.Args("ORZA_SetClientVersion"), std::vector<std::string>{"\"4034\", \"Nov 15 2026\""});
  EXPECT_EQ(engine.log.Args("ORZA_SetClientBuildInfo"),
            std::vector<std::string>{"\"70b5443\", \"fixes\", \"win32\", \"amd64\""});
  EXPECT_EQ(engine.log.Args("ORZA_DPrintf"),
            std::vector<std::string>{"1, \"%s\", \"^5DK16Client ^8[^34034^8] ^2initialized^7\n\""});
  EXPECT_TRUE(engine.commands.Run("orza_menu_buykey"));
  EXPECT_TRUE(engine.commands.Run("r_cleardecals"));
  EXPECT_EQ(engine.log.Args("renderApi.clearDecals"), std::vector<std::string>{"null"});
  EXPECT_EQ(engine.log.Violations(), 0);
}

TEST_F(ExtensionStartUp, WithoutTheMobileInterfaceNothingIsReportedAndTheLineIsTagged) {
  engine.ext.OfferAll();
  engine.cvars.Set("orza_debug", "1");
  ASSERT_TRUE(lib.Start(engine, {.render = true, .mobile = false, .vidInit = true}));
  EXPECT_EQ(engine.log.Count("ORZA_SetClientVersion") + engine.log.Count("ORZA_DPrintf"), 0);
  // Counted rather than compared as a list, as other start-up lines may share the console print.
  int tagged = 0;
  for (const std::string& line : engine.log.Args("conPrintf"))
    tagged += line == "\"^3[^5orza^3]^7 ^5DK16Client ^8[^34034^8] ^2initialized^7\n\"";
  EXPECT_EQ(tagged, 1);
  EXPECT_EQ(engine.cvars.Find("orza_crosshair_thickness")->flags, 1025);
}

// The per-redraw hook through the loaded library: the server checker forces its two variables, the connected
// line comes once the server's name has stayed 1.5 s, and switching the checker off gives the values back.
TEST_F(ExtensionStartUp, EachRedrawRunsTheServerCheckerAndTheConnectedNotice) {
  // ORZA_DPrintf is left out, so the connected notice goes through conPrintf, where it can be
  // counted.
  engine.ext.Offer({"ORZA_MapText_HideKey"});
  engine.cvars.Set("orza_serverchecker", "1");
  ASSERT_TRUE(lib.Start(engine));
  // A known starting value, so that the one given back at the end can be checked.
  engine.cvars.Set("cl_minmodels", "0");
  engine.levelName = "maps/de_dust2.bsp";
  engine.messages.Send("ServerName", CMessageBuilder().String("Dunmark Test"));
  size_t mark = engine.log.Mark();
  // Counted from the first redraw at 1.0, the name has stood for 1.0 s at 2.0, which is too short,
  // and for 1.6 s at 2.6. The redraw at 3.0 shows that the notice is not repeated.
  for (float t : {1.0f, 2.0f, 2.6f, 3.0f}) {
    engine.time = t;
    lib.table.hudRedraw(t, 0);
  }
  EXPECT_EQ(engine.cvars.Float("cl_minmodels"), 1.0f);
  EXPECT_EQ(engine.cvars.Float("orza_minmodels_weapons"), 1.0f);
  int notices = 0;
  for (const std::string& line : engine.log.Args("conPrintf", mark))
    notices += line == "\"^3[^5orza^3]^7 ^5Connected ^8| ^2Dunmark Test^7\n\"";
  EXPECT_EQ(notices, 1);

  // Changing the variable does nothing by itself: the next redraw notices it and restores both
  // values, cl_minmodels to the 0 set above and orza_minmodels_weapons to its registered default.
  engine.cvars.Set("orza_serverchecker", "0");
  lib.table.hudRedraw(4.0f, 0);
  EXPECT_EQ(engine.cvars.Float("cl_minmodels"), 0.0f);
  EXPECT_EQ(engine.cvars.Float("orza_minmodels_weapons"), 0.0f);
  EXPECT_EQ(engine.log.Violations(), 0);
}

}  // namespace
