// The number rows of the form and their selection rules.
#include "internal/app/settings/rows.h"

#include <charconv>

#include "internal/utils/text.h"

namespace settings {
namespace {

using i18n::L;

// The custom label goes last, so its index equals the number of presets; newPresetRow uses that
// number as the index for a value no preset has.
std::vector<std::string> Options(const presetScheme& s) {
  std::vector<std::string> out;
  for (const preset& p : s.presets) out.push_back(L(p.key));
  out.push_back(L("opt_custom"));
  return out;
}

// Errors are compared by message text and not by identity, so going from one bad number to another
// with the same message counts as no change.
bool SameState(const i18n::Error& a, const i18n::Error& b) {
  if (!a || !b) return !a && !b;
  return a->Message() == b->Message();
}

}  // namespace

// The position of a preset in the list is also its index in the select, so reordering the list
// reorders the choices.
const presetScheme intervalScheme{{{"freq_very_often", 15},
                                   {"freq_often", 30},
                                   {"freq_moderate", 60},
                                   {"freq_rarely", 120},
                                   {"freq_very_rarely", 300}},
                                  config::AutoUpdateIntervalRange,
                                  "error_invalid_interval"};
const presetScheme loadsScheme{{{"conc_dialup", 10},
                                {"conc_adsl", 25},
                                {"conc_cable", 50},
                                {"conc_fiber", 100},
                                {"conc_datacenter", 250},
                                {"conc_maxcenter", 500}},
                               config::ConcurrentLoadsRange,
                               "error_invalid_concurrent_loads"};
const presetScheme refreshScheme{{{"freq_very_often", 250},
                                  {"freq_often", 500},
                                  {"freq_standard", 1000},
                                  {"freq_rarely", 2000},
                                  {"freq_very_rarely", 5000}},
                                 config::ScanRefreshRange,
                                 "error_invalid_scan_refresh"};

std::optional<int64_t> parseInt(std::string_view text) {
  std::string_view t = utils::TrimSpace(text);
  // from_chars accepts a leading minus but no plus, so the plus is dropped by hand. The second
  // check keeps "+-5" from being read as -5.
  if (!t.empty() && t[0] == '+') {
    t.remove_prefix(1);
    if (!t.empty() && t[0] == '-') return std::nullopt;
  }
  if (t.empty()) return std::nullopt;
  int64_t v = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v, 10);
  // from_chars stops at the first character that is no digit: "12a" gives 12 with the end short of
  // the text, and is refused here. A number too large for int64_t sets ec.
  if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  return v;
}

Validator rangeValidator(config::IntRange range, std::string errKey) {
  return [range, errKey](const std::string& text) -> i18n::Error {
    auto v = parseInt(text);
    if (v && range.Contains(*v)) return nullptr;
    return i18n::Errorf(errKey, range.Min, range.Max);
  };
}

loadsRow::loadsRow(std::shared_ptr<ui::Select> sel, std::shared_ptr<ui::Entry> e)
    : select(std::move(sel)), entry(std::move(e)) {
  content_ = std::make_shared<ui::Grid>(2, std::vector<ui::WidgetPtr>{select, entry});
  // The callbacks hold a bare this, so the entry and the select must not fire them once the row is
  // gone.
  entry->OnChanged = [this](const std::string&) { Validate(); };
  select->OnChange([this](const std::string&) {
    // The hooks are looked up at the time of the change, which lets the factories below set rule
    // after construction.
    if (rule) rule();
    if (afterRule) afterRule();
  });
}

void loadsRow::SetText(const std::string& text) {
  entry->SetText(text);
  Validate();
}

void loadsRow::Choose(int index) {
  // Choosing the index already selected runs neither hook.
  if (index == select->SelectedIndex()) return;
  select->SetSelectedIndex(index);
  if (index < 0) select->SetSelected("");
  if (rule) rule();
  if (afterRule) afterRule();
}

i18n::Error loadsRow::Validate() {
  i18n::Error now = validator ? validator(entry->Text()) : nullptr;
  if (SameState(now, err_)) return err_;
  // The new state is stored before the callback runs, so a listener that calls Current() sees it.
  // A row starts with no error, so a valid first text notifies nobody.
  err_ = now;
  if (onValidation_) onValidation_(err_);
  return err_;
}

std::shared_ptr<loadsRow> newLoadsRow(std::shared_ptr<ui::Select> select, std::shared_ptr<ui::Entry> entry) {
  return std::make_shared<loadsRow>(std::move(select), std::move(entry));
}

std::shared_ptr<loadsRow> newPresetRow(const presetScheme& scheme, int64_t saved) {
  auto row = newLoadsRow(ui::NewSelect(Options(scheme)), std::make_shared<ui::Entry>());
  int64_t start = scheme.range.OrDefault(saved);
  row->validator = rangeValidator(scheme.range, std::string(scheme.errKey));
  // Starts at the custom choice and moves to a preset if one matches. In intervalScheme a start of
  // 60 gives index 2, while 45 matches nothing and stays at 5.
  int at = static_cast<int>(scheme.presets.size());
  for (size_t i = 0; i < scheme.presets.size(); ++i)
    if (scheme.presets[i].value == start) at = static_cast<int>(i);
  row->select->SetSelectedIndex(at);
  row->SetText(std::to_string(start));
  // The rule is stored in the row itself, so it takes a bare pointer; a shared_ptr would form a
  // cycle and the row would never be freed.
  loadsRow* r = row.get();
  auto presets = scheme.presets;
  row->rule = [r, presets] {
    int i = r->select->SelectedIndex();
    if (i >= 0 && i < static_cast<int>(presets.size())) {
      r->SetText(std::to_string(presets[i].value));
      r->entry->Disable();
    } else {
      // The text is left alone, so typing under the custom choice begins from the value of the
      // preset chosen before. No selection (-1) also ends up here.
      r->entry->Enable();
      r->Validate();
    }
  };
  row->rule();
  return row;
}

