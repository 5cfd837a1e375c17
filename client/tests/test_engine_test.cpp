// The test engine's own services, which every client test stands on.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/testengine/frame_driver.h"
#include "tests/testengine/test_engine.h"
#include "tests/testengine/tokens.h"

namespace {

std::vector<std::string> Tokens(const char* text) {
  std::vector<std::string> out;
  char token[kTokenSize];
  const char* rest = text;
  while ((rest = EngineParseToken(rest, token)) != nullptr) out.emplace_back(token);
  return out;
}

int g_commandArgs = 0;
std::string g_commandFirst;

// What a client's completion and redraw saw, in order.
std::vector<std::string> g_httpSeen;
void SeenCompletion(void*, int success, const void* data, int size, int request) {
  g_httpSeen.push_back("done " + std::to_string(request) + " " + std::to_string(success) + " " +
                       (data ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : "-"));
}
int SeenRedraw(float, int) {
  g_httpSeen.push_back("redraw");
  return 1;
}
int RequestDuringCompletionsRedraw(float, int) { return 1; }

}  // namespace

TEST(TestEngineHttp, AnswersAsScriptedInFramesBeforeTheRedraw) {
  CTestEngine& e = TestEngine();
  e.Reset();
  g_httpSeen.clear();
  e.http.Script("http://a/", CHttpAnswer::Text("alpha"));
  e.http.Script("http://b/", CHttpAnswer::Failure(2));
  e.http.Script("http://c/", CHttpAnswer::Never());
  EXPECT_EQ(CHttpService::GetToMemory("http://a/", SeenCompletion, 7), 1);
  EXPECT_EQ(CHttpService::GetToMemory("http://b/", SeenCompletion, 8), 1);
  EXPECT_EQ(CHttpService::GetToMemory("http://c/", SeenCompletion, 9), 1);
  EXPECT_EQ(CHttpService::GetToMemory("http://unscripted/", SeenCompletion, 10), 1);
  EXPECT_TRUE(g_httpSeen.empty()) << "never inside the request call";
  EXPECT_EQ(e.http.Addresses(),
            (std::vector<std::string>{"http://a/", "http://b/", "http://c/", "http://unscripted/"}));

  CFrameDriver driver(e, {nullptr, nullptr, nullptr, SeenRedraw});
  driver.Frame({});
  driver.Frame({});
  driver.Frame({});
  EXPECT_EQ(g_httpSeen, (std::vector<std::string>{"done 7 1 alpha", "redraw", "done 8 0 -", "redraw", "redraw"}));
  EXPECT_EQ(e.http.Running(), 2u) << "c and the unscripted address never answer";

  // Cancelling by completion function; a test may still complete any id by hand.
  CHttpService::CancelMemoryRequests(SeenCompletion);
  EXPECT_EQ(e.http.Running(), 0u);
  g_httpSeen.clear();
  e.http.Complete(9, "late");
  e.http.Complete(42, "", 0);
  EXPECT_EQ(g_httpSeen, (std::vector<std::string>{"done 9 1 late", "done 42 0 "}));

  // A refused start is recorded and never answered; a fixture file's bytes are read when scripted.
  e.http.startResult = 0;
  e.http.Script("http://f/", CHttpAnswer::File(__FILE__, 1));
  EXPECT_EQ(CHttpService::GetToMemory("http://f/", SeenCompletion, 11), 0);
  g_httpSeen.clear();
  CFrameDriver redraws(e, {nullptr, nullptr, nullptr, RequestDuringCompletionsRedraw});
  redraws.Frame({});
  EXPECT_TRUE(g_httpSeen.empty());
  EXPECT_EQ(e.http.requests.back().answer.bytes.substr(0, 26), "// The test engine's own s");
}

TEST(TestEngineTokens, LikeTheEngineReadsGameFiles) {
  EXPECT_EQ(Tokens("  alpha \"two words\" {x}// comment\n  last"),
            (std::vector<std::string>{"alpha", "two words", "{", "x", "}", "last"}));
  EXPECT_EQ(Tokens("a,b('c')"), (std::vector<std::string>{"a", ",", "b", "(", "'", "c", "'", ")"}));
  EXPECT_EQ(Tokens("\"unterminated"), std::vector<std::string>{"unterminated"});
  EXPECT_EQ(Tokens("\"\" x"), (std::vector<std::string>{"", "x"}));
  EXPECT_TRUE(Tokens("   // only a comment").empty());
  char token[kTokenSize] = "junk";
  EXPECT_EQ(EngineParseToken(nullptr, token), nullptr);
  EXPECT_STREQ(token, "");
  std::string huge(5000, 'z');
  EXPECT_EQ(Tokens(huge.c_str()).front().size(), static_cast<size_t>(kTokenSize - 1));
}

