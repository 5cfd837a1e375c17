// The table on the UI thread: the widget tree, the header arrows, the list's
// selection kept in step with the table's, keyboard movement, the double tap
// and the row menu.
#include <imgui.h>

#include <algorithm>

#include "internal/app/tab/columns.h"
#include "internal/app/tab/filterbar.h"
#include "internal/app/tab/row.h"
#include "internal/app/ui/canvas.h"
#include "internal/app/ui/columns.h"
#include "internal/app/ui/rows.h"
#include "internal/app/ui/select.h"
#include "internal/app/ui/theme.h"
#include "internal/i18n/i18n.h"

namespace tab {
namespace {

// A widget whose size and drawing are given by functions.
class FnWidget : public ui::Widget {
 public:
  // Either function may be empty: the widget then has no minimum size or draws nothing.
  FnWidget(std::function<ImVec2()> min, std::function<void(ImVec2, ImVec2)> draw)
      : min_(std::move(min)), draw_(std::move(draw)) {}
  ImVec2 MinSize() override { return min_ ? min_() : ImVec2(0, 0); }
  void Draw(ImVec2 pos, ImVec2 size) override {
    if (draw_) draw_(pos, size);
  }

 private:
  std::function<ImVec2()> min_;
  std::function<void(ImVec2, ImVec2)> draw_;
};

}  // namespace

// Wires the pieces together on the UI thread: filter bar, columns, header, list, then the frame
// around them. Until it has run, methods that touch the list return early. The inner callbacks
// hold a plain pointer to the table, while the returned view holds a weak one.
ui::WidgetPtr Tab::Build(ui::WidgetPtr extra, ui::WidgetPtr right) {
  bar_ = std::make_unique<filterBar>(*this);

  // Pushed in the order of the column keys, since the column set pairs keys and defaults by
  // position.
  std::vector<float> defaults;
  for (const auto& k : spec_.Columns) defaults.push_back(columnWidth(spec_, k));
  std::map<std::string, float> stored;
  for (const auto& [k, w] : host_->Config().Widths(spec_.Name)) stored[k] = w;
  cols_ = std::make_shared<ui::ColumnSet>(spec_.Columns, defaults, stored, kNameMinWidth);
  // Called with null after a reset, which goes on to the host as null. Otherwise the widths are
  // copied into the settings' map type, and the host may use that pointer only during the call.
  cols_->OnResized = [this](const std::map<std::string, float>* m) {
    if (!m) {
      host_->SaveWidths(spec_.Name, nullptr);
      return;
    }
    WidthMap w(m->begin(), m->end());
    host_->SaveWidths(spec_.Name, &w);
  };

  ui::WidgetPtr header = cols_->Header(
      [this](const std::string& key) {
        // One handler sorts by this column and the other drops the user's sort for the page.
        return ui::NewHeaderCell(
            headerText(key), key == "name" ? ui::Align::Leading : ui::Align::Center, [this, key] { SortByColumn(key); },
            [this](const ui::PointerEvent&) { ResetSort(); });
      },
      kHeaderHeight);
  header_ = header;

  // The list pulls what it needs through three callbacks: the row count, a new row widget, and the
  // filling of a widget with a given row. A widget can therefore show different servers over time.
  list_ = ui::NewList([this] { return length(); }, [this]() -> ui::WidgetPtr { return createRow(); },
                      [this](int i, ui::Widget& w) {
                        if (auto* r = dynamic_cast<serverRow*>(&w)) updateRow(i, *r);
                      });
  list_->OnSelected = [this](int i) { onSelected(i); };
  // Shows a sort restored from the settings at once, before anything is clicked.
  updateHeaderArrows();

  ui::WidgetPtr bar = bar_->content(std::move(extra), std::move(right));
  // The minimum height and the drawing below must add up alike. With an inner padding of 8, a
  // padding of 4, a bar of 30 and a header of 35, the height is 30 + 16 + 4 + 1 + 4 + 35 = 90; the
  // header is drawn at 55 and gets the remaining 35.
  auto block = std::make_shared<FnWidget>(
      [bar, header] {
        float inner = ui::ThemeSize("innerPadding"), pad = ui::ThemeSize("padding");
        ImVec2 b = bar->MinSize(), h = header->MinSize();
        return ImVec2(std::max(b.x + 2 * inner, h.x), b.y + 2 * inner + pad + 1 + pad + h.y);
      },
      [this, bar, header](ImVec2 pos, ImVec2 size) {
        float inner = ui::ThemeSize("innerPadding"), pad = ui::ThemeSize("padding");
        float bh = bar->MinSize().y;
        bar->Draw(ImVec2(pos.x + inner, pos.y + inner), ImVec2(std::max(0.0f, size.x - 2 * inner), bh));
        float y = pos.y + bh + 2 * inner + pad;
        ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(pos.x, y), ImVec2(pos.x + size.x, y + 1),
                                                  ui::ToU32(ui::ThemeColor("separator")));
        y += 1 + pad;
        // The header lines up with the rows, which lose the scroll bar's width.
        header->Draw(ImVec2(pos.x, y), ImVec2(std::max(0.0f, size.x - headerInset_), pos.y + size.y - y));
      });
  top_ = ui::NewHeaderBar(block);

