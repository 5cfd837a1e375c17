// Picture makers for the message-of-the-day tests.
#include "tests/motd_page_fixture.h"

#include <fstream>
#include <iterator>

#include "stb_image_write.h"

namespace {
// The picture writer may deliver its output in several pieces, so each is appended to the string
// passed as context.
void Collect(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}
// Writes the highest byte first, as PNG requires: 13 becomes 00 00 00 0D.
void Be32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift & 0xFF));
}
}  // namespace

// rgba must hold width x height x 4 bytes, since its size is not checked here.
std::string MakePng(int width, int height, const std::vector<uint8_t>& rgba) {
  std::string out;
  stbi_write_png_to_func(Collect, &out, width, height, 4, rgba.data(), width * 4);
  return out;
}

std::string MakeBmp(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  for (size_t i = 0; i < rgb.size(); i += 3) {
    rgb[i] = r;
    rgb[i + 1] = g;
    rgb[i + 2] = b;
  }
  std::string out;
  stbi_write_bmp_to_func(Collect, &out, width, height, 3, rgb.data());
  return out;
}

// The header's length of 13 covers two 4-byte sizes and the five bytes after them. No pixel data
// follows, so a reader can refuse the size from the header alone.
std::string MakePngHeaderOnly(uint32_t width, uint32_t height) {
  std::string out("\x89PNG\r\n\x1a\n", 8);
  Be32(out, 13);
  out += "IHDR";
  Be32(out, width);
  Be32(out, height);
  out += std::string("\x08\x06\x00\x00\x00", 5);
  Be32(out, 0);  // the reader does not check sums
  Be32(out, 0);
  out += "IEND";
  Be32(out, 0);
  return out;
}

// The casts to uint8_t keep bytes above 7F from turning negative and filling the upper bits. A
// leftover byte or two is padded with '=': "a" gives the indexes 24 and 16, so "YQ==".
std::string Base64(const std::string& bytes) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t v = uint32_t{static_cast<uint8_t>(bytes[i])} << 16 |
                       uint32_t{static_cast<uint8_t>(bytes[i + 1])} << 8 | static_cast<uint8_t>(bytes[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out.push_back(alphabet[v >> s & 63]);
  }
  if (i < bytes.size()) {
    uint32_t v = uint32_t{static_cast<uint8_t>(bytes[i])} << 16;
    if (i + 1 < bytes.size()) v |= uint32_t{static_cast<uint8_t>(bytes[i + 1])} << 8;
    out.push_back(alphabet[v >> 18 & 63]);
    out.push_back(alphabet[v >> 12 & 63]);
    out.push_back(i + 1 < bytes.size() ? alphabet[v >> 6 & 63] : '=');
    out.push_back('=');
  }
  return out;
}

// A file that can't be opened gives an empty string and no error, so a missing fixture shows up
// only in the checks that use it.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Repeat(const std::string& piece, size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}
