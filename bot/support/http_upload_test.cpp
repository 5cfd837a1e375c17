// Uploads against the loopback peer, byte for byte, and the connectivity check
// that gates every transfer.
#include <netdb.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "support/http_peer_fixture.h"
#include "support/logger.h"
#include "support/net_platform.h"
#include "support/platform.h"
#include "support/random.h"
#include "support/socket.h"

namespace tstd {
namespace {

using namespace std::chrono_literals;
using testing::read_file;
using testing::wait_until;
using testing::write_file;

// Rebuilds the request an upload must produce and compares it with the raw bytes the peer
// received. This works because the boundary, the only random part, follows from the seed.
class Upload : public testing::HttpPeerTest {
 protected:
  // The boundary the next upload draws, from a copy of the seeded generator.
  std::string seed_boundary(uint64_t seed) {
    // The shared generator is seeded but not drawn from here, so the next upload gets the same
    // first four digits as the copy. Call this directly before each upload: any draw in between
    // would shift the boundary.
    RandomInstance().seed(seed);
    Random copy(0, 0, 0, 0);
    copy.seed(seed);
    std::string b = "---tstd_upload_boundary_";
    for (int i = 0; i < 4; ++i) b += std::to_string(copy.get_int(0, 9));
    return b;
  }

  // Header order and spelling are part of the comparison, so a change to the request writer must
  // be repeated here. The slash is added because the parsed path comes without one, and the length
  // counts opening, body and closing but no headers.
  std::string expected_request(const String& url, const std::string& boundary, const std::string& name,
                               const std::string& body, const std::string& host) {
    std::string opening = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + name +
                          "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
    std::string closing = "\r\n--" + boundary + "--\r\n\r\n";
    Url u = Url::parse(url);
    return "POST /" + std::string(u.path.c_str()) + " HTTP/1.1\r\nHost: " + host +
           "\r\nUser-Agent: tstd\r\nAccept: */*\r\nConnection: close\r\nContent-Length: " +
           std::to_string(opening.size() + closing.size() + body.size()) +
           "\r\nContent-Type: multipart/form-data; boundary=" + boundary + "\r\n\r\n" + opening + body + closing;
  }

