// Console variables: binding to the engine's records and registration.
#include "engine/convar.h"

#include <cmath>
#include <cstring>

#include "engine/convar_table.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "support/fatal.h"
#include "support/format.h"
#include "support/logger.h"
#include "support/numeric.h"

namespace bot {

// Ties the bot's console variables to the engine's records of the same names. Creating the
// registry defines the variables; RegisterWithEngine then builds one record for each, looks each
// up in the engine, registers what is missing and binds the result. Once bound, reads come from
// the engine's record; before that they use the default text. Records are built once, while
// binding is repeated on each pass.
int32_t ConVarKindFlags(ConVarKind kind) {
  switch (kind) {
    case ConVarKind::Announced: return kVarServer | kVarExtDll;
    case ConVarKind::Locked: return kVarServer | kVarExtDll | kVarSingleOnly | kVarPrintable;
    case ConVarKind::Protected: return kVarExtDll | kVarProtected;
    default: return kVarExtDll;
  }
}

namespace {

// Appends as much of a text as a fixed buffer of size bytes still holds.
void AppendBounded(char* buffer, size_t size, const char* text) {
  size_t used = std::strlen(buffer);
  // One byte is kept for the ending zero: a 63-byte name buffer already holding the
  // three-character prefix takes 59 more, and the rest is cut off.
  size_t room = size - 1 - used;
  size_t n = text != nullptr ? strnlen(text, room) : 0;
  std::memcpy(buffer + used, text, n);
  buffer[used + n] = '\0';
}

}  // namespace

ConVar::ConVar(const ConVarDescriptor& d)
    : help_(d.help != nullptr ? d.help : ""),
      has_bounds_(d.has_bounds),
      minimum_(d.minimum),
      maximum_(d.maximum),
      kind_(d.kind),
      register_if_missing_(d.register_if_missing) {
  if (kind_ != ConVarKind::Borrowed) {
    AppendBounded(name_, sizeof name_, "tn");
    AppendBounded(name_, sizeof name_, "_");
  }
  AppendBounded(name_, sizeof name_, d.name);
  AppendBounded(default_text_, sizeof default_text_, d.default_text);
  AppendBounded(fallback_, sizeof fallback_, d.fallback_default);
}

// Once a record is attached its text wins over the built-in one, so a replaced default also shows
// while unbound.
const char* ConVar::UnboundText() const { return record_ != nullptr ? record_->default_text.c_str() : default_text_; }

float ConVar::UnboundFloat() const { return tstd::StringRef(UnboundText()).to_float(); }

int32_t ConVar::AsInt() const { return tstd::Math::saturate_int32(AsFloat()); }

// A bound variable whose engine text is null reads as empty, not as its default.
const char* ConVar::AsText() const {
  if (engine_ == nullptr) return UnboundText();
  return engine_->text != nullptr ? engine_->text : "";
}

// Goes by name, so it also reaches the engine while unbound; SetText needs the bound record and
// does nothing without it.
void ConVar::SetFloat(float value) const {
  if (!engine().has<EngineSlot::EngineSetVariableValue>()) return;
  // The engine's own name when bound: that is the variable the engine knows.
  const char* name = engine_ != nullptr && engine_->name != nullptr ? engine_->name : name_;
  engine().call<EngineSlot::EngineSetVariableValue>(name, value);
}

void ConVar::SetText(const char* text) const {
  if (engine_ != nullptr && engine().has<EngineSlot::EngineSetVariableText>())
    engine().call<EngineSlot::EngineSetVariableText>(engine_, text != nullptr ? text : "");
}

void ConVar::Revert() const {
  if (engine_ == nullptr || engine_->name == nullptr) return;
  if (ConVarRecord* r = ConVarRegistry::Instance().FindRecord(engine_->name)) SetText(r->default_text.c_str());
}

ConVarRegistry& ConVarRegistry::Instance() {
  static ConVarRegistry registry;
  return registry;
}

// Hands over itself: calling Instance() during this constructor would re-enter the static's own
// initialisation, which is undefined.
ConVarRegistry::ConVarRegistry() { DefineConVars(*this); }

void ConVarRegistry::Add(ConVar* variable) {
  if (variable != nullptr) variables_.push(variable);
}

void ConVarRegistry::RegisterWithEngine(bool late) {
  // 1. Every record is built before the first is handed over; none moves afterwards.
  if (records_.length() < variables_.length()) {
    // Room for all is taken first, because variables and the engine are given addresses inside
    // these records.
    records_.reserve(variables_.length());
    for (size_t i = records_.length(); i < variables_.length(); ++i) {
      ConVar* v = variables_[i];
      ConVarRecord r;
      r.name.assign(v->name());
      r.default_text.assign(v->default_text());
      r.help.assign(v->help());
      r.has_bounds = v->has_bounds();
      r.minimum = v->has_bounds() ? v->minimum() : 0.0f;
      r.maximum = v->has_bounds() ? v->maximum() : 1.0f;
      r.kind = v->kind();
      r.register_if_missing = v->register_if_missing();
      r.fallback_default.assign(v->fallback_default());
      // These pointers go to the variable's own fixed buffers, not to the strings of the local
      // record, which is gone after this round.
      r.engine.name = v->name();
      r.engine.text = v->default_text();
      r.engine.flags = ConVarKindFlags(v->kind());
      r.engine.value = 0.0f;
      r.engine.link = nullptr;
      r.engine.description = v->help();
      r.engine.reserved = nullptr;
      r.owner = v;
      r.numeric_default = v->has_bounds() ? tstd::StringRef(v->default_text()).to_float() : 0.0f;
      records_.push(std::move(r));
    }
    for (size_t i = 0; i < records_.length(); ++i) records_[i].owner->attach(&records_[i]);
  }
  // Without the lookup entry nothing binds, but the records exist and serve the default texts.
  if (!engine().has<EngineSlot::EngineFindVariable>()) return;
  bool can_register = engine().has<EngineSlot::EngineRegisterVariable>();
  const GameFlags& flags = game().flags;

  // 2. Every record on every pass, so the level's pass re-binds them all.
  for (size_t i = 0; i < records_.length(); ++i) {
    ConVarRecord& r = records_[i];
    ConVar* v = r.owner;
    // Skipped before the error below, so such a variable stays unbound on other engines without a
    // log line.
    if (r.kind == ConVarKind::FornaxOnly && !flags.has(GameFlag::Fornax3D)) continue;
    v->bind(engine().call<EngineSlot::EngineFindVariable>(v->name()));
    // The engine already has it, as on a later pass; registering again is avoided.
    if (v->IsBound()) continue;
    if (r.kind == ConVarKind::Borrowed) {
      // The game may not have created its variables yet at the early pass.
      if (!late) continue;
      if (r.register_if_missing && can_register) {
        r.engine.name = v->name();
        if (!r.fallback_default.empty()) {
          r.engine.text = v->fallback_default();
          // The Borrowed kind gives 8; adding kVarServer makes 12, the same flags as Announced.
          r.engine.flags = ConVarKindFlags(r.kind) | kVarServer;
        } else {
          r.engine.text = v->default_text();
        }
        engine().call<EngineSlot::EngineRegisterVariable>(&r.engine);
        // The record to read from is the one the engine finds under the name, which need not be
        // the one handed in, hence the second lookup.
        v->bind(engine().call<EngineSlot::EngineFindVariable>(v->name()));
      }
    } else if (can_register) {
      r.engine.name = v->name();
      r.engine.text = v->default_text();
      if (flags.has(GameFlag::Fornax3D) && !r.help.empty()) r.engine.link = kFornaxDescriptionLink;
      engine().call<EngineSlot::EngineRegisterVariable>(&r.engine);
      v->bind(engine().call<EngineSlot::EngineFindVariable>(v->name()));
    }
    // Borrowed variables get here on the late pass alone; the other kinds are reported on either
    // pass.
    if (!v->IsBound()) tstd::logger().error("Got nullptr on cvar %s!", v->name());
  }
}

// Compares against the whole registered name and finds nothing before the first
// RegisterWithEngine, when no records exist.
ConVarRecord* ConVarRegistry::FindRecord(tstd::StringRef name) {
  for (size_t i = 0; i < records_.length(); ++i)
    if (records_[i].name.view().equals(name)) return &records_[i];
  return nullptr;
}

ConVar* ConVarRegistry::Find(const char* name) {
  if (name == nullptr) return nullptr;
  for (size_t i = 0; i < variables_.length(); ++i) {
    const char* full = variables_[i]->name();
    if (std::strcmp(full, name) == 0) return variables_[i];
    // Skips the three-character prefix, so "quota" finds "tn_quota". Borrowed names carry no
    // prefix and must match whole; they may also be shorter than three characters.
    if (variables_[i]->kind() != ConVarKind::Borrowed && std::strcmp(full + 3, name) == 0) return variables_[i];
  }
  return nullptr;
}

ConVar& cv(const char* name) {
  ConVar* v = ConVarRegistry::Instance().Find(name);
  if (v == nullptr) tstd::fatal_error("unknown console variable");
  return *v;
}

float ConVarValueOr(const char* name, float fallback) {
  ConVar* var = ConVarRegistry::Instance().Find(name);
  // While unbound this gives the caller's fallback, where value() would read the default text.
  return var != nullptr && var->bound() ? var->value() : fallback;
}

}  // namespace bot
