// The main window's content: the tab bar, the pages with their
// quick-connect fields, the status bar, and the page switching.
#include "internal/app/app.h"
#include "internal/app/icons.h"
#include "internal/app/internal.h"
#include "internal/app/layout.h"
#include "internal/app/ui/canvas.h"
#include "internal/app/ui/run.h"
#include "internal/app/ui/theme.h"
#include "internal/utils/guard.h"
#include "internal/utils/text.h"

namespace app {
namespace {

// The label is looked up once, when the button is made, so key is a translation key and not the
// text itself.
std::shared_ptr<ui::Button> button(const char* key, ui::Icon icon, ui::Importance importance,
                                   std::function<void()> action) {
  auto b = ui::NewButtonWithIcon(i18n::L(key), std::move(icon), ui::Action(std::move(action)));
  b->importance = importance;
  return b;
}

// Exact match against the page list; selectTab uses it to replace an unknown name before any
// lookup by name.
bool isPageName(const std::string& name) {
  for (const std::string& n : PageNames())
    if (n == name) return true;
  return false;
}

}  // namespace

// The order matters: the status label must exist before buildStatusBar puts it in the bar, the
// quick address must be set before buildQuickConnect copies it into each field, and the buttons
// must exist before updateTabButtons shows or hides them.
void BrowserApp::buildUI() {
  statusLabel_ = std::make_shared<ui::Label>(i18n::L("status_ready"));
  SetQuickAddress("");
  for (const std::string& name : PageNames()) {
    auto [entry, go] = buildQuickConnect();
    ui_.contentByTab[name] = pageByName(name).Base().Build(entry, go);
  }
  const std::string current = CurrentTab();
  auto stack = std::make_shared<Stack>();
  stack->Set(ui_.contentByTab[current]);
  ui_.contentArea = stack;
  ui_.shown = current;
  const float pad = ui::ThemeSize("padding");
  // C++ does not fix which of the two bar builders runs first; neither reads what the other sets.
  auto border = std::make_shared<Border>(buildTabBar(), buildStatusBar(), stack, pad);
  content_ = std::make_shared<ui::MinSizeLayout>(ImVec2(1000, 600), std::vector<ui::WidgetPtr>{border});
  // The canvas size is read at each draw, so the content follows a resize. With a padding of 4, a
  // 1000 by 600 canvas leaves 992 by 592; the clamp keeps a tiny window from giving a negative
  // size.
  canvas_->SetContent([content = content_, canvas = canvas_] {
    const float p = ui::ThemeSize("padding");
    const ImVec2 size = canvas->Size();
    content->Draw(ImVec2(p, p), ImVec2(std::max(0.f, size.x - 2 * p), std::max(0.f, size.y - 2 * p)));
  });
  updateTabButtons(current);
}

ui::WidgetPtr BrowserApp::buildTabBar() {
  std::vector<ui::WidgetPtr> cells;
  for (const std::string& name : PageNames()) {
    pageSpec spec = pageByName(name).Base().Spec();
    // The page name is captured as a copy, so each button keeps its own after the loop has ended.
    auto b = ui::NewButtonWithIcon(i18n::L(spec.LabelKey), spec.Icon, ui::Action([this, name] { selectTab(name); }));
    ui_.tabButtons[name] = b;
    cells.push_back(b);
  }
  return std::make_shared<Grid>(std::move(cells), ui::ThemeSize("padding"));
}

// Buttons whose visibility or state changes later are kept in ui_; launch and settings stay as
// they are and need no member. Connect, add, clear and stop start hidden until the update and sync
// methods show them.
ui::WidgetPtr BrowserApp::buildStatusBar() {
  ui_.connectBtn = button("btn_connect", IconLogin(), ui::Importance::Success, [this] { launchSelected(); });
  ui_.connectBtn->Hide();
  auto launch = button("btn_launch_game", IconPlay(), ui::Importance::Success, [this] { Launch(nullptr); });
  // The page is looked up at the click, not when the bar is built, so one button serves whichever
  // page is current; a page that is no adder ignores it.
  ui_.addBtn = button("btn_add", IconPlus(), ui::Importance::Medium, [this] {
    if (auto* a = dynamic_cast<adder*>(&currentPage())) a->ShowAddDialog();
  });
  ui_.addBtn->Hide();
  ui_.clearHistoryBtn = button("btn_clear", IconDelete(), ui::Importance::Warning, [this] {
    if (auto* c = dynamic_cast<clearer*>(&currentPage())) c->ClearConfirm();
  });
  ui_.clearHistoryBtn->Hide();
  ui_.refreshBtn = button("btn_refresh", IconRefresh(), ui::Importance::Medium, [this] { onRefreshClicked(); });
  ui_.stopBtn = button("btn_stop", IconStop(), ui::Importance::Warning, [this] { currentPage().Base().StopScan(); });
  ui_.stopBtn->Hide();
  auto settings = button("btn_settings", IconSettings(), ui::Importance::Medium, [this] { showSettings(); });
  const float pad = ui::ThemeSize("padding");
  auto buttons =
      std::make_shared<HBox>(std::vector<ui::WidgetPtr>{ui_.connectBtn, launch, ui_.addBtn, ui_.clearHistoryBtn,
                                                        ui_.refreshBtn, ui_.stopBtn, settings},
                             pad);
  return std::make_shared<HBox>(std::vector<ui::WidgetPtr>{statusLabel_, buttons}, pad, 0);
}

// Each call makes a separate field and button for one page, yet all fields mirror the one text in
// quickAddr_, so an address typed on one page is there on the others.
std::pair<std::shared_ptr<ui::Entry>, std::shared_ptr<ui::Button>> BrowserApp::buildQuickConnect() {
  auto entry = std::make_shared<ui::Entry>();
  entry->placeHolder = i18n::L("label_server_address");
  entry->SetText(*quickAddr_);
  // The callbacks below are stored in the entry itself; a shared pointer in them would form a
  // cycle and the entry would never be freed.
  std::weak_ptr<ui::Entry> weak = entry;
  // Shared by the Enter key and the button. Focus is dropped even when the trimmed text is empty
  // and nothing is connected.
  auto submit = ui::Action([this, weak] {
    Unfocus();
    auto e = weak.lock();
    if (!e) return;
    std::string text(utils::TrimSpace(e->Text()));
    if (text.empty()) return;
    QuickConnect(text, [this] { SetQuickAddress(""); });
  });
  entry->OnChanged = [this, weak](const std::string& text) {
    *quickAddr_ = text;
    // The field being typed in already holds the text and is left out.
    for (auto& other : quickEntries_)
      if (other != weak.lock()) other->SetText(text);
  };
  entry->OnSubmitted = [submit](const std::string&) { submit(); };
  quickEntries_.push_back(entry);
  auto go = ui::NewButtonWithIcon("", IconLogin(), submit);
  return {entry, go};
}

void BrowserApp::SetQuickAddress(std::string text) {
  *quickAddr_ = std::move(text);
  for (auto& e : quickEntries_) e->SetText(*quickAddr_);
}

// Add and clear appear according to the interfaces the page implements, not its name. The scan
// buttons follow currentPage() instead of the argument, so selectTab stores the new name before
// calling this.
void BrowserApp::updateTabButtons(const std::string& name) {
  for (auto& [n, b] : ui_.tabButtons) b->importance = n == name ? ui::Importance::High : ui::Importance::Medium;
  page& p = pageByName(name);
  showIf(ui_.addBtn.get(), dynamic_cast<adder*>(&p) != nullptr);
  showIf(ui_.clearHistoryBtn.get(), dynamic_cast<clearer*>(&p) != nullptr);
  ui::RequestRedraw();
  syncScanButtons();
}

// Does nothing until buildUI has made the content area. An unknown name falls back to the internet
// tab. Choosing the tab already shown runs all the steps again, including stopping its scan.
void BrowserApp::selectTab(const std::string& requested) {
  if (!ui_.contentArea) return;
  const std::string name = isPageName(requested) ? requested : std::string(config::TabInternet);
  const std::string previous = CurrentTab();
  {
    // The lock covers the assignment alone and is released before the page calls that follow.
    std::lock_guard lock(tabMu_);
    currentTab_ = name;
  }
  pageByName(previous).Base().StopScanQuiet();
  std::static_pointer_cast<Stack>(ui_.contentArea)->Set(ui_.contentByTab[name]);
  ui_.shown = name;
  ui::RequestRedraw();
  page& p = pageByName(name);
  pageTable& t = p.Base();
  t.ClearSelectionOnMain();
  updateTabButtons(name);

  const config::Config c = Config();
  // With AutoLoad on, the internet page refreshes only while it has no data, and other pages
  // refresh at every visit. Otherwise existing data is just filtered again, and an empty page
  // shows the ready status.
  if (c.Tab(name).AutoLoad && (name != config::TabInternet || !t.HasData())) {
    utils::SafeGo([&p] { p.Refresh(); });
  } else if (t.HasData()) {
    utils::SafeGo([&t] { t.ApplyFilters(); });
  } else {
    SetStatus(i18n::L("status_ready"));
  }
  syncConnectButton();
}

void BrowserApp::switchTab(int step, bool wrap) {
  const std::vector<std::string>& names = PageNames();
  const std::string current = CurrentTab();
  int at = -1;
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == current) at = static_cast<int>(i);
  if (at < 0) return;
  const int n = static_cast<int>(names.size());
  int next = at + step;
  if (next < 0 || next >= n) {
    if (!wrap) return;
    // The remainder in C++ keeps the sign, hence the added n: with four pages, stepping back from
    // 0 gives -1, then -1 + 4 = 3; stepping on from 3 gives 4, then 0.
    next = ((next % n) + n) % n;
  }
  // A step that wraps round to the same page must not reach selectTab, which would stop its scan
  // and load it again.
  if (names[next] != current) selectTab(names[next]);
}

