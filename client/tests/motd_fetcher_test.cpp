// The message-of-the-day download table against the test engine's HTTP functions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extensions/motd_fetcher.h"
#include "tests/ext_fixture.h"

namespace {

class MotdFetcherTest : public CExtTest {
 protected:
  void SetUp() override {
    CExtTest::SetUp();
    MotdFetcher::ResetProcessState();
  }
  void TearDown() override { MotdFetcher::ResetProcessState(); }
  void Begin(std::vector<std::string> withdraw = {}) {
    engine.ext.OfferAll();
    engine.ext.Withdraw({"ORZA_DPrintf"});
    if (!withdraw.empty()) engine.ext.Withdraw(withdraw);
    engine.cvars.Set("orza_debug", "1");
    Start(/*mobile=*/true);
  }
  // The request id of each download the engine was asked for since the mark.
  std::vector<std::string> Requests(size_t mark) { return engine.log.Args("HTTP_GetToMemory", mark); }
  static int IdOf(const std::string& args) { return std::stoi(args.substr(args.rfind(", ") + 2)); }
  static void Complete(int id, const std::string& bytes, int success = 1) {
    MotdFetcher::OnComplete(nullptr, success, bytes.data(), static_cast<int>(bytes.size()), id);
  }
};

TEST_F(MotdFetcherTest, OneDownloadPerAddressAndItsBytesOnceDone) {
  Begin();
  size_t mark = engine.log.Mark();
  MotdFetcher::Request("http://a/");
  MotdFetcher::Request("http://a/");
  std::vector<std::string> requests = Requests(mark);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].substr(0, 11), "\"http://a/\"");
  EXPECT_EQ(IdOf(requests[0]), 1);
  EXPECT_EQ(MotdFetcher::Status("http://a/"), MotdFetchState::Pending);
  EXPECT_EQ(MotdFetcher::Status("http://b/"), MotdFetchState::Absent);
  EXPECT_EQ(MotdFetcher::Progress(), 0);
  Complete(1, "page");
  std::vector<uint8_t> bytes;
  EXPECT_EQ(MotdFetcher::Status("http://a/", &bytes), MotdFetchState::Done);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "page");
  EXPECT_EQ(MotdFetcher::CompletionCount(), 1u);
  MotdFetcher::Request("http://a/");
  EXPECT_EQ(Requests(mark).size(), 1u) << "a finished address is not fetched again";

  // Three entries, one pending: 66.
  MotdFetcher::Request("http://b/");
  MotdFetcher::Request("http://c/");
  Complete(3, "", 0);
  EXPECT_EQ(MotdFetcher::Status("http://c/"), MotdFetchState::Failed);
  EXPECT_EQ(MotdFetcher::Progress(), 66);
  EXPECT_EQ(MotdFetcher::PendingCount(), 1u);
}

TEST_F(MotdFetcherTest, SizesAndTheStoreLimit) {
  Begin();
  const std::string big(MotdFetcher::kMaxDownload, 'b');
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
  for (const auto& c : cases) {
    SCOPED_TRACE(n);
    const std::string address = "http://s/" + std::to_string(n++);
    size_t mark = engine.log.Mark();
    MotdFetcher::Request(address);
    ASSERT_EQ(Requests(mark).size(), 1u);
    const uint32_t before = MotdFetcher::CompletionCount();
    MotdFetcher::OnComplete(nullptr, c.success, c.data, static_cast<int>(c.size), IdOf(Requests(mark)[0]));
    EXPECT_EQ(MotdFetcher::Status(address), c.state);
    EXPECT_EQ(MotdFetcher::CompletionCount(), before + 1);
  }
  // Two downloads run while 4 MiB are stored: the first fills the store to 8 MiB, the second no longer fits.
  size_t mark = engine.log.Mark();
  MotdFetcher::Request("http://s/x");
  MotdFetcher::Request("http://s/y");
  ASSERT_EQ(Requests(mark).size(), 2u);
  Complete(IdOf(Requests(mark)[0]), big);
  const uint32_t before = MotdFetcher::CompletionCount();
  Complete(IdOf(Requests(mark)[1]), "y");
  EXPECT_EQ(MotdFetcher::Status("http://s/x"), MotdFetchState::Done);
  EXPECT_EQ(MotdFetcher::Status("http://s/y"), MotdFetchState::Failed);
  EXPECT_EQ(MotdFetcher::CompletionCount(), before + 1);
  EXPECT_EQ(MotdFetcher::StoredBytes(), 8388608u);
  mark = engine.log.Mark();
  MotdFetcher::Request("http://s/more");
  EXPECT_TRUE(Requests(mark).empty()) << "the store is full";
  EXPECT_EQ(MotdFetcher::Status("http://s/more"), MotdFetchState::Failed);
}

TEST_F(MotdFetcherTest, AddressLimitCancelAndStaleCompletions) {
  Begin();
  size_t mark = engine.log.Mark();
  for (int i = 0; i < 128; ++i) MotdFetcher::Request("http://n/" + std::to_string(i));
  EXPECT_EQ(Requests(mark).size(), 128u);
  MotdFetcher::Request("http://n/128");
  EXPECT_EQ(Requests(mark).size(), 128u);
  EXPECT_EQ(MotdFetcher::Status("http://n/128"), MotdFetchState::Failed);

  mark = engine.log.Mark();
  MotdFetcher::CancelAll();
  EXPECT_EQ(engine.log.Count("HTTP_CancelMemoryRequests", mark), 1);
  EXPECT_EQ(MotdFetcher::CancelGeneration(), 1u);
  EXPECT_EQ(MotdFetcher::Progress(), 100);
  Complete(5, "stale");
  EXPECT_EQ(MotdFetcher::CompletionCount(), 0u) << "a dropped id changes nothing";
  EXPECT_EQ(MotdFetcher::Status("http://n/4"), MotdFetchState::Absent);

  mark = engine.log.Mark();
  MotdFetcher::Request("http://n/128");
  ASSERT_EQ(Requests(mark).size(), 1u);
  EXPECT_EQ(IdOf(Requests(mark)[0]), 129) << "ids are never reused";
  MotdFetcher::CancelAll();
  mark = engine.log.Mark();
  MotdFetcher::CancelAll();
  EXPECT_EQ(engine.log.Count("HTTP_CancelMemoryRequests", mark), 0) << "nothing running";

  // A refused start fails the address.
  engine.ext.httpStarted = 0;
  MotdFetcher::Request("http://refused/");
  EXPECT_EQ(MotdFetcher::Status("http://refused/"), MotdFetchState::Failed);
  EXPECT_EQ(MotdFetcher::PendingCount(), 0u);

  engine.ext.httpStarted = 1;
  MotdFetcher::Shutdown();
  mark = engine.log.Mark();
  MotdFetcher::Request("http://after/");
  EXPECT_TRUE(Requests(mark).empty());
  EXPECT_EQ(MotdFetcher::Status("http://after/"), MotdFetchState::Failed);
  EXPECT_EQ(MotdFetcher::CancelGeneration(), 4u);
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
    CExtTest::SetUp();
    MotdFetcher::ResetProcessState();
    Begin(c.withdraw);
    size_t mark = engine.log.Mark();
    MotdFetcher::Request("http://a/");
    MotdFetcher::Request("http://b/");
    EXPECT_EQ(engine.log.Count("HTTP_GetToMemory", mark), 0);
    EXPECT_EQ(MotdFetcher::Status("http://b/"), MotdFetchState::Failed);
    EXPECT_EQ(engine.log.Args("conPrintf", mark), std::vector<std::string>{Fmt(c.line)});
  }
}

}  // namespace
