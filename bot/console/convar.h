// ConVar and ConVarRegistry: the bot's console variables and their registration with the engine.
#pragma once

#include <cstdint>

#include "engine/engine_api.h"
#include "engine/names.h"
#include "support/array.h"
#include "support/string.h"

namespace bot {

enum class ConVarKind : int32_t {
  Announced = 0,
  Locked = 1,
  Protected = 2,
  Plain = 3,
  Borrowed = 4,    // a variable of the game or engine, read by reference
  FornaxOnly = 5,  // registered only on Fornax3D engines
};

// Engine flags of a kind.
int32_t ConVarKindFlags(ConVarKind kind);

// What one variable definition supplies.
struct ConVarDescriptor {
  const char* name;  // without prefix; the full engine name for Borrowed
  const char* default_text;
  const char* help;
  bool has_bounds;
  float minimum;  // 0 when unbounded
  float maximum;  // 1 when unbounded
  ConVarKind kind;
  bool register_if_missing;      // Borrowed only
  const char* fallback_default;  // Borrowed only; empty: the default text
};

// One console variable, bound at run time to the engine's record of its name.
class ConVar {
 public:
  explicit ConVar(const ConVarDescriptor& descriptor);
  ConVar(const ConVar&) = delete;
  ConVar& operator=(const ConVar&) = delete;

  const char* name() const { return name_; }
  const char* default_text() const { return default_text_; }
  const ConVarDescriptor& descriptor() const { return descriptor_; }
  bool bound() const { return engine_ != nullptr; }
  EngineVariableRecord* engine_record() const { return engine_; }
  void bind(EngineVariableRecord* record) { engine_ = record; }

  // Current value read from the engine's record; 0 while unbound.
  float value() const;
  int32_t int_value() const { return static_cast<int32_t>(value()); }
  bool enabled() const { return value() > 0.0f; }
  // Current text; "" while unbound or absent.
  const char* text() const;
  // The number by the full name; the text on the bound record.
  void set(float value) const;
  void set(const char* text) const;
  void revert() const { set(default_text_); }

 private:
  const ConVarDescriptor& descriptor_;
  EngineVariableRecord* engine_ = nullptr;  // null until bound
  char name_[63] = {};
  char default_text_[511] = {};
};

// One registry record per variable, in creation order.
struct ConVarRecord {
  String name;  // registered name, prefix included
  String default_text;
  String help;  // replaceable after start-up
  bool has_bounds = false;
  float minimum = 0.0f;
  float maximum = 1.0f;
  ConVarKind kind = ConVarKind::Plain;
  bool register_if_missing = false;
  String fallback_default;
  EngineVariableRecord engine{};  // handed to the engine's register call
  ConVar* owner = nullptr;
  float numeric_default = 0.0f;
};

class ConVarRegistry {
 public:
  static ConVarRegistry& instance();

  // Registers every variable with the engine: pass 0 at start-up, pass 1 at
  // the first spawn of each level.
  void RegisterWithEngine(int pass);
  // Each slow frame: values outside their bounds go back to allowed values.
  void EnforceBounds();
  // The record of a name without the prefix ("restricted_weapons"), or null.
  ConVarRecord* FindRecord(const char* name);
  // The variable of a name without the prefix, or null.
  ConVar* Find(const char* name);
  size_t count() const { return records_.length(); }
  ConVarRecord& record(size_t i) { return records_[i]; }

  ~ConVarRegistry();

 private:
  ConVarRegistry();
  tstd::Array<ConVarRecord> records_;
  tstd::Array<ConVar*> variables_;
};

// The variable of a name without prefix; fatal for a name this build lacks.
ConVar& cv(const char* name);

}  // namespace bot
