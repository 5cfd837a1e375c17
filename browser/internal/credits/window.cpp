// The credits window: one at most, fixed at 400 by 400 in the middle of the
// screen, served by the main window's loop.
#include <memory>

#include "internal/app/ui/canvas.h"
#include "internal/app/ui/run.h"
#include "internal/app/ui/window.h"
#include "internal/credits/cards.h"
#include "internal/credits/credits.h"
#include "internal/i18n/i18n.h"

namespace credits {
namespace {

// The open window; UI thread only.
std::unique_ptr<ui::Window>& Open() {
  static auto* w = new std::unique_ptr<ui::Window>;
  return *w;
}

void OpenStep() {
  if (auto& w = Open()) {
    w->Focus();
    return;
  }
  ui::WindowOptions o;
  o.title = i18n::L("label_credits");
  o.width = kWindowWidth;
  o.height = kWindowHeight;
  o.resizable = false;
  o.centered = true;
  std::string err;
  auto win = ui::Window::Create(o, &err);
  if (!win) {
    i18n::LogLine("credits: " + err);
    return;
  }
  ui::Window* raw = win.get();
  auto v = std::make_shared<view>(newView([raw] { raw->Close(); }));
  raw->GetCanvas().SetContent([raw, v] { v->root->Draw(ImVec2(0, 0), raw->GetCanvas().Size()); });
  raw->GetCanvas().OnTypedKey = [v](const ui::KeyEvent& k) { v->onKey(k); };
  // Closing by the button, a key or the frame all end here.
  raw->OnClosed = [] { Open().reset(); };
  Open() = std::move(win);
}

}  // namespace

void Show(ui::Window*) { ui::RunOnMain(OpenStep); }

ui::Window* OpenWindow() { return Open().get(); }

}  // namespace credits
