// Building the application object and running it.
#include "internal/app/app.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <stb/stb_image.h>

#include <stdexcept>
#include <thread>

#include "internal/app/embedded.h"
#include "internal/app/internal.h"
#include "internal/app/ui/buttons.h"
#include "internal/app/ui/canvas.h"
#include "internal/app/ui/glyphs.h"
#include "internal/app/ui/run.h"
#include "internal/app/ui/theme.h"
#include "internal/app/ui/window.h"
#include "internal/config/settings_file.h"
#include "internal/platform/platform.h"
#include "internal/theme/theme.h"
#include "internal/utils/guard.h"

namespace app {
namespace {

// Builds the application object, fits out its main window and runs it. newBrowserApp allocates the
// object and construct then fills the parts left unset, picks a real window or a given canvas,
// wires dialogs, launcher and pages together, and queues setUpWindow for the UI thread. Run comes
// after that: it stores the pointer that Current returns, starts the background tasks, queues
// onStarted and enters the event loop. When the loop ends, the stop signal is raised first and
// pending saves are flushed last.
std::atomic<BrowserApp*> currentApp{nullptr};

// The focus callback the kit's back end installed; ours runs after it.
GLFWwindowfocusfun previousFocus = nullptr;

// The application is looked up through Current, so a focus change before Run reaches just the
// previous callback and isAppActive_ keeps the true set by construct.
void onFocus(GLFWwindow* w, int focused) {
  if (previousFocus) previousFocus(w, focused);
  if (BrowserApp* a = Current()) a->setAppActive(focused == GLFW_TRUE);
}

void setIcon(GLFWwindow* w) {
  for (const EmbeddedFile& f : EmbeddedResources()) {
    if (f.name != "Icon.png") continue;
    int width = 0, height = 0, channels = 0;
    // The last argument forces four channels, because GLFW takes icons as 8-bit RGBA whatever the
    // file holds.
    unsigned char* pixels = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(f.bytes.data()),
                                                  static_cast<int>(f.bytes.size()), &width, &height, &channels, 4);
    // An image that cannot be decoded leaves the window with its default icon.
    if (!pixels) return;
    GLFWimage image{width, height, pixels};
    glfwSetWindowIcon(w, 1, &image);
    // GLFW has copied the pixels by the time glfwSetWindowIcon returns, so they can be freed here.
    stbi_image_free(pixels);
  }
}

}  // namespace

BrowserApp* Current() { return currentApp.load(); }

const std::vector<std::string>& PageNames() { return config::StartTabs(); }

BrowserApp::BrowserApp(std::unique_ptr<config::Config> cfg, Parts parts)
    : parts_(std::move(parts)), cfg_(std::move(cfg)) {}

// Defined here because the header merely forward-declares ui::Window, and destroying win_ needs
// the complete type.
BrowserApp::~BrowserApp() = default;

std::shared_ptr<BrowserApp> newBrowserApp(std::unique_ptr<config::Config> cfg, Parts parts) {
  if (!cfg) cfg = std::make_unique<config::Config>(config::defaultConfig(true));
  // The constructor is private, which rules out make_shared. The shared pointer exists before
  // construct runs, so shared_from_this already works in whatever construct calls.
  std::shared_ptr<BrowserApp> a(new BrowserApp(std::move(cfg), std::move(parts)));
  a->construct();
  return a;
}

std::shared_ptr<BrowserApp> NewBrowserApp(std::unique_ptr<config::Config> cfg) {
  return newBrowserApp(std::move(cfg), Parts{});
}

void BrowserApp::applyTheme(const config::Config& c) { ui::SetTheme(ui::FromTheme(theme::New(c.Theme, c.FontSize))); }

