// The conf reader: entries, blocks, raw blocks, comments, quoted strings and
// the optional "@include" expansion.
#include "support/conf.h"

namespace tstd {
namespace {

// Turns conf text into a node tree in one forward pass. When an include reader is set, load()
// first expands the directives into one flat text, and the parser then sees only that, so line
// numbers in its messages count expanded lines. parse_block and parse_entry call each other for
// nested blocks and share the read offset, the line counter and the comments waiting for the next
// entry. Whatever moves the offset past a line feed must also advance the counter. The first
// failure sets the message and unwinds through false returns.
bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }
// Dots, slashes and colons count as name bytes, so a dotted key is read as one name.
bool is_name_byte(char c) {
  switch (c) {
    case ' ':
    case '\t':
    case '\n':
    case '\r':
    case '#':
    case ',':
    case ';':
    case '=':
    case '{':
    case '}': return false;
    default: return true;
  }
}

// The line feed is absent because lines are already cut at it; the carriage return is there so
// that texts with CRLF endings read the same.
const StringRef kTrimmed(" \t\r");

// One pass over a text; every node comes from the root's arena.
class Parser {
 public:
  Parser(StringRef text, ConfNodePool* pool, String& error) : text_(text), pool_(pool), error_(error) {}

  bool parse_block(ConfNode& parent, int depth) {
    // The root has depth 0, so 32 nested blocks are accepted and the 33rd fails. This also bounds
    // the recursion.
    if (depth > ConfDocument::kMaxDepth) return fail(line_, "maximum nesting depth exceeded");
    for (;;) {
      skip_space_and_comments(true);
      if (at_end()) break;
      if (peek() == '}') {
        if (depth == 0) return fail(line_, "unexpected '}'");
        ++pos_;
        // Comments just before the closing brace have no entry to belong to; without this they
        // would attach to the entry after the block.
        pending_.clear();
        return true;
      }
      ConfNode* node = nullptr;
      // A failed entry is not added to its parent, and the enclosing blocks fail in turn, so after
      // an error the root keeps only its own entries that were complete.
      if (!parse_entry(node, depth)) return false;
      parent.add_child(node);
    }
    if (depth > 0) return fail(line_, "unexpected end of file, missing '}'");
    return true;
  }

 private:
  bool at_end() const { return pos_ >= text_.length; }
  // Does no bounds check; callers test at_end() first.
  char peek() const { return text_.data[pos_]; }
  bool peek_is(size_t ahead, char c) const { return pos_ + ahead < text_.length && text_.data[pos_ + ahead] == c; }
  bool at_line_comment() const {
    return !at_end() && (peek() == '#' || peek() == ';' || (peek() == '/' && peek_is(1, '/')));
  }
  bool at_block_comment() const { return !at_end() && peek() == '/' && peek_is(1, '*'); }

  bool fail(size_t line, const char* reason) {
    error_.assignf("line %zu: %s", line, reason);
    return false;
  }

  void skip_blanks() {
    while (!at_end() && is_blank(peek())) ++pos_;
  }

  // White space and comments between entries; line comments are kept for
  // the next entry when `keep` is set, block comments never.
  void skip_space_and_comments(bool keep) {
    for (;;) {
      while (!at_end() && is_white(peek())) {
        if (peek() == '\n') ++line_;
        ++pos_;
      }
      if (at_line_comment()) {
        pos_ += peek() == '/' ? 2 : 1;
        skip_blanks();
        size_t start = pos_;
        size_t end = text_.find('\n', pos_);
        if (end == npos) end = text_.length;
        if (keep && !pending_.push(String(StringRef(text_.data + start, end - start).trim(kTrimmed))))
          fatal_error("Array: reserve failed");
        pos_ = end;
        if (!at_end()) {
          ++pos_;
          ++line_;
        }
        continue;
      }
      if (at_block_comment()) {
        size_t close = text_.find(StringRef("*/", 2), pos_ + 2);
        size_t end = close == npos ? text_.length : close + 2;
        for (size_t i = pos_; i < end; ++i)
          if (text_.data[i] == '\n') ++line_;
        pos_ = end;
        continue;
      }
      return;
    }
  }

