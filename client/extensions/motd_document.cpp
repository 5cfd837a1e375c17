// The message-of-the-day document: bounds a page, lays it out with litehtml, paints it once and answers links.
#include "extensions/motd_document.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>

#include <gumbo.h>
#include <sys/mman.h>

#include "extensions/motd_container.h"
#include "extensions/motd_html.h"

extern const char kMotdMasterCss[];
extern const size_t kMotdMasterCss_SIZE;

namespace {

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == ':';
}
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool IsVoid(const std::string& n) {
  static const char* const names[] = {"area",  "base", "br",   "col",   "embed",  "hr",    "img",
                                      "input", "link", "meta", "param", "source", "track", "wbr"};
  return std::any_of(std::begin(names), std::end(names), [&](const char* v) { return n == v; });
}
// A start tag of these closes an open one of the same name right above it.
bool ClosesItsSibling(const std::string& n) {
  static const char* const names[] = {"p", "li", "dt", "dd", "option", "tr", "td", "th"};
  return std::any_of(std::begin(names), std::end(names), [&](const char* v) { return n == v; });
}
bool IsRawText(const std::string& n) {
  return n == "script" || n == "style" || n == "textarea" || n == "title" || n == "xmp" || n == "noscript";
}

// Past the '>' that ends a tag, quotes respected; the text's end when there is none.
size_t TagEnd(const std::string& html, size_t i) {
  char quote = 0;
  for (; i < html.size(); ++i) {
    const char c = html[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i + 1;
    }
  }
  return i;
}

}  // namespace

int MotdHtml_NestingDepth(const std::string& html, int limit, size_t maxTags, size_t* tagCut) {
  size_t tags = 0;
  if (tagCut) *tagCut = html.size();
  std::vector<std::string> open;
  std::unordered_map<std::string, int> counts;
  // The parser adds html and body around everything.
  int deepest = 2;
  auto push = [&](const std::string& name) {
    open.push_back(name);
    ++counts[name];
    deepest = std::max(deepest, static_cast<int>(open.size()) + 2);
  };
  auto pop = [&] {
    --counts[open.back()];
    open.pop_back();
  };
  const std::string lower = MotdText_Lower(html);
  size_t i = 0;
  while (deepest <= limit) {
    i = lower.find('<', i);
    if (i == std::string::npos) break;
    // Every tag costs the parser a step whether it makes an element or not; past the limit nothing is parsed.
    if (++tags > maxTags) {
      if (tagCut) *tagCut = i;
      break;
    }
    if (lower.compare(i, 4, "<!--") == 0) {
      const size_t end = lower.find("-->", i + 4);
      i = end == std::string::npos ? lower.size() : end + 3;
      continue;
    }
    if (i + 1 < lower.size() && (lower[i + 1] == '!' || lower[i + 1] == '?')) {
      i = TagEnd(lower, i + 2);
      continue;
    }
    const bool closing = i + 1 < lower.size() && lower[i + 1] == '/';
    size_t n = i + (closing ? 2 : 1);
    if (n >= lower.size() || !IsLetter(lower[n])) {
      ++i;
      continue;
    }
    const size_t nameStart = n;
    while (n < lower.size() && IsNameChar(lower[n])) ++n;
    const std::string name = lower.substr(nameStart, n - nameStart);
    i = TagEnd(lower, n);
    if (closing) {
      if (counts[name] > 0) {
        while (!open.empty() && open.back() != name) pop();
        if (!open.empty()) pop();
      }
      continue;
    }
    // The parser ignores "/>" on any other element: "<div/>" opens a div like "<div>".
    if (IsVoid(name)) continue;
    if (ClosesItsSibling(name) && !open.empty() && open.back() == name) pop();
    // Rows and cells get the sections and rows the parser puts around them.
    if (!open.empty() && open.back() == "table" && (name == "tr" || name == "td" || name == "th")) push("tbody");
    if ((name == "td" || name == "th") && !open.empty() && open.back() == "tbody") push("tr");
    push(name);
    if (IsRawText(name)) {
      const size_t end = lower.find("</" + name, i);
      i = end == std::string::npos ? lower.size() : end;
    }
  }
  return deepest;
}

