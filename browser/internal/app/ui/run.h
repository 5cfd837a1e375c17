// Posting work to the UI thread, and the stop that ends all posting.
#pragma once

#include <chrono>
#include <functional>

namespace ui {

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;

// Posts fn to the UI thread and returns at once. When it runs it does nothing
// once StopUI has been called; otherwise it runs under the failure guard.
void RunOnMain(std::function<void()> fn);
// Posts fn and waits until it has run or been skipped. Returns whether it
// ran. On the UI thread itself fn runs at once.
bool RunOnMainWait(std::function<void()> fn);
// Stops the UI: nothing posted runs afterwards. Never undone.
void StopUI();
bool UIStopped();

// An action that runs fn under the failure guard; empty stays empty.
std::function<void()> Action(std::function<void()> fn);

// UI-loop side. The loop calls these; tests driving frames by hand too.
// Marks the calling thread as the UI thread.
void BindUIThread();
bool OnUIThread();
// Runs every posted step queued so far; returns how many were taken.
int DrainPosted();
// Drops every queued step unrun (the loop has ended); waiters are released.
void DropPosted();
// Called (from any thread) whenever something is posted, to wake the loop.
void SetWaker(std::function<void()> wake);
// Asks the loop for a frame no later than t (timers, flashes, animations).
void RedrawAt(TimePoint t);
void RequestRedraw();
// The earliest pending redraw time, or TimePoint::max(); taking it clears it.
TimePoint TakeRedrawDeadline(TimePoint now);

// The kit's notion of now; tests may replace it.
TimePoint Now();
void SetNowForTest(std::function<TimePoint()> now);

}  // namespace ui
