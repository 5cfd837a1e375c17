// The graph text format through real files: the exported document's structure and numbers, the round trip, every
// refusal of the import with the graph left as it was, and what a successful import sets.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "graph/graph_text.h"
#include "support/conf.h"
#include "tests/graph/exchange_fixture.h"

namespace bot::test {
namespace {

namespace fs = std::filesystem;
// The tests read and write this path through the fixture, while the graph uses its own
// TextGraphPath. Both have to name the same file.
const std::string kTextFile = kExchangeData + "graph/de_test.graph.txt";

// With the default flags and velocity, a link whose distance equals the length computed from the
// origins is plain, and the export puts it in the short links list. Any other distance, flag or
// velocity makes it a link block of its own.
Link MakeLink(int16_t to, int32_t distance, uint16_t flags = 0, tstd::Vec3D velocity = {}) {
  Link l;
  l.index = to;
  l.distance = distance;
  l.flags = flags;
  l.velocity = velocity;
  return l;
}

// Plain, jump and odd-distance links, named and unnamed flags, camp, measured and unmeasured light.
std::vector<Node> Sample() {
  // Node 1 is 50 higher than node 0, yet its plain distance is 100, so height does not count. All
  // coordinates fit two decimals, which lets them survive the text exactly.
  std::vector<Node> g = {MakeNode(0, 0, 0, 0), MakeNode(1, 100, 0, 50), MakeNode(2, 0.25f, 200.5f, -8.75f)};
  g[0].radius = 32;
  g[0].light = kLightUnmeasured;
  // NarrowPlace has no name in the text, so it checks that nameless bits are dropped on export.
  g[0].flags = Crouch | Camp | NarrowPlace;
  g[0].campStart = tstd::Vec3D(10, 20, 0);
  g[0].campEnd = tstd::Vec3D(30, 40, 0);
  g[0].links[0] = MakeLink(1, 100);
  g[0].links[1] = MakeLink(2, 7, 1, tstd::Vec3D(1, 2, 3));
  g[1].light = 50.5f;
  // Slot 0 of node 1 stays free on purpose. The import packs links from the first slot, so the
  // round trip moves these two.
  g[1].links[1] = MakeLink(0, 100);
  // No flag and no velocity, but 999 is not the length between the nodes, so this link must keep
  // its distance in a block.
  g[1].links[2] = MakeLink(2, 999);
  g[2].radius = 16.5f;
  g[2].light = 9999995.0f;  // approximately unmeasured
  // Sniper has a name in the text and 0x800 has none, so only Sniper comes back after an import.
  g[2].flags = Sniper | 0x800;
  return g;
}

// Exact float comparison is intended: a coordinate changed by the trip through text has to fail.
bool SameVec(const tstd::Vec3D& a, const tstd::Vec3D& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The children's names of a block, in order.
std::vector<std::string> Keys(const tstd::ConfNode& block) {
  // Repeated names are kept, so a second link block in a node would show up in the list.
  std::vector<std::string> out;
  for (const tstd::ConfNode* c : block.children) out.push_back(c->name.c_str());
  return out;
}
std::string Value(const tstd::ConfNode& block, const char* key) {
  const tstd::ConfNode* c = block.child(key);
  // A missing key gives readable text instead of a null access, so a failed comparison shows what
  // was absent.
  return c == nullptr ? "<missing>" : c->value.c_str();
}

// Fixture for tests that go through real files: Doc builds a small valid document, Import writes
// it to disk and reads it back through the graph, and Exported parses what the graph wrote.
class GraphText : public ExchangeTest {
 protected:
  // A document of count nodes on a line 100 units apart; extra lines go into the named node's block.
  static std::string Doc(int count, const std::map<int, std::string>& extra = {}, const std::string& meta = "") {
    // The refusal cases edit this text by offset, so its wording is fixed. The first line and the
    // key take 7 + 10 = 17 characters, which puts a one-digit count at offset 17 and ends its line
    // at 19.
    std::string t = "Meta {\n  nodes = " + std::to_string(count) + "\n" + meta + "}\nNodes {\n";
    for (int i = 0; i < count; ++i) {
      t += "  " + std::to_string(i) + " {\n    origin = \"" + std::to_string(i * 100) + " 0 0\"\n";
      auto it = extra.find(i);
      // Extra text follows the origin line as it stands, so it has to bring its own indentation
      // and line breaks.
      if (it != extra.end()) t += it->second;
      t += "  }\n";
    }
    return t + "}\n";
  }
  bool Import(const std::string& text) {
    folder_->Write(kTextFile, text);
    return graph().ImportText(graph().TextGraphPath(true));
  }
  void Exported(tstd::ConfDocument& doc) {
    // The export has to be readable by the parser itself, before any single value is compared.
    EXPECT_TRUE(doc.load(tstd::StringRef(ReadFile(kTextFile).c_str()), "export")) << doc.error().c_str();
  }
};

TEST_F(GraphText, ExportWritesTheMetaAndNodeBlocks) {
  Install(Sample());
  // An empty author is not written as such; the Meta block below carries the default name instead.
  graph().author.assign("");
  graph().modifiedBy.assign("Ed Two");
  graph().authorBlock.mapSize = 1234;  // no map file: the kept size is written
  // Four option bits are set, but the text names two of them, Official and Converted. The import
  // supplies its own base value, so the others need no name.
  graph().header.options = OptionGraph | OptionOfficial | OptionConverted | OptionAuthored;
  const size_t mark = Mark();
  ASSERT_TRUE(graph().ExportText());
  EXPECT_NE(Console(mark).find("Graph text exported: 'dunmark/addons/trevin/data/graph/de_test.graph.txt' (3 nodes). "
                               "Commit it to the graphs repository."),
            std::string::npos)
      << Console(mark);
  // No temporary file may stay behind next to a finished export.
  EXPECT_FALSE(Exists(kTextFile + ".tmp"));

  tstd::ConfDocument doc;
  Exported(doc);
  const tstd::ConfNode& root = doc.root();
  // This check and the one on the node labels stop the test early, because the children are
  // reached by index afterwards.
  ASSERT_EQ(Keys(root), (std::vector<std::string>{"Meta", "Nodes"}));
  const tstd::ConfNode& meta = *root.children[0];
  ASSERT_EQ(meta.comments.length(), 2u);
  EXPECT_STREQ(meta.comments[0].c_str(), "text representation of the graph file, edit carefully");
  EXPECT_STREQ(meta.comments[1].c_str(),
               "import with 'tn graph import', write the binary graph with 'tn graph save' afterwards");
  EXPECT_EQ(Keys(meta), (std::vector<std::string>{"map", "nodes", "author", "modified", "mapSize", "options"}));
  EXPECT_EQ(Value(meta, "map"), "de_test");
  EXPECT_EQ(Value(meta, "nodes"), "3");
  EXPECT_EQ(Value(meta, "author"), "Trevin");
  EXPECT_EQ(Value(meta, "modified"), "Ed Two");
  EXPECT_EQ(Value(meta, "mapSize"), "1234");
  EXPECT_EQ(Value(meta, "options"), "Official, Converted");

  const tstd::ConfNode& nodes = *root.children[1];
  ASSERT_EQ(Keys(nodes), (std::vector<std::string>{"0", "1", "2"}));
  const tstd::ConfNode& n0 = *nodes.children[0];
  // There is no light key because the light is unmeasured. Of the two links, the one to node 1 is
  // plain and goes into links, and the jump gets the only link block.
  EXPECT_EQ(Keys(n0), (std::vector<std::string>{"origin", "radius", "links", "link", "flags", "camp"}));
  EXPECT_EQ(Value(n0, "origin"), "0.00 0.00 0.00");
  // Radius and light are written with one decimal, positions with two.
  EXPECT_EQ(Value(n0, "radius"), "32.0");
  EXPECT_EQ(Value(n0, "links"), "1");
  EXPECT_EQ(Value(n0, "flags"), "Crouch, Camp");  // the computed narrow-place bit has no name
  // Only x and y of the start and the end are written. The heights are lost, and the sample keeps
  // them at 0 so that the round trip still compares equal.
  EXPECT_EQ(Value(n0, "camp"), "10.00 20.00 30.00 40.00");
  const tstd::ConfNode& jump = *n0.child("link");
  EXPECT_EQ(Keys(jump), (std::vector<std::string>{"to", "distance", "flags", "velocity"}));
  EXPECT_EQ(Value(jump, "to"), "2");
  EXPECT_EQ(Value(jump, "distance"), "7");
  EXPECT_EQ(Value(jump, "flags"), "Jump");
  EXPECT_EQ(Value(jump, "velocity"), "1.00 2.00 3.00");

  const tstd::ConfNode& n1 = *nodes.children[1];
  EXPECT_EQ(Keys(n1), (std::vector<std::string>{"origin", "radius", "light", "links", "link"}));
  EXPECT_EQ(Value(n1, "origin"), "100.00 0.00 50.00");
  EXPECT_EQ(Value(n1, "radius"), "0.0");
  EXPECT_EQ(Value(n1, "light"), "50.5");
  EXPECT_EQ(Value(n1, "links"), "0");
  const tstd::ConfNode& odd = *n1.child("link");
  // Zero flags and zero velocity are left out, so the odd distance is all that sets this block
  // apart.
  EXPECT_EQ(Keys(odd), (std::vector<std::string>{"to", "distance"}));
  EXPECT_EQ(Value(odd, "distance"), "999");

  const tstd::ConfNode& n2 = *nodes.children[2];
  // Light is absent here too: 9999995 is close enough to the unmeasured value to count as such.
  // Empty links and a missing camp direction leave no key either.
  EXPECT_EQ(Keys(n2), (std::vector<std::string>{"origin", "radius", "flags"}));
  EXPECT_EQ(Value(n2, "origin"), "0.25 200.50 -8.75");
  EXPECT_EQ(Value(n2, "radius"), "16.5");
  EXPECT_EQ(Value(n2, "flags"), "Sniper");
}

TEST_F(GraphText, ExportRefusesAnEmptyGraphAndReportsAnUnwritableFolder) {
  size_t mark = Mark();
  EXPECT_FALSE(graph().ExportText());
  EXPECT_NE(Console(mark).find("Unable to export graph text. Graph is empty."), std::string::npos);
  Install(Sample());
  // Without its folder the file cannot be created, so the export fails at the write and not at the
  // empty-graph check.
  fs::remove_all(folder_->Path(kExchangeData + "graph"));
  // A new mark keeps the message of the first failure out of the second search.
  mark = Mark();
  EXPECT_FALSE(graph().ExportText());
  EXPECT_NE(Console(mark).find("Unable to write graph text file 'dunmark/addons/trevin/data/graph/de_test.graph.txt'."),
            std::string::npos)
      << Console(mark);
}

TEST_F(GraphText, ImportOfTheExportGivesTheSameGraphUpToSlotOrder) {
  std::vector<Node> before = Sample();
  before[2].links[0] = MakeLink(0, 200);  // a way back to node 0, so that the silent check passes
  Install(before);
  ASSERT_TRUE(graph().ExportText());
  // Emptying the graph first makes sure that everything compared below comes from the file.
  graph().Reset();
  planner().useShortestPath = true;  // what the matrix rebuild decides again for the imported graph
  const size_t mark = Mark();
  ASSERT_TRUE(graph().ImportText(graph().TextGraphPath(true)));
  EXPECT_FALSE(planner().useShortestPath);
  EXPECT_NE(Console(mark).find("Graph text imported: 3 nodes. Run 'tn graph apply' before adding bots."),
            std::string::npos);
  ASSERT_EQ(graph().node_count(), 3);
  for (int i = 0; i < 3; ++i) {
    const Node& a = before[static_cast<size_t>(i)];
    const Node& b = graph().node(i);
    EXPECT_EQ(b.number, i);
    EXPECT_TRUE(SameVec(b.origin, a.origin)) << i;
    EXPECT_EQ(b.radius, a.radius);
    EXPECT_TRUE(SameVec(b.campStart, a.campStart)) << i;
    EXPECT_TRUE(SameVec(b.campEnd, a.campEnd)) << i;
    // Bits without a name do not survive the text, so they are masked out of the expected flags.
    EXPECT_EQ(b.flags, a.flags & ~(NarrowPlace | 0x800)) << i;
    // The nearly unmeasured light of node 2 was left out of the file and returns as exactly
    // kLightUnmeasured.
    EXPECT_EQ(b.light, i == 1 ? 50.5f : kLightUnmeasured);
    using Key = std::tuple<int, int, int, float, float, float>;
    // Links are compared as a multiset: their slots may change, but a lost, added or doubled link
    // still fails.
    auto links = [](const Node& n) {
      std::multiset<Key> s;
      for (const Link& l : n.links)
        if (l.index != -1) s.insert({l.index, l.distance, l.flags, l.velocity.x, l.velocity.y, l.velocity.z});
      return s;
    };
    EXPECT_EQ(links(b), links(a)) << i;
  }
  // Plain links take the first slots.
  EXPECT_EQ(graph().node(1).links[0].index, 0);
  // Node 1 had these links in slots 1 and 2; after the import they fill slots 0 and 1.
  EXPECT_EQ(graph().node(1).links[1].index, 2);
  EXPECT_EQ(graph().node(1).links[2].index, -1);
  EXPECT_TRUE(graph().changed);
  EXPECT_EQ(graph().header.options, 0x248);
  EXPECT_EQ(graph().header.length, 3);
  // The import fills the buckets and node lists itself, so searches work without a further call.
  EXPECT_EQ(graph().buckets.count() > 0, true);
  EXPECT_EQ(graph().sniperPoints.length(), 1u);
}

TEST_F(GraphText, ImportTakesTheMetaTexts) {
  // Longer than the author block can keep: the graph's own author text holds all 40 letters, while
  // the fixed field is cut to 30.
  const std::string longName(40, 'a');
  ASSERT_TRUE(Import(Doc(2, {},
                         "  author = " + longName + "\n  modified = " + std::string(35, 'm') +
                             "\n  mapSize = 77\n  options = \"Official, Bogus,Imported \"\n")));
  EXPECT_EQ(std::string(graph().author.c_str()), longName);
  EXPECT_EQ(std::string(graph().authorBlock.author), std::string(30, 'a'));
  EXPECT_EQ(std::string(graph().authorBlock.modifiedBy), std::string(30, 'm'));
  EXPECT_EQ(graph().authorBlock.mapSize, 77);
  // The named options are added to the base value 0x248. The unknown name is ignored, unlike an
  // unknown node flag, which refuses the file, and the blank after Imported is trimmed.
  EXPECT_EQ(graph().header.options, 0x248 | OptionOfficial | OptionImported);

  // The second import shows that nothing carries over from the first: the map size falls back to 0
  // and the options to the base value. An author of X is replaced by the default name, and a
  // modifier that starts with (none) counts as nobody.
  ASSERT_TRUE(Import(Doc(2, {}, "  author = X\n  modified = \"(none) here\"\n")));
  EXPECT_STREQ(graph().author.c_str(), "Trevin");
  EXPECT_TRUE(graph().modifiedBy.empty());
  EXPECT_EQ(graph().authorBlock.mapSize, 0);
  EXPECT_EQ(graph().header.options, 0x248);
}

TEST_F(GraphText, EveryRefusalHasItsMessageAndLeavesTheGraph) {
  // A broken document and the text that the console must contain after it is refused.
  struct Case {
    std::string text;
    std::string message;
  };
  // The list 1, 2, up to 9 is one target more than a node has slots, so the message names 9.
  std::string nine;
  for (int i = 1; i <= 9; ++i) nine += (i > 1 ? ", " : "") + std::to_string(i);
  const std::string labelled5 = [] {
    std::string t = Doc(5);
    // The label of the last node is swapped for one of equal length. The count of five stays
    // right, so only the check on label order can refuse it.
    size_t at = t.find("  4 {");
    t.replace(at, 5, "  5 {");
    return t;
  }();
  // Each document breaks one rule and is otherwise valid, so the message shows which check refused
  // it. Flag names depend on case, and 1e39 is too large for a float. A link may not name its own
  // node, a negative number or the node count itself, such as 3 with three nodes. A ninth link is
  // refused whether it stands in the list or in a block, as both share the eight slots.
  const std::vector<Case> cases = {
      {"Meta {\n  nodes = 2\n", "Graph text parse error: "},
      {"Meta {\n  nodes = 1\n}\n", "Graph text is missing Meta or Nodes block."},
      {"Nodes {\n}\n", "Graph text is missing Meta or Nodes block."},
      {Doc(2).replace(0, 19, "Meta {\n"), "Graph text has invalid nodes count (-1)."},
      {"Meta {\n  nodes = 0\n}\nNodes {\n}\n", "Graph text has invalid nodes count (0)."},
      {"Meta {\n  nodes = 4097\n}\nNodes {\n}\n", "Graph text has invalid nodes count (4097)."},
      {Doc(3).replace(17, 1, "4"), "Graph text nodes count mismatch (declared 4, found 3)."},
      {labelled5, "Graph text has unexpected node label '5' (expected '4')."},
      {"Meta {\n  nodes = 1\n}\nNodes {\n  x0 {\n    origin = \"0 0 0\"\n  }\n}\n",
       "Graph text has unexpected node label 'x0' (expected '0')."},
      {"Meta {\n  nodes = 2\n}\nNodes {\n  0 {\n    origin = \"0 0 0\"\n  }\n  1 {\n    radius = 4\n  }\n}\n",
       "Graph text node 1 has no origin."},
      {Doc(2).replace(Doc(2).find("\"100 0 0\""), 9, "\"1 2\""), "Graph text node 1 has invalid origin."},
      {Doc(2).replace(Doc(2).find("\"100 0 0\""), 9, "\"inf 0 0\""), "Graph text node 1 has invalid origin."},
      {Doc(2).replace(Doc(2).find("\"100 0 0\""), 9, "\"1e39 0 0\""), "Graph text node 1 has invalid origin."},
      {Doc(2, {{1, "    flags = \"Crouch, crouch\"\n"}}), "Graph text node 1 has unknown flag 'crouch'."},
      {Doc(2, {{0, "    camp = \"1 2 3\"\n"}}), "Graph text node 0 has invalid camp direction."},
      {Doc(2, {{0, "    camp = \"nan 2 3 4\"\n"}}), "Graph text node 0 has invalid camp direction."},
      {Doc(2, {{1, "    radius = inf\n"}}), "Graph text node 1 has invalid radius."},
      {Doc(2, {{1, "    light = -nan\n"}}), "Graph text node 1 has invalid light."},
      {Doc(3, {{0, "    links = \"1, 0\"\n"}}), "Graph text node 0 has invalid link '0'."},
      {Doc(3, {{2, "    links = 3\n"}}), "Graph text node 2 has invalid link '3'."},
      {Doc(3, {{2, "    links = -1\n"}}), "Graph text node 2 has invalid link '-1'."},
      {Doc(3, {{2, "    links = \"1, two\"\n"}}), "Graph text node 2 has invalid link 'two'."},
      {Doc(10, {{0, "    links = \"" + nine + "\"\n"}}), "Graph text node 0 has invalid link '9'."},
      {Doc(10, {{0, "    links = \"1, 2, 3, 4, 5, 6, 7, 8\"\n    link {\n      to = 9\n    }\n"}}),
       "Graph text node 0 has invalid special link (to = 9)."},
      {Doc(3, {{1, "    link {\n      distance = 4\n    }\n"}}),
       "Graph text node 1 has invalid special link (to = -1)."},
      {Doc(3, {{1, "    link {\n      to = 7\n    }\n"}}), "Graph text node 1 has invalid special link (to = 7)."},
      {Doc(3, {{1, "    link {\n      to = x\n    }\n"}}), "Graph text node 1 has invalid special link (to = -1)."},
      {Doc(3, {{1, "    link {\n      to = 2\n      distance = -5\n    }\n"}}),
       "Graph text node 1 has invalid link distance (to = 2)."},
      {Doc(3, {{1, "    link {\n      to = 2\n      distance = far\n    }\n"}}),
       "Graph text node 1 has invalid link distance (to = 2)."},
      {Doc(3, {{1, "    link {\n      to = 2\n      flags = \"Jump, Duck\"\n    }\n"}}),
       "Graph text node 1 has unknown link flag 'Duck'."},
      {Doc(3, {{1, "    link {\n      to = 2\n      velocity = \"1 2\"\n    }\n"}}),
       "Graph text node 1 has invalid link velocity (to = 2)."},
      {Doc(3, {{1, "    link {\n      to = 2\n      velocity = \"0 inf 0\"\n    }\n"}}),
       "Graph text node 1 has invalid link velocity (to = 2)."},
  };
  // The graph that must survive has eight nodes, a count that none of the documents declare, so a
  // partial replacement would stand out.
  std::vector<Node> prior;
  for (int i = 0; i < 8; ++i) prior.push_back(MakeNode(i, 5.0f * i, 7, 9));
  for (const Case& c : cases) {
    Install(prior);
    // The flag is cleared after Install so that a refused import which sets it is noticed.
    graph().changed = false;
    graph().header.options = OptionGraph;
    const size_t mark = Mark();
    EXPECT_FALSE(Import(c.text)) << c.text;
    EXPECT_NE(Console(mark).find(c.message), std::string::npos) << c.text << "\n--\n" << Console(mark);
    ASSERT_EQ(graph().node_count(), 8) << c.message;
    // Whole records are compared byte by byte. Some documents fail in node 1 or 2, after earlier
    // nodes were read, so the import may not touch the graph until the full text is accepted.
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(SameBytes(graph().node(i), prior[static_cast<size_t>(i)])) << c.message;
    EXPECT_FALSE(graph().changed) << c.message;
    EXPECT_EQ(graph().header.options, OptionGraph) << c.message;
  }
}

TEST_F(GraphText, ImportReadsDefaultsAndComputesPlainDistances) {
  // Names and numbers are accepted with or without blanks around the commas. Node 0 names node 2
  // twice, once plain and once in a block, and both links are kept.
  ASSERT_TRUE(Import(Doc(3, {{0, "    links = \"1,2\"\n    link {\n      to = 2\n    }\n"},
                             {1, "    radius = 12.5\n    light = 3\n    flags = \" Goal ,TerroristOnly\"\n"}})));
  const Node& n0 = graph().node(0);
  EXPECT_EQ(n0.radius, 0.0f);
  // Missing light means unmeasured, not dark, while a missing radius is simply 0.
  EXPECT_EQ(n0.light, kLightUnmeasured);
  EXPECT_EQ(n0.links[0].index, 1);
  // The short list carries no distances, so they come from the origins: 100 to node 1 and 200 to
  // node 2.
  EXPECT_EQ(n0.links[0].distance, 100);
  EXPECT_EQ(n0.links[1].distance, 200);
  EXPECT_EQ(n0.links[2].index, 2);  // a special link without a distance gets the plain one
  EXPECT_EQ(n0.links[2].distance, 200);
  EXPECT_EQ(n0.links[3].index, -1);
  const Node& n1 = graph().node(1);
  EXPECT_EQ(n1.radius, 12.5f);
  EXPECT_EQ(n1.light, 3.0f);
  EXPECT_EQ(n1.flags, Goal | TerroristOnly);
}

TEST_F(GraphText, ExportEditImportAndSaveRoundTrip) {
  // The start is a binary graph of eight nodes 64 units apart, so the test passes through both
  // file formats.
  folder_->Write(kExchangeData + "graph/de_test.graph", BuildFile(GraphFile(LineOfNodes(8))));
  ASSERT_TRUE(graph().LoadGraphData());
  ASSERT_TRUE(graph().ExportText());
  std::string text = ReadFile(kTextFile);
  // A reviewer moves node 3, marks it a camp and adds a jump from node 2 to node 5.
  const size_t three = text.find("  3 {");
  ASSERT_NE(three, std::string::npos);
  const size_t origin = text.find("origin", three);
  const size_t line = text.find('\n', origin);
  // From the word origin to the end of its line everything is replaced, and the flags line is
  // added in the same step. Node 3 had no flags line to clash with.
  text.replace(origin, line - origin, "origin = \"192.00 40.00 8.00\"\n    flags = Camp");
  const size_t two = text.find("  2 {");
  // The block goes right after the opening line of node 2, ahead of its links line. It still ends
  // up behind the plain links, in slot 2.
  text.insert(text.find('\n', two) + 1,
              "    link {\n      to = 5\n      flags = Jump\n      velocity = \"0 0 270\"\n    }\n");
  folder_->Write(kTextFile, text);
  ASSERT_TRUE(graph().ImportText(graph().TextGraphPath(true))) << text;
  ASSERT_TRUE(graph().SaveGraphData());
  // Saving and loading again means that the values below come from the binary file and not from
  // the graph the import left in memory.
  ASSERT_TRUE(graph().LoadGraphData());
  ASSERT_EQ(graph().node_count(), 8);
  const Node& moved = graph().node(3);
  EXPECT_EQ(moved.origin.x, 192.0f);
  EXPECT_EQ(moved.origin.y, 40.0f);
  EXPECT_EQ(moved.origin.z, 8.0f);
  EXPECT_EQ(moved.flags & Camp, Camp);
  // Its links were plain, so their distances follow the new origin.
  EXPECT_EQ(moved.links[0].index, 4);
  // The sideways move makes this link longer: about 75 in place of the 64 between neighbours on
  // the line.
  EXPECT_EQ(moved.links[0].distance, PlainLinkDistance(moved.origin, graph().node(4).origin));
  const Node& jumper = graph().node(2);
  EXPECT_EQ(jumper.links[2].index, 5);
  EXPECT_EQ(jumper.links[2].flags, 1);
  EXPECT_EQ(jumper.links[2].velocity.z, 270.0f);
  // The added link gave no distance, so it was computed: from node 2 to node 5 is 3 * 64 = 192.
  EXPECT_EQ(jumper.links[2].distance, 192);
  EXPECT_EQ(graph().header.options & OptionImported, OptionImported);
  // Node 3 is left out because it was moved; the others must keep their places.
  for (int i : {0, 1, 4, 5, 6, 7}) EXPECT_EQ(graph().node(i).origin.x, 64.0f * i);
}

TEST_F(GraphText, AMissingFileIsReported) {
  // Nothing is exported here, so the graph holds nodes while its text file does not exist.
  Install(Sample());
  const size_t mark = Mark();
  EXPECT_FALSE(graph().ImportText(graph().TextGraphPath(true)));
  // The import reports the path it was given, without the leading folder that the export messages
  // show.
  EXPECT_NE(Console(mark).find("Unable to open graph text file 'addons/trevin/data/graph/de_test.graph.txt'."),
            std::string::npos)
      << Console(mark);
  // A file that cannot be opened leaves the nodes in place, like any other refusal.
  EXPECT_EQ(graph().node_count(), 3);
}

}  // namespace
}  // namespace bot::test
