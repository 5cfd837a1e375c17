// The test engine's own services, which every client test stands on.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/testengine/frame_driver.h"
#include "tests/testengine/test_engine.h"
#include "tests/testengine/tokens.h"

namespace {

// Drives the test engine through the same function tables the client library would use, then
// checks results, handed-back records and the call log. The tests that use the shared TestEngine()
// call Reset() first, because scripts, hooks, counters and pools would otherwise carry over from
// the test before. Callbacks are plain functions or captureless lambdas, so what they see goes
// into file-scope or static variables. Tests that compare accumulated lists or counts clear those
// first.
std::vector<std::string> Tokens(const char* text) {
  std::vector<std::string> out;
  char token[kTokenSize];
  // The parser returns the place to resume, or null when no token is left. The loop tests that
  // pointer rather than the text, so an empty quoted token is still collected.
  const char* rest = text;
  while ((rest = EngineParseToken(rest, token)) != nullptr) out.emplace_back(token);
  return out;
}

int g_commandArgs = 0;
std::string g_commandFirst;

// What a client's completion and redraw saw, in order.
std::vector<std::string> g_httpSeen;
// Null data is written as "-" and an empty body as nothing, so "done 8 0 -" and "done 42 0 " stay
// distinct. The text is built from size, so the data needs no terminator.
void SeenCompletion(void*, int success, const void* data, int size, int request) {
  g_httpSeen.push_back("done " + std::to_string(request) + " " + std::to_string(success) + " " +
                       (data ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : "-"));
}
// Writes to the same list as SeenCompletion, which makes the order of completions and redraws
// within a frame visible.
int SeenRedraw(float, int) {
  g_httpSeen.push_back("redraw");
  return 1;
}
// Records nothing, so anything found in g_httpSeen after a frame with this redraw must come from a
// completion.
int RequestDuringCompletionsRedraw(float, int) { return 1; }

}  // namespace

TEST(TestEngineHttp, AnswersAsScriptedInFramesBeforeTheRedraw) {
  CTestEngine& e = TestEngine();
  e.Reset();
  g_httpSeen.clear();
  e.http.Script("http://a/", CHttpAnswer::Text("alpha"));
  e.http.Script("http://b/", CHttpAnswer::Failure(2));
  e.http.Script("http://c/", CHttpAnswer::Never());
  // The result 1 means the request was started, not answered. The last argument is the id that the
  // completion later receives.
  EXPECT_EQ(CHttpService::GetToMemory("http://a/", SeenCompletion, 7), 1);
  EXPECT_EQ(CHttpService::GetToMemory("http://b/", SeenCompletion, 8), 1);
  EXPECT_EQ(CHttpService::GetToMemory("http://c/", SeenCompletion, 9), 1);
  EXPECT_EQ(CHttpService::GetToMemory("http://unscripted/", SeenCompletion, 10), 1);
  EXPECT_TRUE(g_httpSeen.empty()) << "never inside the request call";
  EXPECT_EQ(e.http.Addresses(),
            (std::vector<std::string>{"http://a/", "http://b/", "http://c/", "http://unscripted/"}));

  CFrameDriver driver(e, {nullptr, nullptr, nullptr, SeenRedraw});
  // Frame one completes 7 and redraws, frame two completes 8, whose failure was scripted with 2,
  // and redraws, and frame three only redraws.
  driver.Frame({});
  driver.Frame({});
  driver.Frame({});
  EXPECT_EQ(g_httpSeen, (std::vector<std::string>{"done 7 1 alpha", "redraw", "done 8 0 -", "redraw", "redraw"}));
  EXPECT_EQ(e.http.Running(), 2u) << "c and the unscripted address never answer";

  // Cancelling by completion function; a test may still complete any id by hand.
  CHttpService::CancelMemoryRequests(SeenCompletion);
  // Both requests still running were made with SeenCompletion, so one cancel takes the count from
  // 2 to 0.
  EXPECT_EQ(e.http.Running(), 0u);
  g_httpSeen.clear();
  // Id 9 has just been cancelled and 42 was never requested, yet both reach a completion. Leaving
  // out the last argument reports success, and 0 reports failure.
  e.http.Complete(9, "late");
  e.http.Complete(42, "", 0);
  EXPECT_EQ(g_httpSeen, (std::vector<std::string>{"done 9 1 late", "done 42 0 "}));

  // A refused start is recorded and never answered; a fixture file's bytes are read when scripted.
  e.http.startResult = 0;
  // mkdtemp writes the final name over the X characters, so this has to be a writable array.
  char folder[] = "/tmp/dm_http_fixture_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string fixture = std::string(folder) + "/page.txt";
  // The temporary stream closes at the end of this statement, so the bytes are on disk before
  // Script reads the file.
  std::ofstream(fixture, std::ios::binary) << "// The test engine's own services";
  e.http.Script("http://f/", CHttpAnswer::File(fixture, 1));
  // Deleting the file before the request is made proves that its bytes were taken when the answer
  // was scripted.
  std::filesystem::remove_all(folder);
  EXPECT_EQ(CHttpService::GetToMemory("http://f/", SeenCompletion, 11), 0);
  g_httpSeen.clear();
  CFrameDriver redraws(e, {nullptr, nullptr, nullptr, RequestDuringCompletionsRedraw});
  redraws.Frame({});
  EXPECT_TRUE(g_httpSeen.empty());
  // The refused request is still the last entry in the list and carries its scripted answer. The
  // expected text is the first 26 characters written to the fixture.
  EXPECT_EQ(e.http.requests.back().answer.bytes.substr(0, 26), "// The test engine's own s");
}

