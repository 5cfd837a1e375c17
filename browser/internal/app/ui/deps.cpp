// The few services of the utils and i18n packages the kit leans on.
#include "internal/app/ui/deps.h"

#include "internal/i18n/i18n.h"
#include "internal/utils/guard.h"
#include "internal/utils/text.h"

namespace ui {

void Guarded(const std::function<void()>& fn) { utils::Safe(fn); }

void GuardedGo(std::function<void()> fn) { utils::SafeGo(std::move(fn)); }

std::string CleanedText(std::string_view s) { return utils::CleanText(s); }

std::string TruncatedText(std::string_view s, int n) { return utils::TruncateText(s, n); }

std::string Translate(std::string_view key) { return i18n::L(key); }

}  // namespace ui
