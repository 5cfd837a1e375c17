// The slow frame's care of the console variables, each change said to whoever commands.
#include "console/convar_bounds.h"

#include <cmath>
#include <cstring>

#include "console/control.h"
#include "engine/convar.h"
#include "engine/engine.h"
#include "engine/game.h"

namespace bot {

namespace {

// sv_forcesimulating of the Fornax3D engine that lacks host_ver.
struct ForcedVariable {
  // Looked up afresh on each ForceSimulating call until a lookup fails.
  EngineVariableRecord* binding = nullptr;
  bool missing = false;  // a lookup found nothing: never asked again
};
ForcedVariable& Forced() {
  static ForcedVariable forced;
  return forced;
}

// Catches a text such as "abc" even when the number the engine holds for it lies within the
// bounds. A null text counts as empty.
bool StartsWithLetter(const char* text) {
  char c = text != nullptr ? text[0] : '\0';
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

void EnforcePair(ConVarRegistry& registry, const ConVarRecord& max_record, float value) {
  tstd::StringRef name = max_record.name.view();
  // The caller has already found "_max" in this name, so k is a valid index with four characters
  // after it.
  size_t k = name.find("_max");
  for (size_t j = 0; j < registry.count(); ++j) {
    const ConVarRecord& m = registry.record(j);
    tstd::StringRef other = m.name.view();
    // Equal length and the same marker position keep both compares below within the two names.
    // "tn_delay_max" has k = 8 and pairs with "tn_delay_min".
    if (other.length != name.length || other.find("_min") != k) continue;
    if (std::memcmp(other.data, name.data, k) != 0 ||
        std::memcmp(other.data + k + 4, name.data + k + 4, name.length - k - 4) != 0)
      continue;
    const ConVar* min = m.owner;
    if (!min->IsBound()) return;
    float low = min->AsFloat();
    // With a maximum of 5 and a minimum of 8, the maximum becomes 8 and the minimum 5. Both
    // numbers were read beforehand, so the first write cannot spoil the second.
    if (low > value) {
      max_record.owner->SetFloat(low);
      min->SetFloat(value);
      control().PrintReply("Bogus value for min/max cvar '%s' can't be higher than '%s'. Values swapped.", m.name,
                           max_record.name);
    }
    return;
  }
}

void ForceSimulating() {
  ForcedVariable& forced = Forced();
  if (forced.missing || !engine().has<EngineSlot::EngineFindVariable>()) return;
  forced.binding = engine().call<EngineSlot::EngineFindVariable>("sv_forcesimulating");
  if (forced.binding == nullptr) {
    forced.missing = true;
    return;
  }
  float v = forced.binding->value;
  // For values up to 1000 in size the tolerance is 0.001, so 0.9995 counts as on and 0.99 does
  // not; beyond that it grows with the value.
  float tolerance = std::fmax(0.001f, 0.000001f * std::fmax(std::fabs(v), 1.0f));
  // Written so that a NaN value is forced too.
  if (std::fabs(v - 1.0f) <= tolerance) return;
  game().ServerPrintLine("Force-enable Fornax3D sv_forcesimulating cvar.");
  if (engine().has<EngineSlot::EngineSetVariableText>())
    engine().call<EngineSlot::EngineSetVariableText>(forced.binding, "1.0");
}

}  // namespace

void EnforceConVarBounds() {
  ConVarRegistry& registry = ConVarRegistry::instance();
  for (size_t i = 0; i < registry.count(); ++i) {
    const ConVarRecord& r = registry.record(i);
    const ConVar* v = r.owner;
    if (!v->IsBound()) continue;
    if (r.kind == ConVarKind::Locked) {
      if (!r.default_text.empty() && !tstd::StringRef(v->AsText()).equals(r.default_text.view()))
        v->SetText(r.default_text.c_str());
      // A Locked variable is held to its text alone; bounds and pairs are not looked at.
      continue;
    }
    if (!r.has_bounds) continue;
    float value = v->AsFloat();
    const char* text = v->AsText();
    // A non-finite value (text "-nan") passes neither comparison, yet lies in no range.
    if (!std::isfinite(value) || value > r.maximum || value < r.minimum || StartsWithLetter(text)) {
      // Copied before the write, because text points at the variable's current text and the reply
      // has to show the bogus one.
      String seen(text);
      v->SetFloat(r.numeric_default);
      control().PrintReply(
          "Bogus value for cvar '%s', min is '%.1f' and max is '%.1f', and we're got '%s', value reverted to default "
          "'%.1f'.",
          r.name, static_cast<double>(r.minimum), static_cast<double>(r.maximum), seen,
          static_cast<double>(r.numeric_default));
      continue;
    }
    // Only the "_max" half starts the pair check, with a value already found in range. A "_min"
    // record later in the registry has not had its own check yet.
    if (r.name.find("_max") != tstd::npos) EnforcePair(registry, r, value);
  }
  if (game().flags.has(GameFlag::Fornax3DNG)) ForceSimulating();
}

// Clears the missing mark too, so the next call asks the engine again.
void ForgetForcedSimulation() { Forced() = ForcedVariable(); }

}  // namespace bot
