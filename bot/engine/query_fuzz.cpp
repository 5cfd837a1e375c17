// Fuzzes the server-query reply rewrite on arbitrary datagrams: it stays inside them and changes only reply fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/query_hook.h"

namespace {

constexpr float kNow = 5000.0f;

struct Bots {
  explicit Bots(std::vector<std::string> bot_names) : names(std::move(bot_names)) {
    std::vector<bot::PlayTimeSnapshot::Entry> entries(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
      std::strncpy(entries[i].name, names[i].c_str(), sizeof entries[i].name - 1);
      entries[i].start = 100.0f * static_cast<float>(i);
    }
    snapshot.Publish(entries.data(), entries.size());
  }
  std::vector<std::string> names;
  bot::PlayTimeSnapshot snapshot;
};

// The empty name last: only names nothing else matched reach it.
const Bots& Catching() {
  static Bots* bots = new Bots({"Alice", "A", "Bob the bot", ""});
  return *bots;
}
// Names past eight bytes that share their first ones, and no bot that matches every name.
const Bots& Narrow() {
  static Bots* bots = new Bots({"Commander", "Commandos_x", "Commando", "Al", "Alice", "Bob2", "B\xC3\xA9la", "x",
                                "Sergeant Bartholomew the Second", "Sergeant Bartholomew the Sec0nd"});
  return *bots;
}

// The layouts read the plain way, one field after another, and the bots searched in order.
void Reference(uint8_t* d, size_t n, const Bots& bots) {
  if (n <= 5 || d[0] != 0xFF || d[1] != 0xFF || d[2] != 0xFF || d[3] != 0xFF) return;
  size_t pos = 5;
  auto text = [&] {
    while (pos < n && d[pos] != 0) ++pos;
    if (pos < n) ++pos;
  };
  if (d[4] == 'm') {
    d[n - 1] = 0;
  } else if (d[4] == 'I') {
    if (pos < n) ++pos;
    for (int i = 0; i < 4; ++i) text();
    for (size_t skip : {2, 1, 1})
      if (n - pos >= skip) pos += skip;
    if (pos < n) d[pos] = 0;
  } else if (d[4] == 'D') {
    if (pos >= n) return;
    uint8_t count = d[pos++];
    for (uint8_t p = 0; p < count; ++p) {
      if (pos < n) ++pos;
      size_t name = pos;
      text();
      std::string player(reinterpret_cast<const char*>(d + name), pos - name);
      if (!player.empty() && player.back() == '\0') player.pop_back();
      if (n - pos >= 4) pos += 4;
      if (n - pos < 4) continue;
      for (size_t b = 0; b < bots.names.size(); ++b) {
        if (player.compare(0, bots.names[b].size(), bots.names[b]) != 0) continue;
        float fake = kNow - 100.0f * static_cast<float>(b);
        std::memcpy(d + pos, &fake, 4);
        break;
      }
      pos += 4;
    }
  }
}

void Check(const uint8_t* data, size_t size, const Bots& bots) {
  // An exact-size copy so that any access past the end trips the sanitizer.
  std::unique_ptr<uint8_t[]> copy(new uint8_t[size > 0 ? size : 1]);
  if (size > 0) std::memcpy(copy.get(), data, size);
  bool reply = bot::query::IsReply(copy.get(), size);
  bot::query::RewriteReply(copy.get(), size, bots.snapshot, kNow);
  if (!reply) {
    if (size > 0 && std::memcmp(copy.get(), data, size) != 0) std::abort();
    return;
  }
  // The header and the type byte never change.
  if (std::memcmp(copy.get(), data, 5) != 0) std::abort();
  std::vector<uint8_t> expected(data, data + size);
  Reference(expected.data(), size, bots);
  if (std::memcmp(copy.get(), expected.data(), size) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Check(data, size, Catching());
  Check(data, size, Narrow());
  return 0;
}
