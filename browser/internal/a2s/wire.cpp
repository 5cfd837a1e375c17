// Decoders of the reply bodies. Everything they return is copied out of the
// datagram, so the receive buffer can go back to the pool.
#include "internal/a2s/wire.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace a2s {
namespace {

// Turns reply bodies into Info and rawPlayer values through a2sCursor, whose reads must be called
// in the order of the fields on the wire. Information bodies pass the type check, then the field
// decoding, then the acceptance test, and a cut body is refused. Player bodies are treated more
// mildly: the complete records before a cut are kept. The two challenge builders make the requests
// that carry a server's challenge back.
bool isAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Folds only A to Z, independent of the locale; other bytes must match exactly.
bool equalFoldASCII(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

}  // namespace

bool hasSingleHeader(ByteView d) {
  return d.size() >= 4 && d[0] == 0xFF && d[1] == 0xFF && d[2] == 0xFF && d[3] == 0xFF;
}

bool hasSplitHeader(ByteView d) {
  return d.size() >= 4 && d[0] == 0xFE && d[1] == 0xFF && d[2] == 0xFF && d[3] == 0xFF;
}

Bytes infoChallengeAnswer(ByteView request, ByteView challenge) {
  Bytes out(request.size() + 4);
  std::copy(request.begin(), request.end(), out.begin());
  // Exactly 4 bytes are read without a size check, so the caller must pass at least 4.
  std::copy_n(challenge.begin(), 4, out.begin() + static_cast<std::ptrdiff_t>(request.size()));
  return out;
}

Bytes playersChallengeAnswer(ByteView challenge) {
  // Filling with FF already writes the header; only bytes 4 to 8 are replaced below.
  Bytes out(9, 0xFF);
  out[4] = kTypePlayersRequest;
  std::copy_n(challenge.begin(), 4, out.begin() + 5);
  return out;
}

bool a2sCursor::cstr(std::string& out) {
  const auto rest = body_.subspan(pos_);
  const auto zero = std::find(rest.begin(), rest.end(), uint8_t{0});
  // Without a zero byte neither out nor the position changes.
  if (zero == rest.end()) return false;
  out.assign(rest.begin(), zero);
  // The extra 1 steps over the zero: reading "a" 00 from position 0 ends at position 2.
  pos_ += static_cast<size_t>(zero - rest.begin()) + 1;
  return true;
}

bool a2sCursor::u8(uint8_t& out) {
  // pos_ never exceeds the body size, so this unsigned subtraction cannot wrap.
  if (body_.size() - pos_ < 1) return false;
  out = body_[pos_++];
  return true;
}

bool a2sCursor::u16(uint16_t& out) {
  if (body_.size() - pos_ < 2) return false;
  // The low byte comes first: 0A 00 gives 10.
  out = static_cast<uint16_t>(body_[pos_] | body_[pos_ + 1] << 8);
  pos_ += 2;
  return true;
}

bool a2sCursor::i32(int32_t& out) {
  if (body_.size() - pos_ < 4) return false;
  // Widened to unsigned before shifting, since a byte of 0x80 or more shifted by 24 would not fit
  // an int. FD FF FF FF gives -3.
  const uint32_t v = uint32_t(body_[pos_]) | uint32_t(body_[pos_ + 1]) << 8 | uint32_t(body_[pos_ + 2]) << 16 |
                     uint32_t(body_[pos_ + 3]) << 24;
  out = static_cast<int32_t>(v);
  pos_ += 4;
  return true;
}

bool a2sCursor::f32(float& out) {
  int32_t bits;
  if (!i32(bits)) return false;
  // The bits are taken as they stand: 00 00 76 42 gives 61.5, and NaN or infinity can come out as
  // well.
  out = std::bit_cast<float>(bits);
  return true;
}

bool isLikelyDK16(uint16_t appID, std::string_view gameFolder) {
  while (!gameFolder.empty() && isAsciiSpace(gameFolder.front())) gameFolder.remove_prefix(1);
  while (!gameFolder.empty() && isAsciiSpace(gameFolder.back())) gameFolder.remove_suffix(1);
  return appID == kAppID && equalFoldASCII(gameFolder, kGameFolder);
}

std::pair<Info, i18n::Error> parseA2SInfoBody(ByteView body) {
  if (body.empty()) return {{}, ErrShortPacket()};
  if (body[0] != kTypeInfo) return {{}, ErrUnsupportedType()};
  return parseA2SInfoNew(body);
}

std::pair<Info, i18n::Error> parseA2SInfoNew(ByteView body) {
  a2sCursor c(body);
  uint8_t type, version;
  std::string name, map, folder, description;
  uint16_t appID;
  uint8_t players, maxPlayers, bots, serverType, environment, visibility, antiCheat;
  // The || chain runs left to right and stops at the first failed read, so its order is the wire
  // order.
  if (!c.u8(type) || !c.u8(version) || !c.cstr(name) || !c.cstr(map) || !c.cstr(folder) || !c.cstr(description) ||
      !c.u16(appID) || !c.u8(players) || !c.u8(maxPlayers) || !c.u8(bots) || !c.u8(serverType) || !c.u8(environment) ||
      !c.u8(visibility) || !c.u8(antiCheat))
    return {{}, ErrShortPacket()};
  // Tested after all fields are read, so a cut reply of another game counts as too short.
  if (!isLikelyDK16(appID, folder)) return {{}, ErrNotDK16()};
  Info info;
  info.Name = std::move(name);
  info.MapName = std::move(map);
  // The folder may be moved from here because the acceptance test is done with it.
  info.Game = description.empty() ? std::move(folder) : std::move(description);
  info.Players = players;
  info.MaxPlayers = maxPlayers;
  // Only the value 1 means a password; 2 does not.
  info.HasPassword = visibility == 1;
  return {std::move(info), nullptr};
}

std::pair<std::vector<rawPlayer>, i18n::Error> parseA2SPlayerBody(ByteView body) {
  if (body.size() < 2) return {{}, ErrShortPacket()};
  if (body[0] != kTypePlayers) return {{}, ErrUnsupportedType()};
  // A single byte, so the reservation below is for at most 255 records.
  const int announced = body[1];
  a2sCursor c(body.subspan(2));
  std::vector<rawPlayer> players;
  players.reserve(static_cast<size_t>(announced));
  for (int i = 0; i < announced; ++i) {
    // Read only to move past it; the order of the records is what callers get.
    uint8_t index;
    rawPlayer p;
    // A record cut in any field is dropped whole.
    if (!c.u8(index) || !c.cstr(p.name) || !c.i32(p.score) || !c.f32(p.duration)) break;
    players.push_back(std::move(p));
  }
  return {std::move(players), nullptr};
}

}  // namespace a2s
