// A small file-open dialog in the modal layer.
#include "internal/app/ui/filedialog.h"

#include <GLFW/glfw3.h>
#include <imgui_internal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "internal/app/ui/deps.h"
#include "internal/app/ui/fonts.h"
#include "internal/app/ui/glyphs.h"
#include "internal/app/ui/icons.h"
#include "internal/app/ui/kitstrings.h"
#include "internal/app/ui/sizes.h"
#include "internal/app/ui/text.h"
#include "internal/app/ui/theme.h"

namespace fs = std::filesystem;

namespace ui {
namespace {

// Browses folders and turns a pick into one callback. FileBrowser holds the folder, its sorted
// entries, the selected row and the name, using plain file system calls. FileDialog draws that
// state every frame and feeds clicks, keys and typed text back into it. Code that changes the
// folder or name from the dialog calls Sync afterwards, which refreshes the entry and the Open
// button. Each ending passes through Finish, which answers at most once.
std::atomic<int> serial{0};

// Only ASCII letters are folded; the bytes of other UTF-8 letters pass unchanged, so accented
// capitals sort apart from their small forms.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Opening the folder is the test itself; the error_code overload reports a failure instead of
// throwing.
bool Readable(const std::string& dir) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  return !ec;
}

std::string Home() {
  const char* h = std::getenv("HOME");
  return h && *h ? std::string(h) : std::string();
}

}  // namespace

FileBrowser::FileBrowser(const std::string& dir) {
  std::error_code ec;
  // A failed current_path gives an empty string, which the loop skips just like an empty dir.
  std::vector<std::string> tries{dir, fs::current_path(ec).string(), Home(), "/"};
  for (const auto& d : tries) {
    // GoTo returns a null error on success, so the first folder that lists ends the search. If
    // none does, dir_ and items_ stay empty.
    if (!d.empty() && Readable(d) && !GoTo(d)) return;
  }
}

void FileBrowser::SetShowHidden(bool on) {
  if (on == hidden_) return;
  hidden_ = on;
  // Relisting drops the selection because row indices shift, but name_ stays, so a file already
  // named can still be opened.
  List();
}

i18n::Error FileBrowser::GoTo(const std::string& path) {
  std::error_code ec;
  // Links and ".." are resolved here, so dir_ is absolute and Up reaches the real parent. A
  // relative path counts from the process's working folder, not from dir_. Missing parts are
  // accepted at this point and caught by the next check.
  fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
  if (ec) return i18n::NewError(ec.message());
  if (!fs::is_directory(p, ec) || !Readable(p.string()))
    return i18n::NewError(std::strerror(ec ? ec.value() : ENOTDIR));
  // State changes only after every check has passed, so a failed call leaves folder, list and name
  // as they were. The old name belonged to the old folder and is cleared.
  dir_ = p.string();
  name_.clear();
  List();
  return nullptr;
}

bool FileBrowser::Up() {
  fs::path p(dir_);
  // The root is its own parent: "/a/b" leads to "/a", while "/" gives "/" again and returns false.
  if (!p.has_parent_path() || p.parent_path() == p) return false;
  return !GoTo(p.parent_path().string());
}

void FileBrowser::List() {
  items_.clear();
  selected_ = -1;
  std::error_code ec;
  // A read error ends the loop without throwing and keeps the entries gathered so far.
  for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!hidden_ && !name.empty() && name[0] == '.') continue;
    // A separate error code keeps one bad entry, such as a dangling link, from ending the loop; it
    // is listed as a file.
    std::error_code sec;
    bool dir = it->is_directory(sec);  // follows links
    items_.push_back(FileItem{name, dir && !sec});
  }
  std::sort(items_.begin(), items_.end(), [](const FileItem& a, const FileItem& b) {
    if (a.dir != b.dir) return a.dir;
    std::string la = Lower(a.name), lb = Lower(b.name);
    // Names equal but for case fall back to byte order, so "A" comes before "a" and the order is
    // the same on each listing.
    return la != lb ? la < lb : a.name < b.name;
  });
}

