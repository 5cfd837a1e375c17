// The state of one open settings dialog: the controls made from a copy of
// the settings, their rules, the cards they are shown in, and apply, which
// writes them into a settings record.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "internal/app/settings/rows.h"
#include "internal/app/settings/settings.h"
#include "internal/app/ui/boxes.h"
#include "internal/app/ui/buttons.h"
#include "internal/app/ui/dialogs.h"
#include "internal/app/ui/dialogwin.h"
#include "internal/app/ui/entry.h"
#include "internal/app/ui/select.h"
#include "internal/config/config.h"

namespace settings {

struct settingRow {
  std::string label;  // already translated; empty for none
  ui::WidgetPtr obj;  // the control
};

struct settingSection {
  std::string key;  // translation key of the card title
  std::vector<settingRow> rows;
};

// The common width of all row labels.
struct labelColumn {
  float width = 0;
};

using CheckMap = std::map<std::string, std::shared_ptr<ui::Check>, std::less<>>;

struct form : std::enable_shared_from_this<form> {
  Host* h = nullptr;
  std::shared_ptr<Host> keep;  // a host owned by the dialog, if any
  config::Config cfg;          // the copy taken when the dialog opened

  std::shared_ptr<ui::Select> launchMode, skyportMethod;
  std::shared_ptr<ui::Entry> exe, params;
  std::shared_ptr<ui::Button> browse;
  ui::WidgetPtr pathRow;
  std::shared_ptr<ui::Holder> box;  // its one object is replaced on a rebuild
  ui::Button* save = nullptr;       // the dialog's Save button, once it exists

  std::shared_ptr<ui::Select> lang, fontSize, startTab, cache;
  std::shared_ptr<ui::Select> themeKind, theme;
  std::vector<std::string> themeKeys;  // the keys behind theme's options
  ui::WidgetPtr themeRow;

  CheckMap autoLoad, autoUpdate, rememberSort, rememberWidths;

  std::shared_ptr<ui::Entry> interval, maxHistory, loadsEntry, refreshEntry, ratingEntry;
  std::shared_ptr<ui::Select> intervalSelect, historySelect, loadsSelect, refreshSelect, ratingSelect;
  std::shared_ptr<loadsRow> intervalRow, historyRow, concurrentRow, refreshRow, ratingRow;

  std::shared_ptr<ui::Check> clearQuick, noAnimations;
  std::shared_ptr<ui::Hyperlink> creditsLink;  // of the about card

  // A row's control and its current validation error.
  std::map<const ui::Widget*, i18n::Error> errs;

  std::weak_ptr<ui::DialogWindow> dialog;
  ui::EndFunc end;
  std::once_flag once;

  // The values behind the options of the selects, in option order.
  std::vector<std::string> launchValues, fontValues, tabValues, cacheValues;

  // Selection helpers.
  bool skyportSelected() const;
  void fillThemes(bool light, const std::string& wanted);
  void themeKindChanged();

  // Layout (view.cpp).
  std::vector<settingSection> sections();
  void rebuildForm();
  ui::WidgetPtr buildCards();
  ui::WidgetPtr card(const std::string& key, const std::vector<settingRow>& rows,
                     const std::shared_ptr<labelColumn>& col);
  ui::WidgetPtr row(const settingRow& r, const std::shared_ptr<labelColumn>& col);

  // Checking and answering.
  bool saveAllowed() const;
  void updateSave();
  // The first entry with an error and its error, in the dialog's order.
  std::pair<std::shared_ptr<ui::Entry>, i18n::Error> firstInvalid();
  void confirmFromKeyboard();
  void cancelFromKeyboard();
  void answer(bool ok);
  void apply(config::Config& c) const;

  // The dialog (dialog.cpp).
  void resize();
  void bindKeys();
  void browseForGame();
};

// Makes the controls from the host's settings, with their initial choices
// and rules; touches no window.
std::shared_ptr<form> newForm(Host& h);

// Show, giving the form for a look inside.
std::shared_ptr<form> showForm(Host& h, std::shared_ptr<Host> keep = nullptr);

// The caption key of a tab's column in the tabs card.
std::string tabCaptionKey(std::string_view tab);

}  // namespace settings
