// The settings dialog in headless frames with the application's key routing
// (Return confirms and Escape cancels the top dialog), the dialog and the
// credits window on screen under a display, and the language change at the
// host: saved to "Settings.json" with a restart asked for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <GLFW/glfw3.h>
#include <stb/stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "internal/app/settings/form.h"
#include "internal/app/settings/test_host.h"
#include "internal/app/ui/filedialog.h"
#include "internal/app/ui/fonts.h"
#include "internal/app/ui/glyphs.h"
#include "internal/app/ui/harness_test.h"
#include "internal/app/ui/window.h"
#include "internal/config/settings_file.h"
#include "internal/config/store/store.h"
#include "internal/credits/credits.h"

namespace fs = std::filesystem;

namespace settings {
namespace {

using testing::FakeHost;

// The application's part: dialog keys on Return and Escape when no widget
// takes them, and Unfocus posted to the UI thread.
void RouteKeys(ui::Canvas& canvas, FakeHost& host) {
  canvas.OnTypedKey = [&host](const ui::KeyEvent& k) {
    if (!host.keys) return;
    if ((k.key == GLFW_KEY_ENTER || k.key == GLFW_KEY_KP_ENTER) && host.keys->Confirm) host.keys->Confirm();
    if (k.key == GLFW_KEY_ESCAPE && host.keys->Cancel) host.keys->Cancel();
  };
  host.onUnfocus = [&canvas] { ui::RunOnMain([&canvas] { canvas.Unfocus(); }); };
}

struct Dialog : ::testing::Test {
  Dialog() { RouteKeys(f.canvas, host); }
  void Open() {
    form = showForm(host);
    Settle();
  }
  void Settle() {
    for (int i = 0; i < 3; ++i) f.Frame();
  }
  ui::DialogWindow* Top() { return dynamic_cast<ui::DialogWindow*>(f.canvas.TopOverlay().get()); }
  // Replaces an entry's text the way a user does: focus, erase, type.
  void Retype(ui::Entry& e, const char* text) {
    e.RequestFocus();
    Settle();
    f.Key(GLFW_KEY_END);
    for (size_t i = e.Text().size(); i > 0; --i) f.Key(GLFW_KEY_BACKSPACE);
    f.Type(text);
  }