void BrowserApp::construct() {
  if (!parts_.after)
    parts_.after = [](std::chrono::milliseconds d, std::function<void()> fn) {
      // Each delayed call holds a task of its own that sleeps for the whole delay, and there is no
      // handle to cancel it.
      utils::SafeGo([d, fn = std::move(fn)] {
        std::this_thread::sleep_for(d);
        fn();
      });
    };
  if (!parts_.exit) parts_.exit = [](int code) { ExitProcess(code); };
  if (!parts_.ticker) parts_.ticker = NewSystemTicker;
  if (!parts_.spawn)
    parts_.spawn = [](const std::string& exe, const std::vector<std::string>& args) -> i18n::Error {
      // The program starts in its own directory: "/a/b/run" gives "/a/b", while a bare "run" has
      // no slash and gives an empty string.
      std::string dir = exe.substr(0, exe.find_last_of('/') == std::string::npos ? 0 : exe.find_last_of('/'));
      auto [pid, err] = platform::StartProcess(exe, args, dir);
      return err;
    };
  if (!parts_.executable) parts_.executable = executablePath;
  if (!parts_.pages) parts_.pages = realPages;
  if (!parts_.showSettings) parts_.showSettings = showSettingsDialog;
  if (!parts_.launch)
    parts_.launch = [this](launcher::Options o, std::optional<launcher::Target> t, std::function<void()> onSuccess) {
      launcher_.Launch(std::move(o), std::move(t), std::move(onSuccess));
    };

  // One copy serves the whole construction, so theme, animations and start page come from the same
  // state of the settings.
  const config::Config c = Config();
  // 1-2: the toolkit, its theme, its animations and the main window.
  applyTheme(c);
  ui::SetAnimations(c.Animations);
  if (parts_.canvas) {
    // With a given canvas win_ stays null, and the later window steps are skipped by testing for
    // that.
    canvas_ = parts_.canvas;
  } else {
    std::string err;
    win_ = ui::Window::Create(ui::WindowOptions{i18n::L("app_title"), 1000, 600, 0, 0, false}, &err);
    // Nothing can be drawn without a window, so the caller of NewBrowserApp gets an exception with
    // the reason.
    if (!win_) throw std::runtime_error(err);
    canvas_ = &win_->GetCanvas();
    setIcon(win_->Handle());
  }
  // 3: the querier and the dialog manager.
  querier_.Timeout = std::chrono::milliseconds(1500);
  // Needs canvas_, and must exist before the key hook below is set on it.
  dialogs_ = std::make_unique<ui::Dialogs>(canvas_);
  // 5: the start page.
  currentTab_ = config::NormalizeTab(c.StartTab);
  // 6: the top dialog's keys.
  dialogs_->SetKeys = [this](std::shared_ptr<const ui::DialogKeys> k) { setDialogKeys(std::move(k)); };
  // 7: the launcher's ways to the user.
  launcher_.SetStatus = [this](const std::string& text) { FlashStatus(text); };
  launcher_.ShowError = [this](const i18n::Error& err) { dialogs_->ShowError(err); };
  launcher_.OpenURL = [](const std::string& url) { return platform::OpenURI(url); };
  // The toolkit's hyperlinks open their addresses through the same shell opener.
  ui::SetURLOpener([](const std::string& url) { (void)platform::OpenURI(url); });
  // 8: the pages.
  pageList_ = parts_.pages(*this);
  // Pages are paired with names by position, so the page builder must return them in the order of
  // PageNames. Pages beyond the last name cannot be found by name.
  for (size_t i = 0; i < pageList_.size() && i < PageNames().size(); ++i) pages_[PageNames()[i]] = pageList_[i];
  // 9: the one saver of settings copies.
  cfgSaver_ =
      utils::NewLatestSaver<config::Config>([](const config::Config& copy) { return copy.Save(); },
                                            [](const i18n::Error& err) { i18n::Logf("log_config_save_failed", err); });
  // 10: the favourites' background clean-up.
  if (favoritesPage* f = favorites()) f->Start();
  // 12: in front until told otherwise.
  isAppActive_.store(true);
  // GLFW keeps one focus callback per window and returns the one it replaces. onFocus calls that
  // one first, otherwise the kit would stop seeing focus changes.
  if (win_) previousFocus = glfwSetWindowFocusCallback(win_->Handle(), onFocus);
  // 13: the window set-up, once the loop runs.
  ui::RunOnMain([this] { setUpWindow(); });
  // 14: the native handle.
  if (win_) {
    GLFWwindow* handle = win_->Handle();
    platform::InitWindowCapture([handle] { return handle; },
                                [this](platform::Window w) { winHWND_.store(reinterpret_cast<uintptr_t>(w)); });
  }
}