TEST(TestEngineTokens, LikeTheEngineReadsGameFiles) {
  // Braces end a word and stand as tokens of their own, quotes keep a space inside one token, and
  // a comment runs only to the end of its line.
  EXPECT_EQ(Tokens("  alpha \"two words\" {x}// comment\n  last"),
            (std::vector<std::string>{"alpha", "two words", "{", "x", "}", "last"}));
  EXPECT_EQ(Tokens("a,b('c')"), (std::vector<std::string>{"a", ",", "b", "(", "'", "c", "'", ")"}));
  // A missing closing quote ends the token at the end of the text instead of losing it.
  EXPECT_EQ(Tokens("\"unterminated"), std::vector<std::string>{"unterminated"});
  EXPECT_EQ(Tokens("\"\" x"), (std::vector<std::string>{"", "x"}));
  EXPECT_TRUE(Tokens("   // only a comment").empty());
  // The buffer starts with junk so that the check below shows that null input also empties it.
  char token[kTokenSize] = "junk";
  EXPECT_EQ(EngineParseToken(nullptr, token), nullptr);
  EXPECT_STREQ(token, "");
  std::string huge(5000, 'z');
  // A token of 5000 characters is cut to fit the buffer, with one place kept for the terminator.
  EXPECT_EQ(Tokens(huge.c_str()).front().size(), static_cast<size_t>(kTokenSize - 1));
}

