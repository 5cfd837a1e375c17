// The players dialog's state and behaviour: queries, the ticker, the full
// server rule, sorting, selection and the key actions.
#include "internal/app/players/players.h"

#include <algorithm>

#include "internal/a2s/addr.h"
#include "internal/app/players/window.h"
#include "internal/app/tab/columns.h"
#include "internal/app/tab/row.h"
#include "internal/app/ui/icons.h"
#include "internal/app/ui/run.h"
#include "internal/app/ui/theme.h"
#include "internal/i18n/i18n.h"
#include "internal/utils/guard.h"
#include "internal/utils/text.h"

namespace players {

using i18n::L;

// Runs the players dialog from opening to closing. open builds the widgets and the window inside a
// slot of the dialog manager, then starts the first query and the ticker if they are wanted. load
// queries on a task of its own and posts the answer to the UI thread, where applyResult updates
// the server copy, the fields and the rows. Each such update passes through syncFull, which may
// connect on its own. close raises the stop signal that ends both tasks, and later callbacks check
// closed before touching anything.
const std::vector<column>& columns() {
  static const auto* cols = new std::vector<column>{
      {"name", "table_col_name", 300, ui::Align::Leading,
       [](const model::PlayerInfo& a, const model::PlayerInfo& b) {
         return tab::lowerText(a.Name) < tab::lowerText(b.Name);
       },
       false},
      {"score", "table_col_score", 100, ui::Align::Center,
       [](const model::PlayerInfo& a, const model::PlayerInfo& b) { return a.Score < b.Score; }, true},
      {"time", "table_col_time", 140, ui::Align::Center,
       [](const model::PlayerInfo& a, const model::PlayerInfo& b) { return a.Time < b.Time; }, true},
  };
  return *cols;
}

// The result points into the table made once by columns(), which is never freed, so it stays valid
// until the process ends. Null for an unknown key.
const column* findColumn(const std::string& key) {
  for (const column& c : columns())
    if (c.key == key) return &c;
  return nullptr;
}

view::view(Deps deps, const model::GameServer& server) : d(std::move(deps)), srv(server), stop(utils::NewStop()) {
  // A remembered sort counts only if its column exists; otherwise the list starts in the server's
  // order.
  if (const column* c = findColumn(d.Sort.Column)) {
    sortCol = c->key;
    sortRev = d.Sort.Desc;
  }
}

view::~view() { stop->Raise(); }

std::shared_ptr<view> open(Deps deps, const model::GameServer& server) {
  auto v = std::make_shared<view>(std::move(deps), server);
  ui::Dialogs* dialogs = v->d.Dialogs;
  // Without a dialog manager the view is returned unbuilt: no widgets, no window, no query.
  if (!dialogs) return v;
  dialogs->Run([v, dialogs](ui::EndFunc end) {
    // A refusal must still call end, or the manager's slot would stay taken.
    if (v->d.Opening && !v->d.Opening()) {
      end();
      return;
    }
    v->end = std::move(end);
    v->build();
    auto w = std::make_shared<window>(v, dialogs->Window());
    // Kept as a weak reference, so the view does not hold its own window alive.
    v->dlg = w;
    std::weak_ptr<view> weak = v;
    dialogs->Track([weak] {
      if (auto x = weak.lock()) x->close();
    });
    v->armKeys();
    w->Show();
    if (v->d.AutoLoad) v->load(false);
    if (v->d.Interval.count() > 0) {
      // Set before the ticker starts, because its task reads the value without a lock.
      v->openCount = dialogs->Depth();
      v->startTicker();
    }
  });
  return v;
}

void Show(Deps deps, const model::GameServer& server) { (void)open(std::move(deps), server); }

void view::build() {
  auto copy = [this](const std::string& t) {
    if (d.Copy) d.Copy(t);
  };
  address = ui::NewCopyField([this](const std::string& t) {
    if (d.CopyAddress) d.CopyAddress(srv.ShortTitle(), t);
  });
  mapName = ui::NewCopyField(copy);
  game = ui::NewCopyField(copy);
  count = ui::NewCopyField(copy);
  ping = ui::NewCopyField(copy);
  password = ui::NewCopyField(copy);
  // passShow exists only when there is both a password and a way to connect with it; connect later
  // relies on this.
  if (!d.Password.empty() && d.ConnectPassword) {
    passShow = ui::NewPasswordCopyField(copy);
    passShow->SetText(d.Password);
  }
  showServer();

  loader = std::make_shared<busyBar>();
  autoJoin = ui::NewCheck(L("chk_auto_connect"));
  // Creates cols, which every playerRow needs in its constructor, so it must come before the first
  // rows.
  header();

  refreshBtn = ui::NewButtonWithIcon(L("btn_refresh"), ui::ThemeIcon("viewRefresh"), [this] { refresh(); });
  connectBtn = ui::NewButtonWithIcon(L("btn_connect"), tab::menuIcon("login"), [this] { connect(); });
  connectBtn->importance = ui::Importance::Success;
  // The call made inside showServer above returned early, as connectBtn did not exist yet; this
  // one sets the first state of the button and the check box.
  syncFull();
  cancelBtn = ui::NewButtonWithIcon(L("btn_cancel"), ui::ThemeIcon("cancel"), [this] { close(); });
  if (d.AddFavorite) {
    favBtn = ui::NewButtonWithIcon(L("btn_add_favorite"), ui::IconFavorite, [this] { addFavorite(); });
    favShown = true;
  }
}

void view::showServer() {
  address->SetText(srv.Address());
  mapName->SetText(utils::OrDash(utils::CleanText(srv.MapName)));
  game->SetText(utils::OrDash(utils::CleanText(srv.GameName)));
  // Without an answer the player count and ping mean nothing, so both show the "no" symbol instead
  // of old numbers.
  if (srv.Queried && srv.Alive) {
    count->SetText(srv.PlayersString());
    ping->SetText(std::to_string(srv.Ping));
  } else {
    count->SetText(L("symbol_no"));
    ping->SetText(L("symbol_no"));
  }
  password->SetText(srv.HasPassword ? L("symbol_yes") : L("symbol_no"));
  syncFull();
}

// Keeps the connect button and the auto-connect box opposite: a full server enables only the box,
// any other only the button. Example: at 32 of 32 the user ticks the box; when a later answer says
// 31 of 32, the box is cleared and connect runs, which closes the dialog.
void view::syncFull() {
  if (!connectBtn || !autoJoin) return;
  if (knownFull()) {
    connectBtn->Disable();
    autoJoin->Enable();
    return;
  }
  connectBtn->Enable();
  if (autoJoin->Checked()) {
    autoJoin->SetChecked(false);
    connect();
  } else {
    autoJoin->Disable();
  }
}

void view::load(bool quiet) {
  bool idle = false;
  // Only one query cycle runs at a time. A tick or refresh that arrives during a slow one is
  // dropped, not queued.
  if (!loading.compare_exchange_strong(idle, true)) return;
  // A quiet load, used by the ticker, leaves the selection alone and shows no progress bar.
  if (!quiet) {
    selected.clear();
    for (auto& r : rows) r->paint();
    loaderShown = true;
  }
  if (refreshBtn) refreshBtn->Disable();

  auto self = shared_from_this();
  // Everything the task needs is copied here on the UI thread, since srv may change while the task
  // runs.
  const std::string host = srv.IP;
  const int64_t port = srv.Port;
  const int attempts = std::max(1, d.Retries);
  const utils::Stop st = stop;
  const a2s::ServerInfoQuerier q = d.Querier;
  const auto updated = d.Updated;
  bool started = utils::SafeGo([self, host, port, attempts, st, q, updated] {
    // Released on every way out, after the result is posted.
    struct Release {
      std::atomic<bool>& flag;
      ~Release() { flag.store(false); }
    } release{self->loading};
    std::optional<a2s::Info> info = q.QueryInfoWithRetries(host, port, attempts, st);
    if (utils::Stopped(st)) return;
    // The players are asked for even when the information query gave nothing.
    std::vector<model::PlayerInfo> list = q.GetPlayers(host, port);
    // Runs on the query task, not the UI thread, and the pointer is valid only during the call.
    if (updated) utils::Safe([&] { updated(info ? &*info : nullptr); });
    ui::RunOnMain([self, info, list = std::move(list)]() mutable { self->applyResult(info, std::move(list)); });
  });
  // No task means no Release, so the flag, progress bar and button are put back by hand.
  if (!started) {
    loading.store(false);
    loaderShown = false;
    if (refreshBtn) refreshBtn->Enable();
  }
}

void view::applyResult(const std::optional<a2s::Info>& info, std::vector<model::PlayerInfo> list) {
  // The answer may arrive after the dialog was closed.
  if (closed) return;
  srv.Queried = true;
  srv.Alive = info.has_value();
  // A failed query keeps the last known name, map and numbers in srv; only Alive turns false.
  if (info) {
    srv.Name = info->Name;
    srv.MapName = info->MapName;
    srv.GameName = info->Game;
    srv.Players = info->Players;
    srv.MaxPlayers = info->MaxPlayers;
    srv.Ping = info->Ping;
    srv.HasPassword = info->HasPassword;
  }
  showServer();
  setPlayers(std::move(list));
  loaderShown = false;
  if (refreshBtn) refreshBtn->Enable();
  ui::RequestRedraw();
}

void view::startTicker() {
  // The task holds the view strongly, so the destructor cannot end it; the stop raised in close
  // does.
  auto self = shared_from_this();
  auto wait = d.WaitTick;
  // WaitFor is negated because WaitTick has the opposite meaning: true for a tick, false to stop.
  if (!wait) wait = [](const utils::Stop& s, std::chrono::milliseconds period) { return !s->WaitFor(period); };
  bool started = utils::SafeGo([self, wait] {
    struct Done {
      view& v;
      ~Done() { v.tickerDone->Raise(); }
    } done{*self};
    while (wait(self->stop, self->d.Interval)) {
      if (utils::Stopped(self->stop)) break;
      // Another dialog lies above this one.
      if (self->d.Dialogs->Depth() != self->openCount) continue;
      const bool active = self->d.AppActive ? self->d.AppActive() : true;
      ui::RunOnMain([self, active] {
        if (self->closed) return;
        // A ticked auto-connect box queries even while the application is inactive; plain
        // auto-update needs it to be active.
        if (self->autoJoin->Checked() || (self->d.AutoUpdate && active)) self->load(true);
      });
    }
  });
  // Raised here too, so that waiting for the ticker's end does not hang when it never started.
  if (!started) tickerDone->Raise();
}

void view::connect() {
  if (knownFull()) return;
  const model::GameServer copy = srv;
  const bool withPassword = passShow && d.ConnectPassword;
  close();
  if (withPassword) d.ConnectPassword(copy, d.Password);
  else if (d.Connect) d.Connect(copy);
}

void view::addFavorite() {
  if (!d.AddFavorite || favAdded) return;
  favAdded = true;
  d.AddFavorite();
  favShown = false;
  ui::RequestRedraw();
}

void view::close() {
  if (closed) return;
  // Set before the overlay is removed and end is called, so that a close triggered by either
  // returns at once.
  closed = true;
  stop->Raise();
  if (auto w = dlg.lock(); w && ui::Canvas::Alive(w->Canvas())) w->Canvas()->RemoveOverlay(w.get());
  if (end) end();
}

// The handlers hold the view weakly, so armed keys do not keep a closed dialog alive. Confirm and
// Cancel arm the keys again when they leave the dialog open.
ui::DialogKeys view::keys() {
  std::weak_ptr<view> weak = weak_from_this();
  ui::DialogKeys k;
  k.Confirm = [weak] {
    auto v = weak.lock();
    if (!v || v->closed) return;
    // Enter on a full server does nothing, and the keys stay armed.
    if (v->knownFull()) {
      v->armKeys();
      return;
    }
    v->connect();
  };
  k.Cancel = [weak] {
    auto v = weak.lock();
    if (!v || v->closed) return;
    // With a player selected, the first Cancel only clears the selection; the next one closes the
    // dialog.
    if (!v->selected.empty()) {
      v->selected.clear();
      for (auto& r : v->rows) r->paint();
      v->armKeys();
      return;
    }
    v->close();
  };
  k.Refresh = [weak] {
    if (auto v = weak.lock(); v && !v->closed) v->refresh();
  };
  k.Copy = [weak] {
    if (auto v = weak.lock(); v && !v->closed) v->address->Copy();
  };
  k.Paste = [weak] {
    if (auto v = weak.lock(); v && !v->closed) v->addFavorite();
  };
  return k;
}

void view::armKeys() {
  if (d.Dialogs) d.Dialogs->AllKeys(keys());
}

void view::header() {
  std::vector<std::string> keys;
  std::vector<float> defaults;
  for (const column& c : columns()) {
    keys.push_back(c.key);
    defaults.push_back(c.width);
  }
  std::map<std::string, float> stored(d.Widths.begin(), d.Widths.end());
  cols = std::make_shared<ui::ColumnSet>(keys, defaults, stored, 120);
  cols->OnResized = [this](const std::map<std::string, float>* m) {
    if (!d.SaveWidths) return;
    if (!m) {
      d.SaveWidths(nullptr);
      return;
    }
    config::WidthMap w(m->begin(), m->end());
    d.SaveWidths(&w);
  };
  headerBar = ui::NewHeaderBar(cols->Header(
      [this](const std::string& key) {
        // Not checked for null: it relies on the column set asking only for keys it was given,
        // which come from columns().
        const column* c = findColumn(key);
        return ui::NewHeaderCell(
            L(c->label), c->align, [this, key] { sortBy(key); }, [this](const ui::PointerEvent&) { resetSort(); });
      },
      32));
  updateHeaders();
}

void view::updateHeaders() {
  if (!cols) return;
  for (const column& c : columns())
    if (auto cell = cols->Cell(c.key)) cell->SetSort(c.key == sortCol ? (sortRev ? 2 : 1) : 0);
  ui::RequestRedraw();
}

// A new column starts in its own first direction, and the same column flips. Tapping score twice
// sorts descending, then ascending.
void view::sortBy(const std::string& key) {
  const column* c = findColumn(key);
  if (!c) return;
  if (key == sortCol) {
    sortRev = !sortRev;
  } else {
    sortCol = key;
    sortRev = c->desc;
  }
  if (d.SaveSort) d.SaveSort(sortCol, sortRev);
  updateHeaders();
  sortPlayers();
  if (listShown) fillRows();
}

void view::resetSort() {
  sortCol.clear();
  sortRev = false;
  if (d.SaveSort) d.SaveSort("", false);
  updateHeaders();
  // sortPlayers does nothing without a sort column, so the unsorted copy is what brings the
  // server's order back.
  players = raw;
  if (listShown) fillRows();
}

void view::sortPlayers() {
  const column* c = findColumn(sortCol);
  if (!c) return;
  // Swapped arguments, not a reversed list: equal players keep the
  // server's order in both directions.
  const bool rev = sortRev;
  std::stable_sort(players.begin(), players.end(), [c, rev](const model::PlayerInfo& a, const model::PlayerInfo& b) {
    // Example: A 5, B 5, C 9 gives C, A, B in descending order, while reversing the ascending list
    // would give C, B, A. Swapping also keeps the comparison strict, as the sort requires.
    return rev ? c->less(b, a) : c->less(a, b);
  });
}

void view::setPlayers(std::vector<model::PlayerInfo> list) {
  raw = std::move(list);
  players = raw;
  sortPlayers();
  listShown = !players.empty();
  // "No players" is an answer: it stands only once a load has ended empty.
  emptyShown = !listShown;
  if (listShown) fillRows();
}

// Rows are reused and never removed. After 10 players and then 6, rows 6 to 9 keep their old ids,
// which paint rejects as out of range.
void view::fillRows() {
  while (rows.size() < players.size()) rows.push_back(newRow());
  for (size_t i = 0; i < players.size(); ++i) {
    // Must precede set, whose paint uses the id to decide whether the row is selected.
    rows[i]->id = static_cast<int>(i);
    rows[i]->set(players[i].Name, players[i].Score, players[i].Time);
  }
  ui::RequestRedraw();
}

std::shared_ptr<playerRow> view::newRow() { return std::make_shared<playerRow>(*this); }

void view::selectRow(int index) {
  if (index < 0 || index >= static_cast<int>(players.size())) return;
  // The selection is a name, not an index, so it follows the player through sorting and reloading;
  // players who share a name are highlighted together.
  selected = players[index].Name;
  for (auto& r : rows) r->paint();
  ui::RequestRedraw();
}

void view::onWheel(const ui::ScrollEvent& e) {
  if (!listShown) return;
  // Steps add up until the list applies them, so several wheel events between two frames are not
  // lost.
  pendingScroll += e.dy;
  for (auto& r : rows)
    if (r->click->Hovered()) {
      r->click->ClearHover();
      r->paint();
    }
  ui::RequestRedraw();
}

playerRow::playerRow(view& owner) : v(owner) {
  nameCell = ui::NewCell(ui::Align::Leading);
  scoreCell = ui::NewCell(ui::Align::Center);
  timeCell = ui::NewCell(ui::Align::Center);
  content = v.cols->Row({nameCell, scoreCell, timeCell}, 30);
  click = ui::NewClickableRow(content);
  // Reads id at the time of the tap, so a reused row selects the player it shows now.
  click->OnTap = [this] { v.selectRow(id); };
  click->OnHoverChanged = [this](bool) { paint(); };
}

void playerRow::set(const std::string& name, int score, float time) {
  nameCell->SetText(name);
  scoreCell->SetText(std::to_string(score));
  timeCell->SetText(model::FormatPlayTime(time));
  paint();
}

void playerRow::paint() {
  const bool mine =
      id >= 0 && id < static_cast<int>(v.players.size()) && !v.selected.empty() && v.players[id].Name == v.selected;
  bg = tab::rowFillColor(mine, click->Hovered(), "");
}

ImVec2 playerRow::MinSize() { return click->MinSize(); }

void playerRow::Draw(ImVec2 pos, ImVec2 size) {
  lastPos = pos;
  lastSize = size;
  tab::drawFilledRow(*click, bg, pos, size);
}

}  // namespace players
