// HUD text with the console font, numbers with the digit sprites, colour escapes and code-page conversion.
#include "hud/hud_text.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "core/bridge.h"
#include "extensions/text_ext.h"
#include "hud/hud.h"

// Turns byte strings into characters on screen and numbers into rows of digit sprites. Text runs
// through one shared decoder a byte at a time, so bytes must reach it in order and once each. A
// byte is drawn by the glyph layer, the mobile drawer or the engine, while layout widths come from
// the glyph layer. The left-aligned walk draws as it goes; the right-aligned one first records its
// characters and then places them from last to first. The number functions share the digit sprites
// and the digit width in g_hud.
Utf8Decoder g_utf8Decoder;

namespace {

struct Rgb {
  int r, g, b;
};

const Rgb kColorCodes[8] = {{100, 100, 100}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                            {0, 0, 255},     {0, 255, 255}, {255, 0, 255}, {240, 180, 24}};

// Unicode of the Windows-1251 bytes 0x80..0xBF; 0 where the code page has none.
const uint16_t kCp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0,      0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// p[1] is read only once p[0] is a caret, so at worst it is the terminating zero, which is no
// digit.
bool IsColorCode(const char* p) { return p[0] == '^' && IsDigit(p[1]); }
bool Colored() { return g_hud.m_pCvarColored && g_hud.m_pCvarColored->value != 0.0f; }

// The colour of an escape letter, false for a letter that is none.
bool EscapeColor(char letter, Rgb* color) {
  switch (letter) {
    case 'd': *color = {128, 128, 128}; return true;
    case 'r': *color = {255, 16, 16}; return true;
    case 'w': *color = {255, 255, 255}; return true;
    case 'y': *color = {255, 160, 0}; return true;
    default: return false;
  }
}

int ScaledAdvance(int advance) {
  // A zero scale from a video size the engine never gave must not divide.
  float scale = g_hud.m_hudScale;
  // An advance of 30 at a HUD scale of 1.5 becomes 20.
  return scale > 0.0f ? static_cast<int>(static_cast<float>(advance) / scale) : advance;
}

// One byte through the glyph layer, the mobile scaled drawer or the engine; the drawer's advance.
int DrawByte(int x, int y, unsigned char byte, const Rgb& c, float scale) {
  int advance = 0;
  // The glyph layer has first claim on the character; the other two drawers are reached only when
  // it returns false.
  if (Glyphs_DrawHudChar(x, y, byte, c.r, c.g, c.b, scale, &advance)) return advance;
  if (scale != 0.0f && MobileHeld() && g_bridge.mobile.drawScaledCharacter)
    return ScaledAdvance(g_bridge.mobile.drawScaledCharacter(x, y, byte, c.r, c.g, c.b, scale));
  return Engine().drawCharacter(x, y, byte, c.r, c.g, c.b);
}

// Step of the left-aligned walk: false once the right limit stops the text.
bool DrawPlain(int* x, int y, int rightLimit, unsigned char byte, const Rgb& c, float scale) {
  // Decoding comes before drawing because HudDecodeChar also hands the code point to the glyph
  // layer, while DrawByte gets just the raw byte.
  int ch = HudDecodeChar(byte);
  // A right limit of 0 or less means no limit, and a character that ends exactly on the limit is
  // still drawn.
  if (rightLimit > 0 && *x + Glyphs_CharAdvance(ch, scale) > rightLimit) return false;
  int advance = DrawByte(*x, y, byte, c, scale);
  // At a real scale the step is the same width the limit test used, whatever the drawer returned,
  // so drawn text keeps to the measured layout.
  if (scale != 0.0f && scale != 1.0f) advance = Glyphs_CharAdvance(ch, scale);
  *x += advance;
  return true;
}

int WidthOfM() { return Glyphs_HudCharWidth('M', g_hud.m_screenInfo.charWidths[static_cast<unsigned char>('M')]); }

// One drawn character of the right-aligned layout.
struct RightRecord {
  int first, last;  // byte indices in the text
  int character;    // in the console code page
  int width;        // advance
  Rgb color;
};

// Records of one right-aligned call: inline for ordinary texts, on the heap beyond.
class RightRecords {
 public:
  static constexpr int kInline = 256;
  bool Append(const RightRecord& record) {
    // False means the heap could not grow; the records already appended stay valid.
    if (count_ == capacity_ && !Grow()) return false;
    data_[count_++] = record;
    return true;
  }
  int Count() const { return count_; }
  const RightRecord& operator[](int i) const { return data_[i]; }

