// The weather's user messages: Rain, Snow, WeatherPos and ReceiveW, read field by field over the defaults.
#include <cstring>
#include <string>

#include "core/bridge.h"
#include "core/msg_reader.h"
#include "core/particles/weather.h"

namespace {

// 1, 2 and 3 pick a lighting bit; any other nonzero value the plain light colour; 0 keeps.
void ReadLook(CMessageReader& r, WeatherLook& look) {
  // The bytes are read in message order before any test, so a zero that keeps a default still
  // moves the reader on. Zero means keep, so a message can't ask for render mode 0 or alpha 0.
  int mode = r.ReadByte();
  int alpha = r.ReadByte();
  if (mode != 0) look.renderMode = static_cast<uint8_t>(mode);
  if (alpha != 0) look.alpha = static_cast<uint8_t>(alpha);
  int red = r.ReadByte(), green = r.ReadByte(), blue = r.ReadByte();
  // The colour is replaced whole: 255, 0, 0 clears green and blue too, while 0, 0, 0 keeps the
  // default, so black can't be sent.
  if (red != 0 || green != 0 || blue != 0) {
    look.colour[0] = static_cast<float>(red);
    look.colour[1] = static_cast<float>(green);
    look.colour[2] = static_cast<float>(blue);
  }
  int lighting = r.ReadByte();
  if (lighting != 0)
    look.lighting = static_cast<int16_t>(lighting == 1 ? 16 : lighting == 2 ? 32 : lighting == 3 ? 64 : 0);
}

void ReadSizes(CMessageReader& r, WeatherLook& look) {
  int low = r.ReadShort(), high = r.ReadShort();
  if (low > 0) look.sizeLow = static_cast<float>(low);
  if (high > 0) look.sizeHigh = static_cast<float>(high);
}

void ReadFallSpeeds(CMessageReader& r, float& a, float& b) {
  // Unlike sizes, negative speeds are taken; only zero keeps the default.
  int first = r.ReadShort(), second = r.ReadShort();
  if (first != 0) a = static_cast<float>(first);
  if (second != 0) b = static_cast<float>(second);
}

void ReadLifetime(CMessageReader& r, float& lifetime) {
  int value = r.ReadShort();
  // Sent in hundredths: 250 becomes 2.5.
  if (value > 0) lifetime = static_cast<float>(value) / 100.0f;
}

void ReadVector(CMessageReader& r, float* v) {
  // No value here means keep: the three floats always overwrite the vector.
  for (int i = 0; i < 3; ++i) v[i] = r.ReadFloat();
}

// Count, interval and the area, common to both kinds.
void ReadArea(CMessageReader& r, WeatherArea& area) {
  // The caller must have stored area.flags already, because they decide which fields follow.
  int count = r.ReadShort();
  if (count > 0) area.count = static_cast<int16_t>(count);
  int interval = r.ReadShort();
  if (interval > 0) area.interval = static_cast<float>(interval) / 100.0f;
  // A box sends two corners in place of the radius and heights, so the return keeps the reader
  // aligned. With both flags set, the box wins and no fixed centre is read.
  if (area.flags & kWeatherBox) {
    ReadVector(r, area.boxA);
    ReadVector(r, area.boxB);
    return;
  }
  int radius = r.ReadShort(), low = r.ReadShort(), high = r.ReadShort();
  if (radius > 0) area.radius = static_cast<int16_t>(radius);
  if (low > 0) area.heightLow = static_cast<int16_t>(low);
  if (high > 0) area.heightHigh = static_cast<int16_t>(high);
  if (area.flags & kWeatherFixedCentre) ReadVector(r, area.fixedPosition);
}

}  // namespace

bool WeatherSpriteNameAllowed(const char* name) {
  static constexpr char kFolder[] = "sprites/";
  static constexpr char kSuffix[] = ".spr";
  if (!name) return false;
  size_t length = std::strlen(name);
  size_t folder = sizeof kFolder - 1, suffix = sizeof kSuffix - 1;
  // At least one character must stand between folder and suffix: "sprites/.spr" has 12, exactly 8
  // + 4, and is refused. The check also keeps the suffix comparison below from starting before the
  // name.
  if (length <= folder + suffix) return false;
  if (std::strncmp(name, kFolder, folder) != 0 || std::strcmp(name + length - suffix, kSuffix) != 0) return false;
  // These would let a name lead out of the sprites folder; a plain double dot such as "a..b.spr"
  // is refused as well.
  if (std::strstr(name, "..") || std::strchr(name, '\\') || std::strchr(name, ':')) return false;
  return true;
}

ModelRecord* WeatherNamedSprite(const char* name, WeatherSprite kind) {
  // An empty or refused name falls back to the default sprite of its kind, but an allowed name
  // that fails to load gives null instead.
  if (!name || !name[0] || !WeatherSpriteNameAllowed(name)) return WeatherDefaultSprite(kind);
  EngineFuncTable& e = Engine();
  SpriteHandle handle = e.loadSprite(name);
  return handle ? e.modelByIndex(handle) : nullptr;
}

