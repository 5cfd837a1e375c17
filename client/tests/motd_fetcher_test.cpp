// The message-of-the-day download table against the test engine's scripted HTTP service.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extensions/motd_fetcher.h"
#include "tests/ext_fixture.h"
#include "tests/testengine/frame_driver.h"

namespace {

// Exercises the process-wide download table by requesting addresses, then either running engine
// frames so that scripted answers arrive or completing an id by hand, and reading back status,
// counters and the engine log. Because that state outlives a test object, it is reset both before
// and after each test. Begin has to run before the first request, since it decides which engine
// functions exist and starts the client. A scripted answer is set up before its address is
// requested.
class MotdFetcherTest : public CExtTest {
 protected:
  void SetUp() override {
    CExtTest::SetUp();
    MotdFetcher::ResetProcessState();
  }
  void TearDown() override { MotdFetcher::ResetProcessState(); }
  void Begin(std::vector<std::string> withdraw = {}) {
    // Withdraw takes functions away from what OfferAll put there, so the order matters. With
    // ORZA_DPrintf gone, the last test looks for the fetcher's reports in conPrintf.
    engine.ext.OfferAll();
    engine.ext.Withdraw({"ORZA_DPrintf"});
    if (!withdraw.empty()) engine.ext.Withdraw(withdraw);
    engine.cvars.Set("orza_debug", "1");
    Start(/*mobile=*/true);
  }
  // Frames as the engine runs them: downloads answer before the HUD is drawn.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) driver.Frame({});
  }
  std::vector<CHttpRequest>& Requests() { return engine.http.requests; }
  // 0 stands for no request yet; it can't be mistaken for a real id because the first one is 1.
  int LastId() { return Requests().empty() ? 0 : Requests().back().id; }

  CFrameDriver driver{engine, {nullptr, nullptr, nullptr, HUD_Redraw}};
};

TEST_F(MotdFetcherTest, OneDownloadPerAddressAndItsBytesOnceDelivered) {
  Begin();
  engine.http.Script("http://a/", CHttpAnswer::Text("page", 2));
  MotdFetcher::Request("http://a/");
  MotdFetcher::Request("http://a/");
  ASSERT_EQ(Requests().size(), 1u);
  EXPECT_EQ(Requests()[0].address, "http://a/");
  EXPECT_EQ(Requests()[0].id, 1);
  EXPECT_EQ(MotdFetcher::Status("http://a/"), MotdFetchState::Pending) << "nothing arrives inside the request";
  EXPECT_EQ(MotdFetcher::Status("http://b/"), MotdFetchState::Absent);
  // The only entry is unfinished, so 0 of 1 is 0 percent.
  EXPECT_EQ(MotdFetcher::Progress(), 0);
  Frames(1);
  EXPECT_EQ(MotdFetcher::Status("http://a/"), MotdFetchState::Pending) << "scripted for the second frame";
  Frames(1);
  std::vector<uint8_t> bytes;
  EXPECT_EQ(MotdFetcher::Status("http://a/", &bytes), MotdFetchState::Done);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "page");
  EXPECT_EQ(MotdFetcher::CompletionCount(), 1u);
  MotdFetcher::Request("http://a/");
  EXPECT_EQ(Requests().size(), 1u) << "a finished address is not fetched again";

  // Three entries, one of which never answers: 66.
  engine.http.Script("http://b/", CHttpAnswer::Never());
  engine.http.Script("http://c/", CHttpAnswer::Failure());
  MotdFetcher::Request("http://b/");
  MotdFetcher::Request("http://c/");
  Frames(3);
  EXPECT_EQ(MotdFetcher::Status("http://c/"), MotdFetchState::Failed);
  EXPECT_EQ(MotdFetcher::Status("http://b/"), MotdFetchState::Pending);
  // The done and the failed entry both count as finished: 2 * 100 / 3 is 66, rounded down.
  EXPECT_EQ(MotdFetcher::Progress(), 66);
  EXPECT_EQ(MotdFetcher::PendingCount(), 1u);
}

