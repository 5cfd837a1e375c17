// Server requests: connecting, launching with the password question, and
// copying addresses.
#include <imgui.h>

#include "internal/a2s/addr.h"
#include "internal/app/app.h"
#include "internal/app/favorites/favorites.h"
#include "internal/app/layout.h"
#include "internal/app/players/players.h"
#include "internal/app/ui/canvas.h"
#include "internal/app/ui/run.h"
#include "internal/app/ui/sizes.h"
#include "internal/link/link.h"
#include "internal/utils/guard.h"
#include "internal/utils/text.h"

namespace app {
namespace {

// The query result in a private copy, as a query worker writes a record.
void applyInfo(model::GameServer& s, const a2s::Info& info) {
  // HasPassword and the player counts copied here decide the next steps: connectNow turns away a
  // full server, and launchWithPassword asks for a password. The address and port stay as they
  // were parsed.
  s.Queried = true;
  s.Alive = true;
  s.Name = info.Name;
  s.MapName = info.MapName;
  s.GameName = info.Game;
  s.Players = info.Players;
  s.MaxPlayers = info.MaxPlayers;
  s.Ping = info.Ping;
  s.HasPassword = info.HasPassword;
}

}  // namespace

// Picks one key action of the open dialog through a pointer to member. The result is empty when no
// dialog is open, when there are no keys or when that action is unset; copySelected and
// pasteToFavorites then go on to the page.
std::function<void()> BrowserApp::dialogKey(std::function<void()> ui::DialogKeys::*action) const {
  if (!dialogs_->IsOpen()) return nullptr;
  auto k = Keys();
  if (!k) return nullptr;
  return (*k).*action;
}

// An address with direct connects at once, an address without it opens the players window, and no
// address with open starts the game without a server. With no address and open false nothing
// happens, even when direct is set.
void BrowserApp::handleRequest(const std::string& address, const std::string& password, bool direct, bool open) {
  if (!address.empty() && direct) {
    ++openSeq_;  // an open request still on its way is superseded
    dialogs_->CloseAll();
    utils::SafeGo([this, address, password] { connectNow(address, password); });
  } else if (!address.empty()) {
    openServer(address, password, nullptr);
  } else if (open) {
    launchWithPassword(std::nullopt, "");
  }
}

// Empty only when the address does not parse, and the error is then already on screen. A failed
// query still returns the record, just without the query's values, so callers carry on with a
// server that did not answer.
std::optional<model::GameServer> BrowserApp::queriedServer(const std::string& address) {
  auto [normalized, err] = favorites::ParseAddress(address);
  if (err) {
    dialogs_->ShowError(err);
    return std::nullopt;
  }
  model::GameServer s = a2s::NewServerFromAddr(normalized);
  if (auto [info, qerr] = querier_.QueryInfo(s.IP, s.Port); !qerr) applyInfo(s, info);
  return s;
}

void BrowserApp::connectNow(const std::string& address, const std::string& password) {
  std::optional<model::GameServer> found = queriedServer(address);
  if (!found) return;
  model::GameServer& s = *found;
  if (s.IsFull()) {
    FlashStatus(i18n::L("status_server_full"));
    return;
  }
  // A password given here skips the question. The record is moved out, so s must not be read after
  // this call.
  launchWithPassword(std::move(s), password);
}

void BrowserApp::openServer(const std::string& address, const std::string& password, std::function<void()> clear) {
  // The number is taken before the work is handed off, so requests rank by when they were made and
  // not by whose query ends first. If two requests get 5 and 6 and the query of 5 ends last, its
  // Opening finds 6 in openSeq_ and returns false.
  const uint64_t n = ++openSeq_;
  utils::SafeGo([this, n, address, password, clear = std::move(clear)] {
    std::optional<model::GameServer> found = queriedServer(address);
    if (!found) return;
    const model::GameServer& s = *found;
    players::Deps d = playersDeps(true, s);
    // KeepQuickAddress is read when the user connects, not when the window opens, so a change made
    // in between counts. The clearing itself runs on the main thread.
    auto clearStep = [this, clear] {
      if (clear && !Config().KeepQuickAddress) ui::RunOnMain(clear);
    };
    // The capture copies the old d.Connect before the assignment replaces it; calling d.Connect
    // from inside would not reach the original action.
    d.Connect = [connect = d.Connect, clearStep](const model::GameServer& g) {
      connect(g);
      clearStep();
    };
    if (!password.empty()) {
      d.Password = password;
      d.ConnectPassword = [this, clearStep](const model::GameServer& g, const std::string& pw) {
        launchWithPassword(g, pw);
        clearStep();
      };
    }
    d.Opening = [this, n] {
      if (openSeq_.load() != n) return false;  // a later request owns the screen
      dialogs_->CloseAllNow();
      return true;
    };
    players::Show(std::move(d), s);
  });
}

// Settings are copied once, so the deps keep the values of this moment, while the callbacks act on
// the live application.
players::Deps BrowserApp::playersDeps(bool mayAddFavorite, const model::GameServer& server) {
  const config::Config c = Config();
  const config::TabSettings tab = c.Tab(config::TabPlayers);
  players::Deps d;
  d.Retries = 3;
  d.Dialogs = dialogs_.get();
  d.Querier = querier_;
  // The empty password makes launchWithPassword ask when the server needs one.
  d.Connect = [this](const model::GameServer& g) { launchWithPassword(g, ""); };
  d.Copy = [this](const std::string& text) { copyText(text, ""); };
  d.CopyAddress = [this](const std::string& title, const std::string& address) {
    copyText(address, i18n::Sprintf("status_address_copied", title));
  };
  d.AutoLoad = tab.AutoLoad;
  d.AutoUpdate = tab.AutoUpdate;
  d.Interval = std::chrono::seconds(config::AutoUpdateIntervalRange.OrDefault(c.AutoUpdateIntervalSec));
  d.AppActive = [this] { return isAppActive_.load(); };
  d.Widths = c.Widths(config::TabPlayers);
  d.Sort = c.Sort(config::TabPlayers).value_or(config::SortState{});
  d.SaveWidths = [this](const config::WidthMap* w) { SaveWidths(std::string(config::TabPlayers), w); };
  d.SaveSort = [this](const std::string& column, bool desc) {
    SaveSort(std::string(config::TabPlayers), column, desc);
  };
  // AddFavorite stays unset when adding is not allowed, when there is no favorites page or when
  // the address is already a favorite. This is decided here once, not again later.
  favoritesPage* f = favorites();
  const std::string address = server.Address();
  if (mayAddFavorite && f && !f->IsFavorite(address))
    d.AddFavorite = [f, address] { utils::SafeGo([f, address] { f->AddQuiet(address); }); };
  return d;
}

void BrowserApp::ShowPlayers(const ServerPtr& server) {
  if (!server) return;
  pageTable& t = currentPage().Base();
  model::GameServer copy = t.Snapshot(server);
  players::Deps d = playersDeps(t.Spec().CanAddFavorite, copy);
  // The window works on a copy, so query results are written back to the table's own record here.
  // The table is the one current at opening, even if the user changes tabs later.
  d.Updated = [&t, server](const a2s::Info* info) { t.ApplyInfo(server, info); };
  players::Show(std::move(d), copy);
}

// Text that is not a link is passed on as an address and checked in queriedServer. A link that
// fails to parse ends here with its error, and clear is not run.
void BrowserApp::QuickConnect(const std::string& text, std::function<void()> clear) {
  std::string address = text, password;
  if (serverlink::Is(text)) {
    auto [server, err] = serverlink::Parse(text);
    if (err) {
      dialogs_->ShowError(err);
      return;
    }
    address = server.address;
    password = server.password;
  }
  openServer(address, password, std::move(clear));
}

void BrowserApp::Launch(const ServerPtr& server) {
  if (!server) {
    launchWithPassword(std::nullopt, "");
    return;
  }
  model::GameServer copy = currentPage().Base().Snapshot(server);
  // Fullness is judged by the values the table holds; unlike connectNow, no new query is made.
  if (copy.IsFull()) {
    FlashStatus(i18n::L("status_server_full"));
    return;
  }
  launchWithPassword(std::move(copy), "");
}

void BrowserApp::launchWithPassword(std::optional<model::GameServer> server, const std::string& password) {
  if (!server || !server->HasPassword || !password.empty()) {
    startLaunch(std::move(server), password);
    return;
  }
  const model::GameServer s = *server;
  // The typed text goes straight to startLaunch. Through launchWithPassword an empty answer would
  // bring the same question up again.
  askPassword(s.Title(), [this, s](const std::string& typed) { startLaunch(s, typed); });
}

void BrowserApp::askPassword(const std::string& title, std::function<void(const std::string&)> action) {
  dialogs_->Run([this, title, action = std::move(action)](ui::EndFunc end) {
    auto label = std::make_shared<ui::Label>(i18n::L("label_enter_password"), ui::Align::Center);
    auto entry = std::make_shared<ui::Entry>();
    entry->password = true;
    const ImVec2 size = ui::DialogSize(nullptr, 360, 90);
    auto box = std::make_shared<ui::MinSizeLayout>(
        size, std::vector<ui::WidgetPtr>{std::make_shared<Border>(label, nullptr, entry, ui::ThemeSize("padding"))});
    const std::string heading = ui::DialogTitle(i18n::Sprintf("title_server_password", title), 32 + size.x);
    // The callback holds the entry weakly so that it does not keep the widget alive; if the entry
    // is gone, the password counts as empty.
    std::weak_ptr<ui::Entry> weak = entry;
    dialogs_->ConfirmContent(end, heading, i18n::L("btn_connect"), i18n::L("btn_cancel"), entry, box,
                             [action, weak](bool confirmed) {
                               if (!confirmed) return;
                               auto e = weak.lock();
                               std::string typed = e ? e->Text() : std::string();
                               utils::SafeGo([action, typed] { action(typed); });
                             });
  });
}

void BrowserApp::startLaunch(std::optional<model::GameServer> server, const std::string& password) {
  const config::Config c = Config();
  std::optional<launcher::Target> target;
  if (server) {
    // A port from a file or a list that no socket could use is refused, not wrapped.
    if (server->Port < 1 || server->Port > 65535) {
      dialogs_->ShowError(i18n::KeyError("info_invalid_address"));
      return;
    }
    // The range check above makes the cast lossless: 65535 passes, 65536 never gets here. Without
    // a server the target stays empty.
    target = launcher::Target{server->IP, static_cast<int>(server->Port), server->ShortTitle(), password};
  }
  std::function<void()> onSuccess;
  if (server) {
    // The visit is a copy made now, and it enters the history only when the launcher calls
    // onSuccess.
    onSuccess = [this, visit = *server] {
      if (historyPage* h = history()) h->Add(visit);
    };
  }
  parts_.launch(launcher::Options{c.LaunchMode, c.SkyportMethod, c.GameExe, c.AddParams}, std::move(target),
                std::move(onSuccess));
}

void BrowserApp::CopyAddress(const ServerPtr& server) {
  if (!server) return;
  model::GameServer copy = currentPage().Base().Snapshot(server);
  copyText(copy.Address(), i18n::Sprintf("status_address_copied", copy.ShortTitle()));
}

void BrowserApp::copyText(const std::string& text, const std::string& status) {
  ui::RunOnMain([this, text] {
    // The clipboard calls use the current ImGui context, so the canvas's context is set for the
    // call and the previous one is put back for whoever was using it.
    ImGuiContext* prev = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(canvas_->Context());
    ImGui::SetClipboardText(text.c_str());
    ImGui::SetCurrentContext(prev);
  });
  if (!status.empty()) FlashStatus(status);
}

void BrowserApp::AddFavorite(const std::string& address) {
  utils::SafeGo([this, address] {
    if (favoritesPage* f = favorites()) f->AddAsk(address);
  });
}

void BrowserApp::launchSelected() {
  // The check matters because Launch with a null server starts the game without one.
  if (ServerPtr s = currentPage().Base().Selected()) Launch(s);
}

void BrowserApp::removeSelected() {
  pageTable& t = currentPage().Base();
  const pageSpec spec = t.Spec();
  // An unset Remove means that rows of this page cannot be removed.
  if (!spec.Remove) return;
  if (ServerPtr s = t.Selected()) spec.Remove(s);
}

void BrowserApp::copySelected() {
  // An open dialog's copy action comes first; the selected row is copied only without one and with
  // the main window in focus.
  if (auto copy = dialogKey(&ui::DialogKeys::Copy)) {
    copy();
    return;
  }
  if (!isMainWindowFocus()) return;
  if (ServerPtr s = currentPage().Base().Selected()) utils::SafeGo([this, s] { CopyAddress(s); });
}

void BrowserApp::pasteToFavorites() {
  if (auto paste = dialogKey(&ui::DialogKeys::Paste)) {
    paste();
    return;
  }
  if (!isMainWindowFocus() || CurrentTab() != config::TabFavorites) return;
  ImGuiContext* prev = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(canvas_->Context());
  const char* clip = ImGui::GetClipboardText();
  // The text is copied while the canvas's context is still current, since ImGui owns the returned
  // buffer; a null clipboard counts as empty.
  std::string text(utils::TrimSpace(clip ? clip : ""));
  ImGui::SetCurrentContext(prev);
  if (!favorites::LooksLikeAddress(text)) return;
  if (favoritesPage* f = favorites()) f->PasteRaw(text);
}

std::pair<model::GameServer, bool> BrowserApp::findServer(std::string_view address) const {
  for (const std::string& name : PageNames()) {
    std::optional<model::GameServer> found = pageByName(name).Base().Lookup(address);
    // A record not yet queried does not end the search: if the first page lists the address
    // unqueried and the second has it queried, the second one's record is returned.
    if (found && found->Queried) return {std::move(*found), true};
  }
  return {model::GameServer{}, false};
}

// The pointer cast gives null when the page has another type, which is why callers test the
// result.
favoritesPage* BrowserApp::favorites() const { return dynamic_cast<favoritesPage*>(&pageByName(config::TabFavorites)); }

historyPage* BrowserApp::history() const { return dynamic_cast<historyPage*>(&pageByName(config::TabHistory)); }

}  // namespace app
