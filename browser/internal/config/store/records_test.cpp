// The stored server records: their written forms, lenient reads and
// decoding errors that leave the value alone.
#include "internal/config/store/records.h"

#include <gtest/gtest.h>

namespace store {
namespace {

using namespace std::chrono_literals;

// Checks the record encoders and decoders on text in memory, with no file involved. encode returns
// the exact text WriteJSON produces through a default JsonWriter, and the first test compares it
// literally. The next two hand JSON straight to the decoders, looking at the value read and then
// at the value left behind by a refused document. The last one measures RatingCache::Fresh against
// a fixed clock, then once against the real one.
template <class T>
std::string encode(const T& value) {
  JsonWriter w;
  WriteJSON(w, value);
  JsonWriter::Result r = w.Finish();
  EXPECT_EQ(r.err, nullptr);
  return r.text;
}

TEST(Records, WrittenForms) {
  EXPECT_EQ(encode(MasterCache{1700000000, {"1.2.3.4:27015", "[2001:db8::1]:27016"}}),
            "{\n"
            "  \"timestamp\": 1700000000,\n"
            "  \"servers\": [\n"
            "    \"1.2.3.4:27015\",\n"
            "    \"[2001:db8::1]:27016\"\n"
            "  ]\n"
            "}");
  // An empty list is still written, as [] on the member's own line.
  EXPECT_EQ(encode(MasterCache{}), "{\n  \"timestamp\": 0,\n  \"servers\": []\n}");
  EXPECT_EQ(encode(RatingCache{-5, {{"a.example:27015", 120}, {"b:1", -3}}}),
            "{\n"
            "  \"timestamp\": -5,\n"
            "  \"entries\": [\n"
            "    {\n"
            "      \"server\": \"a.example:27015\",\n"
            "      \"score\": 120\n"
            "    },\n"
            "    {\n"
            "      \"server\": \"b:1\",\n"
            "      \"score\": -3\n"
            "    }\n"
            "  ]\n"
            "}");
  EXPECT_EQ(encode(RatingCache{}), "{\n  \"timestamp\": 0,\n  \"entries\": []\n}");
}

TEST(Records, LenientReads) {
  std::vector<HistoryEntry> history;
  // Names match in any letter case, an unknown member is skipped with all it nests, and the later
  // of two timestamps wins, so 9 replaces 5. The null element and the empty object still count as
  // entries with default fields, hence three in all.
  ASSERT_EQ(DecodeHistory(R"([{"SERVER": "a:1", "Timestamp": 5, "note": {"x": [1]}, "timestamp": 9},
                               null, {}])",
                          history),
            nullptr);
  ASSERT_EQ(history.size(), 3u);
  EXPECT_EQ(history[0], (HistoryEntry{"a:1", 9}));
  EXPECT_EQ(history[1], HistoryEntry{});
  EXPECT_EQ(history[2], HistoryEntry{});

  InstanceInfo info;
  // A null member leaves what an earlier one set, so port stays 4000, while the second token
  // replaces the first.
  ASSERT_EQ(DecodeInstance(R"({"Port": 4000, "token": "ab", "token": "cd", "port": null})", info), nullptr);
  EXPECT_EQ(info, (InstanceInfo{4000, "cd"}));

  MasterCache master;
  // A repeated list replaces the earlier one instead of extending it, so x:1 is gone.
  ASSERT_EQ(DecodeMasterCache(R"({"servers": ["x:1"], "servers": ["y:2", "z:3"], "TIMESTAMP": 3})", master), nullptr);
  EXPECT_EQ(master, (MasterCache{3, {"y:2", "z:3"}}));

  RatingCache rating;
  ASSERT_EQ(DecodeRatingCache(R"({"entries": [{"Server": "s:1", "SCORE": 7}], "extra": true})", rating), nullptr);
  EXPECT_EQ(rating, (RatingCache{0, {{"s:1", 7}}}));

