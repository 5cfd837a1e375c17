// Console variables: binding to the engine's records, registration and bounds.
#include "console/convar.h"

#include <cstring>

#include "console/convar_table.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "support/fatal.h"

namespace bot {

// Builds a ConVar and a record for each row of kConVarTable, offers the records to the engine and
// binds the ConVars to what the engine's lookup returns. Reads go through that bound pointer and
// writes go through engine calls, so no value is cached here. The registry is built on its first
// use; RegisterWithEngine has to run before a read gives more than 0 or an empty text, and
// EnforceBounds passes over whatever is still unbound. Kinds without a case of their own get
// kVarExtDll alone.
int32_t ConVarKindFlags(ConVarKind kind) {
  switch (kind) {
    case ConVarKind::Announced: return kVarServer | kVarExtDll;
    case ConVarKind::Locked: return kVarServer | kVarExtDll | kVarSingleOnly | kVarPrintable;
    case ConVarKind::Protected: return kVarExtDll | kVarProtected;
    default: return kVarExtDll;
  }
}

// Keeps a reference to the descriptor, so the descriptor has to outlive the variable, as a row of
// kConVarTable does.
ConVar::ConVar(const ConVarDescriptor& descriptor) : descriptor_(descriptor) {
  if (descriptor.kind == ConVarKind::Borrowed) {
    tstd::Strings::copy_bounded(name_, descriptor.name, sizeof name_);
  } else {
    // The prefix is three characters long and FindRecord skips exactly that many: "quota" is kept
    // as "tn_quota".
    String full("tn_");
    full.append(descriptor.name);
    tstd::Strings::copy_bounded(name_, full.c_str(), sizeof name_);
  }
  tstd::Strings::copy_bounded(default_text_, descriptor.default_text, sizeof default_text_);
}

float ConVar::value() const { return engine_ != nullptr ? engine_->value : 0.0f; }

const char* ConVar::text() const { return engine_ != nullptr && engine_->text != nullptr ? engine_->text : ""; }

void ConVar::set(float value) const {
  if (engine().has<EngineSlot::EngineSetVariableValue>())
    engine().call<EngineSlot::EngineSetVariableValue>(name_, value);
}

// Does nothing while unbound, whereas the number setter goes by name and needs no bound record.
void ConVar::set(const char* text) const {
  if (engine_ != nullptr && engine().has<EngineSlot::EngineSetVariableText>())
    engine().call<EngineSlot::EngineSetVariableText>(engine_, text);
}

ConVarRegistry& ConVarRegistry::instance() {
  static ConVarRegistry registry;
  return registry;
}

ConVarRegistry::ConVarRegistry() {
  // The engine keeps the records' addresses, so the storage never moves.
  if (!records_.reserve(kConVarTableSize) || !variables_.reserve(kConVarTableSize))
    tstd::fatal_error("ConVarRegistry: reserve failed");
  for (size_t i = 0; i < kConVarTableSize; ++i) {
    const ConVarDescriptor& d = kConVarTable[i];
    ConVar* variable = new ConVar(d);
    // variables_ owns the object and the destructor deletes it; the record's owner is only a
    // pointer to it.
    variables_.push(variable);
    ConVarRecord record;
    record.name.assign(variable->name());
    record.default_text.assign(variable->default_text());
    record.help.assign(d.help);
    record.has_bounds = d.has_bounds;
    record.minimum = d.has_bounds ? d.minimum : 0.0f;
    record.maximum = d.has_bounds ? d.maximum : 1.0f;
    record.kind = d.kind;
    record.register_if_missing = d.register_if_missing;
    record.fallback_default.assign(d.fallback_default);
    record.owner = variable;
    record.numeric_default = d.has_bounds ? StringRef(d.default_text).to_float() : 0.0f;
    records_.push(std::move(record));
  }
  // These pointers go to the ConVar's own buffers and the table's help text, not to the record's
  // Strings, which can be reassigned later while the engine still holds the addresses.
  for (size_t i = 0; i < records_.length(); ++i) {
    ConVarRecord& r = records_[i];
    r.engine.name = r.owner->name();
    r.engine.text = r.owner->default_text();
    r.engine.flags = ConVarKindFlags(r.kind);
    r.engine.description = r.owner->descriptor().help;
  }
}

ConVarRegistry::~ConVarRegistry() {
  for (size_t i = 0; i < variables_.length(); ++i) delete variables_[i];
}

void ConVarRegistry::RegisterWithEngine(int pass) {
  if (!engine().has<EngineSlot::EngineFindVariable>()) return;
  bool fornax = game().flags.has(GameFlag::Fornax3D);
  for (size_t i = 0; i < records_.length(); ++i) {
    ConVarRecord& r = records_[i];
    ConVar* v = r.owner;
    if (r.kind == ConVarKind::FornaxOnly && !fornax) continue;
    EngineVariableRecord* found = engine().call<EngineSlot::EngineFindVariable>(v->name());
    if (found == nullptr && r.kind == ConVarKind::Borrowed) {
      // A missing Borrowed variable is left alone in pass 0; pass 1 registers it, if its
      // descriptor asks for that.
      if (pass != 1 || !r.register_if_missing) continue;
      r.engine.text = r.fallback_default.c_str();
      r.engine.flags = kVarServer | kVarExtDll;
    }
    if (found == nullptr && engine().has<EngineSlot::EngineRegisterVariable>()) {
      engine().call<EngineSlot::EngineRegisterVariable>(&r.engine);
      // Looks the name up again, so that the variable is bound to the record the engine answers
      // with and not to the one handed over.
      found = engine().call<EngineSlot::EngineFindVariable>(v->name());
    }
    v->bind(found);
  }
}

void ConVarRegistry::EnforceBounds() {
  for (size_t i = 0; i < records_.length(); ++i) {
    const ConVarRecord& r = records_[i];
    if (!r.has_bounds || !r.owner->bound()) continue;
    float value = r.owner->value();
    // Both bounds are allowed values. A value outside them goes to the default, not to the nearest
    // bound: with 0 to 10 and default 5, 12 becomes 5.
    if (value < r.minimum || value > r.maximum) r.owner->set(r.numeric_default);
  }
}

ConVarRecord* ConVarRegistry::FindRecord(const char* name) {
  for (size_t i = 0; i < records_.length(); ++i) {
    const char* full = records_[i].name.c_str();
    const char* bare = records_[i].kind == ConVarKind::Borrowed ? full : full + 3;
    if (std::strcmp(bare, name) == 0) return &records_[i];
  }
  return nullptr;
}

ConVar* ConVarRegistry::Find(const char* name) {
  ConVarRecord* r = FindRecord(name);
  return r != nullptr ? r->owner : nullptr;
}

ConVar& cv(const char* name) {
  ConVar* v = ConVarRegistry::instance().Find(name);
  if (v == nullptr) tstd::fatal_error("unknown console variable");
  return *v;
}

}  // namespace bot
