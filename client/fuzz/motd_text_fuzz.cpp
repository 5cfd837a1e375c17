// Fuzz entry: the message-of-the-day text functions, with the searches checked against a plain reading of their rules.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "extensions/motd_html.h"

namespace {

// Compares characters directly, so bytes above 0x7F, negative where char is signed, need no cast
// as they would with isspace.
bool Space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The rules read plainly: every search rescans from its match, as slow as that is.
std::string PlainValue(const std::string& text, size_t pos) {
  // Entities are decoded before the scheme is tested, so an address written with them still
  // counts. An empty result tells the callers to keep searching.
  std::string value = MotdHtml_DecodeEntities(MotdHtml_ReadAttributeValue(text, pos));
  return MotdUrl_IsHttp(value) ? value : std::string();
}

// Offsets found in lower are used to read text, so the two must match byte for byte in length. Tag
// and name must be given in lower case.
std::string PlainTagAttribute(const std::string& text, const std::string& lower, const std::string& tag,
                              const std::string& name) {
  size_t from = 0;
  while (true) {
    const size_t at = lower.find(tag, from);
    if (at == std::string::npos) return {};
    from = at + tag.size();
    // The tag name has to end here, or "<a" would match "<abbr" and "<frame" would match
    // "<frameset".
    if (from < lower.size() && !Space(lower[from]) && lower[from] != '>' && lower[from] != '/') continue;
    size_t end = lower.find('>', at);
    if (end == std::string::npos) end = lower.size();
    size_t q = from;
    while (true) {
      const size_t n = lower.find(name, q);
      if (n == std::string::npos || n >= end) break;
      q = n + 1;
      // Whitespace must come before the name, so the "src" inside "data-src" is passed over.
      if (n == 0 || !Space(lower[n - 1])) continue;
      size_t k = n + name.size();
      while (k < lower.size() && Space(lower[k])) ++k;
      if (k >= lower.size() || lower[k] != '=') continue;
      // A value that is not an http address does not end the search: later attributes of this tag,
      // then later tags, are still tried.
      std::string value = PlainValue(text, k);
      if (!value.empty()) return value;
    }
  }
}

std::string PlainScriptLocation(const std::string& text, const std::string& lower) {
  size_t from = 0;
  while (true) {
    const size_t at = lower.find("location", from);
    if (at == std::string::npos) return {};
    // The next search resumes right after the word, not after its value, so a "location" inside a
    // rejected value is still seen.
    from = at + 8;
    size_t p = from;
    if (lower.compare(p, 5, ".href") == 0) p += 5;
    bool call = false;
    if (lower.compare(p, 9, ".replace(") == 0) {
      call = true;
      p += 9;
    } else if (lower.compare(p, 8, ".assign(") == 0) {
      call = true;
      p += 8;
    } else {
      while (p < lower.size() && Space(lower[p])) ++p;
      // A doubled equals sign is a comparison, not an assignment, and is skipped.
      if (p >= lower.size() || lower[p] != '=' || (p + 1 < lower.size() && lower[p + 1] == '=')) continue;
      ++p;
    }
    const size_t quote = lower.find_first_of("\"'", p);
    if (quote == std::string::npos) continue;
    const size_t end = lower.find_first_of(";\n", p);
    if (!call && end != std::string::npos && end < quote) continue;
    std::string value = PlainValue(text, quote);
    if (!value.empty()) return value;
  }
}

// The order is part of the rule: meta refresh, script, frame, and then embedded elements only when
// the page has under 32 bytes of text of its own.
std::string PlainRedirect(const std::string& html) {
  const std::string lower = MotdText_Lower(html);
  size_t from = 0;
  while (true) {
    const size_t at = lower.find("<meta", from);
    if (at == std::string::npos) break;
    from = at + 5;
    size_t end = lower.find('>', at);
    if (end == std::string::npos) end = lower.size();
    const std::string tagText = lower.substr(at, end - at);
    const size_t url = tagText.find("url");
    if (tagText.find("refresh") == std::string::npos || url == std::string::npos) continue;
    // Turns the offset within the tag into one within the page, just past "url". The value is read
    // from html because lower has lost the case of the address.
    std::string value = PlainValue(html, at + url + 3);
    if (!value.empty()) return value;
  }
  std::string found = PlainScriptLocation(html, lower);
  if (found.empty()) found = PlainTagAttribute(html, lower, "<frame", "src");
  if (found.empty() && MotdHtml_ToText(html).size() < 32) {
    found = PlainTagAttribute(html, lower, "<iframe", "src");
    if (found.empty()) found = PlainTagAttribute(html, lower, "<embed", "src");
    if (found.empty()) found = PlainTagAttribute(html, lower, "<object", "data");
  }
  return found;
}

// Calls abort itself, so the checks stay active in builds that define NDEBUG.
void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string raw(reinterpret_cast<const char*>(data), size);
  const std::string text = MotdText_ToUtf8(raw);
  const std::string lower = MotdText_Lower(text);
  const MotdTextKind kind = MotdHtml_Classify(text);
  Check(kind == MotdTextKind::Plain || kind == MotdTextKind::Html || kind == MotdTextKind::Url);
  // The answer is not compared with anything; the call only has to survive the input.
  MotdHtml_HasVisibleContent(text);
  const std::string redirect = MotdHtml_FindRedirect(text);
  const std::string link = MotdHtml_FindLinkTarget(text);
  Check(redirect.empty() || MotdUrl_IsHttp(redirect));
  Check(link.empty() || MotdUrl_IsHttp(link));
  const size_t cut = text.find('\n');
  // The first line serves as the base and the rest as the reference, so one input varies both.
  // Without a newline the whole text is resolved against a fixed base.
  const std::string base = cut == std::string::npos ? "http://x.org/a/b?c" : text.substr(0, cut);
  const std::string resolved = MotdUrl_Resolve(base, cut == std::string::npos ? text : text.substr(cut + 1));
  Check(resolved.empty() || MotdUrl_IsHttp(resolved));
  // The plain searches rescan from each match and can grow quadratically, so longer inputs get
  // only the checks above.
  if (size <= 4096) {
    Check(redirect == PlainRedirect(text));
    Check(MotdHtml_FindScriptLocation(text, lower) == PlainScriptLocation(text, lower));
    for (const char* tag : {"<iframe", "<a", "<img", "<frame"})
      for (const char* name : {"src", "href"})
        Check(MotdHtml_FindTagAttribute(text, lower, tag, name) == PlainTagAttribute(text, lower, tag, name));
  }
  return 0;
}