  auto wheel = ui::NewWheelCatcher([this](const ui::ScrollEvent& e) { onWheel(e); });
  std::shared_ptr<ui::List> list = list_;
  // The wheel catcher covers the same area and is drawn after the list. It only clears the hover
  // colour; the scrolling stays with the list.
  body_ = std::make_shared<FnWidget>([] { return ImVec2(40, 40); },
                                     [list, wheel](ImVec2 pos, ImVec2 size) {
                                       list->Draw(pos, size);
                                       wheel->Draw(pos, size);
                                     });

  // The canvas may keep the view longer than the table lives. With a weak pointer the view does
  // not hold the table, and once the table is gone it has no size and draws nothing.
  std::weak_ptr<Tab> weak = weak_from_this();
  return std::make_shared<FnWidget>(
      [weak] {
        auto t = weak.lock();
        if (!t || !t->top_) return ImVec2(0, 0);
        ImVec2 m = t->top_->MinSize();
        // The 40 is the minimum height of the body below the header bar.
        return ImVec2(m.x, m.y + 40);
      },
      [weak](ImVec2 pos, ImVec2 size) {
        if (auto t = weak.lock()) t->drawView(pos, size);
      });
}

// The scroll bar's width is worked out before the header is drawn, because the header uses it in
// the same frame. At scale 1 with 500 left for the body, 16 rows of 30 fit in 480 and need no
// inset; 17 rows take 510 and do. The drop-down and the row menu come after the rows.
void Tab::drawView(ImVec2 pos, ImVec2 size) {
  float topH = top_->MinSize().y;
  float bodyH = std::max(0.0f, size.y - topH);
  headerInset_ = length() * ui::Scaled(kRowHeight) > bodyH ? ImGui::GetStyle().ScrollbarSize : 0;
  top_->Draw(pos, ImVec2(size.x, topH));
  body_->Draw(ImVec2(pos.x, pos.y + topH), ImVec2(size.x, bodyH));
  bar_->drawDropdown();
  drawMenu();
}

int Tab::length() const {
  return rlock([&] { return static_cast<int>(filtered_.size()); });
}

std::shared_ptr<serverRow> Tab::createRow() {
  auto r = std::make_shared<serverRow>(*this);
  // The table keeps each row widget as well, so that clearHover can reach them all.
  rows_.push_back(r);
  return r;
}

bool Tab::isRowSelected(int index) const {
  return rlock([&] { return index == selected_; });
}

void Tab::updateHeaderArrows() {
  if (!cols_) return;
  auto [column, rev] = sortState();
  for (const auto& key : spec_.Columns) {
    auto cell = cols_->Cell(key);
    if (!cell) continue;
    ui::SortDir dir = 0;
    if (key == column) {
      const columnDef* c = findColumn(key);
      // A column that sorts its largest values first gives 2 when unreversed and 1 when reversed;
      // any other column gives 1 and then 2. A key without a definition counts as the latter, and
      // columns not sorted by stay at 0.
      dir = rev == (c && c->desc) ? 1 : 2;
    }
    cell->SetSort(dir);
  }
  ui::RequestRedraw();
}

