// Tests whose subject happens once per process (a start-up that publishes
// for good, the shutdown, a restart) run in a child process of their own:
// the same test binary started again with a filter that names only them.
// Their suites say so in their names ("...InOwnProcess").
#pragma once

#include <chrono>

namespace testenv {

// In the test that calls it first thing: true in the parent, once a child
// process ran this test alone (the child's failures are this test's, and a
// child that outlives the limit is killed and fails it); false in that
// child, which then runs the test's body.
//
//   TEST(ShutdownInOwnProcess, X) {
//     if (testenv::RanInOwnProcess()) return;
//     ...
//   }
bool RanInOwnProcess(std::chrono::seconds limit = std::chrono::seconds(100));

}  // namespace testenv
