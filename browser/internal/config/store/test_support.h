// Helpers for the store's tests: the tests' temporary folder and file access.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "internal/testenv/temp_dir.h"

namespace store::testing {

using TempDir = testenv::TempDir;

// Lets tests plant and inspect files without going through the store, so its reads and writes are
// checked independently. Slurp and Spit use binary mode to keep bytes as they are; Slurp gives an
// empty string for a file it cannot open.
inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void Spit(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

inline bool Exists(const std::string& path) { return std::filesystem::exists(path); }

inline unsigned Mode(const std::string& path) {
  // Zeroed, so a failed stat gives mode 0.
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// Names in folder that end in ".tmp".
inline int TempFiles(const std::string& folder) {
  int n = 0;
  // With an error code, a missing folder counts as 0 instead of throwing.
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec))
    if (e.path().extension() == ".tmp") ++n;
  return n;
}

}  // namespace store::testing