TEST(TestEngineServices, VariablesCommandsMessagesAndFiles) {
  CTestEngine& engine = TestEngine();
  engine.Reset();
  CvarRecord* first = engine.table.registerCvar("hud_draw", "1", 1);
  engine.cvars.Set("hud_draw", "0");
  EXPECT_EQ(engine.table.registerCvar("HUD_DRAW", "5", 0), first) << "names ignore case, as in the engine";
  EXPECT_EQ(first->value, 0.0f);
  EXPECT_EQ(engine.table.findCvar("missing"), nullptr);
  EXPECT_STREQ(engine.table.cvarString("missing"), "");

  engine.table.addCommand("probe", [] {
    g_commandArgs = TestEngine().table.cmdArgc();
    g_commandFirst = TestEngine().table.cmdArgv(1);
  });
  EXPECT_EQ(engine.table.addCommand("PROBE", [] {}), 0);
  EXPECT_TRUE(engine.commands.Run("probe \"a b\" c"));
  EXPECT_EQ(g_commandArgs, 3);
  EXPECT_EQ(g_commandFirst, "a b");
  EXPECT_FALSE(engine.commands.Run("nothing"));
  EXPECT_EQ(engine.table.cmdArgc(), 0);

  CMessageBuilder m;
  m.Byte(1).Short(-2).Long(0x01020304).Coord(1.5f).String("hi");
  EXPECT_EQ(m.Bytes(), (std::vector<uint8_t>{1, 0xFE, 0xFF, 4, 3, 2, 1, 12, 0, 'h', 'i', 0}));

  engine.files.Add("a.txt", "abc");
  int length = -1;
  uint8_t* data = engine.table.loadGameFile("a.txt", 5, &length);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(length, 3);
  EXPECT_EQ(data[3], 0) << "always zero-terminated";
  EXPECT_EQ(engine.files.Outstanding(), 1u);
  engine.table.freeGameFile(data);
  EXPECT_EQ(engine.files.Outstanding(), 0u);
  EXPECT_EQ(engine.table.loadGameFile("b.txt", 5, &length), nullptr);
  EXPECT_EQ(length, 0);
  int stray = 0;
  EXPECT_NONFATAL_FAILURE(engine.table.freeGameFile(&stray), "did not hand out");
}

TEST(TestEngineServices, SpritesAndSpriteLists) {
  CTestEngine& engine = TestEngine();
  engine.Reset();
  SpriteHandle known = engine.sprites.Add("sprites/x.spr", 24, 8, 3);
  EXPECT_EQ(engine.table.loadSprite("sprites/x.spr"), known);
  EXPECT_EQ(engine.table.spriteWidth(known, 2), 24);
  EXPECT_EQ(engine.table.spriteHeight(known, 3), 0) << "no such frame";
  engine.sprites.autoCreate = false;
  EXPECT_EQ(engine.table.loadSprite("sprites/none.spr"), 0);

  engine.files.Add("sprites/hud.txt", "2\nnumber_0 640 640hud7 10 20 30 40\nbroken 640\n");
  int count = 0;
  HudSpriteRecord* records = engine.table.loadSpriteList("sprites/hud.txt", &count);
  ASSERT_EQ(count, 1) << "a cut-off record is dropped";
  EXPECT_STREQ(records[0].sprite, "640hud7");
  EXPECT_EQ(records[0].rect.right, 40);
  EXPECT_EQ(records[0].rect.bottom, 60);
}

TEST(TestEngineTraps, EveryUnlistedSlotFailsTheTest) {
  CTestEngine& engine = TestEngine();
  engine.Reset();
  EXPECT_NONFATAL_FAILURE(engine.table.unused1(), "EngineFuncTable slot 1");
  EXPECT_NONFATAL_FAILURE(engine.table.unused131[2](), "slot 133");
  EXPECT_NONFATAL_FAILURE(engine.triangleApi.unused14(), "triangleApi slot 14");
  EXPECT_NONFATAL_FAILURE(engine.render.unused35[23](), "renderApi slot 58");
  EXPECT_NONFATAL_FAILURE(engine.mobile.unused2(), "mobileApi slot 2");
  EXPECT_NONFATAL_FAILURE(engine.studio.unused44(), "studioApi slot 44");
  EXPECT_NONFATAL_FAILURE(engine.gameMenu.Slot2(), "GameMenuObject slot 2");
  EXPECT_EQ(engine.log.Violations(), 7);

  engine.log.Forbid("consolePrint");
  EXPECT_NONFATAL_FAILURE(engine.table.consolePrint("x"), "must not call");
}
