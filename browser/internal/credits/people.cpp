// The six people of the credits. Their links point at the project's own
// pages (reserved example addresses until the project has real ones).
#include "internal/credits/credits.h"
#include "internal/i18n/i18n.h"

namespace credits {

std::vector<Person> People() {
  using i18n::L;
  auto page = [](const char* who) {
    std::string path = std::string("dunmark.example/team/") + who;
    return std::vector<Link>{Link{path, "https://" + path}};
  };
  return {
      Person{L("author1_name"), L("author1_role"), page("orza")},
      Person{L("author2_name"), L("author2_role"), page("kestrel")},
      Person{L("author3_name"), L("author_role_ideas_bugs_testing"), page("lumen")},
      Person{L("author4_name"), L("author_role_ideas_bugs_testing"), page("vetka")},
      Person{L("author5_name"), L("author5_role"), page("nord")},
      Person{L("author6_name"), L("author6_role"), page("ilka")},
  };
}

}  // namespace credits
