// The radio element's sounds by name.
#include "core/bridge.h"
#include "hud/hud_elements.h"

void CHudRadio::PlayNamedSound(const char* name, int pitch) {
  if (!name) return;
  if (name[0] == '%' && name[1] == '!') ++name;
  if (Engine().playVoiceSoundByName) Engine().playVoiceSoundByName(name, 1.0f, pitch);
}
