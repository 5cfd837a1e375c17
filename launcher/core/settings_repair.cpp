// Settings repair: judged on the JSON library's document tree, written back
// by editing the text of the game sections alone.
#include "core/settings_repair.h"

#include <cjson/cJSON.h>
#include <strings.h>

#include <array>
#include <memory>

#include "core/files.h"
#include "core/json_spans.h"

namespace launcher {
namespace {

struct DocDeleter {
  void operator()(cJSON* doc) const { cJSON_Delete(doc); }
};
using Doc = std::unique_ptr<cJSON, DocDeleter>;

struct TextDeleter {
  void operator()(char* text) const { cJSON_free(text); }
};

constexpr std::array<const char*, 5> kSections = {"game", "interface", "servers", "tabs", "window"};

bool known_section(const char* name) {
  if (!name) return false;
  for (const char* s : kSections) {
    if (::strcasecmp(s, name) == 0) return true;
  }
  return false;
}

}  // namespace

bool settings_document_valid(const cJSON* doc) {
  if (!doc || !cJSON_IsObject(doc)) return false;
  for (const cJSON* m = doc->child; m; m = m->next) {
    if (!known_section(m->string) || !cJSON_IsObject(m)) return false;
  }
  return true;
}

bool json_set_string(cJSON* object, const char* name, const std::string& text) {
  cJSON_DeleteItemFromObjectCaseSensitive(object, name);
  return cJSON_AddStringToObject(object, name, text.c_str()) != nullptr;
}

namespace {

bool is_game_section(const cJSON* item) {
  return item->string && ::strcasecmp(item->string, "game") == 0 && cJSON_IsObject(item);
}

// The last game section, which takes new members; null when there is none.
template <class Json>
Json* last_game_section(Json* doc) {
  Json* game = nullptr;
  for (Json* s = doc->child; s; s = s->next) {
    if (is_game_section(s)) game = s;
  }
  return game;
}

// The member the browser ends up with: it reads every game section in
// order, member names in any letter case, a later value over an earlier
// one, and a null value changes nothing.
const cJSON* effective_member(const cJSON* doc, const char* name) {
  const cJSON* found = nullptr;
  for (const cJSON* s = doc->child; s; s = s->next) {
    if (!is_game_section(s)) continue;
    for (const cJSON* m = s->child; m; m = m->next) {
      if (m->string && ::strcasecmp(m->string, name) == 0 && !cJSON_IsNull(m)) found = m;
    }
  }
  return found;
}

// Gives the browser this text for the member: every other spelling or copy
// of it leaves the game sections, and the text stands at the end of the last.
bool replace_member(cJSON* doc, cJSON* last_game, const char* name, const std::string& text) {
  for (cJSON* s = doc->child; s; s = s->next) {
    if (!is_game_section(s)) continue;
    for (cJSON* m = s->child; m;) {
      cJSON* next = m->next;
      if (m->string && ::strcasecmp(m->string, name) == 0) cJSON_Delete(cJSON_DetachItemViaPointer(s, m));
      m = next;
    }
  }
  return json_set_string(last_game, name, text);
}

}  // namespace

GameRepair plan_game_repair(const cJSON* doc, const std::string& default_exe,
                            const std::function<bool(const std::string&)>& path_exists) {
  GameRepair r;
  r.add_section = last_game_section(doc) == nullptr;

  const char* exe = cJSON_GetStringValue(effective_member(doc, "exe"));
  if (!exe || !path_exists(exe)) r.values.emplace_back("exe", default_exe);

  const char* params = cJSON_GetStringValue(effective_member(doc, "params"));
  if (!params || !*params) r.values.emplace_back("params", std::string(kDefaultParams));

  const char* mode = cJSON_GetStringValue(effective_member(doc, "launch_mode"));
  if (!mode || kCustomLaunchMode != mode) r.values.emplace_back("launch_mode", std::string(kCustomLaunchMode));
  return r;
}

bool apply_game_repair(cJSON* doc, const GameRepair& repair) {
  cJSON* game = last_game_section(doc);
  if (!game) game = cJSON_AddObjectToObject(doc, "game");
  if (!game) return false;
  for (const auto& [name, text] : repair.values) {
    if (!replace_member(doc, game, name.c_str(), text)) return false;
  }
  return true;
}

namespace {

// A text as the library writes it in JSON; none when it cannot.
std::optional<std::string> json_quote(const std::string& text) {
  const Doc item(cJSON_CreateString(text.c_str()));
  const std::unique_ptr<char, TextDeleter> printed(item ? cJSON_PrintUnformatted(item.get()) : nullptr);
  if (!printed) return std::nullopt;
  return std::string(printed.get());
}

// Names and texts of new members, each as JSON.
using Quoted = std::vector<std::pair<std::string, std::string>>;

std::size_t child_count(const cJSON* object) {
  std::size_t n = 0;
  for (const cJSON* m = object->child; m; m = m->next) ++n;
  return n;
}

// How a new member is laid out: the blanks before it and between its name
// and value, taken from a member beside it.
struct Layout {
  std::string lead;
  std::string separator = ":";
};

Layout layout_of(std::string_view text, const MemberSpan& m) {
  return {std::string(text.substr(m.lead, m.name - m.lead)),
          std::string(text.substr(m.name_end, m.value - m.name_end))};
}

// One level deeper than a member led by `outer`: the same line break and
// indentation, and one more step of it.
std::string deeper(const std::string& outer) {
  const auto line = outer.rfind('\n');
  if (line == std::string::npos) return outer;
  const std::string indent = outer.substr(line + 1);
  if (indent.empty()) return outer + "  ";
  return outer + (indent[0] == '\t' ? std::string("\t") : indent);
}

// The section's text without the removed members and with the added ones at
// its end; a section without members of its own lays them out one level
// deeper than `outer`, its own member in the document.
std::string rebuild_section(std::string_view text, const ObjectSpan& section, const std::vector<bool>& removed,
                            const Quoted& added, const Layout& outer) {
  std::string out = "{";
  bool first = true;
  for (std::size_t k = 0; k < section.members.size(); ++k) {
    if (removed[k]) continue;
    const MemberSpan& m = section.members[k];
    if (!first) out += ',';
    out.append(text.substr(m.lead, m.value_end - m.lead));
    first = false;
  }
  const std::size_t inner_end = section.members.empty() ? section.open + 1 : section.members.back().value_end;
  std::string closing(text.substr(inner_end, section.close - inner_end));
  if (!added.empty()) {
    Layout layout{deeper(outer.lead), outer.separator};
    if (!section.members.empty()) {
      layout = layout_of(text, section.members.back());
    } else if (outer.lead.find('\n') != std::string::npos) {
      closing = outer.lead;
    }
    for (const auto& [name, value] : added) {
      if (!first) out += ',';
      out += layout.lead + name + layout.separator + value;
      first = false;
    }
  }
  return out + closing + "}";
}

}  // namespace

std::optional<std::string> rewrite_game_sections(std::string_view text, const cJSON* doc, const GameRepair& repair) {
  std::size_t at = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  while (at < text.size() && json_blank(text[at])) ++at;
  const auto top = scan_object(text, at);
  if (!top || top->members.size() != child_count(doc)) return std::nullopt;
  Quoted added;
  for (const auto& [name, value] : repair.values) {
    auto quoted_name = json_quote(name);
    auto quoted_value = json_quote(value);
    if (!quoted_name || !quoted_value) return std::nullopt;
    added.emplace_back(std::move(*quoted_name), std::move(*quoted_value));
  }

  const cJSON* last_game = last_game_section(doc);
  std::string out;
  std::size_t copied = top->open;
  std::size_t k = 0;
  for (const cJSON* s = doc->child; s; s = s->next, ++k) {
    if (!is_game_section(s)) continue;
    const MemberSpan& place = top->members[k];
    const auto section = scan_object(text, place.value);
    if (!section || section->members.size() != child_count(s)) return std::nullopt;
    std::vector<bool> removed;
    for (const cJSON* m = s->child; m; m = m->next) {
      bool replaced = false;
      for (const auto& value : repair.values)
        replaced = replaced || (m->string && ::strcasecmp(m->string, value.first.c_str()) == 0);
      removed.push_back(replaced);
    }
    out.append(text.substr(copied, place.value - copied));
    out += rebuild_section(text, *section, removed, s == last_game ? added : Quoted{}, layout_of(text, place));
    copied = section->close + 1;
  }
  if (repair.add_section) {
    // A new section after the last member, laid out as that member is.
    const std::size_t end = top->members.empty() ? top->open + 1 : top->members.back().value_end;
    const Layout outer = top->members.empty() ? Layout{} : layout_of(text, top->members.back());
    out.append(text.substr(copied, end - copied));
    if (!top->members.empty()) out += ',';
    out += outer.lead + "\"game\"" + outer.separator + rebuild_section("{}", ObjectSpan{0, 1, {}}, {}, added, outer);
    copied = end;
  }
  out.append(text.substr(copied, top->close + 1 - copied));
  return out;
}

bool repair_settings_file(Platform& platform, const std::string& settings_path, const std::string& default_exe) {
  Doc doc;
  const FileRead read = platform.read_file(settings_path, kSettingsReadLimit);
  // The reading ends at the first zero byte, as for any C text.
  const std::string_view text = read.bytes ? std::string_view(read.bytes->c_str()) : std::string_view();
  if (read.opened) {
    if (read.bytes) doc.reset(cJSON_Parse(read.bytes->c_str()));
    if (!settings_document_valid(doc.get())) {
      doc.reset();
      const std::string backup = settings_path + ".bak";
      if (file_size(platform, backup) >= 0) platform.remove_file(backup);
      // A damaged file that could not be moved aside is the user's only copy.
      if (!platform.rename_file(settings_path, backup)) return true;
    }
  }

  const auto exists = [&](const std::string& path) { return file_size(platform, path) >= 0; };
  if (doc) {
    const GameRepair repair = plan_game_repair(doc.get(), default_exe, exists);
    if (!repair.changed()) return true;
    const auto rewritten = rewrite_game_sections(text, doc.get(), repair);
    // Through a temporary file: a crash while writing leaves the old file.
    return rewritten && platform.replace_file(settings_path, *rewritten);
  }

  // A new document, in the library's formatted form.
  doc.reset(cJSON_CreateObject());
  if (!doc || !apply_game_repair(doc.get(), plan_game_repair(doc.get(), default_exe, exists))) return false;
  const std::unique_ptr<char, TextDeleter> printed(cJSON_Print(doc.get()));
  return printed && platform.replace_file(settings_path, printed.get());
}

}  // namespace launcher