  ui::testing::Frames f{ImVec2(1000, 700)};
  FakeHost host{&f.canvas};
  std::shared_ptr<settings::form> form;
};

TEST_F(Dialog, EscapeCancelsWithoutSavingReturnSaves) {
  Open();
  ASSERT_NE(Top(), nullptr);
  EXPECT_EQ(Top()->Title(), "Settings");
  EXPECT_EQ(host.dialogs.Depth(), 1);
  ASSERT_TRUE(host.keys);
  form->lang->SetSelected("Deutsch");
  f.Key(GLFW_KEY_ESCAPE);
  EXPECT_EQ(Top(), nullptr);
  EXPECT_EQ(host.saves, 0);
  EXPECT_EQ(host.live.Language, "en");
  EXPECT_EQ(host.dialogs.Depth(), 0) << "the slot ended";

  Open();
  form->fontSize->SetSelected("Large");
  f.Key(GLFW_KEY_KP_ENTER);
  EXPECT_EQ(Top(), nullptr);
  EXPECT_EQ(host.saves, 1);
  EXPECT_EQ(host.live.FontSize, "large");
  EXPECT_EQ(host.dialogs.Depth(), 0);
}

TEST_F(Dialog, TheButtonsAndClosingAllDecideOnce) {
  Open();
  f.Click(Top()->DismissButton().LastCenter());
  EXPECT_EQ(Top(), nullptr);
  EXPECT_EQ(host.saves, 0);
  Open();
  host.dialogs.CloseAllNow();
  Settle();
  EXPECT_EQ(Top(), nullptr);
  EXPECT_EQ(host.saves, 0);
  EXPECT_EQ(host.dialogs.Depth(), 0);
  Open();
  EXPECT_EQ(Top()->ConfirmButton().text, "Save");
  EXPECT_EQ(Top()->DismissButton().text, "Cancel");
  f.Click(Top()->ConfirmButton().LastCenter());
  EXPECT_EQ(Top(), nullptr);
  EXPECT_EQ(host.saves, 1);
}

TEST_F(Dialog, AnInvalidNumberDisablesSaveAndReturnAlertsThenFocusesTheEntry) {
  Open();
  form->concurrentRow->Choose(6);  // Custom…
  Settle();
  Retype(*form->loadsEntry, "0");
  EXPECT_EQ(form->loadsEntry->Text(), "0");
  EXPECT_TRUE(Top()->ConfirmButton().Disabled());
  EXPECT_EQ(i18n::Message(form->concurrentRow->Current()), "Value must be between 1 and 1000");
  // The first Return leaves the entry, the second reaches the dialog.
  f.Key(GLFW_KEY_ENTER);
  Settle();
  EXPECT_EQ(f.canvas.FocusedWidget(), nullptr);
  f.Key(GLFW_KEY_ENTER);
  Settle();
  ASSERT_EQ(f.canvas.Overlays().size(), 2u);
  EXPECT_EQ(Top()->GetKind(), ui::DialogWindow::Kind::Error);
  EXPECT_EQ(Top()->Message(), "Value must be between 1 and 1000");
  // Closing the alert returns to the dialog with the entry focused.
  f.Key(GLFW_KEY_ENTER);
  Settle();
  ASSERT_EQ(f.canvas.Overlays().size(), 1u);
  EXPECT_EQ(Top()->Title(), "Settings");
  EXPECT_EQ(f.canvas.FocusedWidget(), form->loadsEntry.get());
  EXPECT_EQ(host.saves, 0);
  // Fixed, it saves.
  f.Type("7");
  f.Key(GLFW_KEY_ENTER);
  Settle();
  f.Key(GLFW_KEY_ENTER);
  EXPECT_EQ(host.saves, 1);
  EXPECT_EQ(host.live.ConcurrentLoads, 7);
}

TEST_F(Dialog, SwitchingTheLaunchModeRebuildsTheGameCardAndBrowsingFillsThePath) {
  host.live.LaunchMode = "skyport";
  Open();
  EXPECT_FLOAT_EQ(form->browse->LastCenter().x, -1) << "no path row in Skyport mode";
  form->exe->SetText("/typed/before");
  // Keys on the focused launch select: Left picks "Custom".
  form->launchMode->TypedKey(ui::KeyEvent{GLFW_KEY_LEFT, 0});
  Settle();
  ImVec2 browse = form->browse->LastCenter();
  ASSERT_GT(browse.x, 0) << "the path row is shown";
  EXPECT_EQ(form->exe->Text(), "/typed/before");
  form->launchMode->TypedKey(ui::KeyEvent{GLFW_KEY_RIGHT, 0});
  Settle();
  form->launchMode->TypedKey(ui::KeyEvent{GLFW_KEY_LEFT, 0});
  Settle();
  EXPECT_EQ(form->exe->Text(), "/typed/before") << "typed values survive the rebuilds";

  // The browse button opens the file dialog without dialog keys.
  fs::path dir = fs::temp_directory_path() / ("settings_browse_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "engine") << "x";
  fs::path cwd = fs::current_path();
  fs::current_path(dir);
  f.Click(form->browse->LastCenter());
  Settle();
  fs::current_path(cwd);
  auto files = std::dynamic_pointer_cast<ui::FileDialog>(f.canvas.TopOverlay());
  ASSERT_TRUE(files);
  EXPECT_FALSE(host.keys) << "the file dialog's slot has no dialog keys";
  EXPECT_EQ(host.dialogs.Depth(), 2);
  files->NameEntry().RequestFocus();
  Settle();
  f.Type("engine");
  f.Key(GLFW_KEY_ENTER);
  Settle();
  EXPECT_EQ(form->exe->Text(), fs::canonical(dir / "engine").string());
  EXPECT_TRUE(host.keys) << "the settings keys are set again";
  EXPECT_EQ(host.dialogs.Depth(), 1);
  EXPECT_EQ(Top()->Title(), "Settings");
  // Cancelling a second browse changes nothing.
  f.Click(form->browse->LastCenter());
  Settle();
  f.Key(GLFW_KEY_ESCAPE);
  Settle();
  EXPECT_EQ(form->exe->Text(), fs::canonical(dir / "engine").string());
  EXPECT_EQ(host.dialogs.Depth(), 1);
  fs::remove_all(dir);

  f.Key(GLFW_KEY_ENTER);
  EXPECT_EQ(host.live.LaunchMode, "custom");
  EXPECT_EQ(host.live.GameExe, fs::canonical(dir.parent_path()).string() + "/" + dir.filename().string() + "/engine");
}

TEST_F(Dialog, EveryChangeOfASelectOrCheckGivesTheKeysBack) {
  Open();
  int before = host.unfocused;
  for (auto* s : {form->lang.get(), form->startTab.get(), form->cache.get(), form->theme.get(), form->fontSize.get(),
                  form->themeKind.get(), form->intervalSelect.get()}) {
    f.canvas.Focus(s);
    bool last = s->SelectedIndex() + 1 >= static_cast<int>(s->options.size());
    s->TypedKey(ui::KeyEvent{last ? GLFW_KEY_LEFT : GLFW_KEY_RIGHT, 0});
    Settle();
  }
  form->clearQuick->TypedKey(ui::KeyEvent{GLFW_KEY_SPACE, 0});
  form->autoLoad.at("history")->TypedKey(ui::KeyEvent{GLFW_KEY_SPACE, 0});
  EXPECT_EQ(host.unfocused, before + 9);
}

// Colours of a PNG, sampled.
std::set<uint32_t> Colours(const std::string& path) {
  int w = 0, h = 0, n = 0;
  std::set<uint32_t> out;
  unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 4);
  if (!px) return out;
  for (int i = 0; i < w * h; i += 5) out.insert(px[i * 4] << 16 | px[i * 4 + 1] << 8 | px[i * 4 + 2]);
  stbi_image_free(px);
  return out;
}

TEST(DialogOnScreen, SettingsAndCreditsScreenshots) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (the test script runs this under Xvfb)";
  ui::LoadGlyphs({ui::ToolkitFontFile(ui::FontStyle::Regular)}, true);
  std::string err;
  auto win = ui::Window::Create(ui::WindowOptions{"Vantor", 1000, 700, 0, 0, true}, &err);
  ASSERT_TRUE(win) << err;
  FakeHost host(&win->GetCanvas());
  RouteKeys(win->GetCanvas(), host);
  host.live.LaunchMode = "custom";
  host.live.GameExe = "/opt/dunmark/engine";
  auto form = showForm(host);
  for (int i = 0; i < 6; ++i) {
    ui::RequestRedraw();
    ui::Window::Pump();
  }
  // An invalid custom number shows its error under the row.
  form->concurrentRow->Choose(6);
  form->concurrentRow->SetText("0");
  for (int i = 0; i < 4; ++i) {
    ui::RequestRedraw();
    ui::Window::Pump();
  }
  EXPECT_TRUE(dynamic_cast<ui::DialogWindow*>(win->GetCanvas().TopOverlay().get())->ConfirmButton().Disabled());
  std::string shot = std::string(SETTINGS_SHOT_DIR) + "/settings_dialog.png";
  ASSERT_TRUE(win->SaveScreenshot(shot));
  EXPECT_GT(Colours(shot).size(), 30u);

