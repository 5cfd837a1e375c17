// The test engine's edict pool, string pool, console variables and server commands.
#include <cstring>
#include <fstream>
#include <sstream>

#include "tests/testengine/server_test_engine.h"

namespace bot::test {

// Slot 0 is left in use, and the slots above it start free. The count covers slot 0 and the client
// slots from the start, so 32 clients give 33.
void EdictPool::Reset(int max_clients) {
  for (Edict& e : edicts_) std::memset(static_cast<void*>(&e), 0, sizeof e);
  max_clients_ = max_clients;
  for (int i = 1; i < kCapacity; ++i) edicts_[i].free = 1;
  // This has to follow the clearing, which wipes the back pointers; Mover::Slide uses them to find
  // the entity a set of variables belongs to.
  for (int i = 0; i < kCapacity; ++i) edicts_[i].v.containing_entity = &edicts_[i];
  count_ = max_clients + 1;
}

// Free slots are answered too, so a caller that wants a live entity tests free itself.
Edict* EdictPool::At(int index) { return index >= 0 && index < kCapacity ? &edicts_[index] : nullptr; }

// The pointer must come from this pool, since the index is the distance from its first element.
int EdictPool::IndexOf(const Edict* e) const {
  if (e == nullptr) return -1;
  return static_cast<int>(e - edicts_.data());
}

// The search starts above the client slots and takes the lowest free one, so a freed slot is soon
// reused; a full pool gives null.
Edict* EdictPool::Allocate() {
  for (int i = max_clients_ + 1; i < kCapacity; ++i) {
    if (edicts_[i].free != 0) {
      Edict& e = edicts_[i];
      // Only the variables are cleared. The serial survives and is raised below, which tells the
      // new entity from an earlier one in the same slot.
      std::memset(static_cast<void*>(&e.v), 0, sizeof e.v);
      e.v.containing_entity = &e;
      e.free = 0;
      ++e.serial;
      if (i + 1 > count_) count_ = i + 1;
      return &e;
    }
  }
  return nullptr;
}

// The variables keep their last values until Allocate clears them, and the count is not lowered.
void EdictPool::Free(Edict* e) {
  if (e == nullptr) return;
  e->free = 1;
  e->private_data = nullptr;
}

// The base is taken from the storage, so storage_ has to be declared before base_.
StringPool::StringPool() : storage_(new char[kSize]()), base_(storage_.get()) {}

EngineString StringPool::Alloc(const char* text) {
  if (text == nullptr || text[0] == '\0') return 0;
  size_t n = std::strlen(text) + 1;
  // The terminator is counted in n, so "abc" needs 4 bytes; text that does not fit answers 0, like
  // empty text.
  if (used_ + n > kSize) return 0;
  std::memcpy(base_ + used_, text, n);
  EngineString offset = static_cast<EngineString>(used_);
  used_ += n;
  return offset;
}

void CvarStore::Define(const std::string& name, const std::string& text) {
  // The record points into the strings beside it. Holding each block on the heap keeps those
  // pointers valid when owned_ grows.
  auto owned = std::make_unique<Owned>();
  owned->name = name;
  owned->text = text;
  owned->record.name = owned->name.c_str();
  owned->record.text = owned->text.c_str();
  owned->record.value = std::strtof(owned->text.c_str(), nullptr);
  by_name_[name] = &owned->record;
  owned_.push_back(std::move(owned));
}

EngineVariableRecord* CvarStore::Find(const char* name) {
  if (name == nullptr) return nullptr;
  auto it = by_name_.find(name);
  return it != by_name_.end() ? it->second : nullptr;
}

// The caller's record is linked, not copied, so it must outlive its use here. The first holder of
// a name wins.
void CvarStore::Register(EngineVariableRecord* record) {
  if (record == nullptr || record->name == nullptr || by_name_.count(record->name) != 0) return;
  by_name_[record->name] = record;
  Registration r;
  r.name = record->name;
  r.text = record->text != nullptr ? record->text : "";
  r.flags = record->flags;
  r.link = record->link;
  r.description = record->description != nullptr ? record->description : "";
  r.address = record;
  registrations_.push_back(r);
  // The registration above has already noted the original text; from here on the record points at
  // the store's own copy.
  SetText(record, record->text != nullptr ? record->text : "");
}

std::vector<std::string> CvarStore::RegisteredNames() const {
  std::vector<std::string> names;
  for (const Registration& r : registrations_) names.push_back(r.name);
  return names;
}

void CvarStore::SetText(EngineVariableRecord* record, const char* text) {
  auto& slot = texts_[record];
  // The new string is built before the old one is released, so the text passed in may be the
  // record's current text.
  slot = std::make_unique<std::string>(text != nullptr ? text : "");
  record->text = slot->c_str();
  record->value = std::strtof(slot->c_str(), nullptr);
}

void ServerCommands::Add(const char* name, void (*handler)()) {
  if (name != nullptr) handlers_[name] = handler;
}

void ServerCommands::RunQueue() {
  std::vector<std::string> lines;
  // Emptying the queue first means that commands queued while these run wait for the next call.
  lines.swap(queue_);
  for (const std::string& chunk : lines) {
    // A semicolon inside quotes is part of the quoted word, as the engine's console reads it.
    std::string line;
    bool quoted = false;
    for (char c : chunk) {
      if (c == '"') quoted = !quoted;
      // A line break closes an open quote, so a missing quote cannot swallow the following lines.
      if (c == '\n') quoted = false;
      if (c == '\n' || (c == ';' && !quoted)) {
        if (!line.empty()) Execute(line);
        line.clear();
      } else {
        line += c;
      }
    }
    if (!line.empty()) Execute(line);
  }
}

std::vector<std::string> ServerCommands::Words(const std::string& line) {
  // Words split at blanks; double quotes hold a word together.
  std::vector<std::string> words;
  std::string word;
  // any marks that a word has begun, even an empty one: say "" gives two words, the second empty.
  bool quoted = false, any = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
      continue;
    }
    if (!quoted && (c == ' ' || c == '\t')) {
      if (any) words.push_back(word);
      word.clear();
      any = false;
      continue;
    }
    word += c;
    any = true;
  }
  if (any) words.push_back(word);
  return words;
}