std::shared_ptr<loadsRow> newHistoryRow(int64_t saved) {
  auto row = newLoadsRow(ui::NewSelect({L("opt_unlimited"), L("freq_standard"), L("opt_custom")}),
                         std::make_shared<ui::Entry>());
  loadsRow* r = row.get();
  row->validator = [r](const std::string& text) -> i18n::Error {
    // Under the two fixed choices the text is not checked, which is why the "0" of the unlimited
    // choice passes although a typed 0 does not.
    if (r->select->SelectedIndex() != 2) return nullptr;
    auto v = parseInt(text);
    if (v && *v > 0) return nullptr;
    return i18n::Errorf("error_invalid_max_history_entries");
  };
  // A negative saved value such as -3 lands on the custom choice, where the rule run below
  // replaces its text with 500.
  row->select->SetSelectedIndex(saved == 0 ? 0 : saved == 500 ? 1 : 2);
  row->SetText(std::to_string(saved));
  row->rule = [r] {
    switch (r->select->SelectedIndex()) {
      case 0:
        r->entry->SetText("0");
        r->entry->Disable();
        break;
      case 1:
        r->entry->SetText("500");
        r->entry->Disable();
        break;
      default: {
        auto v = parseInt(r->entry->Text());
        // Coming from the unlimited choice the entry holds "0", which is not valid as a typed
        // number, so a usable one is put in its place.
        if (!v || *v <= 0) r->entry->SetText("500");
        r->entry->Enable();
      }
    }
    // The validator depends on the selection as well as the text, so a changed choice needs a
    // check even when the text stayed the same.
    r->Validate();
  };
  row->rule();
  return row;
}

std::optional<int64_t> historyLimit(const loadsRow& row) {
  switch (row.select->SelectedIndex()) {
    case 0: return 0;
    case 1: return 500;
    default: break;
  }
  auto v = parseInt(row.entry->Text());
  if (v && *v > 0) return v;
  return std::nullopt;
}

std::shared_ptr<loadsRow> newRatingRow(int64_t saved, std::shared_ptr<ui::Check> autoUpdate) {
  const auto& presets = config::RatingPresets;
  std::vector<std::string> options{L("opt_unlimited")};
  for (int64_t p : presets) options.push_back(i18n::Sprintf("label_rating_top", p));
  options.push_back(L("opt_custom"));
  // Index 0 is the unlimited choice and preset i sits at i + 1, so with three presets the custom
  // choice is 4. Taken before options is moved away.
  const int custom = static_cast<int>(options.size()) - 1;
  auto row = newLoadsRow(ui::NewSelect(std::move(options)), std::make_shared<ui::Entry>());
  loadsRow* r = row.get();
  const config::IntRange range = config::RatingLimitRange;
  row->validator = [r, custom, range](const std::string& text) -> i18n::Error {
    if (r->select->SelectedIndex() != custom) return nullptr;
    auto v = parseInt(text);
    if (v && range.Contains(*v)) return nullptr;
    return i18n::Errorf("error_invalid_rating_limit", range.Min, range.Max);
  };
  // Zero and below mean no limit and bypass the range; a positive value is clamped into it before
  // the presets are compared.
  int64_t start = saved <= 0 ? 0 : range.Clamp(saved);
  int at = custom;
  if (start == 0) at = 0;
  for (size_t i = 0; i < presets.size(); ++i)
    if (presets[i] == start) at = static_cast<int>(i) + 1;
  row->select->SetSelectedIndex(at);
  row->SetText(std::to_string(start));
  row->rule = [r, custom, autoUpdate] {
    int i = r->select->SelectedIndex();
    bool isPreset = i > 0 && i < custom;
    if (i == custom) {
      r->entry->Enable();
    } else {
      r->entry->SetText(isPreset ? std::to_string(config::RatingPresets[i - 1]) : "0");
      r->entry->Disable();
    }
    r->Validate();
    // The check may be null, in which case the rule handles just the entry.
    if (!autoUpdate) return;
    if (isPreset) {
      autoUpdate->Enable();
    } else {
      // The tick is lost for good: returning to a preset enables the check but does not tick it
      // again. As the rule also runs at creation, a check ticked beforehand stays ticked just when
      // the saved limit is a preset.
      autoUpdate->SetChecked(false);
      autoUpdate->Disable();
    }
  };
  row->rule();
  return row;
}

// Unlike historyLimit this has no failure result: a missing selection, unreadable text or a typed
// number of 0 or less gives 0, and a positive number outside the range is clamped.
int64_t ratingLimit(const loadsRow& row) {
  int i = row.select->SelectedIndex();
  const int custom = static_cast<int>(row.select->options.size()) - 1;
  if (i > 0 && i < custom) return config::RatingPresets[i - 1];
  if (i != custom) return 0;
  auto v = parseInt(row.entry->Text());
  if (!v || *v <= 0) return 0;
  return config::RatingLimitRange.Clamp(*v);
}

}  // namespace settings
