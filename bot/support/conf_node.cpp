// Conf nodes: their arena, tree building and the accessors the loaders use.
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <new>

#include "support/conf.h"
#include "support/text_utils.h"

namespace tstd {

// Builds conf trees in memory and reads typed values out of them. Nodes are constructed in place
// inside fixed-size blocks, and a node handed out by an arena borrows that arena for its own
// children, so a whole tree lives and dies with the arena its root owns. Children are plain
// pointers into those blocks. The typed getters look a node up first and convert its text on every
// call, giving the fallback when the node is absent or its text does not convert.
struct ConfNodePool::Block {
  static constexpr size_t kHeader = 2 * sizeof(void*);
  static constexpr size_t kCapacity = (kBlockSize - kHeader) / sizeof(ConfNode);
  static_assert(kCapacity >= 8, "a block holds several nodes");

  Block* older;  // the block chained in before this one
  size_t used;   // nodes constructed at the front of storage
  alignas(ConfNode) unsigned char storage[kCapacity * sizeof(ConfNode)];

  ConfNode* node(size_t i) { return reinterpret_cast<ConfNode*>(storage + i * sizeof(ConfNode)); }
};

ConfNode* ConfNodePool::allocate() {
  static_assert(sizeof(Block) <= kBlockSize);
  if (newest_ == nullptr || newest_->used == Block::kCapacity) {
    Block* b = static_cast<Block*>(tstd::allocate(1, kBlockSize));
    b->older = newest_;
    b->used = 0;
    newest_ = b;
  }
  ConfNode* n = new (newest_->node(newest_->used)) ConfNode();
  // Counted only after construction, because clear() destroys exactly the first `used` nodes of a
  // block.
  ++newest_->used;
  ++count_;
  n->pool_ = this;
  return n;
}

void ConfNodePool::clear() {
  // Detached first, so a node whose arena is this one cannot reach it again.
  Block* b = newest_;
  newest_ = nullptr;
  count_ = 0;
  while (b != nullptr) {
    // Parents hold bare pointers to their children, so each node is destroyed once, here, whatever
    // its place in the tree.
    for (size_t i = 0; i < b->used; ++i) b->node(i)->~ConfNode();
    Block* older = b->older;
    release(b);
    b = older;
  }
}

ConfNode& ConfNode::operator=(ConfNode&& other) noexcept {
  if (this == &other) return *this;
  name = static_cast<String&&>(other.name);
  value = static_cast<String&&>(other.value);
  children = static_cast<Array<ConfNode*>&&>(other.children);
  comments = static_cast<Array<String>&&>(other.comments);
  block = other.block;
  raw = other.raw;
  // The arena itself stays where it is and only its owner changes, so the child pointers moved
  // above and the borrowed pool_ below remain valid.
  own_pool_ = static_cast<UniquePtr<ConfNodePool>&&>(other.own_pool_);
  pool_ = other.pool_;
  other.pool_ = nullptr;
  return *this;
}

ConfNodePool* ConfNode::pool() {
  // Only a node that did not come from an arena, such as a root, gets here with no pool_; it makes
  // its arena on first use.
  if (pool_ == nullptr) {
    if (!own_pool_) own_pool_ = UniquePtr<ConfNodePool>::make();
    pool_ = own_pool_.get();
  }
  return pool_;
}

ConfNode* ConfNode::add_child(ConfNode* node) {
  if (!children.push(node)) fatal_error("Array: reserve failed");
  return children.last();
}

ConfNode* ConfNode::add_value(StringRef key, StringRef text) {
  ConfNode* n = pool()->allocate();
  n->name.assign(key);
  n->value.assign(text);
  return add_child(n);
}

ConfNode* ConfNode::add_block(StringRef block_name) {
  ConfNode* n = pool()->allocate();
  n->name.assign(block_name);
  n->block = true;
  return add_child(n);
}

void ConfNode::add_comment(StringRef text) {
  if (!comments.push(String(text))) fatal_error("Array: reserve failed");
}

const ConfNode* ConfNode::child(StringRef wanted) const {
  for (const ConfNode* c : children)
    if (c->name.view().equals(wanted)) return c;
  return nullptr;
}

const ConfNode* ConfNode::find_path(StringRef path) const {
  const ConfNode* at = this;
  size_t start = 0;
  for (;;) {
    size_t dot = path.find('.', start);
    size_t end = dot == npos ? path.length : dot;
    // For "a.b" the first round looks up "a" (bytes 0 to 1) and the second "b" from offset 2. An
    // empty segment, as in "a..b", looks for a child with an empty name, which value-only lines
    // have.
    at = at->child(StringRef(path.data + start, end - start));
    if (at == nullptr || dot == npos) return at;
    start = dot + 1;
  }
}

// A name that itself contains a dot is not matched as a whole here; only child() finds it.
const ConfNode* ConfNode::find(StringRef name_or_path) const {
  return name_or_path.find('.') != npos ? find_path(name_or_path) : child(name_or_path);
}

StringRef ConfNode::get_string(StringRef path, StringRef fallback) const {
  const ConfNode* n = find(path);
  return n != nullptr && !n->value.empty() ? n->value.view() : fallback;
}

int32_t ConfNode::to_int(int32_t fallback) const {
  const char* text = value.c_str();
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text, &end, 10);
  // The number must fill the whole value: "12x" stops after two bytes and gives the fallback, and
  // so does an empty value, where nothing is consumed.
  if (end == text || end != text + value.length()) return fallback;
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

int32_t ConfNode::get_int(StringRef path, int32_t fallback) const {
  const ConfNode* n = find(path);
  return n != nullptr ? n->to_int(fallback) : fallback;
}

float ConfNode::get_float(StringRef path, float fallback) const {
  const ConfNode* n = find(path);
  if (n == nullptr) return fallback;
  const char* text = n->value.c_str();
  char* end = nullptr;
  double v = std::strtod(text, &end);
  if (end == text || end != text + n->value.length()) return fallback;
  // Beyond the float range the narrowing would be undefined; infinity is meant.
  if (v > FLT_MAX) return HUGE_VALF;
  if (v < -FLT_MAX) return -HUGE_VALF;
  return static_cast<float>(v);
}

bool ConfNode::get_bool(bool fallback) const { return Strings::to_bool(value, fallback); }

Array<String> ConfNode::get_list() const {
  Array<String> parts;
  const StringRef trim_set("\r\n\t ");
  auto keep = [&](StringRef piece) {
    StringRef t = piece.trim(trim_set);
    if (!t.empty() && !parts.push(String(t))) fatal_error("Array: reserve failed");
  };
  StringRef v = value.view();
  // One comma switches the whole value to comma mode, where inner blanks stay: "a b, c" gives "a
  // b" and "c", while "a b c" gives three items.
  if (v.find(',') != npos) {
    for (const String& piece : v.split(",")) keep(piece);
  } else {
    for (const String& word : v.split(" "))
      for (const String& piece : word.view().split("\t")) keep(piece);
  }
  return parts;
}

}  // namespace tstd
