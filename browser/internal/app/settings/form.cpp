// The form of the settings dialog: controls, their initial choices and
// rules, checking, answering and apply.
#include "internal/app/settings/form.h"

#include <algorithm>

#include "internal/app/ui/icons.h"
#include "internal/app/ui/run.h"
#include "internal/theme/theme.h"
#include "internal/utils/text.h"

namespace settings {
namespace {

using i18n::L;

// A select over values shown by label; starts at the saved value, else at
// the first option.
template <class List>
std::shared_ptr<ui::Select> ChoiceSelect(const List& values, const std::string& prefix, std::string_view saved,
                                         std::vector<std::string>* valuesOut) {
  std::vector<std::string> options;
  valuesOut->clear();
  // The index stays 0 when no value equals the saved one, so an unknown saved value selects the
  // first option instead of leaving the select empty.
  int at = 0;
  for (const auto& v : values) {
    // The size is read before the label is added, so it is the index this value's option is about
    // to get. If "b" is saved in the list a, b, c, one option exists when "b" is reached and at
    // becomes 1.
    if (v == saved) at = static_cast<int>(options.size());
    // Filled in step with options: the value at index i belongs to the label at index i, which is
    // what Chosen relies on later.
    valuesOut->emplace_back(v);
    options.push_back(L(prefix + std::string(v)));
  }
  auto s = ui::NewSelect(std::move(options));
  s->SetSelectedIndex(at);
  return s;
}

// The value behind the selected option, or fallback when none is selected.
std::string Chosen(const ui::Select& s, const std::vector<std::string>& values, std::string_view fallback) {
  int i = s.SelectedIndex();
  // An index of -1 or one past the list yields the fallback, so the caller gets a usable value in
  // either case.
  return i >= 0 && i < static_cast<int>(values.size()) ? values[i] : std::string(fallback);
}

template <class List>
bool Listed(const List& list, std::string_view v) {
  return std::find(list.begin(), list.end(), v) != list.end();
}

// Makes one check for each tab that want accepts; a null want accepts them all. A rejected tab
// gets no entry in the map, so code that reads the map must look the tab up before using its
// check.
CheckMap Checks(const std::vector<std::string>& tabs, bool (*want)(std::string_view),
                bool (*initial)(const config::Config&, std::string_view), const config::Config& cfg) {
  CheckMap m;
  for (const auto& t : tabs)
    if (!want || want(t)) {
      auto c = ui::NewCheck("");
      c->SetChecked(initial(cfg, t));
      m.emplace(t, c);
    }
  return m;
}

}  // namespace

// The players tab has a caption key of its own; another tab's key is built from its name, as
// "history" gives "tab_history".
std::string tabCaptionKey(std::string_view tab) {
  return tab == config::TabPlayers ? "label_players" : "tab_" + std::string(tab);
}

// No selection counts as Skyport, the same fallback that apply writes, so the rows shown and the
// mode saved agree.
bool form::skyportSelected() const {
  int i = launchMode->SelectedIndex();
  return i < 0 || launchValues[i] == "skyport";
}

// Rebuilds the theme list for one kind and selects wanted. themeKeys and the options grow
// together, so an index means the same theme in both. A wanted key of the other kind is not found
// and leaves the first theme selected.
void form::fillThemes(bool light, const std::string& wanted) {
  themeKeys.clear();
  std::vector<std::string> options;
  for (const std::string& k : config::AllThemes()) {
    if (theme::IsLight(k) != light) continue;
    themeKeys.push_back(k);
    options.push_back(k == "light" || k == "dark" ? L("theme_standard") : theme::DisplayName(k));
  }
  int at = 0;
  for (size_t i = 0; i < themeKeys.size(); ++i)
    if (themeKeys[i] == wanted) at = static_cast<int>(i);
  theme->options = std::move(options);
  // The old selection belongs to the old options, so it is cleared before an index into the new
  // list is set.
  theme->SetSelected("");
  theme->SetSelectedIndex(at);
}

void form::themeKindChanged() {
  int i = theme->SelectedIndex();
  // The key is read before fillThemes empties themeKeys. After a switch from dark to light it is
  // not in the new list and the first light theme is taken; when the kind stays the same, the
  // theme stays too.
  std::string before = i >= 0 && i < static_cast<int>(themeKeys.size()) ? themeKeys[i] : "";
  // Index 0 of the kind select is light, the order in which newForm lists the two options.
  fillThemes(themeKind->SelectedIndex() == 0, before);
  h->Unfocus();
}

std::shared_ptr<form> newForm(Host& host) {
  auto f = std::make_shared<form>();
  // The callbacks capture the plain pointer: the form owns the controls that hold them, and a
  // shared pointer in there would keep the form alive in a cycle.
  form* p = f.get();
  f->h = &host;
  f->cfg = host.Config();
  const config::Config& cfg = f->cfg;
  auto unfocus = [p] { p->h->Unfocus(); };
  auto unfocusOnChange = [unfocus](ui::Select& s) { s.OnChange([unfocus](const std::string&) { unfocus(); }); };

  // Game.
  std::vector<std::string> launchOptions{L("launch_custom"), "Skyport"};
  // The two labels above are written by hand and must stand in the order of config::LaunchModes,
  // since only the index ties a label to its value.
  f->launchValues.assign(config::LaunchModes.begin(), config::LaunchModes.end());
  f->launchMode = ui::NewSelect(launchOptions);
  int mode = 0;
  for (size_t i = 0; i < f->launchValues.size(); ++i)
    if (f->launchValues[i] == cfg.LaunchMode) mode = static_cast<int>(i);
  f->launchMode->SetSelectedIndex(mode);
  f->launchMode->OnChange([p](const std::string&) {
    p->h->Unfocus();
    // Without a dialog there are no cards to renew. With one, the rows are rebuilt first, because
    // the size follows from the rows now shown.
    if (p->dialog.lock()) {
      p->rebuildForm();
      p->resize();
    }
  });
  std::vector<std::string> methods(config::SkyportMethods.begin(), config::SkyportMethods.end());
  f->skyportMethod = ui::NewSelect(methods);
  // The options are the stored values themselves, so this select needs no list of values beside
  // it; an unknown saved method becomes "connect".
  f->skyportMethod->SetSelected(Listed(methods, cfg.SkyportMethod) ? cfg.SkyportMethod : "connect");
  unfocusOnChange(*f->skyportMethod);
  f->exe = std::make_shared<ui::Entry>();
  f->exe->SetText(cfg.GameExe);
  f->params = std::make_shared<ui::Entry>();
  f->params->SetText(cfg.AddParams);
  f->browse = ui::NewButtonWithIcon("", ui::ThemeIcon("folderOpen"), ui::Action([p] { p->browseForGame(); }));

  // Interface.
  f->lang = ui::NewSelect(i18n::LanguageNames());
  // The select shows names while the settings hold codes; apply turns the chosen name back into
  // its code.
  f->lang->SetSelected(i18n::LanguageName(cfg.Language));
  unfocusOnChange(*f->lang);
  f->fontSize = ChoiceSelect(config::FontSizes, "font_", cfg.FontSize, &f->fontValues);
  unfocusOnChange(*f->fontSize);
  f->startTab = ChoiceSelect(config::StartTabs(), "tab_", cfg.StartTab, &f->tabValues);
  unfocusOnChange(*f->startTab);
  f->cache = ChoiceSelect(config::CacheCodes, "cache_", cfg.CacheServers, &f->cacheValues);
  unfocusOnChange(*f->cache);
  f->themeKind = ui::NewSelect({L("theme_light"), L("theme_dark")});
  f->themeKind->SetSelectedIndex(theme::IsLight(cfg.Theme) ? 0 : 1);
  f->theme = ui::NewSelect({});
  // fillThemes writes into f->theme, so the select has to exist, even if empty, before this call.
  f->fillThemes(theme::IsLight(cfg.Theme), cfg.Theme);
  f->themeKind->OnChange([p](const std::string&) { p->themeKindChanged(); });
  unfocusOnChange(*f->theme);
  f->themeRow = std::make_shared<ui::Grid>(2, std::vector<ui::WidgetPtr>{f->themeKind, f->theme});
  f->noAnimations = ui::NewCheck(L("chk_no_animations"));
  // The check says the opposite of the setting: Animations true starts unticked. The quick address
  // check below is reversed in the same way, and apply turns both back.
  f->noAnimations->SetChecked(!cfg.Animations);
  f->clearQuick = ui::NewCheck(L("chk_clear_quick_address"));
  f->clearQuick->SetChecked(!cfg.KeepQuickAddress);

  // Tabs.
  const auto& tabs = config::TabNames();
  f->autoLoad = Checks(
      config::AutoTabs(), nullptr, [](const config::Config& c, std::string_view t) { return c.Tab(t).AutoLoad; }, cfg);
  f->autoUpdate = Checks(
      tabs, [](std::string_view t) { return config::tableDefOf(t).HasAutoUpdate; },
      [](const config::Config& c, std::string_view t) { return c.Tab(t).AutoUpdate; }, cfg);
  f->rememberSort = Checks(
      tabs, nullptr, [](const config::Config& c, std::string_view t) { return c.RemembersSort(t); }, cfg);
  f->rememberWidths = Checks(
      tabs, nullptr, [](const config::Config& c, std::string_view t) { return c.RemembersWidths(t); }, cfg);
  for (CheckMap* m : {&f->autoLoad, &f->autoUpdate, &f->rememberSort, &f->rememberWidths})
    for (auto& [t, c] : *m) c->OnChange([unfocus](bool) { unfocus(); });
  for (auto* c : {f->noAnimations.get(), f->clearQuick.get()}) c->OnChange([unfocus](bool) { unfocus(); });

  // The number rows; the rating row needs the rating auto-update check.
  f->intervalRow = newPresetRow(intervalScheme, cfg.AutoUpdateIntervalSec);
  f->historyRow = newHistoryRow(cfg.MaxHistoryEntries);
  f->concurrentRow = newPresetRow(loadsScheme, cfg.ConcurrentLoads);
  f->refreshRow = newPresetRow(refreshScheme, cfg.ScanRefreshMs);
  // at would throw for a missing tab, so the count comes first and a null check is passed on when
  // rating has no auto-update.
  auto ratingCheck =
      f->autoUpdate.count(config::TabRating) ? f->autoUpdate.at(std::string(config::TabRating)) : nullptr;
  f->ratingRow = newRatingRow(cfg.RatingLimit, ratingCheck);
  struct Named {
    std::shared_ptr<loadsRow> row;
    std::shared_ptr<ui::Select>* select;
    std::shared_ptr<ui::Entry>* entry;
  };
  // The select and entry of each row are also stored under names of their own in the form. Both
  // names share one control, so a change through either is seen by the other.
  for (const Named& n : {Named{f->intervalRow, &f->intervalSelect, &f->interval},
                         Named{f->historyRow, &f->historySelect, &f->maxHistory},
                         Named{f->concurrentRow, &f->loadsSelect, &f->loadsEntry},
                         Named{f->refreshRow, &f->refreshSelect, &f->refreshEntry},
                         Named{f->ratingRow, &f->ratingSelect, &f->ratingEntry}}) {
    *n.select = n.row->select;
    *n.entry = n.row->entry;
    // These rows take the focus away through afterRule and not through unfocusOnChange, so the
    // preset has already written or unlocked the entry by then.
    n.row->afterRule = unfocus;
  }
  // Return in an entry gives the keys back to the dialog.
  for (auto* e : {f->exe.get(), f->params.get(), f->interval.get(), f->maxHistory.get(), f->loadsEntry.get(),
                  f->refreshEntry.get(), f->ratingEntry.get()})
    e->OnSubmitted = [unfocus](const std::string&) { unfocus(); };
  return f;
}

// A row that is valid may still have an entry in errs, holding a null error, so the errors are
// tested and not the size of the map. An empty map allows saving.
bool form::saveAllowed() const {
  for (const auto& [w, err] : errs)
    if (err) return false;
  return true;
}

void form::updateSave() {
  // Rows can report before the dialog has made its button; there is nothing to switch then.
  if (!save) return;
  if (saveAllowed()) save->Enable();
  else save->Disable();
}

std::pair<std::shared_ptr<ui::Entry>, i18n::Error> form::firstInvalid() {
  // Each row is checked afresh here and errs is not consulted, so the result does not depend on
  // what has been reported so far.
  for (loadsRow* r : {intervalRow.get(), historyRow.get(), concurrentRow.get(), refreshRow.get(), ratingRow.get()})
    if (auto err = r->Validate()) return {r->entry, err};
  return {nullptr, nullptr};
}

// The keyboard does not go through the Save button, so its disabled state stops nothing here and
// the rows are checked again. With an error the dialog stays open and the form unanswered.
void form::confirmFromKeyboard() {
  auto [entry, err] = firstInvalid();
  if (err) {
    // The alert may outlast the form; a weak pointer lets the entry go, and the focus request is
    // then skipped.
    std::weak_ptr<ui::Entry> weak = entry;
    h->Dialogs()->Alert(err, [weak] {
      if (auto e = weak.lock()) e->RequestFocus();
    });
    return;
  }
  // The answer is given before the window is hidden, so whatever hiding sets off can no longer
  // turn it into a cancel.
  answer(true);
  if (auto d = dialog.lock()) d->Hide();
}

void form::cancelFromKeyboard() {
  answer(false);
  if (auto d = dialog.lock()) d->Hide();
}

void form::answer(bool ok) {
  // Only the first answer counts: a cancel followed by a save saves nothing. end runs for either
  // answer, and before the settings are saved.
  std::call_once(once, [&] {
    if (end) end();
    if (!ok) return;
    // The shared pointer keeps the form and its controls alive until the host has called apply,
    // even when the dialog is gone by then.
    auto self = shared_from_this();
    h->SaveSettings([self](config::Config& c) { self->apply(c); });
  });
}

// Writes into the record it is given, not into the form's copy, so settings that no control covers
// keep the values they have in c.
void form::apply(config::Config& c) const {
  c.SetLaunchMode(Chosen(*launchMode, launchValues, "skyport"));
  const std::string method = skyportMethod->Selected();
  c.SetSkyportMethod(Listed(config::SkyportMethods, method) ? method : "connect");
  c.SetGameConfig(utils::TrimSpace(exe->Text()), utils::TrimSpace(params->Text()));
  c.SetCacheServers(Chosen(*cache, cacheValues, "none"));
  c.SetStartTab(Chosen(*startTab, tabValues, config::TabInternet));
  int ti = theme->SelectedIndex();
  c.SetTheme(ti >= 0 && ti < static_cast<int>(themeKeys.size()) ? themeKeys[ti] : "dark");
  c.SetFontSize(Chosen(*fontSize, fontValues, "normal"));
  c.SetLanguage(i18n::LanguageCode(lang->Selected()));
  for (const std::string& t : config::AutoTabs()) {
    auto load = autoLoad.find(t);
    if (load == autoLoad.end()) continue;
    auto upd = autoUpdate.find(t);
    // SetTab replaces both flags at once. A tab without an auto-update check, such as internet,
    // therefore passes its current flag back in, or it would be lost.
    bool update = upd != autoUpdate.end() ? upd->second->Checked() : c.Tab(t).AutoUpdate;
    c.SetTab(t, config::TabSettings{load->second->Checked(), update});
  }
  // Text that is no number leaves the setting as it is in c. A number out of range goes on to the
  // setter, which brings 9999 for the scan refresh down to 5000.
  if (auto v = parseInt(interval->Text())) c.SetAutoUpdateInterval(*v);
  if (auto v = historyLimit(*historyRow)) c.SetMaxHistoryEntries(*v);
  if (auto v = parseInt(refreshEntry->Text())) c.SetScanRefresh(*v);
  if (auto v = parseInt(loadsEntry->Text())) c.SetConcurrentLoads(*v);
  // Unlike the history limit this one has no empty result: an invalid custom number comes back as
  // 0, which means no limit.
  c.SetRatingLimit(ratingLimit(*ratingRow));
  for (const std::string& t : config::TabNames()) {
    // The setter does more than store the flag: unticking also drops the sort remembered for the
    // tab, and the widths below likewise.
    if (auto it = rememberSort.find(t); it != rememberSort.end()) c.SetRememberSort(t, it->second->Checked());
    if (auto it = rememberWidths.find(t); it != rememberWidths.end()) c.SetRememberWidths(t, it->second->Checked());
  }
  c.KeepQuickAddress = !clearQuick->Checked();
  c.Animations = !noAnimations->Checked();
}

}  // namespace settings
