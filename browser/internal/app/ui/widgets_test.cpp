// Focus and key rules of the kit's widgets, driven by headless frames.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "internal/app/ui/buttons.h"
#include "internal/app/ui/canvas.h"
#include "internal/app/ui/copyfield.h"
#include "internal/app/ui/entry.h"
#include "internal/app/ui/harness_test.h"
#include "internal/app/ui/rows.h"
#include "internal/app/ui/select.h"
#include "internal/app/ui/sizes.h"
#include "internal/app/ui/theme.h"
#include "internal/app/ui/utf8.h"

namespace ui {
namespace {

using namespace std::chrono_literals;
using testing::FakeClock;
using testing::Frames;

// A scene of widgets at fixed places, drawn every frame.
struct Scene : Frames {
  // Both callbacks capture this, so a Scene must stay where it was built. It holds raw pointers to
  // the widgets and draws them in each frame; the test owns them and must keep them alive or clear
  // the list first.
  Scene() {
    canvas.SetContent([this] {
      for (size_t i = 0; i < widgets.size(); ++i) widgets[i]->Draw(ImVec2(10, 10 + 40.0f * i), ImVec2(200, 30));
    });
    canvas.OnTypedKey = [this](const KeyEvent& k) { windowKeys.push_back(k.key); };
  }
  // A point inside widget i: 10 in from its left edge and halfway down. Widget 1 covers y from 50
  // to 80, and its point is at y 65.
  ImVec2 At(size_t i) const { return ImVec2(20, 25 + 40.0f * i); }
  std::vector<Widget*> widgets;
  std::vector<int> windowKeys;
};

TEST(Entry, EscapeUnfocusesAndKeepsTheTypedText) {
  Scene s;
  Entry e;
  e.SetText("abc");
  s.widgets = {&e};
  s.Click(s.At(0));
  ASSERT_TRUE(e.Focused());
  // End puts the cursor behind the text, so the typed X lands last wherever the click had placed
  // it.
  s.Frame({KeyEvent{GLFW_KEY_END, 0}});
  s.Type("X");
  EXPECT_EQ(e.Text(), "abcX");
  s.Key(GLFW_KEY_ESCAPE);
  EXPECT_FALSE(e.Focused());
  EXPECT_EQ(e.Text(), "abcX");
  // ImGui's own text input can restore the old text on Escape, so one more frame checks that
  // nothing is put back late.
  s.Frame();
  EXPECT_EQ(e.Text(), "abcX");
  EXPECT_TRUE(s.windowKeys.empty()) << "the entry took the Escape";
}

// With animations off the cursor of the entry being typed in stands still
// and asks for no frame; with them on it blinks, a frame asked for at its
// next change.
TEST(Entry, TheCursorBlinksOnlyWithAnimations) {
  FakeClock clock;
  Scene s;
  Entry e;
  s.widgets = {&e};
  s.Click(s.At(0));
  ASSERT_TRUE(e.Focused());
  // Off, on, off covers the switch in both directions and leaves animations off for the tests that
  // follow.
  for (bool on : {false, true, false}) {
    SetAnimations(on);
    s.Frame();
    (void)TakeRedrawDeadline(TimePoint::max());  // what the click and the switch asked for
    s.Frame();
    EXPECT_EQ(s.canvas.Context()->IO.ConfigInputTextCursorBlink, on);
    const TimePoint at = TakeRedrawDeadline(clock.now);
    if (on) {
      EXPECT_GT(at, clock.now);
      EXPECT_LE(at, clock.now + 1300ms);
    } else {
      // The largest time point stands for no frame being asked for.
      EXPECT_EQ(at, TimePoint::max());
    }
  }
  EXPECT_FALSE(Animations());
}

TEST(Entry, ReturnWithoutSubmitUnfocusesSoTheNextReachesTheWindow) {
  Scene s;
  Entry e;
  s.widgets = {&e};
  s.Click(s.At(0));
  ASSERT_TRUE(e.Focused());
  s.Key(GLFW_KEY_ENTER);
  EXPECT_FALSE(e.Focused());
  EXPECT_TRUE(s.windowKeys.empty());
  // The first Enter was used up in dropping the focus; with nothing focused, the second goes to
  // the window's handler.
  s.Key(GLFW_KEY_ENTER);
  ASSERT_EQ(s.windowKeys.size(), 1u);
  EXPECT_EQ(s.windowKeys[0], GLFW_KEY_ENTER);
}

TEST(Entry, EscapeWithActionRunsOnlyTheAction) {
  Scene s;
  Entry e;
  e.SetText("keep");
  int escapes = 0;
  // With an action set, Escape no longer drops the focus by itself; leaving the entry is up to the
  // action.
  e.OnEscape = [&] { ++escapes; };
  s.widgets = {&e};
  s.Click(s.At(0));
  s.Key(GLFW_KEY_ESCAPE);
  EXPECT_EQ(escapes, 1);
  EXPECT_TRUE(e.Focused()) << "the action left the focus where it was";
  EXPECT_EQ(e.Text(), "keep");
  EXPECT_TRUE(s.windowKeys.empty());
}

TEST(Entry, SubmitRunsTheActionWithTheText) {
  Scene s;
  Entry e;
  std::vector<std::string> got;
  e.OnSubmitted = [&](const std::string& t) { got.push_back(t); };
  s.widgets = {&e};
  s.Click(s.At(0));
  s.Type("hi");
  // Typing and Enter come in separate steps, so the action must see text entered in earlier
  // frames.
  s.Key(GLFW_KEY_ENTER);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], "hi");
  EXPECT_TRUE(s.windowKeys.empty());
}

