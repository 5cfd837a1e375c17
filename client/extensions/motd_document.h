// One laid-out message-of-the-day page: built from HTML at a width, painted once into RGBA, with its text runs and
// links.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "extensions/motd_settings.h"

// One painted text run: the unit of selection and hit tests.
struct MotdTextBox {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  std::string text;                 // UTF-8
  std::vector<int32_t> boundaryX;   // x of every character boundary; one more than code points, the first is x
  std::vector<int32_t> boundaryAt;  // byte offset of every boundary, the first 0
};

class Container;

// Why a page was not built, for the console line the panel prints.
enum class MotdBuildFault : uint8_t {
  None,
  NoRoom,         // a width or height of 0 or less
  NoFont,         // no regular TrueType font
  TooDeep,        // elements nested deeper than the layout may recurse
  TooManyTables,  // tables nested deeper than allowed
  NothingLeft,    // the layout budget leaves nothing of the page
  NoDocument,     // the parser or the layout made no document
};
std::string MotdBuildFault_Text(MotdBuildFault fault);

// What a build cost, counted as it went.
struct MotdBuildCost {
  uint64_t parserNodes = 0;     // nodes of the parsed page the layout budget walked
  uint64_t layoutElements = 0;  // elements the layout made of what it was given
  uint64_t blendedPixels = 0;   // pixels the painting blended, up to the budget
  bool paintStopped = false;    // painting stopped at the budget
};

// Zeroed bytes; large blocks are mapped in huge pages where the system offers them, so painting a page
// faults a few dozen times instead of twice per 4 KiB (a read maps the zero page, the write copies it).
void* MotdZeroedAllocate(size_t bytes);
void MotdZeroedFree(void* p, size_t bytes);

// Memory that comes zeroed from the allocator: a large page buffer is not written twice, and the rows
// nothing paints are never touched. Elements are left as allocated, so only fresh buffers are zero.
template <class T>
struct MotdZeroedAllocator {
  using value_type = T;
  MotdZeroedAllocator() = default;
  template <class U>
  MotdZeroedAllocator(const MotdZeroedAllocator<U>&) {}
  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(MotdZeroedAllocate(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) { MotdZeroedFree(p, n * sizeof(T)); }
  template <class U>
  void construct(U*) noexcept {}
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
  template <class U>
  bool operator==(const MotdZeroedAllocator<U>&) const {
    return true;
  }
};
using MotdPixels = std::vector<uint8_t, MotdZeroedAllocator<uint8_t>>;

class MotdDocument {
 public:
  // Limits on what a downloaded page may cost.
  static constexpr size_t kMaxHtmlBytes = 1u << 20;  // cut before a tag start beyond this
  static constexpr int kMaxDepth = 300;              // element nesting the layout may recurse through
  static constexpr size_t kMaxParsedTags = 8192;     // tags of any kind the parser is given
  static constexpr size_t kMaxLayoutCost = 60000;    // layout work a page is given: elements, words, attributes
  static constexpr int kMaxTableNesting = 8;         // each nested table multiplies the layout's work
  static constexpr uint64_t kPaintBudget = 4;        // pixels blended per build, in page areas

  MotdDocument();
  ~MotdDocument();
  MotdDocument(const MotdDocument&) = delete;
  MotdDocument& operator=(const MotdDocument&) = delete;

  bool Build(const std::string& html, int width, int maxHeight, const MotdPageSettings& settings);
  void Reset();
  std::string LinkAt(uint32_t x, uint32_t y);

  int32_t width = 0;
  int32_t height = 0;
  MotdPixels pixels;  // width x height x 4, straight RGBA
  std::string linkTarget;
  std::vector<MotdTextBox> boxes;
  MotdBuildFault fault = MotdBuildFault::None;  // why the last build gave false
  MotdBuildCost cost;                           // of the last build

 private:
  bool Refuse(MotdBuildFault why);

  std::unique_ptr<Container> container_;
};

// The deepest element nesting the HTML can give, measured in one pass; stops counting past `limit`. With
// `tagCut`, the scan also stops at the tag after the first `maxTags` (of any kind, comments included) and gives
// its offset there (the text's length when there are no more).
int MotdHtml_NestingDepth(const std::string& html, int limit, size_t maxTags = SIZE_MAX, size_t* tagCut = nullptr);
// What the layout budget found: the nodes it walked and why it gave 0.
struct MotdLayoutCutInfo {
  uint64_t nodes = 0;
  MotdBuildFault fault = MotdBuildFault::None;
};
// How much of the HTML the layout gets: its length, or the offset of the node (or word) at which the
// layout's elements pass `budget`; 0 when the parsed tree is deeper than `maxDepth`, nests more than
// `maxTables` tables, or cannot be had.
size_t MotdHtml_LayoutCut(const std::string& html, size_t budget, int maxDepth, int maxTables,
                          MotdLayoutCutInfo* info = nullptr);
// The HTML cut to at most `limit` bytes, before a tag start.
std::string MotdHtml_Cap(const std::string& html, size_t limit);
// The master style sheet as the layout gets it.
const std::string& MotdDocument_MasterStyleSheet();
