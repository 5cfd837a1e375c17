// File streams, line reading and memory files.
#include "support/file.h"

#include <cstring>
#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "support/array.h"
#include "support/net_platform.h"
#include "support/path.h"

namespace tstd {
namespace {

// Gathers bytes until a line feed (kept) or the end; `next` gives a byte or -1.
template <class Next>
bool gather_line(String& out, Next next) {
  // Short lines are gathered in the 64 inline characters, and only longer ones need the array to
  // grow.
  SmallArray<char, 64> line;
  for (;;) {
    int c = next();
    if (c < 0) break;
    if (!line.push(static_cast<char>(c))) fatal_error("Array: reserve failed");
    if (c == '\n') break;
  }
  // Assigned even when nothing was read, so the caller never keeps the text of an earlier line. A
  // blank line still holds its line feed, so an empty result means the end.
  out.assign(line.data(), line.length());
  return !out.empty();
}

}  // namespace

bool File::open(StringRef path, const char* mode) {
  // Closing first means that a failed open leaves a closed File of size 0, not the previous
  // stream.
  close();
  String native = Path::native(path);
  handle_ = std::fopen(native.c_str(), mode);
  if (handle_ == nullptr) return false;
  // A stream that cannot seek still counts as open, but its size stays 0. After measuring, the
  // position returns to the start for the first read.
  if (std::fseek(handle_, 0, SEEK_END) == 0) {
    long end = std::ftell(handle_);
    size_ = end < 0 ? 0 : static_cast<size_t>(end);
    std::fseek(handle_, 0, SEEK_SET);
  }
  return true;
}

void File::close() {
  if (handle_ != nullptr) std::fclose(handle_);
  handle_ = nullptr;
  size_ = 0;
}

bool File::read_line(String& out) {
  if (handle_ == nullptr) {
    out.assign("", 0);
    return false;
  }
  // getc gives bytes as 0 to 255 and a negative value at the end, so a byte such as 0xFF is not
  // taken for the end.
  return gather_line(out, [this] { return std::getc(handle_); });
}

size_t File::read(void* buffer, size_t bytes) {
  return handle_ == nullptr || bytes == 0 ? 0 : std::fread(buffer, 1, bytes, handle_);
}

size_t File::write(const void* bytes, size_t count) {
  return handle_ == nullptr || count == 0 ? 0 : std::fwrite(bytes, 1, count, handle_);
}

bool File::flush() { return handle_ != nullptr && std::fflush(handle_) == 0; }

bool write_file_replacing(StringRef path, const void* bytes, size_t count, bool owner_only) {
  String temporary(path);
  // "kept.cfg" is written as "kept.cfg.tmp" in the same folder, which keeps the later rename
  // within one file system.
  temporary.append(".tmp");
  const String native_tmp = Path::native(temporary.view());
  std::FILE* file = std::fopen(native_tmp.c_str(), "wb");
  if (file == nullptr) return false;
  // A count of 0 skips fwrite and still produces an empty file. A full count only means that the
  // stream took the bytes, as they may still be in its buffer.
  bool written = count == 0 || std::fwrite(bytes, 1, count, file) == count;
#if !defined(_WIN32)
  // The mode is set through the open descriptor before the rename, so the new file already has it
  // when it takes over the path.
  if (owner_only) written = written && ::fchmod(fileno(file), S_IRUSR | S_IWUSR) == 0;
#endif
  if (!written) {
    std::fclose(file);
  } else if (detail::place_written_file(file, native_tmp.c_str(), Path::native(path).c_str(),
                                        detail::Placing::Replace) == detail::Placed::Done) {
    return true;
  }
  // Both a failed write and a failed placing end here. A failed fopen returned earlier, so
  // whatever blocked the temporary name is left alone.
  std::remove(native_tmp.c_str());
  return false;
}

bool File::seek(int64_t offset, int origin) {
  return handle_ != nullptr && std::fseek(handle_, static_cast<long>(offset), origin) == 0;
}

int64_t File::tell() const { return handle_ == nullptr ? -1 : static_cast<int64_t>(std::ftell(handle_)); }

MemFileLoader& MemFileLoader::instance() {
  static MemFileLoader loader;
  return loader;
}

uint8_t* MemFileLoader::load_from_disk(const char* path, int32_t* length) {
  // Cleared first, so each failure below reports length 0 along with null.
  if (length != nullptr) *length = 0;
  File f;
  // An empty file is refused like a missing one, and the upper limit keeps the size within the
  // int32_t length.
  if (path == nullptr || !f.open(path, "rb") || f.size() == 0 || f.size() > static_cast<size_t>(INT32_MAX))
    return nullptr;
  auto* data = static_cast<uint8_t*>(allocate(1, f.size()));
  if (f.read(data, f.size()) != f.size()) {
    // The qualifier is needed because the member named release hides the free function here.
    tstd::release(data);
    return nullptr;
  }
  if (length != nullptr) *length = static_cast<int32_t>(f.size());
  return data;
}

void MemFileLoader::release_from_disk(uint8_t* data) { tstd::release(data); }

bool MemFile::open(StringRef path) {
  close();
  MemFileLoader& loader = MemFileLoader::instance();
  if (loader.load.empty()) return false;
  // The callback takes a C string, while a StringRef carries a length and need not end in a zero
  // byte.
  String terminated(path);
  int32_t length = 0;
  uint8_t* bytes = loader.load(terminated.c_str(), &length);
  if (bytes == nullptr) return false;
  // Stored before the length is judged, so close still gives the bytes back when the length is
  // zero or negative and open returns false.
  data_ = bytes;
  size_ = length < 0 ? 0 : static_cast<size_t>(length);
  return size_ > 0;
}

void MemFile::close() {
  if (data_ != nullptr) {
    MemFileLoader& loader = MemFileLoader::instance();
    // The callback is looked up at closing time, so the loader's pair must stay installed as long
    // as a MemFile holds bytes.
    if (!loader.release.empty()) loader.release(data_);
  }
  data_ = nullptr;
  size_ = 0;
  position_ = 0;
}

size_t MemFile::read(void* buffer, size_t bytes) {
  // position_ never exceeds size_, so the subtraction cannot wrap. With 11 bytes held and position
  // 6, a request for 100 gives 5.
  size_t n = size_ - position_ < bytes ? size_ - position_ : bytes;
  if (n > 0) std::memcpy(buffer, data_ + position_, n);
  position_ += n;
  return n;
}

bool MemFile::read_line(String& out) {
  // The bytes are unsigned, so they widen to 0 to 255 and cannot be mistaken for the -1 that marks
  // the end.
  return gather_line(out, [this] { return position_ < size_ ? static_cast<int>(data_[position_++]) : -1; });
}

}  // namespace tstd