void ServerCommands::SetArguments(const std::string& line) {
  arguments_ = Words(line);
  size_t space = line.find(' ');
  // The text after the first blank keeps its quotes, unlike the split words.
  arguments_text_ = space == std::string::npos ? "" : line.substr(space + 1);
}

void ServerCommands::Execute(const std::string& line) {
  executed.push_back(line);
  std::vector<std::string> words = Words(line);
  if (words.empty()) return;
  // The arguments are set before a handler runs, so it can read them, and cleared once the command
  // is done.
  SetArguments(line);
  ServerTestEngine* engine = ServerTestEngine::current();
  if (words[0] == "kick" && words.size() > 1 && engine != nullptr) {
    for (int i = 1; i <= engine->globals()->max_clients; ++i) {
      Edict* e = engine->edicts.At(i);
      if (e->free == 0 && std::strcmp(engine->strings.At(e->v.netname), words[1].c_str()) == 0) {
        engine->DropClient(e);
        break;
      }
    }
  } else if (words[0] == "bind") {
    binds.push_back(line);
  } else if (words[0] == "exec" && words.size() > 1 && engine != nullptr) {
    // The lines of the file set arguments of their own, and this branch returns before the common
    // clearing at the end.
    arguments_.clear();
    arguments_text_.clear();
    // The file runs line by line as the engine's interpreter would; a file that execs itself stops somewhere.
    if (exec_depth_ >= 8) return;
    std::ifstream in(engine->profile().game_dir + "/" + words[1], std::ios::binary);
    if (!in) {
      missing_execs.push_back(words[1]);
      return;
    }
    ++exec_depth_;
    for (std::string l; std::getline(in, l);) {
      // The file is opened as binary, so a carriage return before the line break is still there
      // and would stick to the last word.
      if (!l.empty() && l.back() == '\r') l.pop_back();
      size_t first = l.find_first_not_of(" \t");
      if (first == std::string::npos || l.compare(first, 2, "//") == 0) continue;
      Execute(l.substr(first));
    }
    --exec_depth_;
    return;
  } else if (auto it = handlers_.find(words[0]); it != handlers_.end()) {
    if (it->second != nullptr) it->second();
  } else if (engine != nullptr && words.size() > 1) {
    // A variable's name with a value assigns it, as the engine's console does.
    if (EngineVariableRecord* v = engine->cvars.Find(words[0].c_str())) engine->cvars.SetText(v, words[1].c_str());
  }
  arguments_.clear();
  arguments_text_.clear();
}

}  // namespace bot::test
