// Linked into every test binary of the package: until a test installs a
// resolver of its own, every name fails at once, so no test can resolve
// through the machine's resolver.
#include <gtest/gtest.h>

#include "internal/a2s/resolver.h"
#include "internal/a2s/udp.h"

namespace {

class NoSystemNames final : public a2s::Resolver {
 public:
  std::pair<std::vector<std::string>, i18n::Error> Resolve(const std::string& name,
                                                           std::chrono::steady_clock::time_point,
                                                           const utils::Stop&) override {
    return {{}, a2s::NetError("lookup", name, i18n::NewError("no name server in tests"))};
  }
};

class Env final : public ::testing::Environment {
 public:
  void SetUp() override { a2s::SetResolver(std::make_shared<NoSystemNames>()); }
};

[[maybe_unused]] ::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new Env);

}  // namespace
