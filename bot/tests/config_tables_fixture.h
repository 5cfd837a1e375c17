// A configuration fixture against the test engine and a temporary game folder: files below conf, captured
// error lines, the shared generator seeded and every table of the loaders back at its start.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "console/config.h"
#include "console/utility.h"
#include "console/weapon_table.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "engine/noise_table.h"
#include "graph/data_store.h"
#include "support/logger.h"
#include "support/random.h"
#include "tests/testengine/game_folder.h"
#include "tests/unit_fixture.h"

namespace bot::test {

// Gives tests of the configuration tables a known start on objects that outlive a single test.
// SetUp builds the engine, enters a temporary game folder, then empties or refills the tables of
// the shared Config, the noise table and the sentences. A test writes files with Write or Sound,
// runs a loader, and reads the outcome from Printed, Logged, FileReads or the tables themselves.
// TearDown undoes the hooks and the folder in turn.
inline const std::string kConfFolder = "dunmark/addons/trevin/conf/";
inline const std::string kSoundFolder = "dunmark/sound/radio/bot/";

// A PCM file of 8000 one-byte mono samples a second: `bytes` samples last bytes / 8000 seconds.
inline std::string WaveFile(uint32_t bytes) {
  auto u32 = [](uint32_t v) {
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                       static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
  };
  auto u16 = [](uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; };
  // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
  // for the data header make 36. With 8 samples the field holds 44.
  std::string f = "RIFF" + u32(36 + bytes) + "WAVE";
  f += "fmt " + u32(16) + u16(1) + u16(1) + u32(8000) + u32(8000) + u16(1) + u16(8);
  // In unsigned 8-bit PCM the middle value 0x80 is silence.
  f += "data" + u32(bytes) + std::string(bytes, '\x80');
  return f;
}

class ConfigTablesTest : public BindingUnitTest {
 protected:
  void SetUp() override {
    EngineProfile profile;
    ServerTestEngine& e = MakeEngine(profile);
    e.cvars.Define("developer", "0");
    RewindVariables();
    ConVarRegistry::Instance().RegisterWithEngine(false);
    folder_ = std::make_unique<GameFolder>(TREVIN_TEST_WORK_DIR);
    folder_->MakeFolder(kConfFolder + "lang");
    folder_->MakeFolder(kSoundFolder);
    folder_->Enter();
    DataFolder::instance().DetectLibraryFolder(String("/opt/server/bin/trevin_amd64.so"));
    game().flags.assign(0);
    game().ForgetEngineAnswers();
    // A fixed seed makes the random draws repeat from run to run, so a test may expect a
    // particular pick.
    tstd::RandomInstance().seed(20261219);
    Config& c = config();
    c.SetupMemoryFiles();
    c.loadedFiles.clear();
    FillBuiltinWeapons(c.weapons);
    c.ResetWeaponRules();
    c.ResetDifficulty();
    c.bot_names.clear();
    c.avatars.clear();
    c.logos.clear();
    for (auto& lines : c.chatLines) lines.clear();
    for (auto& sounds : c.chatter) sounds.clear();
    c.replyGroups.clear();
    c.chatKeywordIndex.clear();
    c.halvornNames.clear();
    c.dunmarkNames.clear();
    NoiseTable::instance().LoadDefaults();
    Utility::ResetSentences();
    // The callback holds this fixture's address, so TearDown has to take it away before the
    // fixture is destroyed.
    tstd::logger().set_print([this](const char* text) { logged_.push_back(text); });
  }
  void TearDown() override {
    tstd::logger().set_print(nullptr);
    config().loadedFiles.clear();
    DataFolder::instance().ForgetFolders();
    folder_->Leave();
    folder_.reset();
    RewindVariables();
    BindingUnitTest::TearDown();
  }

  void Write(const std::string& relative, const std::string& content) {
    folder_->Write(kConfFolder + relative, content);
  }
  void Remove(const std::string& relative) { std::filesystem::remove(folder_->Path(kConfFolder + relative)); }
  void Sound(const std::string& name, const std::string& bytes) { folder_->Write(kSoundFolder + name + ".wav", bytes); }
  std::string Printed(size_t from = 0) { return engine_->log.ConsoleText(from); }
  // Compares whole lines, so a text that is merely part of a logged line counts as 0.
  int Logged(const std::string& text) const {
    return static_cast<int>(std::count(logged_.begin(), logged_.end(), text));
  }
  // How often the engine was asked for a file whose path ends with the name.
  int FileReads(const std::string& name) const {
    int n = 0;
    // This is a substring search: "chat.cfg" counts reads of both en_chat.cfg and de_chat.cfg, so
    // pass the longer name to tell them apart.
    for (const std::string& a : engine_->log.Args("EngineLoadFile"))
      if (a.find(name) != std::string::npos) ++n;
    return n;
  }

  std::unique_ptr<GameFolder> folder_;
  std::vector<std::string> logged_;
};

}  // namespace bot::test
