// The few services of the utils package the kit leans on, behind one seam.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace ui {

// Runs fn under the failure guard: a failure is logged, never propagated.
void Guarded(const std::function<void()>& fn);
// Starts fn as a guarded background task and returns at once.
void GuardedGo(std::function<void()> fn);
// Cleaning of outside text before it is shown.
std::string CleanedText(std::string_view s);
// Cut to at most n characters plus an ellipsis.
std::string TruncatedText(std::string_view s, int n);

// The text of a message key in the current language.
std::string Translate(std::string_view key);

}  // namespace ui
