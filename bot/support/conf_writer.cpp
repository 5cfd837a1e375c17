// The conf writer: comments, entries and blocks indented two spaces a level,
// texts quoted where the reader would take them apart.
#include "support/conf.h"

namespace tstd {
namespace {

constexpr size_t kIndent = 2;

// Tells whether the reader would misread the bare text. An empty text would vanish, a leading
// slash may open a comment and raw may open a raw block. A slash further in is harmless, since a
// comment mark within a value needs a blank before it and blanks force quotes anyway.
bool needs_quotes(StringRef text) {
  if (text.empty() || text[0] == '/' || text.equals("raw")) return true;
  for (size_t i = 0; i < text.length; ++i) {
    switch (text[i]) {
      case '\t':
      case '\n':
      case '\r':
      case ' ':
      case '"':
      case '#':
      case ',':
      case ';':
      case '=':
      case '{':
      case '}': return true;
      default: break;
    }
  }
  return false;
}

void put_text(String& out, StringRef text) {
  if (!needs_quotes(text)) {
    out.append(text);
    return;
  }
  out.push_back('"');
  // Start of the bytes not yet copied. They go out in runs between escapes: for a"b first a, then
  // the escaped quote, then b after the loop.
  size_t run = 0;
  for (size_t i = 0; i < text.length; ++i) {
    const char* escaped = nullptr;
    switch (text[i]) {
      case '\t': escaped = "\\t"; break;
      case '\n': escaped = "\\n"; break;
      case '"': escaped = "\\\""; break;
      case '\\': escaped = "\\\\"; break;
      default: break;
    }
    if (escaped == nullptr) continue;
    out.append(text.data + run, i - run);
    out.append(escaped, 2);
    run = i + 1;
  }
  out.append(text.data + run, text.length - run);
  out.push_back('"');
}

void put_indent(String& out, size_t depth) {
  for (size_t i = 0; i < depth * kIndent; ++i) out.push_back(' ');
}

// Bytes the entry will roughly take, so the output grows once.
size_t estimate(const ConfNode& node, size_t depth) {
  // The 8 covers " = ", two pairs of quotes and the line feed. Escapes are not counted, so the sum
  // is an estimate and the output must still be able to grow.
  size_t n = depth * kIndent + node.name.length() + node.value.length() + 8;
  for (const String& c : node.comments) n += depth * kIndent + c.length() + 4;
  if (node.block) {
    n += depth * kIndent + 2;
    for (const ConfNode* c : node.children) n += estimate(*c, depth + 1);
  }
  return n;
}

void put_entry(String& out, const ConfNode& node, size_t depth) {
  for (const String& c : node.comments) {
    put_indent(out, depth);
    out.append("// ", 3);
    out.append(c.view());
    out.push_back('\n');
  }
  put_indent(out, depth);
  if (!node.block) {
    if (!node.name.empty()) {
      put_text(out, node.name);
      out.append(" = ", 3);
    }
    put_text(out, node.value);
    out.push_back('\n');
    return;
  }
  if (node.raw) {
    out.append("raw ", 4);
    if (!node.name.empty()) {
      put_text(out, node.name);
      out.push_back(' ');
    }
  } else {
    // An empty name is written quoted, so the block reads back as a block.
    put_text(out, node.name);
    out.push_back(' ');
  }
  out.append("{\n", 2);
  if (node.raw) {
    for (const ConfNode* line : node.children) {
      StringRef v = line->value.view();
      size_t start = 0;
      // The comparison includes the end, so a text ending in a line feed takes one more, empty
      // pass. Empty pieces are skipped: "two\n\nfour" writes two lines.
      while (start <= v.length) {
        size_t lf = v.find('\n', start);
        size_t end = lf == npos ? v.length : lf;
        if (end > start) {
          put_indent(out, depth + 1);
          out.append(v.data + start, end - start);
          out.push_back('\n');
        }
        if (lf == npos) break;
        start = lf + 1;
      }
    }
  } else {
    for (const ConfNode* c : node.children) put_entry(out, *c, depth + 1);
  }
  put_indent(out, depth);
  out.append("}\n", 2);
}

}  // namespace

// Writes the children of the node, not its own name or comments, so a root needs no name.
String ConfDocument::serialize(const ConfNode& node) {
  String out;
  size_t size = 0;
  for (const ConfNode* c : node.children) size += estimate(*c, 0);
  out.ensure_capacity(size + 1, 0);
  out.set_length(0);
  for (const ConfNode* c : node.children) put_entry(out, *c, 0);
  return out;
}

}  // namespace tstd
