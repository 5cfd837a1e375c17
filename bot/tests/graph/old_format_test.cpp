// The older waypoint format through real files: the header rules, damaged records that leave the graph as it was,
// the camp conversion, the saved conversion, the loader's fallback, and the export's bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "graph/old_format.h"
#include "support/logger.h"
#include "tests/graph/exchange_fixture.h"
#include "tests/graph/old_format_builders.h"

namespace bot::test {
namespace {

namespace fs = std::filesystem;
// Writes byte-exact files in the older format to this path, imports them over a known eight-node
// graph and looks at what the shared graph holds afterwards. A refused file must leave that graph
// unchanged, while an accepted one replaces it and is saved at once in the newer format. The
// export tests go the other way and compare the written file with the builder's bytes. The order
// matters throughout: the file and the prior graph must both be in place before the import runs.
const std::string kOldFile = kExchangeData + "owf/de_test.owf";
// The import saves its conversion here, so the presence of this file shows whether a conversion
// went through.
const std::string kGraphFile = kExchangeData + "graph/de_test.graph";

class OldFormat : public ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    // These nodes lie 3 units apart at y = 1, while the built records lie 64 apart at y = 32, so a
    // partly replaced graph can't be mistaken for the prior one.
    for (int i = 0; i < 8; ++i) prior_.push_back(MakeNode(i, 3.0f * i, 1, 2));
  }
  bool ImportFile(const OldFile& f) {
    folder_->Write(kOldFile, BuildOldFile(f));
    // The prior graph is put back before every import, so a case that was accepted leaves nothing
    // behind for the next.
    Install(prior_);
    return graph().ImportOldFormat();
  }
  bool GraphIsPrior() const {
    // Comparing the counts first keeps the loop from reading past the end of a shorter graph. The
    // nodes are then compared byte for byte, so a change in a field that no test names is found as
    // well.
    if (graph().node_count() != static_cast<int32_t>(prior_.size())) return false;
    for (size_t i = 0; i < prior_.size(); ++i)
      if (!SameBytes(graph().node(static_cast<int32_t>(i)), prior_[i])) return false;
    return true;
  }
  int32_t SavedOptions() const {
    const std::string f = ReadFile(kGraphFile);
    int32_t v = 0;
    // The options are the four bytes at offset 8, so the file must hold at least 8 + 4 = 12. A
    // shorter one gives 0, which matches none of the expected option sets.
    if (f.size() >= 12) std::memcpy(&v, f.data() + 8, 4);
    return v;
  }
  std::vector<Node> prior_;
};

TEST_F(OldFormat, TheHeaderDecidesWhetherTheFileIsTaken) {
  struct Case {
    const char* what;
    OldFile file;
    bool taken;
  };
  auto with = [](auto change) {
    OldFile f;
    // Every case starts from nine sound records and then changes what it names, so a refusal can
    // be put down to that change.
    f.records = OldLine(9);
    change(f);
    return f;
  };
  // In the last case the header counts 8 while nine records follow. Record 7 would link to node 8,
  // which is outside the count, so that link is removed.
  std::vector<Case> cases = {
      {"as written", with([](OldFile&) {}), true},
      {"map name in capitals", with([](OldFile& f) { f.map = "DE_Test"; }), true},
      {"another map", with([](OldFile& f) { f.map = "de_test2"; }), false},
      {"wrong magic", with([](OldFile& f) { f.magic = std::string("OXBWAX!\0", 8); }), false},
      {"version 6", with([](OldFile& f) { f.version = 6; }), false},
      {"no nodes", with([](OldFile& f) { f.count = 0, f.records.clear(); }), false},
      {"4097 nodes", with([](OldFile& f) { f.count = 4097; }), false},
      {"more records than counted", with([](OldFile& f) { f.count = 8, f.records[7].index[0] = -1; }), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ImportFile(c.file), c.taken) << c.what;
    if (!c.taken) {
      EXPECT_TRUE(GraphIsPrior()) << c.what;
    }
  }
  // 4096 nodes is the largest count taken; the case above shows 4097 refused.
  OldFile big;
  big.records = OldLine(4096);
  EXPECT_TRUE(ImportFile(big));
  EXPECT_EQ(graph().node_count(), 4096);
}

