// Fuzzes the collect reply: whatever the database answers, only names of the local list, never the current map, each
// at most once, are taken.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "graph/graph_database.h"
#include "support/string.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const kLocal[] = {"de_dust", "cs_office", "de_test", "aim_map", "fy_pool_day"};
  tstd::Array<tstd::String> have;
  for (const char* name : kLocal) have.push(tstd::String(name));
  const tstd::StringRef reply(reinterpret_cast<const char*>(data), size);
  const tstd::Array<tstd::String> wanted = bot::GraphDatabase::WantedNames(reply, have, "de_test");
  if (wanted.length() > have.length() - 1) std::abort();
  for (size_t i = 0; i < wanted.length(); ++i) {
    bool local = false;
    for (const char* name : kLocal) local = local || wanted[i].equals(name);
    if (!local || wanted[i].equals("de_test")) std::abort();
    for (size_t k = 0; k < i; ++k)
      if (wanted[k].equals(wanted[i])) std::abort();
  }
  return 0;
}
