// The plug-in's export surface and where it ships.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "tests/server_test_world.h"

namespace bot::test {
namespace {

// Lists every symbol the library defines for others to link against, functions and data alike. The
// path goes into a shell command in single quotes, so it must not contain one itself.
std::set<std::string> DefinedDynamicSymbols(const std::string& path) {
  std::set<std::string> symbols;
  std::string command = "nm -D --defined-only '" + path + "'";
  // pclose as the deleter closes the pipe on every return. If the pipe can't be opened, the set
  // stays empty and the comparison in the test fails.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return symbols;
  char line[1024];
  while (std::fgets(line, sizeof line, pipe.get())) {
    char address[64], type[8], name[900];
    // Each width is one less than its buffer, leaving room for the ending zero. Lines without all
    // three fields are ignored.
    if (std::sscanf(line, "%63s %7s %899s", address, type, name) == 3) symbols.insert(name);
  }
  return symbols;
}

TEST(PluginLibrary, ExportsExactlyTheTenEntryPoints) {
  // The sets must be equal, so an additional visible symbol fails the test just as a missing entry
  // point does.
  const std::set<std::string> expected = {"GiveFnptrsToDll",
                                          "GetEntityAPI",
                                          "GetNewDLLFunctions",
                                          "Meta_Query",
                                          "Meta_Attach",
                                          "Meta_Detach",
                                          "Meta_Init",
                                          "Server_GetBlendingInterface",
                                          "Server_GetPhysicsInterface",
                                          "GetBotAPI"};
  EXPECT_EQ(DefinedDynamicSymbols(PluginBuildPath()), expected);
}

TEST(PluginLibrary, ShipsInTheAddonsFolderOfTheGame) {
  // Walks up from the file one folder at a time, checking dist/dunmark/addons/trevin/bin from the
  // innermost name outwards.
  std::filesystem::path built(PluginBuildPath());
  EXPECT_EQ(built.filename(), "trevin_amd64.so");
  EXPECT_EQ(built.parent_path().filename(), "bin");
  EXPECT_EQ(built.parent_path().parent_path().filename(), "trevin");
  EXPECT_EQ(built.parent_path().parent_path().parent_path().filename(), "addons");
  EXPECT_EQ(built.parent_path().parent_path().parent_path().parent_path().filename(), "dunmark");
  EXPECT_EQ(built.parent_path().parent_path().parent_path().parent_path().parent_path().filename(), "dist");
}

}  // namespace
}  // namespace bot::test
