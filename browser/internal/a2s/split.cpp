// Split replies: parts are stored by index, a repeated index replaces the
// earlier copy, and the reply is complete once every index has come.
#include "internal/a2s/split.h"

#include <algorithm>

namespace a2s {
namespace {

constexpr size_t kSplitHeader = 9;

int32_t readID(ByteView d) {
  // Little-endian; each byte is widened to unsigned first, since shifting a promoted int left by
  // 24 could reach its sign bit.
  return static_cast<int32_t>(uint32_t(d[4]) | uint32_t(d[5]) << 8 | uint32_t(d[6]) << 16 | uint32_t(d[7]) << 24);
}

}  // namespace

i18n::Error SplitJoiner::halves(ByteView d, int& count, int& index) {
  if (d.size() < kSplitHeader) return ErrShortPacket();
  const int hi = d[8] >> 4, lo = d[8] & 0x0F;
  // An index is below its count, so the halves can't be equal; 0x31 and 0x13 both mean part 1 of
  // 3. A count of at most 15 keeps the index within the 16 slots.
  if (hi == lo || std::max(hi, lo) < 2) return ErrBadHeader();
  count = std::max(hi, lo);
  index = std::min(hi, lo);
  return nullptr;
}

i18n::Error SplitJoiner::Start(ByteView first) {
  int count = 0, index = 0;
  if (i18n::Error err = halves(first, count, index)) return err;
  id_ = readID(first);
  count_ = count;
  // Set, not added to, and parts_ isn't cleared, so each reply needs a fresh joiner.
  have_ = 1;
  parts_[static_cast<size_t>(index)] = Bytes(first.begin() + kSplitHeader, first.end());
  return nullptr;
}

i18n::Error SplitJoiner::Add(ByteView d) {
  if (!hasSplitHeader(d)) return nullptr;
  int count = 0, index = 0;
  if (i18n::Error err = halves(d, count, index)) return err;
  // Comparing the count as well keeps every stored index below count_, the range Join walks.
  if (readID(d) != id_ || count != count_) return nullptr;
  auto& slot = parts_[static_cast<size_t>(index)];
  // Only a newly filled slot counts; otherwise a repeated part could make Complete() true with
  // another still absent.
  if (!slot) ++have_;
  slot = Bytes(d.begin() + kSplitHeader, d.end());
  return nullptr;
}

std::pair<Bytes, i18n::Error> SplitJoiner::Join() const {
  size_t total = 0;
  for (int i = 0; i < count_; ++i) {
    if (!parts_[static_cast<size_t>(i)]) return {{}, ErrShortPacket()};
    total += parts_[static_cast<size_t>(i)]->size();
  }
  Bytes out;
  out.reserve(total);
  for (int i = 0; i < count_; ++i) {
    const Bytes& p = *parts_[static_cast<size_t>(i)];
    out.insert(out.end(), p.begin(), p.end());
  }
  return {std::move(out), nullptr};
}

std::pair<Bytes, i18n::Error> reassembleSplit(UdpConn& conn, ByteView first, std::span<uint8_t> buf) {
  SplitJoiner j;
  // Start copies the payload out before the first Read overwrites buf, so first may be a view into
  // buf.
  if (i18n::Error err = j.Start(first)) return {{}, err};
  while (!j.Complete()) {
    auto [n, err] = conn.Read(buf);
    if (err) return {{}, err};
    if (i18n::Error bad = j.Add(ByteView(buf.data(), n))) return {{}, bad};
  }
  return j.Join();
}

}  // namespace a2s