  // A quoted string at pos_; false on a line feed or the end of the text
  // before the closing quote.
  bool read_quoted(String& out) {
    ++pos_;
    out.assign("", 0);
    size_t run = pos_;  // start of bytes copied as they are
    while (!at_end()) {
      char c = peek();
      if (c == '"') {
        out.append(text_.data + run, pos_ - run);
        ++pos_;
        return true;
      }
      if (c == '\n') return false;
      if (c == '\\') {
        if (pos_ + 1 >= text_.length) return false;
        // Flushes the plain bytes before the escape; the run restarts after it. For a\"b this
        // appends a, then the quote, and b follows with the next flush.
        out.append(text_.data + run, pos_ - run);
        char e = text_.data[pos_ + 1];
        switch (e) {
          case 'n': out.push_back('\n'); break;
          case 't': out.push_back('\t'); break;
          case '\n':
            out.push_back('\n');
            ++line_;
            break;
          default: out.push_back(e); break;
        }
        pos_ += 2;
        run = pos_;
        continue;
      }
      ++pos_;
    }
    return false;
  }

  // A quoted or bare name; false when empty or unterminated.
  bool read_name(String& out, bool& quoted) {
    quoted = !at_end() && peek() == '"';
    if (quoted) return read_quoted(out);
    size_t start = pos_;
    while (!at_end() && is_name_byte(peek())) ++pos_;
    out.assign(text_.data + start, pos_ - start);
    return pos_ > start;
  }

  bool read_value(String& out, size_t entry_line) {
    if (!at_end() && peek() == '"') {
      if (!read_quoted(out)) return fail(entry_line, "unterminated quoted value");
      skip_blanks();
      // A comment after a quoted value runs to the end of its line.
      if (at_line_comment() || at_block_comment()) {
        size_t end = text_.find('\n', pos_);
        pos_ = end == npos ? text_.length : end;
      }
      return true;
    }
    size_t start = pos_;
    size_t end = start;
    size_t cut = npos;
    while (end < text_.length && text_.data[end] != '\n' && text_.data[end] != '}') {
      char c = text_.data[end];
      if (cut == npos && (c == ' ' || c == '\t' || c == '\r') && end + 1 < text_.length) {
        char next = text_.data[end + 1];
        if (next == '#' || next == ';' || (next == '/' && end + 2 < text_.length && text_.data[end + 2] == '/'))
          cut = end;
      }
      ++end;
    }
    // Stops on the line feed or brace without consuming it: the feed is counted by the next skip,
    // and the brace lets "b { y = 2 }" close its block.
    pos_ = end;
    StringRef v = StringRef(text_.data + start, (cut == npos ? end : cut) - start).trim(kTrimmed);
    if (v.empty()) return fail(entry_line, "expected value after '='");
    out.assign(v);
    return true;
  }

  bool read_raw_body(ConfNode& node) {
    for (;;) {
      while (!at_end() && is_white(peek())) {
        if (peek() == '\n') ++line_;
        ++pos_;
      }
      if (at_end()) return fail(line_, "unexpected end of file, missing '}' in raw block");
      size_t start = pos_;
      size_t end = text_.find('\n', pos_);
      if (end == npos) end = text_.length;
      pos_ = end;
      if (!at_end()) {
        ++pos_;
        ++line_;
      }
      StringRef content = StringRef(text_.data + start, end - start).trim(kTrimmed);
      // Only a brace alone on its line closes a raw block, so a line such as "a }" is kept as
      // text. Comment markers are kept as well, and blank lines are dropped.
      if (content.equals("}")) return true;
      ConfNode* line = pool_->allocate();
      line->value.assign(content);
      node.add_child(line);
    }
  }

  // A whole line read again from its start as a value.
  bool value_line(ConfNode& node, size_t entry_start, size_t entry_line) {
    node.name.assign("", 0);
    pos_ = entry_start;
    // A quoted name can span lines through an escaped line feed, so the counter has to go back
    // together with the offset.
    line_ = entry_line;
    return read_value(node.value, entry_line);
  }

