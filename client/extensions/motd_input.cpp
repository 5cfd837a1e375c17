// Keys, mouse, selection, the context menu and the clipboard of the message-of-the-day page.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/bridge.h"
#include "extensions/ext_lookup.h"
#include "extensions/motd.h"
#include "extensions/motd_panel.h"
#include "hud/hud.h"
#include "hud/hud_text.h"

namespace {

// Turns key and mouse events into closing, scrolling, going back, following links, selecting and
// copying. MotdPanel_KeyEvent tests the mouse against the geometry the last draw left in
// MotdNav(), and leaves back and link requests there for others to carry out. Press, drag,
// selection and menu state live in g_input, shared by the event and drawing functions. A selection
// is two points, each a box index and a character boundary in that box, which are ordered and
// clamped at each use.
MotdInputState g_input;

constexpr int kEnter = 13, kSpace = 32, kA = 97, kC = 99, kBackspace = 127, kCtrl = 133, kPadEnter = 169;
constexpr int kWheelDown = 239, kWheelUp = 240, kMouse1 = 241, kMouse2 = 242, kMouse4 = 244;

struct UiColors {
  bool read = false;
  // In the order of kUiNames; these stay for names the engine gives no colour for.
  MotdRgba colors[5] = {
      {60, 140, 255, 110}, {0, 0, 0, 230}, {110, 110, 110, 255}, {255, 255, 255, 200}, {255, 255, 255, 90}};
};
UiColors g_ui;
constexpr const char* kUiNames[5] = {"selection", "menu_back", "menu_disabled", "menu_frame", "menu_hover"};
constexpr const char* kMenuItems[2] = {"Copy", "Select All"};

float HudScale() { return g_client.hudScale > 0.0f ? g_client.hudScale : 1.0f; }

// Converts to HUD units: 960 at a scale of 2 becomes 480. Without the engine function the last
// position stays.
void ReadMouse() {
  if (!Engine().mousePosition) return;
  int x = 0, y = 0;
  Engine().mousePosition(&x, &y);
  g_input.mouseX = static_cast<float>(x) / HudScale();
  g_input.mouseY = static_cast<float>(y) / HudScale();
}

bool Grabbed() { return Engine().mouseGrabbed && Engine().mouseGrabbed() != 0; }

bool PageShown() {
  const CHudMOTD& motd = g_motd;
  return motd.m_open && motd.m_pageKind == 1 && !Motd_IsSuspended();
}

bool BoxesInUse() { return MotdNav().boxes && !MotdNav().boxes->empty(); }

bool Before(const MotdSelPoint& a, const MotdSelPoint& b) {
  return a.line < b.line || (a.line == b.line && a.character < b.character);
}

// Gives the selection with a before b: start {5, 2} and end {3, 7} come out as {3, 7} and {5, 2}.
// False when nothing is selected, a point hit no box, or the last line is past the boxes now in
// use.
bool Ordered(const std::vector<MotdTextBox>& boxes, MotdSelPoint& a, MotdSelPoint& b) {
  if (!(g_input.active || g_input.dragging)) return false;
  a = g_input.start;
  b = g_input.end;
  if (a.line < 0 || b.line < 0) return false;
  if (Before(b, a)) std::swap(a, b);
  const int n = static_cast<int>(boxes.size());
  if (b.line >= n) return false;
  // The boxes may have changed since the points were stored. A box without boundaries gives 0, so
  // callers must check for that before indexing.
  auto clampChar = [&](MotdSelPoint& p) {
    const int count = static_cast<int>(boxes[p.line].boundaryX.size());
    p.character = std::clamp(p.character, 0, std::max(0, count - 1));
  };
  clampChar(a);
  clampChar(b);
  return true;
}

// Tells whether two boxes share a row. Boxes that only touch don't: one from 0 to 10 and one
// starting at 10 count as two rows.
bool Overlap(const MotdTextBox& a, const MotdTextBox& b) { return a.y < b.y + b.height && b.y < a.y + a.height; }

void FillColor(bool blend, int x, int y, int w, int h, int r, int g, int b, int a) {
  auto fn = blend ? Engine().fillRectBlend : Engine().fillRect;
  if (fn) fn(x, y, w, h, r, g, b, a);
}

// From screen to page coordinates: with the content at 100 and a scroll of 48, a mouse y of 150
// becomes 98. Call only when BoxesInUse() holds, since the boxes are dereferenced.
MotdSelPoint HitFromMouse(float mx, float my) {
  const MotdNavState& nav = MotdNav();
  return MotdSelection_HitTest(*nav.boxes, static_cast<int>(mx) - nav.content.x,
                               static_cast<int>(my - nav.content.y + nav.scroll));
}

}  // namespace

