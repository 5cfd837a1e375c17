// The engine's console variables.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/engine.h"

class CCvarStore {
 public:
  // An existing name keeps its record and value, as the engine does.
  CvarRecord* Register(const char* name, const char* defaultText, int flags);
  CvarRecord* Find(const char* name);
  // Scripts an engine-owned variable (created when missing).
  void Set(const std::string& name, const std::string& text);
  void SetFloat(const std::string& name, float value);
  float Float(const std::string& name);
  const char* Text(const std::string& name);  // "" when missing
  bool Exists(const std::string& name) { return Find(name.c_str()) != nullptr; }
  // Names registered by the library, in order.
  const std::vector<std::string>& Registered() const { return registered_; }
  void Clear();

 private:
  struct Var {
    CvarRecord record{};
    std::string name;
    std::string text;
  };
  struct NoCase {
    bool operator()(const std::string& a, const std::string& b) const;
  };
  Var* Create(const std::string& name, const std::string& text, int flags);
  static void Assign(Var& var, const std::string& text);

  std::map<std::string, std::unique_ptr<Var>, NoCase> vars_;
  std::vector<std::string> registered_;
};
