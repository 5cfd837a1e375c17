// A text graph import with bots in the game: every bot is kicked before the graph is replaced.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "graph/graph.h"
#include "support/file.h"
#include "tests/bot_world_fixture.h"
#include "tests/testengine/level_driver.h"

namespace bot::test {
namespace {

// Replaces the process-wide memory-file loader with one that serves a text from memory, joins two
// bots, imports that text and runs a frame before counting the kick commands and checking the new
// graph. The loader is a singleton, so the fixture saves its two functions in SetUp and puts them
// back in TearDown.
std::string g_text;  // what the memory-file loader serves

class ImportWithBots : public BotWorldTest {
 protected:
  void SetUp() override {
    BotWorldTest::SetUp();
    tstd::MemFileLoader& loader = tstd::MemFileLoader::instance();
    kept_load_ = loader.load;
    kept_release_ = loader.release;
    loader.load = [](const char*, int32_t* length) -> uint8_t* {
      *length = static_cast<int32_t>(g_text.size());
      // Taken with malloc because the release function below uses free. The extra byte keeps the
      // requested size above zero when the text is empty.
      auto* copy = static_cast<uint8_t*>(std::malloc(g_text.size() + 1));
      std::memcpy(copy, g_text.data(), g_text.size());
      return copy;
    };
    loader.release = [](uint8_t* data) { std::free(data); };
  }
  void TearDown() override {
    tstd::MemFileLoader::instance().load = kept_load_;
    tstd::MemFileLoader::instance().release = kept_release_;
    BotWorldTest::TearDown();
  }
  tstd::Lambda<uint8_t*(const char*, int32_t*)> kept_load_;
  tstd::Lambda<void(uint8_t*)> kept_release_;
};

TEST_F(ImportWithBots, EveryBotIsKickedFirst) {
  ASSERT_NE(AddBot("Alpha"), nullptr);
  ASSERT_NE(AddBot("Bravo"), nullptr);
  g_text =
      "Meta {\n  nodes = 2\n}\nNodes {\n  0 {\n    origin = \"0 0 0\"\n    links = 1\n  }\n"
      "  1 {\n    origin = \"64 0 0\"\n    links = 0\n  }\n}\n";
  ASSERT_TRUE(graph().ImportText("any.graph.txt"));
  LevelDriver(E()).Frames(1);
  int kicks = 0;
  // rfind with position 0 matches only at the start of a command, so a "kick " further inside one
  // adds nothing.
  for (const std::string& c : E().commands.executed) kicks += c.rfind("kick ", 0) == 0;
  EXPECT_EQ(kicks, 2);
  EXPECT_EQ(graph().node_count(), 2);
  EXPECT_TRUE(graph().changed);
}

}  // namespace
}  // namespace bot::test
