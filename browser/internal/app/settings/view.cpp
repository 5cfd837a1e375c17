// The cards of the settings dialog: sections of labelled rows, the shared
// label column, validation lines and the tabs matrix.
#include <algorithm>

#include "internal/app/settings/form.h"
#include "internal/app/ui/rows.h"
#include "internal/app/ui/text.h"
#include "internal/app/ui/theme.h"
#include "internal/credits/credits.h"

namespace settings {
namespace {

using i18n::L;

float Pad() { return ui::ThemeSize("padding"); }

std::shared_ptr<ui::Label> BoldLabel(const std::string& text) {
  auto l = std::make_shared<ui::Label>(text, ui::Align::Trailing);
  l->style = ui::FontStyle::Bold;
  return l;
}

// One row: the label in the shared column, the control cell beside it; the
// label is centred on the control, not on its error line.
class rowLayout : public ui::Widget {
 public:
  // The cell is what gets drawn; main is the control inside it, or the cell itself, and is kept
  // just to measure its height for placing the label.
  rowLayout(std::shared_ptr<labelColumn> col, ui::WidgetPtr label, ui::WidgetPtr main, ui::WidgetPtr cell)
      : col_(std::move(col)), label_(std::move(label)), main_(std::move(main)), cell_(std::move(cell)) {}
  ImVec2 MinSize() override {
    ImVec2 l = label_->MinSize(), c = cell_->MinSize();
    // The column is shared and its width is read at layout time, so rows holding the same column
    // line up.
    return ImVec2(Pad() + col_->width + c.x, std::max(l.y, c.y));
  }
  void Draw(ImVec2 pos, ImVec2 size) override {
    float x = Pad() + col_->width;
    cell_->Draw(ImVec2(pos.x + x, pos.y), ImVec2(std::max(0.f, size.x - x), size.y));
    ImVec2 l = label_->MinSize();
    // A control 36 high beside a label 20 high puts the label 8 down. A label taller than its
    // control stays at the top.
    float y = std::max(0.f, (main_->MinSize().y - l.y) / 2);
    label_->Draw(ImVec2(pos.x, pos.y + y), ImVec2(col_->width, l.y));
  }

 private:
  std::shared_ptr<labelColumn> col_;
  ui::WidgetPtr label_, main_, cell_;
};

// An object with a second one at its minimum width on its right.
class trailingRow : public ui::Widget {
 public:
  trailingRow(ui::WidgetPtr main, ui::WidgetPtr trailing) : main_(std::move(main)), trailing_(std::move(trailing)) {}
  ImVec2 MinSize() override {
    ImVec2 m = main_->MinSize(), t = trailing_->MinSize();
    return ImVec2(m.x + Pad() + t.x, std::max(m.y, t.y));
  }
  void Draw(ImVec2 pos, ImVec2 size) override {
    float tw = trailing_->MinSize().x;
    // The trailing object keeps its minimum width and the main one takes the rest: 300 wide with a
    // trailing 80 and a padding of 4 leaves 216, and the trailing object starts at 220. The clamp
    // keeps the main width from going negative in a narrow space.
    float mw = std::max(0.f, size.x - tw - Pad());
    main_->Draw(pos, ImVec2(mw, size.y));
    trailing_->Draw(ImVec2(pos.x + mw + Pad(), pos.y), ImVec2(tw, size.y));
  }

