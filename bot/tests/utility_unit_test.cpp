// Game utilities: the host's greeting, sentences, chatter lengths, the restriction help and the two entity queries.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "behaviour/message_dispatch.h"
#include "console/utility.h"
#include "engine/client_table.h"
#include "engine/game.h"
#include "support/conf.h"
#include "support/file.h"
#include "support/random.h"
#include "tests/bot_world_fixture.h"

namespace bot::test {
namespace {

// WAV bytes built from chunks: each {id, declared size, body}.
struct Chunk {
  // The body is kept apart from the declared size, so a test can state a size that doesn't match
  // the bytes that follow.
  std::string id;
  uint32_t size;
  std::vector<uint8_t> body;
};
// Least significant byte first, as WAV files store numbers: 44100 (0xAC44) becomes 44 AC 00 00.
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
// The body of an uncompressed fmt chunk, 16 bytes plus extra zeroes. The byte rate and the block
// size are derived from the arguments: 22050 Hz, mono, 16 bits gives 44100 bytes a second and
// blocks of 2.
std::vector<uint8_t> Format(uint16_t channels, uint32_t rate, uint16_t bits, size_t extra = 0) {
  std::vector<uint8_t> b;
  Put16(b, 1);
  Put16(b, channels);
  Put32(b, rate);
  Put32(b, rate * channels * bits / 8);
  Put16(b, static_cast<uint16_t>(channels * bits / 8));
  Put16(b, bits);
  b.resize(b.size() + extra, 0);
  return b;
}
Chunk Fmt(uint16_t channels, uint32_t rate, uint16_t bits) {
  std::vector<uint8_t> body = Format(channels, rate, bits);
  return {"fmt ", static_cast<uint32_t>(body.size()), body};
}
Chunk Data(uint32_t size) { return {"data", size, {}}; }  // the samples themselves are never read
// Lays the chunks end to end exactly as given: no pad byte is added after an odd one, so a test
// that wants the pad must put it in the body. The RIFF size stays 0, so a reader that relied on it
// would fail the good rows. Both tags must have at least four characters.
std::vector<uint8_t> Wave(const std::vector<Chunk>& chunks, const char* riff = "RIFF", const char* wave = "WAVE") {
  std::vector<uint8_t> b(riff, riff + 4);
  Put32(b, 0);
  b.insert(b.end(), wave, wave + 4);
  for (const Chunk& c : chunks) {
    b.insert(b.end(), c.id.begin(), c.id.end());
    Put32(b, c.size);
    b.insert(b.end(), c.body.begin(), c.body.end());
  }
  return b;
}

TEST(WaveLength, HeadersAndChunkWalks) {
  Chunk list_odd{"LIST", 5, {1, 2, 3, 4, 5, 0}};  // padded to 6
  // A reader that skips 6 bytes for the odd size lands one byte into the next header, so it never
  // recognises the data chunk and the length is 0.
  Chunk list_unpadded{"LIST", 5, {1, 2, 3, 4, 5}};
  std::vector<uint8_t> fmt_body = Format(1, 22050, 16);
  // The first 14 bytes end just before the bits per sample, without which no length can be worked
  // out.
  Chunk fmt14{"fmt ", 14, std::vector<uint8_t>(fmt_body.begin(), fmt_body.begin() + 14)};
  std::vector<uint8_t> long_fmt_body = Format(2, 44100, 16, 2);
  Chunk fmt18{"fmt ", 18, long_fmt_body};
  // The expected length is the data size over the byte rate: 44100 / (22050 * 1 * 16 / 8) = 1 s,
  // and 11025 / (11025 * 2 * 8 / 8) = 0.5 s. A malformed or unusable file is reported as 0, not as
  // an error.
  struct Row {
    const char* what;
    std::vector<uint8_t> bytes;
    float seconds;
  } rows[] = {
      {"1 s mono 16-bit 22050 Hz", Wave({Fmt(1, 22050, 16), Data(44100)}), 1.0f},
      {"stereo 8-bit, half a second", Wave({Fmt(2, 11025, 8), Data(11025)}), 0.5f},
      {"an fmt chunk with extra bytes", Wave({fmt18, Data(176400)}), 1.0f},
      {"an odd LIST chunk skipped as 6 bytes", Wave({Fmt(1, 22050, 16), list_odd, Data(22050)}), 0.5f},
      {"an odd LIST chunk without its pad byte", Wave({Fmt(1, 22050, 16), list_unpadded, Data(22050)}), 0.0f},
      {"data before fmt", Wave({Data(44100), Fmt(1, 22050, 16)}), 0.0f},
      {"a 14-byte fmt chunk", Wave({fmt14, Data(44100)}), 0.0f},
      {"no data chunk", Wave({Fmt(1, 22050, 16)}), 0.0f},
      {"an empty data chunk", Wave({Fmt(1, 22050, 16), Data(0)}), 0.0f},
      {"no channels", Wave({Fmt(0, 22050, 16), Data(100)}), 0.0f},
      {"no sample rate", Wave({Fmt(1, 0, 16), Data(100)}), 0.0f},
      {"no bits", Wave({Fmt(1, 22050, 0), Data(100)}), 0.0f},
      {"not RIFF", Wave({Fmt(1, 22050, 16), Data(44100)}, "RIFX"), 0.0f},
      {"not WAVE", Wave({Fmt(1, 22050, 16), Data(44100)}, "RIFF", "AVI "), 0.0f},
      {"a chunk larger than the file", Wave({Fmt(1, 22050, 16), {"junk", 0xFFFFFFFFu, {}}, Data(44100)}), 0.0f},
      {"just the RIFF header", Wave({}), 0.0f},
      {"three bytes", {'R', 'I', 'F'}, 0.0f},
  };
  for (const Row& r : rows) EXPECT_FLOAT_EQ(Utility::WaveLength(r.bytes.data(), r.bytes.size()), r.seconds) << r.what;
  EXPECT_EQ(Utility::WaveLength(nullptr, 0), 0.0f);
  // Every cut of a good file is read without running past its end.
  std::vector<uint8_t> good = Wave({Fmt(1, 22050, 16), list_odd, Data(44100)});
  // The file is 58 bytes long and ends with the data chunk's header, since Data has no body. Even
  // the longest cut, 57 bytes, therefore lacks part of the data size, which is why 0 is expected
  // of every one.
  for (size_t n = 0; n < good.size(); ++n) EXPECT_EQ(Utility::WaveLength(good.data(), n), 0.0f) << n;
}

// Utility, MessageIds, game() and graph() hold state outside the fixture object, so the fixture
// puts back what these tests change both before and after each one. Otherwise a greeting or a
// sentence list left by one test would show up in the next.
class Utilities : public BotWorldTest {
 protected:
  void SetUp() override {
    // Set ahead of the base set-up, so that the value is already in place when that runs.
    dedicated_ = false;
    BotWorldTest::SetUp();
    text_msg_ = E().messages.Number("TextMsg");
    // Registered only if the engine doesn't know the message yet. The binding is then given the
    // engine's own number, so that the message Commence sends is recognised by the dispatcher.
    if (text_msg_ < 0) text_msg_ = E().messages.Register("TextMsg", -1);
    MessageIds::instance().Register("TextMsg", text_msg_);
    Utility::ResetSentences();
    Utility::greeting_pending = false;
    // -1 means that no greeting is scheduled; any other value is the game time at which it is due.
    Utility::greeting_time = -1.0f;
  }
  void TearDown() override {
    MessageIds::instance().ForgetEngineIds();
    Utility::ResetSentences();
    Utility::greeting_pending = false;
    Utility::greeting_time = -1.0f;
    // The host is one of the test engine's edicts, so the pointer is dropped before the base class
    // tears its world down.
    game().host = nullptr;
    graph().author.assign("");
    graph().modifiedBy.assign("");
    BotWorldTest::TearDown();
  }
  // What the game's "#Game_Commencing" text message does when it reaches the dispatcher.
  void Commence() {
    // The calls follow the order of a real message: start, the arguments one by one, finish. The
    // handling of this text is what sets greeting_pending.
    MessageDispatch& d = MessageDispatch::instance();
    d.Start(kMsgAll, nullptr, text_msg_);
    d.Collect(4);
    d.CollectText("#Game_Commencing");
    d.Finish();
  }
  // The first call connects the host and later calls reuse the same edict, so a test can kill and
  // revive one player by calling this again.
  Edict* Host(bool alive) {
    Edict* host = game().host != nullptr ? game().host : E().ConnectHuman("Host", "loopback");
    game().host = host;
    host->v.health = alive ? 100.0f : 0.0f;
    host->v.deadflag = alive ? 0 : 2;
    return host;
  }
  int text_msg_ = -1;
};

TEST_F(Utilities, TheGreetingWaitsForTheLivingHostThenFollowsTheFreezeTime) {
  Edict* host = Host(false);
  graph().author.assign("Trevin team");
  Commence();
  ASSERT_TRUE(Utility::greeting_pending);
  // Taken after the game commenced, so the later checks count only what Greet itself sends.
  size_t mark = E().log.Mark();
  size_t messages = E().messages.Messages().size();
  for (int i = 0; i < 3; ++i) {
    Advance(10.0f);
    Utility::Greet();  // the host is dead: nothing is scheduled
  }
  EXPECT_EQ(Utility::greeting_time, -1.0f);
  Host(true);
  Utility::Greet();
  float start = E().globals()->time;
  EXPECT_FLOAT_EQ(Utility::greeting_time, start + 5.0f) << "mp_freezetime 3 + 2";
  Host(false);  // dying after the schedule changes nothing
  // 4.5 s into a wait of 5 s nothing may be sent yet. The further second brings it to 5.5 s, and
  // the next Greet fires.
  Advance(4.5f);
  Utility::Greet();
  EXPECT_EQ(E().log.Count("EngineServerCommand", mark), 0);
  Advance(1.0f);
  Utility::Greet();
  EXPECT_FALSE(Utility::greeting_pending);
  EXPECT_EQ(Utility::greeting_time, -1.0f);

  std::vector<std::string> commands = E().log.Args("EngineServerCommand", mark);
  ASSERT_EQ(commands.size(), 1u);
  // The sentence is picked at random, so the command is looked up among all the possible ones. The
  // outermost quotes come from the log, which quotes string arguments; the inner pair and the
  // newline belong to the command itself.
  std::set<std::string> speakable;
  for (const String& s : Utility::sentences()) speakable.insert("\"speak \"" + std::string(s.c_str()) + "\"\n\"");
  EXPECT_EQ(speakable.count(commands[0]), 1u) << commands[0];

  std::vector<Message> sent(E().messages.Messages().begin() + static_cast<long>(messages),
                            E().messages.Messages().end());
  // The text message comes first and the HUD text second, both sent to the host alone.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].type, text_msg_);
  EXPECT_EQ(sent[0].destination, 1);
  EXPECT_EQ(sent[0].target, host);
  EXPECT_EQ(sent[0].Int(0), 3);
  EXPECT_EQ(sent[0].Text(1).rfind("----- Trevin v4.8.1 {", 0), 0u) << sent[0].Text(1);
  EXPECT_EQ(sent[0].Text(1).substr(sent[0].Text(1).size() - 6), ")-----");
  HudTextEntity h;
  ASSERT_TRUE(DecodeHudText(sent[1], h));
  EXPECT_EQ(sent[1].target, host);
  EXPECT_EQ(h.channel, 1);
  EXPECT_EQ(h.x, -8192);
  EXPECT_EQ(h.fade_in, 2);
  EXPECT_EQ(h.fade_out, 512);
  EXPECT_EQ(h.hold, 1536);
  // The effect time is expected only with effect 2; for another effect the decoded field stays at
  // -1.
  EXPECT_EQ(h.effect_time, h.effect == 2 ? 64 : -1);

  // Once fired, nothing more until the game commences again.
  Host(true);
  Advance(20.0f);
  Utility::Greet();
  Advance(20.0f);
  Utility::Greet();
  EXPECT_EQ(E().log.Count("EngineServerCommand", mark), 1);
}

TEST_F(Utilities, BothLooksOfTheGreeting) {
  Host(true);
  game().flags.set(GameFlag::Legacy);  // the classic look a quarter of the time
  graph().author.assign("Bob");
  bool seen[2] = {false, false};
  // The look is drawn at random, so rounds repeat until both have been seen. With a chance of one
  // in four for the classic look, missing it 300 times running is practically impossible.
  for (int round = 0; round < 300 && !(seen[0] && seen[1]); ++round) {
    Commence();
    // The host is alive, so this call schedules the greeting 5 s ahead. After the 6 s below, the
    // second call sends it, adding exactly two messages with the HUD text last.
    Utility::Greet();
    Advance(6.0f);
    size_t before = E().messages.Messages().size();
    Utility::Greet();
    ASSERT_EQ(E().messages.Messages().size(), before + 2);
    HudTextEntity h;
    ASSERT_TRUE(DecodeHudText(E().messages.Messages().back(), h));
    EXPECT_TRUE(h.effect == 1 || h.effect == 2);
    // The vertical position tells the looks apart: 0 is the classic one. The bool then serves as
    // the index, so seen[1] stands for the classic look and seen[0] for the other.
    bool classic = h.y == 0;
    seen[classic] = true;
    if (classic) {
      EXPECT_EQ(std::vector<int>(h.color1, h.color1 + 4), (std::vector<int>{255, 0, 0, 0}));
      EXPECT_EQ(std::vector<int>(h.color2, h.color2 + 4), (std::vector<int>{255, 255, 255, 200}));
      EXPECT_EQ(h.text.find("Navigation Graph"), std::string::npos);
    } else {
      EXPECT_EQ(h.y, -8192);
      // The first three components are random within these ranges, so only their bounds can be
      // checked; the fourth is fixed.
      for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(h.color1[i] >= 33 && h.color1[i] <= 255);
        EXPECT_TRUE(h.color2[i] >= 230 && h.color2[i] <= 255);
      }
      EXPECT_EQ(h.color1[3], 0);
      EXPECT_EQ(h.color2[3], 200);
      EXPECT_EQ(h.text,
                "\nHello! You are playing with Trevin v4.8.1\nDevised by the Trevin developers\n\n"
                "Navigation Graph by: Bob");
    }
  }
  EXPECT_TRUE(seen[0] && seen[1]);
}

TEST_F(Utilities, GraphCredits) {
  // An official author hides the modifier, as the "Someone" row shows. The match is
  // case-sensitive: "trevin" is credited like any other name.
  struct Row {
    const char* author;
    const char* modifier;
    const char* credit;
  } rows[] = {
      {"Trevin", "", "Official Navigation Graph"},   {"Trevin team", "Someone", "Official Navigation Graph"},
      {"Bob", "", "Navigation Graph by: Bob"},       {"Bob", "Ann", "Navigation Graph by: Bob (Modified by: Ann)"},
      {"trevin", "", "Navigation Graph by: trevin"},
  };
  for (const Row& r : rows) {
    graph().author.assign(r.author);
    graph().modifiedBy.assign(r.modifier);
    EXPECT_STREQ(Utility::GraphCredit().c_str(), r.credit);
  }
}

TEST_F(Utilities, NoGreetingOnADedicatedServerOrWhenSwitchedOff) {
  Host(true);
  E().cvars.SetText(E().cvars.Find("tn_display_welcome_text"), "0");
  Commence();
  size_t mark = E().log.Mark();
  for (int i = 0; i < 3; ++i) {
    Utility::Greet();
    Advance(10.0f);
  }
  EXPECT_EQ(E().log.Count("EngineServerCommand", mark), 0);
  // Switching the text off holds the greeting back but doesn't discard it: it is still pending
  // after three calls over 30 s.
  EXPECT_TRUE(Utility::greeting_pending);
}

TEST_F(Utilities, SentencesFromTheGameDefinitionsAreCleanedOrKeepTheBuiltIns) {
  ASSERT_EQ(Utility::sentences().length(), 24u);
  EXPECT_STREQ(Utility::sentences()[0].c_str(), "hello user,communication is acquired");
  EXPECT_STREQ(Utility::sentences()[23].c_str(), "hostile resistance detected");
  // The document is destroyed when the lambda returns, yet the sentences are read afterwards, so
  // LoadSentences must keep copies and no reference to the nodes. A text without the section
  // passes null.
  auto load = [](const char* text) {
    tstd::ConfDocument doc;
    ASSERT_TRUE(doc.load(text, "gamedef.cfg")) << doc.error().c_str();
    const tstd::ConfNode* s = doc.root().child("Sentences");
    Utility::LoadSentences(s != nullptr ? &s->children : nullptr);
  };
  Utility::LoadSentences(nullptr);
  load("Sentences {\n}\n");
  // An empty value is unusable, and a nested section is not searched for sentences.
  load("Sentences {\n  a = \"\"\n  Nested {\n    b = \"hello\"\n  }\n}\n");
  EXPECT_EQ(Utility::sentences().length(), 24u) << "nothing usable keeps the built-ins";
  // Cleaning strips quotes and semicolons, so the third entry becomes empty and is dropped: three
  // entries leave two sentences.
  load("Sentences {\n  one = \"hello there\"\n  two = \"bye\\\"; quit\"\n  three = \";\"\n}\n");
  ASSERT_EQ(Utility::sentences().length(), 2u);
  EXPECT_STREQ(Utility::sentences()[0].c_str(), "hello there");
  EXPECT_STREQ(Utility::sentences()[1].c_str(), "bye quit") << "a sentence can never end the speak command";
  // Quotes, semicolons and control characters, 0x7F included, are removed, while bytes from 0x80
  // up stay, so UTF-8 text survives. The literal is split after \x01 because the following f would
  // otherwise be read as another hex digit. The length of 15 counts bytes.
  EXPECT_STREQ(Utility::CleanSentence(tstd::StringRef("a\"b;c\rd\ne\x01"
                                                      "f\x7Fg\xC3\xA9",
                                                      15))
                   .c_str(),
               "abcdefg\xC3\xA9");
}

TEST_F(Utilities, ChatterLengthsComeFromTheChatterFolder) {
  // The process id keeps test processes running at the same time out of each other's folder.
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("trevin_wave_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::vector<uint8_t> bytes = Wave({Fmt(1, 22050, 16), Data(66150)});
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is read below.
  std::ofstream((dir / "affirm.wav").string(), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  E().cvars.SetText(E().cvars.Find("tn_chatter_path"), dir.string().c_str());
  tstd::MemFileLoader& loader = tstd::MemFileLoader::instance();
  // The loader is shared by the whole process, so its two functions are saved here and put back
  // below. The checks in between are EXPECTs: a failing ASSERT would return early and leave the
  // replacements in place.
  auto saved_load = loader.load;
  auto saved_release = loader.release;
  // Static, so that the lambda can count without a capture. It is set to 0 separately because a
  // static keeps its value if the test is repeated in one process.
  static int released = 0;
  released = 0;
  loader.load = &tstd::MemFileLoader::load_from_disk;
  loader.release = [](uint8_t* data) {
    ++released;
    tstd::MemFileLoader::release_from_disk(data);
  };
  // 66150 bytes at 44100 bytes a second make 1.5 s, and the loaded buffer must be released exactly
  // once.
  EXPECT_FLOAT_EQ(Utility::GetWaveLength("affirm"), 1.5f);
  EXPECT_EQ(released, 1);
  EXPECT_EQ(Utility::GetWaveLength("missing"), 0.0f);
  loader.load = saved_load;
  loader.release = saved_release;
  std::filesystem::remove_all(dir);
}

TEST_F(Utilities, TheRestrictionHelpByteForByte) {
  config().weapons.clear();
  WeaponInfo a;
  a.alias = "ak47";
  a.display_name = "AK-47";
  WeaponInfo no_alias;
  no_alias.display_name = "Knife";
  WeaponInfo no_name;
  no_name.alias = "shield";
  WeaponInfo b;
  b.alias = "awp";
  b.display_name = "AWP Magnum Sniper";
  // Iterating over pointers lets each entry be moved into the table; a list of the objects
  // themselves would hold const copies. The two incomplete entries sit among the good ones to show
  // that a weapon lacking an alias or a display name is left out. The items from "flash" on are
  // not in this table, yet still end the list.
  for (WeaponInfo* w : {&a, &no_alias, &no_name, &b}) config().weapons.push(std::move(*w));
  Utility::SetRestrictedWeaponsHelp();
  EXPECT_STREQ(ConVarRegistry::instance().FindRecord("tn_restricted_weapons")->help.c_str(),
               "Specifies a semicolon separated list of weapons that are not allowed to be bought/picked up.\n"
               "The list of weapons for Dunmark 1.6:\n"
               "ak47 - AK-47\n"
               "awp - AWP Magnum Sniper\n"
               "flash - Concussion Grenade\n"
               "hegren - High-Explosive Grenade\n"
               "sgren - Smoke Grenade\n"
               "vest - Kevlar Vest\n"
               "vesthelm - Kevlar Vest and Helmet\n"
               "defuser - Defuser Kit\n");
}

TEST_F(Utilities, CanSeePointTracesFromTheEyesThroughTheWorld) {
  Edict* human = E().ConnectHuman("Looker", "10.0.0.1");
  human->v.view_ofs[2] = 17.0f;
  E().world.Add(Box{{100, -50, -50}, {120, 50, 50}});
  // The eyes are at (0, 0, 17) and the box spans x 100 to 120 with z up to 50. The first point
  // lies in front of it. The line to (200, 0, 0) meets it at z 8.5 and is blocked, while the line
  // to (200, 0, 120) is already at z 68.5 there and passes above.
  EXPECT_TRUE(game().CanSeePoint(human, tstd::Vec3D(90, 0, 0)));
  EXPECT_FALSE(game().CanSeePoint(human, tstd::Vec3D(200, 0, 0)));
  EXPECT_TRUE(game().CanSeePoint(human, tstd::Vec3D(200, 0, 120)));
  EXPECT_FALSE(game().CanSeePoint(nullptr, tstd::Vec3D(0, 0, 0)));
  EXPECT_FALSE(game().CanSeePoint(game().world, tstd::Vec3D(0, 0, 0)));
  std::vector<std::string> traces = E().log.Args("TraceLine");
  ASSERT_FALSE(traces.empty());
  EXPECT_EQ(traces[0].substr(0, traces[0].find(')') + 1), "\"(0 0 17)");
  // Through glass and ignoring monsters: the engine's ignore-monsters 1 with its ignore-glass bit 0x100.
  EXPECT_NE(traces[0].find(", 257, "), std::string::npos) << traces[0];
}

TEST_F(Utilities, TheNearestClientIsAnAcceptedBotWithin4096Units) {
  Edict* human = E().ConnectHuman("Seeker", "10.0.0.1");
  Bot* near_bot = AddBot("Near", 0);
  Bot* far_bot = AddBot("Far", 1);
  Bot* very_far = AddBot("VeryFar", 0);
  Edict* close_human = E().ConnectHuman("CloseHuman", "10.0.0.2");
  // Brings the newly connected players into the client table, whose entries the loop below marks
  // as alive.
  ClientTable::instance().Refresh();
  SetTeam(human, 0);
  SetTeam(near_bot->entity, 0);
  SetTeam(far_bot->entity, 1);
  SetTeam(very_far->entity, 0);
  auto place = [](Edict* e, float x) {
    e->v.origin[0] = x;
    e->v.origin[1] = e->v.origin[2] = 0.0f;
  };
  // Despite its name far_bot, at 200, is nearer than near_bot, at 300, but only near_bot shares
  // the seeker's team. Each filter below is proved by the answer changing from one to the other.
  place(human, 0);
  place(close_human, 10);
  place(near_bot->entity, 300);
  place(far_bot->entity, 200);
  place(very_far->entity, 5000);
  for (int i = 1; i < ClientTable::kSlots; ++i) {
    ClientEntry& c = ClientTable::instance().entry(i);
    if (c.entity != nullptr) c.flags |= kClientAlive;
  }
  NearestClientQuery q;
  q.entity = human;
  q.radius = 1e6f;
  EXPECT_EQ(game().FindNearestClient(q), far_bot->entity) << "never the closer human";
  q.same_team = true;
  EXPECT_EQ(game().FindNearestClient(q), near_bot->entity);
  // near_bot stands at exactly 300 and the team filter is still on, so nobody is left.
  q.radius = 300.0f;
  EXPECT_EQ(game().FindNearestClient(q), nullptr) << "strictly within the radius";
  q.same_team = false;
  // Both bots are just past the cap while the radius is far larger, so only the fixed limit can
  // rule them out.
  place(far_bot->entity, 4100);
  place(near_bot->entity, 4097);
  q.radius = 1e6f;
  EXPECT_EQ(game().FindNearestClient(q), nullptr) << "never beyond 4096 units";
  place(near_bot->entity, 300);
  place(far_bot->entity, 200);
  q.alive_only = true;
  ClientTable::instance().find(far_bot->entity)->flags &= ~kClientAlive;
  EXPECT_EQ(game().FindNearestClient(q), near_bot->entity);
  // Each filter is switched off before the next is tried, but far_bot stays marked as not alive
  // and undrawn. The last search can find it only because both of those filters are off again.
  q.alive_only = false;
  q.skip_undrawn = true;
  far_bot->entity->v.effects |= kEffectNoDraw;
  EXPECT_EQ(game().FindNearestClient(q), near_bot->entity);
  q.skip_undrawn = false;
  q.skip_weapon_bits = true;
  // Bit 2 makes the filter skip the bot and bit 3 does not, so the filter tests particular bits,
  // not whether any weapon is carried.
  far_bot->entity->v.weapons = 1 << 2;
  EXPECT_EQ(game().FindNearestClient(q), near_bot->entity);
  far_bot->entity->v.weapons = 1 << 3;
  EXPECT_EQ(game().FindNearestClient(q), far_bot->entity);
  q.entity = nullptr;
  EXPECT_EQ(game().FindNearestClient(q), nullptr);
}

TEST_F(Utilities, TheSpawnPointCallableSetsEveryModelAndGoesOn) {
  auto callable = Utility::SpawnPointModel("models/player/vip/vip.mdl");
  Edict* a = Make("info_player_start");
  Edict* b = Make("info_vip_start");
  size_t mark = E().log.Mark();
  // Continue keeps an entity search going; stopping at the first match would leave the other spawn
  // points without the model.
  EXPECT_EQ(callable(a), EntitySearchResult::Continue);
  EXPECT_EQ(callable(b), EntitySearchResult::Continue);
  std::vector<std::string> set = E().log.Args("SetModel", mark);
  ASSERT_EQ(set.size(), 2u);
  EXPECT_NE(set[0].find("models/player/vip/vip.mdl"), std::string::npos) << set[0];
}

}  // namespace
}  // namespace bot::test