MotdInputState& MotdInput() { return g_input; }

void MotdPanel::UpdateCursor(int show) {
  ExtShowSystemCursorFn cursor = ExtCursor().showSystemCursor;
  if (!cursor) return;
  if (Grabbed()) {
    // Only the flag is cleared, so the cursor is asked for again once the grab ends and the page
    // still wants it.
    g_input.cursorMode = false;
    return;
  }
  if (show) {
    if (!g_input.cursorMode) {
      cursor(1);
      g_input.cursorMode = true;
    }
    ReadMouse();
  } else if (g_input.cursorMode) {
    cursor(0);
    g_input.cursorMode = false;
  }
}

// The right and bottom edges lie outside, so a point on the border of two stacked menu items
// belongs to the lower one alone.
bool MotdPanel_PointInRect(int x, int y, int width, int height) {
  return g_input.mouseX >= x && g_input.mouseX < static_cast<float>(x) + width && g_input.mouseY >= y &&
         g_input.mouseY < static_cast<float>(y) + height;
}

// True means the page has taken the event. Handled keys are taken on release as well as on press,
// though most act only on the press.
bool MotdPanel_KeyEvent(int down, int key) {
  if (g_input.cursorMode && ExtCursor().showSystemCursor) {
    if (Grabbed()) g_input.cursorMode = false;
    else ReadMouse();
  }
  MotdNavState& nav = MotdNav();
  // Tracked even with no page open, and passed on so that the game still sees the key.
  if (key == kCtrl) {
    g_input.ctrl = down != 0;
    return false;
  }
  // Comes before the test for an open page, so a release can end its press even when the page is
  // no longer shown.
  if (key == kMouse1 && !down && (g_input.press || g_input.dragging)) {
    g_input.press = false;
    if (!g_input.dragging) return true;
    g_input.dragging = false;
    // After a new layout the start point belongs to other boxes, so the end is left where it was.
    if (BoxesInUse() && nav.layoutGeneration == g_input.generation)
      g_input.end = HitFromMouse(g_input.mouseX, g_input.mouseY);
    // Three units on either axis make a drag: from (100, 100), (102, 101) is still a click and
    // (103, 100) is not. A drag that ends on its starting boundary selects nothing.
    if (std::abs(g_input.mouseX - g_input.pressX) >= 3.0f || std::abs(g_input.mouseY - g_input.pressY) >= 3.0f) {
      g_input.active = g_input.start.line != g_input.end.line || g_input.start.character != g_input.end.character;
      return true;
    }
    g_input.active = false;
    MotdPanel* panel = g_motd.m_panel.get();
    if (PageShown() && nav.contentKind == 1 && panel && panel->m_document) {
      const float px = g_input.pressX - nav.content.x;
      const float py = g_input.pressY - nav.content.y + nav.scroll;
      // Converting a negative float to an unsigned integer is undefined, so such points are
      // dropped first.
      if (px >= 0.0f && py >= 0.0f) {
        std::string link = panel->m_document->LinkAt(static_cast<uint32_t>(px), static_cast<uint32_t>(py));
        if (!link.empty()) nav.pendingLink = link;
      }
    }
    return true;
  }
  const CHudMOTD& motd = g_motd;
  if (!motd.m_open || Motd_IsSuspended()) return false;
  // Comes before the PageShown() test, so these keys close an open message of any page kind.
  if (key == kEnter || key == kSpace || key == kPadEnter) {
    if (down) Motd_Close();
    return true;
  }
  if (!PageShown()) return false;
  if ((key == kA || key == kC) && MotdInput_CtrlHeld(g_input.ctrl)) {
    if (down && BoxesInUse()) {
      if (key == kC) MotdPanel_CopySelection();
      else MotdSelection_SelectAll(*nav.boxes);
    }
    return true;
  }
  switch (key) {
    case kBackspace:
    case kMouse4:
      // With nowhere to go back to, the key is left to the game.
      if (nav.history.empty()) return false;
      if (down) nav.backRequest = true;
      return true;
    case kWheelDown:
    case kWheelUp:
      if (down) {
        MotdPanel* panel = motd.m_panel.get();
        if (panel) panel->m_scroll += key == kWheelDown ? 48.0f : -48.0f;
        g_input.menuOpen = false;
      }
      return true;
    case kMouse1:
      if (!down) return true;
      // Set for each press, on buttons and menu too, so the branch above takes the matching
      // release.
      g_input.press = true;
      if (g_input.menuOpen) {
        // Must be read before the menu closes, as the lookup gives -1 for a closed menu.
        const int item = MotdPanel_ContextMenuItemAt();
        g_input.menuOpen = false;
        if (item >= 0 && MotdPanel_ContextMenuItemEnabled(item)) {
          if (item == 0) MotdPanel_CopySelection();
          else MotdSelection_SelectAll(*nav.boxes);
        }
        // With the menu open a click goes no further: outside the items it only closes the menu.
        return true;
      }
      if (MotdPanel_PointInRect(nav.ok.x, nav.ok.y, nav.ok.width, nav.ok.height)) {
        Motd_Close();
        return true;
      }
      if (nav.back.width > 0 && MotdPanel_PointInRect(nav.back.x, nav.back.y, nav.back.width, nav.back.height)) {
        nav.backRequest = true;
        return true;
      }
      g_input.active = false;
      if (MotdPanel_PointInRect(nav.content.x, nav.content.y, nav.content.width, nav.content.height)) {
        g_input.dragging = true;
        g_input.pressX = g_input.mouseX;
        g_input.pressY = g_input.mouseY;
        // Remembered so that the release can tell whether the boxes are still those the start
        // point refers to.
        g_input.generation = nav.layoutGeneration;
        g_input.start = g_input.end = MotdSelPoint{-1, 0};
        if (BoxesInUse()) g_input.start = g_input.end = HitFromMouse(g_input.mouseX, g_input.mouseY);
      } else {
        g_input.dragging = false;
      }
      return true;
    case kMouse2:
      if (!down) return true;
      if (MotdPanel_PointInRect(nav.panel.x, nav.panel.y, nav.panel.width, nav.panel.height)) {
        g_input.menuOpen = true;
        g_input.menuX = static_cast<int>(g_input.mouseX);
        g_input.menuY = static_cast<int>(g_input.mouseY);
      } else {
        g_input.menuOpen = false;
      }
      return true;
    default: return false;
  }
}

