// The chat configuration of chat.cfg: event lines, keyword replies, game names, and the deal-out of lines.
#include "console/config.h"
#include "console/config_lists.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "support/logger.h"
#include "support/random.h"
#include "support/utf8.h"

namespace bot {

namespace {

// The position of a name is its group number, so the order has to match ChatGroup: "Welcome"
// stands at 5, the value of ChatGroup::Welcome.
const char* const kGroupNames[kChatGroups] = {"Killed",   "DeadChat", "BombPlant", "TeamAttack",
                                              "TeamKill", "Welcome",  "Unknown",   "Assist"};

// Returns -1 for a name that is no group; LoadChat relies on that to skip the entry before it
// indexes chatLines.
int32_t GroupOf(tstd::StringRef name) {
  for (int32_t i = 0; i < kChatGroups; ++i)
    if (conf::SameText(name, kGroupNames[i])) return i;
  return -1;
}

}  // namespace

// Stores copies, so LoadChat can clear and refill its two working arrays for the next group.
ChatReplyGroup::ChatReplyGroup(const tstd::Array<String>& keys, const tstd::Array<String>& lines) {
  for (const String& k : keys) conf::Append(keywords, String(k));
  for (const String& l : lines) conf::Append(replies, String(l));
}

void Config::LoadChat() {
  SetupMemoryFiles();
  String contents;
  // The last argument makes the file language dependent. A failure switches chat off and leaves
  // the tables as they were.
  ConfigOpenResult result = OpenConfig("chat", "Couldn't open chat configuration.", contents, true);
  if (result == ConfigOpenResult::Failed) {
    cv("chat").set(0.0f);
    return;
  }
  // The same bytes were parsed before, so the lines stay and the current deal of each group goes
  // on.
  if (result == ConfigOpenResult::Unchanged) return;
  tstd::ConfDocument document;
  if (!conf::Parse(document, contents.view(), "chat")) {
    cv("chat").set(0.0f);
    return;
  }
  const tstd::ConfNode& root = document.root();
  // The enclosing "Chat" block is optional; without it the entries are read from the top level.
  const tstd::ConfNode* top = root.child("Chat");
  if (top == nullptr) top = &root;

  // Cleared only once the new text has parsed, so a syntax error does not empty the tables. The
  // keyword index holds positions in replyGroups and must be cleared along with it.
  for (tstd::Array<String>& lines : chatLines) lines.clear();
  halvornNames.clear();
  dunmarkNames.clear();
  replyGroups.clear();
  chatKeywordIndex.clear();

  for (const tstd::ConfNode* e : top->children) {
    if (!e->block) {
      tstd::logger().error("chat.%s: unexpected entry '%s'. Entry ignored.", "cfg", e->name.c_str());
      continue;
    }
    if (conf::SameText(e->name.view(), "Replies")) {
      for (const tstd::ConfNode* g : e->children) {
        if (!g->block) {
          tstd::logger().error("chat.%s: unexpected entry '%s' in Replies. Entry ignored.", "cfg", g->name.c_str());
          continue;
        }
        tstd::Array<String> keys, lines;
        // Order matters here: keys gather until a block of lines closes them into one reply group.
        // Key "a", key "b" and a block of three lines give one group with two keywords and three
        // replies, and the next key starts afresh. A block without keys before it, or keys without
        // a block after them, makes no group.
        for (const tstd::ConfNode* c : g->children) {
          if (c->block) {
            for (const tstd::ConfNode* line : c->children) conf::Append(lines, String(line->value));
            if (!keys.empty() && !lines.empty()) conf::Append(replyGroups, ChatReplyGroup(keys, lines));
            keys.clear();
            lines.clear();
          } else if (conf::SameText(c->name.view(), "key")) {
            // Lower-cased because the incoming line is compared in lower case; an empty key is
            // dropped.
            if (!c->value.empty()) conf::Append(keys, tstd::Utf8::lowercase(c->value.view()));
          } else {
            tstd::logger().error("chat.%s: unexpected entry '%s' in reply group. Entry ignored.", "cfg",
                                 c->name.c_str());
          }
        }
      }
      continue;
    }
    if (conf::SameText(e->name.view(), "GameNames")) {
      for (const tstd::ConfNode* n : e->children) {
        // A repeated HV or DK entry replaces the earlier list, whereas a repeated event group
        // below adds to its lines.
        if (conf::SameText(n->name.view(), "HV")) halvornNames = conf::ValueList(n->value.view());
        else if (conf::SameText(n->name.view(), "DK")) dunmarkNames = conf::ValueList(n->value.view());
        else
          tstd::logger().error("chat.%s: unexpected entry '%s' in GameNames. Entry ignored.", "cfg", n->name.c_str());
      }
      continue;
    }
    int32_t group = GroupOf(e->name.view());
    // An unknown group name is passed over without a log line, unlike the other unexpected
    // entries.
    if (group < 0) continue;
    for (const tstd::ConfNode* line : e->children) conf::Append(chatLines[group], String(line->value));
  }
  // The old orders index the old lines. PickRandomLine notices a changed line count by itself, but
  // a new file with equally many lines would pass that test, so the deal is dropped here.
  for (int32_t i = 0; i < kChatGroups; ++i) {
    chatOrder[i].clear();
    chatPosition[i] = 0;
  }
  BuildKeywordIndex();
  // Comes last, so a text that failed to parse is not recorded as loaded.
  RememberFile("chat", contents.view());
}

// Maps the hash of each keyword to the numbers of the reply groups that hold it. The numbers are
// positions in replyGroups, so rebuild the index whenever that array changes.
void Config::BuildKeywordIndex() {
  chatKeywordIndex.clear();
  for (size_t i = 0; i < replyGroups.length(); ++i) {
    for (const String& keyword : replyGroups[i].keywords) {
      // Only the hashed form is trimmed; the keyword in the group keeps its spaces. One made of
      // spaces alone gets no entry.
      tstd::StringRef word = keyword.view().trim(" ");
      if (word.empty()) continue;
      tstd::Array<uint64_t>* groups = chatKeywordIndex.insert(word.hash());
      if (groups == nullptr) tstd::fatal_error("HashMap: reserve failed");
      conf::Append(*groups, static_cast<uint64_t>(i));
    }
  }
}

tstd::StringRef Config::PickRandomLine(int32_t group) {
  if (group < 0 || group >= kChatGroups) return {};
  const tstd::Array<String>& lines = chatLines[group];
  size_t n = lines.length();
  if (n == 0) return {};
  tstd::Array<uint64_t>& order = chatOrder[group];
  // A new deal is made on the first call, when the number of lines has changed, and when all are
  // used. With three lines, positions 0 to 2 are handed out and the fourth call shuffles again, so
  // the last line of one deal can open the next.
  if (order.length() != n || chatPosition[group] >= order.length()) {
    order.clear();
    for (size_t i = 0; i < n; ++i) conf::Append(order, static_cast<uint64_t>(i));
    order.shuffle();
    chatPosition[group] = 0;
  }
  // The result is a view into chatLines and lasts only until the chat file is loaded again.
  return lines[static_cast<size_t>(order[chatPosition[group]++])].view();
}

tstd::StringRef Config::GameTitle() {
  const GameFlags& flags = game().flags;
  const tstd::Array<String>* names = nullptr;
  const char* short_name = nullptr;
  const char* long_name = nullptr;
  // Halvorn is tested first and wins if several of these flags are set.
  if (flags.has(GameFlag::Halvorn)) {
    names = &halvornNames;
    short_name = "HV";
    long_name = "Halvorn";
  } else if (flags.has(GameFlag::Modern) || flags.has(GameFlag::Legacy)) {
    names = &dunmarkNames;
    short_name = "DK";
    long_name = "Dunmark";
  } else {
    return {};
  }
  tstd::Random& random = tstd::RandomInstance();
  // Without configured names the short form comes up in 30 of 100 draws and the long form in the
  // other 70.
  if (names->empty()) return random.get_int(0, 99) < 30 ? short_name : long_name;
  if (names->length() == 1) return (*names)[0].view();
  if (random.get_int(0, 99) < 30) return (*names)[0].view();
  // The first name has 30 percent and the others share the remaining 70: three names give 30, 35
  // and 35. At least two names exist here, so the range 1 to length - 1 is not empty.
  return (*names)[static_cast<size_t>(random.get_int(1, static_cast<int32_t>(names->length()) - 1))].view();
}

}  // namespace bot