TEST(TestEngineServices, VariablesCommandsMessagesAndFiles) {
  CTestEngine& engine = TestEngine();
  engine.Reset();
  CvarRecord* first = engine.table.registerCvar("hud_draw", "1", 1);
  engine.cvars.Set("hud_draw", "0");
  // Registering again returns the existing record and ignores the new default "5", so the value
  // stays at the 0 set above.
  EXPECT_EQ(engine.table.registerCvar("HUD_DRAW", "5", 0), first) << "names ignore case, as in the engine";
  EXPECT_EQ(first->value, 0.0f);
  EXPECT_EQ(engine.table.findCvar("missing"), nullptr);
  EXPECT_STREQ(engine.table.cvarString("missing"), "");

  engine.table.addCommand("probe", [] {
    g_commandArgs = TestEngine().table.cmdArgc();
    g_commandFirst = TestEngine().table.cmdArgv(1);
  });
  // The second registration is refused, so the empty handler does not replace the first one. The
  // run below would otherwise leave g_commandArgs at 0.
  EXPECT_EQ(engine.table.addCommand("PROBE", [] {}), 0);
  EXPECT_TRUE(engine.commands.Run("probe \"a b\" c"));
  // The command name counts as argument 0, and the quoted text is one argument: probe, a b, c.
  EXPECT_EQ(g_commandArgs, 3);
  EXPECT_EQ(g_commandFirst, "a b");
  EXPECT_FALSE(engine.commands.Run("nothing"));
  EXPECT_EQ(engine.table.cmdArgc(), 0);

  CMessageBuilder m;
  // Numbers are written low byte first, so -2 becomes FE FF. A coordinate is sent in eighths as a
  // short: 1.5 * 8 = 12, giving 12 0. The string carries its closing zero.
  m.Byte(1).Short(-2).Long(0x01020304).Coord(1.5f).String("hi");
  EXPECT_EQ(m.Bytes(), (std::vector<uint8_t>{1, 0xFE, 0xFF, 4, 3, 2, 1, 12, 0, 'h', 'i', 0}));

  engine.files.Add("a.txt", "abc");
  int length = -1;
  uint8_t* data = engine.table.loadGameFile("a.txt", 5, &length);
  ASSERT_NE(data, nullptr);
  // The length leaves out the added terminator, which is why data[3] below may still be read.
  EXPECT_EQ(length, 3);
  EXPECT_EQ(data[3], 0) << "always zero-terminated";
  EXPECT_EQ(engine.files.Outstanding(), 1u);
  engine.table.freeGameFile(data);
  EXPECT_EQ(engine.files.Outstanding(), 0u);
  EXPECT_EQ(engine.table.loadGameFile("b.txt", 5, &length), nullptr);
  // A failed load also writes the length, replacing the 3 left by the load before.
  EXPECT_EQ(length, 0);
  int stray = 0;
  EXPECT_NONFATAL_FAILURE(engine.table.freeGameFile(&stray), "did not hand out");
}

TEST(TestEngineServices, SpritesAndSpriteLists) {
  CTestEngine& engine = TestEngine();
  engine.Reset();
  // With 3 frames the valid numbers are 0 to 2, so asking for frame 3 gives a height of 0.
  SpriteHandle known = engine.sprites.Add("sprites/x.spr", 24, 8, 3);
  EXPECT_EQ(engine.table.loadSprite("sprites/x.spr"), known);
  EXPECT_EQ(engine.table.spriteWidth(known, 2), 24);
  EXPECT_EQ(engine.table.spriteHeight(known, 3), 0) << "no such frame";
  engine.sprites.autoCreate = false;
  EXPECT_EQ(engine.table.loadSprite("sprites/none.spr"), 0);

  // The header promises two records, but the second line stops after its resolution. The four
  // numbers are left, top, width and height, so right is 10 + 30 = 40 and bottom is 20 + 40 = 60.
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
  // An array of unused slots is numbered from its first slot: 131 + 2 = 133 here, and 35 + 23 = 58
  // for the render table.
  EXPECT_NONFATAL_FAILURE(engine.table.unused131[2](), "slot 133");
  EXPECT_NONFATAL_FAILURE(engine.triangleApi.unused14(), "triangleApi slot 14");
  EXPECT_NONFATAL_FAILURE(engine.render.unused35[23](), "renderApi slot 58");
  EXPECT_NONFATAL_FAILURE(engine.mobile.unused2(), "mobileApi slot 2");
  EXPECT_NONFATAL_FAILURE(engine.studio.unused44(), "studioApi slot 44");
  EXPECT_NONFATAL_FAILURE(engine.gameMenu.Slot2(), "GameMenuObject slot 2");
  // The macros above swallow the test failures, but the log's own counter still holds one
  // violation for each of the seven slots called.
  EXPECT_EQ(engine.log.Violations(), 7);

  engine.log.Forbid("consolePrint");
  EXPECT_NONFATAL_FAILURE(engine.table.consolePrint("x"), "must not call");
}

