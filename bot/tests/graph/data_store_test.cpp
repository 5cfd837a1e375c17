// Memory files, texture materials and the bot data files through the test engine's file loading and a temporary game
// folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "console/config.h"
#include "engine/game.h"
#include "graph/data_store.h"
#include "support/logger.h"
#include "tests/graph/graph_builders.h"
#include "tests/testengine/game_folder.h"
#include "tests/unit_fixture.h"

namespace bot::test {
namespace {

namespace fs = std::filesystem;

// Saves, loads and damages files in a temporary game folder, then checks what comes back, what is
// printed and what is left on disk. The DataFiles fixture puts a test engine and that folder under
// the shared DataStore and replaces its bot removal, download and old-format import with counters,
// so a test can tell which fallback a load reached. File bytes come from the store's own savers or
// from the FileParts builders, which can spoil one value at a time. The attempt count and the live
// graph outlive a table row, so tests reset them where it matters.
const std::string kData = "dunmark/addons/trevin/data/";
const std::string kGraphFile = kData + "graph/de_test.graph";
const std::string kPracticeFile = kData + "train/de_test.prc";
const std::string kVistableFile = kData + "train/de_test.vis";
const std::string kMatrixFile = kData + "train/de_test.pmx";

// Each test gets its own engine, folder and counters, but the store, the graph and the logger are
// shared by the process. SetUp therefore brings them to a known state, and TearDown takes the
// hooks back.
class DataFiles : public BindingUnitTest {
 protected:
  void SetUp() override {
    ServerTestEngine& e = MakeEngine();
    e.cvars.Define("tn_quota", "9");
    e.cvars.Define("developer", "0");
    folder_ = std::make_unique<GameFolder>(TREVIN_TEST_WORK_DIR);
    folder_->MakeFolder(kData + "graph");
    folder_->MakeFolder(kData + "train");
    folder_->Enter();
    // The map is de_Test while the expected paths say de_test, so a store that kept the capital
    // letter would miss these files on a case-sensitive file system.
    SetMap("de_Test");
    DataStore& store = DataStore::instance();
    data_folder().DetectLibraryFolder(String("/opt/server/bin/trevin_amd64.so"));  // not below addons/trevin/bin
    // The count lives in the shared store and a load gives up at the third attempt, so a leftover
    // from an earlier test would end a load too soon.
    store.attempts = 0;
    store.seams.removeAllBots = [this] { ++removals_; };
    // With download_writes_ set, a real file lands at the graph path before the answer is given.
    // Answering true with nothing written models a download that only claims success.
    store.seams.download = [this](const char*, const String&) {
      ++downloads_;
      if (!download_writes_.empty()) folder_->Write(kGraphFile, download_writes_);
      return download_answer_;
    };
    store.seams.importOldFormat = [this] {
      ++imports_;
      return false;
    };
    config().SetupMemoryFiles();
    tstd::logger().set_print([](const char* text) { game().ServerPrint(text); });
    graph().Reset();
  }
  void TearDown() override {
    DataStore& store = DataStore::instance();
    // These hooks capture the fixture, and reloadGraph may capture a test's local counter. Left in
    // the shared store, they would be called on objects that no longer exist.
    store.seams.removeAllBots = nullptr;
    store.seams.download = nullptr;
    store.seams.importOldFormat = nullptr;
    store.seams.reloadGraph = nullptr;
    data_folder().ForgetFolders();
    tstd::logger().set_print(nullptr);
    graph().Reset();
    folder_->Leave();
    folder_.reset();
    BindingUnitTest::TearDown();
  }
  void SetMap(const char* name) { engine_->globals()->map_name = engine_->strings.Alloc(name); }
  bool Exists(const std::string& relative) const { return fs::exists(folder_->Path(relative)); }
  std::string Read(const std::string& relative) const {
    std::ifstream in(folder_->Path(relative), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  float Quota() { return engine_->cvars.Find("tn_quota")->value; }
  std::string Console() const { return engine_->log.ConsoleText(); }
  // Spaces the nodes 64 units apart along x, so 10 nodes end at x = 576. Only the node array is
  // filled, which is enough for the savers and the node count.
  void FillGraph(int count) {
    graph().nodes.clear();
    for (int i = 0; i < count; ++i) graph().nodes.push(MakeNode(i, 64.0f * i, 0, 0));
  }

  std::unique_ptr<GameFolder> folder_;
  int removals_ = 0, downloads_ = 0, imports_ = 0;
  bool download_answer_ = false;
  std::string download_writes_;
};

// Memory files and materials.

TEST_F(DataFiles, MemoryFilesGoThroughTheEngineAndAreFreed) {
  folder_->Write("dunmark/sound/some.txt", "hello");
  tstd::MemFileLoader& loader = tstd::MemFileLoader::instance();
  {
    // The inner block ends the MemFile's life before the totals below are read, because the buffer
    // goes back to the engine when the object is destroyed.
    tstd::MemFile file;
    ASSERT_TRUE(file.open("sound\\some.txt"));
    EXPECT_EQ(std::string(file.text().data, file.text().length), "hello");
    EXPECT_FALSE(tstd::MemFile().open("sound/none.txt"));
  }
  // The failed open of none.txt counts in neither total. The logged path shows that the backslash
  // became a slash before the engine was asked.
  EXPECT_EQ(engine_->files_loaded, 1);
  EXPECT_EQ(engine_->files_freed, 1);
  EXPECT_EQ(engine_->log.Args("EngineLoadFile")[0], "\"sound/some.txt\"");
  // Only the first set-up of the process installs the callbacks.
  int calls = 0;
  // If the second SetupMemoryFiles installed its own callback again, the open below would not
  // reach this one and calls would stay 0.
  loader.load = [&calls](const char*, int32_t* length) -> uint8_t* {
    ++calls;
    *length = 0;
    return nullptr;
  };
  config().SetupMemoryFiles();
  tstd::MemFile().open("x");
  EXPECT_EQ(calls, 1);
  // Puts an engine-backed callback back: the loader is shared, a later set-up won't reinstall it,
  // and the counting lambda refers to a local that ends with this test.
  loader.load = [](const char* path, int32_t* length) -> uint8_t* {
    return engine().call<EngineSlot::EngineLoadFile>(path, length);
  };
}

// The type letter is raised to upper case, leading blanks and a trailing carriage return are
// dropped, and the name ends at the first blank, so the grate01 line loses "more text". Comments,
// a digit as type, a letter without a name and blank lines add nothing. The last line needs no
// newline.
TEST(TextureMaterials, LinesAndComments) {
  tstd::Array<TextureMaterial> out;
  ParseTextureMaterials(
      "m metal_panel\n  M\tgrate01  more text\n//comment\n# note\n;x y\n1 digits\nC\n\r\n W wood_x\r\nv last", out);
  const std::pair<char, const char*> expected[] = {
      {'M', "metal_panel"}, {'M', "grate01"}, {'W', "wood_x"}, {'V', "last"}};
  ASSERT_EQ(out.length(), std::size(expected));
  for (size_t i = 0; i < out.length(); ++i) {
    EXPECT_EQ(out[i].type, expected[i].first);
    EXPECT_STREQ(out[i].name.c_str(), expected[i].second);
  }
}

TEST_F(DataFiles, MaterialsAreReadOnceThroughTheEngine) {
  Config& c = config();
  c.materials.clear();
  c.materialsLoaded = false;
  folder_->Write("dunmark/sound/materials.txt", "C concrete01\nM metal02");
  c.LoadTextureMaterials();
  ASSERT_EQ(c.materials.length(), 2u);
  EXPECT_EQ(engine_->files_freed, engine_->files_loaded);
  fs::remove(folder_->Path("dunmark/sound/materials.txt"));
  // The new content has one entry, so a count still at 2 and a single engine load prove that the
  // second call did not read the file again.
  folder_->Write("dunmark/sound/materials.txt", "W changed");
  c.LoadTextureMaterials();
  EXPECT_EQ(c.materials.length(), 2u);
  EXPECT_EQ(engine_->files_loaded, 1);
  // A missing file leaves the table empty, silently, and is not asked again.
  c.materials.clear();
  // The flag, not an empty table, decides whether the file is read. It must be set even when the
  // read fails, or the second call below would ask the engine again.
  c.materialsLoaded = false;
  fs::remove(folder_->Path("dunmark/sound/materials.txt"));
  size_t mark = engine_->log.Mark();
  c.LoadTextureMaterials();
  c.LoadTextureMaterials();
  EXPECT_EQ(c.materials.length(), 0u);
  EXPECT_EQ(engine_->log.ConsoleText(mark), "");
  EXPECT_EQ(engine_->log.Count("EngineLoadFile", mark), 1);
}

// Folders and paths.

TEST_F(DataFiles, TheDataFolderFollowsTheLibraryOnlyBelowAddonsTrevinBin) {
  DataStore& store = DataStore::instance();
  const char sep = tstd::Path::kSeparator;
  struct Row {
    const char* library;
    bool useDefault;
    std::string folder, relative;
  } rows[] = {
      {"/srv/game/dunmark/addons/trevin/bin/trevin_amd64.so", false, "/srv/game/dunmark/addons/trevin",
       std::string("addons") + sep + "trevin"},
      {"/srv/game/dunmark/ADDONS/Trevin/BIN/trevin_amd64.so", false, "/srv/game/dunmark/ADDONS/Trevin",
       std::string("ADDONS") + sep + "Trevin"},
      {"C:\\games\\dunmark\\addons\\trevin\\bin\\trevin_amd64.so", false,
       std::string("C:") + sep + "games" + sep + "dunmark" + sep + "addons" + sep + "trevin",
       std::string("addons") + sep + "trevin"},
      {"/srv/game/dunmark/addons/other/bin/trevin_amd64.so", true,
       std::string("dunmark") + sep + "addons" + sep + "trevin", std::string("addons") + sep + "trevin"},
      {"/srv/bin/trevin_amd64.so", true, std::string("dunmark") + sep + "addons" + sep + "trevin",
       std::string("addons") + sep + "trevin"},
      {"", true, std::string("dunmark") + sep + "addons" + sep + "trevin", std::string("addons") + sep + "trevin"},
  };
  for (const Row& r : rows) {
    data_folder().DetectLibraryFolder(String(r.library));
    EXPECT_EQ(data_folder().useDefaultFolder, r.useDefault) << r.library;
    EXPECT_EQ(std::string(data_folder().GetDataFolder().c_str()), r.folder) << r.library;
    EXPECT_EQ(std::string(data_folder().GetDataFolderRelative().c_str()), r.relative) << r.library;
  }
  data_folder().DetectLibraryFolder(String("/opt/server/bin/trevin_amd64.so"));
  String graph_path = store.BuildFilePath(StorageKind::Graph, false);
  EXPECT_EQ(tstd::Path::native(graph_path.view()).c_str(), tstd::Path::native(tstd::StringRef(kGraphFile.c_str())));
  // The second argument asks for the path from addons on, without the game folder. A third
  // argument of true asks for the folder alone, so the old waypoint path ends at owf.
  EXPECT_STREQ(store.BuildFilePath(StorageKind::Pathmatrix, true).c_str(),
               DataStore::JoinPath("addons", "trevin", "data", "train", "de_test.pmx").c_str());
  EXPECT_STREQ(store.BuildFilePath(StorageKind::OldWaypoint, true, true).c_str(),
               DataStore::JoinPath("addons", "trevin", "data", "owf").c_str());
  // A log path carries a file name even with the third argument true.
  String log = store.BuildFilePath(StorageKind::Logs, false, true);
  EXPECT_NE(log.find("trevin_L"), static_cast<size_t>(-1));
  EXPECT_TRUE(log.view().ends_with(".txt"));
}

// A map name becomes part of a file name, so separators, double dots, quotes, semicolons, tabs and
// the empty name are refused. The two rows of repeated letters mark the length limit: the shorter
// one passes, the longer one doesn't.
TEST_F(DataFiles, MapNamesThatCannotBePathsSkipTheFile) {
  struct Row {
    const char* name;
    bool safe;
  } rows[] = {{"de_dust2", true},
              {"", false},
              {"../../etc", false},
              {"a/b", false},
              {"a\\b", false},
              {"x\"y", false},
              {"x;y", false},
              {"x\ty", false},
              {"a..b", false},
              {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", true},
              {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false}};
  for (const Row& r : rows) EXPECT_EQ(DataFolder::IsSafeMapName(r.name), r.safe) << r.name;
  SetMap("..\\..\\evil");
  FillGraph(10);
  // Ten nodes are enough for a save, so the map name is the only reason left for the refusal.
  EXPECT_FALSE(DataStore::instance().SaveGraph(graph().nodes, nullptr, 0));
  EXPECT_NE(Console().find("No Graph file for the map"), std::string::npos);
  EXPECT_FALSE(fs::exists(folder_->Path("evil.graph")));
}

// Round trips and the header.

TEST_F(DataFiles, AllFourKindsRoundTrip) {
  DataStore& store = DataStore::instance();
  RandomGeometricGraph(graph(), 40, 5);
  // Negative crouch counts, such as -17 for node 17, show that the 16-bit fields keep their sign
  // in the graph file and in the visibility file.
  for (int i = 0; i < 40; ++i)
    graph().nodes[i].visibleStand = static_cast<int16_t>(i), graph().nodes[i].visibleCrouch = static_cast<int16_t>(-i);
  tstd::Array<Node> nodes(graph().nodes);
  // Set in the saved copy so that the load can show it was written as 0; the expected copy is
  // zeroed before the comparison.
  nodes[3].reserved = 5.0f;
  AuthorBlock block{};
  std::strcpy(block.author, "maker");
  block.mapSize = 12345;
  std::strcpy(block.modifiedBy, "fixer");
  ASSERT_TRUE(store.SaveGraph(nodes, &block, OptionAuthored | OptionOfficial));
  std::string bytes = Read(kGraphFile);
  ASSERT_GE(bytes.size(), 24u);
  EXPECT_EQ(bytes.substr(0, 4), "NVRT");
  // The author block is the last 68 bytes of the file and begins with the author's name.
  EXPECT_EQ(bytes.substr(bytes.size() - 68, 5), "maker");
  EXPECT_FALSE(Exists(kGraphFile + ".tmp"));
  EXPECT_NE(Console().find("Successfully saved Bots Graph data."), std::string::npos);

  tstd::Array<Node> loaded;
  AuthorBlock got{};
  int32_t options = 0;
  ASSERT_TRUE(store.LoadGraph(loaded, &got, &options));
  // The caller passed only the authored and official bits; the save adds the graph bit, which
  // marks the kind of file.
  EXPECT_EQ(options, OptionGraph | OptionAuthored | OptionOfficial);
  ASSERT_EQ(loaded.length(), 40u);
  nodes[3].reserved = 0.0f;
  // The save measures the light again; with no world loaded nothing can be measured.
  for (Node& n : nodes) n.light = 9999999.0f;
  EXPECT_EQ(std::memcmp(loaded.data(), nodes.data(), 40 * sizeof(Node)), 0);
  EXPECT_EQ(std::memcmp(&got, &block, sizeof block), 0);
  // Besides the caller's outputs, a load also fills the live graph's author block and header.
  EXPECT_STREQ(graph().authorBlock.author, "maker");
  EXPECT_STREQ(graph().authorBlock.modifiedBy, "fixer");
  EXPECT_EQ(graph().authorBlock.mapSize, 12345);
  EXPECT_EQ(graph().header.length, 40);
  EXPECT_EQ(store.attempts, 0);

  tstd::Array<PracticeEntry> practice;
  practice.push(PracticeEntry{1, 2, 3, 400, 5, 6});
  practice.push(PracticeEntry{0, 7, 7, 10, 0, 0xFFFF});
  ASSERT_TRUE(store.SavePractice(practice, 40));
  tstd::Array<PracticeEntry> practice_back;
  ASSERT_TRUE(store.LoadPractice(practice_back));
  ASSERT_EQ(practice_back.length(), 2u);
  EXPECT_EQ(std::memcmp(practice_back.data(), practice.data(), 24), 0);

  tstd::Array<uint8_t> vis;
  // The 400 bytes give 10 to each of the 40 nodes. The values wrap at 256, so byte 37 holds 259 -
  // 256 = 3, and shifted data would show.
  for (int i = 0; i < 10 * 40; ++i) vis.push(static_cast<uint8_t>(i * 7));
  ASSERT_TRUE(store.SaveVistable(vis, 40));
  std::string vis_bytes = Read(kVistableFile);
  int16_t last[2] = {};
  std::memcpy(last, vis_bytes.data() + vis_bytes.size() - 4, 4);  // the last node's counts close the file
  EXPECT_EQ(last[0], 39);
  EXPECT_EQ(last[1], -39);
  // Zeroed so that the counts checked after the load can only come from the file. SaveVistable
  // takes them from the live graph and LoadVistable writes them back there.
  for (int i = 0; i < 40; ++i) graph().nodes[i].visibleStand = graph().nodes[i].visibleCrouch = 0;
  tstd::Array<uint8_t> vis_back;
  ASSERT_TRUE(store.LoadVistable(vis_back));
  ASSERT_EQ(vis_back.length(), vis.length());
  EXPECT_EQ(std::memcmp(vis_back.data(), vis.data(), vis.length()), 0);
  EXPECT_EQ(graph().nodes[17].visibleStand, 17);
  EXPECT_EQ(graph().nodes[17].visibleCrouch, -17);

  tstd::Array<int32_t> matrix;
  for (int i = 0; i < 40 * 40; ++i) matrix.push(i % 3 == 0 ? kMatrixNoPath : i);
  ASSERT_TRUE(store.SavePathmatrix(matrix, 40));
  tstd::Array<int32_t> matrix_back;
  ASSERT_TRUE(store.LoadPathmatrix(matrix_back));
  ASSERT_EQ(matrix_back.length(), matrix.length());
  EXPECT_EQ(std::memcmp(matrix_back.data(), matrix.data(), matrix.length() * 4), 0);
  EXPECT_EQ(engine_->files_freed, engine_->files_loaded);
}

TEST_F(DataFiles, TestBuiltFilesLoadWithEitherMagic) {
  // The savers write NVRT, but a file starting with VAZI must load just the same, nodes and links
  // included.
  for (bool old_magic : {false, true}) {
    FileParts parts = GraphFile(LineOfNodes(12));
    if (old_magic) parts.magic = {'V', 'A', 'Z', 'I'};
    folder_->Write(kGraphFile, BuildFile(parts));
    tstd::Array<Node> loaded;
    ASSERT_TRUE(DataStore::instance().LoadGraph(loaded, nullptr, nullptr)) << old_magic << Console();
    ASSERT_EQ(loaded.length(), 12u);
    EXPECT_EQ(loaded[11].origin.x, 64.0f * 11);
    // In a line of nodes, link 0 leads to the next node and an unused slot holds -1, so node 5
    // points to 6 and its slot 2 is empty.
    EXPECT_EQ(loaded[5].links[0].index, 6);
    EXPECT_EQ(loaded[5].links[2].index, -1);
    DataStore::instance().attempts = 0;
  }
}

TEST_F(DataFiles, SaversRefuseWhatCannotBeSavedAndKeepTheOldFile) {
  DataStore& store = DataStore::instance();
  FillGraph(7);
  EXPECT_FALSE(store.SaveGraph(graph().nodes, nullptr, 0));
  EXPECT_NE(Console().find("Can't save graph data with less than 8 nodes. Please add some more before saving."),
            std::string::npos);
  FillGraph(8);
  EXPECT_TRUE(store.SaveGraph(graph().nodes, nullptr, 0));
  std::string before = Read(kGraphFile);
  EXPECT_FALSE(store.SavePractice(tstd::Array<PracticeEntry>(), 8));
  // A folder where the file should go: the write fails, the old graph stays whole.
  folder_->MakeFolder(kGraphFile + ".tmp");
  folder_->Write(kGraphFile + ".tmp/keep", "x");
  // Nine nodes instead of eight would change the bytes if the save did reach the target, so
  // equality with before means something.
  FillGraph(9);
  EXPECT_FALSE(store.SaveGraph(graph().nodes, nullptr, 0));
  EXPECT_NE(Console().find("Unable to open Graph file for writing"), std::string::npos);
  EXPECT_EQ(Read(kGraphFile), before);
  // The caller's count and path, not the live graph's.
  tstd::Array<int32_t> matrix;
  // A matrix of 4 by 4 has 16 cells while the live graph holds 9 nodes, and the header must say 4.
  // The node count sits at byte 12 of the file.
  matrix.resize(16);
  String path(tstd::StringRef((kData + "train/other.pmx").c_str()));
  ASSERT_TRUE(store.SavePathmatrix(matrix, 4, path));
  std::string m = Read(kData + "train/other.pmx");
  int32_t length = 0;
  std::memcpy(&length, m.data() + 12, 4);
  EXPECT_EQ(length, 4);
}

// A save killed at any moment leaves the old graph or the new one, whole.
TEST_F(DataFiles, AGraphSaveKilledAtAnyMomentLeavesTheOldOrTheNewGraph) {
  DataStore& store = DataStore::instance();
  const std::string target = folder_->Path(kGraphFile);
  std::chrono::microseconds saveTime{0};
  // Returns the bytes of the saved file, but also leaves its grid in the live graph and its
  // duration in saveTime. The rounds use both, so the call with spacing 90 must come last: that is
  // the graph the child saves.
  auto saved = [&](int spacing, const std::string& path) {
    GridGraph(graph(), 64, 32, static_cast<float>(spacing));  // 2048 nodes: a save takes a while
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(store.SaveGraph(graph().nodes, nullptr, 0, String(tstd::StringRef(path.c_str()))));
    saveTime = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const std::string before = saved(100, target);
  const std::string after = saved(90, folder_->Path(kData + "graph/after.graph"));
  ASSERT_GT(before.size(), 1000u);
  ASSERT_NE(before, after);
  std::mt19937 rng(7);
  int old_ones = 0, new_ones = 0;
  for (int kill_number = 0; kill_number < 100; ++kill_number) {
    SCOPED_TRACE(kill_number);
    // An earlier round may have left the new graph here. A .tmp file from a killed save is not
    // removed, so the next save has to cope with it.
    folder_->Write(kGraphFile, before);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      // The nodes to save are in the graph already; each save is announced just before it starts.
      for (int i = 0; i < 1000; ++i) {
        // The parent reads only the first byte; the other bytes, at most 999, fit in a Linux pipe
        // of usual size, so the child doesn't block. _exit skips the test program's exit handlers
        // in the child.
        if (write(ready[1], "s", 1) != 1) _exit(2);
        store.SaveGraph(graph().nodes, nullptr, 0, String(tstd::StringRef(target.c_str())));
      }
      _exit(0);
    }
    // With the parent's write end closed, a child that dies before its first byte makes the read
    // return 0 instead of waiting for ever.
    close(ready[1]);
    char mark = 0;
    ASSERT_EQ(read(ready[0], &mark, 1), 1);
    // Somewhere inside the first save or just after it.
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % static_cast<uint32_t>(2 * saveTime.count() + 1)));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Closed only after the child is gone, since a write to a pipe without a reader would end the
    // child with SIGPIPE instead of the kill.
    close(ready[0]);
    EXPECT_TRUE(WIFSIGNALED(status));
    const std::string now = Read(kGraphFile);
    ASSERT_TRUE(now == before || now == after) << "a file of " << now.size() << " bytes";
    (now == before ? old_ones : new_ones) += 1;
  }
  std::printf("killed saves: %d left the old graph, %d the new one\n", old_ones, new_ones);
}

// The damaged-file table.

struct DamagedRow {
  const char* what;
  std::string file;
  const char* message;
  bool setAside;  // the graph moved to ".bad" and the others deleted
  bool fallback;  // download and old format tried
};

std::string Truncated(const std::string& s, size_t n) { return s.substr(0, n); }

// An empty file, or one with an unusable magic or node count, is treated as no graph at all, so
// the download and the old format are tried. A file that fails later, on its kind, sizes, stream
// or node values, is refused without them.
std::vector<DamagedRow> DamagedGraphs() {
  // The eight nodes take 1760 bytes unpacked, 220 each. That is the size the messages ask for:
  // 1761 is one byte too many and 1700 is 60 short.
  auto with = [](auto change) {
    FileParts p = GraphFile(LineOfNodes(8));
    change(p);
    return BuildFile(p);
  };
  // A graph whose one node is changed.
  auto node = [](int index, auto change) {
    std::vector<TestNode> nodes = LineOfNodes(8);
    change(nodes[static_cast<size_t>(index)]);
    return BuildFile(GraphFile(nodes));
  };
  const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
  std::string good = with([](FileParts&) {});
  // Every refusal of a file that was there sets it aside: the analysis its refusal starts saves over the path.
  std::vector<DamagedRow> rows = {
      {"empty file", "", "Unable to open Graph file for reading (filename: '", false, true},
      // The zero-padded header of a 10-byte file keeps its magic; its length reads 0.
      {"10 bytes", Truncated(good, 10), "Paths length is overflowed (got: '0').", true, true},
      {"3 bytes", Truncated(good, 3), "Unable to read magic of Graph (filename: '", true, true},
      {"23 bytes", Truncated(good, 23), "Unable to read tstd::ULZ data for Graph", true, false},
      {"bad magic", with([](FileParts& p) {
         p.magic = {'A', 'B', 'C', 'D'};
       }),
       "Unable to read magic of Graph", true, true},
      {"length 0", with([](FileParts& p) { p.length = 0; }), "Paths length is overflowed (got: '0').", true, true},
      {"length 7", with([](FileParts& p) { p.length = 7; }), "Paths length is overflowed (got: '7').", true, true},
      {"length 4097", with([](FileParts& p) { p.length = 4097; }), "Paths length is overflowed (got: '4097').", true,
       true},
      {"kind bit", with([](FileParts& p) { p.options = 0x40; }), "Incorrect storage format for Graph", true, false},
      {"compressed size negative", with([](FileParts& p) { p.compressedSize = -5; }),
       "Unable to read tstd::ULZ data for Graph", true, false},
      {"compressed size past the end", with([](FileParts& p) { p.compressedSize = 5000; }),
       "Unable to read tstd::ULZ data for Graph", true, false},
      {"uncompressed too large", with([](FileParts& p) { p.uncompressedSize = 1761; }),
       "Uncompressed size is too large (got: '1761', need: '1760').", true, false},
      {"uncompressed short", with([](FileParts& p) { p.uncompressedSize = 1700; }),
       "Uncompressed size differs (got: '1700', need: '1760').", true, false},
      {"corrupt stream", with([](FileParts& p) {
         p.stream = {0xE0, 0x7F, 1, 2, 3};
       }),
       "Unable to decompress tstd::ULZ data for Graph", true, false},
      {"NaN origin", node(3, [&](TestNode& n) { n.origin[1] = nan; }), "Node 3 is invalid.", true, false},
      {"number differs from index", node(5, [](TestNode& n) { n.number = 9; }), "Node 5 is invalid.", true, false},
      // Values the text import refuses are refused here as well: a jump link's velocity becomes the bot's own.
      {"NaN radius", node(1, [&](TestNode& n) { n.radius = nan; }), "Node 1 is invalid.", true, false},
      {"infinite light", node(2, [&](TestNode& n) { n.light = -inf; }), "Node 2 is invalid.", true, false},
      {"NaN camp start", node(4, [&](TestNode& n) { n.campStart[0] = nan; }), "Node 4 is invalid.", true, false},
      {"infinite camp end", node(6, [&](TestNode& n) { n.campEnd[1] = inf; }), "Node 6 is invalid.", true, false},
      {"NaN jump velocity",
       node(7,
            [&](TestNode& n) {
              // The NaN has to be in a link that is in use, because the velocity of an empty slot
              // is ignored.
              n.links[1].flags = 1;
              n.links[1].velocity[2] = nan;
            }),
       "Node 7 is invalid.", true, false},
  };
  return rows;
}

TEST_F(DataFiles, DamagedGraphsAreRefusedWithTheirMessageAndSideEffects) {
  DataStore& store = DataStore::instance();
  for (const DamagedRow& row : DamagedGraphs()) {
    SCOPED_TRACE(row.what);
    removals_ = downloads_ = imports_ = 0;
    store.attempts = 0;
    // With a .bad copy left from the row before, the next refused graph would take another name
    // and the check below would read the wrong file.
    fs::remove(folder_->Path(kGraphFile + ".bad"));
    folder_->Write(kGraphFile, row.file);
    folder_->Write(kPracticeFile, "old practice");
    // Twenty live nodes and a quota of 9 give the refusal something to clear: both must be 0
    // afterwards.
    FillGraph(20);
    engine_->cvars.SetText(engine_->cvars.Find("tn_quota"), "9");
    size_t mark = engine_->log.Mark();
    tstd::Array<Node> out;
    EXPECT_FALSE(store.LoadGraph(out, nullptr, nullptr));
    EXPECT_NE(engine_->log.ConsoleText(mark).find(row.message), std::string::npos) << engine_->log.ConsoleText(mark);
    EXPECT_EQ(graph().node_count(), 0);
    EXPECT_EQ(Quota(), 0.0f);
    EXPECT_GE(removals_, 1);
    // Both hooks answer false, so a row with fallback passes through the download and then the
    // import, once each.
    EXPECT_EQ(downloads_, row.fallback ? 1 : 0);
    EXPECT_EQ(imports_, row.fallback ? 1 : 0);
    EXPECT_EQ(Exists(kGraphFile + ".bad"), row.setAside);
    if (row.setAside) {
      EXPECT_EQ(Read(kGraphFile + ".bad"), row.file);
    }
    // Setting the graph aside also deletes the practice file. The empty graph file is the one row
    // where both stay.
    EXPECT_EQ(Exists(kGraphFile), !row.setAside);
    EXPECT_EQ(Exists(kPracticeFile), !row.setAside);
    EXPECT_EQ(graph().header.options, 0) << "the refused header is not kept";
    EXPECT_EQ(engine_->files_freed, engine_->files_loaded);
  }
}

// The refused graphs have 8, 9 and 10 nodes, so each copy can be told apart. Copies are numbered
// as they arrive, and an earlier one is not written over.
TEST_F(DataFiles, ASecondRefusedGraphDoesNotReplaceTheFirstCopy) {
  DataStore& store = DataStore::instance();
  std::vector<std::string> refused;
  for (int i = 0; i < 3; ++i) {
    std::vector<TestNode> nodes = LineOfNodes(8 + i);
    nodes[2].origin[2] = std::nanf("");
    refused.push_back(BuildFile(GraphFile(nodes)));
    folder_->Write(kGraphFile, refused.back());
    store.attempts = 0;
    tstd::Array<Node> out;
    EXPECT_FALSE(store.LoadGraph(out, nullptr, nullptr));
    EXPECT_FALSE(Exists(kGraphFile));
  }
  EXPECT_EQ(Read(kGraphFile + ".bad"), refused[0]);
  EXPECT_EQ(Read(kGraphFile + ".bad2"), refused[1]);
  EXPECT_EQ(Read(kGraphFile + ".bad3"), refused[2]);
}

// Versions 1 and 3 still load, 1 silently and 3 with a request to upgrade. Two equal names leave
// modifiedBy empty, and a name that fills its field without a terminator comes back cut to fit.
TEST_F(DataFiles, GraphVersionsAndAuthorBlocks) {
  DataStore& store = DataStore::instance();
  struct Row {
    const char* what;
    int32_t version;
    std::vector<uint8_t> tail;
    const char* author;
    const char* modified;
    bool warned;
  } rows[] = {
      {"version 1", 1, {}, "", "", false},
      {"version 3", 3, {}, "", "", true},
      {"author block of 40 bytes", 2, AuthorBytes("maker", 77, "fixer"), "maker", "(none)", false},
      {"equal texts", 2, AuthorBytes("same", 1, "same"), "same", "", false},
      {"author without NUL", 2, AuthorBytes(std::string(32, 'A'), 1, "b"), "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", "b",
       false},
  };
  // The name takes 32 of the 40 bytes and the map size 4, which leaves 4 for the second text. That
  // text is incomplete, so it reads (none).
  rows[2].tail.resize(40);  // cut short inside the modified-by text
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    FileParts parts = GraphFile(LineOfNodes(8));
    parts.version = r.version;
    if (!r.tail.empty()) parts.options |= OptionAuthored, parts.tail = r.tail;
    folder_->Write(kGraphFile, BuildFile(parts));
    // Without this, a file that has no author block would be judged by the texts of the row
    // before.
    graph().authorBlock = AuthorBlock{};
    store.attempts = 0;
    size_t mark = engine_->log.Mark();
    tstd::Array<Node> out;
    AuthorBlock block{};
    ASSERT_TRUE(store.LoadGraph(out, &block, nullptr));
    std::string console = engine_->log.ConsoleText(mark);
    EXPECT_EQ(console.find("Graph version mismatch Graph") != std::string::npos, r.warned) << console;
    if (r.warned) {
      EXPECT_NE(console.find("(got: '3', need: '2') Please, upgrade Trevin."), std::string::npos);
    } else {
      EXPECT_EQ(console, "");
    }
    EXPECT_STREQ(graph().authorBlock.author, r.author);
    EXPECT_STREQ(graph().authorBlock.modifiedBy, r.modified);
    EXPECT_EQ(graph().header.version, r.version);
  }
}

TEST_F(DataFiles, LinksToMissingNodesAreClearedAndCounted) {
  std::vector<TestNode> nodes = LineOfNodes(8);
  // With nodes 0 to 7, all three indices are out of range: 8 is just past the end, and -7 is
  // negative without being the -1 of an empty slot. Each becomes -1 and the load still succeeds.
  nodes[2].links[3].index = 5000;
  nodes[4].links[6].index = -7;
  nodes[6].links[7].index = 8;
  // What an empty or cleared slot holds besides its index means nothing and refuses nothing.
  nodes[2].links[3].velocity[0] = std::nanf("");
  nodes[3].links[5].velocity[1] = std::numeric_limits<float>::infinity();
  folder_->Write(kGraphFile, BuildFile(GraphFile(nodes)));
  tstd::Array<Node> out;
  ASSERT_TRUE(DataStore::instance().LoadGraph(out, nullptr, nullptr));
  EXPECT_EQ(out[2].links[3].index, -1);
  EXPECT_EQ(out[4].links[6].index, -1);
  EXPECT_EQ(out[6].links[7].index, -1);
  EXPECT_EQ(out[6].links[0].index, 7);
  EXPECT_NE(Console().find("Cleared 3 links to missing nodes in Graph"), std::string::npos);
}

// Unlike a refused graph, a refused practice file leaves the live nodes, the bots and the quota as
// they were.
TEST_F(DataFiles, OtherKindsAreRefusedWithoutTouchingTheGraph) {
  DataStore& store = DataStore::instance();
  FillGraph(10);
  // Starts from a file that fits the live graph: 10 nodes and 24 bytes, which is two entries of
  // 12. A row then spoils one field; 25 bytes, for example, are no whole number of entries.
  auto practice = [](auto change) {
    FileParts p;
    p.options = OptionPractice;
    p.version = 6;
    p.length = 10;
    p.body.assign(24, 1);
    change(p);
    return BuildFile(p);
  };
  struct Row {
    const char* what;
    std::string file;
    const char* message;
  } rows[] = {
      {"count differs", practice([](FileParts& p) { p.length = 9; }),
       "Damaged Practice (filename: '%'). Mismatch number of nodes (got: '9', need: '10')."},
      {"version", practice([](FileParts& p) { p.version = 5; }), "Version number differs (got: '5', need: '6')."},
      {"kind bit", practice([](FileParts& p) { p.options = OptionGraph; }), "Incorrect storage format for Practice"},
      {"not whole entries", practice([](FileParts& p) { p.body.assign(25, 1); }), "Uncompressed size differs"},
      {"missing", "", "Unable to open Practice file for reading"},
  };
  engine_->cvars.SetText(engine_->cvars.Find("developer"), "1");  // verbose: the refusals are logged
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    folder_->Write(kPracticeFile, r.file);
    size_t mark = engine_->log.Mark();
    tstd::Array<PracticeEntry> out;
    EXPECT_FALSE(store.LoadPractice(out));
    std::string console = engine_->log.ConsoleText(mark);
    std::string message = r.message;
    // The % marks where the file name is printed, so the text before it and the text after it are
    // searched for separately.
    size_t hole = message.find('%');
    if (hole != std::string::npos) {
      EXPECT_NE(console.find(message.substr(0, hole)), std::string::npos) << console;
      message = message.substr(hole + 1);
    }
    EXPECT_NE(console.find(message), std::string::npos) << console;
    EXPECT_EQ(graph().node_count(), 10);
    EXPECT_EQ(removals_, 0);
    EXPECT_EQ(Quota(), 9.0f);
  }
}

TEST_F(DataFiles, TheFallbackReloadsAndGivesUpAfterThreeAttempts) {
  DataStore& store = DataStore::instance();
  // No graph exists yet, so the first attempt fails, the download writes one of 9 nodes and
  // answers true, and the load runs again. The import is not reached.
  download_answer_ = true;
  download_writes_ = BuildFile(GraphFile(LineOfNodes(9)));
  tstd::Array<Node> out;
  ASSERT_TRUE(store.LoadGraph(out, nullptr, nullptr));
  EXPECT_EQ(out.length(), 9u);
  EXPECT_EQ(downloads_, 1);
  EXPECT_EQ(imports_, 0);
  // A download that claims success without a file: the third attempt gives up.
  fs::remove(folder_->Path(kGraphFile));
  download_writes_.clear();
  downloads_ = 0;
  store.attempts = 0;
  size_t mark = engine_->log.Mark();
  // The first two attempts each end in a download that claims success, and the third stops before
  // another one, hence 2. Giving up sets the count back to 0 for the next load.
  EXPECT_FALSE(store.LoadGraph(out, nullptr, nullptr));
  EXPECT_EQ(downloads_, 2);
  EXPECT_EQ(store.attempts, 0);
  EXPECT_NE(engine_->log.ConsoleText(mark).find("Giving up after repeated attempts."), std::string::npos);
}

// With keep true the graph file stays and a reload is asked for; with false it is deleted too and
// nothing is reloaded. Both ways empty the live graph and remove the bots once.
TEST_F(DataFiles, DeleteMapFilesInBothModes) {
  DataStore& store = DataStore::instance();
  int reloads = 0;
  store.seams.reloadGraph = [&reloads] { ++reloads; };
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    // The matrix file is not written, so the deletion also meets a missing file, which it reports
    // before going on.
    for (const std::string& f : {kGraphFile, kPracticeFile, kVistableFile}) folder_->Write(f, "x");
    FillGraph(10);
    // A quota of 4 differs from both results: keeping the graph brings back the defined 9,
    // deleting it sets 0.
    engine_->cvars.SetText(engine_->cvars.Find("tn_quota"), "4");
    removals_ = 0;
    size_t mark = engine_->log.Mark();
    store.DeleteMapFiles(keep, false);
    std::string console = engine_->log.ConsoleText(mark);
    EXPECT_EQ(Exists(kGraphFile), keep);
    EXPECT_FALSE(Exists(kPracticeFile) || Exists(kVistableFile));
    EXPECT_NE(console.find("has been deleted from the hard disk"), std::string::npos);
    EXPECT_NE(
        console.find("Unable to open " + std::string(tstd::Path::native(tstd::StringRef(kMatrixFile.c_str())).c_str())),
        std::string::npos)
        << console;
    EXPECT_EQ(removals_, 1);
    EXPECT_EQ(graph().node_count(), 0);
    EXPECT_EQ(reloads, keep ? 1 : 0);
    EXPECT_EQ(Quota(), keep ? 9.0f : 0.0f);
  }
  // Quiet: nothing printed.
  size_t mark = engine_->log.Mark();
  // The last round kept the graph file and the others are missing, so there is cause for both
  // kinds of message and neither may appear.
  store.DeleteMapFiles(false, true);
  EXPECT_EQ(engine_->log.ConsoleText(mark), "");
}

}  // namespace
}  // namespace bot::test
