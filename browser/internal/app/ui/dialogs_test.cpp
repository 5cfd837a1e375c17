// The dialog manager's bookkeeping and its modal layer, in headless frames.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "internal/app/ui/buttons.h"
#include "internal/app/ui/dialogs.h"
#include "internal/app/ui/entry.h"
#include "internal/app/ui/harness_test.h"
#include "internal/app/ui/select.h"
#include "internal/app/ui/sizes.h"

namespace ui {
namespace {

using namespace std::chrono_literals;

// The notices' time, stepped by the test: each wait of the retry task
// blocks until the test lets it pass.
class StepClock {
 public:
  void Wait(std::chrono::milliseconds) {
    std::unique_lock lock(mu_);
    // Each wait takes the next ticket and passes once that many steps were released. With two
    // tasks holding tickets 1 and 2, the first Step frees ticket 1 and the second frees ticket 2.
    const int mine = ++started_;
    cv_.notify_all();
    cv_.wait(lock, [&] { return released_ >= mine; });
  }
  // Waits until the task has entered its n-th wait; whether it did in time.
  bool Entered(int n) {
    std::unique_lock lock(mu_);
    // started_ only grows, so asking for a ticket already taken returns at once; the 10 s limit
    // turns a stuck task into a failure.
    return cv_.wait_for(lock, 10s, [&] { return started_ >= n; });
  }
  // How many waits the task has entered so far.
  int Started() {
    std::lock_guard lock(mu_);
    return started_;
  }
  // Lets the next wait pass.
  void Step() {
    std::lock_guard lock(mu_);
    // The count is kept, so a Step made before its wait begins still lets that wait pass.
    ++released_;
    cv_.notify_all();
  }
  ~StepClock() {
    std::lock_guard lock(mu_);
    released_ = 1 << 30;  // a task still waiting runs out
    cv_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  int started_ = 0, released_ = 0;
};

// Wires a manager to a headless canvas with one main-window button, the stepped clock and a record
// of the forwarded keys.
struct Fixture : testing::Frames {
  Fixture() : dialogs(&canvas) {
    // Captures the clock by shared pointer, not through this, because a retry task holds the
    // manager's core and may outlast the fixture.
    dialogs.SetNoticeWait([c = clock](std::chrono::milliseconds d) { c->Wait(d); });
    dialogs.SetKeys = [this](std::shared_ptr<const DialogKeys> k) {
      keys = std::move(k);
      // Counts null forwards too, so a test can tell a repeated forward from none.
      ++forwards;
    };
    // The button covers x 10 to 130 and y 10 to 40, so the clicks at (60, 25) in the tests land on
    // it.
    canvas.SetContent([this] { mainButton->Draw(ImVec2(10, 10), ImVec2(120, 30)); });
    // The application's routing of Return and Escape to the top dialog.
    canvas.OnTypedKey = [this](const KeyEvent& k) {
      // Holds the keys through the call: confirming ends the slot, which replaces the member while
      // its function is still running.
      auto kk = keys;
      if (!kk) return;
      if (k.key == GLFW_KEY_ENTER && kk->Confirm) kk->Confirm();
      if (k.key == GLFW_KEY_ESCAPE && kk->Cancel) kk->Cancel();
    };
  }
  std::vector<std::shared_ptr<DialogWindow>> Shown() {
    std::vector<std::shared_ptr<DialogWindow>> out;
    for (auto& o : canvas.Overlays()) out.push_back(std::dynamic_pointer_cast<DialogWindow>(o));
    return out;
  }
  // Frames until cond holds or the deadline passes.
  bool FramesUntil(const std::function<bool()>& cond, std::chrono::milliseconds limit = 5s) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      Frame();
      if (cond()) return true;
      std::this_thread::sleep_for(10ms);
    }
    // One last check, for a condition that became true during the final sleep.
    return cond();
  }
  std::shared_ptr<StepClock> clock = std::make_shared<StepClock>();
  Dialogs dialogs;
  std::shared_ptr<const DialogKeys> keys;
  int forwards = 0;
  int mainTaps = 0;
  std::shared_ptr<Button> mainButton = NewButton("Main", [this] { ++mainTaps; });
};

TEST(Dialogs, ConfirmAnswersOnceByKeyAndIgnoresLaterClicks) {
  Fixture f;
  std::vector<bool> answers;
  f.dialogs.Confirm("Delete", "Delete", "Keep", "Delete this server?", [&](bool a) { answers.push_back(a); });
  EXPECT_TRUE(f.dialogs.IsOpen()) << "open before its build ran";
  f.Frame();
  f.Frame();
  auto shown = f.Shown();
  ASSERT_EQ(shown.size(), 1u);
  ASSERT_TRUE(f.keys && f.keys->Confirm);
  // Taken while the dialog is up, so the later click can hit the place where the button was.
  ImVec2 confirm = shown[0]->ConfirmButton().LastCenter();
  f.Key(GLFW_KEY_ENTER);
  EXPECT_EQ(answers, std::vector<bool>{true});
  EXPECT_FALSE(f.dialogs.IsOpen());
  EXPECT_TRUE(f.Shown().empty());
  EXPECT_EQ(f.keys, nullptr);
  // The dialog is gone and its flow is done, so this click must add no second answer.
  f.Click(confirm);
  EXPECT_EQ(answers, std::vector<bool>{true});
}

TEST(Dialogs, ButtonsAnswerAndTheDimmerEatsClicksOnTheWindow) {
  Fixture f;
  f.Click(ImVec2(60, 25));
  ASSERT_EQ(f.mainTaps, 1);
  std::vector<bool> answers;
  f.dialogs.Confirm("T", "Yes", "No", "Sure?", [&](bool a) { answers.push_back(a); });
  f.Frame();
  f.Frame();
  // The same spot that counted a tap before the dialog opened.
  f.Click(ImVec2(60, 25));
  EXPECT_EQ(f.mainTaps, 1) << "the main window is under the dimmer";
  // Answers through the dialog's button and Finish, where the previous test went through the keys
  // and CloseWith.
  f.Click(f.Shown()[0]->DismissButton().LastCenter());
  EXPECT_EQ(answers, std::vector<bool>{false});
  EXPECT_EQ(f.dialogs.Depth(), 0);
  f.Click(ImVec2(60, 25));
  EXPECT_EQ(f.mainTaps, 2);
}

TEST(Dialogs, EndingAnInnerSlotForwardsTheTopKeysAgain) {
  Fixture f;
  int topConfirms = 0;
  EndFunc endBottom, endTop;
  f.dialogs.Run([&](EndFunc end) {
    endBottom = end;
    f.dialogs.Keys([] {}, nullptr);
  });
  f.dialogs.Run([&](EndFunc end) {
    endTop = end;
    f.dialogs.Keys([&] { ++topConfirms; }, nullptr);
  });
  f.Frame();
  EXPECT_EQ(f.dialogs.Depth(), 2);
  // Baseline, so the next check sees just the forward caused by ending the lower slot.
  int before = f.forwards;
  // Ends the slot below the top one. The top dialog stays, and its keys are forwarded once more
  // although they did not change.
  endBottom();
  EXPECT_EQ(f.dialogs.Depth(), 1);
  EXPECT_EQ(f.forwards, before + 1);
  ASSERT_TRUE(f.keys && f.keys->Confirm);
  f.keys->Confirm();
  EXPECT_EQ(topConfirms, 1);
  endBottom();  // a second end does nothing
  EXPECT_EQ(f.dialogs.Depth(), 1);
  endTop();
  EXPECT_EQ(f.dialogs.Depth(), 0);
  EXPECT_EQ(f.keys, nullptr);
  // Begin and end from code: never below zero.
  EndFunc e = f.dialogs.Begin();
  e();
  e();
  EXPECT_EQ(f.dialogs.Depth(), 0);
}

TEST(Dialogs, CloseAllNowClosesTopFirstAndEndsEverySlot) {
  Fixture f;
  std::vector<std::string> log;
  f.dialogs.Confirm("A", "", "", "first", [&](bool a) { log.push_back(a ? "A+" : "A-"); });
  f.dialogs.Alert(i18n::NewError("broken"), [&] { log.push_back("alert-after"); });
  f.dialogs.Confirm("C", "", "", "third", [&](bool a) { log.push_back(a ? "C+" : "C-"); });
  f.Frame();
  f.Frame();
  ASSERT_EQ(f.Shown().size(), 3u);
  EXPECT_EQ(f.Shown()[1]->Message(), "broken");
  // Only posts the closing; it happens in the frame that follows.
  f.dialogs.CloseAll();
  f.Frame();
  // The reverse of the opening order. Closing counts as a refusal for the confirmations, while the
  // alert still runs its follow-up.
  EXPECT_EQ(log, (std::vector<std::string>{"C-", "alert-after", "A-"}));
  EXPECT_EQ(f.dialogs.Depth(), 0);
  EXPECT_TRUE(f.Shown().empty());
}

TEST(Dialogs, TrackOutsideABuildDoesNothingButKeysStillForward) {
  Fixture f;
  f.dialogs.Run([](EndFunc) {});
  f.Frame();
  bool closed = false;
  // The build is over and no slot is current, so the function is dropped, whereas Keys below goes
  // to the slot still on the stack.
  f.dialogs.Track([&] { closed = true; });
  int confirms = 0;
  f.dialogs.Keys([&] { ++confirms; }, nullptr);
  ASSERT_TRUE(f.keys && f.keys->Confirm);
  f.keys->Confirm();
  EXPECT_EQ(confirms, 1);
  // The open slot has no close function, so there is nothing to call and it stays open.
  f.dialogs.CloseAllNow();
  EXPECT_FALSE(closed);
}

TEST(Dialogs, AFailingBuildEndsItsSlot) {
  Fixture f;
  f.dialogs.Run([](EndFunc) { throw std::runtime_error("build failed"); });
  // Run counts the dialog before its build is executed, so the failure shows only after the frame.
  EXPECT_EQ(f.dialogs.Depth(), 1);
  f.Frame();
  EXPECT_EQ(f.dialogs.Depth(), 0);
}

TEST(Dialogs, NoticeWaitsForTheScreenAndShowsOnOneLine) {
  Fixture f;
  EndFunc end;
  f.dialogs.Run([&](EndFunc e) { end = e; });
  f.Frame();
  f.dialogs.ShowError(i18n::NewError("first"));
  f.dialogs.ShowError(i18n::NewError("second"));
  f.dialogs.ShowError(nullptr);
  EXPECT_EQ(f.dialogs.NoticesWaiting(), 2) << "an empty error is no notice";
  // A round of tries, each finding the dialog still open.
  ASSERT_TRUE(f.clock->Entered(2));
  f.clock->Step();
  f.clock->Step();
  // Tickets 1 and 2 were the first waits of the two tasks. Reaching 4 proves that both tried,
  // found the screen taken and began a second wait.
  ASSERT_TRUE(f.clock->Entered(4));
  f.Frame();
  EXPECT_TRUE(f.Shown().empty()) << "no notice over an open dialog";
  EXPECT_EQ(f.dialogs.NoticesWaiting(), 2);
  end();
  // Frees tickets 3 and 4 with the screen now free: one task claims it, the other fails and goes
  // on to ticket 5.
  f.clock->Step();
  f.clock->Step();
  ASSERT_TRUE(f.FramesUntil([&] { return f.Shown().size() == 1; }));
  auto notice = f.Shown()[0];
  EXPECT_TRUE(notice->MessageOnOneLine());
  EXPECT_EQ(f.dialogs.Depth(), 1);
  // Either task may have won, so the test remembers which message came first instead of assuming
  // an order.
  std::string first = notice->Message();
  // Escape through the window's keys closes it; the other one follows.
  f.Key(GLFW_KEY_ESCAPE);
  // The other one tries again until the screen is free.
  for (int n = 5;; ++n) {
    // Ends when the task has finished or has entered wait n. Stepping only after that gives it one
    // try per round, beginning with ticket 5.
    ASSERT_TRUE(f.FramesUntil([&] { return f.dialogs.NoticesWaiting() == 0 || f.clock->Started() >= n; }));
    if (f.dialogs.NoticesWaiting() == 0) break;
    f.clock->Step();
  }
  ASSERT_TRUE(f.FramesUntil([&] { return f.Shown().size() == 1 && f.Shown()[0]->Message() != first; }));
  // A notice uses the same hide for both keys, so Return closes this one as Escape closed the
  // other.
  f.Key(GLFW_KEY_ENTER);
  EXPECT_TRUE(f.FramesUntil([&] { return f.dialogs.Depth() == 0 && f.Shown().empty(); }));
}

TEST(Dialogs, NoticeIsDroppedWhenADialogStaysOpen) {
  Fixture f;
  EndFunc end;
  f.dialogs.Run([&](EndFunc e) { end = e; });
  f.Frame();
  f.dialogs.ShowInfo("Info", "later");
  // Ten tries, 300 ms apart, all finding the dialog open: about 3 s.
  for (int n = 1; n <= 10; ++n) {
    ASSERT_TRUE(f.clock->Entered(n)) << n;
    EXPECT_EQ(f.dialogs.NoticesWaiting(), 1);
    f.clock->Step();
  }
  // The tenth step leads to the tenth failed try, after which the task ends and lowers the count.
  ASSERT_TRUE(f.FramesUntil([&] { return f.dialogs.NoticesWaiting() == 0; })) << "the notice gave up";
  // Freeing the screen now must bring nothing up, since no task is left to try.
  end();
  f.Frame();
  f.Frame();
  EXPECT_TRUE(f.Shown().empty());
  EXPECT_EQ(f.dialogs.Depth(), 0);
}

TEST(Dialogs, ContentEntryConfirmsOnReturnAndDismissesOnEscape) {
  for (int key : {GLFW_KEY_ENTER, GLFW_KEY_ESCAPE}) {
    Fixture f;
    auto entry = std::make_shared<Entry>();
    std::vector<bool> answers;
    f.dialogs.Run([&](EndFunc end) {
      // The entry is passed twice: once for its Return, Escape and focus handling, and once as the
      // dialog's content.
      auto dlg = f.dialogs.ConfirmContent(end, "Password", "Connect", "Cancel", entry, entry,
                                          [&](bool a) { answers.push_back(a); });
      dlg->Resize(DialogSize(&f.canvas, 300, 160));
    });
    f.Frame();
    f.Frame();
    f.Frame();
    ASSERT_TRUE(entry->Focused());
    f.Type("pw");
    f.Key(key);
    // Return gives one true and Escape one false; a key handled by both the entry and the window
    // would still answer once.
    EXPECT_EQ(answers, std::vector<bool>{key == GLFW_KEY_ENTER});
    EXPECT_EQ(entry->Text(), "pw");
    EXPECT_EQ(f.dialogs.Depth(), 0);
  }
}

}  // namespace
}  // namespace ui