// Texts and colours are copied under the read lock and the widgets are touched only after it, so
// the lock is held briefly and no widget code runs inside it.
void Tab::updateRow(int index, serverRow& row) {
  std::vector<std::string> texts;
  std::string highlight;
  bool selected = false;
  bool found = rlock([&] {
    // The rows may have shrunk since the list asked for their count; the widget then keeps what it
    // showed.
    if (index < 0 || index >= static_cast<int>(filtered_.size())) return false;
    const model::GameServer& s = *filtered_[index];
    highlight = s.HighlightColor;
    selected = index == selected_;
    texts.reserve(spec_.Columns.size());
    for (const auto& key : spec_.Columns) texts.push_back(cellText(key, s));
    return true;
  });
  if (!found) return;
  // A first tap on one server and a second on another never pair up.
  if (row.rowID != index) row.click->ResetTap();
  row.rowID = index;
  row.highlight = std::move(highlight);
  for (size_t i = 0; i < texts.size() && i < row.labels.size(); ++i) row.labels[i]->SetText(texts[i]);
  row.paint(selected);
}

// Runs for selections made through the list, by the user or by the table itself. It stores the
// address beside the index, because later passes find the server again by address. An index out of
// range leaves the stored selection alone, yet the host is still told.
void Tab::onSelected(int index) {
  bool taken = lock([&] {
    // A quiet select by the table itself has set `selected` already.
    if (!followSelection_ && programmaticSelect_) return false;
    if (index >= 0 && index < static_cast<int>(filtered_.size())) {
      selected_ = index;
      selectedAddress_ = filtered_[index]->Address();
    }
    return true;
  });
  if (!taken) return;
  // Both the old and the new row repaint on the next frame.
  ui::RequestRedraw();
  host_->SelectionChanged();
}

// Brings the list in line with a finished filter pass. reselect is the selected server's new row
// or -1, and prevAddress is the address selected before the pass.
void Tab::afterFilter(uint64_t seq, int reselect, bool scanning, bool follow, const std::string& prevAddress) {
  if (!list_) return;
  ui::RequestRedraw();
  // A newer pass, a sort or a clear has raised the number since, so this row index may point at
  // another server.
  if (filterSeq_.load() != seq) return;
  if (reselect >= 0) {
    // While a scan keeps reordering rows, the list follows the selected server only now and then,
    // and quietly, so the host is not told again and again about the same server.
    if (scanning && !follow) {
      if (followThrottled()) selectQuietly(reselect);
      return;
    }
    list_->Select(reselect);
    return;
  }
  // The selected server has left the visible rows, so the list's mark must go too, or it would
  // rest on whichever server took that row.
  if (!prevAddress.empty()) unselectList();
}

void Tab::afterSort(int reselect) {
  if (list_) {
    ui::RequestRedraw();
    // When there is no row to select again, the current selection is looked at once more, because
    // one may have been made between the sort and this task.
    if (reselect >= 0) selectQuietly(reselect);
    else if (selectedIndex() < 0) unselectList();
  }
  updateHeaderArrows();
}

// Answers true at most once per refresh interval and notes the time when it does, so ask only when
// the selection will really be moved.
bool Tab::followThrottled() {
  auto interval = rlock([&] { return refreshEvery_; });
  // No ticker has set an interval yet, so the configured default is used.
  if (interval.count() <= 0) interval = std::chrono::milliseconds(config::ScanRefreshRange.Default);
  ui::TimePoint now = ui::Now();
  // The margin forgives a tick that comes slightly early: at an interval of 1000 ms, 950 ms are
  // enough. Without it such a tick would be skipped and the list would wait for the next one.
  if (now - lastFollowUpdate_ < interval - kFollowMargin) return false;
  lastFollowUpdate_ = now;
  return true;
}

