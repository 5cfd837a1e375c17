// Reading a configuration file whole: its path, the English fallback, the version rule and change detection.
#include "console/config.h"
#include "engine/convar.h"
#include "engine/data_folder.h"
#include "support/fatal.h"
#include "support/logger.h"

namespace bot {

namespace {

// A plain range test: unlike the C library's isdigit it does not depend on the locale and is
// defined for negative char values.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A run of digits from at (below end) as a saturated number.
int32_t ReadNumber(tstd::StringRef text, size_t& at, size_t end) {
  int64_t value = 0;
  while (at < end && IsDigit(text[at])) {
    // Digits stop counting once the value has nine of them, so the result is at most 999999999 and
    // fits 32 bits: 12345678901 gives 123456789. The position still moves past the whole run, so
    // the caller finds the '.' or whatever else follows it.
    if (value < 100000000) value = value * 10 + (text[at] - '0');
    ++at;
  }
  return static_cast<int32_t>(value);
}

}  // namespace

bool Config::CheckVersionHeader(tstd::StringRef name, tstd::StringRef contents) {
  static const tstd::StringRef kHeader("@version");
  size_t start = contents.find(kHeader);
  // A file without the marker is accepted; the rule applies only to files that state a version.
  if (start == static_cast<size_t>(-1)) return true;
  // The number must begin within 64 bytes of the marker's start, so a figure further down the file
  // is not taken for the version. The bound is clipped to the end of the text.
  size_t end = start + 64 < contents.length ? start + 64 : contents.length;
  size_t at = start + kHeader.length;
  while (at < end && !IsDigit(contents[at])) ++at;
  int32_t major = 0, minor = 0;
  // With no digit in the window the version stays 0.0 and is refused.
  if (at < end) {
    major = ReadNumber(contents, at, end);
    if (at < end && contents[at] == '.') {
      ++at;
      minor = ReadNumber(contents, at, end);
    }
  }
  // Major and minor are compared as whole numbers, not as a decimal fraction: 4.7, 4.10 and 5.0
  // pass, while 4.6 and a bare 4, read as 4.0, do not.
  if (major > 4 || (major == 4 && minor >= 7)) return true;
  tstd::logger().error(
      "%s.%s: configuration is from an outdated bot version (found %d.%d, minimum required %d.%d). Please remove or "
      "update your bot configs, so they're regenerated.",
      String(name).c_str(), "cfg", major, minor, 4, 7);
  return false;
}

bool Config::OpenConfigFile(tstd::StringRef name, tstd::StringRef failure, tstd::MemFile& file,
                            bool language_dependent) {
  // On true the file is left open for the caller to read; on false it is closed.
  file.close();
  DataFolder& store = data_folder();
  const String& base = store.GetDataFolderRelative();
  String nameText(name);
  if (language_dependent) {
    String language(cv("language").AsText());
    // For English the "lang" files are not looked for, and this false comes without the failure
    // message.
    if (name.starts_with("lang") && language.equals("en")) return false;
    String own, fallback;
    // The language "de" and the name "chat" give de_chat.cfg, looked up in conf/lang.
    own.assignf("%s_%s.%s", language.c_str(), nameText.c_str(), "cfg");
    fallback.assignf("en_%s.%s", nameText.c_str(), "cfg");
    // A language code is part of a path: only plain codes name a file.
    if (IsUsableLanguage(language.view())) {
      file.open(JoinPathParts(base.view(), "conf", "lang", own.view()));
    } else if (!bad_language_reported_) {
      // The flag keeps this message from repeating with each language-dependent file.
      bad_language_reported_ = true;
      tstd::logger().error(
          "Language '%.32s' cannot name a file (letters, digits, '_' and '-', at most 16); English is used.",
          language.c_str());
    }
    // Covers three cases at once: an unusable code, a missing file and an empty one all end at the
    // English file.
    if (file.empty()) file.open(JoinPathParts(base.view(), "conf", "lang", fallback.view()));
  } else {
    String plain;
    plain.assignf("%s.%s", nameText.c_str(), "cfg");
    file.open(JoinPathParts(base.view(), "conf", plain.view()));
  }
  if (file.data() == nullptr || file.empty()) {
    file.close();
    // The caller's text is passed as an argument, not as the format, so a percent sign in it is
    // printed as it stands.
    tstd::logger().error("%s", String(failure).c_str());
    return false;
  }
  return true;
}

bool Config::IsUsableLanguage(tstd::StringRef language) {
  // Neither '/' nor '.' is among the characters accepted below, so a code can only name a file
  // inside conf/lang.
  if (language.empty() || language.length > 16) return false;
  for (size_t i = 0; i < language.length; ++i) {
    char c = language[i];
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsDigit(c) || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

ConfigOpenResult Config::OpenConfig(tstd::StringRef name, tstd::StringRef failure, String& contents,
                                    bool language_dependent) {
  tstd::MemFile file;
  // Emptied first, so a failure does not leave an earlier text with the caller.
  contents.assign("", 0);
  if (!OpenConfigFile(name, failure, file, language_dependent)) {
    // Drops the old record, so a file that was removed and put back unchanged counts as Loaded and
    // not as Unchanged.
    ForgetFile(name);
    return ConfigOpenResult::Failed;
  }
  contents.assign(file.text());
  file.close();
  if (!CheckVersionHeader(name, contents.view())) {
    ForgetFile(name);
    return ConfigOpenResult::Failed;
  }
  uint32_t hash = contents.hash();
  // Name, hash and size all have to match. A new text is not recorded here: the loader calls
  // RememberFile once it has parsed it.
  for (const LoadedConfigFile& f : loadedFiles)
    if (f.name.view().equals(name) && f.hash == hash && f.size == contents.length()) return ConfigOpenResult::Unchanged;
  return ConfigOpenResult::Loaded;
}

// Updates the record of this name or appends one, so a name has one record and keeps its place in
// the list.
void Config::RememberFile(tstd::StringRef name, tstd::StringRef contents) {
  uint32_t hash = contents.hash();
  for (LoadedConfigFile& f : loadedFiles) {
    if (f.name.view().equals(name)) {
      f.hash = hash;
      f.size = contents.length;
      return;
    }
  }
  if (!loadedFiles.push(LoadedConfigFile{String(name), hash, contents.length}))
    tstd::fatal_error("Array: reserve failed");
}

void Config::ForgetFile(tstd::StringRef name) {
  // Closes the gaps in place and keeps the order. Forgetting b in a, b, c moves c to position 1
  // and leaves kept at 2, so one slot is popped at the end. The kept != i test avoids moving a
  // record onto itself.
  size_t kept = 0;
  for (size_t i = 0; i < loadedFiles.length(); ++i) {
    if (loadedFiles[i].name.view().equals(name)) continue;
    if (kept != i) loadedFiles[kept] = static_cast<LoadedConfigFile&&>(loadedFiles[i]);
    ++kept;
  }
  while (loadedFiles.length() > kept) loadedFiles.pop();
}

}  // namespace bot