namespace {
EventArgs g_seen{};
int g_firstCalls = 0, g_secondCalls = 0;
void FirstHandler(EventArgs* args) {
  ++g_firstCalls;
  // Copies the whole record, so the checks don't depend on the pointer staying valid after the
  // handler returns.
  g_seen = *args;
}
void SecondHandler(EventArgs* args) {
  ++g_secondCalls;
  g_seen = *args;
}
}  // namespace

TEST(TestEngineEvents, PrecacheIndexesEachScriptAndPlaybackReachesItsHandlerAtOnce) {
  CTestEngine& engine = TestEngine();
  engine.Reset();
  g_firstCalls = g_secondCalls = 0;
  // Indexes start at 1 in order of precaching, which leaves 0 to mean no script.
  EXPECT_EQ(engine.table.precacheEvent(1, "events/ak47.sc"), 1);
  EXPECT_EQ(engine.table.precacheEvent(1, "events/m3.sc"), 2);
  EXPECT_EQ(engine.table.precacheEvent(1, "EVENTS/AK47.SC"), 1) << "one index per script, names without case";
  EXPECT_EQ(engine.table.precacheEvent(1, ""), 0);
  EXPECT_EQ(engine.EventIndex("events/none.sc"), 0);

  engine.table.hookEvent("events/ak47.sc", FirstHandler);
  // playbackEvent is given no entity, velocity or ducking state here, so these fields are what the
  // handler must receive for them.
  engine.localPlayerIndex = 3;
  engine.localDucking = 1;
  engine.localVelocity[0] = 250;
  const float origin[3] = {1, 2, 3}, angles[3] = {4, 5, 6};
  engine.table.playbackEvent(1, nullptr, 1, 0.5f, origin, angles, 0.25f, -0.5f, 7, -8, 1, 0);
  ASSERT_EQ(g_firstCalls, 1) << "played back during the call, the delay notwithstanding";
  EXPECT_EQ(g_seen.flags, 1);
  EXPECT_EQ(g_seen.entityIndex, 3) << "the local player shoots";
  EXPECT_EQ(g_seen.origin[2], 3.0f);
  EXPECT_EQ(g_seen.angles[0], 4.0f);
  EXPECT_EQ(g_seen.velocity[0], 250.0f);
  EXPECT_EQ(g_seen.ducking, 1);
  EXPECT_EQ(g_seen.fparam1, 0.25f);
  EXPECT_EQ(g_seen.fparam2, -0.5f);
  EXPECT_EQ(g_seen.iparam1, 7);
  EXPECT_EQ(g_seen.iparam2, -8);
  EXPECT_EQ(g_seen.bparam1, 1);
  EXPECT_EQ(g_seen.bparam2, 0);

  // Nothing hooked for the M3, no script behind 0 or 9: nothing is played.
  for (uint16_t index : {2, 0, 9}) engine.table.playbackEvent(1, nullptr, index, 0, origin, angles, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(g_firstCalls, 1);
  // Only playback that reached a handler counts here, while the log also holds the three calls
  // that played nothing: 1 + 3 = 4.
  EXPECT_EQ(engine.playedEvents, 1);
  EXPECT_EQ(engine.log.Count("playbackEvent"), 4) << "every call is still recorded";

  // Hooks are matched without case too, so this lands on the same script as the first hook.
  engine.table.hookEvent("events/AK47.sc", SecondHandler);
  EventArgs server{};
  server.entityIndex = 7;
  server.iparam1 = 42;
  // PlayEvent hands the record over as filled in, so entity 7 arrives rather than local player 3.
  // It returns false when the script has no handler.
  EXPECT_TRUE(engine.PlayEvent("events/ak47.sc", server));
  EXPECT_EQ(g_secondCalls, 1) << "the later hook replaces the earlier";
  EXPECT_EQ(g_seen.entityIndex, 7);
  EXPECT_EQ(g_seen.iparam1, 42);
  EXPECT_FALSE(engine.PlayEvent("events/m3.sc", server));
}

TEST(TestEngineTempEntities, ThePoolHandsOutRunsCallbacksAndReusesFreedRecords) {
  CTestEngine& engine = TestEngine();
  engine.Reset();
  // Lifetimes count from this clock: the shell with a life of 2.5 dies at 10 + 2.5 = 12.5.
  engine.time = 10.0f;
  const float origin[3] = {1, 2, 3}, velocity[3] = {4, 5, 6}, angles[3] = {0, 90, 0};
  EXPECT_EQ(engine.effectsApi.tempModel(origin, velocity, angles, 2.5f, 77, 1), nullptr) << "unknown model";
  const int shell = engine.AddModel("models/rshell.mdl");
  TempEntityRecord* t = engine.effectsApi.tempModel(origin, velocity, angles, 2.5f, shell, 1);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->dieTime, 12.5f);
  EXPECT_EQ(t->entity.origin[2], 3.0f);
  EXPECT_EQ(t->entity.baseline.origin[1], 5.0f) << "the velocity";
  EXPECT_EQ(t->entity.angles[1], 90.0f);
  EXPECT_EQ(t->entity.curState.modelIndex, shell);
  EXPECT_EQ(t->entity.baseline.renderAmount, 255) << "the base render amount";
  EXPECT_EQ(t->fadeSpeed, 0);

  const int puff = engine.AddModel("sprites/wall_puff1.spr", 4);
  TempEntityRecord* s = engine.effectsApi.animatedSprite(origin, engine.table.modelByIndex(puff), 35.0f);
  ASSERT_NE(s, nullptr);
  // The model has 4 frames numbered from 0, so the last is 3.
  EXPECT_EQ(s->lastFrame, 3.0f);
  EXPECT_EQ(s->entity.curState.frameRate, 35.0f);
  EXPECT_EQ(engine.effectsApi.animatedSprite(origin, nullptr, 35.0f), nullptr);
  TempEntityRecord* bare = engine.effectsApi.allocTempEntity(origin, nullptr);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(engine.tempEntities.Active(), (std::vector<TempEntityRecord*>{bare, s, t})) << "newest first";

  static int thinks = 0, hits = 0;
  static float thinkArgs[2];
  s->thinkCallback = [](TempEntityRecord*, float frameTime, float now) {
    ++thinks;
    thinkArgs[0] = frameTime;
    thinkArgs[1] = now;
  };
  bare->thinkCallback = s->thinkCallback;
  s->flags |= CTempEntityPool::kThinkFlag;  // bare has a callback but does not ask for it
  engine.tempEntities.Think(0.01f, 10.5f);
  EXPECT_EQ(thinks, 1);
  EXPECT_EQ(thinkArgs[0], 0.01f);
  EXPECT_EQ(thinkArgs[1], 10.5f);
  // Adding 100 for a missing trace makes a lost argument show up in the total, apart from a second
  // call.
  t->hitCallback = [](TempEntityRecord*, TraceResult* trace) { hits += trace ? 1 : 100; };
  TraceResult trace{};
  CTempEntityPool::Hit(t, &trace);
  // The sprite has no hit callback, so this call must do nothing and leave hits at 1.
  CTempEntityPool::Hit(s, &trace);
  EXPECT_EQ(hits, 1);

  // The shell lives to 12.5, the sprite to 10 + 4 / 35, the bare record to 10.75.
  engine.tempEntities.Expire(11.0f);
  EXPECT_EQ(engine.tempEntities.Active(), std::vector<TempEntityRecord*>{t});
  // The walk frees newest first, each onto the front of the free list: the sprite comes back first.
  EXPECT_EQ(engine.effectsApi.allocTempEntity(origin, nullptr), s);
  // The shell and the sprite already fill a limit of 2, so the request fails even though the bare
  // record has been freed.
  engine.tempEntities.limit = 2;
  EXPECT_EQ(engine.effectsApi.allocTempEntity(origin, nullptr), nullptr) << "the engine has run out";
}