namespace ui {
namespace {

TEST(Dialogs, ASelectInsideTheTopDialogOpensItsListAndPicksWithTheMouse) {
  Fixture f;
  auto sel = NewSelect({"one", "two", "three"});
  sel->SetSelected("one");
  std::vector<std::string> picked;
  sel->OnChange([&](const std::string& v) { picked.push_back(v); });
  f.dialogs.Run([&](EndFunc end) {
    // No entry here, so ConfirmContent requests no focus of its own and the select can take it.
    auto dlg = f.dialogs.ConfirmContent(end, "Pick", "", "", nullptr, sel, [](bool) {});
    dlg->Resize(ImVec2(300, 200));
  });
  for (int i = 0; i < 3; ++i) f.Frame();
  // The select is centred in the dialog, which is centred in the canvas.
  f.Click(ImVec2(400, 290));
  for (int i = 0; i < 3; ++i) f.Frame();
  ASSERT_TRUE(sel->Focused());
  EXPECT_TRUE(sel->ListOpen()) << "the dialog must not take the focus back from the list";
  // The second option of the list.
  ImGuiContext* ctx = f.canvas.Context();
  // The list is an ImGui popup, so the last item of the popup stack gives its window.
  ASSERT_FALSE(ctx->OpenPopupStack.empty());
  ImGuiWindow* list = ctx->OpenPopupStack.back().Window;
  ASSERT_NE(list, nullptr);
  float line = ctx->FontSize + ctx->Style.ItemSpacing.y;
  // Aims at the middle of the second row. With a font size of 16 and spacing of 4, line is 20 and
  // the offset is 30 - 2 = 28, the centre of a row running from 20 to 36.
  f.Click(ImVec2(list->Pos.x + 20, list->DC.CursorStartPos.y + line * 1.5f - ctx->Style.ItemSpacing.y / 2));
  for (int i = 0; i < 3; ++i) f.Frame();
  EXPECT_EQ(picked, std::vector<std::string>{"two"});
}

}  // namespace
}  // namespace ui
