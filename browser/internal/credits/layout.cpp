// Word wrapping of the card texts and the wrapping row of links.
#include "internal/credits/layout.h"

#include <algorithm>

#include "internal/app/ui/text.h"
#include "internal/app/ui/utf8.h"

namespace credits {
namespace {

// Breaks texts and link rows into lines that fit a given width. wrapLinesWith splits a text into
// words, cuts words that are too wide at character ends and joins the rest greedily; it takes the
// measuring function as a parameter, so it needs no fonts itself. For links, plan decides which
// share a line, and both MinSize and Layout build on it, the first with maxWidth and the second
// with the size actually given. Layout also sets which separators are visible, so it changes the
// widgets it is handed.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsSpace(text[i])) ++i;
    size_t start = i;
    while (i < text.size() && !IsSpace(text[i])) ++i;
    if (i > start) out.push_back(text.substr(start, i - start));
  }
  return out;
}

// Byte offsets of the ends of the first 1, 2, ... characters.
std::vector<size_t> CharEnds(std::string_view s) {
  std::vector<size_t> ends;
  for (size_t i = 0; i < s.size();) {
    // NextChar moves i past one character, so a two-byte letter adds a single end and is never cut
    // in half.
    ui::NextChar(s, i);
    ends.push_back(i);
  }
  return ends;
}

}  // namespace

std::vector<std::string> wrapLinesWith(std::string_view text, float width, const Measure& measure) {
  std::vector<std::string> lines;
  std::string pending;
  for (std::string_view w : Words(text)) {
    std::string word(w);
    for (;;) {
      std::vector<size_t> ends = CharEnds(word);
      // A single character is accepted even when it is too wide; otherwise this loop would never
      // end.
      if (ends.size() <= 1 || measure(word) <= width) break;
      // The longest prefix that fits, at least one character.
      size_t lo = 1, hi = ends.size() - 1;
      // Binary search that relies on longer prefixes not being narrower. With ten characters of 10
      // units and width 40, lo and hi go from 1 and 9 to 1 and 4, 3 and 4, then 4 and 4.
      while (lo < hi) {
        size_t mid = (lo + hi + 1) / 2;
        if (measure(std::string_view(word).substr(0, ends[mid - 1])) <= width) lo = mid;
        else hi = mid - 1;
      }
      // A word that must be cut starts on a fresh line, so "hi abcdefgh" at 50 gives "hi",
      // "abcde", "fgh".
      if (!pending.empty()) {
        lines.push_back(std::move(pending));
        pending.clear();
      }
      lines.push_back(word.substr(0, ends[lo - 1]));
      word.erase(0, ends[lo - 1]);
    }
    if (!pending.empty()) {
      std::string joined = pending + " " + word;
      if (measure(joined) <= width) {
        word = std::move(joined);
      } else {
        lines.push_back(std::move(pending));
      }
    }
    // The last piece of a cut word also waits here, so later words can still join it.
    pending = std::move(word);
  }
  if (!pending.empty()) lines.push_back(std::move(pending));
  if (lines.empty()) lines.emplace_back();
  return lines;
}

std::vector<std::string> wrapLines(std::string_view text, ui::FontStyle style, float size, float width) {
  ImFont* font = ui::FontNear(style, size);
  return wrapLinesWith(text, width, [font, size](std::string_view s) { return ui::MeasureTextPx(s, font, size).x; });
}

linksPlan linksLayout::plan(const std::vector<ui::WidgetPtr>& objects, float width) const {
  linksPlan p;
  std::vector<size_t> cur;
  float cw = 0, ch = 0;
  auto close = [&] {
    p.lines.push_back(std::move(cur));
    p.widths.push_back(cw);
    p.heights.push_back(ch);
    cur.clear();
  };
  for (size_t i = 0; i < objects.size(); i += 2) {
    ImVec2 l = objects[i]->MinSize();
    if (cur.empty()) {
      cur.push_back(i);
      cw = l.x;
      ch = l.y;
      continue;
    }
    // cur is never empty here, so i is at least 2 and the separator before link i exists.
    ImVec2 s = objects[i - 1]->MinSize();
    // With padding 4, two links of 40 and a separator of 6 need 40 + 4 + 6 + 4 + 40 = 94.
    float joined = cw + padding + s.x + padding + l.x;
    if (joined <= width) {
      cur.push_back(i);
      cw = joined;
      ch = std::max({ch, l.y, s.y});
    } else {
      close();
      cur.push_back(i);
      cw = l.x;
      ch = l.y;
    }
  }
  if (!cur.empty()) close();
  return p;
}

ImVec2 linksLayout::MinSize(const std::vector<ui::WidgetPtr>& objects) const {
  if (objects.empty()) return ImVec2(0, 0);
  linksPlan p = plan(objects, maxWidth);
  float w = 0, h = 0;
  for (size_t i = 0; i < p.lines.size(); ++i) {
    w = std::max(w, p.widths[i]);
    h += p.heights[i];
  }
  if (!p.lines.empty()) h += padding * static_cast<float>(p.lines.size() - 1);
  return ImVec2(w, h);
}

std::vector<linksLayout::Rect> linksLayout::Layout(const std::vector<ui::WidgetPtr>& objects, ImVec2 size) const {
  std::vector<Rect> rects(objects.size());
  std::vector<bool> shown(objects.size(), false);
  linksPlan p = plan(objects, size.x);
  float y = 0;
  auto place = [&](size_t i, float x, float lineH) {
    ImVec2 m = objects[i]->MinSize();
    // Centres the object in its line: a separator 16 high in a line of 20 is moved down by 2.
    rects[i] = Rect{ImVec2(x, y + (lineH - m.y) / 2), m};
  };
  for (size_t l = 0; l < p.lines.size(); ++l) {
    // A line wider than the row starts at 0 instead of sticking out on the left.
    float x = std::max(0.f, (size.x - p.widths[l]) / 2);
    for (size_t k = 0; k < p.lines[l].size(); ++k) {
      size_t i = p.lines[l][k];
      if (k > 0) {
        place(i - 1, x + padding, p.heights[l]);
        shown[i - 1] = true;
        x += padding + objects[i - 1]->MinSize().x + padding;
      }
      place(i, x, p.heights[l]);
      x += objects[i]->MinSize().x;
    }
    y += p.heights[l] + padding;
  }
  // Separators that were not placed sit at a line break; they keep an empty rectangle and are
  // hidden.
  for (size_t i = 1; i < objects.size(); i += 2) setVisible(*objects[i], shown[i]);
  return rects;
}

void setVisible(ui::Widget& w, bool on) {
  if (w.Visible() == on) return;
  if (on) w.Show();
  else w.Hide();
}

}  // namespace credits