int Weather_MsgRain(const char*, int size, void* data) {
  CMessageReader r(data, size);
  int32_t index = r.ReadLong();
  int flags = r.ReadShort();
  // Without the add bit the message is a removal, and nothing after the flags is read.
  if (!(flags & kWeatherAdd)) {
    Weather_RemoveRain(index);
    return 1;
  }
  RainEmitter e;
  e.index = index;
  // Set before ReadArea, which branches on them.
  e.flags = flags;
  ReadArea(r, e);
  int width = r.ReadShort();
  if (width >= 1) e.drop.sizeLow = e.drop.sizeHigh = static_cast<float>(width);
  int length = r.ReadShort();
  // The length is kept as a multiple of the width: width 2 and length 50 give 25. The width must
  // therefore be settled first; if none was sent, the default divides.
  if (length > 0) e.heightFactor = static_cast<float>(length) / e.drop.sizeLow;
  ReadLook(r, e.drop);
  ReadFallSpeeds(r, e.fallSpeedA, e.fallSpeedB);
  ReadLifetime(r, e.dropLifetime);
  ReadSizes(r, e.puff);
  ReadLook(r, e.puff);
  ReadLifetime(r, e.puffLifetime);
  ReadSizes(r, e.splash);
  ReadLook(r, e.splash);
  int ripple = r.ReadShort();
  if (ripple > 0) e.ripple.sizeLow = e.ripple.sizeHigh = static_cast<float>(ripple);
  ReadLook(r, e.ripple);
  // Refused before any sprite is loaded, so a flood of repeats costs no loads.
  if (Weather_FindRain(index)) {
    Engine().conPrintf("Rain with index %d already exists!\n", index);
    return 1;
  }
  // All four names are read whatever the flags say, since a skipped one would shift those after
  // it; the flags only decide which sprites are looked up.
  std::string drop = r.ReadString();
  std::string puff = r.ReadString();
  std::string splash = r.ReadString();
  std::string rippleName = r.ReadString();
  e.dropSprite = WeatherNamedSprite(drop.c_str(), kSpriteRainDrop);
  if (!(flags & kWeatherNoPuffs)) e.puffSprite = WeatherNamedSprite(puff.c_str(), kSpriteWindPuff);
  if (!(flags & kWeatherNoSplashes)) e.splashSprite = WeatherNamedSprite(splash.c_str(), kSpriteSplash);
  if (!(flags & kWeatherNoRipples)) e.rippleSprite = WeatherNamedSprite(rippleName.c_str(), kSpriteRipple);
  Weather_AddRain(e);
  return 1;
}

int Weather_MsgSnow(const char*, int size, void* data) {
  CMessageReader r(data, size);
  int32_t index = r.ReadLong();
  int flags = r.ReadShort();
  if (!(flags & kWeatherAdd)) {
    Weather_RemoveSnow(index);
    return 1;
  }
  SnowEmitter e;
  e.index = index;
  e.flags = flags;
  ReadArea(r, e);
  ReadSizes(r, e.flake);
  ReadLook(r, e.flake);
  ReadFallSpeeds(r, e.fallSpeedA, e.fallSpeedB);
  ReadLifetime(r, e.lifetime);
  // An existing index is not updated; it has to be removed before it can be added anew.
  if (Weather_FindSnow(index)) {
    Engine().conPrintf("Snow with index %d already exists!\n", index);
    return 1;
  }
  std::string flake = r.ReadString();
  e.flakeSprite = WeatherNamedSprite(flake.c_str(), kSpriteSnowFlake);
  Weather_AddSnow(e);
  return 1;
}

int Weather_MsgWeatherPos(const char*, int size, void* data) {
  CMessageReader r(data, size);
  int32_t index = r.ReadLong();
  int kind = r.ReadByte();
  // Rain is searched first, so when rain and snow share an index only the rain moves.
  WeatherArea* area = Weather_FindRain(index);
  if (!area) area = Weather_FindSnow(index);
  if (!area) return 1;
  if (kind == 0) {
    ReadVector(r, area->fixedPosition);
  } else {
    ReadVector(r, area->boxA);
    ReadVector(r, area->boxB);
  }
  return 1;
}

int Weather_MsgReceiveW(const char*, int size, void* data) {
  CMessageReader r(data, size);
  int mode = r.ReadByte();
  WeatherState& w = Weather();
  switch (mode) {
    case 0:
      w.mode = 0;
      Weather_RemoveRain(0);
      Weather_RemoveSnow(0);
      break;
    case 1:
    case 2:
      // Stored before the emitter is added, as that call is not told the mode.
      w.mode = mode;
      Weather_AddDefaultEmitter();
      break;
    default: break;
  }
  return 1;
}