TEST(Entry, DisabledIgnoresTheMouse) {
  Scene s;
  Entry e;
  e.Disable();
  s.widgets = {&e};
  s.Click(s.At(0));
  EXPECT_FALSE(e.Focused());
}

TEST(Focus, KeysGoToTheWindowOnlyWhenNothingIsFocused) {
  Scene s;
  int taps = 0;
  auto b = NewButton("Go", [&] { ++taps; });
  s.widgets = {b.get()};
  // Nothing is focused yet, so Space counts as a window key and does not tap the button.
  s.Key(GLFW_KEY_SPACE);
  EXPECT_EQ(taps, 0);
  ASSERT_EQ(s.windowKeys.size(), 1u);
  // Tab brings the button into focus; Space taps it, F5 stays with it.
  s.Key(GLFW_KEY_TAB);
  ASSERT_TRUE(b->Focused());
  s.Key(GLFW_KEY_SPACE);
  EXPECT_EQ(taps, 1);
  s.Key(GLFW_KEY_F5);
  // The count is still 1 from the first Space: the focused button keeps F5 although it has no use
  // for it.
  EXPECT_EQ(s.windowKeys.size(), 1u);
  s.Key(GLFW_KEY_ESCAPE);
  EXPECT_FALSE(b->Focused());
  s.Key(GLFW_KEY_F5);
  EXPECT_EQ(s.windowKeys.size(), 2u);
}

TEST(Focus, TabWalksTheWidgetsInDrawingOrder) {
  Scene s;
  Entry e;
  auto b = NewButton("B", nullptr);
  auto c = NewCheck("C");
  s.widgets = {&e, b.get(), c.get()};
  // The Tab order comes from the widgets recorded while drawing, so a frame has to be drawn before
  // the first Tab.
  s.Frame();
  s.Key(GLFW_KEY_TAB);
  EXPECT_TRUE(e.Focused());
  s.Key(GLFW_KEY_TAB);
  EXPECT_TRUE(b->Focused());
  s.Key(GLFW_KEY_TAB);
  EXPECT_TRUE(c->Focused());
  s.Key(GLFW_KEY_SPACE);
  EXPECT_TRUE(c->Checked());
  s.Key(GLFW_KEY_TAB, GLFW_MOD_SHIFT);
  EXPECT_TRUE(b->Focused());
}

TEST(Focus, DisabledButtonIgnoresSpace) {
  Scene s;
  int taps = 0;
  auto b = NewButton("B", [&] { ++taps; });
  s.widgets = {b.get()};
  s.Frame();
  // The focus is given while the button is enabled and it is disabled afterwards, which covers a
  // widget that changes state while holding the focus.
  s.canvas.Focus(b.get());
  b->Disable();
  s.Key(GLFW_KEY_SPACE);
  EXPECT_EQ(taps, 0);
}

TEST(Select, ArrowsStepTheChoiceAndKeepTheFocus) {
  Scene s;
  auto sel = NewSelect({"a", "b", "c"});
  sel->SetSelected("a");
  std::vector<std::string> changes;
  sel->OnChange([&](const std::string& v) {
    changes.push_back(v);
    // This runs inside the key handling itself, yet the select must still be focused once the key
    // is done.
    s.canvas.Unfocus();  // a callback that moves the focus away
  });
  s.widgets = {sel.get()};
  s.Click(s.At(0));
  ASSERT_TRUE(sel->Focused());
  EXPECT_TRUE(sel->ListOpen()) << "a tap opens the option list";
  s.Key(GLFW_KEY_RIGHT);
  s.Key(GLFW_KEY_RIGHT);
  // From "a" the first two presses reach "b" and "c"; the third finds the end of the options, so
  // it neither wraps round nor fires the callback.
  s.Key(GLFW_KEY_RIGHT);
  EXPECT_EQ(sel->Selected(), "c");
  EXPECT_EQ(changes, (std::vector<std::string>{"b", "c"}));
  EXPECT_TRUE(sel->Focused());
  s.Key(GLFW_KEY_LEFT);
  EXPECT_EQ(sel->Selected(), "b");
  EXPECT_TRUE(s.windowKeys.empty());
  s.Key(GLFW_KEY_ESCAPE);
  EXPECT_FALSE(sel->Focused());
}