bool MotdPanel_BlocksLook() {
  const CHudMOTD& motd = g_motd;
  if (!PageShown()) return false;
  // A missing cvar counts as not hidden.
  return !motd.m_hideMotd || motd.m_hideMotd->value == 0.0f;
}

// Finds the nearest box, then the nearest boundary in it. Vertical distance weighs 100000 times
// more, so a box on the mouse's row 400 units to the side scores 400 and beats one 3 units above,
// at 300000. Ties keep the earlier box; with no boxes the line stays -1.
MotdSelPoint MotdSelection_HitTest(const std::vector<MotdTextBox>& boxes, int x, int y) {
  MotdSelPoint best;
  int64_t bestScore = INT64_MAX;
  for (size_t i = 0; i < boxes.size(); ++i) {
    const MotdTextBox& b = boxes[i];
    const int64_t bx = b.x, by = b.y, bw = b.width, bh = b.height;
    int64_t dv = 0, dh = 0;
    // The bottom edge is outside the box, so a point on it is already 1 away.
    if (y < by) dv = by - y;
    else if (y >= by + bh) dv = y - (by + bh) + 1;
    if (x < bx) dh = bx - x;
    else if (x > bx + bw) dh = x - (bx + bw);
    const int64_t score = dv * 100000 + dh;
    if (score < bestScore) {
      bestScore = score;
      best.line = static_cast<int32_t>(i);
    }
  }
  if (best.line < 0) return best;
  const MotdTextBox& box = boxes[best.line];
  int64_t bestDistance = INT64_MAX;
  for (size_t c = 0; c < box.boundaryX.size(); ++c) {
    // Boundaries at 10, 18 and 26 with x at 15 lie 5, 3 and 11 away, which picks boundary 1.
    const int64_t d = std::llabs(static_cast<int64_t>(box.boundaryX[c]) - x);
    if (d < bestDistance) {
      bestDistance = d;
      best.character = static_cast<int32_t>(c);
    }
  }
  return best;
}

