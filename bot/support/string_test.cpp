// Tests of String, StringRef and the Strings helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "support/counting_allocator_test.h"
#include "support/string.h"

namespace tstd {
namespace {

using testing_support::CountingAllocator;

// Checks the string's storage rules as well as its results: which form a text takes, when a block
// is kept or grown, and what happens at the edges of the operations. The raw object is copied here
// to read its last byte, since the storage is private, and str turns strings and views into
// std::string for comparison by length. Expected capacities follow from the growth code, so
// changing the 22-byte limit, the 16-byte minimum or the doubling means changing these tests too.
// Fatal cases run as death tests that match the message.
unsigned char form_byte(const String& s) {
  unsigned char bytes[24];
  std::memcpy(bytes, &s, sizeof bytes);
  return bytes[23];
}

std::string str(StringRef r) { return std::string(r.data, r.length); }
std::string str(const String& s) { return std::string(s.data(), s.length()); }

TEST(StringLayout, InlineFormCarriesTheLengthInTheLastByte) {
  static_assert(sizeof(String) == 24);
  String empty;
  EXPECT_EQ(form_byte(empty), 0x80);
  EXPECT_EQ(empty.c_str()[0], '\0');
  String s("abc");
  EXPECT_EQ(form_byte(s), 0x83);
  EXPECT_STREQ(s.c_str(), "abc");
  // Thirty bytes take a block of 31, so the capacity's top byte, and with it the form bit, is 0.
  String heap(std::string(30, 'x').c_str());
  EXPECT_EQ(form_byte(heap) & 0x80, 0);
}

TEST(StringConstruction, TwentyTwoBytesStayInlineTwentyThreeGoToAHeapBlockOf24) {
  std::string t22(22, 'a'), t23(23, 'b'), t5(5, 'c');
  String s22(t22.c_str());
  EXPECT_TRUE(s22.is_inline());
  EXPECT_EQ(form_byte(s22), 0x80 + 22);
  String s23(t23.c_str());
  EXPECT_FALSE(s23.is_inline());
  EXPECT_EQ(s23.capacity(), 24u);
  EXPECT_EQ(str(s23), t23);
  EXPECT_EQ(s23.c_str()[23], '\0');
  EXPECT_TRUE(String(nullptr).empty());
  EXPECT_TRUE(String("abc", 0).empty());
  EXPECT_EQ(str(String("abcdef", 3)), "abc");
}

TEST(StringConstruction, ShortTextsNeverTouchTheHeap) {
  CountingAllocator counter;
  String a("hello");
  String b(a);
  String c(std::move(b));
  // The longest text here is "hello world!" with 12 bytes, so each step stays within the 22 inline
  // bytes.
  a.append(" world");
  a.push_back('!');
  a.assign("bye");
  a.trim(StringRef(" "));
  c.lowercase();
  EXPECT_EQ(CountingAllocator::allocations, 0u);
}

TEST(StringAssign, AShortTextKeepsAHeapStringOnTheHeapAndItsCopyGets16Bytes) {
  String s(std::string(40, 'z').c_str());
  size_t capacity = s.capacity();
  s.assign("ab");
  EXPECT_FALSE(s.is_inline());
  EXPECT_EQ(s.capacity(), capacity);
  EXPECT_EQ(str(s), "ab");
  // The copy sizes its block from the text: 3 bytes needed, raised to the minimum of 16.
  String copy(s);
  EXPECT_FALSE(copy.is_inline());
  EXPECT_EQ(copy.capacity(), 16u);
  EXPECT_EQ(str(copy), "ab");
}

TEST(StringAssign, EmptyingSourcesKeepTheBlock) {
  String s(std::string(40, 'z').c_str());
  // A null source wins over its length of 5; npos as a length also empties the text here, though
  // the constructor treats it as fatal.
  s.assign(nullptr, 5);
  EXPECT_TRUE(s.empty());
  EXPECT_FALSE(s.is_inline());
  s.assign("xyz", npos);
  EXPECT_TRUE(s.empty());
  EXPECT_EQ(s.c_str()[0], '\0');
}

TEST(StringAssign, FromItsOwnMiddle) {
  String inl("hello world");
  inl.assign(inl.c_str() + 6, 5);
  EXPECT_EQ(str(inl), "world");
  std::string text = std::string(30, 'a') + std::string(30, 'b');
  String heap(text.c_str());
  // The source is 30 bytes, over the inline limit, so the temporary is copied back into the
  // string's own block.
  heap.assign(heap.c_str() + 25, 30);
  EXPECT_EQ(str(heap), text.substr(25, 30));
  heap.assign(heap.c_str() + 2, 5);
  EXPECT_EQ(str(heap), text.substr(27, 5));
  // Five aliased bytes are adopted inline, whereas a short text from outside would have stayed on
  // the heap.
  EXPECT_TRUE(heap.is_inline());
}

TEST(StringMove, TakesTheStorageAndLeavesTheSourceEmptyInline) {
  String heap(std::string(40, 'q').c_str());
  const char* block = heap.c_str();
  String moved(std::move(heap));
  // Equal pointers prove that the block changed hands and was not copied.
  EXPECT_EQ(moved.c_str(), block);
  EXPECT_TRUE(heap.is_inline());
  EXPECT_TRUE(heap.empty());
  String target("x");
  target = std::move(moved);
  EXPECT_EQ(target.c_str(), block);
  // Moving through a second name for the same object must leave the block in place.
  String& alias = target;
  target = std::move(alias);
  EXPECT_EQ(target.c_str(), block);
}

TEST(StringAppend, ToItselfDoublesTheText) {
  // 11 doubles to 22, the last inline length; 12 doubles to 24 and leaves the object; 40 starts on
  // the heap and its block of 41 grows to 82.
  for (size_t n : {1u, 11u, 12u, 22u, 40u}) {
    std::string t;
    for (size_t i = 0; i < n; ++i) t += static_cast<char>('a' + i % 26);
    String s(t.c_str());
    s.append(s.view());
    EXPECT_EQ(str(s), t + t) << n;
    s.append(s.c_str() + 1, 1);
    EXPECT_EQ(str(s), t + t + (t + t).substr(1, 1)) << n;
  }
}

TEST(StringAppend, GrowthDoublesTheCapacity) {
  String s(std::string(23, 'a').c_str());
  EXPECT_EQ(s.capacity(), 24u);
  // 24 characters and the terminator need 25, so 24 doubles once to 48.
  s.push_back('b');
  EXPECT_EQ(s.capacity(), 48u);
  s.append(std::string(40, 'c').c_str());
  EXPECT_EQ(s.capacity(), 96u);
  EXPECT_EQ(s.length(), 64u);
  String inl(std::string(22, 'a').c_str());
  // Leaving the inline form asks for 22 + 2 bytes and gets exactly that, without doubling.
  inl.push_back('z');
  EXPECT_FALSE(inl.is_inline());
  EXPECT_EQ(inl.capacity(), 24u);
  EXPECT_EQ(inl[22], 'z');
}

TEST(StringAppend, SizeOverflowIsFatal) {
  // 2 + (npos - 1) wraps to 0, below the old length, and is refused before any source byte is
  // read.
  EXPECT_DEATH(
      {
        String s("ab");
        volatile size_t huge = npos - 1;  // hidden from the compiler's bound checks
        s.append("x", huge);
      },
      "^String size computation overflow\n");
  // 2 + (npos - 2) is npos itself: no wrap yet, but the terminator would cause one.
  EXPECT_DEATH(
      {
        String s("ab");
        s.make_room(npos - 2);
      },
      "^String size computation overflow\n");
}

TEST(StringMakeRoom, GivesTerminatedRoomTheCallerFills) {
  String s("abc");
  // 3 + 30 + 1 bytes are needed, hence 34 below. The pointer is the text's start, so the filling
  // begins at offset 3.
  char* p = s.make_room(30);
  EXPECT_EQ(p[3], '\0');
  std::memcpy(p + 3, "0123456789", 10);
  s.set_length(13);
  EXPECT_EQ(str(s), "abc0123456789");
  EXPECT_GE(s.capacity(), 34u);
}

TEST(StringErase, RangesInsideTheTextOnly) {
  String s("abc");
  // Position 3 is the end, valid for a count of 0 but not 1; position 4 fails even for 0.
  EXPECT_FALSE(s.erase(3, 1));
  EXPECT_EQ(str(s), "abc");
  EXPECT_FALSE(s.erase(4, 0));
  EXPECT_TRUE(s.erase(3, 0));
  EXPECT_TRUE(s.erase(0, 1));
  EXPECT_EQ(str(s), "bc");
  EXPECT_TRUE(s.erase(0, 2));
  EXPECT_TRUE(s.empty());
}

TEST(StringTrim, RemovesBytesOfTheSetAtEitherEnd) {
  String s(" \t xx yy\r\n");
  s.trim_left(StringRef(" \t"));
  EXPECT_EQ(str(s), "xx yy\r\n");
  s.trim_right(StringRef("\r\n"));
  EXPECT_EQ(str(s), "xx yy");
  s.trim(StringRef(""));
  EXPECT_EQ(str(s), "xx yy");
  // Every remaining byte is in the set, so trim_left empties the text and trim_right gets nothing
  // to do.
  s.trim(StringRef("xy "));
  EXPECT_TRUE(s.empty());
  String heap(("  " + std::string(30, 'k') + "  ").c_str());
  heap.trim(StringRef(" "));
  EXPECT_FALSE(heap.is_inline());
  EXPECT_EQ(str(heap), std::string(30, 'k'));
  EXPECT_EQ(str(StringRef("--a-b--").trim(StringRef("-"))), "a-b");
  EXPECT_EQ(str(StringRef("----").trim(StringRef("-"))), "");
}

TEST(StringLowercase, FoldsEveryByteByTheCLibraryRule) {
  // 0xC4 is a negative char where char is signed; in the C locale tolower leaves it alone.
  String s("AbC-XYZ \xC4");
  s.lowercase();
  EXPECT_EQ(str(s), "abc-xyz \xC4");
}

TEST(StringReplace, NonOverlappingFromTheLeft) {
  struct Case {
    const char *text, *from, *to, *result;
    size_t count;
  } cases[] = {
      {"aaa", "aa", "b", "ba", 1},
      {"aaaa", "aa", "b", "bb", 2},
      {"abcabc", "b", "", "acac", 2},
      {"abc", "x", "y", "abc", 0},
      {"abc", "", "y", "abc", 0},
      {"", "a", "y", "", 0},
      {"a.b.c", ".", "::", "a::b::c", 2},
      {"x", "x", "0123456789012345678901234567890", "0123456789012345678901234567890", 1},
  };
  // "aaa" matches at 0 and the search resumes at 2, where a single a is left, giving "ba". The
  // 31-byte replacement turns an inline string into a heap one.
  for (const Case& c : cases) {
    String s(c.text);
    EXPECT_EQ(s.replace(StringRef(c.from), StringRef(c.to)), c.count) << c.text;
    EXPECT_EQ(str(s), c.result) << c.text;
  }
}

TEST(StringReplace, FromAndToMayPointIntoTheString) {
  std::string text = "one two one two one two one two";
  String s(text.c_str());
  // "one" and "two" both live inside the string being rewritten.
  size_t k = s.replace(StringRef(s.c_str(), 3), StringRef(s.c_str() + 4, 3));
  EXPECT_EQ(k, 4u);
  EXPECT_EQ(str(s), "two two two two two two two two");
  // 30 - 6 * (5 - 1) = 6 bytes, short enough for adopt_block to store inline.
  String shrink(std::string(30, 'a').c_str());
  EXPECT_EQ(shrink.replace(StringRef("aaaaa"), StringRef("b")), 6u);
  EXPECT_TRUE(shrink.is_inline());
  EXPECT_EQ(str(shrink), "bbbbbb");
}

TEST(StringSearch, FindAndRfind) {
  StringRef text("abcabcab");
  EXPECT_EQ(text.find(StringRef("cab")), 2u);
  // "cab" sits at 2 and 5, and the last place it fits is 8 - 3 = 5, so start 6 finds nothing.
  EXPECT_EQ(text.find(StringRef("cab"), 3), 5u);
  EXPECT_EQ(text.find(StringRef("cab"), 6), npos);
  EXPECT_EQ(text.find(StringRef("abd")), npos);
  EXPECT_EQ(StringRef("abc").find(StringRef(""), 2), 2u);
  EXPECT_EQ(StringRef("abc").find(StringRef(""), 4), npos);
  EXPECT_EQ(text.find('b', 2), 4u);
  EXPECT_EQ(text.find('b', 8), npos);
  EXPECT_EQ(text.find('z'), npos);
  String s("abc");
  EXPECT_EQ(s.rfind(StringRef("")), 3u);
  EXPECT_EQ(String("abcabc").rfind(StringRef("bc")), 4u);
  EXPECT_EQ(String("abcabc").rfind(StringRef("c")), 5u);
  EXPECT_EQ(String("abcabc").rfind(StringRef("abca")), 0u);
  EXPECT_EQ(String("ab").rfind(StringRef("abc")), npos);
  EXPECT_EQ(String("xaxx").rfind(StringRef("a")), 1u);
}

TEST(StringSearch, NeverReadsOutsideTheText) {
  // Exact-size heap copies: an out-of-bounds scan would trip the address checker.
  for (size_t n = 1; n <= 40; ++n) {
    char* text = static_cast<char*>(std::malloc(n));
    std::memset(text, 'a', n);
    text[n - 1] = 'b';
    StringRef view(text, n);
    EXPECT_EQ(view.find('b'), n - 1);
    EXPECT_EQ(view.find(StringRef("ab")), n >= 2 ? n - 2 : npos);
    EXPECT_EQ(view.find(StringRef("bb")), npos);
    EXPECT_EQ(view.rfind(StringRef("aa")), n >= 3 ? n - 3 : npos);
    EXPECT_EQ(Strings::find_byte(text, n, 'z'), nullptr);
    std::free(text);
  }
}

TEST(StringRefSplit, KeepsEmptyPieces) {
  struct Case {
    const char *text, *delimiter;
    std::vector<std::string> parts;
  } cases[] = {
      {"a,,b,", ",", {"a", "", "b", ""}}, {"", ",", {""}}, {"abc", "", {"abc"}}, {"abc", ",", {"abc"}},
      {"k::v::", "::", {"k", "v", ""}},
  };
  for (const Case& c : cases) {
    Array<String> parts = StringRef(c.text).split(StringRef(c.delimiter));
    ASSERT_EQ(parts.length(), c.parts.size()) << c.text;
    for (size_t i = 0; i < parts.length(); ++i) EXPECT_EQ(str(parts[i]), c.parts[i]) << c.text;
  }
}

TEST(StringsJoin, SeparatorBetweenPieces) {
  Array<String> none;
  EXPECT_TRUE(Strings::join(none, StringRef(",")).empty());
  Array<String> one = {String("solo")};
  EXPECT_EQ(str(Strings::join(one, StringRef(","))), "solo");
  Array<String> three = {String("a"), String(""), String("ccc")};
  EXPECT_EQ(str(Strings::join(three, StringRef(", "))), "a, , ccc");
  Array<String> long_parts = {String(std::string(10, 'x').c_str()), String(std::string(10, 'y').c_str())};
  String joined = Strings::join(long_parts, StringRef("--"));
  EXPECT_EQ(str(joined), std::string(10, 'x') + "--" + std::string(10, 'y'));
  // 10 + 2 + 10 = 22 bytes still fit inside the object, whose capacity is 23.
  EXPECT_EQ(joined.capacity(), 23u);
}

TEST(StringRefToInt, Table) {
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {
      {"42", 42},
      {"  -2147483649", INT32_MIN},
      {"2147483648", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"99999999999999999999999", INT32_MAX},
      {"12abc", 12},
      {"+", 0},
      {"-", 0},
      {"", 0},
      {"abc", 0},
      {"\t\n+7", 7},
      {"- 5", 0},
      {"007", 7},
  };
  // -2147483649 saturates; "- 5" is 0 because a digit must follow the sign directly; 007 is read
  // as decimal, not octal.
  for (const Case& c : cases) EXPECT_EQ(StringRef(c.text).to_int(), c.value) << c.text;
  // Views are not terminated: digits past the view's end are not read.
  EXPECT_EQ(StringRef("12345", 2).to_int(), 12);
}

TEST(StringRefToFloat, Table) {
  struct Case {
    const char* text;
    float value;
  } cases[] = {
      {"1.5", 1.5f}, {"  -0.25", -0.25f}, {"3e2", 300.0f}, {"2.5E-3", 0.0025f}, {"7e", 7.0f},
      {"1e+", 1.0f}, {".5", 0.5f},        {"5.", 5.0f},    {"", 0.0f},          {"-", 0.0f},
      {".", 0.0f},   {"x1", 0.0f},        {"0e400", 0.0f}, {"1e-400", 0.0f},
  };
  // An exponent mark without digits is ignored, as in 7e and 1e+. 0e400 is settled as zero before
  // its exponent is applied, and 1e-400 falls below the lower bound.
  for (const Case& c : cases) EXPECT_EQ(StringRef(c.text).to_float(), c.value) << c.text;
  EXPECT_EQ(StringRef("1e400").to_float(), std::numeric_limits<float>::infinity());
  EXPECT_EQ(StringRef("-1e400").to_float(), -std::numeric_limits<float>::infinity());
  // Exponent 39 passes the early range test and becomes infinity at the comparison with the
  // largest float.
  EXPECT_EQ(StringRef("1e39").to_float(), std::numeric_limits<float>::infinity());
  EXPECT_EQ(StringRef("-InFinity").to_float(), -std::numeric_limits<float>::infinity());
  float negative_zero = StringRef("-0").to_float();
  EXPECT_EQ(negative_zero, 0.0f);
  // -0 compares equal to 0, so the sign needs its own check.
  EXPECT_TRUE(std::signbit(negative_zero));
  for (const char* nan : {"nan", "NaN", "NAN", "-nAn"}) EXPECT_TRUE(std::isnan(StringRef(nan).to_float())) << nan;
  // Digits past the 18th only move the exponent.
  EXPECT_EQ(StringRef("1234567890123456789012").to_float(), 1.234567890123456789e21f);
  EXPECT_EQ(StringRef("0.000000000000000000000012345").to_float(), 1.2345e-23f);
}

TEST(StringRefToFloat, AgreesWithStrtofWithinOneUlp) {
  std::mt19937_64 rng(1234);
  for (int i = 0; i < 20000; ++i) {
    char text[64];
    int digits = 1 + static_cast<int>(rng() % 12);
    int point = static_cast<int>(rng() % (digits + 1));
    int exponent = static_cast<int>(rng() % 80) - 40;
    size_t n = 0;
    if (rng() % 2) text[n++] = '-';
    for (int d = 0; d < digits; ++d) {
      // When point equals digits no point is written, so whole numbers occur too.
      if (d == point) text[n++] = '.';
      text[n++] = static_cast<char>('0' + rng() % 10);
    }
    n += static_cast<size_t>(std::snprintf(text + n, sizeof text - n, "e%d", exponent));
    float expected = std::strtof(text, nullptr);
    float got = StringRef(text, n).to_float();
    // A step size makes no sense at zero or infinity, so those must match exactly.
    if (expected == 0.0f || std::isinf(expected)) {
      EXPECT_EQ(got, expected) << text;
    } else {
      // The gap from the expected float to its neighbour toward zero is the allowed error.
      EXPECT_LE(std::fabs(got - expected), std::fabs(std::nextafter(expected, 0.0f) - expected)) << text;
    }
  }
}

TEST(Strings, IequalsFoldsOnlyAsciiLetters) {
  EXPECT_TRUE(Strings::iequals(StringRef("Hello"), StringRef("hELLO")));
  EXPECT_FALSE(Strings::iequals(StringRef("Hello"), StringRef("Hell")));
  // This pair and the next differ by 32, as letter cases do, but none of them is an ASCII letter.
  EXPECT_FALSE(Strings::iequals(StringRef("@"), StringRef("`")));
  EXPECT_FALSE(Strings::iequals(StringRef("\xC4"), StringRef("\xE4")));
}

TEST(Strings, CopyBounded) {
  char out[8];
  std::memset(out, 'x', sizeof out);
  Strings::copy_bounded(out, "abcdefghijk", 5);
  EXPECT_STREQ(out, "abcd");
  Strings::copy_bounded(out, nullptr, 5);
  EXPECT_STREQ(out, "");
  // The marker shows that n = 0 writes not even a terminator.
  out[0] = 'q';
  Strings::copy_bounded(out, "abc", 0);
  EXPECT_EQ(out[0], 'q');
  Strings::copy_bounded(out, "ab", 8);
  EXPECT_STREQ(out, "ab");
}

TEST(Strings, Fnv1aKnownAnswers) {
  EXPECT_EQ(String("").hash(), 0x811c9dc5u);
  EXPECT_EQ(String("a").hash(), 0xe40c292cu);
  EXPECT_EQ(String("foobar").hash(), 0xbf9cf968u);
  EXPECT_EQ(StringRef("foobar").hash(), 0xbf9cf968u);
}

TEST(Strings, EqualsComparesLengthAndBytes) {
  String s("abc");
  EXPECT_TRUE(s.equals("abc"));
  EXPECT_FALSE(s.equals("abcd"));
  EXPECT_TRUE(String().equals(static_cast<const char*>(nullptr)));
  EXPECT_FALSE(s.equals(static_cast<const char*>(nullptr)));
  EXPECT_TRUE(s == String("abc"));
  // The length counts, not the NUL: 3 bytes against 1.
  String with_nul("a\0b", 3);
  EXPECT_FALSE(with_nul.equals(String("a")));
  EXPECT_TRUE(StringRef("prefix-rest").starts_with(StringRef("prefix")));
  EXPECT_FALSE(StringRef("pre").starts_with(StringRef("prefix")));
  EXPECT_TRUE(StringRef("file.cfg").ends_with(StringRef(".cfg")));
}

TEST(Strings, InlineEqualityIgnoresBytesPastTheTextAndSeesEveryByteOfIt) {
  for (size_t n = 0; n <= 22; ++n) {
    std::string text(n, 'm');
    String shrunk(std::string(22, 'q').c_str());
    shrunk.erase(0, 22 - n);  // leaves old bytes behind the terminator
    // For n = 5 the first word is compared under a 5-byte mask and the other two under 0, so the
    // leftover q bytes drop out.
    shrunk.assign(text.c_str());
    EXPECT_TRUE(shrunk.equals(String(text.c_str()))) << n;
    for (size_t i = 0; i < n; ++i) {
      std::string other = text;
      other[i] = 'x';
      EXPECT_FALSE(shrunk.equals(String(other.c_str()))) << n << " at " << i;
    }
  }
  EXPECT_FALSE(String("abc").equals(String("abcd")));
  EXPECT_TRUE(String(std::string(30, 'h').c_str()).equals(String(std::string(30, 'h').c_str())));
  String heap(std::string(30, 'h').c_str());
  // The text is short but still on the heap, so this compares the two forms with each other.
  heap.assign("abc");
  EXPECT_TRUE(heap.equals(String("abc")));
}

// With a, b, C3, A9 and limit 3, the first dropped byte A9 continues a sequence; its lead C3 at
// index 2 needs 2 bytes, 2 + 2 > 3, and the cut moves to 2. A four-byte character at the start
// leaves nothing. Continuation bytes that follow a plain a have no lead, so the limit stands.
TEST(Strings, Utf8CutNeverSplitsASequence) {
  // "é" is C3 A9, "€" is E2 82 AC, "😀" is F0 9F 98 80.
  struct Case {
    const char* text;
    size_t limit, cut;
  } cases[] = {
      {"abcdef", 3, 3},
      {"ab\xC3\xA9", 3, 2},
      {"ab\xC3\xA9", 4, 4},
      {"a\xE2\x82\xAC", 2, 1},
      {"a\xE2\x82\xAC", 3, 1},
      {"a\xE2\x82\xAC"
       "b",
       4, 4},
      {"\xF0\x9F\x98\x80", 3, 0},
      {"a\x80\x80\x80\x80", 3, 3},
      {"ab", 5, 2},
  };
  // The b has its own literal in the table because it would otherwise be read as part of the hex
  // escape before it.
  for (const Case& c : cases) EXPECT_EQ(Strings::utf8_cut(c.text, std::strlen(c.text), c.limit), c.cut) << c.text;
}

}  // namespace
}  // namespace tstd
