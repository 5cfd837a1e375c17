// Fuzz entry: any bytes as the ban file; load, save, load again gives the same ids in the same order.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hud/voice_status.h"

namespace {
// The folder is made on first use and kept for the life of the process, so later inputs overwrite
// the same ban file. mkdtemp writes into its argument, hence the local array.
const std::string& Folder() {
  static const std::string folder = [] {
    char name[] = "/tmp/voice_ban_fuzz_XXXXXX";
    const char* made = ::mkdtemp(name);
    if (!made) std::abort();
    return std::string(made);
  }();
  return folder;
}

// Each id is copied with an explicit length of 16, so a zero byte inside it does not cut it short.
std::vector<std::string> Ids(const VoiceBanList& list) {
  std::vector<std::string> ids;
  list.ForEach([&](const uint8_t* id) { ids.emplace_back(reinterpret_cast<const char*>(id), 16); });
  return ids;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = Folder() + "/" + kVoiceBanFile;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) std::abort();
  if (size) std::fwrite(data, 1, size, file);
  // Closing flushes the bytes, so LoadFile sees the whole input.
  std::fclose(file);
  VoiceBanList first;
  first.LoadFile(Folder().c_str());
  const std::vector<std::string> ids = Ids(first);
  if (!first.SaveFile(Folder().c_str())) std::abort();
  VoiceBanList second;
  // The first load may refuse the bytes, so its result is not tested; this one reads what SaveFile
  // just wrote.
  if (second.LoadFile(Folder().c_str()) != VoiceBanList::LoadResult::Read) std::abort();
  if (Ids(second) != ids) std::abort();
  for (const std::string& id : ids)
    if (!second.IsBanned(reinterpret_cast<const uint8_t*>(id.data()))) std::abort();
  return 0;
}