TEST_F(MotdFetcherTest, SizesAndTheStoreLimit) {
  Begin();
  // Exactly the largest accepted body. The string keeps a terminator behind its bytes, so even the
  // 4194305 bytes claimed by one case below lie in readable memory.
  const std::string big(MotdFetcher::kMaxDownload, 'b');
  // Odd completions the engine might make, each completed by hand with the id it was given.
  const struct {
    int success;
    const void* data;
    long size;
    MotdFetchState state;
  } cases[] = {
      {1, "x", 0, MotdFetchState::Failed},   {1, big.data(), 4194305, MotdFetchState::Failed},
      {1, "x", -5, MotdFetchState::Failed},  {1, nullptr, 10, MotdFetchState::Failed},
      {0, "abc", 3, MotdFetchState::Failed}, {1, big.data(), 4194304, MotdFetchState::Done},
  };
  int n = 0;
  // Only the last case is stored, so the loop leaves exactly 4194304 bytes behind for the store
  // limit checked afterwards.
  for (const auto& c : cases) {
    SCOPED_TRACE(n);
    // A finished address is not fetched again, so each case needs an address of its own.
    const std::string address = "http://s/" + std::to_string(n++);
    const size_t before = Requests().size();
    MotdFetcher::Request(address);
    ASSERT_EQ(Requests().size(), before + 1);
    const uint32_t completions = MotdFetcher::CompletionCount();
    engine.http.Complete(LastId(), c.success, c.data, static_cast<int>(c.size));
    EXPECT_EQ(MotdFetcher::Status(address), c.state);
    // A failed completion raises the counter just as a successful one does.
    EXPECT_EQ(MotdFetcher::CompletionCount(), completions + 1);
  }
  // Two downloads run while 4 MiB are stored: the first fills the store to 8 MiB, the second no longer fits.
  engine.http.Script("http://s/x", CHttpAnswer::Text(big, 1));
  engine.http.Script("http://s/y", CHttpAnswer::Text("y", 2));
  MotdFetcher::Request("http://s/x");
  MotdFetcher::Request("http://s/y");
  Frames(1);
  // Taken after x has completed in the first frame, so the difference seen below belongs to y
  // alone.
  const uint32_t completions = MotdFetcher::CompletionCount();
  Frames(1);
  EXPECT_EQ(MotdFetcher::Status("http://s/x"), MotdFetchState::Done);
  EXPECT_EQ(MotdFetcher::Status("http://s/y"), MotdFetchState::Failed);
  EXPECT_EQ(MotdFetcher::CompletionCount(), completions + 1);
  // 4194304 from the table of cases plus 4194304 from x; the rejected y adds nothing.
  EXPECT_EQ(MotdFetcher::StoredBytes(), 8388608u);
  const size_t before = Requests().size();
  // A full store fails the address at once, without asking the engine.
  MotdFetcher::Request("http://s/more");
  EXPECT_EQ(Requests().size(), before) << "the store is full";
  EXPECT_EQ(MotdFetcher::Status("http://s/more"), MotdFetchState::Failed);
}

TEST_F(MotdFetcherTest, AnEmptySuccessfulBodyFails) {
  Begin();
  engine.http.Script("http://e/", CHttpAnswer::Text(""));
  MotdFetcher::Request("http://e/");
  Frames(1);
  EXPECT_EQ(MotdFetcher::Status("http://e/"), MotdFetchState::Failed);
  // The engine did deliver the answer, so the failure is the fetcher's own verdict on a body of no
  // bytes.
  EXPECT_EQ(engine.http.deliveries, 1);
}

