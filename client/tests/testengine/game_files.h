// The game's file system, in memory.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

class CGameFiles {
 public:
  void Add(const std::string& path, const std::string& content) { files_[path] = content; }
  void Remove(const std::string& path) { files_.erase(path); }
  const std::string* Find(const std::string& path) const;
  // A copy with a terminating 0 byte that the caller hands back to Free; null when missing.
  uint8_t* Load(const char* path, int* length);
  void Free(void* data);
  size_t Outstanding() const { return outstanding_.size(); }
  void Clear();

 private:
  std::map<std::string, std::string> files_;
  std::set<void*> outstanding_;
};