 private:
  bool Grow() {
    int capacity = capacity_ * 2;
    std::unique_ptr<RightRecord[]> bigger(new (std::nothrow) RightRecord[capacity]);
    if (!bigger) return false;
    // The copy must precede the move into heap_, because data_ may point at the old heap block
    // that the move frees. Capacity doubles, from 256 to 512 at the first growth.
    std::memcpy(bigger.get(), data_, sizeof(RightRecord) * static_cast<size_t>(count_));
    heap_ = std::move(bigger);
    data_ = heap_.get();
    capacity_ = capacity;
    return true;
  }

  RightRecord inline_[kInline];
  // Points into the object itself until the first growth, so an instance has to stay where it was
  // built.
  RightRecord* data_ = inline_;
  std::unique_ptr<RightRecord[]> heap_;
  int count_ = 0;
  int capacity_ = kInline;
};

}  // namespace

// Bytes 0xD0 0x96 show the steps: the first sets expected to 1 and value to 16 and returns 0, the
// second gives 16 * 64 + 22 = 1046, which is U+0416.
int Utf8Decoder::PutByte(unsigned char byte) {
  if (expected == 0) {
    value = 0;
    if (byte < 128) return byte;
    received = 0;
    if (byte >= 240 && byte <= 247) {
      expected = 3;
      value = byte & 7;
    } else if (byte >= 224 && byte <= 239) {
      expected = 2;
      value = byte & 15;
    } else if (byte >= 192 && byte <= 223) {
      expected = 1;
      value = byte & 31;
    }
    // A continuation byte with no open sequence, or a byte above 247, also ends here; expected
    // stays 0, so it is dropped without a trace.
    return 0;
  }
  if (byte >= 192) {
    expected = 0;
    return 0;
  }
  value = value * 64 + (byte & 63);
  if (++received < expected) return 0;
  expected = 0;
  return value;
}

void HudResetDecoder() { g_utf8Decoder.PutByte(0); }

int UnicodeToCp1251(int cp) {
  if (cp >= 0 && cp <= 127) return cp;
  // This range is contiguous in both sets: 0x410 is 1040, and 1040 - 848 = 192, or 0xC0.
  if (cp >= 0x410 && cp <= 0x44F) return cp - 848;
  for (int i = 0; i < 64; ++i) {
    // The table position gives the byte: 0x20AC sits at index 8 and becomes 0x88.
    if (kCp1251High[i] != 0 && kCp1251High[i] == cp) return 0x80 + i;
  }
  return '?';
}

int UnicodeToCp1252(int cp) { return cp >= 0 && cp < 255 ? cp : '?'; }

int HudDecodeChar(unsigned char byte) {
  // Outside UTF-8 mode the byte already is the character, and the decoder is left alone.
  if (!g_hud.m_utf8Input) return byte;
  int cp = g_utf8Decoder.PutByte(byte);
  Glyphs_SetPendingCodepoint(cp);
  if (cp == 0) return 0;
  if (g_hud.m_codePage == 1251) return UnicodeToCp1251(cp);
  if (g_hud.m_codePage == 1252) return UnicodeToCp1252(cp);
  return '?';
}

// Draws one line, up to a newline, the terminating zero or the right limit, and returns the x
// after the last character drawn. Colour codes change the colour for the rest of the line.
int HudDrawText(int x, int y, int rightLimit, const char* text, int r, int g, int b, float scale) {
  if (!text) return x;
  HudResetDecoder();
  Rgb color{r, g, b};
  const char* p = text;
  while (*p && *p != '\n') {
    if (*p == '\\') {
      char next = p[1];
      if (EscapeColor(next, &color)) {
        p += 2;
        continue;
      }
      if (next == 'R') {
        // Jumps to ten widths of M before the right limit: with a limit of 640 and an M of 10 the
        // text goes on at 540.
        x = rightLimit - 10 * WidthOfM();
        p += 2;
        if (!*p) break;
        if (!DrawPlain(&x, y, rightLimit, static_cast<unsigned char>(*p), color, scale)) break;
        ++p;
        continue;
      }
      if (next != '\0' && next != '\n') ++p;  // the backslash is dropped, the letter drawn
    } else if (IsColorCode(p)) {
      // With coloured text off the code is still consumed, so its two characters never show up in
      // the line.
      if (Colored()) {
        // The mask takes the digit's low three bits, so '3' picks entry 3 while '8' and '9' wrap
        // round to entries 0 and 1.
        const Rgb& c = kColorCodes[p[1] & 7];
        color = c;
      }
      p += 2;
      continue;
    }
    if (!DrawPlain(&x, y, rightLimit, static_cast<unsigned char>(*p), color, scale)) break;
    ++p;
  }
  return x;
}