  bool parse_entry(ConfNode*& out, int depth) {
    const size_t entry_line = line_;
    const size_t entry_start = pos_;
    ConfNode* node = pool_->allocate();
    // Taken before the body is parsed, so that comments inside a nested block go to the entries in
    // there.
    node->comments = static_cast<Array<String>&&>(pending_);
    out = node;

    bool quoted = false;
    if (!read_name(node->name, quoted)) return fail(entry_line, "expected key or section name");
    skip_blanks();

    // Only the bare word starts a raw block: a quoted "raw" is an ordinary name.
    if (!quoted && node->name.equals("raw") && !at_end() && peek() != '=' &&
        (peek() == '{' || (!is_white(peek()) && peek() != '}'))) {
      if (peek() != '{') {
        bool raw_quoted = false;
        if (!read_name(node->name, raw_quoted)) return fail(entry_line, "expected raw block name");
        skip_blanks();
      } else {
        node->name.assign("", 0);
      }
      if (!at_end() && peek() == '{') {
        ++pos_;
        node->block = true;
        node->raw = true;
        return read_raw_body(*node);
      }
      // No brace followed, so this was text that happens to begin with the word: "raw hello"
      // becomes the value "raw hello".
      return value_line(*node, entry_start, entry_line);
    }

    if (!at_end() && peek() == '=') {
      ++pos_;
      // The value or the opening brace may stand on a later line, and comments in between are
      // dropped.
      skip_space_and_comments(false);
      if (at_end()) return fail(entry_line, "expected value after '='");
      if (peek() == '{') {
        ++pos_;
        node->block = true;
        return parse_block(*node, depth + 1);
      }
      return read_value(node->value, entry_line);
    }
    if (!at_end() && peek() == '{') {
      ++pos_;
      node->block = true;
      return parse_block(*node, depth + 1);
    }
    // Neither '=' nor '{' follows the name, so "hello world" becomes a single value with no key.
    return value_line(*node, entry_start, entry_line);
  }

  StringRef text_;
  size_t pos_ = 0;      // read offset
  size_t line_ = 1;     // current line, counted by consumed line feeds
  ConfNodePool* pool_;  // the root's arena
  String& error_;
  Array<String> pending_;  // line comments waiting for the next entry
};

}  // namespace

bool ConfDocument::load(StringRef text, StringRef source) {
  error_.assign("", 0);
  // Destroys the old tree and its arena before the text is read, so the text must not be a view
  // into this document.
  root_ = ConfNode();
  String expanded;
  if (include_reader_ != nullptr) {
    if (!expand(text, source, 0, expanded)) return false;
    text = expanded.view();
  }
  Parser parser(text, root_.pool(), error_);
  return parser.parse_block(root_, 0);
}

bool ConfDocument::expand(StringRef text, StringRef source, int depth, String& out) {
  // The top text has depth 0, so 16 levels of includes are accepted. This is what ends a text that
  // includes itself.
  if (depth > kMaxIncludeDepth) {
    error_.assign("@include nesting is too deep");
    return false;
  }
  const StringRef directive("@include");
  size_t start = 0;
  for (;;) {
    size_t lf = text.find('\n', start);
    bool last = lf == npos;
    StringRef line(text.data + start, (last ? text.length : lf) - start);
    StringRef t = line.trim(kTrimmed);
    // The byte after the word is checked so that "@includes" stays an ordinary line. Lines are
    // tested without regard to syntax, so a directive inside a raw block is expanded too.
    bool is_directive = t.starts_with(directive) && (t.length == directive.length || t[directive.length] == ' ' ||
                                                     t[directive.length] == '\t' || t[directive.length] == '"');
    if (!is_directive) {
      out.append(line);
    } else {
      StringRef arg = StringRef(t.data + directive.length, t.length - directive.length).trim(" \t");
      StringRef name;
      bool closed = true;
      if (!arg.empty() && arg[0] == '"') {
        size_t q = arg.find('"', 1);
        closed = q != npos;
        // For the argument "a.conf" in quotes, q is 7 and the name is the 6 bytes between.
        // Anything after the closing quote is ignored.
        if (closed) name = StringRef(arg.data + 1, q - 1);
      } else {
        size_t n = 0;
        while (n < arg.length && !is_white(arg[n]) && arg[n] != ';' && arg[n] != '#') ++n;
        name = StringRef(arg.data, n);
      }
      if (!closed || name.empty()) {
        error_.assign("malformed @include directive");
        return false;
      }
      String included;
      include_reader_(included, name, source, include_context_);
      if (included.empty()) {
        error_.assign("@include: cannot read '");
        error_.append(name);
        error_.append("'");
        return false;
      }
      // The included text is expanded straight into the same output, with its own name passed on
      // as the source of any includes it holds.
      if (!expand(included.view(), name, depth + 1, out)) return false;
    }
    if (last) return true;
    // Added between lines but not after the last, so a text without directives comes out byte for
    // byte the same.
    out.push_back('\n');
    start = lf + 1;
  }
}

}  // namespace tstd