void BrowserApp::setUpWindow() {
  if (win_) {
    const config::Config c = Config();
    // The remembered size is raised to the minimum in each direction separately: 800 x 700 becomes
    // 1000 x 700.
    int w = static_cast<int>(std::max(c.WindowWidth, 1000.f));
    int h = static_cast<int>(std::max(c.WindowHeight, 600.f));
    GLFWwindow* gw = win_->Handle();
    glfwSetWindowSize(gw, w, h);
    if (GLFWmonitor* m = glfwGetPrimaryMonitor()) {
      // Centres the window by halving the space left over: 1000 x 600 on a 1920 x 1080 screen goes
      // to (460, 240).
      if (const GLFWvidmode* mode = glfwGetVideoMode(m))
        glfwSetWindowPos(gw, (mode->width - w) / 2, (mode->height - h) / 2);
    }
    win_->SetSizeLimits(1000, 600);
    win_->OnCloseRequested = [this] {
      rememberWindow();
      beginShutdown();
      return true;
    };
  }
  // Outside the window branch, so a test canvas gets its content as well.
  buildUI();
}

void BrowserApp::Run() {
  // Must come before the receiver starts: handleActivations drops a request it takes while Current
  // is still null.
  currentApp.store(this);
  utils::SafeGo([this] { handleActivations(); });
  watchTermination();
  ui::RunOnMain([this] { onStarted(); });
  if (!win_) return;  // a test canvas: the test draws the frames
  glfwShowWindow(win_->Handle());
  win_->Run();
  windowClosed();
  // The wait is bounded, so a save that does not finish cannot hold up the exit beyond the budget.
  flushSaves(Clock::now() + kExitFlushBudget);
}

void BrowserApp::windowClosed() {
  beginShutdown();
  // Ends the loop of startAutoUpdate, which watches this signal next to its ticker.
  stopChan_->Raise();
}

void BrowserApp::onStarted() {
  if (win_) ui::InitGlyphs();
  installKeyHandler();
  registerShortcuts();
  ui::RunOnMain([this] { selectTab(CurrentTab()); });
  utils::SafeGo([this] { startAutoUpdate(); });
  if (!StartRequest.Empty())
    handleRequest(StartRequest.Connect, StartRequest.Password, StartRequest.Direct, StartRequest.Open);
}

// Returns a copy made under the lock, since the auto-update task reads the name while the UI may
// be changing it.
std::string BrowserApp::CurrentTab() const {
  std::lock_guard lock(tabMu_);
  return currentTab_;
}

// An unknown name falls back to the internet page. If that page is absent too, at throws, so the
// page list must contain it.
page& BrowserApp::pageByName(std::string_view name) const {
  auto it = pages_.find(std::string(name));
  if (it != pages_.end()) return *it->second;
  return *pages_.at(std::string(config::TabInternet));
}

page& BrowserApp::currentPage() const { return pageByName(CurrentTab()); }

void BrowserApp::Unfocus() {
  ui::RunOnMain([this] { canvas_->Unfocus(); });
}

void BrowserApp::setDialogKeys(std::shared_ptr<const ui::DialogKeys> keys) {
  std::atomic_store(&keys_, std::move(keys));
}

// Reads and clears in one atomic step, so of two callers racing for the same keys one gets the
// actions and the other gets null.
std::shared_ptr<const ui::DialogKeys> BrowserApp::takeKeys() {
  return std::atomic_exchange(&keys_, std::shared_ptr<const ui::DialogKeys>());
}

void BrowserApp::showSettings() {
  if (parts_.showSettings) parts_.showSettings(*this);
}

}  // namespace app
