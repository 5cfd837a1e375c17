// The people behind the program, shown in a small window of its own that
// the settings dialog opens.
#pragma once

#include <string>
#include <vector>

namespace ui {
class Window;
}

namespace credits {

struct Link {
  std::string Title;
  std::string URL;  // empty or unparsable: the title is shown as plain text
};

struct Person {
  std::string Name;
  std::string Role;
  std::vector<Link> Links;
};

// The six people, their texts in the current language.
std::vector<Person> People();

// Opens the credits window on the UI thread, or brings the open one to the
// front; returns at once. app is the kit's main window, whose loop serves
// the credits window too (may be null).
void Show(ui::Window* app);

// The open credits window, or null (UI thread).
ui::Window* OpenWindow();

}  // namespace credits
