// The graph load (indexes, author texts, the files that depend on the node count, checks, the collection pass) and
// the graph save with its author block and options.
#include <cstring>

#include "console/control.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "graph/data_store.h"
#include "graph/graph.h"
#include "graph/graph_analyze.h"
#include "graph/path_planner.h"
#include "graph/practice.h"
#include "graph/vistable.h"
#include "support/file.h"
#include "support/thread_pool.h"

namespace bot {

namespace {
constexpr size_t kAuthorText = 30;  // longest name a save writes

// The text up to the first NUL of a fixed field.
String FieldText(const char* field, size_t width) {
  size_t n = 0;
  while (n < width && field[n] != '\0') ++n;
  return String(tstd::StringRef(field, n));
}

// Clears the whole field first, so the bytes after the text are zero. At most width - 1 bytes are
// copied, which leaves a NUL for FieldText to stop at: a 16-byte field takes 15 characters, a
// 64-byte one takes kAuthorText. The width must be at least 1.
void CopyField(char* out, size_t width, const String& text) {
  std::memset(out, 0, width);
  const size_t n = text.length() < kAuthorText ? text.length() : kAuthorText;
  std::memcpy(out, text.c_str(), n < width - 1 ? n : width - 1);
}

bool Above(const char* name, float fallback) {
  ConVar& var = cv(name);
  return (var.bound() ? var.value() : fallback) > 0.0f;
}
}  // namespace

// Returns true only when the binary graph was read. On failure the node list is emptied and the
// analysis is started instead, so a caller that gets false has no graph to use yet.
bool Graph::LoadGraphData() {
  DataStore& store = DataStore::instance();
  store.attempts = 0;
  header = StorageHeader{};
  authorBlock = AuthorBlock{};
  AuthorBlock block{};
  int32_t options = 0;
  Reset();
  if (!store.LoadGraph(nodes, &block, &options)) {
    nodes.clear();
    // A text graph can be imported by hand, from where the import reads it.
    const String textPath = TextGraphPath(true);
    tstd::MemFile text;
    if (!textPath.empty() && text.open(textPath.view()) && !text.empty())
      control().PrintReply(
          "Binary graph not found, but a text graph exists. Run '%s g import' + '%s g apply' to use it.", "tn", "tn");
    text.close();
    GraphAnalyze::instance().Start();
    return false;
  }
  // From here on the nodes are in place, so what is derived from them is rebuilt: buckets first,
  // then the visibility table, the path matrix, practice data and the node lists.
  BumpGeneration();
  FillBuckets();
  const String a = FieldText(block.author, sizeof block.author);
  // A one-character or empty author counts as no author, and falls back to the product name just
  // as an official graph does.
  if ((options & OptionOfficial) != 0 || a.view().starts_with("official") || a.length() < 2)
    author.assign(kProductName);
  else author = a;
  const String m = FieldText(block.modifiedBy, sizeof block.modifiedBy);
  if (!m.empty() && m.find("(none)") == tstd::npos) modifiedBy = m;
  Vistable::instance().Prepare();
  PathPlanner::instance().matrix.Rebuild();
  if (node_count() > 0) Practice::instance().Load();
  InitNodeLists();
  // The map's size is asked for only when the block recorded one. A zero on either side skips the
  // comparison, so a graph without a recorded size loads with no warning.
  const int32_t bsp = block.mapSize > 0 ? GetBspSize() : 0;
  if (block.mapSize > 0 && bsp > 0 && bsp != block.mapSize && !silent)
    control().PrintReply("Warning: Graph data is probably not for this map. Please check bots behaviour.");
  if (PathPlanner::instance().useShortestPath && (header.options & OptionAnalyzed) == 0) {
    control().PrintReply("Warning: Graph data has failed sanity check.");
    control().PrintReply("Warning: Bots will use only shortest-path algo for path finding.");
    control().PrintReply("Warning: This may significantly affect bots behavior on this map.");
  }
  cv("debug_goal").set(-1.0f);
  if (!collectBusy.load() && Above("graph_auto_collect_db", 1.0f) && !collectOnline.empty()) {
    tstd::ThreadPool* pool = PathPlanner::instance().pool;
    if (pool != nullptr && pool->worker_count() > 0) {
      // The pass is copied and only the copy is moved into the queue, so collectOnline stays
      // callable for the next load. Without a worker thread the pass runs here and the load waits
      // for it.
      tstd::Lambda<void()> pass = collectOnline;
      pool->enqueue(static_cast<tstd::Lambda<void()>&&>(pass));
    } else {
      collectOnline();
    }
  }
  return true;
}

// The name comes from the known author when nobody is editing, from the editor when that player is
// valid, and otherwise from the product.
bool Graph::SaveGraphData() {
  int32_t options = header.options | OptionAuthored | OptionGraph;
  String name;
  Game& g = game();
  if (editor == nullptr && !author.empty()) {
    name = author;
    if (!g.IsDedicatedServer()) options |= OptionRecovered;
  } else if (editor != nullptr && g.IsValidPlayer(editor)) {
    name.assign(g.NetName(editor));
  } else {
    name.assign(kProductName);
  }
  if (GraphAnalyze::instance().finished) options |= OptionAnalyzed;
  if (name.view().starts_with(kProductName)) options |= OptionOfficial;
  AuthorBlock block{};
  const String kept = FieldText(authorBlock.author, sizeof authorBlock.author);
  // The first author is kept across edits. With author and kept both "first" and an editor called
  // "second", the block gets "first" as author and "second" as modifier.
  CopyField(block.author, sizeof block.author, !author.empty() && !kept.empty() ? kept : name);
  if (!author.equals(name) && !kept.empty()) CopyField(block.modifiedBy, sizeof block.modifiedBy, name);
  block.mapSize = GetBspSize();
  // Both marks are reset before MarkNarrowNodes, and that runs before the write, so whatever it
  // changes in the nodes is part of what SaveGraph receives.
  narrowMarked = false;
  lightReady.exchange(false);
  MarkNarrowNodes();
  return DataStore::instance().SaveGraph(nodes, &block, options);
}

}  // namespace bot
