// What the HUD's texts ask of the engine: title-message records, user-information values and the window's safe area.
#include "tests/testengine/hud_script.h"

#include "tests/testengine/test_engine.h"

// The record holds raw pointers into the strings stored beside it. Each title has its own heap
// block, so those pointers and the returned reference survive other additions, until the same name
// is added again or the titles are cleared.
HudTitleMessage& CHudScript::AddTitle(const std::string& name, const std::string& text, int effect) {
  auto title = std::make_unique<TitleRecord>();
  title->name = name;
  title->text = text;
  title->record.effect = effect;
  title->record.name = title->name.c_str();
  title->record.text = title->text.c_str();
  HudTitleMessage& record = title->record;
  titles_[name] = std::move(title);
  return record;
}

HudTitleMessage* CHudScript::Title(const char* name) {
  // A null name must not reach find, which would build a std::string from it.
  auto it = name ? titles_.find(name) : titles_.end();
  return it == titles_.end() ? nullptr : &it->second->record;
}

void CHudScript::SetPlayerValue(int player, const std::string& key, const std::string& value) {
  values_[{player, key}] = value;
}

// Never returns null: a null key or an unscripted pair gives "". Other results point into the map
// and last until that value changes or is cleared.
const char* CHudScript::PlayerValue(int player, const char* key) const {
  auto it = key ? values_.find({player, key}) : values_.end();
  return it == values_.end() ? "" : it->second.c_str();
}

void CHudScript::Clear() {
  titles_.clear();
  values_.clear();
}

std::vector<std::string> ConsoleLinesBesideMissingData(const CCallLog& log, size_t from) {
  std::vector<std::string> lines;
  for (const std::string& line : log.Args("conPrintf", from)) {
    // rfind with position 0 tests only the start of the line, where the logged argument has its
    // opening quote. Both parts must match, so other dictionary messages are kept.
    bool missingFile =
        line.rfind("\"Localize_AddToDict(", 0) == 0 && line.find("couldn't open file") != std::string::npos;
    bool missingSuit = false;
    // These are prefixes: "flash_" also drops a line about "flash_empty".
    for (const char* sprite : {"suit", "cross", "dmg_bio", "flash_", "d_skull", "d_headshot", "title_", "stopwatch",
                               "dollar", "minus", "plus"})
      missingSuit |= line.rfind(std::string("\"GetSpriteIndex: ") + sprite, 0) == 0;
    if (!missingFile && !missingSuit) lines.push_back(line);
  }
  return lines;
}

// The insets live in the shared extension service, so each call overwrites those of the one
// before.
void* CHudScript::InsetsObject(float left, float top, float right, float bottom) {
  TestEngine().ext.insets = ExtWindowInsets{left, top, right, bottom};
  return TestEngine().ext.Object("WindowInsets");
}