TEST_F(MotdFetcherTest, AddressLimitCancelAndStaleCompletions) {
  Begin();
  // The page's own resets during start-up cancel too.
  const uint32_t g0 = MotdFetcher::CancelGeneration();
  // Fills the address table to its limit; the next address fails without a request reaching the
  // engine.
  for (int i = 0; i < 128; ++i) MotdFetcher::Request("http://n/" + std::to_string(i));
  EXPECT_EQ(Requests().size(), 128u);
  MotdFetcher::Request("http://n/128");
  EXPECT_EQ(Requests().size(), 128u);
  EXPECT_EQ(MotdFetcher::Status("http://n/128"), MotdFetchState::Failed);

  size_t mark = engine.log.Mark();
  MotdFetcher::CancelAll();
  // One engine call ends all 128 downloads, rather than one call for each id.
  EXPECT_EQ(engine.log.Count("HTTP_CancelMemoryRequests", mark), 1);
  EXPECT_EQ(engine.http.Running(), 0u) << "every download of the fetcher's completion is cancelled";
  EXPECT_EQ(MotdFetcher::CancelGeneration(), g0 + 1);
  // After a cancel no entries remain, and an empty table reads as complete, not as 0 percent.
  EXPECT_EQ(MotdFetcher::Progress(), 100);
  // An engine that answers a cancelled id anyway.
  engine.http.Complete(5, "stale");
  EXPECT_EQ(MotdFetcher::CompletionCount(), 0u) << "a dropped id changes nothing";
  EXPECT_EQ(MotdFetcher::Status("http://n/4"), MotdFetchState::Absent);

  engine.http.Script("http://n/128", CHttpAnswer::Text("late", 1));
  MotdFetcher::Request("http://n/128");
  // The cancel also forgot the earlier failure of this address, so it may be requested again: 128
  // + 1 requests.
  ASSERT_EQ(Requests().size(), 129u);
  EXPECT_EQ(LastId(), 129) << "ids are never reused";
  MotdFetcher::CancelAll();
  // The answer was due in the first frame; the second gives it ample time to show up if the cancel
  // had missed it.
  Frames(2);
  EXPECT_EQ(engine.http.deliveries, 0) << "a cancelled download is never delivered";
  EXPECT_EQ(MotdFetcher::Status("http://n/128"), MotdFetchState::Absent);
  mark = engine.log.Mark();
  MotdFetcher::CancelAll();
  EXPECT_EQ(engine.log.Count("HTTP_CancelMemoryRequests", mark), 0) << "nothing running";

  // A refused start fails the address.
  engine.http.startResult = 0;
  MotdFetcher::Request("http://refused/");
  EXPECT_EQ(MotdFetcher::Status("http://refused/"), MotdFetchState::Failed);
  EXPECT_EQ(MotdFetcher::PendingCount(), 0u);

  // Starts are accepted again, so the failure that follows comes from Shutdown and not from a
  // refused start.
  engine.http.startResult = 1;
  MotdFetcher::Shutdown();
  const size_t before = Requests().size();
  MotdFetcher::Request("http://after/");
  EXPECT_EQ(Requests().size(), before);
  EXPECT_EQ(MotdFetcher::Status("http://after/"), MotdFetchState::Failed);
  // Three CancelAll calls, the one with nothing running among them, and Shutdown make 4.
  EXPECT_EQ(MotdFetcher::CancelGeneration(), g0 + 4);
}

TEST_F(MotdFetcherTest, AStaleIdAfterANewRequestLeavesTheNewOneRunning) {
  Begin();
  MotdFetcher::Request("http://a/");
  const int old = LastId();
  MotdFetcher::CancelAll();
  MotdFetcher::Request("http://a/");
  // The same address now has two ids. Completions have to be matched by id, or the old body would
  // end up as the new download's result.
  engine.http.Complete(old, "old body");
  EXPECT_EQ(MotdFetcher::Status("http://a/"), MotdFetchState::Pending);
  EXPECT_EQ(MotdFetcher::CompletionCount(), 0u);
  engine.http.Complete(LastId(), "new body");
  std::vector<uint8_t> bytes;
  EXPECT_EQ(MotdFetcher::Status("http://a/", &bytes), MotdFetchState::Done);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "new body");
}

TEST_F(MotdFetcherTest, MissingEngineFunctionsAreReportedOnce) {
  const struct {
    std::vector<std::string> withdraw;
    const char* line;
  } cases[] = {
      {{"HTTP_GetToMemory", "HTTP_CancelMemoryRequests"},
       "^3[^5orza^3]^7 ^5MOTD ^8| ^3no HTTP client in the engine^8: web pages and pictures of MOTDs are not "
       "downloaded^7\n"},
      {{"HTTP_CancelMemoryRequests"},
       "^3[^5orza^3]^7 ^5MOTD ^8| ^3the engine can't cancel HTTP requests^8: MOTD downloads are disabled^7\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Each case starts from a fresh engine and fetcher; otherwise the report already made in the
    // first case would keep the second one silent.
    CExtTest::SetUp();
    MotdFetcher::ResetProcessState();
    Begin(c.withdraw);
    // Marked after start-up, so the report found below was made by the first request and not by
    // Begin.
    size_t mark = engine.log.Mark();
    MotdFetcher::Request("http://a/");
    MotdFetcher::Request("http://b/");
    // In the second case HTTP_GetToMemory is there, yet it stays unused because a download that
    // can't be cancelled is not started.
    EXPECT_EQ(engine.log.Count("HTTP_GetToMemory", mark), 0);
    EXPECT_EQ(MotdFetcher::Status("http://b/"), MotdFetchState::Failed);
    EXPECT_EQ(engine.log.Args("conPrintf", mark), std::vector<std::string>{Fmt(c.line)});
  }
}

}  // namespace
