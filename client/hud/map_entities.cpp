// Finding an entity of a class in the map's entity text, for the spectator's camera spot.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/bridge.h"
#include "hud/hud_text.h"
#include "hud/spectator.h"

namespace {

// Walks the map's entity text token by token and returns the origin and angles of the first entity
// whose classname matches. The text comes from the world entity's model, and each entity is a
// block in braces of key and value pairs. The outputs are written while a block is being read,
// before its class is known to match, so after a result of 0 they may hold another entity's
// values.
constexpr int kToken = 1024;  // the engine's token buffer
constexpr int kKey = 256;     // keys are cut to 255 characters
constexpr int kVector = 128;  // vector values are read from their first 127 characters

const char* Next(const char* p, char* token) {
  // Emptying the token first makes the end of the text show up as an empty token, even when p is
  // already null.
  token[0] = '\0';
  return p ? Engine().parseToken(p, token) : nullptr;
}

// Up to three blank-separated numbers; missing trailing ones are 0.
void ReadVector(const char* value, float* out) {
  char text[kVector];
  StrCopyBounded(text, value, sizeof text);
  float v[3] = {0.0f, 0.0f, 0.0f};
  const int got = std::sscanf(text, "%f %f %f", &v[0], &v[1], &v[2]);
  // sscanf returns a negative count for an empty value, so filling then starts at 0. "128 64"
  // gives 128, 64, 0.
  for (int i = got < 0 ? 0 : got; i < 3; ++i) v[i] = 0.0f;
  std::memcpy(out, v, sizeof v);
}

}  // namespace

int FindEntityInText(const char* text, const char* className, float* origin, float* angles) {
  EngineFuncTable& e = Engine();
  char token[kToken];
  char key[kKey];
  const char* p = text;
  for (;;) {
    p = Next(p, token);
    // Running out of text between blocks is the normal way to find nothing, so no message is
    // printed.
    if (token[0] == '\0' || std::strcmp(token, "}") == 0) return 0;
    if (std::strcmp(token, "{") != 0) {
      e.conDevPrintf("UTIL_FindEntityInMap: expected {\n");
      return 0;
    }
    bool found = false;
    for (;;) {
      p = Next(p, token);
      if (!p) {
        e.conDevPrintf("UTIL_FindEntityInMap: EOF without closing brace\n");
        return 0;
      }
      if (std::strcmp(token, "}") == 0) break;
      StrCopyBounded(key, token, sizeof key);
      // Trailing blanks would defeat the exact compares below, so "origin " is cut to "origin".
      for (size_t n = std::strlen(key); n > 0 && key[n - 1] == ' '; --n) key[n - 1] = '\0';

      p = Next(p, token);
      if (!p) {
        e.conDevPrintf("UTIL_FindEntityInMap: EOF without closing brace\n");
        return 0;
      }
      if (std::strcmp(token, "}") == 0) {
        e.conDevPrintf("UTIL_FindEntityInMap: closing brace without data");
        return 0;
      }
      if (std::strcmp(key, "classname") == 0) {
        // Only noted here; the block is read to its closing brace because origin and angles may
        // follow the classname.
        if (className && std::strcmp(token, className) == 0) found = true;
      } else if (std::strcmp(key, "angle") == 0) {
        const float a = std::strtof(token, nullptr);
        // A single angle of 0 or more is the yaw, so 45 gives 0, 45, 0. Negative values select a
        // pitch: -1 gives -90 and -2 gives 90.
        angles[0] = a >= 0.0f ? 0.0f : a == -1.0f ? -90.0f : 90.0f;
        angles[1] = a;
        angles[2] = 0.0f;
      } else if (std::strcmp(key, "angles") == 0) {
        ReadVector(token, angles);
      } else if (std::strcmp(key, "origin") == 0) {
        ReadVector(token, origin);
      }
    }
    if (found) return 1;
  }
}

int UTIL_FindEntityInMap(const char* className, float* origin, float* angles) {
  EntityRecord* world = Engine().entityByIndex(0);
  if (!world || !world->model || !world->model->entities) return 0;
  return FindEntityInText(world->model->entities, className, origin, angles);
}
