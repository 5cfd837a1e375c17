// Outside input: a user translation file from the data folder. Decoding and
// merging must not crash; the merged texts are looked up and used as format
// strings the way the program uses them; and a user file never sets the
// language order or the credits, nor renames a built-in language.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "internal/i18n/state.h"

namespace {

using namespace i18n;

constexpr EmbeddedFile kBuiltIn[] = {
    {"en.json", R"({"vtr":{"lang_name":"English","lang_order":"2","author1_name":"A","greet":"Hello %s, %d left",)"
                R"("label":"Label"},"toolkit":{"Cancel":"Cancel"}})"},
    {"ru.json", R"({"vtr":{"lang_name":"Русский","lang_order":"1","greet":"Привет %s, %d"},"toolkit":{}})"},
};

// The first byte picks the file's language: new ones and built-in ones.
constexpr const char* kCodes[] = {"xx", "ru", "en", "pt-br"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string code = kCodes[data[0] % 4];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  detail::TranslationFile file;
  if (detail::ParseTranslationFile(text, &file)) return 0;
  std::vector<std::string> keys;
  for (const auto& [k, v] : file.vtr) keys.push_back(k);
  keys.insert(keys.end(), {"lang_name", "lang_order", "author1_name", "greet"});

  detail::State* st = detail::Start(kBuiltIn);
  const bool existing = st->vtr.contains(code);
  const std::string name = detail::Lookup(*st, code, "lang_name");
  const Error err = detail::AddUserTranslation(*st, code, std::move(file));

  // Only built-in files give the order and the credits.
  if (code != "en" && code != "ru") {
    for (const auto& [k, v] : st->vtr[code])
      if (k == "lang_order" || k.starts_with("author")) std::abort();
  }
  if (detail::Lookup(*st, "en", "lang_order") != "2" || detail::Lookup(*st, "ru", "author1_name") != "A") std::abort();
  if (existing && detail::Lookup(*st, code, "lang_name") != name) std::abort();
  if (!err) {
    bool listed = false;
    for (const std::string& c : detail::DisplayOrder(*st)) listed = listed || c == code;
    if (!listed) std::abort();
    if (detail::Normalize(*st, code) != code) std::abort();
  }
  const Arg args[] = {Arg("name"), Arg(3), Arg(2.5), Arg(NewError("cause"))};
  for (const std::string& k : keys) {
    const std::string t = detail::Lookup(*st, code, k);
    (void)Format(t, args);
    (void)Format(t, std::span<const Arg>(args, 1));
    (void)Quote(t);
  }
  for (const auto& [k, v] : st->toolkit[code]) (void)Quote(v);
  delete st;
  return 0;
}