std::string MotdHtml_Cap(const std::string& html, size_t limit) {
  if (html.size() <= limit) return html;
  size_t cut = html.rfind('<', limit);
  if (cut == std::string::npos || cut == 0) {
    // One long run of text: cut at a character start.
    cut = limit;
    while (cut > 0 && (static_cast<uint8_t>(html[cut]) & 0xC0) == 0x80) --cut;
  }
  return html.substr(0, cut);
}

namespace {
bool IsSpaceByte(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
}  // namespace

namespace {
// A table or an element styled as one in its own attribute: the layout measures a table's cells several
// times, so every nested table multiplies the work.
bool IsTableLevel(const GumboElement& e) {
  if (e.tag == GUMBO_TAG_TABLE) return true;
  const GumboAttribute* style = gumbo_get_attribute(&e.attributes, "style");
  if (!style || !style->value) return false;
  const std::string lower = MotdText_Lower(style->value);
  const size_t display = lower.find("display");
  return display != std::string::npos && lower.find("table", display) != std::string::npos;
}
}  // namespace

namespace {
void* ParserAllocate(void*, size_t bytes) { return ::operator new(bytes, std::nothrow); }
void ParserFree(void*, void* p) { ::operator delete(p); }

// The options of both parses of a page, ours and the layout's.
const GumboOptions& MotdGumboOptions() {
  static const GumboOptions options = [] {
    GumboOptions o = kGumboDefaultOptions;
    // Through operator new like the layout's own memory, so one heap holds the whole page's cost.
    o.allocator = ParserAllocate;
    o.deallocator = ParserFree;
    // Every parse error copies the stack of open elements and nothing reads them: unlimited, a page of stray
    // tags under deep nesting costs memory with the square of its length.
    o.max_errors = 0;
    return o;
  }();
  return options;
}
}  // namespace

// litehtml parses and frees with gumbo's defaults; the link sends both calls here so its parse gets our options.
extern "C" void __real_gumbo_destroy_output(const GumboOptions* options, GumboOutput* output);
extern "C" GumboOutput* __wrap_gumbo_parse(const char* buffer) {
  return gumbo_parse_with_options(&MotdGumboOptions(), buffer, std::strlen(buffer));
}
extern "C" void __wrap_gumbo_destroy_output(const GumboOptions*, GumboOutput* output) {
  __real_gumbo_destroy_output(&MotdGumboOptions(), output);
}

namespace {
// What the layout spends, in units of about 1.5 microseconds: an element is styled against every rule of the
// master style sheet, a word and its space are cheap, and its attributes are parsed (a style one into rules).
constexpr size_t kElementCost = 14;
constexpr size_t kWordCost = 2;
constexpr size_t kAttributeBytesPerCost = 8;

size_t AttributeBytes(const GumboElement& e) {
  size_t bytes = 0;
  for (unsigned i = 0; i < e.attributes.length; ++i) {
    const auto* a = static_cast<const GumboAttribute*>(e.attributes.data[i]);
    bytes += a->original_name.length + a->original_value.length;
  }
  return bytes;
}
}  // namespace

size_t MotdHtml_LayoutCut(const std::string& html, size_t budget, int maxDepth, int maxTables,
                          MotdLayoutCutInfo* info) {
  MotdLayoutCutInfo local;
  MotdLayoutCutInfo& out = info ? *info : local;
  out = MotdLayoutCutInfo{};
  GumboOutput* output = gumbo_parse_with_options(&MotdGumboOptions(), html.data(), html.size());
  if (!output) {
    out.fault = MotdBuildFault::NoDocument;
    return 0;
  }
  size_t cost = 0;
  size_t cut = html.size();
  bool over = false;
  struct Pending {
    const GumboNode* node;
    int depth;
    int tables;
  };
  // Document order without recursion: the tree may be deeper than the stack allows.
  std::vector<Pending> pending{{output->root, 1, 0}};
  while (!pending.empty() && out.fault == MotdBuildFault::None) {
    const Pending at = pending.back();
    pending.pop_back();
    ++out.nodes;
    const GumboNode* node = at.node;
    if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) {
      const GumboElement& e = node->v.element;
      const int tables = at.tables + (IsTableLevel(e) ? 1 : 0);
      if (at.depth > maxDepth) out.fault = MotdBuildFault::TooDeep;
      else if (tables > maxTables) out.fault = MotdBuildFault::TooManyTables;
      cost += kElementCost + AttributeBytes(e) / kAttributeBytesPerCost;
      if (!over && cost > budget && e.start_pos.offset > 0) {
        over = true;
        cut = e.start_pos.offset;
      }
      for (unsigned i = e.children.length; i > 0; --i)
        pending.push_back({static_cast<const GumboNode*>(e.children.data[i - 1]), at.depth + 1, tables});
    } else if (!over && (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE ||
                         node->type == GUMBO_NODE_CDATA)) {
      // The layout makes an element of every word and every space.
      const GumboText& t = node->v.text;
      const char* text = t.original_text.data;
      const size_t length = t.original_text.length;
      for (size_t i = 0; i < length && !over; ++i) {
        if (IsSpaceByte(text[i]) || (i > 0 && !IsSpaceByte(text[i - 1]))) continue;
        cost += kWordCost;
        if (cost > budget && t.start_pos.offset + i > 0) {
          over = true;
          cut = t.start_pos.offset + i;
        }
      }
    }
  }
  gumbo_destroy_output(&MotdGumboOptions(), output);
  if (out.fault != MotdBuildFault::None) return 0;
  cut = std::min(cut, html.size());
  if (cut == 0) out.fault = MotdBuildFault::NothingLeft;
  return cut;
}