TEST(Select, AnUnfocusPostedByTheChangeCallbackDoesNotTakeTheFocus) {
  Scene s;
  auto sel = NewSelect({"a", "b", "c"});
  sel->SetSelected("a");
  // Here the unfocus is posted and runs after the key handler has returned, so putting the focus
  // back within the handler would not be enough.
  sel->OnChange([&](const std::string&) { RunOnMain([&] { s.canvas.Unfocus(); }); });
  s.widgets = {sel.get()};
  s.Frame();
  s.canvas.Focus(sel.get());
  s.Key(GLFW_KEY_RIGHT);
  // Gives the posted steps a frame to run in before the focus is checked.
  s.Frame();
  EXPECT_TRUE(sel->Focused());
  s.Key(GLFW_KEY_RIGHT);
  EXPECT_EQ(sel->Selected(), "c");
  // A select gone before the posted step runs is left alone.
  sel->TypedKey(KeyEvent{GLFW_KEY_LEFT, 0});
  // The scene's raw pointer must go before the select is destroyed, or the next frame would draw a
  // dead widget.
  s.widgets.clear();
  sel.reset();
  s.Frame();
  EXPECT_EQ(s.canvas.FocusedWidget(), nullptr);
}

TEST(Select, InitialValueDoesNotFireAndDisabledIgnoresTaps) {
  Scene s;
  auto sel = NewSelect({"a", "b"});
  int fired = 0;
  sel->OnChange([&](const std::string&) { ++fired; });
  // Set after the callback is installed, so a wrongly fired change would be counted.
  sel->SetSelected("b");
  sel->Disable();
  s.widgets = {sel.get()};
  s.Click(s.At(0));
  EXPECT_FALSE(sel->Focused());
  EXPECT_EQ(fired, 0);
}

TEST(ClickableRow, TapsPairIntoDoubleTapsWithinTheDelay) {
  // The fake clock makes the gaps exact. This test creates no scene, and without an ImGui context
  // the delay falls back to 300 ms.
  FakeClock clock;
  ClickableRow row(nullptr);
  std::string log;
  row.OnTap = [&] { log += "T"; };
  row.OnDoubleTap = [&] { log += "D"; };
  // 250 ms apart with a 300 ms delay: tap then double tap.
  row.Tapped();
  clock.Advance(std::chrono::milliseconds(250));
  row.Tapped();
  EXPECT_EQ(log, "TD");
  // Three quick taps: tap, double, tap.
  log.clear();
  clock.Advance(std::chrono::seconds(2));
  row.Tapped();
  row.Tapped();
  row.Tapped();
  EXPECT_EQ(log, "TDT");
  // Exactly at the delay still counts.
  log.clear();
  // The third tap above is still remembered. Without this gap the next tap would pair with it and
  // the log would read "DT".
  clock.Advance(std::chrono::seconds(2));
  row.Tapped();
  clock.Advance(std::chrono::milliseconds(300));
  row.Tapped();
  EXPECT_EQ(log, "TD");
  // A secondary tap breaks a pair.
  log.clear();
  clock.Advance(std::chrono::seconds(2));
  row.Tapped();
  // Without this tap between them, the two taps at the same instant would log "TD".
  row.SecondaryTapped(PointerEvent{});
  row.Tapped();
  EXPECT_EQ(log, "TT");
}

TEST(ClickableRow, ClicksAndHoverInFrames) {
  FakeClock clock;
  Scene s;
  auto row = NewClickableRow(nullptr);
  std::string log;
  row->OnTap = [&] { log += "T"; };
  row->OnDoubleTap = [&] { log += "D"; };
  row->OnSecondaryTap = [&](const PointerEvent&) { log += "S"; };
  row->OnHoverChanged = [&](bool h) { log += h ? "+" : "-"; };
  s.widgets = {row.get()};
  s.Click(s.At(0));
  // 100 ms is well within the double-tap delay, so the second click logs "D" instead of another
  // "T".
  clock.Advance(std::chrono::milliseconds(100));
  s.Click(s.At(0));
  s.RightClick(s.At(0));
  // Well outside the row, which spans x 10 to 210 and y 10 to 40, so the hover ends.
  s.mouse = ImVec2(700, 500);
  s.Frame();
  s.Frame();
  // Entering is reported before the first tap and leaving comes last; the clicks between them
  // cause no further hover changes.
  EXPECT_EQ(log, "+TDS-");
}

