// The message-of-the-day text functions: plain searches, every one a single forward pass.
#include "extensions/motd_html.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// Tells what kind of text a message of the day is and pulls readable text, links and redirect
// addresses out of it without building a document tree. The tag and script searches find names in
// a lower-cased copy and read values from the original at the same offset, which works because
// lowering changes ASCII letters only and keeps the length. Their finders remember the last hit,
// so broken markup does not cause repeated scans. Values they find are entity-decoded and must
// pass MotdUrl_IsHttp before they are returned. MotdUrl_Resolve turns relative references into
// absolute addresses under the same check.
bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool StartsWithAt(const std::string& text, size_t pos, std::string_view prefix) {
  // The position is checked first so that the subtraction cannot wrap.
  return pos <= text.size() && text.size() - pos >= prefix.size() && text.compare(pos, prefix.size(), prefix) == 0;
}

// The first position at or after a point where a needle occurs; the points asked for
// mostly move forward, so each byte of the text is searched about once.
class NextFinder {
 public:
  // Text and needle are held by reference, so both must outlive the finder and the text must not
  // change.
  NextFinder(const std::string& text, std::string_view needle) : m_text(text), m_needle(needle) {}
  size_t From(size_t from) {
    // A hit stays right for every start between the one asked for and the hit itself. If a search
    // from 10 found 50, then 30 is answered from memory, while 51 or 5 searches again. A miss also
    // holds for later starts.
    if (!m_valid || from < m_from || (m_at != std::string::npos && m_at < from)) {
      m_at = m_text.find(m_needle.data(), from, m_needle.size());
      m_from = from;
      m_valid = true;
    } else if (m_at == std::string::npos) {
      m_from = from;
    }
    return m_at;
  }

 private:
  const std::string& m_text;
  std::string_view m_needle;
  size_t m_at = std::string::npos;
  size_t m_from = 0;
  bool m_valid = false;
};

// The same for the first byte of a set.
class NextOfFinder {
 public:
  // The set is a null-terminated string kept by pointer, so it must outlive the finder.
  NextOfFinder(const std::string& text, const char* set) : m_text(text), m_set(set) {}
  size_t From(size_t from) {
    if (!m_valid || from < m_from || (m_at != std::string::npos && m_at < from)) {
      m_at = m_text.find_first_of(m_set, from);
      m_from = from;
      m_valid = true;
    }
    return m_at;
  }

 private:
  const std::string& m_text;
  const char* m_set;
  size_t m_at = std::string::npos;
  size_t m_from = 0;
  bool m_valid = false;
};

// Quote ends looked up through finders, so a page full of values without their
// closing quote is still read in one pass.
struct QuoteFinders {
  explicit QuoteFinders(const std::string& text) : dq(text, "\""), sq(text, "'") {}
  NextFinder dq;
  NextFinder sq;
};

// Half-open range of offsets; equal ends mean an empty value.
struct Span {
  size_t begin = 0;
  size_t end = 0;
};

Span TrimSpan(const std::string& text, size_t b, size_t e) {
  while (b < e && IsSpace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && IsSpace(static_cast<unsigned char>(text[e - 1]))) --e;
  return {b, e};
}

// The position may be just behind the attribute name, on the equals sign or on the opening quote.
// The span excludes the quotes and surrounding white space. Without finders the closing quote is
// searched for directly, which suits single lookups.
Span AttributeValueSpan(const std::string& text, size_t pos, QuoteFinders* quotes) {
  size_t i = pos;
  while (i < text.size() && (IsSpace(static_cast<unsigned char>(text[i])) || text[i] == '=')) ++i;
  if (i >= text.size()) return {text.size(), text.size()};
  const char c = text[i];
  size_t end;
  if (c == '"' || c == '\'') {
    if (quotes) {
      end = (c == '"' ? quotes->dq : quotes->sq).From(i + 1);
    } else {
      end = text.find(c, i + 1);
    }
    // A value without its closing quote runs to the end of the text.
    if (end == std::string::npos) end = text.size();
    return TrimSpan(text, i + 1, end);
  }
  end = i;
  // An unquoted value ends at white space, a quote or the end of the tag. A slash does not end it,
  // since addresses contain slashes.
  while (end < text.size()) {
    const unsigned char b = static_cast<unsigned char>(text[end]);
    if (IsSpace(b) || b == '"' || b == '\'' || b == '>') break;
    ++end;
  }
  return TrimSpan(text, i, end);
}

