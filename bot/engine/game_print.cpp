// Text output of the Game: server console, client consoles and centre screens, HUD texts and server commands.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/engine.h"
#include "engine/game.h"
#include "engine/message_ids.h"
#include "engine/message_writer.h"
#include "engine/seams.h"
#include "support/format.h"

namespace bot {

namespace {

constexpr size_t kServerPiece = 175;
constexpr size_t kClientPiece = 125;
constexpr size_t kLineLimit = 2047;
constexpr int kTextMessageEntity = 29;
constexpr int kPrintConsole = 2;
constexpr int kPrintCenter = 4;

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Calls out with each piece of at most `limit` bytes; a piece never ends right
// before a continuation byte unless it is down to one byte.
template <class Out>
void ForEachPiece(tstd::StringRef text, size_t limit, Out&& out) {
  size_t at = 0;
  while (at < text.length) {
    size_t n = std::min(text.length - at, limit);
    while (n > 1 && at + n < text.length && IsContinuation(text.data[at + n])) --n;
    out(tstd::StringRef(text.data + at, n));
    at += n;
  }
}

// The engine's fixed-point fields: value × scale, clamped, truncated toward zero.
int Fixed(float value, float scale, float low, float high) {
  float v = value * scale;
  if (std::isnan(v)) return 0;
  return static_cast<int>(std::clamp(v, low, high));
}

// A line cut to 2047 bytes with its line end added as far as it fits.
String WithLineEnd(const char* text) {
  String line(tstd::StringRef(text, std::min(std::strlen(text), kLineLimit)));
  if (line.length() < kLineLimit) line.append("\n");
  return line;
}

}  // namespace

void Game::ServerPrint(tstd::StringRef text) const {
  if (!engine().has<EngineSlot::ServerPrint>()) return;
  // A terminated copy on the stack: printing a reply must not allocate.
  auto print = [](tstd::StringRef piece) {
    char copy[kServerPiece + 1];
    std::memcpy(copy, piece.data, piece.length);
    copy[piece.length] = '\0';
    engine().call<EngineSlot::ServerPrint>(copy);
  };
  if (text.length <= kServerPiece) {
    print(text);
    return;
  }
  ForEachPiece(text, kServerPiece, print);
}

void Game::ClientPrint(bool console, Edict* entity, tstd::StringRef text) const {
  if (!IsValidPlayer(entity) || IsFakeClient(entity)) return;
  // The host reads the server console.
  if (console && entity == host) {
    ServerPrint(text);
    return;
  }
  if (text.length <= kClientPiece) {
    SendConsoleText(console, entity, text);
    return;
  }
  ForEachPiece(text, kClientPiece, [&](tstd::StringRef piece) { SendConsoleText(console, entity, piece); });
}

void Game::SendConsoleText(bool console, Edict* entity, tstd::StringRef segment) const {
  // A game that never registered its text message gets none (never a message numbered -1).
  int32_t id = MessageIds::instance().GetEngineMessageId(NetMsg::TextMsg);
  if (id < 0) return;
  char copy[kClientPiece + 1];
  std::memcpy(copy, segment.data, segment.length);
  copy[segment.length] = '\0';
  MessageWriter(kMsgOneUnreliable, id, nullptr, entity)
      .WriteByte(console ? kPrintConsole : kPrintCenter)
      .WriteString(copy);
}

void Game::ServerPrintTranslated(const char* format, int32_t value) const {
  const char* text = tstd::Strings::format(engine_seams.Translate(format), value);
  ServerPrint(WithLineEnd(text));
}

void Game::ServerPrintLine(const char* text) const {
  ServerPrint(WithLineEnd(tstd::Strings::copy_to_scratch(engine_seams.Translate(text)).first));
}

void Game::ShowHudText(Edict* entity, const HudTextParams& p, tstd::StringRef text) const {
  if (!IsValidEntity(entity)) return;
  String copy(text);
  MessageWriter m(kMsgOneUnreliable, kSvcTempEntity, nullptr, entity);
  m.WriteByte(kTextMessageEntity)
      .WriteByte(p.channel)
      .WriteShort(Fixed(p.x, 8192.0f, -32767.0f, 32767.0f))
      .WriteShort(Fixed(p.y, 8192.0f, -32767.0f, 32767.0f))
      .WriteByte(p.effect);
  for (uint8_t c : p.color1) m.WriteByte(c);
  for (uint8_t c : p.color2) m.WriteByte(c);
  m.WriteShort(Fixed(p.fade_in, 256.0f, 0.0f, 65535.0f))
      .WriteShort(Fixed(p.fade_out, 256.0f, 0.0f, 65535.0f))
      .WriteShort(Fixed(p.hold, 256.0f, 0.0f, 65535.0f));
  if (p.effect == 2) m.WriteShort(Fixed(p.effect_time, 256.0f, 0.0f, 65535.0f));
  m.WriteString(copy.c_str());
}

void Game::ServerCommand(const char* format, const char* text) const {
  if (!engine().has<EngineSlot::EngineServerCommand>()) return;
  // A command always keeps its line end, or the engine would join the next command onto it.
  const char* formatted = tstd::Strings::format(format, text);
  size_t n = std::min(std::strlen(formatted), kLineLimit - 1);
  while (n > 0 && IsContinuation(formatted[n])) --n;
  String line(tstd::StringRef(formatted, n));
  line.append("\n");
  engine().call<EngineSlot::EngineServerCommand>(line.c_str());
}

}  // namespace bot