void FileBrowser::Select(int index) {
  if (index < 0 || index >= static_cast<int>(items_.size())) {
    selected_ = -1;
    return;
  }
  selected_ = index;
  // A folder row is only highlighted; the name keeps its earlier value.
  if (!items_[index].dir) name_ = items_[index].name;
}

std::string FileBrowser::Activate(int index) {
  if (index < 0 || index >= static_cast<int>(items_.size())) return "";
  // A copy, because GoTo refills items_ and a reference into it would dangle.
  const FileItem item = items_[index];
  if (item.dir) {
    GoTo((fs::path(dir_) / item.name).string());
    return "";
  }
  name_ = item.name;
  selected_ = index;
  std::string path;
  // The disk is asked again, since the file may have gone after the listing; the result is then
  // empty.
  return Resolve(&path) == Target::File ? path : "";
}

void FileBrowser::SetName(std::string name) {
  name_ = std::move(name);
  // The list selection follows only an exact name.
  selected_ = -1;
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].name == name_) selected_ = static_cast<int>(i);
}

// Asks the disk on each call and leaves *path alone when it returns None. Anything that exists and
// is not a folder counts as File.
FileBrowser::Target FileBrowser::Resolve(std::string* path) const {
  if (name_.empty()) return Target::None;
  fs::path p = name_[0] == '/' ? fs::path(name_) : fs::path(dir_) / name_;
  std::error_code ec;
  fs::file_status st = fs::status(p, ec);
  if (ec || !fs::exists(st)) return Target::None;
  // Tidies the path as text only, without resolving links: "bin/../x" below "/a" becomes "/a/x".
  if (path) *path = p.lexically_normal().string();
  return fs::is_directory(st) ? Target::Folder : Target::File;
}

std::string FileBrowser::Open() {
  std::string path;
  switch (Resolve(&path)) {
    case Target::File: return path;
    // Entering the folder also clears name_, so a second Open does nothing until a new name is
    // set.
    case Target::Folder: GoTo(path); return "";
    case Target::None: break;
  }
  return "";
}

std::vector<std::string> FileBrowser::Places() {
  std::vector<std::string> out;
  std::string h = Home();
  if (!h.empty() && Readable(h)) out.push_back(h);
  out.push_back("/");
  return out;
}

FileDialog::FileDialog(Canvas* parent, FileBrowser browser, Result onResult)
    : parent_(parent), browser_(std::move(browser)), onResult_(std::move(onResult)) {
  windowName_ = "##files" + std::to_string(++serial);
  name_ = std::make_shared<Entry>();
  name_->placeHolder = KitString("Enter filename");
  // Runs for edits by the user only; SetText does not fire it, so Sync cannot set off a loop.
  name_->OnChanged = [this](const std::string& t) {
    browser_.SetName(t);
    Sync();
  };
  // Return acts like the Open button: a file ends the dialog, a folder is entered and the dialog
  // stays open.
  name_->OnSubmitted = [this](const std::string&) {
    std::string path = browser_.Open();
    if (!path.empty()) Finish(path);
    Sync();
  };
  // Without this handler Escape would merely take the focus from the entry.
  name_->OnEscape = [this] { Hide(); };
  open_ = NewButton(KitString("Open"), [this] {
    std::string path = browser_.Open();
    if (!path.empty()) Finish(path);
    Sync();
  });
  open_->importance = Importance::High;
  cancel_ = NewButton(KitString("Cancel"), [this] { Hide(); });
  hidden_ = NewCheck(KitString("Show Hidden Files"));
  // No Sync is needed, as relisting leaves the name unchanged.
  hidden_->OnChange([this](bool on) { browser_.SetShowHidden(on); });
}

void FileDialog::Show() {
  // A dialog is used once: after Finish it cannot be shown again.
  if (shown_ || done_ || !Canvas::Alive(parent_)) return;
  shown_ = true;
  Sync();
  // shared_from_this needs a shared_ptr that already owns the dialog, so this cannot happen in the
  // constructor.
  parent_->PushOverlay(shared_from_this());
}

void FileDialog::Hide() { Finish(""); }