TEST(CopyField, CopiesTheRealValueAndMasksByCharacter) {
  FakeClock clock;
  std::vector<std::string> copied;
  auto f = NewPasswordCopyField([&](const std::string& v) { copied.push_back(v); });
  f->Copy();
  EXPECT_TRUE(copied.empty()) << "an empty field copies nothing";
  f->SetText("a\xC3\xA9z");  // three characters, one of two bytes
  // One bullet for each character: the four bytes hold three characters, so the mask has three
  // bullets.
  EXPECT_EQ(f->Shown(), "\u2022\u2022\u2022");
  f->Copy();
  ASSERT_EQ(copied.size(), 1u);
  EXPECT_EQ(copied[0], "a\xC3\xA9z");
  EXPECT_EQ(f->Shown(), "Copied");
  f->SetText("new");
  EXPECT_EQ(f->Shown(), "Copied") << "the notice stays for its 1.2 s";
  // Exactly the length of the notice, so its end is exclusive: at 1.2 s the mask is back, now for
  // the new text.
  clock.Advance(std::chrono::milliseconds(1200));
  EXPECT_EQ(f->Shown(), "\u2022\u2022\u2022");
  // Holding reveals the plain text, and letting go masks it again.
  f->SetHeld(true);
  EXPECT_EQ(f->Shown(), "new");
  f->SetHeld(false);
  EXPECT_EQ(f->Shown(), "\u2022\u2022\u2022");
}

TEST(CopyField, ClickCopies) {
  Scene s;
  std::vector<std::string> copied;
  auto f = NewCopyField([&](const std::string& v) { copied.push_back(v); });
  f->SetText("1.2.3.4:27015");
  s.widgets = {f.get()};
  s.Click(s.At(0));
  ASSERT_EQ(copied.size(), 1u);
  EXPECT_EQ(copied[0], "1.2.3.4:27015");
}

// A theme whose text is 1.5 times the default.
class BigText final : public ThemeSource {
 public:
  Rgba Color(std::string_view n) const override { return DefaultTheme().Color(n); }
  float Size(std::string_view n) const override {
    float s = DefaultTheme().Size(n);
    // Just the text size grows, and that is the one Scaled reads; paddings and the rest stay at
    // their defaults.
    return n == "text" ? s * 1.5f : s;
  }
};

TEST(Sizes, DialogSizeAndScaled) {
  // The theme is shared by the whole process, so the test starts from the default and restores it
  // at the end.
  SetTheme(nullptr);
  ImVec2 d = DialogSizeIn(ImVec2(600, 400), 700, 500);
  // Both sides are capped: 600 * 0.95 = 570 and 400 * 0.95 = 380.
  EXPECT_FLOAT_EQ(d.x, 570);
  EXPECT_FLOAT_EQ(d.y, 380);
  // A canvas without a size sets no cap, so the asked width passes unchanged.
  d = DialogSizeIn(ImVec2(0, 0), 700, 500);
  EXPECT_FLOAT_EQ(d.x, 700);
  SetTheme(std::make_shared<BigText>());
  EXPECT_FLOAT_EQ(Scaled(10), 15);
  // The caps are 1900 here, so the 1.5 scaling alone decides: 150 by 300.
  d = DialogSizeIn(ImVec2(2000, 2000), 100, 200);
  EXPECT_FLOAT_EQ(d.x, 150);
  EXPECT_FLOAT_EQ(d.y, 300);
  SetTheme(nullptr);
}

TEST(Sizes, DialogTitleCutsToTheLargestFittingPrefix) {
  // Every character 10 wide; "…" too.
  auto measure = [](std::string_view s) { return 10.0f * static_cast<float>(CharCount(s)); };
  // 200 - 32 - 16 leaves 152, and the five characters need 50.
  EXPECT_EQ(DialogTitleWith("short", 200, 8, measure), "short");
  // A width of 0 leaves -48 available, so the title comes back uncut.
  EXPECT_EQ(DialogTitleWith("a long dialog title", 0, 8, measure), "a long dialog title");
  // 132 - 32 - 16 = 84 available: eight characters with the ellipsis.
  EXPECT_EQ(DialogTitleWith("abcdefghijklmnop", 132, 8, measure), "abcdefg\u2026");
}

}  // namespace
}  // namespace ui