  std::vector<std::string> favs = {"old"};
  // A null document succeeds and clears the caller's value, unlike a decoding error.
  ASSERT_EQ(DecodeFavorites("null", favs), nullptr);
  EXPECT_TRUE(favs.empty());
  // A null element becomes an empty string; it is not dropped.
  ASSERT_EQ(DecodeFavorites(" [\"a\", null] \n", favs), nullptr);
  EXPECT_EQ(favs, (std::vector<std::string>{"a", ""}));
  ASSERT_EQ(DecodeInstance("null", info), nullptr);
  EXPECT_EQ(info, InstanceInfo{});
}

TEST(Records, DecodeErrorsLeaveTheValue) {
  // A valid member does not make up for an earlier wrong one: the second port, 1, would be fine
  // alone. 9223372036854775808 is INT64_MAX + 1.
  struct Case {
    const char* name;
    const char* text;
    int kind;  // 0 favourites, 1 history, 2 instance, 3 master, 4 rating
  } cases[] = {
      {"history as object", R"({"server": "a"})", 1},
      {"favourites of numbers", "[1, 2]", 0},
      {"timestamp as text", R"([{"timestamp": "5"}])", 1},
      {"timestamp with fraction", R"([{"timestamp": 5.5}])", 1},
      {"earlier member of the wrong type", R"({"port": "x", "port": 1, "token": "t"})", 2},
      {"instance as array", "[]", 2},
      {"servers as object", R"({"servers": {}})", 3},
      {"score beyond int64", R"({"entries": [{"score": 9223372036854775808}]})", 4},
      {"entry as text", R"({"entries": ["s:1"]})", 4},
      {"trailing text", "[] []", 0},
      {"byte order mark", "\xEF\xBB\xBF[]", 0},
      {"truncated", R"({"timestamp": 1, "servers": ["a")", 3},
  };
  for (const Case& c : cases) {
    i18n::Error err;
    switch (c.kind) {
      case 0: {
        // The target holds a marker beforehand, so a decoder that emptied it before meeting the
        // error fails here.
        std::vector<std::string> v = {"keep"};
        err = DecodeFavorites(c.text, v);
        EXPECT_EQ(v, std::vector<std::string>{"keep"}) << c.name;
        break;
      }
      case 1: {
        std::vector<HistoryEntry> v = {{"keep", 1}};
        err = DecodeHistory(c.text, v);
        EXPECT_EQ(v.size(), 1u) << c.name;
        break;
      }
      case 2: {
        InstanceInfo v{1, "keep"};
        err = DecodeInstance(c.text, v);
        EXPECT_EQ(v.Token, "keep") << c.name;
        break;
      }
      case 3: {
        MasterCache v{1, {"keep"}};
        err = DecodeMasterCache(c.text, v);
        EXPECT_EQ(v.Servers.size(), 1u) << c.name;
        break;
      }
      default: {
        RatingCache v{1, {{"keep", 1}}};
        err = DecodeRatingCache(c.text, v);
        EXPECT_EQ(v.Entries.size(), 1u) << c.name;
      }
    }
    EXPECT_NE(err, nullptr) << c.name;
  }
}

TEST(Records, Fresh) {
  const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
  const int64_t t = 1'700'000'000;
  const std::vector<RatingEntry> one = {{"a:1", 1}};
  // The age limit is exclusive: 1799 seconds would be fresh, 1800 is not. The extreme timestamps
  // test the arithmetic: now minus INT64_MIN does not fit int64, and an age wrapped to a negative
  // number would pass for a fresh one.
  struct Case {
    const char* name;
    RatingCache cache;
    bool fresh;
  } cases[] = {
      {"no entries, just saved", {t, {}}, false},
      {"29 minutes old", {t - 29 * 60, one}, true},
      {"exactly 30 minutes old", {t - 30 * 60, one}, false},
      {"31 minutes old", {t - 31 * 60, one}, false},
      {"in the future", {t + 3600, one}, true},
      {"far future", {INT64_MAX, one}, true},
      {"far past", {INT64_MIN, one}, false},
      {"never saved", {0, one}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.cache.Fresh(30min, now), c.fresh) << c.name;
  // Without a second argument Fresh measures against the current time.
  EXPECT_TRUE((RatingCache{
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count(),
      one}
                   .Fresh(30min)));
}

}  // namespace
}  // namespace store