  std::string plain_host() const { return "127.0.0.1:" + std::to_string(peer_->http_port()); }
};

TEST_F(Upload, SendsTheMultipartBodyByteForByte) {
  // 10000 is not a multiple of 4096, so at the default chunk size the last block is a partial one.
  std::string body = testing::pattern(10000);
  write_file(target("de_dust2.graph"), body);
  std::string boundary = seed_boundary(12345);
  String to = url("/upload");
  ASSERT_TRUE(client_.upload(to, target("de_dust2.graph").c_str()));
  EXPECT_EQ(client_.last_status(), 200);
  // The request count doubles as the index of the newest request.
  EXPECT_EQ(peer_->request(peer_->request_count()),
            expected_request(to, boundary, "de_dust2.graph", body, plain_host()));
}

TEST_F(Upload, EmptyFileAndUnsafeNameBytes) {
  std::filesystem::create_directory(target("maps"));
  // With no bytes to read, the body is just the opening and closing parts, and the upload still
  // has to succeed.
  write_file(target("maps/x.graph"), "");
  std::string boundary = seed_boundary(7);
  String to = url("/upload");
  // The file was created with forward slashes but is named with backslashes, so opening it depends
  // on Path::native(), while the sent name is cut from the path as given.
  ASSERT_TRUE(client_.upload(to, (work_.path() + "\\maps\\x.graph").c_str()));
  // The name after the last backslash.
  EXPECT_EQ(peer_->request(peer_->request_count()), expected_request(to, boundary, "x.graph", "", plain_host()));

  write_file(target("q\"uote"), "z");
  // The first upload used up four draws, so the generator is seeded again. Only the sent name
  // changes the quote to an underscore; the file is still opened under its real name.
  boundary = seed_boundary(8);
  ASSERT_TRUE(client_.upload(to, target("q\"uote").c_str()));
  EXPECT_EQ(peer_->request(peer_->request_count()), expected_request(to, boundary, "q_uote", "z", plain_host()));
}

TEST_F(Upload, LargeFileOverHttps) {
  // 1 << 20 is 1048576 bytes, or 256 full blocks of 4096, so at the default chunk size no partial
  // block follows.
  std::string body = testing::pattern(1 << 20);
  write_file(target("big"), body);
  std::string boundary = seed_boundary(99);
  String to = tls("/upload");
  ASSERT_TRUE(client_.upload(to, target("big").c_str()));
  EXPECT_EQ(peer_->request(peer_->request_count()),
            expected_request(to, boundary, "big", body, "localhost:" + std::to_string(peer_->tls_port("good"))));
}

TEST_F(Upload, OnlyStatus200IsSuccess) {
  write_file(target("f"), "data");
  // A 201 reply arrives intact, yet upload() accepts 200 alone. The number stays readable in
  // last_status().
  EXPECT_FALSE(client_.upload(url("/upload?status=201"), target("f").c_str()));
  EXPECT_EQ(client_.last_status(), 201);
  // Without a usable reply the status is kFileOrReply, the same code a file that cannot be read
  // gives.
  EXPECT_FALSE(client_.upload(url("/silent"), target("f").c_str()));
  EXPECT_EQ(client_.last_status(), HttpClient::kFileOrReply);
}

TEST_F(Upload, RefusedBeforeAnyConnection) {
  write_file(target("f"), "data");
  // The count is compared after the first three refusals only; the two cases behind that
  // comparison do try to connect.
  int before = all_accepts();
  EXPECT_FALSE(client_.upload(url("/upload"), target("missing").c_str()));
  EXPECT_EQ(client_.last_status(), HttpClient::kSourceMissing);
  // startup() never ran on this client, so it is refused although the file exists.
  HttpClient unchecked;
  EXPECT_FALSE(unchecked.upload(url("/upload"), target("f").c_str()));
  EXPECT_EQ(unchecked.last_status(), HttpClient::kNotReachable);
  EXPECT_FALSE(client_.upload("gopher://127.0.0.1/x", target("f").c_str()));
  EXPECT_EQ(client_.last_status(), HttpClient::kNoTransport);
  // Gives the peer time to count a stray connection; without the pause the comparison could pass
  // too early.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(all_accepts(), before);
  EXPECT_FALSE(client_.upload("http://127.0.0.1:1/upload", target("f").c_str()));
  EXPECT_EQ(client_.last_status(), HttpClient::kConnectFailed);
  // A failed TLS setup is reported with the same code as a refused connection.
  EXPECT_FALSE(client_.upload(tls("/upload", "expired"), target("f").c_str()));
  EXPECT_EQ(client_.last_status(), HttpClient::kConnectFailed);
}

using testing::closed_endpoint;
using testing::Listener;

// Guards asked, which lookups on other threads append to while a test reads or clears it.
std::mutex asked_lock;
std::vector<std::pair<std::string, std::string>> asked;
// Milliseconds a lookup of slow.test is held back. Atomic because the test writes it while a
// lookup may read it; other hosts are not delayed.
std::atomic<int> slow_ms{0};

// Stands in for getaddrinfo. The query is recorded before any delay, so a test can see a lookup
// that is still waiting, and the lock is dropped before the sleep so other lookups can be recorded
// meanwhile.
int recording_resolver(const char* host, const char* service, const addrinfo* hints, addrinfo** result) {
  {
    std::lock_guard<std::mutex> hold(asked_lock);
    asked.emplace_back(host, service);
  }
  if (std::string(host) == "slow.test") std::this_thread::sleep_for(std::chrono::milliseconds(slow_ms.load()));
  // Only the loopback resolves, so no test asks a name server outside.
  if (std::string(host) != "127.0.0.1") return EAI_NONAME;
  return getaddrinfo(host, service, hints, result);
}

// Routes the three visible effects of a check into places a test can read: lookups into asked, log
// lines into a temporary file and console text into printed_.
class Connectivity : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      std::lock_guard<std::mutex> hold(asked_lock);
      asked.clear();  // each test sees only its own lookups, in any order
    }
    detail::set_resolver(recording_resolver);
    logger().set_path(log_.file("log.txt").c_str());
    logger().set_print([this](const char* text) { printed_ += text; });
  }
  void TearDown() override {
    // Background work must end before the hooks are removed; a late check would otherwise run with
    // the default resolver or log after the path was cleared.
    EXPECT_TRUE(wait_until([] { return detail::live_lookups() == 0 && detail::threads_holding_library() == 0; }, 10s));
    detail::set_resolver(nullptr);
    // The callback captures this fixture, and the logger outlives it, so it must not stay
    // installed.
    logger().set_print(nullptr);
    logger().set_path("");
  }
  // True once there is a verdict of either kind, false if none comes within 10 seconds. Callers
  // still have to check which one it is.
  bool settled(HttpClient& client) {
    return wait_until([&] { return client.connectivity() != HttpClient::kUnknown; }, 10s);
  }
  // Returns a copy made under the lock, so the caller can walk it while lookups go on.
  static std::vector<std::pair<std::string, std::string>> lookups() {
    std::lock_guard<std::mutex> hold(asked_lock);
    return asked;
  }

  testing::TempDir log_;
  // Needs no lock, because the logger calls the print callback on its server thread only.
  std::string printed_;
};

