// ConsoleCommandTest: the bot world with the command table built, a level running and the server console typing.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "behaviour/message_dispatch.h"
#include "console/config.h"
#include "console/control.h"
#include "graph/data_store.h"
#include "server/console_commands.h"
#include "tests/bot_world_fixture.h"
#include "tests/testengine/game_folder.h"

namespace bot::test {

// Gives console tests a bot world in which a command can be typed and its replies read back. Type
// and TypeAs fill the engine's argument buffer, run the command through control() and return the
// server prints followed by the console texts sent since the call began. The control, game and
// graph state is reached through global accessors, so SetUp and TearDown reset the parts these
// tests change. UseGameFolder has to run before Read or Exists, because both go through folder_,
// which is empty until then.
class ConsoleCommandTest : public BotWorldTest {
 protected:
  void SetUp() override {
    BotWorldTest::SetUp();
    // The engine and MessageIds must hold the same id, so that a text sent under this name is
    // found again by OfType(text_msg_).
    text_msg_ = E().messages.Register("TextMsg", -1);
    MessageIds::instance().Register("TextMsg", text_msg_);
    MessageIds::instance().Register("ShowMenu", E().messages.Register("ShowMenu", -1));
    game().host = nullptr;
    Control& c = control();
    console_commands().BuildCommands();
    console_commands().BuildMenus();
    c.levelInactive = false;
    c.commandingClient = nullptr;
    c.fromConsole = false;
    c.queueReplies = false;
    c.replyDeadline.clear();
  }
  void TearDown() override {
    MessageIds::instance().ForgetEngineIds();
    Control& c = control();
    c.commandingClient = nullptr;
    c.replies.clear();
    c.commands.clear();
    c.campNodes.clear();
    c.savedGameVariables.clear();
    console_commands().BuildMenus();
    c.menuTextsPrepared = false;
    game().host = nullptr;
    graph().editor = nullptr;
    graph().editFlags = 0;
    if (folder_ != nullptr) {
      // Undoes UseGameFolder: the remembered folders are forgotten, the working folder is left,
      // and then the object that owns the temporary tree is destroyed.
      DataFolder::instance().ForgetFolders();
      folder_->Leave();
      folder_.reset();
    }
    BotWorldTest::TearDown();
  }

  // A game tree in a temporary folder, the working folder while the test runs, with the map's name set.
  void UseGameFolder(const char* map) {
    folder_ = std::make_unique<GameFolder>(TREVIN_TEST_WORK_DIR);
    for (const char* f : {"conf/lang", "data/graph", "data/train", "data/owf"}) folder_->MakeFolder(kTrevin + f);
    folder_->Enter();
    E().globals()->map_name = E().strings.Alloc(map);
    DataFolder::instance().DetectLibraryFolder(String("/opt/server/bin/trevin_amd64.so"));
    config().SetupMemoryFiles();
  }
  std::string Read(const std::string& relative) {
    // A file that cannot be opened reads as an empty string, so use Exists to tell a missing file
    // from an empty one.
    std::ifstream in(folder_->Path(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Exists(const std::string& relative) { return std::ifstream(folder_->Path(relative)).good(); }

  // The server console's "tn" callback: the host (none on a dedicated server) commands, typed at a console.
  std::vector<std::string> Type(const std::string& line) { return TypeAs(game().host, line); }
  // A command as a client with the rights to command; its replies come back from the client's console.
  std::vector<std::string> TypeAs(Edict* client, const std::string& line) {
    size_t mark = E().log.Mark();
    size_t texts = TextCount();
    E().commands.SetArguments(line);
    Control& c = control();
    c.CollectArguments();
    c.commandingClient = client;
    c.fromConsole = true;
    c.ExecuteCommand();
    E().commands.ClearArguments();
    std::vector<std::string> out = Prints(mark);
    std::vector<Message> sent = E().messages.OfType(text_msg_);
    // Starting at the count taken before the run skips the texts of earlier commands. Destination
    // 2 is the console; a centred copy carries 4 and is left out, so a short reply is not returned
    // twice.
    for (size_t i = texts; i < sent.size(); ++i)
      if (sent[i].Int(0) == 2) out.push_back(sent[i].Text(1));
    return out;
  }
  // The menu a client has open; 0 none.
  int32_t OpenMenu(Edict* client) { return ClientTable::instance().entry(E().edicts.IndexOf(client)).menu; }
  std::vector<std::string> Prints(size_t from) {
    std::vector<std::string> out;
    // The first and last character of the logged argument are its delimiters and are cut off,
    // leaving the text itself with its newline.
    for (const std::string& a : E().log.Args("ServerPrint", from)) out.push_back(a.substr(1, a.size() - 2));
    return out;
  }
  size_t TextCount() { return E().messages.OfType(text_msg_).size(); }
  Edict* Human(const char* name) {
    Edict* e = E().ConnectHuman(name, "10.0.0.2");
    ClientTable::instance().Refresh();
    e->v.health = 100.0f;
    return e;
  }
  void SetVar(const char* name, const char* text) {
    EngineVariableRecord* r = E().cvars.Find(name);
    // A fatal assertion returns from this helper alone; the calling test goes on, already marked
    // as failed.
    ASSERT_NE(r, nullptr) << name;
    E().table()->get<EngineSlot::EngineSetVariableText>()(r, text);
  }
  std::string Text(const char* name) {
    EngineVariableRecord* r = E().cvars.Find(name);
    return r != nullptr && r->text != nullptr ? r->text : "<missing>";
  }
  float Value(const char* name) {
    EngineVariableRecord* r = E().cvars.Find(name);
    // An unlikely number stands for a missing variable, so that it is not mistaken for a real 0.
    return r != nullptr ? r->value : -12345.0f;
  }
  static std::vector<std::string> Lines(std::initializer_list<const char*> lines) {
    std::vector<std::string> out;
    for (const char* l : lines) out.push_back(std::string(l) + "\n");
    return out;
  }

  static inline const std::string kTrevin = "dunmark/addons/trevin/";
  int text_msg_ = -1;
  std::unique_ptr<GameFolder> folder_;
};

}  // namespace bot::test
