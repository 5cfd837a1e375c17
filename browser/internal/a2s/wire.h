// Byte layout of the query protocol: the requests, the reply headers and the
// decoders of the information and player bodies.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/a2s/errors.h"
#include "internal/a2s/info.h"

namespace a2s {

using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;

// FF FF FF FF 54 "Kettle Engine Query" 00.
inline constexpr std::array<uint8_t, 25> kInfoRequest = {0xFF, 0xFF, 0xFF, 0xFF, 0x54, 'K', 'e', 't', 't',
                                                         'l',  'e',  ' ',  'E',  'n',  'g', 'i', 'n', 'e',
                                                         ' ',  'Q',  'u',  'e',  'r',  'y', 0x00};
// FF FF FF FF 55 FF FF FF FF: players, asking for a challenge.
inline constexpr std::array<uint8_t, 9> kPlayersRequest = {0xFF, 0xFF, 0xFF, 0xFF, 0x55, 0xFF, 0xFF, 0xFF, 0xFF};

inline constexpr uint8_t kTypeChallenge = 0x41;  // 'A'
inline constexpr uint8_t kTypeInfo = 0x49;       // 'I'
inline constexpr uint8_t kTypePlayers = 0x44;    // 'D'
inline constexpr uint8_t kTypePlayersRequest = 0x55;

// The application id and game folder a reply must carry.
inline constexpr uint16_t kAppID = 10;
inline constexpr std::string_view kGameFolder = "dunmark";

// True for FF FF FF FF at the start (a single-datagram reply).
bool hasSingleHeader(ByteView d);
// True for FE FF FF FF at the start (a part of a split reply).
bool hasSplitHeader(ByteView d);

// The information request followed by the 4 challenge bytes (29 bytes).
Bytes infoChallengeAnswer(ByteView request, ByteView challenge);
// FF FF FF FF 55 followed by the 4 challenge bytes (9 bytes).
Bytes playersChallengeAnswer(ByteView challenge);

// A read position over a reply body. Each read fails without moving when the
// body has too few bytes left.
class a2sCursor {
 public:
  explicit a2sCursor(ByteView body) : body_(body) {}
  // The bytes up to the next zero byte, which is skipped.
  bool cstr(std::string& out);
  bool u8(uint8_t& out);
  bool u16(uint16_t& out);  // little-endian
  bool i32(int32_t& out);   // little-endian
  bool f32(float& out);     // little-endian IEEE 754
  size_t pos() const { return pos_; }

 private:
  ByteView body_;
  size_t pos_ = 0;
};

// Decodes an information body that begins with its type byte; Ping stays 0.
std::pair<Info, i18n::Error> parseA2SInfoBody(ByteView body);
// The field decoding behind parseA2SInfoBody, for a body whose type byte has
// been checked.
std::pair<Info, i18n::Error> parseA2SInfoNew(ByteView body);
// The acceptance test: application id 10 and folder "dunmark" (white space
// around it and letter case ignored).
bool isLikelyDK16(uint16_t appID, std::string_view gameFolder);
// Decodes a player body that begins with its type byte. Records after the
// first incomplete one are not read; that is no error.
std::pair<std::vector<rawPlayer>, i18n::Error> parseA2SPlayerBody(ByteView body);

}  // namespace a2s
