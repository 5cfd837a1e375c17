// The public lookup and language functions over the package state.
#include "internal/i18n/i18n.h"
#include "internal/i18n/state.h"

namespace i18n {

using detail::Current;

std::string L(std::string_view key) {
  const detail::State& st = Current();
  // The acquire load pairs with the release store in SetCurrent, so the code string is complete
  // when it is read here.
  return detail::Lookup(st, *st.current.load(std::memory_order_acquire), key);
}

std::string SprintfArgs(std::string_view key, std::span<const Arg> args) {
  std::string text = L(key);
  // Without arguments the text is not a format: a "%" in it stays.
  if (args.empty()) return text;
  // A key without a text acts as its own format here: "raw %s" with "x" gives "raw x".
  return Format(text, args);
}

// Unknown or empty text switches to the system language; it does not keep the current one.
void SetLanguage(std::string_view text) { detail::SetCurrent(Current(), LanguageCode(text)); }

std::string Lang() { return *Current().current.load(std::memory_order_acquire); }

std::string Base(std::string_view code) {
  const detail::State& st = Current();
  auto b = st.base.find(code);
  // Built-in languages have no entry in base, so they give an empty string, as unknown codes do.
  return b == st.base.end() ? std::string() : b->second;
}

std::string NormalizeLang(std::string_view text) { return detail::Normalize(Current(), text); }

std::string LanguageCode(std::string_view text) {
  std::string code = NormalizeLang(text);
  return code.empty() ? SystemLang() : code;
}

std::string LanguageName(std::string_view text) {
  const detail::State& st = Current();
  const std::string code = LanguageCode(text);
  if (auto lang = st.vtr.find(code); lang != st.vtr.end()) {
    // An empty name counts as none. The table itself can also lack the code, because the system
    // language is "en" even when no English texts were loaded; both cases return the code.
    if (auto name = lang->second.find("lang_name"); name != lang->second.end() && !name->second.empty())
      return name->second;
  }
  return code;
}

std::vector<std::string> Languages() { return detail::DisplayOrder(Current()); }

std::vector<std::string> LanguageNames() {
  std::vector<std::string> names;
  // Names keep the order of Languages(), so the same index in both lists means the same language.
  for (const std::string& code : Languages()) names.push_back(LanguageName(code));
  return names;
}

std::map<std::string, std::string> ToolkitStrings(std::string_view code) {
  const detail::State& st = Current();
  std::map<std::string, std::string> out;
  auto overlay = [&](std::string_view c) {
    if (auto t = st.toolkit.find(c); t != st.toolkit.end()) {
      for (const auto& [k, v] : t->second) out[k] = v;
    }
  };
  // The base goes in first so that the language's own strings overwrite it; swapping the two calls
  // would let the base win. The result is a copy, and an unknown code gives an empty map.
  if (auto b = st.base.find(code); b != st.base.end()) overlay(b->second);
  overlay(code);
  return out;
}

std::string SystemLang() { return Current().systemLang; }

}  // namespace i18n
