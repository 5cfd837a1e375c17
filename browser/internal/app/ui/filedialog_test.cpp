// The file-open dialog: browsing a real temporary folder, and a pick made
// with the keyboard and the mouse in headless frames.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "internal/app/ui/filedialog.h"
#include "internal/app/ui/harness_test.h"

namespace fs = std::filesystem;

namespace ui {
namespace {

// Checks the browser against real folders and the dialog through simulated frames. Each test that
// needs files builds a TempTree, whose constructor lays out the same small set of folders and
// files and whose destructor deletes it. Browser tests compare listings, paths and names directly;
// dialog tests collect what the result callback receives. The last one forks, because file
// permissions do not stop root from reading.
struct TempTree {
  TempTree() {
    // Process id and test name keep parallel runs apart; a tree left by an earlier run under the
    // same name is removed first.
    root = fs::temp_directory_path() / ("ui_files_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "bin");
    fs::create_directories(root / "Alpha");
    fs::create_directories(root / ".config");
    for (const char* f : {"zeta.txt", "Beta.sh", ".hidden", "bin/engine"}) std::ofstream(root / f) << "x";
  }
  ~TempTree() { fs::remove_all(root); }
  fs::path root;
};

std::vector<FileItem> Named(std::initializer_list<std::pair<const char*, bool>> l) {
  std::vector<FileItem> v;
  for (auto& [n, d] : l) v.push_back(FileItem{n, d});
  return v;
}

TEST(FileBrowser, ListsFoldersFirstByNameAndHidesDotEntriesUntilAsked) {
  TempTree t;
  FileBrowser b(t.root.string());
  // The browser resolves links, so the expected path must be canonical too, as the temporary
  // folder may lie behind a link.
  EXPECT_EQ(b.Dir(), fs::canonical(t.root).string());
  EXPECT_EQ(b.Items(), Named({{"Alpha", true}, {"bin", true}, {"Beta.sh", false}, {"zeta.txt", false}}));
  b.SetShowHidden(true);
  // A dot sorts before letters, so ".config" leads the folders and ".hidden" the files.
  EXPECT_EQ(b.Items(), Named({{".config", true},
                              {"Alpha", true},
                              {"bin", true},
                              {".hidden", false},
                              {"Beta.sh", false},
                              {"zeta.txt", false}}));
}

TEST(FileBrowser, WalksDownAndUpAndResolvesNames) {
  TempTree t;
  FileBrowser b(t.root.string());
  std::string root = b.Dir();
  // Rows are Alpha 0, bin 1, Beta.sh 2 and zeta.txt 3, so index 1 enters bin.
  EXPECT_EQ(b.Activate(1), "") << "a folder is entered, not chosen";
  EXPECT_EQ(b.Dir(), root + "/bin");
  EXPECT_EQ(b.Activate(0), root + "/bin/engine");
  ASSERT_TRUE(b.Up());
  EXPECT_EQ(b.Dir(), root);

  b.Select(2);
  EXPECT_EQ(b.Name(), "Beta.sh");
  std::string path;
  EXPECT_EQ(b.Resolve(&path), FileBrowser::Target::File);
  EXPECT_EQ(path, root + "/Beta.sh");
  // A name with a slash is resolved below the current folder, although no row matches it.
  b.SetName("bin/engine");
  EXPECT_EQ(b.Open(), root + "/bin/engine");
  b.SetName("missing");
  EXPECT_EQ(b.Resolve(nullptr), FileBrowser::Target::None);
  EXPECT_EQ(b.Open(), "");
  b.SetName("Alpha");
  EXPECT_EQ(b.Open(), "") << "a named folder is entered";
  EXPECT_EQ(b.Dir(), root + "/Alpha");
  // An i18n::Error that tests true means failure, and the folder must then stay as it was.
  EXPECT_TRUE(b.GoTo((t.root / "zeta.txt").string())) << "a file is no folder";
  EXPECT_EQ(b.Dir(), root + "/Alpha");

  ASSERT_FALSE(b.GoTo("/"));
  EXPECT_FALSE(b.Up()) << "the root has no parent";
}

TEST(FileBrowser, AnUnreadableStartFallsBackToTheWorkingFolder) {
  FileBrowser b("/nonexistent/folder");
  EXPECT_EQ(b.Dir(), fs::current_path().string());
}

TEST(FileDialog, TypedNameAndReturnChooseTheFileEscapeDismisses) {
  TempTree t;
  testing::Frames f;
  std::vector<std::string> got;
  int calls = 0;
  auto d = ShowFileOpen(&f.canvas, (t.root / "bin").string(), [&](const std::string& p, const i18n::Error& e) {
    ++calls;
    EXPECT_FALSE(e);
    got.push_back(p);
  });
  f.Frame();
  ASSERT_EQ(f.canvas.Overlays().size(), 1u);
  EXPECT_TRUE(d->OpenButton().Disabled()) << "nothing chosen yet";
  d->NameEntry().RequestFocus();
  // The first frame gives the entry the focus and asks ImGui to activate it; ImGui acts on that
  // one frame later, so typing needs both.
  f.Frame();
  f.Frame();
  f.Type("engine");
  EXPECT_EQ(d->Browser().Name(), "engine");
  EXPECT_FALSE(d->OpenButton().Disabled());
  // The focused entry takes this Return and submits its text.
  f.Key(GLFW_KEY_ENTER);
  ASSERT_EQ(calls, 1);
  EXPECT_EQ(got[0], fs::canonical(t.root / "bin/engine").string());
  EXPECT_TRUE(f.canvas.Overlays().empty());
  d->Hide();
  EXPECT_EQ(calls, 1) << "answered once";

  auto d2 = ShowFileOpen(&f.canvas, t.root.string(), [&](const std::string& p, const i18n::Error&) {
    ++calls;
    got.push_back(p);
  });
  f.Frame();
  // This dialog's entry never asked for the focus, so Escape reaches the dialog's own key check
  // rather than OnEscape.
  f.Key(GLFW_KEY_ESCAPE);
  ASSERT_EQ(calls, 2);
  EXPECT_EQ(got[1], "");
  EXPECT_TRUE(f.canvas.Overlays().empty());
}

// Root reads every file, so the pick runs in a child that has dropped to
// nobody (or stays the unprivileged user the test already is). The child
// reports through its exit code: 0 when the failure came as it should.
TEST(FileDialog, AFileThatCannotBeReadIsAnError) {
  const passwd* nobody = ::getpwnam("nobody");
  if (::geteuid() == 0 && !nobody) GTEST_SKIP() << "no user \"nobody\" to drop to, and root reads every file";
  TempTree t;
  fs::permissions(t.root / "zeta.txt", fs::perms::none);
  // Only the child gives up its rights, so the parent can still delete the tree. The child leaves
  // through _exit, which skips the destructors and the rest of the test run.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Groups go first, because after setuid the process may no longer change them. The last setuid
    // must fail, which proves that root cannot be regained.
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 ||
                             ::setuid(nobody->pw_uid) != 0 || ::setuid(0) == 0))
      ::_exit(10);
    testing::Frames f;
    i18n::Error err;
    // A start value that no result can have: an empty string afterwards must have come from the
    // callback.
    std::string got = "unset";
    auto d = ShowFileOpen(&f.canvas, t.root.string(), [&](const std::string& p, const i18n::Error& e) {
      got = p;
      err = e;
    });
    d->Browser().SetName("zeta.txt");
    // Setting the name on the browser directly bypasses Sync, so the button is still disabled from
    // Show.
    d->OpenButton().Enable();
    // The file still resolves, since its status needs no read permission; the access check in
    // Finish is what turns the pick into an error.
    d->OpenButton().Tap();
    ::_exit(!err ? 11 : got != "" ? 12 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // The exit code means something only if the child ended normally, so a death by signal is
  // reported first.
  ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
  switch (WEXITSTATUS(status)) {
    case 0: break;
    case 10: FAIL() << "the child could not drop to nobody"; break;
    case 11: FAIL() << "an unreadable file was no error"; break;
    case 12: FAIL() << "a path came with the error"; break;
    default: FAIL() << "the child ended with " << WEXITSTATUS(status);
  }
}

}  // namespace
}  // namespace ui
