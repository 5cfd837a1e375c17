// Streamer mode's name replacement allocates nothing, refresh and collection included.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "extensions/streamer.h"
#include "tests/boxworld/alloc_counter.h"
#include "tests/streamer_world.h"

// Runs one name replacement over a text that fills the 2048-byte buffer, first to show that the
// text really changes, then again with the allocation counter read just before and just after the
// call.
TEST(StreamerNoAllocation, ReplacingNamesInTwoKibibytesWithAFullServer) {
  CTestEngine& engine = TestEngine();
  const std::string text = BuildStreamerWorld(engine);
  std::vector<char> buffer(2048);
  std::memcpy(buffer.data(), text.c_str(), text.size() + 1);
  Streamer_ReplaceNames(buffer.data(), buffer.size());
  EXPECT_NE(std::string(buffer.data()), text);
  EXPECT_NE(std::string(buffer.data()).find("Player 14"), std::string::npos);
  EXPECT_EQ(std::string(buffer.data()).find("old14"), std::string::npos) << "earlier names are hidden too";

  engine.log.enabled = false;  // the test engine's call log allocates
  // The first call rewrote the buffer in place, so the original text goes back in; otherwise the
  // measured call would not repeat the same work.
  std::memcpy(buffer.data(), text.c_str(), text.size() + 1);
  const size_t before = AllocationCount();
  Streamer_ReplaceNames(buffer.data(), buffer.size());
  const size_t after = AllocationCount();
  engine.log.enabled = true;
  EXPECT_EQ(after - before, 0u);
}
