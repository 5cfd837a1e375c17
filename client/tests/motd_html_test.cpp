// The message-of-the-day text functions against tables of worked-out cases.
#include <gtest/gtest.h>

#include <string>

#include "extensions/motd_html.h"

namespace {

// Both fields are std::string, so EXPECT_EQ compares the contents and not two pointers.
struct Case {
  std::string in;
  std::string out;
};

// Decoded output is not scanned again: "&amp;lt;" becomes "&lt;" and stops there. An unknown name
// or a number out of range stays as written. 0x10FFFF is the last code point accepted, and
// 0x110000, one above it, stays literal.
TEST(MotdHtmlTest, DecodesEntitiesInOnePass) {
  const Case cases[] = {
      {"&amp;lt;", "&lt;"},
      {"&#x41;&#65;", "AA"},
      {"a&nbsp;b", "a b"},
      {"&foo;", "&foo;"},
      {"&#0;", "&#0;"},
      {"&#x110000;", "&#x110000;"},
      {"&#x10FFFF;", "\xF4\x8F\xBF\xBF"},
      {"&#0000065;", "A"},               // semicolon 9 bytes after the ampersand
      {"&#00000065;", "A"},              // ... 10 bytes
      {"&#000000065;", "&#000000065;"},  // ... 11 bytes: stays literal
      {"&mdash;&hellip;&copy;", "\xE2\x80\x94\xE2\x80\xA6\xC2\xA9"},
      {"&AMP;", "&AMP;"},  // names compare case-sensitively
      {"& ; &", "& ; &"},
      {"&# 65;", "A"},         // the C conversion skips leading white space
      {"&#x-41;", "&#x-41;"},  // a negative value is out of range
      {"&#65z;", "A"},         // reading stops at the first non-digit
  };
  // EXPECT lets the loop go on after a mismatch, and the streamed input tells which row failed.
  for (const Case& c : cases) EXPECT_EQ(MotdHtml_DecodeEntities(c.in), c.out) << c.in;
}

// One malformed sequence changes the reading of the whole text, not just of the bad byte. In the
// third row D0, 96 and E9 turn into U+0420, U+2013 and U+0439, although D0 96 alone would be a
// valid letter. The check looks at the form of the sequences, so surrogates and values above
// 0x10FFFF pass unchanged. Byte 98 has no character in Windows-1251 and becomes U+FFFD.
TEST(MotdHtmlTest, NormalisesToUtf8) {
  const Case cases[] = {
      {"\xEF\xBB\xBFhi", "hi"},
      {"\xD0\x96", "\xD0\x96"},
      // valid except the last byte: the whole text is read as Windows-1251
      {"\xD0\x96\xE9", "\xD0\xA0\xE2\x80\x93\xD0\xB9"},
      {"\x98", "\xEF\xBF\xBD"},
      {"\xC0\x80", "\xD0\x90\xD0\x82"},          // overlong
      {"\xED\xA0\x80", "\xED\xA0\x80"},          // a surrogate passes
      {"\xF4\x90\x80\x80", "\xF4\x90\x80\x80"},  // above 0x10FFFF passes
      {"\xE2\x82", "\xD0\xB2\xE2\x80\x9A"},      // cut sequence
  };
  for (const Case& c : cases) EXPECT_EQ(MotdText_ToUtf8(c.in), c.out) << c.in;
}

// The first four values need one, two, three and four bytes. 0x20AC splits into the bits 0010,
// 000010 and 101100, giving E2 82 AC. 0x110000 appends nothing, so the expected text ends with the
// fourth character.
TEST(MotdHtmlTest, AppendsUtf8) {
  std::string s;
  MotdText_AppendUtf8(s, 0x41);
  MotdText_AppendUtf8(s, 0x439);
  MotdText_AppendUtf8(s, 0x20AC);
  MotdText_AppendUtf8(s, 0x1F600);
  MotdText_AppendUtf8(s, 0x110000);
  EXPECT_EQ(s, "A\xD0\xB9\xE2\x82\xAC\xF0\x9F\x98\x80");
}

// A text is an address only if nothing but outer white space surrounds it, so an inner space or a
// quote makes it plain. A tag counts only when its name is a known one and is properly ended:
// "<ab>" and a final "<p" leave the text plain.
TEST(MotdHtmlTest, Classifies) {
  const struct {
    std::string in;
    MotdTextKind kind;
  } cases[] = {
      {"  HTTP://EXAMPLE.COM/A  \n", MotdTextKind::Url},
      {"https://x.org/a b", MotdTextKind::Plain},
      {"hello <b>world</b>", MotdTextKind::Html},
      {"<P>para", MotdTextKind::Html},
      {"text ending <p", MotdTextKind::Plain},
      {"see <a href=x>", MotdTextKind::Html},
      {"a <ab> c", MotdTextKind::Plain},
      {"http://x/\"y", MotdTextKind::Plain},
      {"just words", MotdTextKind::Plain},
  };
  for (const auto& c : cases) EXPECT_EQ(MotdHtml_Classify(c.in), c.kind) << c.in;
}

// Paragraphs are set apart by a blank line and divs by a single break, and runs of empty
// paragraphs still give one blank line. An unclosed comment, tag or style block swallows the rest
// of the text. Entities are decoded without being taken for markup, so "&lt;b&gt;" shows as "<b>".
TEST(MotdHtmlTest, TurnsHtmlIntoText) {
  const Case cases[] = {
      {"<p>a</p><p>b</p>", "a\n\nb"},
      {"<ul><li>x</li><li>y</li></ul>", "- x\n- y"},
      {"<pre>a  b\r\nc</pre>", "a  b\nc"},
      {"x<script>var a = '<b>';</script>y", "xy"},
      {"a<!-- hidden b", "a"},
      {"a<b c", "a"},
      {"<head><title>T</title></head><body>  one \t two  </body>", "one two"},
      {"a<br/>b<BR>c", "a\nb\nc"},
      {"<div>a</div><div>b</div>", "a\nb"},
      {"<table><tr><td>1</td><td>2</td></tr></table>", "1  2"},
      {"a<p></p><p></p><p></p>b", "a\n\nb"},
      {"&lt;b&gt; &amp;", "<b> &"},
      {"<style>p{}", ""},
      {"<h2>T</h2>text", "T\ntext"},
  };
  for (const Case& c : cases) EXPECT_EQ(MotdHtml_ToText(c.in), c.out) << c.in;
  // A picture counts as visible though it has no text, while blanks and script source do not.
  EXPECT_FALSE(MotdHtml_HasVisibleContent("<p> </p><script>x</script>"));
  EXPECT_TRUE(MotdHtml_HasVisibleContent("<IMG src=a.png>"));
}

// pos is the index just past the attribute's name, 3 for "src". Spaces around the '=' and inside
// the quotes are dropped, and an unclosed quote reads to the end. A pos beyond the text gives an
// empty value.
TEST(MotdHtmlTest, ReadsAttributeValues) {
  const struct {
    std::string text;
    size_t pos;
    std::string out;
  } cases[] = {
      {"src = \" a b \" x", 3, "a b"}, {"src='q\"r'", 3, "q\"r"}, {"src=plain>rest", 3, "plain"},
      {"src=\"open", 3, "open"},       {"src=", 3, ""},           {"x", 9, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(MotdHtml_ReadAttributeValue(c.text, c.pos), c.out) << c.text;
}

// Tag and attribute names must match whole, so "abbr" is not "a" and "data-href" is not "href". A
// target that is not http or https is passed over and the search goes on to the next tag. The
// result keeps its letter case but has its entities decoded.
TEST(MotdHtmlTest, FindsTagAttributesAndLinks) {
  const Case links[] = {
      {"<iframe src=\"http://a/f\"></iframe><a href=http://b/>", "http://a/f"},
      {"<a href='http://b/?x=1&amp;y=2'>", "http://b/?x=1&y=2"},
      {"<abbr href=http://no/><a href=http://yes/>", "http://yes/"},
      {"<a data-href=http://no/ href=http://yes/>", "http://yes/"},
      {"<a href=ftp://no/><img src=HTTPS://pic/>", "HTTPS://pic/"},
      {"<a title=x>href=http://outside/", ""},
      {"<a\nhref\n=\nhttp://nl/>", "http://nl/"},
      {"<A HREF=\"http://Case/\">", "http://Case/"},
  };
  for (const Case& c : links) EXPECT_EQ(MotdHtml_FindLinkTarget(c.in), c.out) << c.in;
}

// A script counts only when location is given a quoted string directly: a comparison or an
// assignment from a variable yields nothing, even with a quoted address later on. An iframe counts
// only on a page with little visible text: ten characters still allow it, forty do not.
TEST(MotdHtmlTest, FindsRedirects) {
  const Case cases[] = {
      {"<meta http-equiv=\"refresh\" content=\"0; url=http://x.org/\">", "http://x.org/"},
      {"<META HTTP-EQUIV=REFRESH CONTENT='0;URL=http://x.org/a'>", "http://x.org/a"},
      {"<meta name=url content=x><script>location.href = \"http://s/\";</script>", "http://s/"},
      {"<script>if (location == 'http://s/') {}</script>", ""},
      {"<script>window.location.replace('http://r/')</script>", "http://r/"},
      {"<script>location.assign(\n\"http://a/\")</script>", "http://a/"},
      {"<script>location = x; y = \"http://no/\"</script>", ""},
      {"<script>location = \"http://n/\"</script>", "http://n/"},
      {"<frameset><frame src=http://f/></frameset>", "http://f/"},
      {"<p>0123456789</p><iframe src=http://i/>", "http://i/"},
      {"<p>0123456789012345678901234567890123456789</p><iframe src=http://i/>", ""},
      {"<embed src=http://e/>", "http://e/"},
      {"<object data=http://o/>", "http://o/"},
  };
  for (const Case& c : cases) EXPECT_EQ(MotdHtml_FindRedirect(c.in), c.out) << c.in;
}

TEST(MotdHtmlTest, ChecksHttpAddresses) {
  const std::string longUrl = "http://x/" + std::string(2048 - 9, 'a');
  const struct {
    std::string in;
    bool ok;
  } cases[] = {
      {"http://x", true},    {"HTTPS://X/\xD0\x96", true}, {"http:/x", false},    {"http://a b", false},
      {"http://a`b", false}, {"http://a\x7F", false},      {"http://a<b", false}, {"ftp://x", false},
      {longUrl, true},       {longUrl + "a", false},
  };
  for (const auto& c : cases) EXPECT_EQ(MotdUrl_IsHttp(c.in), c.ok) << c.in.substr(0, 40);
}

// For "../c.png" the base loses its query, fragment and last segment, leaving /a/, and ".." then
// removes a, giving /c.png. Extra ".." steps stop at the host, and dots inside a query are left
// alone. A colon before the first slash marks a scheme, so "a:b/c" is refused while "p/a:b" is a
// path. An empty result means there is nothing to open.
TEST(MotdHtmlTest, ResolvesReferences) {
  const std::string base = "http://o.org/a/b.html?q#f";
  const struct {
    std::string base;
    std::string ref;
    std::string out;
  } cases[] = {
      {base, "../c.png", "http://o.org/c.png"},
      {base, "?x", "http://o.org/a/b.html?x"},
      {base, "/d", "http://o.org/d"},
      {base, "//cdn.net/p", "http://cdn.net/p"},
      {"https://o.org/", "//cdn.net/p", "https://cdn.net/p"},
      {base, "mailto:a@b", ""},
      {base, "javascript:void(0)", ""},
      {base, "#top", ""},
      {base, "  ", ""},
      {"ftp://o.org/a/", "c.png", ""},
      {base, "HTTPS://Other/x", "HTTPS://Other/x"},
      {base, "c/./d/../e?k=a/../b", "http://o.org/a/c/e?k=a/../b"},
      {base, "x//y", "http://o.org/a/x//y"},
      {base, "../../../z", "http://o.org/z"},
      {"http://o.org", "p", "http://o.org/p"},
      {base, "a:b/c", ""},
      {base, "p/a:b", "http://o.org/a/p/a:b"},
      {base, ".", "http://o.org/a"},
      {base, "./", "http://o.org/a/"},
  };
  for (const auto& c : cases) EXPECT_EQ(MotdUrl_Resolve(c.base, c.ref), c.out) << c.base << " " << c.ref;
}

// Hostile pages must still give the same answers as the plain reading.
TEST(MotdHtmlTest, HostileRepeatsKeepTheirAnswers) {
  // The repeated piece is 40 bytes and holds no '>', so a search that scans from each of the 2000
  // openings to the tag's end would read about 80 MB in all.
  std::string page;
  for (int i = 0; i < 2000; ++i) page += "location <meta refresh url <iframe src=\"";
  page += "\n<iframe src=http://last/>";
  // One tag runs from the first "<meta" to the only '>', so little text is visible.
  EXPECT_EQ(MotdHtml_FindRedirect(page), "http://last/");
  const std::string lower = MotdText_Lower(page);
  EXPECT_EQ(MotdHtml_FindTagAttribute(page, lower, "<iframe", "src"), "http://last/");
  // Each "location" is followed by a tag and not by an assignment or a call, so there is no script
  // target.
  EXPECT_EQ(MotdHtml_FindScriptLocation(page, lower), "");
  // The first iframe has no src, so the search must go on to the second, where a stray pair of
  // quotes stands before the attribute.
  const std::string spaced = "<iframe x=\"a\"><iframe \"\" src=http://ok/>";
  EXPECT_EQ(MotdHtml_FindTagAttribute(spaced, MotdText_Lower(spaced), "<iframe", "src"), "http://ok/");
}

}  // namespace