TEST(TestEngineWorld, TheBoxWorldAnswersTheEnginesTracesContentsTexturesAndCollisionRecords) {
  CTestEngine& engine = TestEngine();
  engine.Reset();
  CBoxWorld world;
  const float wallMins[3] = {100, -64, 0}, wallMaxs[3] = {110, 64, 128};
  world.AddBrush(wallMins, wallMaxs, kContentsSolid, "-0WALL");
  const float glassMins[3] = {50, -64, 0}, glassMaxs[3] = {51, 64, 128};
  const int glass = world.AddSolidEntity(glassMins, glassMaxs, 40, "GLASS1");
  world.PhysEnt(glass)->renderMode = 2;
  world.PhysEnt(glass)->classNumber = 1;
  const float standing[3] = {200, 0, 36};
  const int player = world.AddPlayer(standing, 5);
  engine.world = &world;

  // The line runs along x at height 64 and would meet the glass at 50, the wall at 100 and the
  // player around 200, in that order.
  const float start[3] = {0, 0, 64}, end[3] = {300, 0, 64};
  TraceResult* line = engine.table.traceLine(start, end, 0, 2, -1);
  EXPECT_EQ(line->hitEntity, glass);
  EXPECT_NEAR(line->endPos[0], 50.0f, 0.05f);
  EXPECT_EQ(line->planeNormal[0], -1.0f);
  // With the glass ignored the wall is next. It was added as a world brush, so the hit is record
  // 0.
  EXPECT_EQ(engine.table.traceLine(start, end, 0, 2, glass)->hitEntity, 0) << "the ignored entity lets it pass";

  TraceResult tr{};
  engine.eventApi.setTraceHull(2);
  // Starts past the wall's far side at x = 110, so only the player is left to hit.
  const float beyond[3] = {120, 0, 64};
  engine.eventApi.playerTrace(beyond, end, 0, -1, &tr);
  EXPECT_EQ(tr.hitEntity, player);
  // Hull 2 traces as a point, so it stops at the near face of the box: 200 - 16 = 184. Hull 1 has
  // its own half width of 16 and stops at 168.
  EXPECT_NEAR(tr.endPos[0], 184.0f, 0.05f) << "the player's standing box";
  EXPECT_EQ(engine.eventApi.entityIndexFromTrace(&tr), 5) << "a record's info is its entity number";
  engine.eventApi.setTraceHull(1);
  engine.eventApi.playerTrace(beyond, end, 0, -1, &tr);
  EXPECT_NEAR(tr.endPos[0], 168.0f, 0.05f) << "the ducking hull meets it 16 units sooner";

  const PhysEntRecord* glassRecord = engine.eventApi.physEntByIndex(glass);
  ASSERT_NE(glassRecord, nullptr);
  EXPECT_EQ(glassRecord->solid, 4);
  EXPECT_EQ(glassRecord->renderMode, 2);
  EXPECT_EQ(glassRecord->classNumber, 1);
  EXPECT_EQ(engine.eventApi.physEntByIndex(player)->solid, 0) << "players are not brush entities";
  EXPECT_EQ(engine.eventApi.physEntByIndex(0)->solid, 4) << "the world";
  EXPECT_EQ(engine.eventApi.physEntByIndex(99), nullptr);

  // The texture lookup tests only the record named, so the world answers with the wall although
  // the glass stands in front of it.
  EXPECT_STREQ(engine.eventApi.hitTextureName(0, start, end), "-0WALL");
  EXPECT_STREQ(engine.eventApi.hitTextureName(glass, start, end), "GLASS1");
  EXPECT_EQ(engine.eventApi.hitTextureName(player, start, end), nullptr);
  const float inside[3] = {105, 0, 64};
  int raw = 0;
  EXPECT_EQ(engine.table.pointContents(inside, &raw), kContentsSolid);
  EXPECT_EQ(engine.table.pointContents(start, nullptr), kContentsEmpty);
  // Two line traces and two player traces make 4. The texture lookups and record queries are not
  // counted.
  EXPECT_EQ(world.traceCount, 4);
  EXPECT_EQ(world.contentsCount, 2);
}
