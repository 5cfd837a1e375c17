// Fuzzes the conf reader: any text either fails with a "line N: ..." message
// or gives a tree that the writer turns into text reading back to the same
// tree, and writing that tree again gives the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/conf.h"
#include "support/conf_compare_test.h"

namespace {

struct Input {
  const uint8_t* data;
  size_t size;
};

// "self" gives the input again (nesting until the limit), "a" a fixed text.
void read_include(tstd::String& out, tstd::StringRef name, tstd::StringRef, void* context) {
  auto* in = static_cast<Input*>(context);
  if (name.equals("self")) out.assign(reinterpret_cast<const char*>(in->data), in->size);
  if (name.equals("a")) out.assign("x = 1\nb { y = 2 }");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so a read past the text is caught.
  char* text = static_cast<char*>(std::malloc(size == 0 ? 1 : size));
  if (size > 0) std::memcpy(text, data, size);
  Input input{data, size};

  tstd::ConfDocument doc;
  if (size > 0 && data[0] == '@') doc.set_include_reader(&read_include, &input);
  bool ok = doc.load(tstd::StringRef(text, size), "fuzz");
  if (!ok && doc.error().empty()) std::abort();
  if (!ok && !doc.error().view().starts_with("line ") && !doc.error().view().starts_with("@include") &&
      !doc.error().equals("malformed @include directive"))
    std::abort();
  if (ok) {
    tstd::String written = tstd::ConfDocument::serialize(doc.root());
    tstd::ConfDocument again;
    if (!again.load(written, "again")) std::abort();
    std::string why;
    if (!tstd::testing_support::same_tree(doc.root(), again.root(), why)) std::abort();
    if (!tstd::ConfDocument::serialize(again.root()).equals(written)) std::abort();
  }
  std::free(text);
  return 0;
}
