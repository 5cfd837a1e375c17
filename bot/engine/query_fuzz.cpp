// Fuzzes the server-query reply rewrite on arbitrary datagrams: it stays inside them and changes only reply fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/query_hook.h"

namespace {

const bot::PlayTimeSnapshot& Bots() {
  static bot::PlayTimeSnapshot* snapshot = [] {
    auto* s = new bot::PlayTimeSnapshot();
    const char* names[] = {"Alice", "A", "Bob the bot", ""};
    bot::PlayTimeSnapshot::Entry entries[4];
    for (int i = 0; i < 4; ++i) {
      std::strncpy(entries[i].name, names[i], sizeof entries[i].name - 1);
      entries[i].start = 100.0f * static_cast<float>(i);
    }
    // The empty name last: only names nothing else matched reach it.
    s->Publish(entries, 4);
    return s;
  }();
  return *snapshot;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy so that any access past the end trips the sanitizer.
  std::unique_ptr<uint8_t[]> copy(new uint8_t[size > 0 ? size : 1]);
  if (size > 0) std::memcpy(copy.get(), data, size);
  bool reply = bot::query::IsReply(copy.get(), size);
  bot::query::RewriteReply(copy.get(), size, Bots(), 5000.0f);
  if (!reply) {
    if (size > 0 && std::memcmp(copy.get(), data, size) != 0) std::abort();
    return 0;
  }
  // The header and the type byte never change.
  if (std::memcmp(copy.get(), data, 5) != 0) std::abort();
  return 0;
}