// Works in two passes, since the start of the text is known only after the widths have been summed
// from its end.
int HudDrawTextRight(int rightX, int y, int leftLimit, const char* text, int r, int g, int b, float scale) {
  if (!text) return rightX;
  bool utf8 = g_hud.m_utf8Input;
  if (utf8) HudResetDecoder();
  Rgb color{r, g, b};
  RightRecords records;
  const char* rest = nullptr;  // the text after "\R"
  const unsigned char* t = reinterpret_cast<const unsigned char*>(text);
  int i = 0;
  while (t[i]) {
    if (t[i] == '\\') {
      char next = static_cast<char>(t[i + 1]);
      if (EscapeColor(next, &color)) {
        i += 2;
        continue;
      }
      if (next == 'R') {
        rest = text + i + 2;
        break;
      }
      if (next != '\0' && next != '\n') {
        i += 2;
        continue;
      }
    } else if (IsColorCode(text + i)) {
      if (Colored()) color = kColorCodes[t[i + 1] & 7];
      i += 2;
      continue;
    }
    // In UTF-8 mode a character and its trailing bytes become one record with one width, so 0xD0
    // 0x96 spans two bytes from first to last.
    int first = i;
    int last = i;
    if (utf8) {
      while (t[last + 1] >= 0x80 && t[last + 1] <= 0xBF) ++last;
    }
    int ch = 0;
    for (int k = first; k <= last; ++k) ch = HudDecodeChar(t[k]);
    i = last + 1;
    if (ch == 0) continue;
    // When memory runs out, the characters recorded so far are still placed.
    if (!records.Append(RightRecord{first, last, ch, Glyphs_CharAdvance(ch, scale), color})) break;
  }

  int x = rightX;
  int placed = rightX;
  // With rightX 100 and widths 8 and 6, the last character goes to 94 and the first to 86. The
  // walk stops at the first character that would start left of the limit, so an overlong text
  // loses its beginning.
  for (int n = records.Count() - 1; n >= 0; --n) {
    const RightRecord& record = records[n];
    x -= record.width;
    if (x < leftLimit) break;
    int at = x;
    for (int k = record.first; k <= record.last; ++k) at += DrawByte(at, y, t[k], record.color, scale);
    placed = x;
  }
  // The text after the jump starts at the left limit in the colour reached so far, and the result
  // is then where that text ends, not the left edge of the right-aligned part.
  if (rest) return HudDrawText(leftLimit, y, rightX, rest, color.r, color.g, color.b, scale);
  return placed;
}

namespace {
// A backslash escape that takes no width: a colour letter or the right-edge jump.
bool IsWidthlessEscape(const char* p) {
  return p[0] == '\\' && (p[1] == 'R' || p[1] == 'd' || p[1] == 'r' || p[1] == 'w' || p[1] == 'y');
}
}  // namespace

bool HudTextEscapeEndsAt(const char* text, size_t at) {
  // In "a^1b" position 2 holds the '1' and gives true. The test on `at` guards the look back by
  // one, and the caller must keep `at` within the text, terminator included.
  return at > 0 && text[at] != '\0' && (IsWidthlessEscape(text + at - 1) || IsColorCode(text + at - 1));
}

// Measures the first line only and skips the same colour codes and escapes whether or not coloured
// text is on.
int HudTextWidth(const char* text, float scale) {
  if (!text) return 0;
  HudResetDecoder();
  int width = 0;
  for (const char* p = text; *p && *p != '\n';) {
    if (IsWidthlessEscape(p)) {
      p += 2;
      continue;
    }
    if (IsColorCode(p)) {
      p += 2;
      continue;
    }
    width += Glyphs_CharAdvance(HudDecodeChar(static_cast<unsigned char>(*p)), scale);
    ++p;
  }
  return width;
}

// The character is taken as already converted, so the decoder is not involved.
int HudDrawCharacter(int x, int y, int character, int r, int g, int b, float scale) {
  int advance = 0;
  if (Glyphs_DrawHudChar(x, y, character, r, g, b, scale, &advance)) return advance;
  if (scale == 0.0f || !MobileHeld() || !g_bridge.mobile.drawScaledCharacter)
    return Engine().drawCharacter(x, y, character, r, g, b);
  return ScaledAdvance(g_bridge.mobile.drawScaledCharacter(x, y, character, r, g, b, scale));
}

namespace {

void DrawDigit(int digit, int x, int y, int r, int g, int b) {
  // Relies on the ten digit sprites following one another in the table from m_numberSprite on.
  int index = g_hud.m_numberSprite + digit;
  EngineFuncTable& e = Engine();
  e.setSprite(GetSpriteHandle(index), r, g, b);
  HudSpriteRect rect = GetSpriteBounds(index);
  e.drawSpriteAdditive(0, x, y, &rect);
}

}  // namespace

