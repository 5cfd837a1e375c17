// A program that links the layers without the plug-in's load order (a test, a benchmark, a fuzzer) gets the same
// seams before main.
#include "server/seams.h"

namespace bot {
namespace {

struct ProgramSeams {
  ProgramSeams() { InstallSeams(); }
};
__attribute__((init_priority(101))) ProgramSeams program_seams;

}  // namespace
}  // namespace bot
