// The launcher's file helpers on real files: the base folder, 64-bit file
// sizes and the settings folder made level by level.
#include "core/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/platform_config.h"

namespace launcher {
namespace {

using namespace launcher::testing;

TEST(BaseFolder, CutsAtTheLastSeparatorOrFallsBackToTheCurrentFolder) {
  EXPECT_EQ(base_folder(std::string("/opt/games/Dunmark")), "/opt/games");
  EXPECT_EQ(base_folder(std::string("/opt/a\\b/Dunmark")), "/opt/a\\b");
  EXPECT_EQ(base_folder(std::string("/Dunmark")), "");
  EXPECT_EQ(base_folder(std::string("Dunmark")), "Dunmark");
  EXPECT_EQ(base_folder(std::nullopt), ".");
}

TEST(FileSize, IsSixtyFourBitsWideAndMinusOneForMissing) {
  TempDir tmp;
  LinuxPlatform p(platform_config(tmp));
  const int fd = ::open((tmp / "big.log").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, (off_t{4} << 30) + 7), 0);
  ::close(fd);
  EXPECT_EQ(file_size(p, tmp / "big.log"), (std::int64_t{4} << 30) + 7);
  EXPECT_EQ(file_size(p, tmp / "missing"), -1);
  EXPECT_EQ(file_size(p, tmp.path()), 0);
}

TEST(MakeSettingsFolder, CreatesEveryMissingLevel) {
  TempDir tmp;
  LinuxPlatform p(platform_config(tmp));
  ASSERT_TRUE(make_settings_folder(p, tmp / "a/b/vantordata/Settings.json"));
  EXPECT_TRUE(std::filesystem::is_directory(tmp / "a/b/vantordata"));
  EXPECT_TRUE(make_settings_folder(p, tmp / "a/b/vantordata/Settings.json"));
}

TEST(MakeSettingsFolder, FailsWhenALevelCannotBeMade) {
  TempDir tmp;
  LinuxPlatform p(platform_config(tmp));
  write_file(tmp / "a", "a file, not a folder");
  EXPECT_FALSE(make_settings_folder(p, tmp / "a/b/vantordata/Settings.json"));
  // A file of the folder's own name counts as existing, as a folder would.
  EXPECT_TRUE(ensure_dir(p, tmp / "a"));
  EXPECT_FALSE(ensure_dir(p, tmp / "a/b"));
}

}  // namespace
}  // namespace launcher
