// The package state behind the public functions.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "internal/i18n/embedded.h"
#include "internal/i18n/i18n.h"
#include "internal/i18n/translation_file.h"

namespace i18n::detail {

using Table = std::map<std::string, Strings, std::less<>>;

// One problem met while reading a user translation file.
struct UserLoadProblem {
  std::string file;  // the file name as found in the folder
  Error err;
};

// Written only before the browser starts its other tasks (package start and
// the start-up sequence), read without locks afterwards; only the current
// language changes later, and it is atomic.
struct State {
  Table vtr;                                              // code -> key -> text
  Table toolkit;                                          // code -> toolkit key -> text
  std::map<std::string, std::string, std::less<>> base;   // new user language -> built-in base
  std::map<std::string, int64_t, std::less<>> userOrder;  // new user language -> ordinal
  std::vector<std::string> builtin;                       // built-in codes in display order
  std::string systemLang;
  std::vector<UserLoadProblem> userProblems;
  // The current language points into `codes`, whose strings never move
  // and are never removed, so readers need no lock.
  std::atomic<const std::string*> current{nullptr};
  std::mutex codesMu;
  std::set<std::string, std::less<>> codes;
};

// Makes code the current language.
void SetCurrent(State& st, std::string code);

// The package state, started on first use.
State& Current();
// Reads the given built-in files into a new state and logs their problems.
State* Start(std::span<const EmbeddedFile> files);
// Replaces the package state (the old one is kept alive: readers may hold it).
void Install(State* state);

// A decoded user file for the language code (lower case) merged into st:
// a new language or replacement texts for one that exists.
Error AddUserTranslation(State& st, const std::string& code, TranslationFile file);

// The lookup chain: the language, its base, English, the key itself.
std::string Lookup(const State& st, std::string_view lang, std::string_view key);
// Every code of the translation table in display order.
std::vector<std::string> DisplayOrder(const State& st);
std::string Normalize(const State& st, std::string_view text);
// The system language: the locale's language when the table has it, else "en".
std::string DetectSystemLang(const State& st);
// The language part of the user's locale, lower-cased; empty when unknown.
std::string LocaleLanguage();

}  // namespace i18n::detail
