// Chat, chatter and the debug panel end to end: ten bots on a three-room map with a human host, every line and
// clip going through the game as the host and the bots receive it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "behaviour/bot.h"
#include "behaviour/message_dispatch.h"
#include "behaviour/roster.h"
#include "console/config.h"
#include "engine/convar.h"
#include "engine/game_flags.h"
#include "server/hooks.h"
#include "tests/behaviour/navigation_fixture.h"

namespace bot::test {
namespace {

// Both values index config().chatter; the chatter test fills both slots but pushes just kCamp.
constexpr int32_t kCamp = 44;
constexpr int32_t kDiePain = 36;

// The terrorists' room in the west, a hall, the counter-terrorists' room in the east; one doorway (y 350 to 450)
// through each dividing wall.
std::string ThreeRoomMap() {
  // Each box is given as two opposite corners. The floor's top is at z 0, and the two dividing
  // walls are built from two boxes each, so the gap between y 350 and 450 is the doorway.
  std::string m =
      "box -100 -100 -16 2300 900 0 tex=floor\n"
      "box -116 -100 0 -100 900 200 tex=wall\n"
      "box 2300 -100 0 2316 900 200 tex=wall\n"
      "box -100 -116 0 2300 -100 200 tex=wall\n"
      "box -100 900 0 2300 916 200 tex=wall\n"
      "box 600 -100 0 700 350 200 tex=wall\n"
      "box 600 450 0 700 900 200 tex=wall\n"
      "box 1500 -100 0 1600 350 200 tex=wall\n"
      "box 1500 450 0 1600 900 200 tex=wall\n"
      "human Host 1 100 800 36\n";
  // Five points per side at y 100, 250, 400, 550 and 700, one for each of the ten bots. Spawns and
  // nodes share the height 36.
  for (int i = 0; i < 5; ++i) {
    m += "point info_player_deathmatch 150 " + std::to_string(100 + 150 * i) + " 36\n";
    m += "point info_player_start 2050 " + std::to_string(100 + 150 * i) + " 36\n";
  }
  return m;
}

// A grid over the three rooms; the doorway columns hold one node each, on the doorway's line.
std::vector<HandNode> ThreeRoomNodes() {
  const float xs[] = {100, 300, 500, 650, 800, 1000, 1200, 1400, 1550, 1700, 1900, 2100};
  const float ys[] = {100, 250, 400, 550, 700};
  constexpr int kX = 12, kY = 5;
  // Maps a grid cell to its position in nodes, with -1 for a cell that got no node. Ten full
  // columns of five and two doorway columns of one give 52 nodes.
  int index[kX][kY];
  std::vector<HandNode> nodes;
  for (int x = 0; x < kX; ++x)
    for (int y = 0; y < kY; ++y) {
      const bool doorway = xs[x] == 650 || xs[x] == 1550;
      index[x][y] = -1;
      // 400 is the middle of the 350 to 450 gap; the other rows of a doorway column would lie
      // inside the wall.
      if (doorway && ys[y] != 400) continue;
      // The columns at 100, 300 and 500 are for terrorists, those at 1700, 1900 and 2100 for
      // counter-terrorists; the hall and both doorways stay open to both teams.
      int32_t flags = xs[x] < 600 ? TerroristOnly : xs[x] > 1600 ? CTOnly : 0;
      index[x][y] = static_cast<int>(nodes.size());
      nodes.push_back({xs[x], ys[y], 36, flags, 32.0f});
    }
  // Linking needs its own pass because a node may link to one that comes later in the grid. Each
  // node looks in all four directions, so links run both ways. The doorway node at (650, 400) gets
  // two links, to x 500 and x 800, since the cells above and below it are -1.
  for (int x = 0; x < kX; ++x)
    for (int y = 0; y < kY; ++y) {
      if (index[x][y] < 0) continue;
      const int d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
      for (const auto& s : d) {
        int nx = x + s[0], ny = y + s[1];
        if (nx < 0 || ny < 0 || nx >= kX || ny >= kY || index[nx][ny] < 0) continue;
        nodes[static_cast<size_t>(index[x][y])].links.push_back(index[nx][ny]);
      }
    }
  return nodes;
}

// Fixture that leaves each test with a host on team 0 and ten living bots that ignore enemies.
// Settings and message numbers are put in place before the map, the nodes and the bots, so the
// bots join a game that is already configured.
class ChatEndToEnd : public NavigationTest {
 protected:
  void SetUp() override {
    NavigationTest::SetUp();
    cv("language").SetText("de");  // no random lower case: lines come out as configured
    cv("chat").SetFloat(1.0f);
    cv("chat_percent").SetFloat(100.0f);
    // The copy of relay_ must come first: WriteEntityHooks writes its own entries into it, and a
    // later assignment would wipe them out.
    hooked_ = relay_;
    WriteEntityHooks(hooked_);
    audio_ = E().messages.Register("SendAudio", -1);
    voice_ = E().messages.Register("BotVoice", 2);
    // The same numbers go into message_ids() under the same names, so the bots' code and the
    // decoders in the tests agree on them.
    message_ids().Register(tstd::StringRef("SendAudio"), audio_);
    message_ids().Register(tstd::StringRef("BotVoice"), voice_);
    game().flags.assign(static_cast<uint32_t>(GameFlag::Modern) | static_cast<uint32_t>(GameFlag::BotVoice));
    LayMap(ThreeRoomMap());
    ASSERT_EQ(laid_.humans.size(), 1u);
    host_ = laid_.humans[0];
    // The map's join runs within one frame, before the client table first saw the host: its team is set here.
    SetTeam(host_, 0);
    Lay(ThreeRoomNodes());
    for (int i = 0; i < 10; ++i)
      ASSERT_EQ(roster().CreateBot(("Bot" + std::to_string(i)).c_str(), 3, i % 3, i % 2, 1, true), kCreated);
    for (Bot* b : roster().bots) bots_.push_back(b);
    ASSERT_EQ(bots_.size(), 10u);
    // Joining takes several frames, so the clock runs until all ten are in and alive, for 10
    // seconds at most.
    ASSERT_TRUE(TickUntil(
        [&] { return std::all_of(bots_.begin(), bots_.end(), [](Bot* b) { return !b->joinPending && b->alive; }); },
        10.0));
    // Nobody fights: the test is about what they say.
    cv("ignore_enemies").SetFloat(1.0f);
  }
  // The graph, the settings and the config outlive a test, so whatever any test here changed is
  // put back, including settings that a single test touches. The base fixture is torn down last,
  // the reverse of SetUp.
  void TearDown() override {
    graph().editor = nullptr;
    for (const char* name : {"language", "chat", "chat_percent", "ignore_enemies", "debug", "radio_mode"})
      cv(name).Revert();
    config().replyGroups.clear();
    config().chatKeywordIndex.clear();
    for (auto& sounds : config().chatter) sounds.clear();
    NavigationTest::TearDown();
  }
  // Returns the first match in roster order, or null when the team has none, which is why callers
  // assert on the result.
  Bot* OnTeam(int team, const Bot* except = nullptr) const {
    for (Bot* b : bots_)
      if (b->team == team && b != except) return b;
    return nullptr;
  }
  double Now() const { return clock_; }
  std::vector<Bot*> bots_;
  Edict* host_ = nullptr;
  EntityApiFunctions hooked_{};
  int audio_ = -1, voice_ = -1;
};

// The host and one bot on the other team are dead, and all ten bots are set to answer. A single
// reply therefore shows that being alive, not chance, kept the others silent.
TEST_F(ChatEndToEnd, AHumansKeywordLineGetsADeadBotsReplyWithinItsDelay) {
  Config& c = config();
  tstd::Array<String> keys, lines;
  keys.push(String("bomb"));
  lines.push(String("go b!"));
  c.replyGroups.push(ChatReplyGroup(keys, lines));
  c.BuildKeywordIndex();
  for (Bot* b : bots_) {
    b->replyChance = 100;
    b->chatReplyDelay = 2.0f;
    b->chatMode = 0;
  }
  Bot* dead = OnTeam(1);
  ASSERT_NE(dead, nullptr);
  game().KillPlayer(dead->entity);
  host_->v.health = 0.0f;
  host_->v.deadflag = 2;
  // The bot's own alive flag follows its entity's death only as frames run, so the host must not
  // speak before it has changed.
  ASSERT_TRUE(TickUntil([&] { return !dead->alive; }, 2.0));
  Ticks(5, 0.01);

  // Both marks are taken just before the host speaks, so that commands and messages from the
  // joining phase are not counted.
  const int from = fake_->command_count;
  const size_t mark = E().messages.Messages().size();
  E().RunClientCommand(host_, "say \"where is the bomb?\"", &hooked_);
  EXPECT_EQ(fake_->last_say_client, E().edicts.IndexOf(host_));
  EXPECT_STREQ(fake_->last_say, "where is the bomb?");
  const double said = Now();
  auto replied = [&] {
    for (int i = from; i < fake_->command_count && i < 256; ++i)
      if (fake_->command_client[i] == E().edicts.IndexOf(dead->entity)) return true;
    return false;
  };
  // The 5 seconds merely end a hopeless wait; the next check holds the reply to the 2 second delay
  // plus 0.05 for frame steps.
  ASSERT_TRUE(TickUntil(replied, 5.0));
  EXPECT_LE(Now() - said, 2.0 + 0.05);
  // Exactly the one say, and no living bot answered a dead player.
  std::vector<std::string> sent;
  for (int i = from; i < fake_->command_count && i < 256; ++i)
    if (fake_->command_client[i] != E().edicts.IndexOf(host_) &&
        std::string(fake_->commands[i]).find("|say") != std::string::npos)
      sent.push_back(std::to_string(fake_->command_client[i]) + " " + fake_->commands[i]);
  EXPECT_EQ(sent, (std::vector<std::string>{std::to_string(E().edicts.IndexOf(dead->entity)) + " 2|say|go b!|go b!"}));
  // Both lines reached only the dead: the host and the dead bot.
  const int say_text = E().messages.Number("SayText");
  std::vector<SayTextLine> got = DecodeAll<SayTextLine, DecodeSayText>(E().messages.Messages(), say_text, mark);
  // Without this an empty list would pass the loop below unnoticed.
  ASSERT_FALSE(got.empty());
  for (const SayTextLine& l : got) EXPECT_TRUE(l.target == host_ || l.target == dead->entity) << l.text;
  EXPECT_TRUE(std::any_of(got.begin(), got.end(), [&](const SayTextLine& l) {
    return l.target == host_ && l.text == std::string(game().NetName(dead->entity)) + " :  go b!\n";
  }));
}

TEST_F(ChatEndToEnd, ChatterReachesTeammatesWithIconsThatHideAgain) {
  cv("radio_mode").SetFloat(2.0f);
  config().chatter[kCamp].push(ChatterSound{String("camp_here"), 10.0f, 1.5f});
  config().chatter[kDiePain].push(ChatterSound{String("pain"), 99.0f, 0.25f});
  Bot* talker = OnTeam(0);
  ASSERT_NE(talker, nullptr);
  const size_t mark = E().messages.Messages().size();
  talker->PushChatterMessage(kCamp);
  // Decodes again from the mark on each call, so the result grows as frames run.
  auto clips = [&] { return DecodeAll<SendAudioClip, DecodeSendAudio>(E().messages.Messages(), audio_, mark); };
  bool got = TickUntil([&] { return !clips().empty(); }, 3.0);
  ASSERT_TRUE(got);
  const double played = Now();
  for (const SendAudioClip& clip : clips()) {
    EXPECT_EQ(clip.target, host_);  // the one human, a terrorist like the talker
    // A bot's index counts from 0 while players' entity numbers start at 1.
    EXPECT_EQ(clip.sender, talker->index + 1);
    EXPECT_EQ(clip.path, "sound/radio/bot\\camp_here.wav");
    EXPECT_EQ(clip.pitch, talker->voicePitch);
  }
  auto icons = [&] { return DecodeAll<BotVoiceIcon, DecodeBotVoice>(E().messages.Messages(), voice_, mark); };
  ASSERT_EQ(icons().size(), 1u);
  EXPECT_TRUE(icons()[0].shown);
  EXPECT_EQ(icons()[0].player, talker->index + 1);
  EXPECT_EQ(icons()[0].target, host_);
  ASSERT_TRUE(TickUntil([&] { return icons().size() >= 2; }, 3.0));
  EXPECT_FALSE(icons()[1].shown);
  // The icon has to stay for the clip's 1.5 seconds: hiding is accepted between 1.45 and 2.1
  // seconds after the clip was heard.
  EXPECT_GE(Now() - played, 1.5 - 0.05);
  EXPECT_LE(Now() - played, 1.5 + 0.6);
}

TEST_F(ChatEndToEnd, TheSpectatingHostGetsThePanelEveryHalfSecond) {
  cv("debug").SetFloat(1.0f);
  graph().editor = host_;
  Bot* watched = OnTeam(0);
  ASSERT_NE(watched, nullptr);
  host_->v.iuser[1] = watched->index + 1;
  // Compared as a prefix, because the rest of the panel's text is not fixed by this test.
  const std::string title = std::string("Debug panel\nspectating ") + game().NetName(watched->entity) + "\n";
  std::vector<double> shown;
  size_t mark = E().messages.Messages().size();
  // 300 frames of 10 ms cover six half-second periods; five to seven panels are accepted, as the
  // first may fall anywhere in a period.
  for (double t = 0.0; t < 3.0; t += 0.01) {
    // The spectator's camera follows the bot.
    for (int i = 0; i < 3; ++i) host_->v.origin[i] = watched->entity->v.origin[i];
    host_->v.origin[2] += 64.0f;
    Tick(0.01);
    for (const HudTextEntity& h : HudTexts(E().messages.Messages(), mark)) {
      if (h.channel == 2 && h.text.rfind(title, 0) == 0) shown.push_back(Now());
      EXPECT_TRUE(h.channel >= 1 && h.channel <= 3);
    }
    // Moving the mark every frame counts a panel once and stamps it with the frame it arrived in.
    mark = E().messages.Messages().size();
  }
  ASSERT_GE(shown.size(), 5u);
  EXPECT_LE(shown.size(), 7u);
  for (size_t i = 1; i < shown.size(); ++i) {
    EXPECT_GE(shown[i] - shown[i - 1], 0.5 - 0.005) << i;
    EXPECT_LE(shown[i] - shown[i - 1], 0.5 + 0.06) << i;
  }
  // Watching nobody: no more panels.
  host_->v.iuser[1] = 0;
  // One second spans two periods, so a panel that kept running would be seen.
  mark = E().messages.Messages().size();
  Ticks(100, 0.01);
  for (const HudTextEntity& h : HudTexts(E().messages.Messages(), mark)) EXPECT_NE(h.text.rfind(title, 0), 0u);
}

}  // namespace
}  // namespace bot::test