void MotdSelection_Draw(const std::vector<MotdTextBox>& boxes, int x, int y, int width, int height, float scroll) {
  MotdSelPoint a, b;
  if (boxes.empty() || !Ordered(boxes, a, b)) return;
  const MotdRgba c = MotdPanel_UiColor("selection");
  for (int line = a.line; line <= b.line; ++line) {
    const MotdTextBox& box = boxes[line];
    if (box.boundaryX.empty()) continue;
    int left = line == a.line ? box.boundaryX[a.character] : box.boundaryX.front();
    int right = line == b.line ? box.boundaryX[b.character] : box.boundaryX.back();
    // Reaches to the next box on the same row, so the highlight has no gap between words.
    if (line < b.line && Overlap(box, boxes[line + 1])) right = std::max(right, boxes[line + 1].x);
    int x0 = x + left;
    int x1 = std::min(x + right, x + width);
    int y0 = static_cast<int>(y + box.y - scroll);
    int y1 = y0 + box.height;
    // Clipped to the content area; a box scrolled wholly out ends up with no height and is not
    // filled.
    x0 = std::max(x0, x);
    y0 = std::max(y0, y);
    y1 = std::min(y1, y + height);
    if (x1 > x0 && y1 > y0) FillColor(true, x0, y0, x1 - x0, y1 - y0, c.r, c.g, c.b, c.a);
  }
}

// Joins the selected parts and rebuilds from the boxes' positions the line breaks and spaces that
// the boxes don't hold.
std::string MotdSelection_Text(const std::vector<MotdTextBox>& boxes) {
  std::string out;
  MotdSelPoint a, b;
  if (boxes.empty() || !Ordered(boxes, a, b)) return out;
  for (int line = a.line; line <= b.line; ++line) {
    const MotdTextBox& box = boxes[line];
    if (line > a.line && !out.empty()) {
      const MotdTextBox& prev = boxes[line - 1];
      if (!Overlap(box, prev)) {
        if (out.back() != '\n') out += '\n';
        // A gap of three quarters of the previous height adds an empty line: after a box 16 high,
        // a gap of 12 does and 11 doesn't.
        if (static_cast<int64_t>(box.y) - prev.y - prev.height >= static_cast<int64_t>(prev.height) * 3 / 4)
          out += '\n';
      } else if (static_cast<int64_t>(box.x) - (static_cast<int64_t>(prev.x) + prev.width) >
                 std::max(1, box.height / 8)) {
        // Reached when the gap on a row is wider than an eighth of the box height, so more than 2
        // for a height of 16. Narrower gaps join the parts as one word.
        if (out.back() != ' ' && out.back() != '\n') out += ' ';
      }
    }
    if (box.boundaryAt.empty()) continue;
    // boundaryAt turns a boundary index into a byte offset in the text. The index was clamped by
    // boundaryX, so the two need the same length.
    const size_t from = static_cast<size_t>(line == a.line ? box.boundaryAt[a.character] : 0);
    const size_t to = static_cast<size_t>(line == b.line ? box.boundaryAt[b.character] : box.boundaryAt.back());
    if (to > from && to <= box.text.size()) out.append(box.text, from, to - from);
  }
  return out;
}

void MotdSelection_SelectAll(const std::vector<MotdTextBox>& boxes) {
  if (boxes.empty()) return;
  // Ends a drag under way, so that a later mouse release can't move the end point.
  g_input.dragging = false;
  g_input.start = {0, 0};
  // The last boundary of the last box; the max keeps an empty list from wrapping below zero.
  g_input.end = {static_cast<int32_t>(boxes.size() - 1),
                 static_cast<int32_t>(std::max<size_t>(1, boxes.back().boundaryX.size()) - 1)};
  g_input.active = true;
  g_input.generation = MotdNav().layoutGeneration;
}

void MotdPanel_CopySelection() {
  if (!BoxesInUse()) return;
  const std::string text = MotdSelection_Text(*MotdNav().boxes);
  // An empty selection leaves both the clipboard and the status line as they were.
  if (text.empty()) return;
  MotdPanel_SetStatus(MotdClipboard_Set(text) ? "copied to the clipboard" : "couldn't copy to the clipboard");
}

bool MotdClipboard_Set(const std::string& text) {
  ExtSetClipboardTextFn set = ExtKeys().setClipboardText;
  if (text.empty() || !set) return false;
  set(text.c_str());
  // Tells that the text was handed over, not that the system took it.
  return true;
}

// The engine's own answer wins; the remembered state serves only when it has no such function.
bool MotdInput_CtrlHeld(bool remembered) {
  ExtKeyIsHeldFn held = ExtKeys().keyIsHeld;
  return held ? held(kCtrl) != 0 : remembered;
}