std::string MotdBuildFault_Text(MotdBuildFault fault) {
  switch (fault) {
    case MotdBuildFault::None: return "built";
    case MotdBuildFault::NoRoom: return "no room to lay it out";
    case MotdBuildFault::NoFont: return "no TrueType font";
    case MotdBuildFault::TooDeep:
      return "its elements nest deeper than " + std::to_string(MotdDocument::kMaxDepth) + " levels";
    case MotdBuildFault::TooManyTables:
      return "its tables nest deeper than " + std::to_string(MotdDocument::kMaxTableNesting) + " levels";
    case MotdBuildFault::NothingLeft: return "nothing of it is left to lay out";
    case MotdBuildFault::NoDocument: return "the layout made no document of it";
  }
  return {};
}

namespace {
// Below this calloc serves; above it the block is mapped on its own, as malloc would, but asked for huge pages.
constexpr size_t kMappedBytes = 2u << 20;
}  // namespace

void* MotdZeroedAllocate(size_t bytes) {
  if (bytes < kMappedBytes) {
    void* p = std::calloc(bytes ? bytes : 1, 1);
    if (!p) throw std::bad_alloc();
    return p;
  }
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  // Only advice: without huge pages the block still works, page by page.
  madvise(p, bytes, MADV_HUGEPAGE);
#endif
  return p;
}

void MotdZeroedFree(void* p, size_t bytes) {
  if (!p) return;
  if (bytes < kMappedBytes) std::free(p);
  else munmap(p, bytes);
}

const std::string& MotdDocument_MasterStyleSheet() {
  static const std::string sheet = std::string(kMotdMasterCss, kMotdMasterCss_SIZE) +
                                   "html { color: #e6e6e6; }a, a:link, a:visited { color: #ffb43c; }";
  return sheet;
}

namespace {
litehtml::context& LayoutContext() {
  static litehtml::context context;
  static const bool loaded = [] {
    context.load_master_stylesheet(MotdDocument_MasterStyleSheet().c_str());
    return true;
  }();
  (void)loaded;
  return context;
}
}  // namespace

