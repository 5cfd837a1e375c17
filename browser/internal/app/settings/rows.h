// The number rows of the form: a preset select beside a number entry, the
// entry checked by a validator, and the rules that tie the two together.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/app/ui/boxes.h"
#include "internal/app/ui/buttons.h"
#include "internal/app/ui/entry.h"
#include "internal/app/ui/select.h"
#include "internal/config/config.h"
#include "internal/i18n/i18n.h"

namespace settings {

// A control that reports validation.
class validatable {
 public:
  virtual ~validatable() = default;
  // Called with the error (or none) each time the state changes.
  virtual void SetOnValidationChanged(std::function<void(const i18n::Error&)> f) = 0;
  virtual i18n::Error Validate() = 0;
  // The state found by the last validation.
  virtual i18n::Error Current() const = 0;
};

using Validator = std::function<i18n::Error(const std::string&)>;

// The trimmed text as a decimal integer (an optional sign, then digits);
// none when it is anything else or does not fit.
std::optional<int64_t> parseInt(std::string_view text);

// The text must be a whole number within the range; otherwise errKey
// formatted with its bounds.
Validator rangeValidator(config::IntRange range, std::string errKey);

// A setting chosen from presets or typed: the select and the entry side by
// side. Validates its entry on every edit and every text it is given.
class loadsRow : public ui::Widget, public validatable {
 public:
  loadsRow(std::shared_ptr<ui::Select> select, std::shared_ptr<ui::Entry> entry);
  Validator validator;  // none: always valid
  std::shared_ptr<ui::Select> select;
  std::shared_ptr<ui::Entry> entry;

  // Replaces the entry's text, then validates.
  void SetText(const std::string& text);
  // The select chosen as the user would choose it: the rule runs, then
  // afterRule.
  void Choose(int index);
  // The selection rule: applied once when the row is made and again on
  // every change of the select.
  std::function<void()> rule;
  // Runs after each change of the select (the form takes the focus away).
  std::function<void()> afterRule;

  void SetOnValidationChanged(std::function<void(const i18n::Error&)> f) override { onValidation_ = std::move(f); }
  i18n::Error Validate() override;
  i18n::Error Current() const override { return err_; }

  ImVec2 MinSize() override { return content_->MinSize(); }
  void Draw(ImVec2 pos, ImVec2 size) override { content_->Draw(pos, size); }

 private:
  std::shared_ptr<ui::Grid> content_;
  i18n::Error err_;
  std::function<void(const i18n::Error&)> onValidation_;
};

std::shared_ptr<loadsRow> newLoadsRow(std::shared_ptr<ui::Select> select, std::shared_ptr<ui::Entry> entry);

// One preset: the translation key of its label and its value.
struct preset {
  std::string_view key;
  int64_t value;
};

// A row of presets and "Custom…" over a range.
struct presetScheme {
  std::vector<preset> presets;
  config::IntRange range;
  std::string_view errKey;
};

extern const presetScheme intervalScheme;
extern const presetScheme loadsScheme;
extern const presetScheme refreshScheme;

// Makes the row of a scheme starting from the saved value and applies its
// selection rule once.
std::shared_ptr<loadsRow> newPresetRow(const presetScheme& scheme, int64_t saved);

// The history limit: no limit, the standard 500, or a typed number above 0.
std::shared_ptr<loadsRow> newHistoryRow(int64_t saved);
// The limit it stands for, or none when the typed number is not valid.
std::optional<int64_t> historyLimit(const loadsRow& row);

// The rating limit: no limit, a TOP preset, or a typed number in range. The
// rating auto-update check is enabled only under a preset.
std::shared_ptr<loadsRow> newRatingRow(int64_t saved, std::shared_ptr<ui::Check> autoUpdate);
int64_t ratingLimit(const loadsRow& row);

}  // namespace settings