TEST_F(OldFormat, ShortAndDamagedFilesLeaveTheGraph) {
  OldFile f;
  f.records = OldLine(12);
  // Twelve records make 80 + 12 * 204 = 2528 bytes. The cut case keeps 80 + 9 * 204 + 100 = 2016,
  // so nine whole records are there to be read and still none may reach the graph.
  const std::string whole = BuildOldFile(f);
  struct Case {
    const char* what;
    std::string bytes;
  };
  OldFile renumbered = f;
  // The number 6 is valid in a file of twelve records but doesn't match the record's place, 5.
  renumbered.records[5].number = 6;
  OldFile negative = f;
  negative.records[3].number = -1;
  OldFile nan = f;
  // The two records before this one are sound, so the import must not touch the graph until it has
  // looked at them all.
  nan.records[2].origin[2] = std::nanf("");
  const std::vector<Case> cases = {
      {"empty file", ""},
      {"79 bytes", whole.substr(0, 79)},
      {"cut inside the tenth record", whole.substr(0, 80 + 9 * 204 + 100)},
      {"a number out of place", BuildOldFile(renumbered)},
      {"a negative number", BuildOldFile(negative)},
      {"a non-finite origin", BuildOldFile(nan)},
  };
  for (const Case& c : cases) {
    folder_->Write(kOldFile, c.bytes);
    Install(prior_);
    EXPECT_FALSE(graph().ImportOldFormat()) << c.what;
    EXPECT_TRUE(GraphIsPrior()) << c.what;
    EXPECT_FALSE(Exists(kGraphFile)) << c.what;
  }
  // A missing file must be refused too, not just a damaged one.
  fs::remove(folder_->Path(kOldFile));
  EXPECT_FALSE(graph().ImportOldFormat());
}

TEST_F(OldFormat, RecordsBecomeNodesAndTheConversionIsSaved) {
  OldFile f;
  f.author = std::string(32, 'z');  // fills its field: no terminator
  f.records = OldLine(9);
  OldRecord& r = f.records[4];
  r.flags = Camp | Crouch;
  r.campStart[0] = 11, r.campStart[1] = 12, r.campEnd[0] = 13, r.campEnd[1] = 14;
  // The file has nodes 0 to 8, so 9 is the first number past the end. This link and the negative
  // one are expected to come out as -1, while slot 4 behind them keeps its place.
  r.index[2] = 9;    // beyond the file
  r.index[3] = -20;  // no node at all
  r.index[4] = 0, r.linkFlags[4] = 1, r.distance[4] = 300;
  r.velocity[4][0] = 1.5f, r.velocity[4][1] = -2, r.velocity[4][2] = 250;
  // Set to non-zero values to show that the import drops the stored visibility counts; both are
  // expected as 0 below.
  r.visibleStand = 7, r.visibleCrouch = 8;
  Edict* editor = engine_->edicts.At(1);
  graph().editor = editor;
  const size_t mark = Mark();
  ASSERT_TRUE(ImportFile(f));
  EXPECT_NE(Console(mark).find("Converting old OWF to new format Graph."), std::string::npos);
  EXPECT_EQ(graph().editor, editor);  // set aside for the save only
  EXPECT_EQ(graph().author.length(), 32u);
  ASSERT_EQ(graph().node_count(), 9);
  const Node& n = graph().node(4);
  EXPECT_EQ(n.number, 4);
  EXPECT_EQ(n.flags, Camp | Crouch);
  // Record 4 of the line lies at 64 * 4 = 256.
  EXPECT_EQ(n.origin.x, 256.0f);
  EXPECT_EQ(n.origin.y, 32.0f);
  EXPECT_EQ(n.radius, 16.0f);
  // The older record has no light field, so the node is marked as not measured.
  EXPECT_EQ(n.light, kLightUnmeasured);
  EXPECT_EQ(n.campStart.x, 11.0f);
  EXPECT_EQ(n.campStart.y, 12.0f);
  // The older format stores two components for each camp direction, so z has no source and stays
  // 0.
  EXPECT_EQ(n.campStart.z, 0.0f);
  EXPECT_EQ(n.campEnd.x, 13.0f);
  EXPECT_EQ(n.campEnd.y, 14.0f);
  EXPECT_EQ(n.links[0].index, 5);
  EXPECT_EQ(n.links[1].index, 3);
  EXPECT_EQ(n.links[2].index, -1);
  EXPECT_EQ(n.links[3].index, -1);
  EXPECT_EQ(n.links[4].index, 0);
  EXPECT_EQ(n.links[4].flags, 1);
  EXPECT_EQ(n.links[4].distance, 300);
  EXPECT_EQ(n.links[4].velocity.x, 1.5f);
  EXPECT_EQ(n.links[4].velocity.y, -2.0f);
  EXPECT_EQ(n.links[4].velocity.z, 250.0f);
  EXPECT_EQ(n.visibleStand, 0);
  EXPECT_EQ(n.visibleCrouch, 0);
  // Exactly the conversion mark before the save; the save adds what a saved graph carries.
  EXPECT_EQ(SavedOptions(), OptionConverted | OptionAuthored | OptionGraph);
  ASSERT_TRUE(Exists(kGraphFile));
}

