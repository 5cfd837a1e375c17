// Beams drawn for one player: the graph editor's display and the bots' debug lines.
#include "engine/game.h"
#include "engine/message_writer.h"

namespace bot {

namespace {

constexpr int kBeamPoints = 0;

int Byte(int32_t value) { return value < 0 ? 0 : value > 255 ? 255 : value; }

}  // namespace

void Game::DrawBeam(Edict* client, const tstd::Vec3D& start, const tstd::Vec3D& end, int32_t width, int32_t red,
                    int32_t green, int32_t blue, int32_t brightness, int32_t speed, int32_t life,
                    int32_t sprite) const {
  if (!IsValidPlayer(client)) return;
  MessageWriter m(kMsgOneUnreliable, kSvcTempEntity, nullptr, client);
  m.WriteByte(kBeamPoints)
      .WriteCoord(start.x)
      .WriteCoord(start.y)
      .WriteCoord(start.z)
      .WriteCoord(end.x)
      .WriteCoord(end.y)
      .WriteCoord(end.z)
      .WriteShort(sprite_indices[sprite == 1 ? 1 : 0])
      .WriteByte(0)   // first frame
      .WriteByte(10)  // frame rate
      .WriteByte(Byte(life))
      .WriteByte(Byte(width))
      .WriteByte(0)  // noise
      .WriteByte(Byte(red))
      .WriteByte(Byte(green))
      .WriteByte(Byte(blue))
      .WriteByte(Byte(brightness))
      .WriteByte(Byte(speed));
}

}  // namespace bot
