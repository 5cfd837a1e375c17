// The message-of-the-day download table over the engine's optional in-memory HTTP functions.
#include "extensions/motd_fetcher.h"

#include <map>

#include "extensions/ext_lookup.h"

namespace {

// Downloads each address at most once per table and keeps the outcome until CancelAll clears it.
// Request files an entry and hands the engine a numeric id; OnComplete turns that id back into the
// address and stores the bytes or a failure, and callers poll Status and Progress. Everything
// lives in one global without a lock, so requests, polls and completions must not run
// concurrently.
struct Entry {
  MotdFetchState state = MotdFetchState::Absent;
  std::vector<uint8_t> bytes;
};

struct FetcherState {
  std::map<int32_t, std::string> pending;
  std::map<std::string, Entry> resources;
  uint64_t stored = 0;
  // CancelAll leaves this running on, so a late completion of a cancelled request does not match a
  // newer one.
  int32_t nextId = 1;
  uint32_t completions = 0;
  uint32_t generation = 0;
  bool shutDown = false;
  bool looked = false;
  ExtHttpGetToMemoryFn get = nullptr;
  ExtHttpCancelMemoryRequestsFn cancel = nullptr;
};
FetcherState g_fetch;

void LookUpOnce() {
  if (g_fetch.looked) return;
  // Set before the lookup, so a missing function is reported once and not for every address.
  g_fetch.looked = true;
  const ExtHttpFns& http = ExtHttp();
  g_fetch.get = http.getToMemory;
  g_fetch.cancel = http.cancelMemoryRequests;
  if (!g_fetch.get) {
    ExtLog_Print(1,
                 "^5MOTD ^8| ^3no HTTP client in the engine^8: web pages and pictures of MOTDs are not "
                 "downloaded^7\n");
  } else if (!g_fetch.cancel) {
    ExtLog_Print(1, "^5MOTD ^8| ^3the engine can't cancel HTTP requests^8: MOTD downloads are disabled^7\n");
    // Request tests only this pointer, so clearing it makes both missing functions end in Failed.
    g_fetch.get = nullptr;
  }
}

}  // namespace

void MotdFetcher::Request(const std::string& address) {
  // Failed entries count too: an address is not retried until CancelAll empties the table.
  if (g_fetch.resources.count(address)) return;
  Entry& entry = g_fetch.resources[address];
  // The new entry is already counted here, hence > and not >=: with a limit of 2, the third
  // address makes the size 3 and fails.
  if (g_fetch.shutDown || g_fetch.resources.size() > kMaxAddresses || g_fetch.stored >= kMaxStored) {
    entry.state = MotdFetchState::Failed;
    return;
  }
  LookUpOnce();
  if (!g_fetch.get) {
    entry.state = MotdFetchState::Failed;
    return;
  }
  const int32_t id = g_fetch.nextId;
  // Wraps after four billion downloads rather than overflowing.
  g_fetch.nextId = static_cast<int32_t>(static_cast<uint32_t>(g_fetch.nextId) + 1u);
  // Filed before the engine is called, because the completion may arrive inside that call and must
  // find both the id and the Pending state.
  g_fetch.pending[id] = address;
  entry.state = MotdFetchState::Pending;
  if (g_fetch.get(address.c_str(), &MotdFetcher::OnComplete, id) == 0) {
    g_fetch.pending.erase(id);
    // The engine may have completed or cleared meanwhile; look the entry up again.
    auto it = g_fetch.resources.find(address);
    if (it != g_fetch.resources.end()) it->second.state = MotdFetchState::Failed;
  }
}

MotdFetchState MotdFetcher::Status(const std::string& address, std::vector<uint8_t>* bytes) {
  auto it = g_fetch.resources.find(address);
  if (it == g_fetch.resources.end()) return MotdFetchState::Absent;
  // The caller's vector is left untouched in every other state.
  if (it->second.state == MotdFetchState::Done && bytes) *bytes = it->second.bytes;
  return it->second.state;
}

void MotdFetcher::OnComplete(void*, int success, const void* data, int size, int request) {
  auto p = g_fetch.pending.find(request);
  // Cancelled or already completed ids end here and are not counted as completions.
  if (p == g_fetch.pending.end()) return;
  const std::string address = std::move(p->second);
  g_fetch.pending.erase(p);
  auto it = g_fetch.resources.find(address);
  if (it != g_fetch.resources.end()) {
    Entry& entry = it->second;
    // The size is checked to be at least 1 before the casts, so a negative one cannot turn into a
    // huge unsigned value.
    const bool fits = success != 0 && data && size >= 1 && static_cast<size_t>(size) <= kMaxDownload &&
                      g_fetch.stored + static_cast<uint64_t>(size) <= kMaxStored;
    if (fits) {
      const uint8_t* bytes = static_cast<const uint8_t*>(data);
      entry.bytes.assign(bytes, bytes + size);
      entry.state = MotdFetchState::Done;
      g_fetch.stored += static_cast<uint64_t>(size);
    } else {
      entry.state = MotdFetchState::Failed;
    }
  }
  ++g_fetch.completions;
}

int MotdFetcher::Progress() {
  if (g_fetch.resources.empty()) return 100;
  size_t settled = 0;
  for (const auto& [address, entry] : g_fetch.resources)
    if (entry.state != MotdFetchState::Pending) ++settled;
  // Failures count as settled and the division rounds down: 2 of 3 gives 66, and 100 means nothing
  // is pending.
  return static_cast<int>(settled * 100 / g_fetch.resources.size());
}

size_t MotdFetcher::PendingCount() { return g_fetch.pending.size(); }
uint32_t MotdFetcher::CompletionCount() { return g_fetch.completions; }
uint32_t MotdFetcher::CancelGeneration() { return g_fetch.generation; }
uint64_t MotdFetcher::StoredBytes() { return g_fetch.stored; }

void MotdFetcher::CancelAll() {
  ++g_fetch.generation;
  if (g_fetch.cancel && !g_fetch.pending.empty()) g_fetch.cancel(&MotdFetcher::OnComplete);
  g_fetch.pending.clear();
  g_fetch.resources.clear();
  g_fetch.stored = 0;
}

void MotdFetcher::Shutdown() {
  CancelAll();
  // CancelAll does not clear this, so later requests fail without reaching the engine.
  g_fetch.shutDown = true;
}

// Cancels nothing and restarts ids at 1, so no request may still be running.
void MotdFetcher::ResetProcessState() { g_fetch = FetcherState{}; }
