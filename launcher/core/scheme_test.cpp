// When the launcher registers the link scheme, and which handler it leaves
// alone.
#include "core/scheme.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <set>

#include "testing/platform_config.h"

namespace launcher {
namespace {

using namespace launcher::testing;

TEST(ProgramPart, TakesTheQuotedTextOrTheTextBeforeTheFirstBlank) {
  EXPECT_EQ(program_part(R"("/opt/a b/x" %u)"), "/opt/a b/x");
  // Without a closing quote find gives npos, so the rest of the text, placeholder included, counts
  // as the program.
  EXPECT_EQ(program_part(R"("/opt/unclosed %u)"), "/opt/unclosed %u");
  EXPECT_EQ(program_part("/usr/bin/handler %u"), "/usr/bin/handler");
  EXPECT_EQ(program_part("handler"), "handler");
  EXPECT_EQ(program_part(R"("" %u)"), "");
  // A leading blank leaves an empty program, which should_register answers with a new
  // registration.
  EXPECT_EQ(program_part(" leading"), "");
  EXPECT_EQ(file_name_of("/opt/d/VTR"), "VTR");
  EXPECT_EQ(file_name_of("VTR"), "VTR");
  // Nothing follows the last separator, so the name is empty.
  EXPECT_EQ(file_name_of("/opt/d/"), "");
}

TEST(ShouldRegister, FollowsTheFiveDecisions) {
  const std::string wanted = R"("/games/Dunmark/Dunmark" %u)";
  // Takes the place of the disk. /old/Dunmark is listed on purpose: it exists, so only its file
  // name can make the launcher take over from it.
  const std::set<std::string> existing = {"/usr/bin/other", "other", "/old/Dunmark"};
  const auto program_exists = [&](const std::string& p) { return existing.count(p) > 0; };
  struct Case {
    const char* name;
    OpenCommandStatus status;
    std::string text;
    bool expected;
  };
  // The text is empty where the status alone decides. The rows marked as ours differ at most in
  // letter case, and /old/vtr matches the browser's name in the same way.
  const Case cases[] = {
      {"value too long", OpenCommandStatus::too_long, "", false},
      {"nothing readable", OpenCommandStatus::failed, "", true},
      {"ours", OpenCommandStatus::found, wanted, false},
      {"ours in other letter case", OpenCommandStatus::found, R"("/GAMES/dunmark/DUNMARK" %U)", false},
      {"another existing program", OpenCommandStatus::found, R"("/usr/bin/other" %u)", false},
      {"another program on the search path", OpenCommandStatus::found, "other %u", false},
      {"another program that is gone", OpenCommandStatus::found, R"("/usr/bin/gone" %u)", true},
      {"an earlier launcher elsewhere, even existing", OpenCommandStatus::found, R"("/old/Dunmark" %u)", true},
      {"an earlier browser elsewhere", OpenCommandStatus::found, R"("/old/vtr" "%1")", true},
      {"empty program part", OpenCommandStatus::found, R"("" %u)", true},
  };
  for (const auto& c : cases) {
    // The case's name is printed on failure, as all rows share this one line.
    EXPECT_EQ(should_register({c.status, c.text}, wanted, program_exists), c.expected) << c.name;
  }
}

// Runs the decision against real files: the handler list under config, the user's desktop entries
// under data and those of the system under sysdata, all in a temporary folder.
class RegisterSchemeTest : public ::testing::Test {
 protected:
  // An empty file is enough, since the registration only asks whether the size is below zero.
  void add_browser() { write_file(tmp / "app/VTR", ""); }
  // A file replaced by a new one gets another inode even when the bytes are equal, so comparing
  // inodes reveals a rewrite that comparing contents would miss. None when the list does not
  // exist.
  std::optional<ino_t> list_inode() const {
    struct stat st {};
    if (::stat((tmp / "config/mimeapps.list").c_str(), &st) != 0) return std::nullopt;
    return st.st_ino;
  }

  TempDir tmp;
  // Built from tmp and therefore declared after it.
  LinuxPlatform platform{platform_config(tmp)};
  const std::string entry = tmp / "data/applications/dunmark-vtr.desktop";
};

TEST_F(RegisterSchemeTest, NothingIsRegisteredWithoutTheBrowser) {
  register_scheme_if_needed(platform, tmp / "app/VTR");
  EXPECT_FALSE(exists(entry));
  EXPECT_FALSE(exists(tmp / "config/mimeapps.list"));
}

TEST_F(RegisterSchemeTest, RegistersOnceAndLeavesItsOwnRegistrationAlone) {
  add_browser();
  register_scheme_if_needed(platform, tmp / "app/VTR");
  ASSERT_TRUE(exists(entry));
  const auto first = list_inode();
  ASSERT_TRUE(first);
  // This call reads back the command that the first one stored. It equals the wanted one, so
  // should_register says no.
  register_scheme_if_needed(platform, tmp / "app/VTR");
  EXPECT_EQ(list_inode(), first);  // not written again
}

TEST_F(RegisterSchemeTest, LeavesAnotherExistingHandlerAlone) {
  add_browser();
  write_file(tmp / "bin/other", "");
  // A handler counts as a program only when it can be executed, so the empty file gets the execute
  // bits.
  ASSERT_EQ(::chmod((tmp / "bin/other").c_str(), 0755), 0);
  const std::string list = "[Default Applications]\nx-scheme-handler/vtr=other.desktop\n";
  write_file(tmp / "config/mimeapps.list", list);
  // The command names its program without a folder, so program_exists has to search for it rather
  // than test a full path.
  write_file(tmp / "sysdata/applications/other.desktop", "[Desktop Entry]\nExec=other %u\n");
  register_scheme_if_needed(platform, tmp / "app/VTR");
  EXPECT_FALSE(exists(entry));
  EXPECT_EQ(read_file(tmp / "config/mimeapps.list"), list);
}

TEST_F(RegisterSchemeTest, TakesOverFromAHandlerThatIsGone) {
  add_browser();
  write_file(tmp / "config/mimeapps.list", "[Default Applications]\nx-scheme-handler/vtr=other.desktop\n");
  // The program's name is neither the launcher's nor the browser's, so the takeover rests on the
  // last decision alone: the file does not exist.
  write_file(tmp / "sysdata/applications/other.desktop", "[Desktop Entry]\nExec=\"/removed/other\" %u\n");
  register_scheme_if_needed(platform, tmp / "app/VTR");
  EXPECT_TRUE(exists(entry));
  // The list is compared as a whole, which shows that the old handler's line was replaced and not
  // joined by a second one.
  EXPECT_EQ(read_file(tmp / "config/mimeapps.list"),
            "[Default Applications]\nx-scheme-handler/vtr=dunmark-vtr.desktop\n");
}

TEST_F(RegisterSchemeTest, LeavesAnOverlongCommandAlone) {
  add_browser();
  const std::string list = "[Default Applications]\nx-scheme-handler/vtr=long.desktop\n";
  write_file(tmp / "config/mimeapps.list", list);
  // The 520 letters alone fill the capacity of 520, which also counts the terminator. The program
  // does not exist either, so if the command were read as found, the launcher would take over;
  // only its length keeps it in place.
  write_file(tmp / "data/applications/long.desktop",
             "[Desktop Entry]\nExec=\"/removed/" + std::string(520, 'x') + "\" %u\n");
  register_scheme_if_needed(platform, tmp / "app/VTR");
  EXPECT_FALSE(exists(entry));
  EXPECT_EQ(read_file(tmp / "config/mimeapps.list"), list);
}

}  // namespace
}  // namespace launcher