TEST_F(Connectivity, EmptyEndpointIsReachableAtOnceWithoutAThread) {
  HttpClient client;
  EXPECT_EQ(client.connectivity(), HttpClient::kUnknown);
  // The generation goes up by one for each startup(), even when no check has to run.
  int generation = client.generation();
  client.startup("", "never shown");
  EXPECT_TRUE(client.sockets_ready());
  EXPECT_EQ(client.connectivity(), HttpClient::kReachable);
  EXPECT_EQ(client.generation(), generation + 1);
  EXPECT_FALSE(client.check_started());
  EXPECT_TRUE(lookups().empty());
}

TEST_F(Connectivity, LoopbackListenerIsReachable) {
  Listener listener;
  HttpClient client;
  client.startup(listener.endpoint().c_str(), "unreachable!");
  ASSERT_TRUE(settled(client));
  EXPECT_EQ(client.connectivity(), HttpClient::kReachable);
  EXPECT_EQ(read_file(log_.file("log.txt")), "");
}

TEST_F(Connectivity, ClosedPortIsUnreachableAndTheMessageIsLogged) {
  HttpClient client;
  client.startup(closed_endpoint().c_str(), "Networking features are disabled.");
  ASSERT_TRUE(settled(client));
  EXPECT_EQ(client.connectivity(), HttpClient::kUnreachable);
  // The verdict is stored first, the line logged right after it.
  EXPECT_TRUE(wait_until(
      [&] {
        return read_file(log_.file("log.txt")).find(" (INFO): Networking features are disabled.\n") !=
               std::string::npos;
      },
      5s))
      << read_file(log_.file("log.txt"));
  // The logger writes the file line before it queues the console text, so seeing the line in the
  // file does not yet prove that the queue holds it.
  EXPECT_TRUE(wait_until([] { return logger().queued() == 1; }, 5s));
  // Logged on the check's thread, so it reaches the console on the next flush here.
  logger().flush_console();
  // The console gets the bare text; time stamp, level and newline go to the file only.
  EXPECT_EQ(printed_, "Networking features are disabled.");
  // From now on no transfer even tries.
  EXPECT_FALSE(client.download("http://127.0.0.1:1/x", log_.file("n").c_str()));
  EXPECT_EQ(client.last_status(), HttpClient::kNotReachable);
}