TEST_F(OldFormat, FixCampTurnsCampPointsIntoViewAnglesAfterTheFirstRecord) {
  OldFile f;
  f.records = OldLine(9);
  // The three records get the same position and camp points, so differing results come only from
  // the record's place and, for record 2, from its crouch flag.
  for (int i : {0, 1, 2}) {
    OldRecord& r = f.records[static_cast<size_t>(i)];
    r.origin[0] = 0, r.origin[1] = 0;
    r.campStart[0] = 100, r.campStart[1] = 0;
    r.campEnd[0] = 0, r.campEnd[1] = 100;
  }
  f.records[2].flags = Crouch;
  // Has to be set before the import, because the camp values are converted while the records are
  // read.
  cv("graph_fixcamp").set(1.0f);
  ASSERT_TRUE(ImportFile(f));
  const float pi = 3.14159265358979f;
  // The expected drop is 17 units standing and 15 crouching over a distance of 100, which gives
  // about 9.65 and 8.53 degrees. The yaw follows from the direction: 0 for the point along x and
  // 90 for the one along y.
  const float standing = std::atan2(17.0f, 100.0f) * 180.0f / pi;  // looking down at the point: pitch up negated
  const float crouching = std::atan2(15.0f, 100.0f) * 180.0f / pi;
  EXPECT_EQ(graph().node(0).campStart.x, 100.0f);  // the first record is taken as stored
  EXPECT_EQ(graph().node(0).campEnd.y, 100.0f);
  EXPECT_NEAR(graph().node(1).campStart.x, standing, 1e-3);
  EXPECT_NEAR(graph().node(1).campStart.y, 0.0f, 1e-3);
  EXPECT_NEAR(graph().node(1).campEnd.x, standing, 1e-3);
  EXPECT_NEAR(graph().node(1).campEnd.y, 90.0f, 1e-3);
  EXPECT_NEAR(graph().node(2).campStart.x, crouching, 1e-3);
  EXPECT_EQ(graph().node(2).campEnd.z, 0.0f);
}

TEST_F(OldFormat, TheLoaderFallsBackToTheOlderFile) {
  OldFile f;
  f.records = OldLine(10);
  // Only the older file is written, so the load can succeed through the fallback alone.
  folder_->Write(kOldFile, BuildOldFile(f));
  // The loader reaches the import through this hook, so the test has to connect it before loading.
  DataStore::instance().seams.importOldFormat = [] { return graph().ImportOldFormat(); };
  ASSERT_TRUE(graph().LoadGraphData());
  EXPECT_EQ(graph().node_count(), 10);
  EXPECT_EQ(graph().header.options & OptionConverted, OptionConverted);
  EXPECT_STREQ(graph().author.c_str(), "Oxbow Maker");
}

TEST_F(OldFormat, ExportWritesTheBuildersBytes) {
  OldFile f;
  f.records = OldLine(9);
  f.records[3].flags = Camp;
  f.records[3].campStart[0] = -45.5f, f.records[3].campStart[1] = 170;
  f.records[3].campEnd[0] = 12, f.records[3].campEnd[1] = -3;
  f.records[6].index[5] = 2, f.records[6].linkFlags[5] = 1, f.records[6].distance[5] = 90;
  f.records[6].velocity[5][2] = 300;
  const std::string original = BuildOldFile(f);
  ASSERT_TRUE(ImportFile(f));
  // The input is removed so that the bytes compared below can only come from the export.
  fs::remove(folder_->Path(kOldFile));
  graph().ExportOldFormat();
  EXPECT_EQ(ReadFile(kOldFile), original);  // camp directions as read, visible counts zero
  EXPECT_FALSE(Exists(kOldFile + ".tmp"));

  // An author of 31 characters is expected back as 30, so the export shortens the name below the
  // 32 bytes of its field.
  graph().author.assign(std::string(31, 'q').c_str());
  // Imported counts are zero, so this one is set by hand to show that the export writes the node's
  // current value.
  graph().nodes[1].visibleStand = 5;
  graph().ExportOldFormat();
  OldFile expected = f;
  expected.author = std::string(30, 'q');
  expected.records[1].visibleStand = 5;
  EXPECT_EQ(ReadFile(kOldFile), BuildOldFile(expected));

  graph().author.assign("");
  graph().ExportOldFormat();
  expected.author = "Trevin";
  EXPECT_EQ(ReadFile(kOldFile), BuildOldFile(expected));
}

TEST_F(OldFormat, AnExportThatCannotBeWrittenIsLogged) {
  Install(prior_);
  // Without its folder the file can't be created, and the export doesn't make the folder itself.
  fs::remove_all(folder_->Path(kExchangeData + "owf"));
  // The message goes through the logger, so its output is led to the server console, where the
  // test can read it.
  tstd::logger().set_print([](const char* text) { game().ServerPrint(text); });
  const size_t mark = Mark();
  graph().ExportOldFormat();
  // The logger is shared, so the hook is taken off before the expectation and later tests don't
  // print through it.
  tstd::logger().set_print(nullptr);
  EXPECT_NE(Console(mark).find("Error writing 'de_test.owf' node file."), std::string::npos) << Console(mark);
}

}  // namespace
}  // namespace bot::test
