// The desktop entry and URL-handler list texts: quoting, escaping, lookups
// and merges that keep other lines.
#include "platform/desktop_entry.h"

#include <gtest/gtest.h>

namespace launcher {
namespace {

// Checks the key file functions as text in and text out, without touching files. Quoting and
// escaping are separate layers, tested apart and then together on a generated desktop entry that
// is looked up and unescaped again. The merge cases compare the complete resulting text, so a
// lost, moved or altered neighbour line fails just as a wrong value does.
TEST(ExecQuote, EscapesWhatKeepsAMeaningInsideQuotes) {
  EXPECT_EQ(exec_quote("/opt/Dunmark/Dunmark"), R"("/opt/Dunmark/Dunmark")");
  EXPECT_EQ(exec_quote("/a b/$HOME`x`"), R"("/a b/\$HOME\`x\`")");
  EXPECT_EQ(exec_quote(R"(/q"uo\te)"), R"("/q\"uo\\te")");
  EXPECT_EQ(exec_quote("/100%/d"), R"("/100%%/d")");
}

TEST(EscapeValue, RoundTripsAndEscapesALeadingBlank) {
  const std::string texts[] = {"", "plain", " leading", "a\\b", "line\nbreak\ttab\rret", R"("/p\\q" %u)"};
  for (const auto& t : texts) EXPECT_EQ(unescape_value(escape_value(t)), t) << t;
  EXPECT_EQ(escape_value(" a b"), "\\sa b");
  EXPECT_EQ(escape_value(R"(\)"), R"(\\)");
  // Neither \; nor a lone final backslash is an escape known to unescape_value, so both come back
  // unchanged.
  EXPECT_EQ(unescape_value(R"(a\;b\)"), R"(a\;b\)");
}

TEST(FindValue, LooksOnlyInTheFirstGroupOfThatName) {
  const std::string text =
      "# comment\n"
      "[Other]\n"
      "Exec=wrong\n"
      "[Desktop Entry]\n"
      "Exec[de]=localised\n"
      "  Exec = \"/x\" %u  \r\n"
      "Name=X\n"
      "[Desktop Entry]\n"
      "Icon=later\n";
  // The blanks around key and value and the '\r' are trimmed away, and the Exec[de] line above it
  // counts as a different key.
  EXPECT_EQ(find_value(text, "Desktop Entry", "Exec"), "\"/x\" %u");
  // Icon stands only in the second group of that name, and the search ends at that group's header.
  EXPECT_EQ(find_value(text, "Desktop Entry", "Icon"), std::nullopt);
  EXPECT_EQ(find_value(text, "Other", "Exec"), "wrong");
  EXPECT_EQ(find_value(text, "Missing", "Exec"), std::nullopt);
  EXPECT_EQ(find_value(text, "Desktop Entry", "Exec[de]"), "localised");
}

TEST(SetValue, MergesWithoutLosingOtherLines) {
  const std::string key = "x-scheme-handler/vtr";
  struct Case {
    const char* name;
    std::string before, after;
  };
  const Case cases[] = {
      {"empty file", "", "[Default Applications]\nx-scheme-handler/vtr=d.desktop\n"},
      {"group missing", "[Added Associations]\ntext/plain=ed.desktop;\n",
       "[Added Associations]\ntext/plain=ed.desktop;\n\n[Default Applications]\nx-scheme-handler/vtr=d.desktop\n"},
      {"no final line break", "# mine", "# mine\n\n[Default Applications]\nx-scheme-handler/vtr=d.desktop\n"},
      {"key added after the group's last entry",
       "[Default Applications]\ntext/html=web.desktop\n\n[Added Associations]\na=b\n",
       "[Default Applications]\ntext/html=web.desktop\nx-scheme-handler/vtr=d.desktop\n\n[Added Associations]\na=b\n"},
      {"key replaced in place",
       "[Default Applications]\n# keep\nx-scheme-handler/vtr=old.desktop\ntext/html=web.desktop\r\n",
       "[Default Applications]\n# keep\nx-scheme-handler/vtr=d.desktop\ntext/html=web.desktop\r\n"},
      {"repeated key dropped",
       "[Default Applications]\nx-scheme-handler/vtr = a.desktop\nx-scheme-handler/vtr=b.desktop\nz=1\n",
       "[Default Applications]\nx-scheme-handler/vtr=d.desktop\nz=1\n"},
      {"same key in another group untouched",
       "[Added Associations]\nx-scheme-handler/vtr=other.desktop;\n[Default Applications]\n",
       "[Added Associations]\nx-scheme-handler/vtr=other.desktop;\n[Default "
       "Applications]\nx-scheme-handler/vtr=d.desktop\n"},
  };
  // Group, key and new value are the same in each case, so only the starting text varies.
  for (const auto& c : cases) {
    EXPECT_EQ(set_value(c.before, "Default Applications", key, "d.desktop"), c.after) << c.name;
  }
}

TEST(SplitList, SkipsEmptyEntries) {
  EXPECT_EQ(split_list("a.desktop;b.desktop;"), (std::vector<std::string>{"a.desktop", "b.desktop"}));
  // Empty pieces vanish, and the last entry counts without a closing ';'.
  EXPECT_EQ(split_list(";; c.desktop "), (std::vector<std::string>{"c.desktop"}));
  EXPECT_TRUE(split_list("").empty());
}

TEST(SchemeDesktopEntry, DeclaresTheHandlerWithItsCommandAndIcon) {
  // The command is given in its quoted form, where the two backslashes stand for one in the path.
  const std::string e = scheme_desktop_entry(R"("/opt/d\\x/Dunmark" %u)", "/opt/d/Dunmark.svg");
  EXPECT_EQ(find_value(e, "Desktop Entry", "MimeType"), "x-scheme-handler/vtr;");
  EXPECT_EQ(find_value(e, "Desktop Entry", "Type"), "Application");
  EXPECT_EQ(find_value(e, "Desktop Entry", "Icon"), "/opt/d/Dunmark.svg");
  // The raw Exec value holds four backslashes. Unescaping brings back the two of the quoted
  // command, so the quoting layer is still in place.
  EXPECT_EQ(unescape_value(*find_value(e, "Desktop Entry", "Exec")), R"("/opt/d\\x/Dunmark" %u)");
}

}  // namespace
}  // namespace launcher