int HudDrawNumber(int x, int y, int flags, int value, int r, int g, int b) {
  int w = g_hud.m_numberWidth;
  // A server value of 1000 or more would pick sprites past the ten digits.
  if (value > 999) value = 999;
  // Leading places are left blank but keep their width when flagged: 7 with kNumberHundreds is
  // drawn at x + 2w and returns x + 3w, while 42 without flags starts at x. An inner zero, as in
  // 205, is drawn.
  if (value > 0) {
    if (value >= 100) {
      DrawDigit(value / 100, x, y, r, g, b);
      x += w;
    } else if (flags & kNumberHundreds) {
      x += w;
    }
    if (value >= 10) {
      DrawDigit(value % 100 / 10, x, y, r, g, b);
      x += w;
    } else if (flags & (kNumberTens | kNumberHundreds)) {
      x += w;
    }
    DrawDigit(value % 10, x, y, r, g, b);
    return x + w;
  }
  // Zero and negative values both arrive here; without the flag nothing is drawn and x comes back
  // unchanged.
  if (!(flags & kNumberDrawZero)) return x;
  if (flags & kNumberHundreds) x += w;
  if (flags & (kNumberTens | kNumberHundreds)) x += w;
  DrawDigit(0, x, y, r, g, b);
  return x + w;
}

int HudDrawLongNumber(int x, int y, int value, int r, int g, int b) {
  int w = g_hud.m_numberWidth;
  if (value < 0) value = 0;
  int digits = 1;
  // The digits are counted first because drawing runs from the last one leftwards: 1250 has four,
  // so its 0 goes to x + 3w.
  for (int v = value / 10; v > 0; v /= 10) ++digits;
  int at = x + (digits - 1) * w;
  do {
    DrawDigit(value % 10, at, y, r, g, b);
    at -= w;
    value /= 10;
  } while (value > 0);
  return x + digits * w;
}

// The value is right-aligned in a field of the given digits: 42 in five places fills the last two,
// or reads 00042 with zeroFill. A longer value is not cut but runs out to the left of x, and the
// result stays at the end of the field.
int HudDrawNumberDigits(int x, int y, bool zeroFill, int digits, int value, int r, int g, int b) {
  int w = g_hud.m_numberWidth;
  if (value < 0) value = 0;
  int at = x + (digits - 1) * w;
  int drawn = 0;
  do {
    DrawDigit(value % 10, at, y, r, g, b);
    at -= w;
    value /= 10;
    ++drawn;
  } while (value > 0 || (zeroFill && drawn < digits));
  return x + digits * w;
}

void TriFillRect(float x1, float y1, float x2, float y2) {
  TriangleApi* tri = Engine().triangleApi;
  if (!tri) return;
  constexpr int kQuads = 2;
  tri->beginPrimitive(kQuads);
  tri->setTexCoord(0.0f, 0.0f);
  tri->vertexFromFloats(x1, y1, 0.0f);
  tri->setTexCoord(0.0f, 1.0f);
  tri->vertexFromFloats(x1, y2, 0.0f);
  tri->setTexCoord(1.0f, 1.0f);
  tri->vertexFromFloats(x2, y2, 0.0f);
  tri->setTexCoord(1.0f, 0.0f);
  tri->vertexFromFloats(x2, y1, 0.0f);
  tri->endPrimitive();
}

// The result is the full source length, so a result of size or more means the text was cut:
// "hello" into 4 bytes stores "hel" and returns 5. A null source copies as an empty text.
size_t StrCopyBounded(char* destination, const char* source, size_t size) {
  size_t length = source ? std::strlen(source) : 0;
  if (size == 0 || !destination) return length;
  size_t n = length < size - 1 ? length : size - 1;
  if (n) std::memcpy(destination, source, n);
  destination[n] = '\0';
  return length;
}

size_t StrAppendBounded(char* destination, const char* source, size_t size) {
  size_t sourceLength = source ? std::strlen(source) : 0;
  size_t length = destination ? strnlen(destination, size) : size;
  // No terminating zero within size, or a null destination, means there is nowhere to append;
  // nothing is written and the result is at least size, as for any cut text.
  if (length >= size) return size + sourceLength;
  size_t room = size - length - 1;
  // With "ab" in 5 bytes the room is 2, so appending "cdef" stores "abcd" and returns 6.
  size_t n = sourceLength < room ? sourceLength : room;
  if (n) std::memcpy(destination + length, source, n);
  destination[length + n] = '\0';
  return length + sourceLength;
}