// Marks selections made inside the action as the table's own, which onSelected then ignores unless
// following is on. The guard clears the flag even if the action throws. Calls must not be nested,
// since the inner one would clear the flag for the outer.
void Tab::quietly(const std::function<void()>& action) {
  programmaticSelect_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{programmaticSelect_};
  action();
}

// The stored index must already be right, as it is after resortLocked, because onSelected will
// normally not store it.
void Tab::selectQuietly(int index) {
  if (!list_ || index < 0) return;
  quietly([&] { list_->Select(index); });
}

void Tab::unselectList() {
  if (!list_) return;
  quietly([&] { list_->Unselect(); });
  ui::RequestRedraw();
}

// Focus leaves any input first. The selection is not marked as the table's own, so onSelected
// stores it and tells the host.
void Tab::selectByUser(int index) {
  if (!list_ || index < 0) return;
  if (ui::Canvas* c = host_->Window()) c->Unfocus();
  list_->Select(index);
}

void Tab::MoveSelection(bool up) {
  // Count and selection are read under one lock, so they describe the same set of rows.
  auto [n, sel] = rlock([&] { return std::make_pair(static_cast<int>(filtered_.size()), selected_); });
  if (n == 0 || !list_) return;
  int target;
  // Without a valid selection, down starts at the first row and up at the last. Otherwise the move
  // wraps around: with 24 rows, down from 23 gives 0, and up from 0 gives (0 + 23) % 24 = 23.
  // Adding n keeps the value from going negative.
  if (sel < 0 || sel >= n) target = up ? n - 1 : 0;
  else target = up ? (sel + n - 1) % n : (sel + 1) % n;
  // Selecting through the list also scrolls it there.
  list_->Select(target);
  clearHover();
}

// Works from any thread: the stored selection is gone on return, while the list's mark is removed
// by a task a little later.
void Tab::ClearSelection() {
  lock([&] {
    selected_ = -1;
    selectedAddress_.clear();
  });
  post([](Tab& t) { t.unselectList(); });
  host_->SelectionChanged();
}

// The variant for the UI thread: the list is cleared directly, so both are in step when it
// returns.
void Tab::ClearSelectionOnMain() {
  lock([&] {
    selected_ = -1;
    selectedAddress_.clear();
  });
  unselectList();
  host_->SelectionChanged();
}

void Tab::ScrollToTop() {
  post([](Tab& t) {
    if (!t.list_) return;
    t.list_->ScrollToTop();
    t.clearHover();
    ui::RequestRedraw();
  });
}

// Affects only the page shown now. The filter pass comes first, so clearing and scrolling apply to
// the new rows.
void Tab::ResetView() {
  if (!isCurrent()) return;
  ApplyFilters();
  ClearSelection();
  ScrollToTop();
}

void Tab::launchRow(int index) {
  // The record is held by pointer across the launch, because the index may belong to another
  // server afterwards.
  ServerPtr rec = serverAt(index);
  if (!rec) return;
  host_->Launch(rec);
  if (!list_) return;
  // The launch may reorder the rows (the history page); the server stays
  // selected.
  int i = indexOf(Snapshot(rec).Address());
  // A server that no longer passes the filters has no row, and the list's selection is left as it
  // is.
  if (i >= 0) list_->Select(i);
}

void Tab::onWheel(const ui::ScrollEvent&) {
  // The list scrolls itself; a row that moved away from under a resting
  // pointer must not keep the hover colour.
  if (list_) clearHover();
}

void Tab::clearHover() {
  for (const auto& r : rows_)
    if (r->click->Hovered()) r->click->ClearHover();
}

bool Tab::CloseFilters() {
  if (!bar_) return false;
  return bar_->closeDropdown();
}

void Tab::closeMenu() {
  menu_.reset();
  menuOpening_ = false;
  ui::RequestRedraw();
}

