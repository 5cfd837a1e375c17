// The graph database against the loopback peer: aliases and URLs, the checked download of a missing graph at level
// start with its replies, the collection pass that offers only wanted local graphs, and a download beside a pass.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "console/endpoints.h"
#include "graph/graph_database.h"
#include "support/http_client.h"
#include "support/net_test_peer.h"
#include "support/thread_pool.h"
#include "tests/graph/exchange_fixture.h"
#include "tests/silent_listener.h"

namespace bot::test {
namespace {

using tstd::testing::HttpPeer;
using tstd::testing::TempDir;
const std::string kGraphFile = kExchangeData + "graph/de_test.graph";

// Also used to replace a value set earlier in the same test, where the later one must count.
void SetCustom(const char* name, const std::string& value) {
  config().customVariables.insert(String(name))->assign(value.c_str());
}

// The bytes depend on the arguments alone, so a test can serve them and later compare the stored
// file with a second call.
std::string GraphBytes(int nodes, int32_t options = OptionGraph) {
  FileParts p = GraphFile(LineOfNodes(nodes));
  p.options = options;
  return BuildFile(p);
}

// The URL rules need no peer.
class GraphDatabaseUrls : public ExchangeTest {
 protected:
  // Each preset gets its own host or path, so the resulting base shows which preset an alias was
  // resolved through.
  void SetUp() override {
    ExchangeTest::SetUp();
    config().ResetCustomVariables();
    SetCustom("GraphGithubDownload", "https://gh.test/raw");
    SetCustom("GraphRussiaDownload", "https://ru.test/download");
    SetCustom("GraphRussiaWorker", "https://ru.test");
    SetCustom("GraphWorkersUpload", "https://workers.test");
    SetCustom("GraphLegacyBase", "http://legacy.test");
  }
  void TearDown() override {
    config().ResetCustomVariables();
    ExchangeTest::TearDown();
  }
  // Sets the console variable and returns the base as a std::string copy, so the result does not
  // depend on the returned object's lifetime.
  static std::string Down(const char* value) {
    cv("graph_url").set(value);
    return GraphDatabase::GetDownloadBase().c_str();
  }
  static std::string Up(const char* value) {
    cv("graph_url_upload").set(value);
    return GraphDatabase::GetUploadBase().c_str();
  }
};

TEST_F(GraphDatabaseUrls, AliasesAndWrittenUrlsBecomeBases) {
  struct Case {
    const char* value;
    const char* download;
    const char* upload;
  };
  // Alias names ignore case, and a tail after the slash is appended to the base. The Russian
  // download is the exception: "@russia/x" drops the tail for downloads but keeps it for uploads.
  // A URL without a scheme gets http, surrounding blanks and quotes are stripped, and a blank or
  // control character inside makes the whole value empty.
  const Case cases[] = {
      {"@github", "https://gh.test/raw", "https://gh.test/raw"},
      {"@GitHub/mirror/v2", "https://gh.test/raw/mirror/v2", "https://gh.test/raw/mirror/v2"},
      {"@Legacy/tail", "http://legacy.test/tail", "http://legacy.test/tail"},
      {"@http", "http://legacy.test", "http://legacy.test"},
      {"@legacy", "http://legacy.test", "http://legacy.test"},
      {"@PELKO", "http://legacy.test", "http://legacy.test"},
      {"@ru", "https://ru.test/download", "https://ru.test"},
      {"@russia/x", "https://ru.test/download", "https://ru.test/x"},
      {"@workers", "https://workers.test", "https://workers.test"},
      {"@nowhere", "", ""},
      {"@", "", ""},
      {"graphs.example.org/db", "http://graphs.example.org/db", "http://graphs.example.org/db"},
      {"  \"https://x.test/db\"\t", "https://x.test/db", "https://x.test/db"},
      {"'@workers'", "https://workers.test", "https://workers.test"},
      {"", "", ""},
      {" \" ' ", "", ""},
      {"https://x.test/a b", "", ""},
      {"https://x.test/a\x01", "", ""},
  };
  // Each value goes through both variables, since the download and upload sides can resolve the
  // same alias differently.
  for (const Case& c : cases) {
    EXPECT_EQ(Down(c.value), c.download) << "[" << c.value << "]";
    EXPECT_EQ(Up(c.value), c.upload) << "[" << c.value << "]";
  }
  // An empty preset falls back to the built-in value.
  SetCustom("GraphGithubDownload", "");
  EXPECT_EQ(Down("@github"), endpoints::kGraphGithubDownload);
  SetCustom("GraphRussiaDownload", "");
  EXPECT_EQ(Down("@ru"), endpoints::kGraphRussiaDownload);

  // Starts at a value of its own so that the checks below see what the calls wrote.
  int32_t kind = -1;
  String url;
  EXPECT_FALSE(GraphDatabase::ResolveAlias("github", kind, url));
  EXPECT_FALSE(GraphDatabase::ResolveAlias("@nowhere/x", kind, url));
  EXPECT_TRUE(GraphDatabase::ResolveAlias("@Workers/up", kind, url));
  EXPECT_EQ(kind, GraphDatabase::Workers);
  EXPECT_STREQ(url.c_str(), "https://workers.test/up");
  // An unknown alias gives an empty URL, and the kind tells it apart from a value that is simply
  // empty.
  EXPECT_TRUE(GraphDatabase::NormalizeUrl("@bogus", kind).empty());
  EXPECT_EQ(kind, GraphDatabase::UnknownAlias);
}

TEST_F(GraphDatabaseUrls, RequestUrls) {
  struct Case {
    const char* upload;
    const char* collect;
  };
  // A closing "upload" segment is replaced by "collect", but only without a slash after it;
  // otherwise trailing slashes are dropped and "collect" is appended. The scheme has to be https
  // in lower case, or no URL comes back.
  const Case cases[] = {
      {"https://h.test/upload", "https://h.test/collect?have=a,b"},
      {"https://h.test/upload/", "https://h.test/upload/collect?have=a,b"},
      {"https://h.test/db///", "https://h.test/db/collect?have=a,b"},
      {"http://h.test/upload", ""},
      {"HTTPS://h.test/upload", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    cv("graph_url_upload").set(c.upload);
    EXPECT_STREQ(GraphDatabase::BuildCollectUrl("a,b").c_str(), c.collect) << c.upload;
  }
  cv("graph_url").set("https://dl.test/db/");
  // The map name is lowered and percent-encoded, including the percent sign itself. Left as they
  // are, "#" and "?" would end the path part of the URL.
  EXPECT_STREQ(GraphDatabase::BuildDownloadUrl("De_Dust2").c_str(), "https://dl.test/db/graph/de_dust2.graph");
  EXPECT_STREQ(GraphDatabase::BuildDownloadUrl("cs_a b#c?d%").c_str(),
               "https://dl.test/db/graph/cs_a%20b%23c%3Fd%25.graph");
  cv("graph_url").set("");
  EXPECT_TRUE(GraphDatabase::BuildDownloadUrl("de_dust2").empty());
}

// The peer with its TLS listeners; every preset points at it.
class GraphDatabasePeer : public ExchangeTest {
 protected:
  void SetUp() override {
    // Before the fixture enters the game folder: the peer's interpreter is looked up from the build's folder.
    ASSERT_TRUE(tstd::testing::make_certs(certs_.path()));
    // Two TLS listeners are started: "good" serves the ordinary cases, while "untrusted" is there
    // for the download that has to fail with -2.
    ASSERT_TRUE(peer_.start(records_.path(), certs_.path(), {"good", "untrusted"}, files_.path()));
    ExchangeTest::SetUp();
    // The test CA where the plug-in keeps its trust anchors: the collection pass's own client reads them there.
    folder_->MakeFolder("dunmark/addons/trevin/conf/extra");
    folder_->Write("dunmark/addons/trevin/conf/extra/cacert.pem", tstd::testing::read_file(certs_.file("ca.pem")));
    tstd::HttpClient& client = tstd::http_client();
    // The shared client gets the same CA loaded directly, since the server thread's downloads must
    // accept the "good" listener as well.
    ASSERT_TRUE(client.load_ca_bundle(folder_->Path("dunmark/addons/trevin/conf/extra/cacert.pem").c_str()));
    client.startup("", "");
    config().ResetCustomVariables();
    // Downloads and uploads get different paths, so the recorded request lines show which kind of
    // base was used.
    SetCustom("GraphGithubDownload", Tls("/db"));
    SetCustom("GraphRussiaDownload", Tls("/db"));
    SetCustom("GraphRussiaWorker", Tls("/db/upload"));
    SetCustom("GraphWorkersUpload", Tls("/db/upload"));
    // The one preset on plain http, used to show that a collection pass refuses such a base.
    SetCustom("GraphLegacyBase", peer_.http_url("/db"));
    // Comes after the game folder and the presets are in place. It also takes the list of local
    // graphs, so a test that writes graphs later has to call it again.
    GraphDatabase::Install();
  }
  void TearDown() override {
    config().ResetCustomVariables();
    ExchangeTest::TearDown();
  }
  std::string Tls(const std::string& path, const std::string& listener = "good") const {
    return peer_.tls_url(listener, path);
  }
  // Puts a file where the peer looks for its answers. Besides graphs, the tests use the names
  // "upload-status" and "collect-reply" to steer the peer's replies.
  void Serve(const std::string& name, const std::string& bytes) const {
    tstd::testing::write_file(files_.file(name), bytes);
  }
  // Request lines the peer saw, in order.
  std::vector<std::string> RequestLines() const {
    std::vector<std::string> out;
    // The peer numbers its requests from 1, so the last one is request(request_count()).
    for (int i = 1; i <= peer_.request_count(); ++i) {
      const std::string raw = peer_.request(i);
      out.push_back(raw.substr(0, raw.find("\r\n")));
    }
    return out;
  }
  int Posts() const {
    int n = 0;
    // Searching backwards from position 0 can match only at the start of the line; the comparison
    // adds 1 or 0.
    for (const std::string& line : RequestLines()) n += line.rfind("POST ", 0) == 0;
    return n;
  }

  TempDir certs_, records_, files_;
  // Declared after the folders it works in, so it is destroyed first, while they still exist.
  HttpPeer peer_;
};

TEST_F(GraphDatabasePeer, AMissingGraphIsDownloadedCheckedAndLoaded) {
  Serve("de_test.graph", GraphBytes(8));
  const size_t mark = Mark();
  // No local file exists for the map yet, so the load itself has to fetch the graph before it can
  // read it.
  ASSERT_TRUE(graph().LoadGraphData());
  EXPECT_EQ(graph().node_count(), 8);
  EXPECT_NE(Console(mark).find("Graph file 'dunmark/addons/trevin/data/graph/de_test.graph' successfully downloaded. "
                               "Processing..."),
            std::string::npos)
      << Console(mark);
  EXPECT_EQ(ReadFile(kGraphFile), GraphBytes(8));
  // The ".part" name must be gone once the download has been accepted under its final name.
  EXPECT_FALSE(Exists(kGraphFile + ".part"));
  // Guards the index below: without a request, element 0 would not exist.
  ASSERT_FALSE(RequestLines().empty());
  EXPECT_EQ(RequestLines()[0], "GET /db/graph/de_test.graph HTTP/1.1");
}

TEST_F(GraphDatabasePeer, AFailedOrUnsoundDownloadNeverBecomesTheGraph) {
  // The file has 24 header bytes, 3 length bytes and 1980 body bytes. Cutting 40 leaves 1940,
  // still more than eight whole records, while the header goes on stating nine nodes and the full
  // sizes.
  std::string truncated = GraphBytes(9);
  truncated.resize(truncated.size() - 40);
  Serve("target.graph", GraphBytes(8));
  Serve("cut.graph", truncated);
  Serve("seven.graph", GraphBytes(7));
  Serve("nograph.graph", GraphBytes(8, OptionPractice));
  struct Case {
    const char* map;
    std::string base;  // the download base written into tn_graph_url
    int status;        // 0: the download succeeds
  };
  // An HTTP error is reported as it came (404), and a body that arrives but fails the checks gives
  // -4. The certificate the client does not trust gives -2, and a scheme it cannot speak gives -3.
  // Eight nodes are enough, seven are not. "moved" has no file of its own here and must still end
  // with the bytes served as target.graph.
  const std::vector<Case> cases = {
      {"de_missing", "@github", 404},
      {"htmlpage", "@github", -4},
      {"cutshort", "@github", -4},
      {"toolarge", "@github", -4},
      {"cut", "@github", -4},
      {"seven", "@github", -4},
      {"nograph", "@github", -4},
      {"target", Tls("/db", "untrusted"), -2},
      {"target", "ftp://127.0.0.1:9/db", -3},
      {"moved", "@github", 0},
  };
  for (const Case& c : cases) {
    // A case can only test a download while its map has no local file. "target" appears twice,
    // which works because both of its cases must fail and leave nothing behind. The successful
    // case comes last.
    SetMap(c.map);
    cv("graph_url").set(c.base.c_str());
    const std::string path = kExchangeData + "graph/" + c.map + ".graph";
    // Built after the variable is set, so the expected console line names the same URL the load
    // asks for.
    const std::string url = GraphDatabase::BuildDownloadUrl(c.map).c_str();
    const size_t mark = Mark();
    const bool loaded = graph().LoadGraphData();
    EXPECT_EQ(loaded, c.status == 0) << c.map;
    EXPECT_FALSE(Exists(path + ".part")) << c.map;
    const std::string console = Console(mark);
    if (c.status == 0) {
      EXPECT_EQ(ReadFile(path), GraphBytes(8)) << c.map;
      // The checks below hold for refused downloads only.
      continue;
    }
    EXPECT_FALSE(Exists(path)) << c.map;
    EXPECT_NE(console.find("Can't download 'Graph' from '" + url + "' to 'dunmark/addons/trevin/data/graph/" + c.map +
                           ".graph'... (" + std::to_string(c.status) + ")."),
              std::string::npos)
        << c.map << "\n"
        << console;
    // Checked in both directions: the TLS message has to appear for -3 and must not appear for
    // another status.
    EXPECT_EQ(console.find("https is unsupported by this build (no TLS).") != std::string::npos, c.status == -3)
        << c.map;
    // A refused file must not leave nodes in memory either.
    EXPECT_EQ(graph().node_count(), 0) << c.map;
  }
}

TEST_F(GraphDatabasePeer, TheMapNameIsEncodedAndDisabledDownloadsSaySoUnderDebug) {
  SetMap("cs_two words");
  // The file is stored with the plain space, and the request must carry it as %20.
  Serve("cs_two words.graph", GraphBytes(8));
  ASSERT_TRUE(graph().LoadGraphData());
  EXPECT_EQ(RequestLines()[0], "GET /db/graph/cs_two%20words.graph HTTP/1.1");

  SetMap("de_test");
  cv("debug").set(1.0f);
  // No alias has this name, so the base is empty and downloads are off.
  cv("graph_url").set("@none");
  size_t mark = Mark();
  EXPECT_FALSE(graph().LoadGraphData());
  EXPECT_NE(Console(mark).find("Graph download debug: url='@none' base='' tls=1."), std::string::npos) << Console(mark);
  EXPECT_NE(Console(mark).find("Graph download skipped, downloads disabled or empty url."), std::string::npos);
  // The same failed load, now without debug, must not mention the download at all.
  cv("debug").set(0.0f);
  mark = Mark();
  EXPECT_FALSE(graph().LoadGraphData());
  EXPECT_EQ(Console(mark).find("Graph download"), std::string::npos);
}

TEST_F(GraphDatabasePeer, UploadsReportTheirStatus) {
  const std::string file = folder_->Path(kExchangeData + "graph/de_up.graph");
  tstd::testing::write_file(file, GraphBytes(60));
  // Kept in a named variable because the view passed to Upload refers to its characters.
  const String target(Tls("/db/upload").c_str());
  // Only 200 counts as success, but the status is handed back in the refused cases as well.
  for (int status : {200, 403, 404}) {
    Serve("upload-status", std::to_string(status));
    int got = 0;
    EXPECT_EQ(GraphDatabase::Upload(target.view(), tstd::StringRef(file.c_str()), &got), status == 200);
    EXPECT_EQ(got, status);
  }
  // The last request is the one answered with 404; even there the whole file was sent in the form
  // field "file".
  const std::string last = peer_.request(peer_.request_count());
  EXPECT_NE(last.find("name=\"file\""), std::string::npos);
  EXPECT_NE(last.find(GraphBytes(60)), std::string::npos);
}

class CollectPass : public GraphDatabasePeer {
 protected:
  void SetUp() override {
    GraphDatabasePeer::SetUp();
    // Each local graph stands for one case: the current map, two ordinary graphs, one marked as
    // analysed, one with only 48 nodes, and one that is no graph at all. The ordinary ones have 60
    // nodes so that their size is no reason to hold them back.
    Local("de_test", GraphBytes(60));  // the current map
    Local("de_big", GraphBytes(60));
    Local("de_auto", GraphBytes(60, OptionGraph | OptionAnalyzed));
    Local("de_small", GraphBytes(48));
    Local("de_other", GraphBytes(60));
    Local("de_broken", std::string(60, 'x'));
    GraphDatabase::Install();  // the local list is taken at the level start
  }
  void Local(const std::string& map, const std::string& bytes) {
    folder_->Write(kExchangeData + "graph/" + map + ".graph", bytes);
  }
  // Installing first lets one test run several passes. The pass is called directly, so it has
  // finished when this returns.
  void Run() {
    GraphDatabase::Install();
    graph().collectOnline();
  }
};

TEST_F(CollectPass, OnlyWantedLocalGraphsAreOffered) {
  // Mixes names that must be dropped with one to send: the current map, an analysed, a small and a
  // broken graph, names with path parts, one with no local file, and de_big in two spellings. The
  // result must be a single upload.
  Serve("collect-reply", "de_test,de_auto, de_small ,../x,..\\x,a/b,de_absent,de_broken,DE_BIG,de_big\nde_other\n");
  Run();
  const std::vector<std::string> lines = RequestLines();
  // The exact count matters: de_big is named twice and must go out once, and de_other after the
  // line break brings no further request.
  ASSERT_EQ(lines.size(), 2u);
  // The question lists the local graphs in sorted order, including those that would not be sent;
  // the selection comes after the reply.
  EXPECT_EQ(lines[0], "GET /db/collect?have=de_auto,de_big,de_broken,de_other,de_small,de_test HTTP/1.1");
  EXPECT_EQ(lines[1], "POST /db/upload HTTP/1.1");
  EXPECT_NE(peer_.request(2).find("filename=\"de_big.graph\""), std::string::npos);
  // The flag stays set after the pass, and a load that finds it set starts no other pass.
  EXPECT_TRUE(graph().collectBusy.load());
  // Nothing of the reply stays behind in the data folder.
  for (const std::string& name : tstd::testing::list_folder(folder_->Path(kExchangeData)))
    EXPECT_EQ(name.find("collect"), std::string::npos) << name;
}

TEST_F(CollectPass, ALongReplyAndAMissingOneAreHandled) {
  std::string reply;
  // About 2900 characters of names without a local file, with the wanted one at the very end, so a
  // reply cut short would lose it.
  for (int i = 0; i < 300; ++i) reply += "de_map" + std::to_string(i) + ",";
  Serve("collect-reply", reply + "de_other");
  Run();
  EXPECT_EQ(Posts(), 1);
  // With the reply gone the second pass learns of no wanted graph, so the count of uploads stays
  // at 1.
  std::remove(files_.file("collect-reply").c_str());
  Run();
  EXPECT_EQ(Posts(), 1);
}

TEST_F(CollectPass, APlainHttpUploadBaseCollectsNothing) {
  Serve("collect-reply", "de_big");
  // This preset is plain http, for which no collect URL is built; not even the question may be
  // sent.
  cv("graph_url_upload").set("@legacy");
  Run();
  EXPECT_EQ(peer_.request_count(), 0);
}

TEST_F(CollectPass, TheLoadRunsThePassOncePerProcessOnTheWorker) {
  Serve("collect-reply", "de_big");
  tstd::ThreadPool pool;
  pool.startup(1);
  // With a pool set, the load hands the pass over instead of running it inline.
  planner().pool = &pool;
  ASSERT_TRUE(graph().LoadGraphData());
  // The pass runs on another thread, so its upload may come well after the load has returned.
  ASSERT_TRUE(tstd::testing::wait_until([&] { return Posts() == 1; }, std::chrono::seconds(60)));
  // Plays the next level start: the second load must not ask again.
  GraphDatabase::Install();
  ASSERT_TRUE(graph().LoadGraphData());
  // Stopping the pool before counting means that no pass can still add requests. The planner's
  // pointer is cleared next, since the pool is a local object.
  pool.shutdown();
  planner().pool = nullptr;
  int collects = 0;
  for (const std::string& line : RequestLines()) collects += line.rfind("GET /db/collect", 0) == 0;
  EXPECT_EQ(collects, 1);
  EXPECT_EQ(Posts(), 1);
}

TEST_F(GraphDatabasePeer, TheServerThreadsDownloadDoesNotWaitForTheWorkersPass) {
  // The pass's collect request goes to a listener that never answers; the missing graph comes from the peer.
  SilentListener silent;
  // Only the upload side is moved to the silent listener; the download preset still leads to the
  // peer.
  SetCustom("GraphWorkersUpload", "https://127.0.0.1:" + std::to_string(silent.port()) + "/db/upload");
  folder_->Write(kExchangeData + "graph/de_big.graph", GraphBytes(60));
  Serve("de_test.graph", GraphBytes(8));
  GraphDatabase::Install();
  std::thread worker([] { graph().collectOnline(); });
  // Waits until the pass is really inside its transfer. A download started earlier would prove
  // nothing about the two running side by side.
  ASSERT_TRUE(silent.Accept(30000)) << "the pass connects";
  // Runs on this thread while the worker is blocked; a client or lock shared by both would hold it
  // up here.
  EXPECT_TRUE(GraphDatabase::Download("Graph"));
  EXPECT_EQ(ReadFile(kGraphFile), GraphBytes(8));
  EXPECT_TRUE(silent.PeerStillWaits()) << "the download ran while the pass's transfer was still waiting";
  // Has to come before the join, because the worker is still waiting for this listener.
  silent.Hang();
  worker.join();
}

}  // namespace
}  // namespace bot::test
