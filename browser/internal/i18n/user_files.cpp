// User translation files from the data folder: new languages and
// replacement texts for built-in ones.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>

#include "internal/i18n/i18n.h"
#include "internal/i18n/state.h"
#include "internal/i18n/text.h"

namespace i18n {
namespace detail {
namespace {

// Keys a user file may not set at all, and keys it may not change in a
// language that exists already.
constexpr std::string_view kNoUserKeys[] = {"author*", "lang_order"};
constexpr std::string_view kNoOverrideKeys[] = {"lang_name"};

// A pattern ending in "*" matches by prefix, so "author*" covers "author1_name" and also "author"
// itself; other patterns must equal the key.
bool MatchKeys(std::span<const std::string_view> patterns, std::string_view key) {
  for (std::string_view p : patterns) {
    if (p.ends_with("*") ? key.starts_with(p.substr(0, p.size() - 1)) : key == p) return true;
  }
  return false;
}

bool IsJsonExtension(std::string_view ext) {
  constexpr std::string_view kJson = ".json";
  if (ext.size() != kJson.size()) return false;
  for (size_t i = 0; i < ext.size(); ++i) {
    char c = ext[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kJson[i]) return false;
  }
  return true;
}

Error ReadWholeFile(const std::filesystem::path& path, std::string* out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return NewError("open " + path.string() + ": " + std::strerror(errno));
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
  const bool failed = std::ferror(f);
  // Saved before fclose, which may overwrite errno.
  const int e = errno;
  std::fclose(f);
  if (failed) return NewError("read " + path.string() + ": " + std::strerror(e));
  return nullptr;
}

// Entries without blank texts.
Strings UserStrings(Strings in) {
  std::erase_if(in, [](const auto& kv) { return text::IsBlank(kv.second); });
  return in;
}

}  // namespace

// Merges one decoded file into st. The only refusal comes before st is changed, so a refused file
// leaves no half-registered language. The language may exist already because it is built in or
// because an earlier user file created it.
Error AddUserTranslation(State& st, const std::string& code, TranslationFile file) {
  const bool existing = st.vtr.contains(code);
  const std::string base = text::Lower(text::TrimSpace(file.base));
  // Only a new language needs a valid base; for an existing one the field is ignored. The error
  // quotes the base as the file spelled it, not the trimmed, lower-cased form.
  if (!existing && !base.empty() && std::find(st.builtin.begin(), st.builtin.end(), base) == st.builtin.end())
    return Errorf("err_user_translation_base", file.base);

  // Blank texts are dropped so that they cannot hide an existing or fallback text.
  Strings vtr = UserStrings(std::move(file.vtr));
  std::erase_if(vtr, [&](const auto& kv) {
    return MatchKeys(kNoUserKeys, kv.first) || (existing && MatchKeys(kNoOverrideKeys, kv.first));
  });

  if (!existing) {
    // This must run before the code is entered in st. Otherwise a file without a name, which gets
    // its code "xx" as the name, would match itself and become "xx (xx)".
    std::string& name = vtr.try_emplace("lang_name", code).first->second;
    if (!Normalize(st, name).empty()) name += " (" + code + ")";
    st.vtr[code];
    // Read before operator[] adds the entry: with userOrder empty, the first new language gets 0
    // and the next 1.
    const auto ordinal = static_cast<int64_t>(st.userOrder.size());
    st.userOrder[code] = ordinal;
    if (!base.empty()) st.base[code] = base;
  }
  Strings& texts = st.vtr[code];
  for (auto& [k, v] : vtr) texts[k] = std::move(v);
  Strings& tools = st.toolkit[code];
  for (auto& [k, v] : UserStrings(std::move(file.toolkit))) tools[k] = std::move(v);
  return nullptr;
}

}  // namespace detail

void LoadUserTranslations(const std::string& folder) {
  namespace fs = std::filesystem;
  detail::State& st = detail::Current();
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  struct Entry {
    std::string name;
    fs::path path;
  };
  std::vector<Entry> entries;
  // If listing fails midway, the entries gathered so far are still loaded.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::error_code dirEc;
    if (it->is_directory(dirEc)) continue;
    entries.push_back({it->path().filename().string(), it->path()});
  }
  // Directory order is unspecified, so sorting by name makes the result repeatable. It decides the
  // order of new languages and which file wins when two give the same code.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });

  for (const Entry& e : entries) {
    // The last dot counts, so "pt.br.json" gives the code "pt.br". Names without a dot or with
    // another extension are passed over without a logged problem.
    const size_t dot = e.name.rfind('.');
    if (dot == std::string::npos || !detail::IsJsonExtension(std::string_view(e.name).substr(dot))) continue;
    const std::string code = text::Lower(std::string_view(e.name).substr(0, dot));
    auto problem = [&](Error err) { st.userProblems.push_back({e.name, std::move(err)}); };
    if (code.empty()) {
      problem(NewError("the file name gives no language code"));
      continue;
    }
    std::string data;
    if (Error err = detail::ReadWholeFile(e.path, &data)) {
      problem(err);
      continue;
    }
    detail::TranslationFile file;
    if (Error err = detail::ParseTranslationFile(data, &file)) {
      problem(err);
      continue;
    }
    if (Error err = detail::AddUserTranslation(st, code, std::move(file))) problem(err);
  }
  // Detected again after all files are merged, since a language just added may be the one the
  // locale asks for.
  st.systemLang = detail::DetectSystemLang(st);
}

// The wording is chosen here, not at load time, so problems appear in the language current at this
// call. Clearing the list keeps a second call from repeating them.
void LogUserLoadProblems() {
  detail::State& st = detail::Current();
  for (const detail::UserLoadProblem& p : st.userProblems) Logf("log_user_translation_bad", p.file, p.err);
  st.userProblems.clear();
}

}  // namespace i18n
