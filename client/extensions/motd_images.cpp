// The page's picture loader and its process-wide cache, emptied when the downloads are cancelled.
#include "extensions/motd_images.h"

#include <cstring>
#include <map>

#include "extensions/motd_fetcher.h"
#include "extensions/motd_html.h"
#include "stb_image.h"

namespace {

// Turns a picture reference into RGBA pixels and remembers the outcome, failures included, in one
// cache for the process. Get resolves the reference to a key, empties the cache if downloads were
// cancelled, then takes bytes from a data: text, the host's file loader or the downloader and
// decodes them within the remaining budget. A download still under way leaves no entry, so the
// caller has to ask again. Returned pointers lead into the cache and end when it is emptied.
struct ImageCache {
  // Keyed by resolved address, or by the whole data: text. A width below 1 marks a remembered
  // failure.
  std::map<std::string, MotdImage> entries;
  uint32_t generation = 0;
  size_t decoded = 0;
};
ImageCache g_images;

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Only the web's picture formats reach the decoder; its other readers are not meant for hostile bytes.
bool WebPictureFormat(const std::vector<uint8_t>& b) {
  auto is = [&](const char* magic, size_t n) { return b.size() >= n && std::memcmp(b.data(), magic, n) == 0; };
  return is("\x89PNG\r\n\x1a\n", 8) || is("\xFF\xD8\xFF", 3) || is("GIF87a", 6) || is("GIF89a", 6) || is("BM", 2);
}

}  // namespace

// Gathers six bits a character and writes a byte once eight are there: "TW" gives 19 and 22,
// joined to 1238, and 1238 >> 4 is 77, 'M'. Characters outside the alphabet are skipped, '=' ends
// the text, and leftover bits are dropped.
std::vector<uint8_t> MotdBase64_Decode(const std::string& text) {
  std::vector<uint8_t> out;
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    if (c == '=') break;
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '+') v = 62;
    else if (c == '/') v = 63;
    else continue;
    bits = (bits << 6 | static_cast<uint32_t>(v)) & 0xFFFFFF;
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<uint8_t>(bits >> count));
    }
  }
  return out;
}

// Gives a relative path, or empty when the reference is no local file: "/gfx/a.png" becomes
// "gfx/a.png". Two dots in a row are refused anywhere, even inside a name.
std::string MotdImageLoader_LocalPath(const std::string& reference) {
  for (const char* scheme : {"http://", "https://", "data:", "file:"})
    if (StartsWith(reference, scheme)) return {};
  size_t start = reference.find_first_not_of("/\\");
  std::string path = start == std::string::npos ? std::string() : reference.substr(start);
  if (StartsWith(path, "./")) path.erase(0, 2);
  if (path.find("..") != std::string::npos || path.find(':') != std::string::npos) return {};
  return path;
}

// Writes to out only on success, so a failed decode leaves the caller's entry without a picture.
bool MotdImage_Decode(const std::vector<uint8_t>& bytes, size_t budgetLeft, MotdImage& out) {
  if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX) || !WebPictureFormat(bytes)) return false;
  const int length = static_cast<int>(bytes.size());
  int w = 0, h = 0, channels = 0;
  // The size first: a small file may declare a picture of gigabytes.
  if (!stbi_info_from_memory(bytes.data(), length, &w, &h, &channels)) return false;
  if (w < 1 || h < 1 || w > MotdImageLoader::kMaxSide || h > MotdImageLoader::kMaxSide) return false;
  // Widened before multiplying. The largest picture, 4096 by 4096, needs 67108864 bytes, half of
  // the whole budget.
  const size_t need = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
  if (need > budgetLeft) return false;
  stbi_uc* pixels = stbi_load_from_memory(bytes.data(), length, &w, &h, &channels, 4);
  if (!pixels) return false;
  // The load wrote w and h again, and the copy below is sized from them.
  if (w < 1 || h < 1 || w > MotdImageLoader::kMaxSide || h > MotdImageLoader::kMaxSide) {
    stbi_image_free(pixels);
    return false;
  }
  out.width = w;
  out.height = h;
  out.pixels.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(pixels);
  return true;
}

const MotdImage* MotdImageLoader::Get(const MotdImageHost& host, const std::string& reference,
                                      const std::string& base) {
  if (reference.empty()) return nullptr;
  const MotdPageSettings& settings = host.Settings();
  std::string key = reference;
  if (!StartsWith(reference, "data:")) {
    const std::string& fallback = !host.BaseAddress().empty() ? host.BaseAddress() : settings.pageAddress;
    const std::string& useBase = !base.empty() ? base : fallback;
    std::string resolved = MotdUrl_Resolve(useBase, reference);
    // A base given by the caller that doesn't resolve falls back to the document's address, or the
    // page address from the settings.
    if (resolved.empty() && !base.empty()) resolved = MotdUrl_Resolve(fallback, reference);
    if (!resolved.empty()) key = resolved;
  }

  const uint32_t generation = MotdFetcher::CancelGeneration();
  if (generation != g_images.generation) {
    g_images.entries.clear();
    g_images.decoded = 0;
    g_images.generation = generation;
  }
  auto found = g_images.entries.find(key);
  if (found != g_images.entries.end()) return found->second.width >= 1 ? &found->second : nullptr;

  std::vector<uint8_t> bytes;
  if (StartsWith(key, "data:")) {
    const size_t comma = key.find(',');
    const size_t marker = key.find(";base64");
    // The marker counts only before the comma; after it, it would be part of the data.
    if (comma != std::string::npos && marker != std::string::npos && marker < comma)
      bytes = MotdBase64_Decode(key.substr(comma + 1));
  } else if (!StartsWith(key, "http://") && !StartsWith(key, "https://")) {
    const std::string path = MotdImageLoader_LocalPath(key);
    if (!path.empty() && settings.loadFile && !settings.loadFile(path, bytes)) bytes.clear();
  } else {
    if (!settings.remoteContent || !MotdUrl_IsHttp(key)) {
      // Indexing inserts an entry without a picture, so the refusal stands until the cache is
      // emptied.
      g_images.entries[key];
      return nullptr;
    }
    switch (MotdFetcher::Status(key, &bytes)) {
      case MotdFetchState::Absent: MotdFetcher::Request(key); return nullptr;
      case MotdFetchState::Pending: return nullptr;
      case MotdFetchState::Failed: g_images.entries[key]; return nullptr;
      case MotdFetchState::Done: break;
    }
  }

  // Made before decoding, so bytes that are missing or unreadable are remembered too and not tried
  // at each layout.
  MotdImage& entry = g_images.entries[key];
  if (!bytes.empty() && MotdImage_Decode(bytes, kDecodedBudget - g_images.decoded, entry))
    g_images.decoded += entry.pixels.size();
  return entry.width >= 1 ? &entry : nullptr;
}

size_t MotdImageLoader::DecodedBytes() { return g_images.decoded; }
size_t MotdImageLoader::CachedCount() { return g_images.entries.size(); }
void MotdImageLoader::ResetProcessState() { g_images = ImageCache{}; }
