// Whole-file reads routed to the engine's file system, and the game's texture material table.
#include "console/config.h"
#include "engine/engine.h"
#include "support/file.h"

namespace bot {

namespace {
bool g_memoryFilesPending = true;  // cleared by the first set-up of the process

constexpr const char* kBlank = "\r\n\t ";
}  // namespace

// LoadNames, LoadAvatars, LoadLogos and LoadLanguage call this before they open a file. The flag
// turns repeated calls into a single test.
void Config::SetupMemoryFiles() {
  if (!g_memoryFilesPending) return;
  tstd::MemFileLoader& loader = tstd::MemFileLoader::instance();
  loader.load = [](const char* path, int32_t* length) -> uint8_t* {
    // The length is zeroed first, so that the early return without an engine loader still leaves
    // the caller a defined value.
    if (length != nullptr) *length = 0;
    if (!engine().has<EngineSlot::EngineLoadFile>()) return nullptr;
    // The engine's file system takes "/"-separated paths relative to the game folder.
    String engine_path(path);
    for (size_t i = 0; i < engine_path.length(); ++i)
      if (engine_path[i] == '\\') engine_path.data()[i] = '/';
    int size = 0;
    uint8_t* data = engine().call<EngineSlot::EngineLoadFile>(engine_path.c_str(), &size);
    // A null result reports length 0, whatever the engine left in size.
    if (length != nullptr) *length = data != nullptr ? size : 0;
    return data;
  };
  loader.release = [](uint8_t* data) {
    if (data != nullptr && engine().has<EngineSlot::EngineFreeFile>()) engine().call<EngineSlot::EngineFreeFile>(data);
  };
  g_memoryFilesPending = false;
}

// Appends to out without clearing it. A line is one type letter and then a name, and the rest is
// ignored: "c METAL1 steel" gives type 'C' and name "METAL1".
void ParseTextureMaterials(tstd::StringRef text, tstd::Array<TextureMaterial>& out) {
  size_t start = 0;
  while (start < text.length) {
    size_t end = start;
    while (end < text.length && text.data[end] != '\n') ++end;
    tstd::StringRef line = tstd::StringRef(text.data + start, end - start).trim(kBlank);
    // Steps over the line feed. On a last line without one, start becomes length + 1 and the loop
    // ends.
    start = end + 1;
    if (line.empty() || line[0] == '#' || line[0] == '/' || line[0] == ';') continue;
    char type = line[0];
    // The line is not empty here, so length - 1 cannot wrap around.
    tstd::StringRef name = tstd::StringRef(line.data + 1, line.length - 1).trim(kBlank);
    size_t cut = 0;
    while (cut < name.length && name.data[cut] != ' ' && name.data[cut] != '\t') ++cut;
    name = tstd::StringRef(name.data, cut);
    if (name.empty()) continue;
    // Case is folded before the range test, so 'm' and 'M' are one type and digits or punctuation
    // drop the line.
    if (type >= 'a' && type <= 'z') type = static_cast<char>(type - 'a' + 'A');
    if (type < 'A' || type > 'Z') continue;
    out.push(TextureMaterial{type, String(name)});
  }
}

void Config::LoadTextureMaterials() {
  if (materialsLoaded) return;
  // Set before the file is opened, so a missing file is not looked for again while the flag stays
  // set.
  materialsLoaded = true;
  tstd::MemFile file;
  if (!file.open("sound/materials.txt")) return;
  ParseTextureMaterials(file.text(), materials);
}

}  // namespace bot
