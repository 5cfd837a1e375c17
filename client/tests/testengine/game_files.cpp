// The game's file system, in memory.
#include "tests/testengine/game_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

// The pointer leads into the map, so it holds only until the path is removed or the files are
// cleared.
const std::string* CGameFiles::Find(const std::string& path) const {
  auto it = files_.find(path);
  return it == files_.end() ? nullptr : &it->second;
}

uint8_t* CGameFiles::Load(const char* path, int* length) {
  if (length) *length = 0;
  const std::string* content = path ? Find(path) : nullptr;
  if (!content) return nullptr;
  // The extra byte is not counted in the length: 5 bytes of content allocate 6 and report 5.
  auto* data = static_cast<uint8_t*>(std::malloc(content->size() + 1));
  std::memcpy(data, content->data(), content->size());
  data[content->size()] = 0;
  if (length) *length = static_cast<int>(content->size());
  outstanding_.insert(data);
  return data;
}

void CGameFiles::Free(void* data) {
  if (!data) return;
  // Erasing doubles as the ownership check, so a second Free of one pointer fails the test instead
  // of freeing twice.
  if (!outstanding_.erase(data)) {
    ADD_FAILURE() << "freeGameFile of memory that loadGameFile did not hand out";
    return;
  }
  std::free(data);
}

void CGameFiles::Clear() {
  for (void* data : outstanding_) std::free(data);
  outstanding_.clear();
  files_.clear();
}
