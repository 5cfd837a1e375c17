// A small file-open dialog in the modal layer: one folder's entries with
// its parent, hidden files on request, a few places to start from and the
// chosen file's name. The browsing itself is plain code (FileBrowser).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "internal/app/ui/buttons.h"
#include "internal/app/ui/canvas.h"
#include "internal/app/ui/entry.h"
#include "internal/i18n/i18n.h"

namespace ui {

// One entry of a listed folder.
struct FileItem {
  std::string name;
  bool dir = false;  // a folder (links to folders count)
  bool operator==(const FileItem&) const = default;
};

// Where the dialog is and what is chosen; reads the file system only.
class FileBrowser {
 public:
  // Starts in dir; an empty or unreadable dir starts in the working folder,
  // else the home folder, else the root.
  explicit FileBrowser(const std::string& dir = "");

  const std::string& Dir() const { return dir_; }
  // Folders first, then files, each by name ignoring letter case; names
  // beginning with "." only while hidden files are shown.
  const std::vector<FileItem>& Items() const { return items_; }
  bool ShowHidden() const { return hidden_; }
  void SetShowHidden(bool on);

  // Lists another folder; an error (and nothing changes) when it cannot be
  // read.
  i18n::Error GoTo(const std::string& path);
  // The parent folder; false at the root.
  bool Up();
  // A click on an item: a file's name becomes the name; -1 clears the
  // selection.
  void Select(int index);
  int Selected() const { return selected_; }
  // An item opened (double click): a folder is entered, a file chosen.
  // Returns the chosen file's path, or empty.
  std::string Activate(int index);

  // The name typed or selected; a name holding "/" is a path (absolute, or
  // below the folder).
  const std::string& Name() const { return name_; }
  void SetName(std::string name);
  // What the name points at: a file to open (its full path), a folder to
  // enter, or nothing usable.
  enum class Target { None, File, Folder };
  Target Resolve(std::string* path) const;
  // Open: enters a named folder (returns empty) or gives the file's path.
  std::string Open();

  // Places to start from: the home folder and the root, those that exist.
  static std::vector<std::string> Places();

 private:
  void List();
  std::string dir_;
  std::vector<FileItem> items_;
  bool hidden_ = false;
  int selected_ = -1;
  std::string name_;
};

// The dialog over a canvas. onResult runs once: with the chosen file's path,
// or with an empty path when dismissed, or with an error when the chosen
// file cannot be read.
class FileDialog : public Overlay, public std::enable_shared_from_this<FileDialog> {
 public:
  using Result = std::function<void(const std::string& path, const i18n::Error& err)>;
  FileDialog(Canvas* parent, FileBrowser browser, Result onResult);

  void Show();
  // Dismisses it (as Cancel does).
  void Hide();
  bool Shown() const { return shown_; }
  FileBrowser& Browser() { return browser_; }
  Entry& NameEntry() { return *name_; }
  Button& OpenButton() { return *open_; }

  void DrawOverlay(Canvas& c, bool top) override;
  const char* WindowName() const override { return windowName_.c_str(); }

 private:
  void Finish(const std::string& path);
  void Sync();
  Canvas* parent_;
  FileBrowser browser_;
  Result onResult_;
  std::string windowName_;
  bool shown_ = false, done_ = false;
  std::shared_ptr<Entry> name_;
  std::shared_ptr<Button> open_, cancel_;
  std::shared_ptr<Check> hidden_;
};

// Opens the dialog over the canvas, starting in dir (empty: see FileBrowser).
std::shared_ptr<FileDialog> ShowFileOpen(Canvas* parent, const std::string& dir, FileDialog::Result onResult);

}  // namespace ui
