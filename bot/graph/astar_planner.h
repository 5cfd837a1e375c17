// AStarPlanner: the path planner each bot owns (least form: sized for the graph, plans nothing).
#pragma once

#include <cstdint>

namespace bot {

class AStarPlanner {
 public:
  explicit AStarPlanner(int32_t node_count) : node_count_(node_count) {}
  int32_t node_count() const { return node_count_; }

 private:
  int32_t node_count_;  // nodes of the graph it was built for
};

}  // namespace bot
