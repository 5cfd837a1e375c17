// Reading and checking of theme files.
#include "internal/theme/parse.h"

#include "internal/config/store/json_reader.h"
#include "internal/i18n/text.h"
#include "internal/utils/text.h"
#include "internal/utils/utf8.h"

namespace theme {

namespace {

// Turns the bytes of a theme file into a palette and a set of display names, or an error. decode()
// first collects the raw members into a themeFile; parseTheme() then picks the base palette by
// variant, overwrites the fields the file names, and gathers the names. The variant has to be
// settled before the colours, because choosing a base replaces the whole palette. The first fault
// ends the work, and callers must check err before using the rest of the result.
class keyedError : public i18n::ErrorValue {
 public:
  keyedError(std::string key, std::vector<i18n::Arg> args) : key_(std::move(key)), args_(std::move(args)) {}
  std::string Message() const override { return i18n::SprintfArgs(key_, args_); }

 private:
  std::string key_;
  std::vector<i18n::Arg> args_;
};

// The four top-level members as the file gives them.
struct themeFile {
  int64_t order = 0;
  std::string variant;
  std::map<std::string, std::string> lang;  // a repeated name keeps its later value
  std::map<std::string, std::string> colors;
};

// A string map; null entries count as empty texts, and null clears the map.
i18n::Error readTextMap(const store::JsonValue& v, std::map<std::string, std::string>& out, std::string_view where) {
  if (v.IsNull()) {
    out.clear();
    return nullptr;
  }
  return store::ReadObject(
      v, where, [&](std::string_view name, const store::JsonValue& item, std::string_view at) -> i18n::Error {
        std::string text;
        if (i18n::Error err = store::ReadString(item, text, at)) return err;
        out.insert_or_assign(std::string(name), std::move(text));
        return nullptr;
      });
}

i18n::Error decode(std::string_view bytes, themeFile& f) {
  // Bytes that are not UTF-8 (a name saved in a legacy code page) become
  // U+FFFD rather than costing the whole file.
  std::string repaired;
  // The view is pointed at the repaired copy, so that string is declared outside the condition to
  // outlive the parsing below.
  if (!utils::ValidUTF8(bytes)) bytes = repaired = utils::ToValidUTF8(bytes);
  store::ParseResult parsed = store::ParseFirstJSON(bytes);
  if (parsed.err) return parsed.err;
  return store::ReadObject(parsed.value, "",
                           [&](std::string_view name, const store::JsonValue& v, std::string_view at) -> i18n::Error {
                             if (store::EqualFold(name, "order")) return store::ReadInt(v, f.order, at);
                             if (store::EqualFold(name, "variant")) return store::ReadString(v, f.variant, at);
                             if (store::EqualFold(name, "lang")) return readTextMap(v, f.lang, at);
                             if (store::EqualFold(name, "colors")) return readTextMap(v, f.colors, at);
                             // An unrecognised member fails the file, so a misspelt "colours" is
                             // reported instead of being silently ignored.
                             return store::UnknownMemberError(at);
                           });
}

}  // namespace

i18n::Error themeError(std::string key, std::vector<i18n::Arg> args) {
  return std::make_shared<keyedError>(std::move(key), std::move(args));
}

parsedTheme parseTheme(std::string_view bytes, const bases& base) {
  parsedTheme out;
  themeFile f;
  if ((out.err = decode(bytes, f))) return out;
  out.order = f.order;

  const std::string variant = i18n::text::Lower(utils::TrimSpace(f.variant));
  if (variant == "dark") {
    out.colors = base.dark;
    out.colors.variant = Variant::Dark;
  } else if (variant == "light") {
    out.colors = base.light;
    // Needed on the first load: the light base is then still a default palette, whose variant is
    // Dark.
    out.colors.variant = Variant::Light;
  } else {
    out.err = themeError("err_theme_variant");
    return out;
  }

  for (const auto& [name, text] : f.colors) {
    // Case is folded but spaces are kept, so "background " is unknown. If a file has both "Hover"
    // and "hover", the map yields the capitalised one first and "hover" wins, whatever their order
    // in the file.
    RGBA* slot = field(out.colors, i18n::text::Lower(name));
    if (!slot) {
      out.err = themeError("err_theme_color_name", {name});
      return out;
    }
    const auto color = parseHexColor(text);
    if (!color) {
      out.err = themeError("err_theme_color_value", {name, text});
      return out;
    }
    *slot = *color;
  }

  for (const auto& [code, name] : f.lang) {
    const std::string_view trimmed = utils::TrimSpace(name);
    // Blank names are dropped, so they do not count towards the one name a theme must have. Codes
    // are lower-cased to match lookups: "EN" is stored as "en".
    if (!trimmed.empty()) out.names.insert_or_assign(i18n::text::Lower(code), std::string(trimmed));
  }
  if (out.names.empty()) out.err = themeError("err_theme_no_name");
  return out;
}

}  // namespace theme
