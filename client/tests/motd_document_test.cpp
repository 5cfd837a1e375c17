// The laid-out message-of-the-day document: builds, heights, text boxes, links, style sheets and hostile pages.
#include <gtest/gtest.h>
#include <pthread.h>

#include <string>
#include <vector>

#include "extensions/motd_container.h"
#include "extensions/motd_document.h"
#include "tests/motd_page_fixture.h"
#include "tests/testengine/frame_driver.h"

namespace {

// Builds pages from short HTML strings and checks what a MotdDocument then holds: its size,
// pixels, text boxes and link targets. Several tests build repeatedly into one document, so a
// later build also has to replace what the earlier one left. Other tests call the text functions
// and HTML scans directly, with limits small enough to count by hand. The fixture offers the fonts
// a page needs before each test, and its driver runs the frame in which a scripted download
// arrives.
class MotdDocumentTest : public CMotdPageTest {
 protected:
  // The fonts are offered after the base's set-up. A page without a regular font does not build,
  // so the tests that expect pixels depend on them.
  void SetUp() override {
    CMotdPageTest::SetUp();
    OfferDejaVu();
  }
  // Pixels whose colour is mostly red: text painted in a style sheet's colour.
  static int RedPixels(const MotdDocument& d) {
    int n = 0;
    for (size_t i = 0; i < d.pixels.size(); i += 4)
      n += d.pixels[i + 3] && d.pixels[i] > 200 && d.pixels[i + 1] < 60 && d.pixels[i + 2] < 60;
    return n;
  }
  // The string open is repeated as it stands, so one with two tags adds two levels each time. An
  // empty close leaves the elements open at the end of the page.
  std::string Nest(const char* open, const char* close, int levels) {
    std::string html;
    for (int i = 0; i < levels; ++i) html += open;
    html += "x";
    for (int i = 0; i < levels; ++i) html += close;
    return html;
  }
  CFrameDriver driver{engine, {}};
};

TEST_F(MotdDocumentTest, BuildRefusesWhatCannotBePainted) {
  MotdDocument d;
  // A page is built first, so that the first refusal has something to clear.
  EXPECT_TRUE(d.Build("<p>hello</p>", 200, 100, Settings()));
  EXPECT_FALSE(d.pixels.empty());
  const struct { int width, maxHeight; } sizes[] = {{0, 100}, {-4, 100}, {200, 0}, {200, -1}};
  for (const auto& s : sizes) {
    EXPECT_FALSE(d.Build("<p>hello</p>", s.width, s.maxHeight, Settings()));
    EXPECT_EQ(d.width, 0);
    EXPECT_TRUE(d.pixels.empty());
    EXPECT_TRUE(d.boxes.empty());
    EXPECT_EQ(d.LinkAt(1, 1), "");
  }
}

TEST_F(MotdDocumentTest, WithoutARegularFontThePageIsNotBuilt) {
  engine.ext.fonts.clear();
  engine.ext.AddFontFile("DejaVuSans-Bold.ttf", std::string(kDejaVu) + "DejaVuSans-Bold.ttf");
  MotdDocument d;
  EXPECT_FALSE(d.Build("<p>hello</p>", 200, 100, Settings()));
  EXPECT_TRUE(d.pixels.empty());
}

TEST_F(MotdDocumentTest, HeightIsThePagesUpToTheMaximum) {
  MotdDocument d;
  ASSERT_TRUE(d.Build("<div style='height:300px'></div>", 100, 8192, Settings()));
  // The body's 8 px margins around 300 px.
  EXPECT_EQ(d.height, 316);
  EXPECT_EQ(d.pixels.size(), 100u * 316u * 4u);
  ASSERT_TRUE(d.Build("<div style='height:9000px;background:#102030'></div>", 100, 8192, Settings()));
  EXPECT_EQ(d.height, 8192);
  EXPECT_EQ(d.pixels.size(), 100u * 8192u * 4u);
  EXPECT_EQ(d.pixels[(8191u * 100u + 50u) * 4u], 0x10) << "painted down to the last row";
  ASSERT_TRUE(d.Build("<body style='margin:0'></body>", 100, 8192, Settings()));
  // Without margins the content is 0 high; one row is the minimum.
  EXPECT_EQ(d.height, 1) << "an empty page still has a row";
}

TEST_F(MotdDocumentTest, TextBoxesOfASimpleLine) {
  MotdDocument d;
  ASSERT_TRUE(d.Build("<p style='margin:0'>Hi there <b>bold</b></p>", 300, 200, Settings()));
  // The same fonts as the layout gets them: 16 px regular and bold.
  Container c(Settings(), 300, 200);
  litehtml::font_metrics fm, bm;
  auto regular = c.create_font("sans-serif", 16, 400, litehtml::fontStyleNormal, 0, &fm);
  auto bold = c.create_font("sans-serif", 16, 700, litehtml::fontStyleNormal, 0, &bm);
  // The space before the bold word lies outside the b element, so the regular font measures it as
  // well.
  const int hi = c.text_width("Hi", regular), space = c.text_width(" ", regular);
  const int there = c.text_width("there", regular);
  const struct {
    const char* text;
    int x, y, width, height;
  } expected[] = {
      {"Hi", 8, 8, hi, fm.height},
      {"there", 8 + hi + space, 8, there, fm.height},
      {"bold", 8 + hi + space + there + space, 8, c.text_width("bold", bold), bm.height},
  };
  ASSERT_EQ(d.boxes.size(), std::size(expected));
  for (size_t i = 0; i < d.boxes.size(); ++i) {
    const MotdTextBox& b = d.boxes[i];
    SCOPED_TRACE(expected[i].text);
    EXPECT_EQ(b.text, expected[i].text);
    EXPECT_EQ(b.x, expected[i].x);
    EXPECT_EQ(b.y, expected[i].y);
    // The box's width comes from rounded pen positions, the text width from the final pen: at most one apart.
    EXPECT_NEAR(b.width, expected[i].width, 1);
    EXPECT_EQ(b.height, expected[i].height);
    // One entry more than the text has bytes: "Hi" has three, the first at the box's left edge.
    EXPECT_EQ(b.boundaryX.size(), b.text.size() + 1);
    EXPECT_EQ(b.boundaryX.front(), b.x);
  }
  c.delete_font(regular);
  c.delete_font(bold);
}

TEST_F(MotdDocumentTest, LinksResolveAgainstTheBase) {
  MotdPageSettings s = Settings();
  s.pageAddress = "http://site/dir/index.html";
  MotdDocument d;
  ASSERT_TRUE(d.Build("<p style='margin:0'><a href=\"sub/page.html\">link</a> text</p>", 300, 100, s));
  EXPECT_EQ(d.linkTarget, "") << "only web addresses are link targets";
  // The body's margin puts the text at (8, 8), so (12, 14) lies in the link. The relative address
  // resolves against the page's folder, with the page's file name dropped.
  EXPECT_EQ(d.LinkAt(12, 14), "http://site/dir/sub/page.html");
  EXPECT_EQ(d.LinkAt(12, 14), "http://site/dir/sub/page.html") << "the same point again";
  EXPECT_EQ(d.LinkAt(200, 14), "");
  // 4000000000 is beyond INT_MAX and would turn negative in an int; it has to count as outside the
  // page.
  EXPECT_EQ(d.LinkAt(4000000000u, 4000000000u), "");

  ASSERT_TRUE(
      d.Build("<head><base href='http://other/base/'></head><body style='margin:0'>"
              "<a href='x.html'>link</a></body>",
              300, 100, s));
  // The base element wins over the page's own address. With margin 0 the text starts at the
  // corner, hence the smaller coordinates.
  EXPECT_EQ(d.LinkAt(4, 6), "http://other/base/x.html");
  ASSERT_TRUE(d.Build("<a href='http://abs/'>link</a>", 300, 100, s));
  EXPECT_EQ(d.linkTarget, "http://abs/");
  ASSERT_TRUE(
      d.Build("<body style='margin:0'><a href='#top'>link</a> <a href='javascript:x()'>js</a></body>", 300, 100, s));
  EXPECT_EQ(d.LinkAt(4, 6), "") << "fragments resolve to nothing";
}

TEST_F(MotdDocumentTest, StyleSheetsFromGameFilesAndDownloads) {
  engine.files.Add("styles/red.css", "p { color: #ff0000; }");
  MotdDocument d;
  ASSERT_TRUE(d.Build("<link rel='stylesheet' href='/styles/red.css'><p>Red text here</p>", 300, 100, Settings()));
  EXPECT_GT(RedPixels(d), 20);
  ASSERT_TRUE(d.Build("<link rel='stylesheet' href='../styles/red.css'><p>Red text here</p>", 300, 100, Settings()));
  EXPECT_EQ(RedPixels(d), 0) << "an unsafe path is not read";

  MotdPageSettings s = Settings();
  s.pageAddress = "http://site/index.html";
  s.remoteContent = true;
  // The answer is scripted before the build, since the build itself sends the request.
  engine.http.Script("http://site/css/red.css", CHttpAnswer::Text("p { color: #ff0000; }"));
  const std::string page = "<link rel='stylesheet' href='css/red.css'><p>Red text here</p>";
  ASSERT_TRUE(d.Build(page, 300, 100, s));
  EXPECT_EQ(RedPixels(d), 0) << "left out while it downloads";
  EXPECT_EQ(engine.http.Addresses(), std::vector<std::string>{"http://site/css/red.css"});
  // The answer arrives during a frame, and the same page has to be built again to get the sheet.
  driver.Frame({});
  ASSERT_TRUE(d.Build(page, 300, 100, s));
  EXPECT_GT(RedPixels(d), 20);

  s.remoteContent = false;
  MotdFetcher::CancelAll();
  ASSERT_TRUE(d.Build(page, 300, 100, s));
  EXPECT_EQ(RedPixels(d), 0);
  // Still the first request: the second build took the downloaded sheet without asking again.
  EXPECT_EQ(engine.http.requests.size(), 1u) << "remote content is off";
}

// Some Cyrillic letters change their first UTF-8 byte with the case, as D1 8F becomes D0 AF, so a
// transform of single bytes would break them. The strings with broken bytes are written in pieces
// because a b right after \xFF would be read as another digit of the escape.
TEST(MotdTransform, PerCodePointForLatinAndCyrillic) {
  const struct {
    int transform;
    std::string in, out;
  } cases[] = {
      {litehtml::text_transform_uppercase, "abz AZ \xD0\xB0\xD1\x8F \xD1\x91\xD1\x9F",
       "ABZ AZ \xD0\x90\xD0\xAF \xD0\x81\xD0\x8F"},
      {litehtml::text_transform_lowercase, "ABZ az \xD0\x90\xD0\xAF \xD0\x81\xD0\x8F",
       "abz az \xD0\xB0\xD1\x8F \xD1\x91\xD1\x9F"},
      {litehtml::text_transform_capitalize, "one two-three\tfour\nfive \xD0\xB6uk",
       "One Two-Three\tFour\nFive \xD0\x96uk"},
      {litehtml::text_transform_uppercase, "\xC3\xA9t\xC3\xA9", "\xC3\xA9T\xC3\xA9"},  // other letters stay
      {litehtml::text_transform_uppercase,
       "a\xFF"
       "b\xE2\x82",
       "A\xFF"
       "B\xE2\x82"},  // broken bytes kept
      {litehtml::text_transform_none, "abc", "abc"},
  };
  for (const auto& c : cases) {
    std::string text = c.in;
    MotdText_Transform(text, c.transform);
    EXPECT_EQ(text, c.out) << c.in;
  }
}

TEST(MotdHtmlBounds, NestingDepthAndTheCap) {
  const struct {
    std::string html;
    int depth;
  } cases[] = {
      {"", 2},
      {"<div><div></div></div>", 4},
      {"<p>a<p>b<p>c", 3},  // a p closes the p before it
      {"<ul><li>a<li>b</ul>", 4},
      {"<br><img src=x><hr/>", 2},  // void tags, with or without "/>"
      {"<span/><div/>x", 4},        // the parser ignores "/>" on other elements
      {"<div a='>'><div b=\"<div>\"></div></div>", 4},
      {"<!-- <div><div> --><div>", 3},
      {"<script><div><div><div></script><b>", 3},
      {"<table><tr><td>x</td></tr></table>", 6},  // the parser's tbody counts
      {"</div></div><div>", 3},                   // stray end tags change nothing
      {"<b><i></b></i><b>", 4},
  };
  // html and body count as two levels, which is why empty input gives 2. The limit of 1000 is
  // above every depth in the table, so no count is cut short.
  for (const auto& c : cases) EXPECT_EQ(MotdHtml_NestingDepth(c.html, 1000), c.depth) << c.html;
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<div>";
  // 300 + 1 says that the page is too deep, not how deep it is.
  EXPECT_EQ(MotdHtml_NestingDepth(deep, 300), 301) << "stops counting past the limit";

  // Byte 12 falls inside the second p start tag, so the cut moves back to where that tag begins,
  // byte 10.
  EXPECT_EQ(MotdHtml_Cap("<p>abc</p><p>def</p>", 12), "<p>abc</p>");
  EXPECT_EQ(MotdHtml_Cap("short", 12), "short");
  EXPECT_EQ(MotdHtml_Cap("abc\xD0\x96", 4), "abc") << "a long run of text is cut at a character start";
}

TEST(MotdHtmlBounds, TheLayoutGetsTheNodesUpToItsBudget) {
  std::string tags;
  for (int i = 0; i < 100; ++i) tags += "<i>x</i>";
  // html, head and body come first, 14 each like every element, then 2 per word.
  const size_t cut = MotdHtml_LayoutCut(tags, 3 * 14 + 30 * (14 + 2), 300, 8);
  // The budget is 42 + 30 x 16 = 522, and the 31st element would need 14 more.
  EXPECT_EQ(cut, 30u * 8u) << "before the 31st tag";
  EXPECT_EQ(tags[cut], '<');
  EXPECT_EQ(MotdHtml_LayoutCut(tags, 3 * 14 + 100 * 16, 300, 8), tags.size());

  const std::string words = "one two three four five six";
  EXPECT_EQ(MotdHtml_LayoutCut(words, 3 * 14 + 2 * 4, 300, 8), words.find("five")) << "at a word start";
  // Attributes cost one more per 8 bytes of names and values as written: 39 bytes here, quotes included.
  const std::string styled = "<b class='0123456789abcdef0123456789abcdef'>x</b><b>y</b>";
  // The first b costs 14 + 39 / 8 = 18 and its word 2. The second b needs 14 and finds 13.
  EXPECT_EQ(MotdHtml_LayoutCut(styled, 3 * 14 + 18 + 2 + 13, 300, 8), styled.find("<b>"));
  EXPECT_EQ(MotdHtml_LayoutCut(styled, 3 * 14 + 18 + 2 + 14 + 2, 300, 8), styled.size());
  // Too much depth gives 0 and not a shorter page: html, body and three divs make 5 against a
  // limit of 4.
  EXPECT_EQ(MotdHtml_LayoutCut("<div><div><div>x", 1000, 4, 8), 0u) << "deeper than allowed";
  EXPECT_EQ(MotdHtml_LayoutCut("<div><div>x", 1000, 4, 8), 11u);
  const std::string tables = "<table><tr><td><table><tr><td>x</td></tr></table></td></tr></table>";
  EXPECT_EQ(MotdHtml_LayoutCut(tables, 1000, 300, 2), tables.size());
  EXPECT_EQ(MotdHtml_LayoutCut(tables, 1000, 300, 1), 0u) << "a table in a table";
  // The styled div inside the real table passes the limit of 1. The property name is matched in
  // capitals too.
  EXPECT_EQ(MotdHtml_LayoutCut("<table><tr><td><div style='DISPLAY: table-cell'>x", 1000, 300, 1), 0u)
      << "an element styled as a table counts";

  // The parser gets the tags up to its own limit, of any kind: the scan gives where the next one starts.
  size_t tagCut = 0;
  EXPECT_EQ(MotdHtml_NestingDepth("<b>x</b><!-- c --></x><i>", 300, 3, &tagCut), 3);
  // The comment counts as a tag: after b, its end tag and the comment, the fourth is the stray end
  // tag at 8 + 10 = 18.
  EXPECT_EQ(tagCut, 18u) << "before the fourth tag";
  EXPECT_EQ(MotdHtml_NestingDepth("<b>x</b>", 300, 3, &tagCut), 3);
  EXPECT_EQ(tagCut, 8u) << "all of it";
}

// The deepest page accepted must build on a thread with the stack of an engine's client thread.
void* BuildOnSmallStack(void* arg) {
  // The pair belongs to the test, which joins the thread before the pair goes out of scope.
  auto* job = static_cast<std::pair<std::string, MotdPageSettings>*>(arg);
  // A local, so its destruction has to fit this thread's stack as well.
  MotdDocument d;
  // The bool travels through the thread's pointer result: 1 for built, 0 for refused.
  return reinterpret_cast<void*>(static_cast<intptr_t>(d.Build(job->first, 400, 8192, job->second)));
}

TEST_F(MotdDocumentTest, TheDeepestAcceptedPageBuildsOnA1MiBStack) {
  // html and body take the other two levels.
  const int levels = MotdDocument::kMaxDepth - 2;
  const struct {
    const char* open;
    const char* close;
  } kinds[] = {{"<div>", "</div>"},
               {"<span>", "</span>"},
               {"<b>", "</b>"},
               {"<ul><li>", "</li></ul>"},
               {"<div style='float:left'>", "</div>"},
               {"<div style='position:relative;border:1px solid red;padding:1px'>", "</div>"}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.open);
    // A ul with its li is two levels, so half as many pairs reach the same depth.
    const int perLevel = std::string(k.open).find("<li>") != std::string::npos ? 2 : 1;
    std::string html = Nest(k.open, k.close, levels / perLevel);
    // Checked first, so that a failed build below cannot come from the depth limit.
    ASSERT_LE(MotdHtml_NestingDepth(html, MotdDocument::kMaxDepth), MotdDocument::kMaxDepth);
    std::pair<std::string, MotdPageSettings> job{html, Settings()};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 1u << 20);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, BuildOnSmallStack, &job), 0);
    void* built = nullptr;
    pthread_join(thread, &built);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(built, reinterpret_cast<void*>(1));
  }
  MotdDocument d;
  EXPECT_FALSE(d.Build(Nest("<div>", "</div>", MotdDocument::kMaxDepth), 400, 8192, Settings()));
  // Nested tables: the deepest accepted builds, one more falls back to the text version.
  EXPECT_TRUE(
      d.Build(Nest("<table><tr><td>", "</td></tr></table>", MotdDocument::kMaxTableNesting), 400, 8192, Settings()));
  EXPECT_FALSE(d.Build(Nest("<table><tr><td>", "</td></tr></table>", MotdDocument::kMaxTableNesting + 1), 400, 8192,
                       Settings()));
  // 300000 start tags and no end tag still have to give a plain refusal.
  EXPECT_FALSE(d.Build(Nest("<table><tr><td>", "", 100000), 400, 8192, Settings()));
}

}  // namespace
