// Pictures of the message-of-the-day page from data: addresses, game files and the fake HTTP service.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extensions/motd_images.h"
#include "tests/motd_page_fixture.h"
#include "tests/testengine/frame_driver.h"

namespace {

// The fields are public so that a test can change the base or the page address between two
// requests. The accessors return references to them, so a change is seen at the next call.
class Host final : public MotdImageHost {
 public:
  explicit Host(MotdPageSettings s) : settings(std::move(s)) {}
  const MotdPageSettings& Settings() const override { return settings; }
  const std::string& BaseAddress() const override { return base; }
  MotdPageSettings settings;
  std::string base;
};

// Six RGBA pixels, row by row, 24 bytes in all. The second row has alpha 4, 8 and 12, so comparing
// the whole buffer would show if colours were multiplied by alpha or alpha were dropped.
const std::vector<uint8_t> kThreeByTwo = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0,  255, 255,
                                          1,   2, 3, 4,   5, 6,   7, 8,   9, 10, 11,  12};

class MotdImagesTest : public CMotdPageTest {
 protected:
  const MotdImage* Get(Host& host, const std::string& reference, const std::string& base = "") {
    return MotdImageLoader::Get(host, reference, base);
  }
  CFrameDriver driver{engine, {}};
};

// Reading stops at the first '=', which matters because the letters of "ignored" belong to the
// alphabet. Padding is not required: "YQ" carries 12 bits, of which 8 make 'a' and the last 4 are
// dropped.
TEST(MotdBase64, DecodesTheStandardAlphabetSkippingOthers) {
  const struct {
    const char* text;
    std::string bytes;
  } cases[] = {
      {"aGVsbG8=", "hello"},
      {"aGVs\r\nbG8", "hello"},
      {"aG Vs bG8=ignored", "hello"},
      {"", ""},
      {"YQ", "a"},
      {"+/+/", "\xFB\xFF\xBF"},
      {"Y", ""},  // six bits make no byte
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> got = MotdBase64_Decode(c.text);
    EXPECT_EQ(std::string(got.begin(), got.end()), c.bytes) << c.text;
  }
}

// An empty result means the reference names no game file. Each refused reference here holds a ".."
// or a colon, and one ".." refuses the whole path instead of being resolved.
TEST(MotdLocalPath, OnlyPathsInsideTheGameFiles) {
  const struct {
    const char* reference;
    const char* path;
  } cases[] = {
      {"/img/a.png", "img/a.png"},
      {"./img/a.png", "img/a.png"},
      {"\\/\\img/a.png", "img/a.png"},
      {"img/a.png", "img/a.png"},
      {"../x.png", ""},
      {"img/../../x.png", ""},
      {"C:/x.png", ""},
      {"file:x.png", ""},
      {"http://h/x.png", ""},
      {"https://h/x.png", ""},
      {"data:image/png;base64,", ""},
      {"HTTP://h/x.png", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(MotdImageLoader_LocalPath(c.reference), c.path) << c.reference;
}

TEST_F(MotdImagesTest, DataAddressesDecodeOnlyWithBase64) {
  Host host(Settings());
  const std::string png = MakePng(3, 2, kThreeByTwo);
  const MotdImage* image = Get(host, "data:image/png;base64," + Base64(png));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 3);
  EXPECT_EQ(image->height, 2);
  EXPECT_EQ(image->pixels, kThreeByTwo);
  // Comparing pointers proves that the second request got the cached picture and not an equal new
  // one.
  EXPECT_EQ(Get(host, "data:image/png;base64," + Base64(png)), image) << "decoded once, then cached";

  EXPECT_EQ(Get(host, "data:image/png,%89PNG%0D%0A"), nullptr) << "percent escapes are not decoded";
  EXPECT_EQ(Get(host, "data:;base64"), nullptr);
  EXPECT_EQ(Get(host, "data:image/png;base64,bm90IGEgcGljdHVyZQ=="), nullptr);
  EXPECT_EQ(Get(host, ""), nullptr);
  // The four entries are the one picture, asked for twice, and the three data addresses that
  // failed.
  EXPECT_EQ(MotdImageLoader::CachedCount(), 4u) << "failures are cached, an empty reference is not";
}

TEST_F(MotdImagesTest, GameFilesByTheLocalPathRules) {
  engine.files.Add("img/a.png", MakePng(3, 2, kThreeByTwo));
  // This file exists so that "../x.png" and "C:/x.png" fail because of the path rules and not
  // because nothing is there.
  engine.files.Add("x.png", MakePng(3, 2, kThreeByTwo));
  Host host(Settings());
  const struct {
    const char* reference;
    bool found;
  } cases[] = {{"/img/a.png", true}, {"./img/a.png", true}, {"img/a.png", true},       {"../x.png", false},
               {"C:/x.png", false},  {"file:x.png", false}, {"img/missing.png", false}};
  for (const auto& c : cases) EXPECT_EQ(Get(host, c.reference) != nullptr, c.found) << c.reference;
}

// A picture still downloading gives null just as a failed one does, so a caller has to ask again
// on later frames. Only finished results, good or bad, are cached.
TEST_F(MotdImagesTest, DownloadsByFetcherStateAndRemoteSetting) {
  const std::string png = MakePng(3, 2, kThreeByTwo);
  MotdPageSettings settings = Settings();
  settings.remoteContent = true;
  settings.pageAddress = "http://site/dir/page.html";
  Host host(settings);
  // The 2 holds the answer back until the second frame, which leaves one frame in which the
  // picture is seen pending.
  engine.http.Script("http://site/dir/pic.png", CHttpAnswer::Text(png, 2));
  engine.http.Script("http://site/gone.png", CHttpAnswer::Failure());

  EXPECT_EQ(Get(host, "pic.png"), nullptr) << "the download starts";
  ASSERT_EQ(engine.http.Addresses(), std::vector<std::string>{"http://site/dir/pic.png"});
  driver.Frame({});
  EXPECT_EQ(Get(host, "pic.png"), nullptr) << "still pending";
  EXPECT_EQ(MotdImageLoader::CachedCount(), 0u) << "a pending picture is asked for again";
  driver.Frame({});
  const MotdImage* image = Get(host, "pic.png");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->pixels, kThreeByTwo);
  // The document's base wins over the page address; the given base over both.
  host.base = "http://site/dir/";
  // Both references resolve to the address already fetched, so the same cached picture comes back.
  EXPECT_EQ(Get(host, "/dir/pic.png"), image);
  EXPECT_EQ(Get(host, "pic.png", "http://site/dir/x.css"), image);

  EXPECT_EQ(Get(host, "/gone.png"), nullptr);
  driver.Frame({});
  EXPECT_EQ(Get(host, "/gone.png"), nullptr);
  // The count is taken once the failure is known, so the next request for the same address must
  // not raise it.
  const size_t requests = engine.http.requests.size();
  EXPECT_EQ(Get(host, "/gone.png"), nullptr);
  EXPECT_EQ(engine.http.requests.size(), requests) << "a failed download is cached";

  // The cancel generation empties the cache.
  MotdFetcher::CancelAll();
  host.base.clear();
  // With the base cleared, the page address resolves "pic.png" to the same address as before.
  // image pointed into the emptied cache and is not used from here on.
  EXPECT_EQ(Get(host, "pic.png"), nullptr);
  EXPECT_EQ(engine.http.requests.size(), requests + 1) << "fetched again";
  EXPECT_EQ(MotdImageLoader::CachedCount(), 0u);

  Host local(Settings());
  local.settings.pageAddress = "http://site/";
  EXPECT_EQ(Get(local, "http://site/other.png"), nullptr);
  EXPECT_EQ(Get(local, "https://site/other.png"), nullptr);
  EXPECT_EQ(engine.http.requests.size(), requests + 1) << "remote pictures are off";
  // Both refusals are cached although no request was sent for them.
  EXPECT_EQ(MotdImageLoader::CachedCount(), 2u);
}

