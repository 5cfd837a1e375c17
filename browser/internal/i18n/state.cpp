// Package start, the lookup chain and the language list.
#include "internal/i18n/state.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "internal/i18n/testing.h"
#include "internal/i18n/text.h"

namespace i18n::detail {
namespace {

// 2^30, the weight of a language without a usable "lang_order"; new user languages start just
// above it.
constexpr int64_t kUnorderedWeight = int64_t{1} << 30;

// Keeps the key and arguments instead of finished text, because the language to log in is known
// only after all files are read.
struct LoadError {
  std::string key;
  std::vector<Arg> args;
};

// Integer text as a signed decimal with an optional sign, nothing else.
bool ParseInt(std::string_view s, int64_t* out) {
  // from_chars takes a minus but no plus, so the plus is removed first. "+-5" must then be refused
  // here, or it would be read as -5.
  if (s.starts_with("+")) {
    s.remove_prefix(1);
    if (s.starts_with("-")) return false;
  }
  if (s.empty()) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), *out);
  // "12a" stops before the end and a number too large for int64_t sets ec; both are refused.
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

int64_t Weight(const State& st, const std::string& code) {
  // Checked first, so a new user language is placed by its ordinal and its own "lang_order" has no
  // effect. Ordinal 0 would give 2^30 + 1, after the unordered languages.
  if (auto u = st.userOrder.find(code); u != st.userOrder.end()) return kUnorderedWeight + 1 + u->second;
  auto lang = st.vtr.find(code);
  if (lang == st.vtr.end()) return kUnorderedWeight;
  auto order = lang->second.find("lang_order");
  int64_t w = 0;
  if (order != lang->second.end() && ParseInt(order->second, &w)) return w;
  return kUnorderedWeight;
}

// Start runs inside the initialization of the static, so nothing it calls may use Current() or
// L(): that would enter the same initialization again.
std::atomic<State*>& Slot() {
  // Never destroyed: detached tasks may still translate during exit.
  static std::atomic<State*> slot{Start(EmbeddedTranslations())};
  return slot;
}

}  // namespace

State& Current() { return *Slot().load(std::memory_order_acquire); }

void Install(State* state) {
  // Old states stay alive and reachable: a reader may still hold one.
  static auto* retired = new std::vector<State*>;
  // The exchange publishes the filled state and hands back the old one in one step. The list has
  // no lock of its own, so calls to Install must not overlap.
  retired->push_back(Slot().exchange(state, std::memory_order_acq_rel));
}

State* Start(std::span<const EmbeddedFile> files) {
  auto* st = new State;
  std::vector<LoadError> errors;
  for (const EmbeddedFile& f : files) {
    if (!f.name.ends_with(".json")) continue;
    const std::string code(f.name.substr(0, f.name.size() - 5));
    TranslationFile file;
    if (Error err = ParseTranslationFile(f.data, &file)) {
      errors.push_back({"log_i18n_bad_json", {Arg(f.name), Arg(err)}});
      continue;
    }
    // Built-in languages have no base, whatever the file says.
    st->vtr[code] = std::move(file.vtr);
    st->toolkit[code] = std::move(file.toolkit);
  }
  // Needs the complete table, so it follows the loop. The built-in order is then stored before
  // user languages can join the table, and the current language is set before the state is
  // published, so readers find a non-null pointer.
  st->systemLang = DetectSystemLang(*st);
  st->builtin = DisplayOrder(*st);
  SetCurrent(*st, st->systemLang);
  // Logged through this state, not the package one, which is not set yet.
  for (const LoadError& e : errors) LogLine(Format(Lookup(*st, st->systemLang, e.key), e.args));
  return st;
}

void SetCurrent(State& st, std::string code) {
  std::lock_guard lock(st.codesMu);
  // Inserting a code that is already there returns the existing string, so switching back and
  // forth does not grow the set.
  const std::string& kept = *st.codes.insert(std::move(code)).first;
  st.current.store(&kept, std::memory_order_release);
}

std::string Lookup(const State& st, std::string_view lang, std::string_view key) {
  // Returns a pointer so that null means absent, while an empty text still counts as found and
  // ends the chain.
  auto find = [&](std::string_view code) -> const std::string* {
    auto l = st.vtr.find(code);
    if (l == st.vtr.end()) return nullptr;
    auto t = l->second.find(key);
    return t == l->second.end() ? nullptr : &t->second;
  };
  if (const std::string* t = find(lang)) return *t;
  if (auto b = st.base.find(lang); b != st.base.end()) {
    if (const std::string* t = find(b->second)) return *t;
  }
  if (const std::string* t = find("en")) return *t;
  return std::string(key);
}

std::vector<std::string> DisplayOrder(const State& st) {
  std::vector<std::pair<int64_t, std::string>> weighted;
  weighted.reserve(st.vtr.size());
  for (const auto& [code, texts] : st.vtr) weighted.emplace_back(Weight(st, code), code);
  // Pairs compare by weight, then by code, so equal weights come out in code order.
  std::sort(weighted.begin(), weighted.end());
  std::vector<std::string> codes;
  codes.reserve(weighted.size());
  for (auto& w : weighted) codes.push_back(std::move(w.second));
  return codes;
}

std::string Normalize(const State& st, std::string_view text) {
  const std::string t = text::Lower(text::TrimSpace(text));
  if (t.empty()) return {};
  // If two languages match, the one earlier in display order wins. Codes are compared as stored
  // with the lower-cased text, so a code with capitals would not match.
  for (const std::string& code : DisplayOrder(st)) {
    if (code == t) return code;
    const Strings& texts = st.vtr.find(code)->second;
    if (auto name = texts.find("lang_name"); name != texts.end() && text::Lower(name->second) == t) return code;
  }
  return {};
}

std::string DetectSystemLang(const State& st) {
  const std::string lang = LocaleLanguage();
  if (!lang.empty() && st.vtr.contains(lang)) return lang;
  // Returned even when the table has no "en"; Lookup then ends at the key.
  return "en";
}

}  // namespace i18n::detail

namespace i18n::testing {

void Reset() { Reset(EmbeddedTranslations()); }

// Start finishes before Install swaps the state in, so readers keep the old one until the new one
// is complete.
void Reset(std::span<const EmbeddedFile> files) { detail::Install(detail::Start(files)); }

}  // namespace i18n::testing
