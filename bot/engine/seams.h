// What the binding asks of the layers above it at run time. The top fills every entry at start-up (InstallSeams);
// an empty entry answers as a binding without those layers would.
#pragma once

#include "engine/edict.h"
#include "engine/names.h"
#include "support/string.h"

namespace bot {

struct EngineSeams {
  // The configured language's text for an English one (the configuration's translation).
  const char* (*translate)(const char* text) = nullptr;
  // A custom variable's value (conf/custom.cfg), as the configuration answers it.
  String (*custom_variable)(tstd::StringRef name) = nullptr;
  // The entity is one of the roster's bots.
  bool (*is_bot)(const Edict* entity) = nullptr;
  // A new round: the round's marks were reset and the bots start their round, before its times are set; then, with
  // the times set, the graph's walls are scanned again.
  void (*round_reset)() = nullptr;
  void (*round_started)() = nullptr;

  // The translation of text, or text itself without one.
  const char* Translate(const char* text) const { return translate != nullptr ? translate(text) : text; }
  // A custom variable's value; "" without the configuration.
  String CustomVariable(tstd::StringRef name) const {
    return custom_variable != nullptr ? custom_variable(name) : String();
  }
  bool IsBot(const Edict* entity) const { return is_bot != nullptr && is_bot(entity); }
};
inline constinit EngineSeams engine_seams;

}  // namespace bot