// An entity is at most 11 bytes and gives at least one, so a longer raw value can
// never decode to an address of at most 2048 bytes.
constexpr size_t kMaxRawAddress = 2048 * 11;

// The value at a position, decoded, when it is an HTTP address.
std::string HttpValueAt(const std::string& text, size_t pos, QuoteFinders& quotes) {
  const Span s = AttributeValueSpan(text, pos, &quotes);
  // Measured before the copy, so an unclosed quote does not duplicate the rest of a large page.
  if (s.end - s.begin > kMaxRawAddress) return {};
  // Decoding comes before the check because addresses in markup often write their ampersands as
  // entities.
  std::string value = MotdHtml_DecodeEntities(text.substr(s.begin, s.end - s.begin));
  return MotdUrl_IsHttp(value) ? value : std::string();
}

struct Entity {
  const char* name;
  uint32_t code;
};

// Names stand without ampersand and semicolon and are matched with case.
constexpr std::array<Entity, 15> kEntities{{{"amp", 38},
                                            {"lt", 60},
                                            {"gt", 62},
                                            {"quot", 34},
                                            {"apos", 39},
                                            {"nbsp", 160},
                                            {"copy", 169},
                                            {"reg", 174},
                                            {"raquo", 187},
                                            {"mdash", 8212},
                                            {"ndash", 8211},
                                            {"hellip", 8230},
                                            {"bull", 8226},
                                            {"middot", 183},
                                            {"laquo", 171}}};

// Matched against lower-cased text. Short names include the character after them, so that
// "<player>" is not taken for a paragraph tag.
constexpr std::array<const char*, 34> kHtmlMarkers{
    "<!doctype", "<html", "<head",   "<body",  "<meta", "<style", "<title", "<iframe", "<br",     "<p>", "<p ", "<div",
    "<span",     "<font", "<center", "<table", "<img",  "<a ",    "<b>",    "<i>",     "<u>",     "<ul", "<ol", "<li",
    "<hr",       "<h1",   "<h2",     "<h3",    "<h4",   "<h5",    "<h6",    "<pre",    "<strong", "<em>"};

// Windows-1251 bytes 0x80 to 0xBF.
constexpr std::array<uint16_t, 64> kCp1251High{
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

// Decodes each sequence to check its length, its continuation bytes and that it is not longer than
// needed. C0 AF decodes to 0x2F, below the two-byte minimum of 0x80, and is refused.
bool IsValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len;
    uint32_t value;
    uint32_t minimum;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2, value = c & 0x1F, minimum = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3, value = c & 0x0F, minimum = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4, value = c & 0x07, minimum = 0x10000;
    } else {
      return false;
    }
    // A sequence cut short by the end of the text is invalid; this also keeps the reads below in
    // range.
    if (s.size() - i < len) return false;
    for (size_t k = 1; k < len; ++k) {
      const unsigned char f = static_cast<unsigned char>(s[i + k]);
      if ((f & 0xC0) != 0x80) return false;
      value = (value << 6) | (f & 0x3F);
    }
    if (value < minimum) return false;
    i += len;
  }
  return true;
}

