// Files: a C-library stream with its size, and whole files in memory loaded
// through callbacks that the configuration subsystem installs.
#pragma once

#include <cstdint>
#include <cstdio>

#include "support/lambda.h"
#include "support/string.h"

namespace tstd {

class File {
 public:
  File() = default;
  // Opens at once; see open.
  File(StringRef path, const char* mode) { open(path, mode); }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() { close(); }

  // Closes what was open, then opens the path (its separators mapped to the
  // platform's) with a C-library mode; true when it opened. The size is
  // measured at once.
  bool open(StringRef path, const char* mode);
  // Closes the stream when one is open; the size becomes 0 in every case.
  void close();
  bool is_open() const { return handle_ != nullptr; }
  size_t size() const { return size_; }
  FILE* handle() const { return handle_; }

  // The next line with its line feed (and any carriage return before it);
  // the last line may lack one. False only at the end with nothing read, or
  // for a closed file.
  bool read_line(String& out);
  // Bytes read or written; 0 for a closed file.
  size_t read(void* buffer, size_t bytes);
  size_t write(const void* bytes, size_t count);
  // True when the whole text was written.
  bool write(StringRef text) { return write(text.data, text.length) == text.length; }
  bool flush();
  // origin is SEEK_SET, SEEK_CUR or SEEK_END.
  bool seek(int64_t offset, int origin);
  // -1 for a closed file.
  int64_t tell() const;

 private:
  FILE* handle_ = nullptr;  // null when closed
  size_t size_ = 0;         // bytes, measured when opened
};

// Writes the bytes to a temporary file beside the path and renames it over the path, so the old file stays
// whole until the new one is; owner_only makes the file readable by its owner alone (it holds a secret).
// False, with nothing left behind, when any step fails.
bool write_file_replacing(StringRef path, const void* bytes, size_t count, bool owner_only = false);
inline bool write_file_replacing(StringRef path, StringRef text, bool owner_only = false) {
  return write_file_replacing(path, text.data, text.length, owner_only);
}

// The process-wide pair of callbacks behind MemFile; both empty until the
// configuration subsystem installs them.
class MemFileLoader {
 public:
  static MemFileLoader& instance();

  Lambda<uint8_t*(const char* path, int32_t* length)> load;  // the whole file, or null
  Lambda<void(uint8_t* data)> release;                       // takes back what load gave

  // Callbacks that read files straight from disk, for where no engine file
  // system serves them.
  static uint8_t* load_from_disk(const char* path, int32_t* length);
  static void release_from_disk(uint8_t* data);

 private:
  MemFileLoader() = default;
};

// A whole file in memory; the bytes belong to the loader and go back to it
// on close.
class MemFile {
 public:
  MemFile() = default;
  MemFile(const MemFile&) = delete;
  MemFile& operator=(const MemFile&) = delete;
  ~MemFile() { close(); }

  // Closes the current contents, then loads the path through the installed
  // callback; a negative length or a null pointer gives size 0. True when it
  // holds at least one byte.
  bool open(StringRef path);
  void close();

  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  StringRef text() const { return StringRef(reinterpret_cast<const char*>(data_), size_); }

  size_t position() const { return position_; }
  void seek(size_t position) { position_ = position < size_ ? position : size_; }
  // Reads from the position on, as File does.
  size_t read(void* buffer, size_t bytes);
  bool read_line(String& out);

 private:
  uint8_t* data_ = nullptr;  // null when empty
  size_t size_ = 0;          // bytes held
  size_t position_ = 0;      // read offset
};

}  // namespace tstd
