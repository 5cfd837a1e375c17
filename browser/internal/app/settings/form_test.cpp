// The form without a window: initial choices, the preset, history and
// rating rules, the validators, the theme lists and apply.
#include <gtest/gtest.h>

#include "internal/app/settings/form.h"
#include "internal/app/settings/test_host.h"

// LeakSanitizer looks this function up by its name, hence the C linkage, and ignores leaks whose
// stack passes through libfontconfig.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace settings {
namespace {

using testing::FakeHost;

// Each test gets a fresh host. Tests write their saved settings into host.live first and then call
// Make, as the controls copy them only at that moment. f is declared after host, so the form goes
// before the host it points to.
struct Form : ::testing::Test {
  ui::Canvas canvas{ImVec2(1000, 700)};
  FakeHost host{&canvas};
  std::shared_ptr<form> f;
  // Replaces the form of an earlier call, so references into the old one, such as a row, end here.
  std::shared_ptr<form> Make() { return f = newForm(host); }
};

TEST_F(Form, PresetRowsStartAtTheSavedValueOrTheRangeDefault) {
  // The member pointers let one loop cover three settings and their rows. 45 seconds is in range
  // but no preset, so it shows as Custom with an open entry; 700 is above the maximum of 600 and
  // falls back to the default preset of 30.
  struct Case {
    int64_t config::Config::*field;
    std::shared_ptr<loadsRow> form::*row;
    int64_t saved;
    std::string selected, text;
    bool enabled;
  } cases[] = {
      {&config::Config::AutoUpdateIntervalSec, &form::intervalRow, 45, "Custom…", "45", true},
      {&config::Config::AutoUpdateIntervalSec, &form::intervalRow, 700, "Often", "30", false},
      {&config::Config::AutoUpdateIntervalSec, &form::intervalRow, 60, "Moderate", "60", false},
      {&config::Config::ConcurrentLoads, &form::concurrentRow, 250, "Very fast", "250", false},
      {&config::Config::ConcurrentLoads, &form::concurrentRow, 0, "Standard", "50", false},
      {&config::Config::ConcurrentLoads, &form::concurrentRow, 7, "Custom…", "7", true},
      {&config::Config::ScanRefreshMs, &form::refreshRow, 1000, "Standard", "1000", false},
      {&config::Config::ScanRefreshMs, &form::refreshRow, 99, "Very often", "250", false},
      {&config::Config::ScanRefreshMs, &form::refreshRow, 300, "Custom…", "300", true},
  };
  for (const auto& c : cases) {
    host.live.*c.field = c.saved;
    Make();
    // shared_ptr has no ->* operator, so the plain pointer is needed to follow the member pointer.
    loadsRow& r = *(f.get()->*c.row);
    EXPECT_EQ(r.select->Selected(), c.selected) << c.saved;
    EXPECT_EQ(r.entry->Text(), c.text) << c.saved;
    EXPECT_EQ(!r.entry->Disabled(), c.enabled) << c.saved;
    // Even the saved values out of range give no error, because the row has already replaced them
    // with its default.
    EXPECT_FALSE(r.Current()) << c.saved;
  }
}

TEST_F(Form, APresetWritesAndLocksTheEntryCustomUnlocksItAndKeepsTheText) {
  Make();
  loadsRow& r = *f->concurrentRow;
  // The calls below choose by index; this makes sure that the last option, index 6 in this row, is
  // Custom.
  ASSERT_EQ(r.select->options.back(), "Custom…");
  // Making the form may already have taken the focus away, so only the difference is compared.
  int before = host.unfocused;
  r.Choose(0);  // "Slow"
  EXPECT_EQ(r.entry->Text(), "10");
  EXPECT_TRUE(r.entry->Disabled());
  EXPECT_EQ(host.unfocused, before + 1) << "the focus is taken away after the rule";
  r.Choose(6);
  // Custom starts from the number the preset left behind, not from an empty entry or the saved
  // value.
  EXPECT_EQ(r.entry->Text(), "10");
  EXPECT_FALSE(r.entry->Disabled());
  EXPECT_FALSE(r.Current());
}

TEST(RangeValidator, WholeNumbersWithinTheRange) {
  testing::Prepare();
  auto v = rangeValidator(config::ConcurrentLoadsRange, "error_invalid_concurrent_loads");
  // Both ends of the range are allowed, and so are spaces around the number, a plus sign and
  // leading zeros.
  for (const char* ok : {"1", "1000", " 250 ", "+5", "007"}) EXPECT_FALSE(v(ok)) << ok;
  // The last number does not fit into 64 bits; it has to fail as out of range and not wrap round
  // to something valid. The others lie just outside the range or are not whole numbers.
  for (const char* bad : {"0", "1001", "-1", "", "  ", "abc", "1e3", "12x", "5.0", "+-5", "99999999999999999999"})
    EXPECT_EQ(i18n::Message(v(bad)), "Value must be between 1 and 1000") << bad;
  auto iv = rangeValidator(config::AutoUpdateIntervalRange, "error_invalid_interval");
  // 14 is one below the lower end, and 5001 further down is one above the upper end, so an error
  // of one in either limit would show.
  EXPECT_EQ(i18n::Message(iv("14")), "Interval must be between 15 and 600 seconds");
  auto rv = rangeValidator(config::ScanRefreshRange, "error_invalid_scan_refresh");
  EXPECT_EQ(i18n::Message(rv("5001")), "Value must be between 100 and 5000 ms");
}

TEST_F(Form, ValidationIsReportedOnlyWhenItsStateChanges) {
  Make();
  loadsRow& r = *f->concurrentRow;
  std::vector<std::string> seen;
  // Message gives an empty string for no error, so "" in the list stands for a report that the row
  // is valid again.
  r.SetOnValidationChanged([&](const i18n::Error& e) { seen.push_back(i18n::Message(e)); });
  r.Choose(6);
  r.SetText("0");
  r.SetText("00");    // the same error again
  r.SetText("2000");  // the same message for another number
  r.SetText("20");
  r.SetText("30");
  // Six changes lead to two reports: "0" brings the error, "00" and "2000" repeat the same
  // message, "20" clears it, and "30" stays valid.
  EXPECT_EQ(seen, (std::vector<std::string>{"Value must be between 1 and 1000", ""}));
}

TEST_F(Form, HistoryRow) {
  // The options are 0 for no history, 1 for 500 entries and 2 for Custom. 120 matches neither
  // preset, so it opens the entry.
  struct Case {
    int64_t saved;
    int index;
    bool enabled;
  } cases[] = {{0, 0, false}, {500, 1, false}, {120, 2, true}};
  for (const auto& c : cases) {
    host.live.MaxHistoryEntries = c.saved;
    Make();
    EXPECT_EQ(f->historySelect->SelectedIndex(), c.index) << c.saved;
    EXPECT_EQ(f->maxHistory->Text(), std::to_string(c.saved));
    EXPECT_EQ(!f->maxHistory->Disabled(), c.enabled);
  }
  host.live.MaxHistoryEntries = 0;
  Make();
  loadsRow& r = *f->historyRow;
  EXPECT_EQ(historyLimit(r), 0);
  // Custom while the entry shows 0 puts 500 in.
  r.Choose(2);
  // 0 would be an error under Custom, so the row puts a valid number in its place.
  EXPECT_EQ(r.entry->Text(), "500");
  EXPECT_FALSE(r.entry->Disabled());
  r.SetText("75");
  EXPECT_EQ(historyLimit(r), 75);
  r.SetText("0");
  EXPECT_EQ(i18n::Message(r.Current()), "Enter a number greater than 0");
  // No value is not the same as 0: "0" typed under Custom is unusable and apply leaves the setting
  // alone, while the first option really means 0.
  EXPECT_EQ(historyLimit(r), std::nullopt);
  r.Choose(1);
  EXPECT_EQ(r.entry->Text(), "500");
  // The error from "0" is gone because the preset has put its own number into the entry.
  EXPECT_FALSE(r.Current()) << "only Custom is checked";
  EXPECT_EQ(historyLimit(r), 500);
  // Custom keeps a positive number that is there.
  r.SetText("42");
  r.Choose(2);
  // With 42 in the entry Custom leaves it, whereas the 0 above was replaced by 500.
  EXPECT_EQ(r.entry->Text(), "42");
  r.Choose(0);
  EXPECT_EQ(r.entry->Text(), "0");
  EXPECT_EQ(historyLimit(r), 0);
}

TEST_F(Form, RatingRowAndTheRatingAutoUpdateCheck) {
  // Only a TOP preset enables the auto-update check. -3 is read as no limit, and 200000 is cut to
  // the maximum of 100000, which is no preset and shows as Custom.
  struct Case {
    int64_t saved;
    std::string selected, text;
    bool checkEnabled;
  } cases[] = {
      {0, "No limit", "0", false},   {-3, "No limit", "0", false},   {20, "TOP-20", "20", true},
      {100, "TOP-100", "100", true}, {777, "Custom…", "777", false}, {200000, "Custom…", "100000", false},
  };
  for (const auto& c : cases) {
    host.live.RatingLimit = c.saved;
    // The check is saved as ticked each time, so an unticked one below can only be the work of the
    // rating row.
    host.live.SetTab(config::TabRating, {true, true});
    Make();
    EXPECT_EQ(f->ratingSelect->options.size(), 8u);
    EXPECT_EQ(f->ratingSelect->Selected(), c.selected) << c.saved;
    EXPECT_EQ(f->ratingEntry->Text(), c.text) << c.saved;
    auto& check = *f->autoUpdate.at("rating");
    EXPECT_EQ(!check.Disabled(), c.checkEnabled) << c.saved;
    EXPECT_EQ(check.Checked(), c.checkEnabled) << "unticked when not under a preset";
  }
  host.live.RatingLimit = 30;
  Make();
  loadsRow& r = *f->ratingRow;
  auto& check = *f->autoUpdate.at("rating");
  EXPECT_EQ(ratingLimit(r), 30);
  // Index 7 is Custom, the last of the eight options; 6 is TOP-100 and 0 is no limit.
  r.Choose(7);
  EXPECT_TRUE(check.Disabled());
  EXPECT_FALSE(check.Checked());
  EXPECT_FALSE(r.entry->Disabled());
  r.SetText("0");
  EXPECT_EQ(i18n::Message(r.Current()), "Number of servers in rating must be between 1 and 100000");
  // An invalid custom number counts as no limit, unlike the history row, which gives no value at
  // all.
  EXPECT_EQ(ratingLimit(r), 0);
  r.SetText(" 1234 ");
  EXPECT_FALSE(r.Current());
  EXPECT_EQ(ratingLimit(r), 1234);
  r.Choose(6);
  EXPECT_EQ(r.entry->Text(), "100");
  EXPECT_FALSE(check.Disabled());
  // The tick was dropped on the way to Custom and is not remembered, so the user has to set it
  // again.
  EXPECT_FALSE(check.Checked()) << "enabled again, not ticked again";
  r.Choose(0);
  EXPECT_EQ(ratingLimit(r), 0);
  EXPECT_TRUE(check.Disabled());
}

TEST_F(Form, ThemeKindAndTheThemeList) {
  host.live.Theme = "dark";
  Make();
  EXPECT_EQ(f->themeKind->Selected(), "Dark");
  ASSERT_FALSE(f->themeKeys.empty());
  EXPECT_EQ(f->themeKeys[f->theme->SelectedIndex()], "dark");
  EXPECT_EQ(f->theme->Selected(), "Standard");
  // The list holds one kind only; a light key in it would let the dialog show Dark above a light
  // theme.
  for (const auto& k : f->themeKeys) EXPECT_FALSE(theme::IsLight(k)) << k;
  // apply finds the key by the index of the option, so the two lists must be equally long.
  EXPECT_EQ(f->themeKeys.size(), f->theme->options.size());

  // Dark to Light: the first light theme is selected.
  f->themeKind->SetSelectedIndex(0);
  // The handler is called directly, so the test does not depend on whether setting an index
  // reports a change.
  f->themeKindChanged();
  ASSERT_FALSE(f->themeKeys.empty());
  for (const auto& k : f->themeKeys) EXPECT_TRUE(theme::IsLight(k)) << k;
  EXPECT_EQ(f->theme->SelectedIndex(), 0);
  config::Config out = host.live.Clone();
  f->apply(out);
  // The chosen theme is read back through apply, which shows that themeKeys was renewed along with
  // the options.
  EXPECT_EQ(out.Theme, f->themeKeys[0]);
  auto light = std::find(f->themeKeys.begin(), f->themeKeys.end(), "light");
  ASSERT_NE(light, f->themeKeys.end());
  // The keys "light" and "dark" share this label, which is unambiguous because they never stand in
  // the same list.
  EXPECT_EQ(f->theme->options[light - f->themeKeys.begin()], "Standard");

  // A saved light theme starts on Light with that theme.
  host.live.Theme = f->themeKeys.back();
  // The last key was taken on purpose: when there are several light themes, a form that just picks
  // the first would fail.
  Make();
  EXPECT_EQ(f->themeKind->Selected(), "Light");
  EXPECT_EQ(f->themeKeys[f->theme->SelectedIndex()], host.live.Theme);
}

// The fallback is the first option here, not the one apply uses: an unknown font size shows "Extra
// small", while apply writes "normal" when nothing is selected. "players" is a real tab, but not
// one to start with.
TEST_F(Form, InitialChoicesFallBackWhenTheSavedValueIsUnknown) {
  host.live.LaunchMode = "elsewhere";
  host.live.SkyportMethod = "teleport";
  host.live.FontSize = "gigantic";
  host.live.StartTab = "players";
  host.live.CacheServers = "forever";
  Make();
  EXPECT_EQ(f->launchMode->Selected(), "Custom");
  EXPECT_FALSE(f->skyportSelected());
  EXPECT_EQ(f->skyportMethod->Selected(), "connect");
  EXPECT_EQ(f->fontSize->Selected(), "Extra small");
  // The start tabs leave out players, so the saved value is not found and index 0 is selected.
  EXPECT_EQ(f->startTab->Selected(), "Internet");
  EXPECT_EQ(f->cache->Selected(), "No caching");
  EXPECT_EQ(f->lang->Selected(), "English");

  // The second half uses known values away from the first option, so that a form that ignores the
  // settings cannot pass.
  host.live.LaunchMode = "skyport";
  host.live.SkyportMethod = "run";
  host.live.FontSize = "large";
  host.live.StartTab = "rating";
  host.live.CacheServers = "3d";
  host.live.KeepQuickAddress = true;
  host.live.Animations = false;
  Make();
  EXPECT_EQ(f->launchMode->Selected(), "Skyport");
  EXPECT_TRUE(f->skyportSelected());
  EXPECT_EQ(f->skyportMethod->Selected(), "run");
  EXPECT_EQ(f->fontSize->Selected(), "Large");
  EXPECT_EQ(f->startTab->Selected(), "Rating");
  EXPECT_EQ(f->cache->Selected(), "For 3 days");
  // Both checks are worded against their setting: keeping the address leaves its check unticked,
  // and switching animations off ticks the other.
  EXPECT_FALSE(f->clearQuick->Checked());
  EXPECT_TRUE(f->noAnimations->Checked());
  EXPECT_EQ(f->startTab->options.size(), 4u) << "players is no start tab";
  EXPECT_EQ(f->cache->options.size(), 16u);
}

TEST_F(Form, TheTabChecksFollowTheCapabilityTable) {
  Make();
  EXPECT_EQ(f->autoLoad.size(), 5u);
  // Internet has no auto-update, so it gets no check, and code that reads this map must expect the
  // gap.
  EXPECT_EQ(f->autoUpdate.size(), 4u);
  EXPECT_FALSE(f->autoUpdate.count("internet"));
  EXPECT_EQ(f->rememberSort.size(), 5u);
  EXPECT_EQ(f->rememberWidths.size(), 5u);
  EXPECT_EQ(tabCaptionKey("players"), "label_players");
  EXPECT_EQ(tabCaptionKey("history"), "tab_history");
}

TEST_F(Form, ApplyWritesEveryControlThroughTheSetters) {
  // The starting values differ from what is chosen below. A sort for history and widths for
  // internet are stored so that unticking has something to drop.
  host.live.LaunchMode = "skyport";
  host.live.Sorts["history"] = {"name", true};
  host.live.RememberSort.insert("history");
  host.live.ColumnWidths["internet"] = {{"name", 300}};
  host.live.RememberWidths.insert("internet");
  host.live.SetTab("internet", {true, false});
  Make();
  f->launchMode->SetSelectedIndex(0);
  // The spaces around the path and the parameters must be gone after apply.
  f->exe->SetText("  /opt/game/engine  ");
  f->params->SetText(" -console ");
  f->skyportMethod->SetSelected("rungameid");
  f->cache->SetSelected("For 6 hours");
  f->startTab->SetSelected("History");
  f->fontSize->SetSelected("Huge");
  f->lang->SetSelected("Deutsch");
  f->autoLoad.at("internet")->SetChecked(false);
  f->autoLoad.at("players")->SetChecked(false);
  f->autoUpdate.at("favorites")->SetChecked(false);
  // Custom is chosen before the text is set, since choosing a preset would overwrite the entry.
  f->intervalRow->Choose(5);
  f->intervalRow->SetText("45");
  f->historyRow->Choose(2);
  f->historyRow->SetText("77");
  f->refreshRow->Choose(5);
  f->refreshRow->SetText("9999");  // invalid, but parses: clamped
  f->concurrentRow->Choose(4);
  f->ratingRow->Choose(2);  // TOP-20
  f->rememberSort.at("history")->SetChecked(false);
  f->rememberWidths.at("internet")->SetChecked(false);
  f->rememberWidths.at("players")->SetChecked(true);
  f->clearQuick->SetChecked(false);
  f->noAnimations->SetChecked(false);

  // apply gets a clone, so the host's settings stay as they were and only the clone shows what was
  // written.
  config::Config c = host.live.Clone();
  f->apply(c);
  EXPECT_EQ(c.LaunchMode, "custom");
  EXPECT_EQ(c.GameExe, "/opt/game/engine");
  EXPECT_EQ(c.AddParams, "-console");
  EXPECT_EQ(c.SkyportMethod, "rungameid");
  EXPECT_EQ(c.CacheServers, "6h");
  EXPECT_EQ(c.StartTab, "history");
  EXPECT_EQ(c.FontSize, "huge");
  EXPECT_EQ(c.Language, "de");
  EXPECT_FALSE(c.Tab("internet").AutoLoad);
  EXPECT_FALSE(c.Tab("internet").AutoUpdate) << "internet keeps its flag";
  EXPECT_FALSE(c.Tab("players").AutoLoad);
  // Only AutoLoad was unticked for players. Both flags are written in one call, so this shows that
  // the other one survives.
  EXPECT_TRUE(c.Tab("players").AutoUpdate);
  EXPECT_FALSE(c.Tab("favorites").AutoUpdate);
  EXPECT_TRUE(c.Tab("rating").AutoUpdate);
  EXPECT_EQ(c.AutoUpdateIntervalSec, 45);
  EXPECT_EQ(c.MaxHistoryEntries, 77);
  // 9999 lies above the maximum of 5000, and the setter cuts it down.
  EXPECT_EQ(c.ScanRefreshMs, 5000);
  // Index 4 of the loads row is the preset "Very fast", which stands for 250.
  EXPECT_EQ(c.ConcurrentLoads, 250);
  EXPECT_EQ(c.RatingLimit, 20);
  EXPECT_FALSE(c.RemembersSort("history"));
  EXPECT_FALSE(c.Sort("history")) << "unticking drops the remembered sort";
  EXPECT_FALSE(c.RemembersWidths("internet"));
  EXPECT_TRUE(c.Widths("internet").empty());
  EXPECT_TRUE(c.RemembersWidths("players"));
  EXPECT_TRUE(c.KeepQuickAddress);
  EXPECT_TRUE(c.Animations);
}

// Covers the case in which no option is selected at all. The form cannot start that way, as
// newForm falls back to an option for unknown values.
TEST_F(Form, ApplyFallsBackWhenNothingIsSelectedOrTheTextIsUnusable) {
  Make();
  for (auto* s : {f->launchMode.get(), f->skyportMethod.get(), f->cache.get(), f->startTab.get(), f->theme.get(),
                  f->fontSize.get(), f->lang.get()})
    s->SetSelected("");
  f->intervalRow->Choose(5);
  f->intervalRow->SetText("often");
  f->historyRow->Choose(2);
  f->historyRow->SetText("-4");
  config::Config c = host.live.Clone();
  // Both numbers are put into the clone only, so if apply wrote the form's own starting values
  // over them it would show.
  c.AutoUpdateIntervalSec = 120;
  c.MaxHistoryEntries = 321;
  f->apply(c);
  EXPECT_EQ(c.LaunchMode, "skyport");
  EXPECT_EQ(c.SkyportMethod, "connect");
  EXPECT_EQ(c.CacheServers, "none");
  EXPECT_EQ(c.StartTab, "internet");
  EXPECT_EQ(c.Theme, "dark");
  EXPECT_EQ(c.FontSize, "normal");
  // An empty language name has no code, and the system's language is used.
  EXPECT_EQ(c.Language, i18n::SystemLang());
  EXPECT_EQ(c.AutoUpdateIntervalSec, 120) << "an unparsable interval changes nothing";
  EXPECT_EQ(c.MaxHistoryEntries, 321) << "an invalid history limit changes nothing";
  EXPECT_TRUE(f->skyportSelected()) << "no selection shows the Skyport rows";
}

TEST_F(Form, TheAnswerHappensOnceAndOnlySaveReachesTheHost) {
  Make();
  int ends = 0;
  // The counter spans both forms: the first adds one for its cancel, the second one for its save.
  f->end = [&] { ++ends; };
  f->answer(false);
  // This save comes after the cancel and must have no effect, neither a second end nor a call to
  // the host.
  f->answer(true);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(host.saves, 0);
  // The guard against a second answer belongs to the form, so a new form can be answered again.
  Make();
  f->end = [&] { ++ends; };
  f->lang->SetSelected("Deutsch");
  f->answer(true);
  f->answer(false);
  EXPECT_EQ(ends, 2);
  EXPECT_EQ(host.saves, 1);
  EXPECT_EQ(host.live.Language, "de");
}

TEST_F(Form, RowsReportErrorsIntoTheFormAndSaveFollowsThem) {
  Make();
  // rebuildForm puts the cards into the box, which has to exist first; no window is needed for
  // that.
  f->box = std::make_shared<ui::Holder>();
  f->rebuildForm();
  EXPECT_TRUE(f->saveAllowed());
  f->concurrentRow->Choose(6);
  f->concurrentRow->SetText("0");
  EXPECT_FALSE(f->saveAllowed());
  auto [entry, err] = f->firstInvalid();
  // The entry is the same object as the one in the row, so the dialog can give it the focus.
  EXPECT_EQ(entry, f->loadsEntry);
  EXPECT_EQ(i18n::Message(err), "Value must be between 1 and 1000");
  f->intervalRow->Choose(5);
  f->intervalRow->SetText("3");
  // The loads row is still invalid as well; firstInvalid walks the rows in the order shown and
  // stops at the interval.
  EXPECT_EQ(f->firstInvalid().first, f->interval) << "the interval comes first";
  // A rebuild keeps the errors it finds.
  f->rebuildForm();
  // The rebuild makes new cards round the same rows, and an error that is still there must go on
  // blocking Save.
  EXPECT_FALSE(f->saveAllowed());
  f->intervalRow->SetText("30");
  f->concurrentRow->SetText("5");
  EXPECT_TRUE(f->saveAllowed());
  EXPECT_FALSE(f->firstInvalid().second);
}

TEST_F(Form, TheGameCardShowsTheRowsOfTheLaunchMode) {
  host.live.LaunchMode = "custom";
  Make();
  // sections() is called anew each time, so the labels follow the launch mode selected at that
  // moment.
  auto labels = [&] {
    std::vector<std::string> v;
    auto secs = f->sections();
    for (const auto& r : secs[0].rows) v.push_back(r.label);
    return v;
  };
  EXPECT_EQ(labels(), (std::vector<std::string>{"Launch game:", "Game path:", "Launch params:"}));
  // Index 1 is Skyport. The form has no dialog here, so the rows change because sections() reads
  // the select, not because of a rebuild.
  f->launchMode->SetSelectedIndex(1);
  EXPECT_EQ(labels(), (std::vector<std::string>{"Launch game:", "Connection method:"}));
  auto secs = f->sections();
  ASSERT_EQ(secs.size(), 5u);
  EXPECT_EQ(secs[4].rows[0].label, "Version [0.1.7r]:");
  // An empty label is allowed: the control then stands without a caption.
  EXPECT_EQ(secs[3].rows[0].label, "");
}

}  // namespace
}  // namespace settings