MotdDocument::MotdDocument() = default;
MotdDocument::~MotdDocument() { Reset(); }

void MotdDocument::Reset() {
  container_.reset();
  width = 0;
  height = 0;
  MotdPixels().swap(pixels);
  linkTarget.clear();
  boxes.clear();
  fault = MotdBuildFault::None;
  cost = MotdBuildCost{};
}

bool MotdDocument::Refuse(MotdBuildFault why) {
  const MotdBuildCost spent = cost;
  Reset();
  cost = spent;
  fault = why;
  return false;
}

bool MotdDocument::Build(const std::string& html, int buildWidth, int maxHeight, const MotdPageSettings& settings) {
  Reset();
  if (buildWidth <= 0 || maxHeight <= 0) return Refuse(MotdBuildFault::NoRoom);
  MotdFontSet::Init(settings);
  if (!MotdFontSet::Get().regular.loaded) return Refuse(MotdBuildFault::NoFont);
  linkTarget = MotdHtml_FindLinkTarget(html);

  std::string page = MotdHtml_Cap(html, kMaxHtmlBytes);
  // The layout recurses per element level: a deeper page would overflow the client thread's stack.
  // The scan is linear and runs first, so the parser below never sees a deep page.
  size_t tagCut = page.size();
  if (MotdHtml_NestingDepth(page, kMaxDepth, kMaxParsedTags, &tagCut) > kMaxDepth)
    return Refuse(MotdBuildFault::TooDeep);
  page.resize(tagCut);
  // Each element costs the layout kilobytes: beyond the budget the page is cut before the node that exceeds it.
  MotdLayoutCutInfo info;
  const size_t cut = MotdHtml_LayoutCut(page, kMaxLayoutCost, kMaxDepth, kMaxTableNesting, &info);
  cost.parserNodes = info.nodes;
  if (cut == 0) return Refuse(info.fault);
  page.resize(cut);
  container_ = std::make_unique<Container>(settings, buildWidth, maxHeight);
  container_->document = litehtml::document::createFromString(page.c_str(), container_.get(), &LayoutContext());
  cost.layoutElements = container_->elementsAsked;
  if (!container_->document || !container_->document->root()) return Refuse(MotdBuildFault::NoDocument);
  container_->document->render(buildWidth);
  width = buildWidth;
  height = std::min(maxHeight, std::max(1, container_->document->height()));
  // A fresh buffer, so it is all zero.
  MotdPixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4).swap(pixels);
  const uint64_t area = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  container_->BeginPaint(pixels.data(), width, height, &boxes, area * kPaintBudget);
  const litehtml::position clip(0, 0, width, height);
  container_->document->draw(0, 0, 0, &clip);
  cost.blendedPixels = container_->BlendedPixels();
  cost.paintStopped = container_->PaintStopped();
  container_->EndPaint();
  return true;
}

std::string MotdDocument::LinkAt(uint32_t x, uint32_t y) {
  if (!container_ || !container_->document) return {};
  const int px = static_cast<int>(std::min<uint32_t>(x, INT32_MAX));
  const int py = static_cast<int>(std::min<uint32_t>(y, INT32_MAX));
  litehtml::position::vector redraw;
  if (px != container_->lastX || py != container_->lastY) {
    container_->lastX = px;
    container_->lastY = py;
    container_->cursor.clear();
    container_->document->on_mouse_over(px, py, px, py, redraw);
  }
  container_->clickedAnchor.clear();
  container_->document->on_lbutton_down(px, py, px, py, redraw);
  container_->document->on_lbutton_up(px, py, px, py, redraw);
  if (container_->clickedAnchor.empty()) return {};
  const std::string& base =
      !container_->BaseAddress().empty() ? container_->BaseAddress() : container_->Settings().pageAddress;
  return MotdUrl_Resolve(base, container_->clickedAnchor);
}
