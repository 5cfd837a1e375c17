// Pictures of the message-of-the-day page: data: addresses, game files and downloads, decoded once and cached.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "extensions/motd_canvas.h"
#include "extensions/motd_settings.h"

// What the loader asks of the page being laid out (the document container).
class MotdImageHost {
 public:
  virtual const MotdPageSettings& Settings() const = 0;
  virtual const std::string& BaseAddress() const = 0;  // the document's, empty until the page sets one

 protected:
  ~MotdImageHost() = default;
};

class MotdImageLoader {
 public:
  static constexpr int kMaxSide = 4096;
  // Decoded bytes the cache may hold; a picture beyond it is a cached failure.
  static constexpr size_t kDecodedBudget = 128u << 20;

  // The picture, or null when it cannot be had (yet).
  static const MotdImage* Get(const MotdImageHost& host, const std::string& reference, const std::string& base);
  static size_t DecodedBytes();
  static size_t CachedCount();
  static void ResetProcessState();
};

std::vector<uint8_t> MotdBase64_Decode(const std::string& text);
std::string MotdImageLoader_LocalPath(const std::string& reference);
// Width and height from 1 to 4096 and within the budget, then decoded to RGBA; false otherwise.
bool MotdImage_Decode(const std::vector<uint8_t>& bytes, size_t budgetLeft, MotdImage& out);