// The first match of a lower-case needle at or after a point, ASCII letters compared without case.
size_t FindNoCase(const std::string& text, const std::string& needle, size_t from) {
  // The scan jumps from one "<" to the next, so only needles that begin with it can be found.
  if (needle.empty() || needle[0] != '<') return std::string::npos;
  for (size_t at = text.find('<', from); at != std::string::npos; at = text.find('<', at + 1)) {
    // Later positions have even less text left, so the search can stop here.
    if (text.size() - at < needle.size()) return std::string::npos;
    size_t k = 1;
    while (k < needle.size()) {
      char ch = text[at + k];
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
      if (ch != needle[k]) break;
      ++k;
    }
    if (k == needle.size()) return at;
  }
  return std::string::npos;
}

// Keeps nested blocks from piling up line breaks, and adds none at the very start.
void AppendNewlineUnlessFresh(std::string& out) {
  if (!out.empty() && out.back() != '\n') out.push_back('\n');
}

}  // namespace

std::string MotdText_Lower(const std::string& text) {
  std::string lower = text;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// Picks the shortest form for the value: 0x2014 becomes E2 80 94. Values above 0x10FFFF append
// nothing.
void MotdText_AppendUtf8(std::string& text, uint32_t cp) {
  if (cp < 0x80) {
    text.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    text.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    text.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    text.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    text.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    text.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp <= 0x10FFFF) {
    text.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    text.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    text.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    text.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string MotdText_Trim(const std::string& text) {
  const Span s = TrimSpan(text, 0, text.size());
  return text.substr(s.begin, s.end - s.begin);
}

// Valid UTF-8 is returned without its byte order mark. A single invalid sequence makes the whole
// text be read as Windows-1251, so the two encodings are never mixed.
std::string MotdText_ToUtf8(const std::string& raw) {
  std::string_view body(raw);
  if (StartsWith(body, "\xEF\xBB\xBF")) body.remove_prefix(3);
  if (IsValidUtf8(body)) return std::string(body);
  std::string out;
  out.reserve(body.size() * 2);
  for (const char ch : body) {
    const unsigned char b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      out.push_back(ch);
    } else if (b >= 0xC0) {
      // Bytes from 0xC0 up map in order onto the Cyrillic letters from U+0410, so 0xE0 becomes
      // U+0430.
      MotdText_AppendUtf8(out, 0x410u + (b - 0xC0u));
    } else {
      // Only 0x80 to 0xBF gets here, which keeps the index within the 64 entries.
      MotdText_AppendUtf8(out, kCp1251High[b - 0x80]);
    }
  }
  return out;
}

// The address test comes first and needs the whole trimmed text to be one address; a space or an
// angle bracket inside it rules that out. Otherwise one marker anywhere makes the text HTML.
MotdTextKind MotdHtml_Classify(const std::string& text) {
  const std::string lower = MotdText_Lower(MotdText_Trim(text));
  if ((StartsWith(lower, "http://") || StartsWith(lower, "https://")) &&
      lower.find_first_of(std::string_view(" \t\r\n<>\"")) == std::string::npos) {
    return MotdTextKind::Url;
  }
  for (const char* marker : kHtmlMarkers) {
    if (lower.find(marker) != std::string::npos) return MotdTextKind::Html;
  }
  return MotdTextKind::Plain;
}

std::string MotdHtml_DecodeEntities(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '&') {
      out.push_back(text[i++]);
      continue;
    }
    // Bounds the search for the semicolon, so a text full of lone ampersands stays linear. The
    // name can have up to 9 characters, enough for "#x10FFFF".
    const size_t limit = std::min(text.size(), i + 11);
    size_t semi = i + 1;
    while (semi < limit && text[semi] != ';') ++semi;
    if (semi < limit) {
      const std::string name = text.substr(i + 1, semi - i - 1);
      // Zero stands for an unknown name and leaves the ampersand as text.
      long value = 0;
      if (!name.empty() && name[0] == '#') {
        const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
        value = std::strtol(name.c_str() + (hex ? 2 : 1), nullptr, hex ? 16 : 10);
      } else {
        for (const Entity& e : kEntities) {
          if (name == e.name) value = e.code;
        }
      }
      if (value >= 1 && value <= 0x10FFFF) {
        // A no-break space becomes an ordinary one, so that later trimming removes it like other
        // blanks.
        if (value == 160) {
          out.push_back(' ');
        } else {
          MotdText_AppendUtf8(out, static_cast<uint32_t>(value));
        }
        i = semi + 1;
        continue;
      }
    }
    // Only the ampersand is passed over, so an entity right behind it is still read: "&&amp;"
    // becomes "&&". Decoded output is not scanned again, so "&amp;lt;" gives "&lt;".
    out.push_back('&');
    ++i;
  }
  return out;
}

