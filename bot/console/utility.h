// Utility: the host's greeting, the speakable sentences, chatter lengths, the weapon restriction's help and queries.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/edict.h"
#include "engine/game.h"
#include "engine/names.h"
#include "support/array.h"
#include "support/conf.h"
#include "support/lambda.h"
#include "support/string.h"

namespace bot {

// One row of the equipment table, also read by the bots' buying.
struct EquipmentInfo {
  int32_t id;
  const char* alias;
  const char* display_name;
};
inline constexpr EquipmentInfo kEquipment[] = {
    {25, "flash", "Concussion Grenade"}, {4, "hegren", "High-Explosive Grenade"},    {9, "sgren", "Smoke Grenade"},
    {31, "vest", "Kevlar Vest"},         {32, "vesthelm", "Kevlar Vest and Helmet"}, {33, "defuser", "Defuser Kit"},
};

class Utility {
 public:
  // The listen-server host's greeting step, each slow frame.
  static void Greet();
  // The sentences of the game definitions' "Sentences" section; null (no section) or no usable entry keeps the list.
  static void LoadSentences(const tstd::Array<tstd::ConfNode*>* entries);
  static String FormatGreeting(const char* graph_text);
  static String FormatBanner();
  // The graph line of the greeting for the loaded graph; empty without a graph.
  static String GraphCredit();
  // Playing time of a chatter sound in seconds; 0 when it cannot be determined.
  static float GetWaveLength(const char* name);
  // The same from a whole WAV file in memory.
  static float WaveLength(const uint8_t* data, size_t size);
  // Rebuilds the help text of tn_restricted_weapons from the weapon and equipment tables.
  static void SetRestrictedWeaponsHelp();
  // The help text itself.
  static String RestrictedWeaponsHelp();
  // A sentence with the bytes that could end or add a console command dropped: '"', ';', CR, LF, control bytes.
  static String CleanSentence(tstd::StringRef text);

  // The spawn-point display's callable: gives each entity the model (made an engine string first) and goes on.
  static tstd::Lambda<EntitySearchResult(Edict*)> SpawnPointModel(const char* model);

  static tstd::Array<String>& sentences();
  // The built-in sentences back in place.
  static void ResetSentences();

  static inline bool greeting_pending = false;
  static inline float greeting_delay = 0.0f;
  static inline float greeting_time = -1.0f;  // engine time; -1 not scheduled
};

}  // namespace bot