  // Scrolled to the end: the tabs matrix and the about card.
  auto scroll = std::dynamic_pointer_cast<ui::Scroll>(form->box->content);
  ASSERT_TRUE(scroll);
  scroll->ScrollTo(1e6f);
  for (int i = 0; i < 4; ++i) {
    ui::RequestRedraw();
    ui::Window::Pump();
  }
  std::string end = std::string(SETTINGS_SHOT_DIR) + "/settings_dialog_end.png";
  ASSERT_TRUE(win->SaveScreenshot(end));
  EXPECT_NE(Colours(end), Colours(shot)) << "the column scrolled";

  // The about card's link opens the credits window beside the main one.
  form->creditsLink->Activate();
  ui::Window::Pump();
  ui::Window* credits = credits::OpenWindow();
  ASSERT_NE(credits, nullptr);
  for (int i = 0; i < 4; ++i) {
    ui::RequestRedraw();
    ui::Window::Pump();
  }
  std::string cshot = std::string(SETTINGS_SHOT_DIR) + "/settings_credits.png";
  ASSERT_TRUE(credits->SaveScreenshot(cshot));
  EXPECT_GT(Colours(cshot).size(), 20u);
  credits->Close();
  ui::Window::Pump();
  EXPECT_EQ(credits::OpenWindow(), nullptr);
  EXPECT_EQ(host.saves, 0);
}

// The application's saving as the host describes it, into a real data
// folder: the edit on the live record, the file written, and a restart
// asked for when the language changed.
struct SavingHost : FakeHost {
  explicit SavingHost(ui::Canvas* c) : FakeHost(c) {
    afterSave = [this](const config::Config& old, const config::Config& now) {
      notice = old.Language != now.Language ? i18n::L("info_restart_required") : i18n::L("info_settings_saved");
      saveErr = now.Save();
      if (!saveErr && old.Language != now.Language) ++restarts;
    };
  }
  std::string notice;
  i18n::Error saveErr;
  int restarts = 0;
};

TEST(LanguageChange, SavedToTheSettingsFileAndARestartAskedFor) {
  fs::path base = fs::temp_directory_path() / ("settings_lang_" + std::to_string(::getpid()));
  fs::remove_all(base);
  store::SetBaseDir(base.string());
  ui::testing::Frames f(ImVec2(1000, 700));
  SavingHost host(&f.canvas);
  host.live.path = config::settingsPath();
  RouteKeys(f.canvas, host);
  auto form = showForm(host);
  for (int i = 0; i < 3; ++i) f.Frame();
  // The language select, stepped with the keys as a user does.
  f.canvas.Focus(form->lang.get());
  std::vector<std::string> names = i18n::LanguageNames();
  auto de = std::find(names.begin(), names.end(), "Deutsch");
  ASSERT_NE(de, names.end());
  auto en = std::find(names.begin(), names.end(), "English");
  int steps = static_cast<int>(de - en);
  for (int i = 0; i < std::abs(steps); ++i) f.Key(steps > 0 ? GLFW_KEY_RIGHT : GLFW_KEY_LEFT);
  EXPECT_EQ(form->lang->Selected(), "Deutsch");
  f.Key(GLFW_KEY_ESCAPE);  // the select lets go
  f.Key(GLFW_KEY_ENTER);
  EXPECT_EQ(host.saves, 1);
  EXPECT_FALSE(host.saveErr) << i18n::Message(host.saveErr);
  EXPECT_EQ(host.notice, "Language changed. The app will restart.");
  EXPECT_EQ(host.restarts, 1);
  EXPECT_EQ(config::SavedLanguage(), "de");
  std::ifstream in(base / "vantordata" / "Settings.json");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("\"language\": \"de\""), std::string::npos) << text;
  fs::remove_all(base);
}

}  // namespace
}  // namespace settings
