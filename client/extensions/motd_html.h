// Stateless byte-string functions that normalise, classify and take apart a message-of-the-day text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Works on strings passed in and handed back, with no state between calls, so the functions may be
// used in any order. A text is sorted into one of three kinds, and the finders pull link, redirect
// and attribute values out of its markup.
enum class MotdTextKind { Plain = 0, Html = 1, Url = 2 };

// Appends to the end of text in place; the other functions hand back a new value.
void MotdText_AppendUtf8(std::string& text, uint32_t codePoint);
std::string MotdText_Trim(const std::string& text);
std::string MotdText_ToUtf8(const std::string& raw);
MotdTextKind MotdHtml_Classify(const std::string& text);
std::string MotdHtml_DecodeEntities(const std::string& text);
std::string MotdHtml_ToText(const std::string& html);
bool MotdHtml_HasVisibleContent(const std::string& html);
std::string MotdHtml_ReadAttributeValue(const std::string& text, size_t pos);
std::string MotdHtml_FindTagAttribute(const std::string& text, const std::string& lower, const std::string& tag,
                                      const std::string& attribute);
std::string MotdHtml_FindLinkTarget(const std::string& html);
std::string MotdHtml_FindScriptLocation(const std::string& text, const std::string& lower);
std::string MotdHtml_FindRedirect(const std::string& html);
bool MotdUrl_IsHttp(const std::string& text);
// The picture loader takes an empty result as unresolved and then tries another base.
std::string MotdUrl_Resolve(const std::string& base, const std::string& reference);

// ASCII letters only, byte by byte, same length.
std::string MotdText_Lower(const std::string& text);