// The first pass drops tags, turns block tags into line breaks and collapses white space. Entities
// are decoded next, and the last pass trims lines and thins out blank ones. An unfinished tag or
// comment ends the text there.
std::string MotdHtml_ToText(const std::string& html) {
  // Tag names are compared lower-cased one by one; a lower-cased copy of a 4 MiB page would double the memory traffic.
  std::string out;
  out.reserve(html.size() / 2);
  bool pre = false;
  size_t i = 0;
  std::string name;
  while (i < html.size()) {
    const char c = html[i];
    if (c == '<') {
      // Comments are handled before tags because they may contain ">" themselves.
      if (StartsWithAt(html, i, "<!--")) {
        const size_t end = html.find("-->", i + 4);
        if (end == std::string::npos) break;
        i = end + 3;
        continue;
      }
      const size_t gt = html.find('>', i + 1);
      if (gt == std::string::npos) break;
      std::string_view body(html.data() + i + 1, gt - i - 1);
      const bool closing = !body.empty() && body[0] == '/';
      if (closing) body.remove_prefix(1);
      // Stopping at a slash as well makes "<br/>" give "br".
      name.assign(body.substr(0, body.find_first_of(" \t\r\n/")));
      for (char& ch : name)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
      i = gt + 1;
      // The content of these elements is not page text, so reading resumes behind the closing tag.
      // Without one, the rest of the page is dropped.
      if (!closing && (name == "script" || name == "style" || name == "head" || name == "title")) {
        const size_t at = FindNoCase(html, "</" + name, i);
        if (at == std::string::npos) break;
        const size_t closeGt = html.find('>', at + name.size() + 2);
        if (closeGt == std::string::npos) break;
        i = closeGt + 1;
        continue;
      }
      if (name == "pre") pre = !closing;
      // Opening and closing forms both break the line, so "<p>a</p>" has a break on each side of
      // the letter.
      if (name == "br" || name == "p" || name == "hr" || name == "pre" ||
          (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6')) {
        out.push_back('\n');
      } else if (name == "div" || name == "tr" || name == "table" || name == "ul" || name == "ol" || name == "center") {
        AppendNewlineUnlessFresh(out);
      } else if (name == "li" && !closing) {
        // List items and table cells keep a visible separation once their tags are gone.
        out += "\n - ";
      } else if ((name == "td" || name == "th") && closing) {
        out += "  ";
      }
      continue;
    }
    ++i;
    // Preformatted text keeps its spaces and line breaks, except for carriage returns.
    if (pre) {
      if (c != '\r') out.push_back(c);
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      // A run of white space becomes one space, and none follows a space or a line break.
      if (out.empty() || (out.back() != ' ' && out.back() != '\n')) out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  // Decoding waits until the tags are gone; otherwise an escaped "&lt;b&gt;" would be stripped as
  // a tag instead of shown.
  const std::string decoded = MotdHtml_DecodeEntities(out);
  std::string rebuilt;
  rebuilt.reserve(decoded.size());
  // Blank lines before the first content are dropped and later runs shrink to one: "a", three
  // breaks and " b " become "a", an empty line and "b".
  bool content = false;
  bool blankRun = false;
  size_t start = 0;
  // The comparison includes the end so that a last line without a break is handled; the start then
  // moves past the size and ends the loop.
  while (start <= decoded.size()) {
    size_t nl = decoded.find('\n', start);
    if (nl == std::string::npos) nl = decoded.size();
    const Span line = TrimSpan(decoded, start, nl);
    if (line.end > line.begin) {
      rebuilt.append(decoded, line.begin, line.end - line.begin);
      rebuilt.push_back('\n');
      content = true;
      blankRun = false;
    } else if (content && !blankRun) {
      rebuilt.push_back('\n');
      blankRun = true;
    }
    start = nl + 1;
  }
  return MotdText_Trim(rebuilt);
}

bool MotdHtml_HasVisibleContent(const std::string& html) {
  // A page with only a picture counts as visible. The lower-cased copy is made only when no text
  // was found.
  return !MotdHtml_ToText(html).empty() || MotdText_Lower(html).find("<img") != std::string::npos;
}

std::string MotdHtml_ReadAttributeValue(const std::string& text, size_t pos) {
  const Span s = AttributeValueSpan(text, pos, nullptr);
  return text.substr(s.begin, s.end - s.begin);
}

// Tag and attribute must be lower-case, the tag with its "<", and the lower-cased text must match
// the original byte for byte in length. Returns the first value that is an HTTP address; relative
// or other values are passed over and the search goes on.
std::string MotdHtml_FindTagAttribute(const std::string& text, const std::string& lower, const std::string& tag,
                                      const std::string& attribute) {
  if (tag.empty() || attribute.empty()) return {};
  NextFinder tags(lower, tag);
  NextFinder names(lower, attribute);
  NextOfFinder ends(lower, ">");
  QuoteFinders quotes(text);
  // Whether a name occurrence gives an address does not depend on its tag, so a
  // name already tried is never tried again for an overlapping tag.
  size_t triedUpTo = 0;
  size_t from = 0;
  while (true) {
    const size_t at = tags.From(from);
    if (at == std::string::npos) return {};
    const size_t after = at + tag.size();
    from = after;
    // The tag name must end here, or "<a" would match "<abbr" and "<frame" would match
    // "<frameset".
    if (after < lower.size()) {
      const unsigned char b = static_cast<unsigned char>(lower[after]);
      if (!IsSpace(b) && b != '>' && b != '/') continue;
    }
    size_t end = ends.From(at);
    if (end == std::string::npos) end = lower.size();
    // In "<a <a href=x>" both tags end at the same bracket, so the second starts where the first
    // left off and does not read the attribute again.
    size_t q = std::max(after, triedUpTo);
    while (true) {
      const size_t n = names.From(q);
      if (n == std::string::npos || n >= end) break;
      q = n + 1;
      // White space must come before the name, so "data-src" does not count as "src".
      if (n == 0 || !IsSpace(static_cast<unsigned char>(lower[n - 1]))) continue;
      size_t k = n + attribute.size();
      while (k < lower.size() && IsSpace(static_cast<unsigned char>(lower[k]))) ++k;
      if (k >= lower.size() || lower[k] != '=') continue;
      std::string value = HttpValueAt(text, k, quotes);
      if (!value.empty()) return value;
    }
    triedUpTo = std::max(triedUpTo, end);
  }
}

std::string MotdHtml_FindLinkTarget(const std::string& html) {
  // Frames are preferred to links and links to pictures, wherever they stand in the page.
  const std::string lower = MotdText_Lower(html);
  std::string found = MotdHtml_FindTagAttribute(html, lower, "<iframe", "src");
  if (found.empty()) found = MotdHtml_FindTagAttribute(html, lower, "<a", "href");
  if (found.empty()) found = MotdHtml_FindTagAttribute(html, lower, "<img", "src");
  return found;
}

// Looks for the word anywhere in the text, not just inside script elements, followed by an
// assignment or a call to replace or assign. The quoted string behind it is the candidate address.
std::string MotdHtml_FindScriptLocation(const std::string& text, const std::string& lower) {
  static constexpr std::string_view kLocation = "location";
  NextFinder matches(lower, kLocation);
  NextOfFinder quoteAt(lower, "\"'");
  NextOfFinder statementEnd(lower, ";\n");
  QuoteFinders quotes(text);
  size_t from = 0;
  while (true) {
    const size_t at = matches.From(from);
    if (at == std::string::npos) return {};
    from = at + kLocation.size();
    size_t p = from;
    if (StartsWithAt(lower, p, ".href")) p += 5;
    bool call = false;
    if (StartsWithAt(lower, p, ".replace(")) {
      call = true;
      p += 9;
    } else if (StartsWithAt(lower, p, ".assign(")) {
      call = true;
      p += 8;
    } else {
      while (p < lower.size() && IsSpace(static_cast<unsigned char>(lower[p]))) ++p;
      if (p >= lower.size() || lower[p] != '=') continue;
      // A double equals sign is a comparison, not a navigation.
      if (p + 1 < lower.size() && lower[p + 1] == '=') continue;
      ++p;
    }
    const size_t quote = quoteAt.From(p);
    if (quote == std::string::npos) continue;
    const size_t end = statementEnd.From(p);
    // The string assigned must start in the same statement: in location = next; x = "y" the quote
    // belongs to something else. Calls skip this test.
    if (!call && end != std::string::npos && end < quote) continue;
    std::string value = HttpValueAt(text, quote, quotes);
    if (!value.empty()) return value;
  }
}

// Tries the refresh tag, then script navigation, then frames. Embedded content is considered last
// and only when the page has little text.
std::string MotdHtml_FindRedirect(const std::string& html) {
  const std::string lower = MotdText_Lower(html);
  {
    NextFinder metas(lower, "<meta");
    NextFinder refresh(lower, "refresh");
    NextFinder url(lower, "url");
    NextOfFinder ends(lower, ">");
    QuoteFinders quotes(html);
    // The answer depends only on where the first "url" of the tag is.
    size_t failedUrl = std::string::npos;
    size_t from = 0;
    while (true) {
      const size_t at = metas.From(from);
      if (at == std::string::npos) break;
      from = at + 5;
      size_t end = ends.From(at);
      if (end == std::string::npos) end = lower.size();
      const size_t r = refresh.From(at);
      const size_t u = url.From(at);
      // Both words must lie wholly inside the tag, in either order. The value is read from behind
      // "url" and, in content="5; url=x", ends at the closing quote.
      if (r == std::string::npos || r + 7 > end || u == std::string::npos || u + 3 > end) continue;
      // Overlapping tags can share one "url"; a value that already failed is not decoded again.
      if (u == failedUrl) continue;
      std::string value = HttpValueAt(html, u + 3, quotes);
      if (!value.empty()) return value;
      failedUrl = u;
    }
  }
  std::string found = MotdHtml_FindScriptLocation(html, lower);
  if (found.empty()) found = MotdHtml_FindTagAttribute(html, lower, "<frame", "src");
  // With 32 bytes of text or more the page is shown for itself, and a frame in it is not taken as
  // a redirect.
  if (found.empty() && MotdHtml_ToText(html).size() < 32) {
    found = MotdHtml_FindTagAttribute(html, lower, "<iframe", "src");
    if (found.empty()) found = MotdHtml_FindTagAttribute(html, lower, "<embed", "src");
    if (found.empty()) found = MotdHtml_FindTagAttribute(html, lower, "<object", "data");
  }
  return found;
}

bool MotdUrl_IsHttp(const std::string& text) {
  if (text.size() > 2048) return false;
  // Eight bytes cover the longer scheme, so the rest need not be lowered.
  const std::string lower = MotdText_Lower(text.substr(0, 8));
  if (!StartsWith(lower, "http://") && !StartsWith(lower, "https://")) return false;
  for (const char ch : text) {
    const unsigned char b = static_cast<unsigned char>(ch);
    // Refuses control characters, spaces, quotes, angle brackets and backticks. Bytes above 0x7F
    // are accepted.
    if (b <= 0x20 || b == '"' || b == '<' || b == '>' || b == 0x60 || b == 0x7F) return false;
  }
  return true;
}

// Returns an absolute HTTP address or an empty string. References that are empty or only a
// fragment give an empty string, since they name no other document.
std::string MotdUrl_Resolve(const std::string& base, const std::string& reference) {
  const std::string ref = MotdText_Trim(reference);
  if (ref.empty() || ref[0] == '#') return {};
  const std::string lowerRef = MotdText_Lower(ref.substr(0, 8));
  if (StartsWith(lowerRef, "http://") || StartsWith(lowerRef, "https://")) {
    return MotdUrl_IsHttp(ref) ? ref : std::string();
  }
  const size_t colon = ref.find(':');
  // A colon before any slash, question mark or hash marks a scheme, so "mailto:x" is refused while
  // "a/b:c" is a path.
  if (colon != std::string::npos) {
    const size_t stop = ref.find_first_of("/?#");
    if (stop == std::string::npos || colon < stop) return {};
  }
  if (StartsWith(ref, "//")) {
    // A reference with a host but no scheme takes plain HTTP only from a plain HTTP base; any
    // other base, even an empty one, gives HTTPS.
    const std::string joined = (StartsWith(MotdText_Lower(base.substr(0, 8)), "http://") ? "http:" : "https:") + ref;
    return MotdUrl_IsHttp(joined) ? joined : std::string();
  }
  if (!MotdUrl_IsHttp(base)) return {};
  const size_t slashes = base.find("//");
  const size_t originEnd = slashes == std::string::npos ? std::string::npos : base.find('/', slashes + 2);
  const std::string origin = originEnd == std::string::npos ? base : base.substr(0, originEnd);
  std::string path = originEnd == std::string::npos ? std::string() : base.substr(originEnd);
  // A base without a path counts as the root, so the cuts below have a slash to work with.
  if (path.empty()) path.push_back('/');
  path = path.substr(0, path.find_first_of("?#"));
  std::string rest;
  if (ref[0] == '/') {
    rest = ref;
  } else if (ref[0] == '?') {
    // A query alone keeps the whole base path, while a relative name replaces what follows the
    // last slash: "c" against "/a/b" gives "/a/c".
    rest = path + ref;
  } else {
    rest = path.substr(0, path.rfind('/') + 1) + ref;
  }
  // The query and fragment are set aside so that dots and slashes in them are not resolved as path
  // segments.
  const size_t tailAt = rest.find_first_of("?#");
  const std::string tail = tailAt == std::string::npos ? std::string() : rest.substr(tailAt);
  std::string_view segmentsText(rest.data(), tailAt == std::string::npos ? rest.size() : tailAt);
  if (!segmentsText.empty() && segmentsText[0] == '/') segmentsText.remove_prefix(1);
  // The segments are views into the joined path, which must stay unchanged until the result is
  // built.
  std::vector<std::string_view> kept;
  size_t s = 0;
  while (true) {
    const size_t slash = segmentsText.find('/', s);
    const std::string_view seg =
        segmentsText.substr(s, slash == std::string_view::npos ? std::string_view::npos : slash - s);
    // Going up from the root is ignored. "/a/b/../c" keeps "a" and "c"; a trailing slash leaves an
    // empty last segment, which puts the slash back when joined.
    if (seg == "..") {
      if (!kept.empty()) kept.pop_back();
    } else if (seg != ".") {
      kept.push_back(seg);
    }
    if (slash == std::string_view::npos) break;
    s = slash + 1;
  }
  std::string result = origin + "/";
  for (size_t k = 0; k < kept.size(); ++k) {
    if (k) result.push_back('/');
    result.append(kept[k]);
  }
  result += tail;
  // Checked again because joining can exceed the length limit or bring in refused characters from
  // the reference.
  return MotdUrl_IsHttp(result) ? result : std::string();
}