// Only prepares the menu; drawMenu opens it when the next frame is drawn. The clicked row is
// selected first, so the menu and the selection refer to the same server.
void Tab::showRowMenu(int index, const ui::PointerEvent& e) {
  if (!list_) return;
  selectByUser(index);
  ServerPtr rec = serverAt(index);
  if (!rec) return;
  // The entries are decided from this copy, so a server that fills up while the menu is open keeps
  // its connect entry enabled.
  model::GameServer snap = Snapshot(rec);
  std::shared_ptr<Host> host = host_;
  std::weak_ptr<Tab> weak = weak_from_this();
  auto m = std::make_unique<rowMenu>();
  m->pos = e.pos;
  m->server = rec;
  auto add = [&](std::string key, ui::Icon icon, bool disabled, std::function<void()> fn) {
    m->items.push_back(menuItem{key, i18n::L(key), std::move(icon), disabled, ui::Action(std::move(fn))});
  };
  // The actions capture the host and the record by value, so they do not depend on the table or on
  // the row's index when they run.
  add("btn_connect", menuIcon("login"), snap.IsFull(), [host, rec] { host->Launch(rec); });
  add("btn_players", menuIcon("account"), false, [host, rec] { host->ShowPlayers(rec); });
  // The menu belongs to the table, so a strong pointer to the table in its action would keep both
  // alive in a circle.
  add("btn_refresh_server", menuIcon("viewRefresh"), false, [weak, rec] {
    if (auto t = weak.lock()) t->RefreshServer(rec);
  });
  add("btn_copy_to_clipboard", menuIcon("contentCopy"), false, [host, rec] { host->CopyAddress(rec); });
  if (spec_.CanAddFavorite) {
    std::string addr = snap.Address();
    add("btn_add_favorite", ui::IconFavorite, false, [host, addr] { host->AddFavorite(addr); });
  }
  if (spec_.Remove) {
    auto remove = spec_.Remove;
    add("btn_remove", menuIcon("delete"), false, [remove, rec] { remove(rec); });
  }
  menu_ = std::move(m);
  menuOpening_ = true;
  ui::RequestRedraw();
}

void Tab::drawMenu() {
  if (!menu_) return;
  // Several tables can use the same popup name; the table's address keeps their ImGui ids apart.
  ImGui::PushID(this);
  // Opening happens once per menu. Repeating it each frame would bring the popup back after the
  // user had closed it.
  if (menuOpening_) {
    ImGui::SetNextWindowPos(menu_->pos);
    ImGui::OpenPopup("##rowmenu");
    menuOpening_ = false;
  }
  if (ImGui::BeginPopup("##rowmenu")) {
    float icon = ImGui::GetFontSize();
    float gap = ui::ThemeSize("padding") * 2;
    std::function<void()> chosen;
    // The indent leaves room for the icons, which are drawn to the left of each label.
    ImGui::Indent(icon + gap);
    for (size_t i = 0; i < menu_->items.size(); ++i) {
      menuItem& it = menu_->items[i];
      ImGui::PushID(static_cast<int>(i));
      ImVec2 p = ImGui::GetCursorScreenPos();
      // The choice is only noted here, as a copy of the action. Running it inside the loop could
      // replace the menu whose items are being walked.
      if (ImGui::MenuItem(it.label.c_str(), nullptr, false, !it.disabled)) chosen = it.action;
      it.min = ImGui::GetItemRectMin();
      it.max = ImGui::GetItemRectMax();
      ImU32 col = ui::ToU32(ui::ThemeColor(it.disabled ? "disabled" : "foreground"));
      // Centres the icon in the row: a row 24 high with an icon of 16 puts it 4 below the top.
      float y = p.y + (it.max.y - it.min.y - icon) / 2;
      ui::DrawIcon(it.icon, ImGui::GetWindowDrawList(), ImVec2(p.x - icon - gap / 2, y), icon, col);
      ImGui::PopID();
    }
    ImGui::Unindent(icon + gap);
    ImGui::EndPopup();
    if (chosen) {
      // The menu is dropped before the action runs, so an action that opens another menu does not
      // have it thrown away afterwards.
      menu_.reset();
      chosen();
    }
  } else {
    // ImGui has closed the popup, for example after a click outside it, so the table forgets its
    // menu and shownMenu() gives null.
    menu_.reset();
  }
  ImGui::PopID();
}

}  // namespace tab