TEST_F(Connectivity, EndpointIsSplitAtItsLastColon) {
  const std::pair<const char*, std::pair<const char*, const char*>> cases[] = {
      {" 127.0.0.1:9 ", {"127.0.0.1", "9"}},
      {"127.0.0.1", {"127.0.0.1", "80"}},
      {"127.0.0.1:", {"127.0.0.1:", "80"}},
      {":9", {":9", "80"}},
      {"a:b:7", {"a:b", "7"}},
  };
  for (const auto& [endpoint, expected] : cases) {
    {
      // Cleared for each case, so that entry 0 below is the lookup of this endpoint.
      std::lock_guard<std::mutex> hold(asked_lock);
      asked.clear();
    }
    HttpClient client;
    client.startup(endpoint, "");
    // Either verdict will do here: hosts such as "a:b" do not resolve, and only the recorded
    // question matters.
    ASSERT_TRUE(settled(client));
    ASSERT_FALSE(lookups().empty()) << endpoint;
    EXPECT_EQ(lookups()[0].first, expected.first) << endpoint;
    EXPECT_EQ(lookups()[0].second, expected.second) << endpoint;
  }
}

TEST_F(Connectivity, OnlyTheLatestCheckDecides) {
  // Holds the first check in its lookup for a second, long enough for the second check to settle
  // before it.
  slow_ms = 1000;
  Listener listener;
  HttpClient client;
  client.startup("slow.test:9", "first check failed");
  int first = client.generation();
  // While a check runs nothing is transferred.
  EXPECT_FALSE(client.download("http://127.0.0.1:1/x", log_.file("n").c_str()));
  EXPECT_EQ(client.last_status(), HttpClient::kNotReachable);
  client.startup(listener.endpoint().c_str(), "second check failed");
  EXPECT_EQ(client.generation(), first + 1);
  ASSERT_TRUE(settled(client));
  EXPECT_EQ(client.connectivity(), HttpClient::kReachable);
  // The first check's late failure changes nothing and logs nothing.
  EXPECT_TRUE(wait_until([] { return detail::live_lookups() == 0 && detail::threads_holding_library() == 0; }, 10s));
  EXPECT_EQ(client.connectivity(), HttpClient::kReachable);
  EXPECT_EQ(read_file(log_.file("log.txt")), "");
}

TEST_F(Connectivity, RefusedThreadCountsAsUnreachable) {
  HttpClient client;
  detail::fail_next_thread_starts(1);
  client.startup("127.0.0.1:9", "");
  // No wait is needed: with no thread to deliver a verdict, startup() has to set it before it
  // returns.
  EXPECT_EQ(client.connectivity(), HttpClient::kUnreachable);
}

TEST(HttpClientDeath, TransferBeforeStartupIsFatalWhereSocketsNeedStarting) {
  // The statement runs in a child process, so the changed platform flag does not reach the tests
  // that follow.
  EXPECT_DEATH(
      {
        platform().windows = true;
        HttpClient client;
        client.download("http://127.0.0.1:1/x", "/nonexistent/x");
      },
      "Sockets not initialized.");
  EXPECT_DEATH(
      {
        platform().windows = true;
        HttpClient client;
        client.upload("http://127.0.0.1:1/x", "/nonexistent/x");
      },
      "Sockets not initialized.");
}

TEST(HttpClientSingleton, OneClientWithTheLibraryDefaults) {
  // Holds only while no earlier test in this process has used the shared client, since the values
  // below are its initial state.
  HttpClient& client = http_client();
  EXPECT_EQ(&client, &http_client());
  EXPECT_STREQ(client.user_agent().c_str(), "tstd");
  EXPECT_EQ(client.last_status(), HttpClient::kFileOrReply);
  EXPECT_EQ(client.chunk_size(), 4096);
  EXPECT_EQ(client.connectivity(), HttpClient::kUnknown);
  EXPECT_FALSE(client.chain_loaded());
  // 256 << 20 is 268435456 bytes.
  EXPECT_EQ(client.max_download(), size_t{256} << 20);
}

}  // namespace
}  // namespace tstd
