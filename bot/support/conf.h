// The conf text format: its tree of nodes, the reader and the writer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/array.h"
#include "support/string.h"
#include "support/unique_ptr.h"

namespace tstd {

struct ConfNode;

// An arena of 4096-byte blocks from which nodes are taken one after another.
// Nodes are never freed one by one: clearing destroys them all.
class ConfNodePool {
 public:
  static constexpr size_t kBlockSize = 4096;

  ConfNodePool() = default;
  ConfNodePool(const ConfNodePool&) = delete;
  ConfNodePool& operator=(const ConfNodePool&) = delete;
  ~ConfNodePool() { clear(); }

  // A fresh empty node whose children come from this arena.
  ConfNode* allocate();
  void clear();
  size_t node_count() const { return count_; }

 private:
  struct Block;
  Block* newest_ = nullptr;  // blocks chained from the newest
  size_t count_ = 0;         // nodes alive in every block
};

// One entry: key = value, a value-only line, a block, a raw block or one
// line of a raw block.
struct ConfNode {
  String name;                // key or block name; empty for value-only and raw lines
  String value;               // the value; empty for blocks
  Array<ConfNode*> children;  // a block's entries or a raw block's lines, in order
  Array<String> comments;     // the line comments right before the entry
  bool block = false;         // has braces
  bool raw = false;           // a raw block (implies block)

  ConfNode() = default;
  ConfNode(const ConfNode&) = delete;
  ConfNode& operator=(const ConfNode&) = delete;
  ConfNode(ConfNode&& other) noexcept { *this = static_cast<ConfNode&&>(other); }
  // Moves everything, the owned arena included; the source keeps no arena.
  ConfNode& operator=(ConfNode&& other) noexcept;

  // The arena new children come from; a node without one makes its own.
  ConfNodePool* pool();

  // Appends the node (taken from pool()) and gives it back.
  ConfNode* add_child(ConfNode* node);
  ConfNode* add_value(StringRef key, StringRef value);
  // An empty named block, appended.
  ConfNode* add_block(StringRef name);
  void add_comment(StringRef text);

  // The first child with exactly this name, or null.
  const ConfNode* child(StringRef name) const;
  // Follows a dotted path through children; null when a segment is missing.
  const ConfNode* find_path(StringRef path) const;
  // find_path when the text has a dot, else child.
  const ConfNode* find(StringRef name_or_path) const;
  ConfNode* child(StringRef name) { return const_cast<ConfNode*>(static_cast<const ConfNode*>(this)->child(name)); }
  ConfNode* find(StringRef path) { return const_cast<ConfNode*>(static_cast<const ConfNode*>(this)->find(path)); }

  // The found node's value when it is not empty, else the default.
  StringRef get_string(StringRef path, StringRef fallback) const;
  // Whole decimal numbers only (C library conversion, saturated to 32 bits).
  int32_t get_int(StringRef path, int32_t fallback) const;
  int32_t to_int(int32_t fallback) const;
  float get_float(StringRef path, float fallback) const;
  // The boolean words of conf values, from this node's own value.
  bool get_bool(bool fallback) const;
  // This node's value split at commas, or else at blanks, items trimmed and
  // empty ones dropped.
  Array<String> get_list() const;

 private:
  friend class ConfNodePool;
  UniquePtr<ConfNodePool> own_pool_;  // the arena this node owns (a document's root)
  ConfNodePool* pool_ = nullptr;      // the arena children come from: borrowed or own
};

// Reads a conf text into a tree of nodes, stopping at the first error with
// one message "line %zu: %s"; writes trees back as conf text.
class ConfDocument {
 public:
  // Fills out with the named text; an empty result means it cannot be read.
  using IncludeReader = void (*)(String& out, StringRef name, StringRef from, void* context);

  static constexpr int kMaxDepth = 32;
  static constexpr int kMaxIncludeDepth = 16;

  ConfDocument() = default;
  ConfDocument(const ConfDocument&) = delete;
  ConfDocument& operator=(const ConfDocument&) = delete;

  // Replaces the tree with the text's; false with error() set on a syntax
  // error (the tree then holds the entries completed before it). The text
  // need not outlive the call.
  bool load(StringRef text, StringRef source);
  const String& error() const { return error_; }
  ConfNode& root() { return root_; }
  const ConfNode& root() const { return root_; }
  // The tree moves out with its nodes; the document is left empty.
  ConfNode take_root() { return static_cast<ConfNode&&>(root_); }

  // "@include" lines are expanded only when a reader is set.
  void set_include_reader(IncludeReader reader, void* context) {
    include_reader_ = reader;
    include_context_ = context;
  }

  // The conf text of the node's children (not of the node itself).
  static String serialize(const ConfNode& node);

 private:
  bool expand(StringRef text, StringRef source, int depth, String& out);

  String error_;                            // the last error, empty after a good load
  ConfNode root_;                           // the tree; its name and value stay empty
  IncludeReader include_reader_ = nullptr;  // optional reader for "@include"
  void* include_context_ = nullptr;         // passed back to include_reader_
};

}  // namespace tstd
