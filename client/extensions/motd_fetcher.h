// The one download table the message-of-the-day page shares for pages, style sheets and pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class MotdFetchState { Absent = 0, Pending = 1, Done = 2, Failed = 3 };

class MotdFetcher {
 public:
  static constexpr size_t kMaxAddresses = 128;
  static constexpr size_t kMaxDownload = 4194304;
  static constexpr uint64_t kMaxStored = 8388608;

  static void Request(const std::string& address);
  static MotdFetchState Status(const std::string& address, std::vector<uint8_t>* bytes = nullptr);
  static void OnComplete(void* ignored, int success, const void* data, int size, int request);
  static int Progress();
  static size_t PendingCount();
  static uint32_t CompletionCount();
  static uint32_t CancelGeneration();
  static uint64_t StoredBytes();
  static void CancelAll();
  static void Shutdown();
  // Back to the state of a freshly loaded library; for tests, which load it once.
  static void ResetProcessState();
};
