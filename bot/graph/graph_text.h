// The graph text format: a graph as a conf document, and its checked reading into a work array.
#pragma once

#include <cstdint>

#include "graph/graph.h"
#include "support/array.h"
#include "support/conf.h"
#include "support/string.h"

namespace bot {

// The named node flags in the order of the editor's name table.
struct NodeFlagName {
  int32_t bit;
  const char* name;
};
extern const NodeFlagName kNodeFlagNames[13];

// The named bits of the header options, in the order the text writes them.
struct OptionName {
  int32_t bit;
  const char* name;
};
extern const OptionName kTextOptionNames[5];

// What the Meta block says, for the document builder.
struct TextGraphMeta {
  String map;       // lower case
  String author;    // empty: the product name
  String modified;  // empty: not written
  int32_t mapSize = 0;
  int32_t options = 0;  // header options; only the named bits are written
};

// A checked text graph, not yet applied.
struct TextGraph {
  tstd::Array<Node> nodes;
  String author;      // the product name for one shorter than 2 characters
  String modifiedBy;  // empty when missing or "(none)"
  int32_t mapSize = 0;
  int32_t options = 0;  // the named options only
};

// Why a text graph was refused: the message's format and its arguments in their order.
struct TextGraphError {
  enum class Shape { None, Text, Int, IntInt, TextInt, IntText };
  Shape shape = Shape::None;
  const char* format = "";
  int32_t first = 0;
  int32_t second = 0;
  String text;
};

// The truncated horizontal distance between two origins: what a plain link's distance must be.
int32_t PlainLinkDistance(const tstd::Vec3D& from, const tstd::Vec3D& to);

// One node's block under the Nodes block; nodes gives the link targets' origins.
void AppendNodeText(tstd::ConfNode& parent, const Node& node, const tstd::Array<Node>& nodes);
// The whole document's text.
String EncodeGraphText(const tstd::Array<Node>& nodes, const TextGraphMeta& meta);
// Reads a document's text; on false, error says why and out is unspecified.
bool DecodeGraphText(tstd::StringRef text, TextGraph& out, TextGraphError& error);

}  // namespace bot
