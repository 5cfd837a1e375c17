// HUD text with the console font, numbers with the digit sprites, colour escapes and code-page conversion.
#pragma once

#include <cstddef>

// The open UTF-8 sequence of the text being decoded.
struct Utf8Decoder {
  int value = 0;     // code point being assembled
  int expected = 0;  // continuation bytes expected, 0 when no sequence is open
  int received = 0;  // continuation bytes received so far

  // The code point when a sequence completes (or a byte below 128), else 0.
  int PutByte(unsigned char byte);
};

extern Utf8Decoder g_utf8Decoder;

// Colour the kill feed and the centre text hand to HUD text mode (1 1 1 after each use).
extern float pendingTextColor[3];

// Every text operation starts the decoder afresh with this.
void HudResetDecoder();
// The byte as a console code-page character; 0 while a UTF-8 sequence is incomplete.
int HudDecodeChar(unsigned char byte);
int UnicodeToCp1251(int codepoint);
int UnicodeToCp1252(int codepoint);

// Scale 0 (or 1) is the console font's own size.
int HudDrawText(int x, int y, int rightLimit, const char* text, int r, int g, int b, float scale);
int HudDrawTextRight(int rightX, int y, int leftLimit, const char* text, int r, int g, int b, float scale);
int HudTextWidth(const char* text, float scale);
// Whether the byte at `at` is the second of a two-byte code HudTextWidth skips (a colour code or an escape).
bool HudTextEscapeEndsAt(const char* text, size_t at);
int HudDrawCharacter(int x, int y, int character, int r, int g, int b, float scale);

// Flag bits of HudDrawNumber.
constexpr int kNumberDrawZero = 1;
constexpr int kNumberTens = 2;
constexpr int kNumberHundreds = 4;
int HudDrawNumber(int x, int y, int flags, int value, int r, int g, int b);
int HudDrawLongNumber(int x, int y, int value, int r, int g, int b);
int HudDrawNumberDigits(int x, int y, bool zeroFill, int digits, int value, int r, int g, int b);

// A textured quad over the rectangle, with the current texture and colour.
void TriFillRect(float x1, float y1, float x2, float y2);

// Both always end the destination with a zero byte when it has room for one.
size_t StrCopyBounded(char* destination, const char* source, size_t size);
size_t StrAppendBounded(char* destination, const char* source, size_t size);
