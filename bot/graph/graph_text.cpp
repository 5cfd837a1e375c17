// The graph text format: the Meta and Nodes document written from the nodes, and read back with every check done
// before anything of the current graph changes.
#include "graph/graph_text.h"

#include <cmath>
#include <cstring>

#include "console/control.h"
#include "engine/game.h"
#include "engine/names.h"
#include "graph/data_store.h"
#include "graph/path_planner.h"
#include "graph/seams.h"
#include "support/fatal.h"
#include "support/file.h"
#include "support/path.h"

namespace bot {

// AppendNodeText writes the names in this order and FirstPass matches them letter for letter, case
// included. Changing a spelling here makes text files that hold the old one fail to import.
const NodeFlagName kNodeFlagNames[13] = {
    {Button, "Button"},         {Lift, "Lift"},     {Crouch, "Crouch"},
    {Crossing, "Crossing"},     {Goal, "Goal"},     {Ladder, "Ladder"},
    {Rescue, "Rescue"},         {Camp, "Camp"},     {NoHostage, "NoHostage"},
    {DoubleJump, "DoubleJump"}, {Sniper, "Sniper"}, {TerroristOnly, "TerroristOnly"},
    {CTOnly, "CTOnly"},
};

const OptionName kTextOptionNames[5] = {
    {0x80, "Analyzed"}, {0x10, "Official"}, {0x20, "Recovered"}, {0x100, "Converted"}, {0x200, "Imported"},
};

namespace {

constexpr const char* kNameTrim = "\r\n\t ";

// The tolerance is a millionth of the larger magnitude but at least 0.001. A light this close to
// the unmeasured value is left out of the text, and FirstPass puts the unmeasured value back when
// the key is absent.
bool ApproxLightUnmeasured(float light) {
  const float a = std::fabs(light), b = kLightUnmeasured;
  const float larger = a > b ? a : b;
  const float tolerance = 1e-6f * larger > 0.001f ? 1e-6f * larger : 0.001f;
  return std::fabs(light - kLightUnmeasured) <= tolerance;
}

bool IsZero(const tstd::Vec3D& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// A whole decimal integer within 32 bits, with an optional sign.
bool ParseInteger(tstd::StringRef text, int32_t& out) {
  tstd::StringRef t = text.trim(kNameTrim);
  size_t i = 0;
  bool negative = false;
  if (i < t.length && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  if (i >= t.length) return false;
  int64_t value = 0;
  for (; i < t.length; ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
    value = value * 10 + (t[i] - '0');
    // One past INT32_MAX is let through so that -2147483648 can be read; the range test below
    // refuses it without the minus. Stopping here also keeps a long run of digits from overflowing
    // the 64-bit value.
    if (value > 2147483648LL) return false;
  }
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return false;
  out = static_cast<int32_t>(value);
  return true;
}

template <size_t N>
constexpr tstd::StringRef Lit(const char (&text)[N]) {
  return tstd::StringRef(text, N - 1);
}

// Calls f with each piece of a name list (split at commas, trimmed, empty ones dropped) until it answers false.
template <class F>
bool ForEachName(tstd::StringRef value, F&& f) {
  // The last piece has no comma after it, so the loop ends there and not at a length test. "a,,b"
  // gives a and b, and an empty value makes no calls and answers true.
  for (size_t start = 0;;) {
    const size_t comma = value.find(',', start);
    const size_t end = comma == tstd::npos ? value.length : comma;
    const tstd::StringRef piece = tstd::StringRef(value.data + start, end - start).trim(kNameTrim);
    if (!piece.empty() && !f(piece)) return false;
    if (comma == tstd::npos) return true;
    start = comma + 1;
  }
}

// Exactly count finite numbers, read leniently from a list value (split as ConfNode::get_list does).
bool ReadNumbers(const tstd::ConfNode& node, float* out, size_t count) {
  const tstd::StringRef v = node.value.view();
  // A single comma anywhere makes commas the only separators. "1 2 3" and "1, 2, 3" both give
  // three pieces, while "1 2, 3" gives two and fails a count of three.
  const bool commas = v.find(',') != tstd::npos;
  size_t found = 0;
  for (size_t i = 0; i <= v.length;) {
    size_t j = i;
    while (j < v.length && !(commas ? v[j] == ',' : (v[j] == ' ' || v[j] == '\t'))) ++j;
    const tstd::StringRef piece = tstd::StringRef(v.data + i, j - i).trim(kNameTrim);
    if (!piece.empty()) {
      // A surplus number is refused before it is stored, which keeps writes inside the caller's
      // array. On failure out may already hold the earlier numbers.
      if (found == count) return false;
      out[found] = piece.to_float();
      if (!std::isfinite(out[found++])) return false;
    }
    i = j + 1;
  }
  return found == count;
}

// A plain link can be written as a bare node number, because SecondPass works its distance out
// again from the two origins. A link between origins 50 apart with a stored distance of 55 is not
// plain and needs its own block. Without flags or velocity, a target outside the array counts as
// plain, which also keeps the array from being read there.
bool IsPlain(const Link& link, const Node& node, const tstd::Array<Node>& nodes) {
  if (link.flags != 0 || !IsZero(link.velocity)) return false;
  if (link.index < 0 || static_cast<size_t>(link.index) >= nodes.length()) return true;
  return link.distance == PlainLinkDistance(node.origin, nodes[static_cast<size_t>(link.index)].origin);
}

// The shape tells Report which arguments the format takes and in what order, so it must match the
// placeholders in the format text.
void Fail(TextGraphError& e, TextGraphError::Shape shape, const char* format, int32_t first = 0, int32_t second = 0,
          tstd::StringRef text = tstd::StringRef()) {
  e.shape = shape;
  e.format = format;
  e.first = first;
  e.second = second;
  e.text.assign(text);
}

// The first child of each key, and the link blocks in order.
struct NodeKeys {
  // These point into the parsed document and are valid only while it lives. A null pointer means
  // the key is absent.
  const tstd::ConfNode* origin = nullptr;
  const tstd::ConfNode* radius = nullptr;
  const tstd::ConfNode* light = nullptr;
  const tstd::ConfNode* links = nullptr;
  const tstd::ConfNode* flags = nullptr;
  const tstd::ConfNode* camp = nullptr;
  tstd::SmallArray<const tstd::ConfNode*, 8> special;
};

void Keep(const tstd::ConfNode*& slot, const tstd::ConfNode* c) {
  if (slot == nullptr) slot = c;
}

// Unknown keys are passed over without an error, and so is a link key that is a plain value
// instead of a block. Only link blocks may repeat; for the other keys Keep holds on to the first.
void ScanKeys(const tstd::ConfNode& block, NodeKeys& keys) {
  for (const tstd::ConfNode* c : block.children) {
    const tstd::StringRef name = c->name.view();
    if (name.equals(Lit("origin"))) Keep(keys.origin, c);
    else if (name.equals(Lit("radius"))) Keep(keys.radius, c);
    else if (name.equals(Lit("light"))) Keep(keys.light, c);
    else if (name.equals(Lit("links"))) Keep(keys.links, c);
    else if (name.equals(Lit("flags"))) Keep(keys.flags, c);
    else if (name.equals(Lit("camp"))) Keep(keys.camp, c);
    else if (name.equals(Lit("link")) && c->block) keys.special.push(c);
  }
}

// Reads what a node can tell without its neighbours. Links wait for SecondPass, since a plain
// link's distance needs the target's origin and the target may come later in the file.
bool FirstPass(int32_t i, const NodeKeys& keys, Node& n, TextGraphError& e) {
  n.number = i;
  n.light = kLightUnmeasured;
  for (Link& l : n.links) l.index = -1;
  float v[4] = {};
  if (keys.origin == nullptr) {
    Fail(e, TextGraphError::Shape::Int, "Graph text node %d has no origin.", i);
    return false;
  }
  if (!ReadNumbers(*keys.origin, v, 3)) {
    Fail(e, TextGraphError::Shape::Int, "Graph text node %d has invalid origin.", i);
    return false;
  }
  n.origin = tstd::Vec3D(v[0], v[1], v[2]);
  if (keys.radius != nullptr) {
    n.radius = keys.radius->value.view().to_float();
    if (!std::isfinite(n.radius)) {
      Fail(e, TextGraphError::Shape::Int, "Graph text node %d has invalid radius.", i);
      return false;
    }
  }
  if (keys.light != nullptr) {
    n.light = keys.light->value.view().to_float();
    if (!std::isfinite(n.light)) {
      Fail(e, TextGraphError::Shape::Int, "Graph text node %d has invalid light.", i);
      return false;
    }
  }
  if (keys.flags != nullptr) {
    const bool named = ForEachName(keys.flags->value.view(), [&](tstd::StringRef name) {
      for (const NodeFlagName& f : kNodeFlagNames) {
        if (name.length == std::strlen(f.name) && std::memcmp(name.data, f.name, name.length) == 0) {
          n.flags |= f.bit;
          return true;
        }
      }
      Fail(e, TextGraphError::Shape::IntText, "Graph text node %d has unknown flag '%s'.", i, 0, name);
      return false;
    });
    if (!named) return false;
  }
  if (keys.camp != nullptr) {
    if (!ReadNumbers(*keys.camp, v, 4)) {
      Fail(e, TextGraphError::Shape::Int, "Graph text node %d has invalid camp direction.", i);
      return false;
    }
    // The four numbers are two x and y pairs; height is not part of the format and becomes 0.
    n.campStart = tstd::Vec3D(v[0], v[1], 0.0f);
    n.campEnd = tstd::Vec3D(v[2], v[3], 0.0f);
  }
  return true;
}

// Needs the origins of all nodes in work, so it must not run until FirstPass has succeeded for
// each of them. It fills slots from the links list first and then from the link blocks, whatever
// order the keys have in the file.
bool SecondPass(int32_t i, const NodeKeys& keys, tstd::Array<Node>& work, TextGraphError& e) {
  Node& n = work[static_cast<size_t>(i)];
  const int32_t count = static_cast<int32_t>(work.length());
  int slot = 0;
  // The slot test comes before each write into links, and the list and the blocks share one count.
  // A node whose list fills every slot has no room for a link block and is refused with one.
  auto usable = [&](int32_t to) { return to >= 0 && to < count && to != i && slot < kMaxNodeLinks; };
  auto plain = [&](int32_t to) { return PlainLinkDistance(n.origin, work[static_cast<size_t>(to)].origin); };
  if (keys.links != nullptr) {
    const bool linked = ForEachName(keys.links->value.view(), [&](tstd::StringRef entry) {
      int32_t to = -1;
      // A word that is no number is refused rather than read as node 0.
      if (!ParseInteger(entry, to) || !usable(to)) {
        Fail(e, TextGraphError::Shape::IntText, "Graph text node %d has invalid link '%s'.", i, 0, entry);
        return false;
      }
      Link& l = n.links[slot++];
      l = Link{};
      l.index = static_cast<int16_t>(to);
      l.distance = plain(to);
      return true;
    });
    if (!linked) return false;
  }
  for (const tstd::ConfNode* block : keys.special) {
    int32_t to = -1;
    const tstd::ConfNode* toNode = block->child(Lit("to"));
    if (toNode == nullptr || !ParseInteger(toNode->value.view(), to)) to = -1;
    if (!usable(to)) {
      Fail(e, TextGraphError::Shape::IntInt, "Graph text node %d has invalid special link (to = %d).", i, to);
      return false;
    }
    Link l{};
    l.index = static_cast<int16_t>(to);
    // An absent distance is worked out from the origins. One that is present must be zero or more;
    // a negative or malformed value fails the import instead of falling back.
    if (const tstd::ConfNode* d = block->child(Lit("distance"))) {
      int32_t distance = -1;
      if (!ParseInteger(d->value.view(), distance) || distance < 0) {
        Fail(e, TextGraphError::Shape::IntInt, "Graph text node %d has invalid link distance (to = %d).", i, to);
        return false;
      }
      l.distance = distance;
    } else {
      l.distance = plain(to);
    }
    if (const tstd::ConfNode* f = block->child(Lit("flags"))) {
      const bool known = ForEachName(f->value.view(), [&](tstd::StringRef name) {
        if (!name.equals(Lit("Jump"))) {
          Fail(e, TextGraphError::Shape::IntText, "Graph text node %d has unknown link flag '%s'.", i, 0, name);
          return false;
        }
        l.flags |= static_cast<uint16_t>(LinkFlag::Jump);
        return true;
      });
      if (!known) return false;
    }
    if (const tstd::ConfNode* v = block->child(Lit("velocity"))) {
      float xyz[3] = {};
      if (!ReadNumbers(*v, xyz, 3)) {
        Fail(e, TextGraphError::Shape::IntInt, "Graph text node %d has invalid link velocity (to = %d).", i, to);
        return false;
      }
      l.velocity = tstd::Vec3D(xyz[0], xyz[1], xyz[2]);
    }
    n.links[slot++] = l;
  }
  return true;
}

bool AllDigits(tstd::StringRef t) {
  if (t.empty()) return false;
  for (size_t k = 0; k < t.length; ++k)
    if (t[k] < '0' || t[k] > '9') return false;
  return true;
}

// Compares by value, so leading zeros pass: 007 is node 7, but +7 is not. Leaving the loop once
// the value exceeds kMaxNodes keeps a long label from overflowing.
bool LabelIs(tstd::StringRef t, int32_t i) {
  if (!AllDigits(t)) return false;
  int64_t value = 0;
  for (size_t k = 0; k < t.length; ++k) {
    value = value * 10 + (t[k] - '0');
    if (value > kMaxNodes) return false;
  }
  return value == i;
}

}  // namespace

// The fraction is cut off: origins (0, 0) and (10, 10) are 14.14 apart and give 14. IsPlain and
// SecondPass both rely on this function, so writing and reading round the same way.
int32_t PlainLinkDistance(const tstd::Vec3D& from, const tstd::Vec3D& to) {
  const float d = from.distance2d(to);
  // Far beyond any map; keeps the conversion defined for any finite origins.
  if (!(d < 2147483520.0f)) return INT32_MAX;
  return static_cast<int32_t>(d);
}

// The label is the node's own number, while DecodeGraphText expects labels to count up from 0 in
// file order. The text can be read back only if each number equals the node's position.
void AppendNodeText(tstd::ConfNode& parent, const Node& node, const tstd::Array<Node>& nodes) {
  String text;
  text.assignf("%d", node.number);
  tstd::ConfNode* block = parent.add_block(text.view());
  text.assignf("%.2f %.2f %.2f", node.origin.x, node.origin.y, node.origin.z);
  block->add_value("origin", text.view());
  text.assignf("%.1f", node.radius);
  block->add_value("radius", text.view());
  if (!ApproxLightUnmeasured(node.light)) {
    text.assignf("%.1f", node.light);
    block->add_value("light", text.view());
  }
  text.assign("");
  // Plain links are gathered here and the others follow in their own blocks, so slots may come
  // back in another order. With a jump link to 4 in the first slot and a plain link to 7 in the
  // second, reading gives 7 first and then 4.
  for (const Link& l : node.links) {
    if (l.index == -1 || !IsPlain(l, node, nodes)) continue;
    if (!text.empty()) text.append(", ");
    text.appendf("%d", static_cast<int32_t>(l.index));
  }
  if (!text.empty()) block->add_value("links", text.view());
  for (const Link& l : node.links) {
    if (l.index == -1 || IsPlain(l, node, nodes)) continue;
    tstd::ConfNode* link = block->add_block("link");
    text.assignf("%d", static_cast<int32_t>(l.index));
    link->add_value("to", text.view());
    text.assignf("%d", l.distance);
    link->add_value("distance", text.view());
    if (l.flags != 0) link->add_value("flags", "Jump");
    if (!IsZero(l.velocity)) {
      text.assignf("%.2f %.2f %.2f", l.velocity.x, l.velocity.y, l.velocity.z);
      link->add_value("velocity", text.view());
    }
  }
  text.assign("");
  for (const NodeFlagName& f : kNodeFlagNames) {
    if ((node.flags & f.bit) == 0) continue;
    if (!text.empty()) text.append(", ");
    text.append(f.name);
  }
  if (!text.empty()) block->add_value("flags", text.view());
  if (!IsZero(node.campStart) || !IsZero(node.campEnd)) {
    text.assignf("%.2f %.2f %.2f %.2f", node.campStart.x, node.campStart.y, node.campEnd.x, node.campEnd.y);
    block->add_value("camp", text.view());
  }
}

String EncodeGraphText(const tstd::Array<Node>& nodes, const TextGraphMeta& meta) {
  tstd::ConfNode root;
  tstd::ConfNode* m = root.add_block("Meta");
  m->add_comment("text representation of the graph file, edit carefully");
  m->add_comment("import with 'tn graph import', write the binary graph with 'tn graph save' afterwards");
  String text;
  m->add_value("map", meta.map.view());
  text.assignf("%d", static_cast<int32_t>(nodes.length()));
  m->add_value("nodes", text.view());
  m->add_value("author", meta.author.empty() ? tstd::StringRef(kProductName) : meta.author.view());
  if (!meta.modified.empty()) m->add_value("modified", meta.modified.view());
  if (meta.mapSize > 0) {
    text.assignf("%d", meta.mapSize);
    m->add_value("mapSize", text.view());
  }
  text.assign("");
  for (const OptionName& o : kTextOptionNames) {
    if ((meta.options & o.bit) == 0) continue;
    if (!text.empty()) text.append(", ");
    text.append(o.name);
  }
  if (!text.empty()) m->add_value("options", text.view());
  tstd::ConfNode* body = root.add_block("Nodes");
  for (const Node& n : nodes) AppendNodeText(*body, n, nodes);
  return tstd::ConfDocument::serialize(root);
}

// The checks run on local arrays, and out is first written once both passes have succeeded, so a
// refused text leaves it as it was. Each false return has filled e through Fail.
bool DecodeGraphText(tstd::StringRef text, TextGraph& out, TextGraphError& e) {
  tstd::ConfDocument document;
  if (!document.load(text, "graph text")) {
    Fail(e, TextGraphError::Shape::Text, "Graph text parse error: %s", 0, 0, document.error().view());
    return false;
  }
  const tstd::ConfNode& root = document.root();
  const tstd::ConfNode* meta = root.child(Lit("Meta"));
  const tstd::ConfNode* nodes = root.child(Lit("Nodes"));
  if (meta == nullptr || nodes == nullptr || !meta->block || !nodes->block) {
    Fail(e, TextGraphError::Shape::None, "Graph text is missing Meta or Nodes block.");
    return false;
  }
  // The default of -1 makes a missing count fail the range test along with 0 and oversized ones.
  // The test also bounds the allocations below.
  const int32_t count = meta->get_int("nodes", -1);
  if (count < 1 || count > kMaxNodes) {
    Fail(e, TextGraphError::Shape::Int, "Graph text has invalid nodes count (%d).", count);
    return false;
  }
  const int32_t found = static_cast<int32_t>(nodes->children.length());
  if (found != count) {
    Fail(e, TextGraphError::Shape::IntInt, "Graph text nodes count mismatch (declared %d, found %d).", count, found);
    return false;
  }
  tstd::Array<Node> work;
  if (!work.resize(static_cast<size_t>(count))) tstd::fatal_error("Array: reserve failed");
  tstd::Array<NodeKeys> keys;
  if (!keys.resize(static_cast<size_t>(count))) tstd::fatal_error("Array: reserve failed");
  for (int32_t i = 0; i < count; ++i) {
    const tstd::ConfNode& block = *nodes->children[static_cast<size_t>(i)];
    // Links name their targets by position, so labels must run 0, 1, 2 without gaps; a swapped or
    // deleted block would otherwise shift links onto the wrong nodes.
    if (!LabelIs(block.name.view(), i)) {
      Fail(e, TextGraphError::Shape::TextInt, "Graph text has unexpected node label '%s' (expected '%d').", i, 0,
           block.name.view());
      return false;
    }
    ScanKeys(block, keys[static_cast<size_t>(i)]);
    if (!FirstPass(i, keys[static_cast<size_t>(i)], work[static_cast<size_t>(i)], e)) return false;
  }
  for (int32_t i = 0; i < count; ++i)
    if (!SecondPass(i, keys[static_cast<size_t>(i)], work, e)) return false;

  out.nodes = static_cast<tstd::Array<Node>&&>(work);
  const tstd::ConfNode* author = meta->child(Lit("author"));
  if (author != nullptr && author->value.length() >= 2) out.author = author->value;
  else out.author.assign(kProductName);
  out.modifiedBy.assign("");
  if (const tstd::ConfNode* modified = meta->child(Lit("modified"))) {
    // A value containing (none) anywhere counts as absent and leaves the field empty.
    if (!modified->value.empty() && modified->value.find("(none)") == tstd::npos) out.modifiedBy = modified->value;
  }
  out.mapSize = meta->get_int("mapSize", 0);
  out.options = 0;
  if (const tstd::ConfNode* options = meta->child(Lit("options"))) {
    // The callback always answers true, so an unknown option name is ignored and cannot stop the
    // names after it.
    ForEachName(options->value.view(), [&](tstd::StringRef name) {
      for (const OptionName& o : kTextOptionNames)
        if (name.equals(o.name)) out.options |= o.bit;
      return true;
    });
  }
  return true;
}

namespace {

// TextInt and IntText carry the same two values in opposite order. Swapping them would hand an
// integer to a %s placeholder.
void Report(const TextGraphError& e) {
  Control& c = control();
  switch (e.shape) {
    case TextGraphError::Shape::None: c.PrintReply(e.format); break;
    case TextGraphError::Shape::Text: c.PrintReply(e.format, e.text.c_str()); break;
    case TextGraphError::Shape::Int: c.PrintReply(e.format, e.first); break;
    case TextGraphError::Shape::IntInt: c.PrintReply(e.format, e.first, e.second); break;
    case TextGraphError::Shape::TextInt: c.PrintReply(e.format, e.text.c_str(), e.first); break;
    case TextGraphError::Shape::IntText: c.PrintReply(e.format, e.first, e.text.c_str()); break;
  }
}

}  // namespace

// The map name is checked before it becomes part of a path, and a refused name gives an empty
// string, which ExportText reports as a failed write. Lower case makes the file name independent
// of how the engine spells the map.
String Graph::TextGraphPath(bool relative) {
  String map(game().MapName());
  if (!DataFolder::IsSafeMapName(map.view())) return String();
  map.lowercase();
  String name;
  name.assignf("%s.graph.txt", map.c_str());
  DataStore& store = DataStore::instance();
  return DataStore::JoinPath(store.BuildFilePath(StorageKind::Graph, relative, true).view(), name.view());
}

bool Graph::ExportText() {
  if (nodes.empty()) {
    control().PrintReply("Unable to export graph text. Graph is empty.");
    return false;
  }
  TextGraphMeta meta;
  meta.map.assign(game().MapName());
  meta.map.lowercase();
  meta.author = author;
  meta.modified = modifiedBy;
  const int32_t bsp = GetBspSize();
  // When GetBspSize gives no positive size, the one already recorded with the graph is written
  // instead.
  meta.mapSize = bsp > 0 ? bsp : authorBlock.mapSize;
  meta.options = header.options;
  const String text = EncodeGraphText(nodes, meta);
  const String path = TextGraphPath(false);
  if (path.empty() || !tstd::write_file_replacing(path.view(), text.view())) {
    control().PrintReply("Unable to write graph text file '%s'.", path.c_str());
    return false;
  }
  control().PrintReply("Graph text exported: '%s' (%d nodes). Commit it to the graphs repository.", path.c_str(),
                       node_count());
  return true;
}

// The text is read and decoded in full before the bots are removed or the graph is reset, so a bad
// file leads to a message and leaves the current graph alone.
bool Graph::ImportText(const String& path) {
  String text;
  {
    tstd::MemFile file;
    if (!file.open(path.view())) {
      control().PrintReply("Unable to open graph text file '%s'.", path.c_str());
      return false;
    }
    text.assign(file.text());
  }
  TextGraph parsed;
  TextGraphError error;
  if (!DecodeGraphText(text.view(), parsed, error)) {
    Report(error);
    return false;
  }
  graph_seams.RemoveBots(true, false, false);
  Reset();
  nodes = static_cast<tstd::Array<Node>&&>(parsed.nodes);
  // Header and author block start afresh so that nothing from the former graph survives in fields
  // not set below. The map size has to be stored after this reset, or it would be lost.
  header = StorageHeader{};
  header.length = node_count();
  authorBlock = AuthorBlock{};
  author = parsed.author;
  modifiedBy = parsed.modifiedBy;
  authorBlock.mapSize = parsed.mapSize;
  header.options = OptionImported | OptionAuthored | OptionGraph | parsed.options;
  // At most 30 bytes are copied and no closing zero is added, so a 45-character name keeps its
  // first 30 in the block while author holds it whole. The bytes after a shorter name stay as the
  // fresh block left them.
  const size_t a = author.length() < 30 ? author.length() : 30;
  std::memcpy(authorBlock.author, author.c_str(), a);
  tstd::Strings::copy_bounded(authorBlock.modifiedBy, modifiedBy.c_str(), 31);
  FillBuckets();
  InitNodeLists();
  PathPlanner::instance().matrix.Rebuild();
  changed = true;
  control().PrintReply("Graph text imported: %d nodes. Run '%s graph apply' before adding bots.", node_count(), "tn");
  return true;
}

}  // namespace bot
