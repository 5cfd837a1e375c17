// Outside input: a "Settings.json" that any program of the user may have
// damaged. The repair must end with a readable file whose game values, as
// the browser reads them, are usable, keep a damaged original whole as
// ".bak", leave the other sections byte for byte, and find nothing more to
// do when run again.
#include <cjson/cJSON.h>
#include <strings.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/json_spans.h"
#include "core/settings_repair.h"

namespace launcher {
namespace {

constexpr const char* kPath = "/app/vantordata/Settings.json";
constexpr const char* kDefaultExe = "/game/default";
constexpr const char* kInstalledExe = "/game/installed";

// Files in memory; the two folders and both engines exist.
class MemoryPlatform : public Platform {
 public:
  std::map<std::string, std::string> files;
  int writes = 0;

  std::optional<std::string> module_path() override { return "/app/Dunmark"; }
  std::optional<FileAttributes> attributes(const std::string& path) override {
    if (path == "/app" || path == "/app/vantordata") return FileAttributes{true, 0};
    if (path == kInstalledExe || path == kDefaultExe) return FileAttributes{false, 10};
    auto f = files.find(path);
    if (f == files.end()) return std::nullopt;
    return FileAttributes{false, static_cast<std::int64_t>(f->second.size())};
  }
  MakeDirResult make_dir(const std::string&) override { return MakeDirResult::already_exists; }
  bool remove_file(const std::string& path) override { return files.erase(path) > 0; }
  bool rename_file(const std::string& from, const std::string& to) override {
    auto f = files.find(from);
    if (f == files.end()) return false;
    std::string bytes = std::move(f->second);
    files.erase(f);
    files[to] = std::move(bytes);
    return true;
  }
  FileRead read_file(const std::string& path, std::int64_t limit) override {
    FileRead r;
    auto f = files.find(path);
    if (f == files.end()) return r;
    r.opened = true;
    const auto n = static_cast<std::int64_t>(f->second.size());
    if (n >= 1 && n <= limit) r.bytes = f->second;
    return r;
  }
  bool replace_file(const std::string& path, std::string_view bytes) override {
    ++writes;
    files[path] = std::string(bytes);
    return true;
  }
  bool truncate_file(const std::string&) override { return false; }
  bool open_log(const std::string&) override { return false; }
  void log_write(std::string_view) override {}
  std::optional<std::vector<std::string>> arguments() override { return std::vector<std::string>{}; }
  StartResult start_process(const StartRequest&) override { return {}; }
  std::string wanted_open_command(const std::string&) override { return {}; }
  OpenCommand read_open_command(std::size_t) override { return {}; }
  bool program_exists(const std::string&) override { return false; }
  bool register_scheme(const std::string&) override { return false; }
};

struct DocDeleter {
  void operator()(cJSON* d) const { cJSON_Delete(d); }
};
using Doc = std::unique_ptr<cJSON, DocDeleter>;

bool is_game(const cJSON* section) { return ::strcasecmp(section->string, "game") == 0; }

// The text of every section but the game ones, name and value as written.
std::vector<std::string> other_sections(const std::string& text, const cJSON* doc) {
  std::size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (at < text.size() && json_blank(text[at])) ++at;
  const auto top = scan_object(text, at);
  if (!top) std::abort();
  std::vector<std::string> out;
  std::size_t k = 0;
  for (const cJSON* s = doc->child; s; s = s->next, ++k) {
    if (k >= top->members.size()) std::abort();
    const MemberSpan& m = top->members[k];
    if (!is_game(s)) out.push_back(text.substr(m.name, m.value_end - m.name));
  }
  if (k != top->members.size()) std::abort();
  return out;
}

}  // namespace
}  // namespace launcher

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace launcher;
  const std::string original(reinterpret_cast<const char*>(data), size);
  MemoryPlatform p;
  p.files[kPath] = original;
  if (!repair_settings_file(p, kPath, kDefaultExe)) std::abort();

  // The document as the launcher read it (up to the first zero byte).
  Doc before(static_cast<std::int64_t>(size) <= kSettingsReadLimit && size > 0 ? cJSON_Parse(original.c_str())
                                                                               : nullptr);
  const bool damaged = !settings_document_valid(before.get());
  auto bak = p.files.find(std::string(kPath) + ".bak");
  if (damaged != (bak != p.files.end())) std::abort();
  if (damaged && bak->second != original) std::abort();

  Doc after(cJSON_Parse(p.files.at(kPath).c_str()));
  if (!settings_document_valid(after.get())) std::abort();
  // The game values as the browser reads them: the last of each name, in
  // any letter case, over every game section.
  auto browser_value = [&](const char* name) -> const char* {
    const cJSON* found = nullptr;
    for (const cJSON* s = after->child; s; s = s->next) {
      if (!is_game(s)) continue;
      for (const cJSON* m = s->child; m; m = m->next)
        if (m->string && ::strcasecmp(m->string, name) == 0 && !cJSON_IsNull(m)) found = m;
    }
    return cJSON_GetStringValue(found);
  };
  const char* exe = browser_value("exe");
  const char* params = browser_value("params");
  const char* mode = browser_value("launch_mode");
  // The engine path names something that exists (a folder counts).
  if (!exe || !p.attributes(exe)) std::abort();
  if (!params || !*params) std::abort();
  if (!mode || kCustomLaunchMode != mode) std::abort();
  if (!damaged) {
    // Every other section byte for byte, in its order (repeated names too).
    if (other_sections(original.c_str(), before.get()) != other_sections(p.files.at(kPath), after.get())) std::abort();
  }
  // A repaired file needs no second repair.
  const std::string repaired = p.files.at(kPath);
  const int writes = p.writes;
  if (!repair_settings_file(p, kPath, kDefaultExe)) std::abort();
  if (p.writes != writes || p.files.at(kPath) != repaired) std::abort();
  return 0;
}
