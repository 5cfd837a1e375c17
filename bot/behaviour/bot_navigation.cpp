// The bot's navigation state at its least: the current node and its history.
#include "behaviour/bot.h"
#include "graph/graph.h"

namespace bot {

int32_t Bot::SetCurrentNode(int32_t node) {
  if (node == -1) return -1;
  for (int i = 4; i > 0; --i) previousNodes[i] = previousNodes[i - 1];
  previousNodes[0] = currentNode;
  currentNode = node;
  Graph& g = graph();
  currentNodeRecord = node >= 0 && node < g.node_count() ? &g.nodes[static_cast<size_t>(node)] : nullptr;
  currentNodeFlags = currentNodeRecord != nullptr ? static_cast<uint32_t>(currentNodeRecord->flags) : 0;
  return node;
}

}  // namespace bot