void FileDialog::Finish(const std::string& path) {
  if (done_) return;
  // Set before the callback runs, so a Hide from inside it returns at the check above.
  done_ = true;
  // Removing the overlay may drop the last other reference, and members are still used below.
  auto self = shared_from_this();
  if (shown_ && Canvas::Alive(parent_)) parent_->RemoveOverlay(this);
  shown_ = false;
  i18n::Error err;
  // The file is about to be handed on: one that cannot be read is an error.
  if (!path.empty() && ::access(path.c_str(), R_OK) != 0) err = i18n::NewError(std::strerror(errno));
  if (onResult_) {
    // Moved to a local so that whatever the callback captured is released once it has run.
    auto f = std::move(onResult_);
    // Path and error never come together; a dismissal has an empty path and a null error.
    Guarded([&] { f(err ? std::string() : path, err); });
  }
}

void FileDialog::Sync() {
  if (name_->Text() != browser_.Name()) name_->SetText(browser_.Name());
  // Open stays enabled for a folder name too, because it enters that folder.
  if (browser_.Resolve(nullptr) == FileBrowser::Target::None) open_->Disable();
  else open_->Enable();
}

void FileDialog::DrawOverlay(Canvas& c, bool top) {
  // Texts follow the kit's language while the dialog is open.
  open_->text = KitString("Open");
  cancel_->text = KitString("Cancel");
  hidden_->label = KitString("Show Hidden Files");
  name_->placeHolder = KitString("Enter filename");

  ImVec2 size = DialogSize(&c, 720, 480);
  ImVec2 cs = c.Size();
  ImGui::SetNextWindowPos(ImVec2(cs.x / 2, cs.y / 2), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(size);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, ToVec4(ThemeColor("overlayBackground")));
  float pad = ThemeSize("innerPadding");
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(pad * 2, pad * 2));
  ImGui::Begin(windowName_.c_str(), nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse);
  // Begin has already read both styles; popping them now keeps them from the child windows.
  ImGui::PopStyleVar();
  ImGui::PopStyleColor();

  // The keys of the dialog itself while no entry holds them.
  if (top && !c.FocusedWidget()) {
    if (c.TakeKey(GLFW_KEY_ESCAPE)) {
      // Begin needs its End even on this early way out, and Hide runs only after it.
      ImGui::End();
      Hide();
      return;
    }
    if (c.TakeKey(GLFW_KEY_ENTER) || c.TakeKey(GLFW_KEY_KP_ENTER)) open_->Tap();
  }

  ImU32 fg = ToU32(ThemeColor("foreground"));
  ImU32 dim = ToU32(ThemeColor("placeholder"));
  ImFont* bold = Font(FontStyle::Bold);
  float line = ImGui::GetFontSize() + ThemeSize("padding") * 2;
  ImVec2 avail = ImGui::GetContentRegionAvail();
  float bottomH = line * 2 + pad * 3;
  float sideW = std::min(avail.x * 0.25f, Scaled(170));
  ImVec2 origin = ImGui::GetCursorScreenPos();
  ImDrawList* dl = ImGui::GetWindowDrawList();

  // Places on the left.
  DrawTextIn(dl, origin, ImVec2(sideW, line), KitString("Favourites"), bold, dim, Align::Leading);
  ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + line));
  ImGui::BeginChild("##places", ImVec2(sideW, avail.y - bottomH - line), false);
  for (const auto& place : FileBrowser::Places()) {
    // The root has no file name, so it is spelled out.
    std::string label = place == "/" ? "/" : fs::path(place).filename().string();
    EnsureGlyphs(label);
    if (ImGui::Selectable((label + "##" + place).c_str(), browser_.Dir() == place)) {
      browser_.GoTo(place);
      Sync();
    }
  }
  ImGui::EndChild();

  // The folder and its entries.
  float listX = origin.x + sideW + pad;
  float listW = avail.x - sideW - pad;
  std::string dir = DisplayText(browser_.Dir());
  DrawTextIn(dl, ImVec2(listX, origin.y), ImVec2(listW, line), dir, bold, fg, Align::Leading);
  ImGui::SetCursorScreenPos(ImVec2(listX, origin.y + line));
  ImGui::BeginChild("##entries", ImVec2(listW, avail.y - bottomH - line), true);
  float icon = ImGui::GetFontSize();
  // Draws one row and returns 0 for no click, 1 for a click and 2 for a double click. The id keeps
  // the identical "##item" labels apart; the parent row uses -1, which no list index has.
  auto row = [&](int id, const std::string& label, bool selected, bool folder) {
    ImVec2 p = ImGui::GetCursorScreenPos();
    ImGui::PushID(id);
    bool clicked = ImGui::Selectable("##item", selected, ImGuiSelectableFlags_AllowDoubleClick,
                                     ImVec2(0, line - ThemeSize("padding")));
    bool twice = clicked && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
    ImGui::PopID();
    // The child window's own list, so rows are clipped to the scrolled area.
    ImDrawList* cdl = ImGui::GetWindowDrawList();
    float h = line - ThemeSize("padding");
    if (folder) DrawIcon(ThemeIcon("folderOpen"), cdl, ImVec2(p.x, p.y + (h - icon) / 2), icon, dim);
    DrawTextIn(cdl, ImVec2(p.x + icon + pad, p.y), ImVec2(listW - icon - pad * 3, h), DisplayText(label), nullptr, fg,
               Align::Leading);
    return twice ? 2 : clicked ? 1 : 0;
  };
  bool atRoot = fs::path(browser_.Dir()) == fs::path(browser_.Dir()).parent_path();
  // Up relists before the loop below starts, so the loop already sees the new folder.
  if (!atRoot && row(-1, KitString("file.parent"), false, true) > 0) {
    browser_.Up();
    Sync();
  }
  std::string chosen;
  for (int i = 0; i < static_cast<int>(browser_.Items().size()); ++i) {
    const FileItem item = browser_.Items()[i];
    int hit = row(i, item.name, browser_.Selected() == i, item.dir);
    // Folders open on a single click, files on a double one, whose first click has already
    // selected the file.
    if (hit == 2 || (hit == 1 && item.dir)) {
      chosen = browser_.Activate(i);
      Sync();
      // Activate may have replaced the items, so the remaining indices no longer fit this pass.
      break;
    }
    if (hit == 1) {
      browser_.Select(i);
      Sync();
    }
  }
  ImGui::EndChild();

  // Name, hidden files and the buttons.
  float y = origin.y + avail.y - bottomH + pad;
  std::string nameLabel = KitString("file.name");
  float labelW = MeasureText(nameLabel, bold).x + pad;
  DrawTextIn(dl, ImVec2(origin.x, y), ImVec2(labelW, line), nameLabel, bold, fg, Align::Leading);
  name_->Draw(ImVec2(origin.x + labelW, y + (line - name_->MinSize().y) / 2),
              ImVec2(avail.x - labelW, name_->MinSize().y));
  y += line + pad;
  hidden_->Draw(ImVec2(origin.x, y), hidden_->MinSize());
  float bw = std::max({open_->MinSize().x, cancel_->MinSize().x, 90.f});
  float bh = open_->MinSize().y;
  // Right-aligned: with avail.x 680, bw 90 and pad 4, Cancel spans 492 to 582 and Open 590 to 680.
  cancel_->Draw(ImVec2(origin.x + avail.x - bw * 2 - pad * 2, y), ImVec2(bw, bh));
  open_->Draw(ImVec2(origin.x + avail.x - bw, y), ImVec2(bw, bh));
  // Everything was placed by hand; the Dummy tells ImGui how much room it takes.
  ImGui::SetCursorScreenPos(origin);
  ImGui::Dummy(avail);
  ImGui::End();
  // A row's pick waits until the window has ended, since Finish removes the overlay and runs the
  // caller's code.
  if (!chosen.empty()) Finish(chosen);
}

// If the canvas is no longer alive, the dialog comes back unshown and onResult has not run.
std::shared_ptr<FileDialog> ShowFileOpen(Canvas* parent, const std::string& dir, FileDialog::Result onResult) {
  auto d = std::make_shared<FileDialog>(parent, FileBrowser(dir), std::move(onResult));
  d->Show();
  return d;
}

}  // namespace ui
