// The players dialog: one server in detail with the players on it, sortable
// by name, score and time; it queries the server itself (on opening, on
// Refresh and on its ticker), connects (also as soon as a full server has a
// free slot), copies values and adds the server to the favourites.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "internal/a2s/info.h"
#include "internal/a2s/querier.h"
#include "internal/app/ui/buttons.h"
#include "internal/app/ui/cell.h"
#include "internal/app/ui/columns.h"
#include "internal/app/ui/copyfield.h"
#include "internal/app/ui/dialogs.h"
#include "internal/app/ui/rows.h"
#include "internal/app/ui/theme.h"
#include "internal/config/config.h"
#include "internal/model/model.h"
#include "internal/utils/stop.h"

namespace players {

// What the application hands the dialog; it knows the application through
// nothing else.
struct Deps {
  ui::Dialogs* Dialogs = nullptr;                         // owner: open count and key routing
  a2s::ServerInfoQuerier Querier;                         // for both queries
  std::function<bool()> Opening;                          // optional; false: the dialog is not shown
  std::function<void(const model::GameServer&)> Connect;  // connect without a given password
  std::string Password;                                   // came with the request; may be empty
  std::function<void(const model::GameServer&, const std::string&)> ConnectPassword;  // optional
  std::function<void(const std::string&)> Copy;                                       // a field's text to the clipboard
  std::function<void(const std::string& title, const std::string& address)> CopyAddress;
  std::function<void(const a2s::Info*)> Updated;            // optional; every information result (null: none)
  std::function<void()> AddFavorite;                        // optional; no such button without it
  int Retries = 3;                                          // information attempts; below 1 counts as 1
  bool AutoLoad = false;                                    // query once on opening
  bool AutoUpdate = false;                                  // re-query on every tick while active
  std::chrono::milliseconds Interval{0};                    // tick period; 0 or less: no ticker
  std::function<bool()> AppActive;                          // optional; absent counts as true
  config::WidthMap Widths;                                  // remembered column widths
  std::function<void(const config::WidthMap*)> SaveWidths;  // after a resize; null after a reset
  config::SortState Sort;                                   // remembered sort
  std::function<void(const std::string& column, bool desc)> SaveSort;  // optional
  // Waits one tick period; false once stop is raised. Absent: waits on the
  // stop signal for Interval. Tests give a clock of their own.
  std::function<bool(const utils::Stop& stop, std::chrono::milliseconds period)> WaitTick;
};

// One column of the players table.
struct column {
  std::string key;    // "name", "score", "time"
  std::string label;  // translation key
  float width;        // default width
  ui::Align align;
  std::function<bool(const model::PlayerInfo&, const model::PlayerInfo&)> less;
  bool desc;  // the first direction is descending
};
const std::vector<column>& columns();
const column* findColumn(const std::string& key);

class view;
class playerRow;
class window;

// Opens the dialog for the server and returns at once.
void Show(Deps deps, const model::GameServer& server);
// Show, keeping a handle on the dialog's state (tests).
std::shared_ptr<view> open(Deps deps, const model::GameServer& server);

// The state of one open dialog. Everything runs on the UI thread except the
// query task inside load and the ticker task.
class view : public std::enable_shared_from_this<view> {
 public:
  view(Deps deps, const model::GameServer& server);
  ~view();

  // A server known to be full: answered, with a maximum the players reach.
  bool knownFull() const { return srv.IsFull(); }

  void build();
  void showServer();
  void syncFull();
  void load(bool quiet);
  void refresh() { load(false); }
  void connect();
  void addFavorite();
  void header();
  void updateHeaders();
  void sortBy(const std::string& key);
  void resetSort();
  void sortPlayers();
  void setPlayers(std::vector<model::PlayerInfo> list);
  void fillRows();
  std::shared_ptr<playerRow> newRow();
  void selectRow(int index);
  void onWheel(const ui::ScrollEvent& e);
  // Closes the dialog however it was asked to.
  void close();
  void armKeys();
  ui::DialogKeys keys();

  // Fields, in the order the dialog uses them.
  Deps d;
  model::GameServer srv;      // the copy shown and updated
  std::weak_ptr<window> dlg;  // the dialog, while open
  ui::EndFunc end;            // the manager's end of this slot
  bool favShown = false;      // the favourite button is in the row
  bool favAdded = false;
  std::shared_ptr<ui::CopyField> address, mapName, game, count, ping, password, passShow;
  std::shared_ptr<ui::Widget> loader;  // the endless progress bar
  bool loaderShown = false;
  std::shared_ptr<ui::Button> refreshBtn, connectBtn, cancelBtn, favBtn;
  std::shared_ptr<ui::Check> autoJoin;
  std::shared_ptr<ui::ColumnSet> cols;
  ui::WidgetPtr headerBar;
  std::vector<std::shared_ptr<playerRow>> rows;  // reused; never shrinks
  std::string selected;                          // name of the selected player; empty for none
  std::vector<model::PlayerInfo> players;        // shown order
  std::vector<model::PlayerInfo> raw;            // the server's order
  bool listShown = false;                        // the scrolled list stands in the body
  bool emptyShown = false;                       // a load ended with no players: the body says so
  std::string sortCol;
  bool sortRev = false;  // descending
  // Held while a query cycle runs: taken on the UI thread, released by the
  // query task, so a flag rather than a mutex.
  std::atomic<bool> loading{false};
  bool closed = false;
  utils::Stop stop;                           // raised when the dialog closes
  int openCount = 0;                          // the manager's count when the ticker started
  utils::Stop tickerDone = utils::NewStop();  // raised when the ticker task has ended
  float pendingScroll = 0;                    // wheel steps not yet applied to the list

  void startTicker();

 private:
  void applyResult(const std::optional<a2s::Info>& info, std::vector<model::PlayerInfo> list);
};

// One row of the players table: three cells over a background.
class playerRow : public ui::Widget {
 public:
  explicit playerRow(view& v);
  void set(const std::string& name, int score, float time);
  // The background of the row: selected, hovered or none.
  void paint();

  view& v;
  int id = -1;  // index into players; -1 before first use
  ui::WidgetPtr content;
  ui::Rgba bg{};
  std::shared_ptr<ui::ClickableRow> click;
  std::shared_ptr<ui::Cell> nameCell, scoreCell, timeCell;
  ImVec2 lastPos{}, lastSize{};

  ImVec2 MinSize() override;
  void Draw(ImVec2 pos, ImVec2 size) override;
};

}  // namespace players