TEST_F(MotdImagesTest, SizesLimitsAndTheDecodedBudget) {
  const std::string fixtures = MOTD_FIXTURES "/pictures/";
  engine.files.Add("wide.png", ReadFile(fixtures + "wide4097.png"));
  engine.files.Add("declared.png", MakePngHeaderOnly(65535, 65535));
  const std::string side = ReadFile(fixtures + "side4096.png");
  // The same bytes go under four names, so each is decoded and counted as a picture of its own.
  for (int i = 0; i < 4; ++i) engine.files.Add("side" + std::to_string(i) + ".png", side);
  Host host(Settings());
  EXPECT_EQ(Get(host, "wide.png"), nullptr) << "4097 x 10 is refused";
  EXPECT_EQ(Get(host, "declared.png"), nullptr) << "refused from its header";
  EXPECT_EQ(MotdImageLoader::DecodedBytes(), 0u);
  const MotdImage* first = Get(host, "side0.png");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->width, 4096);
  EXPECT_EQ(first->height, 4096);
  EXPECT_EQ(first->pixels[0], 40);
  EXPECT_NE(Get(host, "side1.png"), nullptr);
  // One picture takes 4096 x 4096 x 4 bytes, or 64 MiB, so two fill 128 MiB exactly and a third
  // finds no room.
  EXPECT_EQ(MotdImageLoader::DecodedBytes(), 128u << 20);
  EXPECT_EQ(Get(host, "side2.png"), nullptr) << "over the budget of decoded bytes";
  EXPECT_EQ(Get(host, "side3.png"), nullptr);
  EXPECT_EQ(MotdImageLoader::DecodedBytes(), 128u << 20);
  // The first picture keeps its address: nothing is evicted to make room, so pointers handed out
  // earlier stay good when later pictures are refused.
  EXPECT_EQ(Get(host, "side0.png"), first);
}

TEST_F(MotdImagesTest, OnlyWebPictureFormatsAreDecoded) {
  Host host(Settings());
  engine.files.Add("a.bmp", MakeBmp(2, 2, 1, 2, 3));
  // The length 18 is given because the header is full of zero bytes, which would otherwise end the
  // string at once. The header is well formed, with 16 bytes for 2 x 2 pixels of 32 bits, so the
  // refusal is due to the format and not to damaged data.
  engine.files.Add("a.tga", std::string("\0\0\2\0\0\0\0\0\0\0\0\0\2\0\2\0\x20\0", 18) + std::string(16, '\x7f'));
  const MotdImage* bmp = Get(host, "a.bmp");
  ASSERT_NE(bmp, nullptr);
  // The file stores no alpha, so the decoder fills in 255.
  EXPECT_EQ(std::vector<uint8_t>(bmp->pixels.begin(), bmp->pixels.begin() + 4), (std::vector<uint8_t>{1, 2, 3, 255}));
  EXPECT_EQ(Get(host, "a.tga"), nullptr);
}

}  // namespace
