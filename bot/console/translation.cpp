// Translation of the plug-in's English texts from the language file, and the write-back of untranslated texts.
#include <cstdio>

#include "console/config.h"
#include "console/control.h"
#include "engine/convar.h"
#include "engine/data_folder.h"
#include "engine/game.h"
#include "support/conf.h"
#include "support/fatal.h"
#include "support/logger.h"
#include "support/path.h"

namespace bot {

namespace {

// Tests ASCII ranges by hand, so the result does not depend on the locale, and the bytes of
// multi-byte UTF-8 characters do not count.
bool IsAlphanumeric(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Start value and multiplier of the 32-bit FNV-1a hash. MakeTranslationKey and Translate each run
// the same loop over them and must stay in step, or lookups would miss the loaded entries.
constexpr uint32_t kBasis = 2166136261u;
constexpr uint32_t kPrime = 16777619u;

// One conversion of a printf format: what it takes from the arguments.
struct Conversion {
  int stars = 0;        // '*' widths and precisions, each an int argument
  // Two letters at most, so "hh" and "h" stay distinct; unused places are 0.
  char length[3] = {};  // length modifier letters
  char letter = 0;      // the conversion letter; 0 for a sequence the formatter would not understand
};

// The next conversion at or after at; false at the end. "%%" is text.
bool NextConversion(tstd::StringRef format, size_t& i, Conversion& out) {
  while (i < format.length) {
    if (format[i++] != '%') continue;
    if (i < format.length && format[i] == '%') {
      ++i;
      continue;
    }
    out = Conversion();
    while (i < format.length && tstd::StringRef("-+ #0'").find(format[i]) != static_cast<size_t>(-1)) ++i;
    // The first round reads the width and the second the precision, which needs a '.' before it.
    // "%-*.3f" gives one star and the letter 'f'.
    for (int part = 0; part < 2; ++part) {
      if (part == 1) {
        if (i >= format.length || format[i] != '.') break;
        ++i;
      }
      if (i < format.length && format[i] == '*') {
        ++out.stars;
        ++i;
      } else {
        while (i < format.length && format[i] >= '0' && format[i] <= '9') ++i;
      }
    }
    size_t n = 0;
    while (i < format.length && tstd::StringRef("hlLqjzt").find(format[i]) != static_cast<size_t>(-1)) {
      // Letters past the second are skipped without being stored, which keeps the array in bounds.
      if (n < 2) out.length[n++] = format[i];
      ++i;
    }
    // If no known letter follows, letter stays 0 and i stays put, so the next search resumes at
    // that character.
    if (i < format.length && tstd::StringRef("diouxXeEfFgGaAcsp").find(format[i]) != static_cast<size_t>(-1))
      out.letter = format[i++];
    return true;
  }
  return false;
}

// Whether a translation takes exactly the arguments of the program's text, and nothing it cannot format.
bool SameConversions(tstd::StringRef text, tstd::StringRef translation) {
  size_t a = 0, b = 0;
  Conversion x, y;
  for (;;) {
    // Both texts advance in each round, so a surplus conversion on either side shows up as a
    // difference.
    bool more_x = NextConversion(text, a, x), more_y = NextConversion(translation, b, y);
    if (more_x != more_y) return false;
    if (!more_x) return true;
    // Flags and fixed widths may differ because they take no argument: "%5d" matches "%d". "%s" or
    // "%ld" in place of "%d" does not, since another type would be read from the arguments.
    if (y.letter == 0 || x.letter != y.letter || x.stars != y.stars || x.length[0] != y.length[0] ||
        x.length[1] != y.length[1])
      return false;
  }
}

// The lines of a text split at line feeds; the non-empty ones counted.
size_t CountLines(tstd::StringRef text, tstd::Array<String>& lines) {
  // Empty lines stay in the array, because RelayoutTranslation needs their positions; the count
  // leaves them out.
  lines = text.split("\n");
  size_t n = 0;
  for (const String& l : lines) n += l.empty() ? 0 : 1;
  return n;
}

// The language file's block of texts: "Lang" when the top level has one, else the top level.
tstd::ConfNode* TextBlock(tstd::ConfNode& root) {
  // The parser and the write-back both choose the block here, so new entries land where the next
  // load reads them. The result points into root, which must outlive it.
  for (tstd::ConfNode* c : root.children)
    if (c->block && !c->raw && c->name.equals("Lang")) return c;
  return &root;
}

// Blank lines are dropped: "A", a blank line and "B" are stored as two lines and read back joined
// by one line feed. The key ignores line feeds, so the entry is still found, and
// RelayoutTranslation restores the gap.
void AddRawLines(tstd::ConfNode& block, tstd::StringRef name, tstd::StringRef text) {
  tstd::ConfNode* raw = block.add_block(name);
  raw->raw = true;
  tstd::Array<String> lines = text.split("\n");
  for (const String& line : lines)
    if (!line.empty()) raw->add_value("", line.view());
}

}  // namespace

// Hashes letters and digits alone, so "Bots: 5" and "Bots 5!" share a key while "bots 5" has
// another. A text with neither letters nor digits gets 0, as do all others of that kind.
TranslationKey MakeTranslationKey(tstd::StringRef text) {
  uint32_t h = kBasis;
  bool any = false;
  for (size_t i = 0; i < text.length; ++i) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (!IsAlphanumeric(b)) continue;
    h = (h ^ b) * kPrime;
    any = true;
  }
  return any ? h : 0;
}

void Config::LoadLanguage() {
  SetupMemoryFiles();
  // Cleared ahead of every exit, so texts noted as missing for an earlier language are not written
  // into the file of the new one.
  missingTranslations.clear();
  if (game().flags.has(GameFlag::Legacy)) return;
  String contents;
  ConfigOpenResult result = OpenConfig("lang", "Specified language not found.", contents, true);
  if (result == ConfigOpenResult::Failed) {
    if (!tstd::StringRef(cv("language").AsText()).equals("en"))
      tstd::logger().error("Couldn't load language configuration.");
    // No file for the chosen language, English included: nothing of an earlier language may stay.
    translations.clear();
    return;
  }
  if (result == ConfigOpenResult::Unchanged) return;
  // A file that fails to parse is not remembered, so its contents do not become the known state.
  if (ParseLanguage(contents.view())) RememberFile("lang", contents.view());
}

bool Config::ParseLanguage(tstd::StringRef contents) {
  tstd::ConfDocument document;
  if (!document.load(contents, "")) {
    tstd::logger().error("lang.%s: %s", "cfg", document.error().c_str());
    return false;
  }
  tstd::ConfNode* block = TextBlock(document.root());
  // The table is emptied only after the document has loaded, so a syntax error leaves the previous
  // translations in use.
  translations.clear();
  for (const tstd::ConfNode* entry : block->children) {
    if (!entry->block) {
      tstd::logger().error("lang.%s: unexpected entry '%s'. Entry ignored.", "cfg", entry->name.c_str());
      continue;
    }
    const tstd::ConfNode* original = entry->child("Original");
    const tstd::ConfNode* translated = entry->child("Translated");
    // An entry lacking either part, or with no lines in one of them, is skipped without a message.
    if (original == nullptr || translated == nullptr || original->children.empty() || translated->children.empty())
      continue;
    String source, text;
    // Lines are joined with a single line feed between them and none at the end.
    for (const tstd::ConfNode* line : original->children) {
      if (!source.empty()) source.append("\n");
      source.append(line->value.view());
    }
    for (const tstd::ConfNode* line : translated->children) {
      if (!text.empty()) text.append("\n");
      text.append(line->value.view());
    }
    TranslationEntry* slot = translations.insert(MakeTranslationKey(source.view()));
    slot->text = static_cast<String&&>(text);
    // Zero makes Translate compare the conversions when the entry is first used.
    slot->checked = 0;
  }
  return true;
}

// Returns either the given pointer or text owned by the table, so the result must not be kept
// across a reload. An empty table gives the text back at once and notes nothing as missing.
const char* Config::Translate(const char* text) {
  if (text == nullptr || control().skipTranslation || translations.empty()) return text;
  // One pass for the key and for the paragraph breaks the re-layout looks for.
  uint32_t h = kBasis;
  bool any = false, paragraphs = false;
  const char* p = text;
  for (; *p != '\0'; ++p) {
    unsigned char b = static_cast<unsigned char>(*p);
    if (IsAlphanumeric(b)) {
      // Must match the hash step in MakeTranslationKey, which produced the keys of the table.
      h = (h ^ b) * kPrime;
      any = true;
    } else if (b == '\n' && p[1] == '\n') {
      paragraphs = true;
    }
  }
  TranslationKey key = any ? h : 0;
  if (TranslationEntry* entry = translations.find(key)) {
    // checkedWith is compared as an address, which skips the comparison for a text seen last time
    // and relies on that address still holding the same text.
    if (entry->checked == 0 || entry->checkedWith != text) {
      // The translation becomes the printf format of the program's arguments: it must take the same ones. Texts
      // sharing a key may differ in their conversions, so the verdict holds for the text it was made with.
      bool same = SameConversions(tstd::StringRef(text, static_cast<size_t>(p - text)), entry->text.view());
      // Limits the error to the entry's first check. Later texts that share the key are judged
      // again, but quietly.
      bool first = entry->checked == 0;
      entry->checked = same ? 1 : -1;
      entry->checkedWith = text;
      if (!same && first)
        tstd::logger().error(
            "lang.%s: the translation of '%.80s' takes other arguments than the original. English is used.", "cfg",
            text);
    }
    if (entry->checked < 0) return text;
    // The result is stored in the entry, so the next call finds the blank line and skips this
    // step. If the line counts differ, the text comes back as it was.
    if (paragraphs && entry->text.find("\n\n") == static_cast<size_t>(-1))
      entry->text = RelayoutTranslation(tstd::StringRef(text, static_cast<size_t>(p - text)), entry->text.view());
    return entry->text.c_str();
  }
  // The first text seen with a key is the one written out; later ones with the same key do not
  // replace it.
  if (!missingTranslations.contains(key)) *missingTranslations.insert(key) = String(text);
  return text;
}

// Puts the source's blank lines into a translation that lost them. With the source "A", blank,
// "B", "C" and the translation "X", "Y", "Z", the result is "X", blank, "Y", "Z".
String Config::RelayoutTranslation(tstd::StringRef source, tstd::StringRef translated) {
  tstd::Array<String> sourceLines, translatedLines;
  // Equal counts guarantee a non-empty translated line for each non-empty source line, and so the
  // search for the next one below stays within the array.
  if (CountLines(source, sourceLines) != CountLines(translated, translatedLines)) return String(translated);
  String out;
  size_t next = 0;
  for (size_t i = 0; i < sourceLines.length(); ++i) {
    if (i > 0) out.append("\n");
    if (sourceLines[i].empty()) continue;
    while (translatedLines[next].empty()) ++next;
    out.append(translatedLines[next++].view());
  }
  return out;
}

// Joins the words with their first letter raised: "Add a bot" becomes "AddABot". The names are for
// people, since ParseLanguage finds entries by their "Original" lines, so two equal names do no
// harm there.
String Config::TranslationBlockName(tstd::StringRef text, TranslationKey key) {
  String name;
  tstd::Array<String> words = text.split(" ");
  for (const String& word : words) {
    bool first = true;
    for (size_t i = 0; i < word.length(); ++i) {
      unsigned char c = static_cast<unsigned char>(word[i]);
      if (!IsAlphanumeric(c)) continue;
      if (first && c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
      first = false;
      name.push_back(static_cast<char>(c));
    }
    // Tested after a whole word, so a name can be longer than 24 but does not end in the middle of
    // a word.
    if (name.length() >= 24) break;
  }
  // Reached when the text has no letter or digit, which is also when MakeTranslationKey gives 0.
  if (name.empty()) name.assignf("Entry%08x", key);
  return name;
}

// Returns the number of texts written, 0 when there are none, and -1 on failure.
int32_t Config::WriteMissingTranslations() {
  if (missingTranslations.empty()) return 0;
  String language(cv("language").AsText());
  // The language becomes part of a file name, so it is checked before the path is built.
  if (!IsUsableLanguage(language.view())) {
    tstd::logger().error("Language '%.32s' cannot name a file (letters, digits, '_' and '-', at most 16).",
                         language.c_str());
    return -1;
  }
  String fileName;
  fileName.assignf("%s_%s.%s", language.c_str(), "lang", "cfg");
  DataFolder& store = data_folder();
  SetupMemoryFiles();
  // The relative path is for reading through the engine's file system, the full one for writing.
  return WriteMissingTranslationsAt(
      JoinPathParts(store.GetDataFolderRelative().view(), "conf", "lang", fileName.view()),
      JoinPathParts(store.GetDataFolder().view(), "conf", "lang", fileName.view()));
}

int32_t Config::WriteMissingTranslationsAt(const String& relative, const String& path) {
  if (missingTranslations.empty()) return 0;
  String old;
  {
    // The contents are taken into old and the reader goes out of scope before the same file is
    // replaced.
    tstd::MemFile file;
    if (file.open(relative)) old.assign(file.text());
  }
  tstd::ConfDocument document;
  // An existing file that does not parse is left alone, because rewriting it from an incomplete
  // tree would lose the translator's work.
  if (!old.empty() && !document.load(old.view(), "")) {
    tstd::logger().error("lang.%s: %s", "cfg", document.error().c_str());
    return -1;
  }
  tstd::ConfNode root = document.take_root();
  // May point to root itself, so root must stay where it is until the text is serialized.
  tstd::ConfNode* target = TextBlock(root);
  constexpr uint8_t slot_used = tstd::HashMap<TranslationKey, String>::kUsed;
  int32_t count = 0;
  for (size_t i = 0; i < missingTranslations.slot_count(); ++i) {
    const auto& slot = missingTranslations.slot(i);
    // The loop walks the table's raw slots, and those not in use hold no text.
    if (slot.state != slot_used) continue;
    tstd::ConfNode* block = target->add_block(TranslationBlockName(slot.value.view(), slot.key).view());
    AddRawLines(*block, "Original", slot.value.view());
    // The English text stands in as the translation until someone edits it.
    AddRawLines(*block, "Translated", slot.value.view());
    ++count;
  }
  // The header is for a new file alone; an existing one keeps the comments it came with. It hangs
  // on the first entry, hence the test for children.
  if (old.empty() && !root.children.empty()) {
    tstd::ConfNode* first = root.children[0];
    String line;
    first->add_comment(line.assignf("@package: %s", kProductName).view());
    int major = 0, minor = 0;
    std::sscanf(kProductVersion, "%d.%d", &major, &minor);
    // The written version is at least 4.7: 3.9 and 4.6 are raised to it, 4.8 and 5.0 stay. A
    // version text that cannot be read leaves zeros and is raised too.
    if (major < 4 || (major == 4 && minor < 7)) major = 4, minor = 7;
    first->add_comment(line.assignf("@version: %d.%d", major, minor).view());
    first->add_comment(line.assignf("@author: %s", "The Trevin developers").view());
  }
  String text = tstd::ConfDocument::serialize(root);
  if (!old.empty()) {
    String backup;
    backup.assignf("%s.bak", path.c_str());
    tstd::write_file_replacing(backup.view(), old.view());  // a backup that cannot be written does not stop the write
  }
  // On failure the missing texts are kept, so a later call can write them.
  if (!tstd::write_file_replacing(path.view(), text.view())) {
    tstd::logger().error("Couldn't write language configuration file.");
    return -1;
  }
  // The written texts join the live table as their own translations, so Translate finds them and
  // does not note them as missing again. They count as checked because both sides are the same
  // text.
  for (size_t i = 0; i < missingTranslations.slot_count(); ++i) {
    const auto& slot = missingTranslations.slot(i);
    if (slot.state != slot_used) continue;
    TranslationEntry* entry = translations.insert(slot.key);
    entry->text = slot.value;
    entry->checked = 1;
  }
  missingTranslations.clear();
  return count;
}

}  // namespace bot
