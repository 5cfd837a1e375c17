// One server listed by name and by address, found through the cache only.
#include "internal/a2s/same_server.h"

#include <gtest/gtest.h>

#include "fake_dns.h"
#include "internal/a2s/dns.h"
#include "internal/a2s/resolver.h"

namespace {

using a2s::fake::TableResolver;
using List = std::vector<std::string>;

class SameServer : public ::testing::Test {
 protected:
  void SetUp() override {
    // The name cache outlives a test, so each one starts by emptying it; otherwise the checks for
    // names not yet cached would depend on the order of the tests.
    a2s::ClearDNSCache();
    table->Set("gamehost", {{"1.2.3.4"}});
    // The alias shares gamehost's address on purpose: it shows that two names are never taken for
    // one server.
    table->Set("alias", {{"1.2.3.4"}});
    table->Set("v6host", {{"2001:db8::1"}});
    a2s::SetResolver(table);
  }
  // The test keeps its own hold on the resolver it installs, so it can count the calls made to it.
  std::shared_ptr<TableResolver> table = std::make_shared<TableResolver>();
};

TEST_F(SameServer, KeysIgnoreCaseAndAddTheDefaultPort) {
  EXPECT_EQ(a2s::addrKey("GameHost"), "gamehost:27015");
  EXPECT_EQ(a2s::addrKey("gamehost:27015"), "gamehost:27015");
  EXPECT_EQ(a2s::addrKey("[::1]"), "[::1]:27015");
  EXPECT_TRUE(a2s::serverKeys("gamehost:27016").empty());  // not cached yet
  (void)a2s::LookupIPs("gamehost");
  (void)a2s::LookupIPs("v6host");
  EXPECT_EQ(a2s::serverKeys("GAMEHOST:27016"), List{"1.2.3.4:27016"});
  EXPECT_EQ(a2s::serverKeys("v6host"), List{"[2001:db8::1]:27015"});
  // A literal has its key at once, with no lookup before it.
  EXPECT_EQ(a2s::serverKeys("5.6.7.8"), List{"5.6.7.8:27015"});
}

TEST_F(SameServer, DropKeepsTheNameWhereverTheAddressStands) {
  // In the first case the two repeats go for different reasons: the address because gamehost
  // resolves to it, and GAMEHOST:27015 because its key equals that of the first entry.
  struct Case {
    List in, kept, dropped;
  } cases[] = {
      {{"gamehost", "1.2.3.4:27015", "GAMEHOST:27015"}, {"gamehost"}, {"1.2.3.4:27015", "GAMEHOST:27015"}},
      {{"1.2.3.4:27015", "gamehost"}, {"gamehost"}, {"1.2.3.4:27015"}},
      {{"1.2.3.4:27016", "gamehost"}, {"1.2.3.4:27016", "gamehost"}, {}},  // another port
      {{"gamehost", "alias"}, {"gamehost", "alias"}, {}},                  // two names stay
      {{"1.2.3.4", "1.2.3.4:27015"}, {"1.2.3.4"}, {"1.2.3.4:27015"}},      // same key
      {{"unknown", "9.9.9.9"}, {"unknown", "9.9.9.9"}, {}},                // a name that fails
      {{"[2001:db8::1]:27015", "v6host"}, {"v6host"}, {"[2001:db8::1]:27015"}},
      {{}, {}, {}},
  };
  for (const auto& c : cases) {
    const a2s::Deduplicated d = a2s::DropIPDuplicates(c.in);
    EXPECT_EQ(d.kept, c.kept);
    EXPECT_EQ(d.dropped, c.dropped);
  }
}

TEST_F(SameServer, CachedDropUsesOnlyWhatIsResolved) {
  const List list = {"gamehost", "1.2.3.4:27015", "gamehost:27015"};
  a2s::Deduplicated d = a2s::DropIPDuplicatesCached(list);
  EXPECT_EQ(d.kept, (List{"gamehost", "1.2.3.4:27015"}));  // the name is not cached: only the repeat goes
  // The cached variant must not ask the resolver, even for a name it does not know.
  EXPECT_EQ(table->Calls(), 0);
  (void)a2s::LookupIPs("gamehost");
  d = a2s::DropIPDuplicatesCached(list);
  EXPECT_EQ(d.kept, List{"gamehost"});
}

TEST_F(SameServer, FindMatchesOnlyANameWithAnAddress) {
  const List list = {"alias", "1.2.3.4:27015", "gamehost", "5.6.7.8"};
  // This call also resolves alias and gamehost into the cache, which the cached searches below
  // rely on, so it has to stay first. The alias is passed over as another name, which leaves the
  // address.
  EXPECT_EQ(a2s::FindSameServer(list, "gamehost"), "1.2.3.4:27015");
  // Both names match the address, and the one listed first is returned.
  EXPECT_EQ(a2s::FindSameServerCached(list, "1.2.3.4"), "alias");
  // The names carry the default port 27015, so the same address with port 27016 is another server.
  EXPECT_EQ(a2s::FindSameServerCached(list, "1.2.3.4:27016"), std::nullopt);
  // Never two names, never two addresses, never the entry written alike.
  EXPECT_EQ(a2s::FindSameServerCached(List{"alias"}, "gamehost"), std::nullopt);
  EXPECT_EQ(a2s::FindSameServerCached(List{"1.2.3.4"}, "1.2.3.4:27015"), std::nullopt);
  EXPECT_EQ(a2s::FindSameServerCached(List{"gamehost", "1.2.3.4"}, "gamehost"), "1.2.3.4");
  EXPECT_EQ(a2s::FindSameServerCached(List{"1.2.3.4"}, "1.2.3.4"), std::nullopt);
  EXPECT_EQ(a2s::FindSameServerCached(List{"unknown"}, "9.9.9.9"), std::nullopt);
}

}  // namespace
