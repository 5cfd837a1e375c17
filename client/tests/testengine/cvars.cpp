// The engine's console variables.
#include "tests/testengine/cvars.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>

// Holds variables in a map ordered without regard to case, each in its own allocation, so record
// pointers handed out stay valid while others are added. Register and Set reach the same Create
// and Assign, which keep the text and the number in step. Clear ends the life of the records.
bool CCvarStore::NoCase::operator()(const std::string& a, const std::string& b) const {
  return strcasecmp(a.c_str(), b.c_str()) < 0;
}

void CCvarStore::Assign(Var& var, const std::string& text) {
  var.text = text;
  // Taken again on each assignment, since the string may have moved its buffer.
  var.record.text = var.text.data();
  var.record.value = static_cast<float>(std::atof(var.text.c_str()));
}

CCvarStore::Var* CCvarStore::Create(const std::string& name, const std::string& text, int flags) {
  auto var = std::make_unique<Var>();
  var->name = name;
  var->record.name = var->name.c_str();
  var->record.flags = flags;
  Assign(*var, text);
  Var* raw = var.get();
  vars_[name] = std::move(var);
  return raw;
}

CvarRecord* CCvarStore::Register(const char* name, const char* defaultText, int flags) {
  if (!name) return nullptr;
  // Noted before the lookup, so a name registered twice is listed twice.
  registered_.push_back(name);
  if (CvarRecord* existing = Find(name)) return existing;
  return &Create(name, defaultText ? defaultText : "", flags)->record;
}

CvarRecord* CCvarStore::Find(const char* name) {
  if (!name) return nullptr;
  auto it = vars_.find(name);
  return it == vars_.end() ? nullptr : &it->second->record;
}

void CCvarStore::Set(const std::string& name, const std::string& text) {
  auto it = vars_.find(name);
  if (it == vars_.end()) Create(name, text, 0);
  else Assign(*it->second, text);
}

void CCvarStore::SetFloat(const std::string& name, float value) {
  char text[64];
  // %g keeps six significant digits: 0.1f becomes "0.1" and 1234567 becomes "1.23457e+06".
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  Set(name, text);
}

float CCvarStore::Float(const std::string& name) {
  const CvarRecord* record = Find(name.c_str());
  return record ? record->value : 0.0f;
}

const char* CCvarStore::Text(const std::string& name) {
  const CvarRecord* record = Find(name.c_str());
  return record ? record->text : "";
}

void CCvarStore::Clear() {
  vars_.clear();
  registered_.clear();
}
