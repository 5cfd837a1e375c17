// Fuzz entry: split-reply joining over a sequence of datagrams, each written
// as a length byte and that many bytes; a joined reply is decoded as well.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "internal/a2s/split.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<a2s::ByteView> datagrams;
  for (size_t i = 0; i < size;) {
    const size_t n = data[i++];
    const size_t take = n < size - i ? n : size - i;
    datagrams.emplace_back(data + i, take);
    i += take;
  }
  if (datagrams.empty()) return 0;

  a2s::SplitJoiner joiner;
  if (joiner.Start(datagrams[0])) return 0;
  size_t offered = datagrams[0].size();
  for (size_t i = 1; i < datagrams.size() && !joiner.Complete(); ++i) {
    if (joiner.Add(datagrams[i])) return 0;
    offered += datagrams[i].size();
  }
  if (!joiner.Complete()) return 0;
  auto [joined, err] = joiner.Join();
  if (err) std::abort();  // every index has come
  if (joined.size() > offered) std::abort();
  if (a2s::hasSingleHeader(joined)) (void)a2s::parseA2SPlayerBody(a2s::ByteView(joined).subspan(4));
  return 0;
}