 private:
  ui::WidgetPtr main_, trailing_;
};

// One column per tab of the table: the tab's check centred, or nothing.
ui::WidgetPtr matrixRow(const CheckMap& checks) {
  std::vector<ui::WidgetPtr> cells;
  for (const std::string& t : config::TabNames()) {
    auto it = checks.find(t);
    // A tab without a check still gets an empty cell, so the checks after it stay under their own
    // captions.
    cells.push_back(it == checks.end() ? nullptr : std::make_shared<ui::Center>(it->second));
  }
  // std::move is a mere cast here; the vector is emptied inside the Grid's construction, after
  // size() has been read, so the order of the arguments does not matter.
  return std::make_shared<ui::Grid>(static_cast<int>(cells.size()), std::move(cells));
}

// Walks the same TabNames() as matrixRow, which gives both grids the same number and order of
// columns.
ui::WidgetPtr matrixHeader() {
  std::vector<ui::WidgetPtr> cells;
  for (const std::string& t : config::TabNames())
    cells.push_back(ui::NewCaption(L(tabCaptionKey(t)), ui::Align::Center));
  return std::make_shared<ui::Grid>(static_cast<int>(cells.size()), std::move(cells));
}

}  // namespace

std::vector<settingSection> form::sections() {
  // Made on the first call and reused by later ones, since sections() runs again at each rebuild.
  if (!pathRow) pathRow = std::make_shared<trailingRow>(exe, browse);
  // The first string of a section is a key that card() translates, while the row labels are
  // translated here.
  settingSection game{"label_game", {{L("label_launch_mode"), launchMode}}};
  // The launch mode decides which rows exist at all, so a change of it shows up only after the
  // cards are built again.
  if (skyportSelected()) {
    game.rows.push_back({L("label_skyport_method"), skyportMethod});
  } else {
    game.rows.push_back({L("label_game_path"), pathRow});
    game.rows.push_back({L("label_game_params"), params});
  }
  settingSection iface{"section_interface",
                       {{L("label_language"), lang},
                        {L("label_font_size"), fontSize},
                        {L("label_start_tab"), startTab},
                        {L("label_theme"), themeRow},
                        {L("label_scan_refresh"), refreshRow},
                        {L("label_animations"), noAnimations}}};
  settingSection servers{"section_servers",
                         {{L("label_cache_servers"), cache},
                          {L("label_concurrent_loads"), concurrentRow},
                          {L("label_rating_limit"), ratingRow},
                          {L("label_quick_connect"), clearQuick}}};
  // The header goes through the ordinary row layout with an empty label, which makes its columns
  // start at the same x as the matrix rows below it.
  settingSection tabs{"section_tabs",
                      {{"", matrixHeader()},
                       {L("label_auto_load"), matrixRow(autoLoad)},
                       {L("label_auto_update"), matrixRow(autoUpdate)},
                       {L("label_remember_sort"), matrixRow(rememberSort)},
                       {L("label_remember_widths"), matrixRow(rememberWidths)},
                       {L("label_auto_update_interval"), intervalRow},
                       {L("label_max_history_entries"), historyRow}}};
  auto community = ui::NewHyperlink(std::string(CommunityTitle), std::string(CommunityURL));
  auto credits = creditsLink = ui::NewHyperlink(L("label_credits"), "");
  // The link's callback takes the host pointer instead of this, so it does not depend on the form
  // being alive, but it does need the host. The window is asked for at the tap.
  Host* host = h;
  credits->OnTapped = [host] { credits::Show(host->ToolkitApp()); };
  auto bar = std::make_shared<ui::Label>("|", ui::Align::Center);
  auto links = std::make_shared<ui::HBox>(std::vector<ui::WidgetPtr>{community, bar, credits});
  settingSection about{"section_about", {{i18n::Sprintf("label_version", Version), links}}};
  return {game, iface, servers, tabs, about};
}

// Layout widgets are made anew, while the controls are members of the form and are put back in, so
// what was typed or ticked in them is kept.
void form::rebuildForm() {
  auto column = buildCards();
  box->content = std::make_shared<ui::Scroll>(column);
}

ui::WidgetPtr form::buildCards() {
  auto secs = sections();
  auto col = std::make_shared<labelColumn>();
  // Measured in bold because BoldLabel draws the labels in bold; the regular font could give too
  // narrow a column.
  ImFont* bold = ui::Font(ui::FontStyle::Bold);
  // The widest label over the sections sets the column, so the controls line up from card to card.
  for (const auto& s : secs)
    for (const auto& r : s.rows) col->width = std::max(col->width, ui::MeasureText(r.label, bold).x);
  // Must come before the cards are built: row() enters the errors that still stand, and clearing
  // later would lose them. Errors of rows no longer shown are dropped here.
  errs.clear();
  std::vector<ui::WidgetPtr> cards;
  for (const auto& s : secs) cards.push_back(card(s.key, s.rows, col));
  // row() calls this just for a row with a standing error, so a build without errors needs its own
  // call.
  updateSave();
  auto stack = std::make_shared<ui::VBox>(std::move(cards));
  return std::make_shared<ui::Inset>(stack, 0, ui::ThemeSize("scrollBar") + Pad(), 0, 0);
}

ui::WidgetPtr form::card(const std::string& key, const std::vector<settingRow>& rows,
                         const std::shared_ptr<labelColumn>& col) {
  auto title = std::make_shared<ui::Label>(L(key));
  title->color = "hyperlink";
  title->style = ui::FontStyle::Bold;
  // Relative to the theme's text size: a text of 20 gives a title of 23.
  title->px = 1.15f * ui::ThemeSize("text");
  std::vector<ui::WidgetPtr> items{std::make_shared<ui::Inset>(title, 0, 0, 2, 0)};
  for (const auto& r : rows) items.push_back(row(r, col));
  auto stack = std::make_shared<ui::VBox>(std::move(items));
  float p2 = 2 * Pad();
  return std::make_shared<ui::Background>(std::make_shared<ui::Inset>(stack, p2), ui::Paint{"foreground", 13},
                                          ui::Paint{"separator"}, 1, ui::ThemeSize("inputRadius"));
}

ui::WidgetPtr form::row(const settingRow& r, const std::shared_ptr<labelColumn>& col) {
  auto label = BoldLabel(r.label);
  ui::WidgetPtr cell = r.obj;
  // Objects that do not report validation, such as the matrix grids, skip this block and serve as
  // their own cell.
  if (auto* v = dynamic_cast<validatable*>(r.obj.get())) {
    auto line = std::make_shared<ui::Label>("");
    line->color = "error";
    line->size = ui::FontSize::Helper;
    line->Hide();
    // The control's address identifies its entry in errs, so a control must appear in one row at a
    // time.
    const ui::Widget* key = r.obj.get();
    auto report = [this, key, line](const i18n::Error& err) {
      // A valid row stores an empty error instead of removing its entry, so a key being present in
      // errs does not mean that something is wrong.
      errs[key] = err;
      if (err) {
        line->text = err->Message();
        line->Show();
      } else {
        line->Hide();
      }
      updateSave();
    };
    // For a loadsRow this replaces the callback of the previous build, whose error line is no
    // longer part of the form.
    v->SetOnValidationChanged(report);
    // A rebuild keeps showing what is still wrong.
    if (auto err = v->Current()) report(err);
    cell = std::make_shared<ui::VBox>(std::vector<ui::WidgetPtr>{r.obj, line});
  }
  return std::make_shared<rowLayout>(col, label, r.obj, cell);
}

}  // namespace settings