int MotdInput_KeyHeldByName(const char* name) {
  const ExtKeyFns& keys = ExtKeys();
  if (!name || !name[0] || !keys.keyIsHeld || !keys.keynumForName) return -1;
  const int key = keys.keynumForName(name);
  if (key < 0) return -1;
  return keys.keyIsHeld(key) ? 1 : 0;
}

MotdRgba MotdPanel_UiColor(const char* name) {
  if (!g_ui.read) {
    // Set before the lookup, so the engine is asked once even if it lacks the function. An unknown
    // or null name gets the selection colour.
    g_ui.read = true;
    auto uiColor = reinterpret_cast<ExtUIColorFn>(ExtLookup("ORZA_UIColor"));
    if (uiColor)
      for (int i = 0; i < 5; ++i) {
        uint8_t rgba[4];
        if (uiColor(kUiNames[i], rgba)) g_ui.colors[i] = {rgba[0], rgba[1], rgba[2], rgba[3]};
      }
  }
  for (int i = 0; i < 5; ++i)
    if (name && std::strcmp(name, kUiNames[i]) == 0) return g_ui.colors[i];
  return g_ui.colors[0];
}

void MotdPanel_DrawContextMenu(int lineHeight) {
  if (!g_input.menuOpen) return;
  const int itemHeight = lineHeight + 8;
  const int width = std::max(HudTextWidth(kMenuItems[0], 1.0f), HudTextWidth(kMenuItems[1], 1.0f)) + 24;
  const int height = 2 * itemHeight;
  // Kept for MotdPanel_ContextMenuItemAt, so that clicks are tested against the menu as last
  // drawn.
  g_input.menuItemHeight = itemHeight;
  g_input.menuWidth = width;
  // On a screen 640 wide, a menu 120 wide opened at 600 moves to 520. The max comes last, so a
  // menu wider than the screen starts at 0.
  g_input.menuX = std::max(0, std::min(g_input.menuX, g_client.screenInfo.width - width));
  g_input.menuY = std::max(0, std::min(g_input.menuY, g_client.screenInfo.height - height));
  const int x = g_input.menuX, y = g_input.menuY;
  const MotdRgba back = MotdPanel_UiColor("menu_back");
  FillColor(true, x, y, width, height, back.r, back.g, back.b, back.a);
  const MotdColor con = MotdPanel_ConsoleColor();
  const int fa = MotdPanel_UiColor("menu_frame").a;
  // Each of the four strips leaves out one corner, so no corner pixel is painted twice and looks
  // stronger when translucent.
  FillColor(false, x + 1, y, width - 1, 1, con.r, con.g, con.b, fa);
  FillColor(false, x, y, 1, height - 1, con.r, con.g, con.b, fa);
  FillColor(false, x + width - 1, y + 1, 1, height - 1, con.r, con.g, con.b, fa);
  FillColor(false, x, y + height - 1, width - 1, 1, con.r, con.g, con.b, fa);
  const int hovered = MotdPanel_ContextMenuItemAt();
  for (int item = 0; item < 2; ++item) {
    const int top = y + item * itemHeight;
    int r = con.r, g = con.g, b = con.b;
    // Tested before hovering, so a disabled item is not highlighted.
    if (!MotdPanel_ContextMenuItemEnabled(item)) {
      const MotdRgba d = MotdPanel_UiColor("menu_disabled");
      r = d.r, g = d.g, b = d.b;
    } else if (item == hovered) {
      FillColor(true, x + 1, top + 1, width - 2, itemHeight - 2, con.r, con.g, con.b,
                MotdPanel_UiColor("menu_hover").a);
      r = g = b = 255;
    }
    HudDrawText(x + 12, top + 4, x + width, kMenuItems[item], r, g, b, 1.0f);
  }
}

int MotdPanel_ContextMenuItemAt() {
  if (!g_input.menuOpen) return -1;
  for (int item = 0; item < 2; ++item)
    if (MotdPanel_PointInRect(g_input.menuX, g_input.menuY + item * g_input.menuItemHeight, g_input.menuWidth,
                              g_input.menuItemHeight))
      return item;
  return -1;
}

bool MotdPanel_ContextMenuItemEnabled(int item) {
  // Callers count on this: an enabled item means the boxes can be dereferenced.
  if (!BoxesInUse()) return false;
  if (item == 0) return !MotdSelection_Text(*MotdNav().boxes).empty();
  return item == 1;
}
