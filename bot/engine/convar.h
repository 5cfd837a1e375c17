// ConVar and ConVarRegistry: the bot's console variables and their registration with the engine.
#pragma once

#include <atomic>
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

// Engine flags of a kind: 0 gives 12, 1 gives 204, 2 gives 40, anything else 8.
int32_t ConVarKindFlags(ConVarKind kind);

// The marker a Fornax3D engine reads as "this record carries a description".
inline void* const kFornaxDescriptionLink = reinterpret_cast<void*>(static_cast<uintptr_t>(0xDEADBEEFDEADBEEFull));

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

struct ConVarRecord;

// One console variable, bound at run time to the engine's record of its name. It never moves: the engine is
// given the addresses of its name and default-text buffers.
class ConVar {
 public:
  explicit ConVar(const ConVarDescriptor& descriptor);
  ConVar(const ConVar&) = delete;
  ConVar& operator=(const ConVar&) = delete;

  const char* name() const { return name_; }
  const char* default_text() const { return default_text_; }
  const char* fallback_default() const { return fallback_; }
  const char* help() const { return help_; }
  bool has_bounds() const { return has_bounds_; }
  float minimum() const { return minimum_; }
  float maximum() const { return maximum_; }
  ConVarKind kind() const { return kind_; }
  bool register_if_missing() const { return register_if_missing_; }

  bool IsBound() const { return engine_ != nullptr; }
  EngineVariableRecord* engine_record() const { return engine_; }
  void bind(EngineVariableRecord* record) { engine_ = record; }
  // Set once the registry has built this variable's record.
  void attach(const ConVarRecord* record) { record_ = record; }

  // Every read goes to the engine's record; an unbound variable reads its record's default text.
  float AsFloat() const { return engine_ != nullptr ? engine_->value : UnboundFloat(); }
  // Truncated toward zero, saturated at the int32 limits; NaN reads 0.
  int32_t AsInt() const;
  bool AsBool() const { return AsFloat() > 0.0f; }
  const char* AsText() const;

  // The engine's set-value entry by the variable's engine name; its set-text entry on the bound record.
  void SetFloat(float value) const;
  void SetText(const char* text) const;
  // Back to the record's default text (which the configuration may have replaced); nothing while unbound.
  void Revert() const;

  // Short forms used across the bot.
  bool bound() const { return IsBound(); }
  float value() const { return AsFloat(); }
  int32_t int_value() const { return AsInt(); }
  bool enabled() const { return AsBool(); }
  const char* text() const { return AsText(); }
  void set(float v) const { SetFloat(v); }
  void set(const char* t) const { SetText(t); }
  void revert() const { Revert(); }

 private:
  const char* UnboundText() const;
  float UnboundFloat() const;

  EngineVariableRecord* engine_ = nullptr;  // null until bound
  const ConVarRecord* record_ = nullptr;    // null until the registry builds it
  char name_[63] = {};
  char default_text_[511] = {};
  char fallback_[63] = {};
  const char* help_ = "";  // the constant help text, not copied
  bool has_bounds_ = false;
  float minimum_ = 0.0f;
  float maximum_ = 1.0f;
  ConVarKind kind_ = ConVarKind::Plain;
  bool register_if_missing_ = false;
};

// One registry record per variable, in creation order.
struct ConVarRecord {
  String name;  // registered name, prefix included
  String default_text;
  String help;  // replaceable after start-up
  bool has_bounds = false;
  float minimum = 0.0f;  // the variable's bounds only when it has them; else 0 and 1
  float maximum = 1.0f;
  ConVarKind kind = ConVarKind::Plain;
  bool register_if_missing = false;
  String fallback_default;
  // What this variable hands to the engine's register call: its own record, never a shared one, so a host that
  // keeps the address instead of copying still sees every variable.
  EngineVariableRecord engine{};
  ConVar* owner = nullptr;
  float numeric_default = 0.0f;  // the default text as a number, bounded variables only; fixed when built
};

class ConVarRegistry {
 public:
  static ConVarRegistry& Instance();
  static ConVarRegistry& instance() { return Instance(); }

  // Appends a defined variable; only while the library loads.
  void Add(ConVar* variable);
  // Builds the missing records, then binds every variable; the late pass (first spawn of a level) registers the
  // game variables that may be missing and logs the ones still unbound.
  void RegisterWithEngine(bool late);
  // The record of a registered name (prefix included), or null.
  ConVarRecord* FindRecord(tstd::StringRef name);
  // The variable of a name without the prefix ("quota"), or of a full name; null when unknown.
  ConVar* Find(const char* name);
  // Records in creation order; they exist from the first registration on.
  size_t count() const { return records_.length(); }
  ConVarRecord& record(size_t i) { return records_[i]; }
  ConVar* variable(size_t i) const { return variables_[i]; }

 private:
  ConVarRegistry();

  tstd::SmallArray<ConVarRecord, 64> records_;
  tstd::SmallArray<ConVar*, 64> variables_;
};

// The variable of a name without prefix; fatal for a name this build lacks.
ConVar& cv(const char* name);
// A variable's value, or the fallback while it is unknown or unbound.
float ConVarValueOr(const char* name, float fallback);

// A variable found by name once and read directly after that; for the searches that read their settings every call.
class ConVarRef {
 public:
  explicit constexpr ConVarRef(const char* name) : name_(name) {}
  float ValueOr(float fallback) const {
    ConVar* var = var_.load(std::memory_order_relaxed);
    if (var == nullptr) {
      var = ConVarRegistry::Instance().Find(name_);
      if (var == nullptr) return fallback;
      var_.store(var, std::memory_order_relaxed);
    }
    return var->bound() ? var->value() : fallback;
  }

 private:
  const char* name_;
  mutable std::atomic<ConVar*> var_{nullptr};
};

}  // namespace bot