void BrowserApp::onRefreshClicked() {
  page& p = currentPage();
  pageTable& t = p.Base();
  if (t.IsScanning()) return;
  // Page and table are fixed at the click, so changing tabs meanwhile does not redirect the
  // refresh. The wait of up to five seconds comes before the clearing, to let earlier work on the
  // table finish first.
  utils::SafeGo([&p, &t] {
    t.WaitIdle(std::chrono::seconds(5));
    t.ClearData();
    t.ClearSelection();
    p.Refresh();
  });
}

// onRefreshClicked returns at once while a scan runs, so the scan is stopped first and the refresh
// follows 50 ms later, on the UI thread, for the page current by then.
void BrowserApp::refreshByKey() {
  pageTable& t = currentPage().Base();
  if (t.IsScanning()) t.StopScan();
  parts_.after(std::chrono::milliseconds(50), [this] { ui::RunOnMain([this] { onRefreshClicked(); }); });
}

// The selection is read on the calling thread and only two flags travel to the UI thread. A full
// server leaves the button visible but disabled; with no selection it is hidden, and Snapshot is
// not called.
void BrowserApp::syncConnectButton() {
  pageTable& t = currentPage().Base();
  const ServerPtr s = t.Selected();
  const bool selected = s != nullptr;
  const bool full = selected && t.Snapshot(s).IsFull();
  ui::RunOnMain([this, selected, full] {
    if (!ui_.connectBtn) return;
    showIf(ui_.connectBtn.get(), selected);
    if (full) ui_.connectBtn->Disable();
    else ui_.connectBtn->Enable();
    ui::RequestRedraw();
  });
}

void BrowserApp::syncScanButtons() {
  const bool scanning = currentPage().Base().IsScanning();
  // Stop and refresh take turns: one flag shows one and hides the other. The check covers a call
  // made before the status bar is built.
  ui::RunOnMain([this, scanning] {
    if (!ui_.stopBtn || !ui_.refreshBtn) return;
    showIf(ui_.stopBtn.get(), scanning);
    showIf(ui_.refreshBtn.get(), !scanning);
    ui::RequestRedraw();
  });
}

}  // namespace app
