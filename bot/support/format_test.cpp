// Tests of the rotating format buffers, the scratch slots and formatted Strings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/counting_allocator_test.h"
#include "support/format.h"

namespace tstd {
namespace {

using testing_support::CountingAllocator;

// Checks the texts produced and also where they are stored: pointer comparisons show when a buffer
// or slot is reused, and allocation counts show when the heap is touched. The rings are static and
// keep their position and heap blocks from one test to the next, so the tests compare results with
// each other and never assume a starting index. The String tests concentrate on arguments that
// point into the String being written.
std::string str(const String& s) { return std::string(s.data(), s.length()); }

TEST(StringsFormat, EightBuffersRotateAndTheFirstHandedOutIsBufferOne) {
  char* first = Strings::format("%d", 1);
  char* results[8];
  for (int i = 0; i < 8; ++i) results[i] = Strings::format("#%d", i + 2);
  // The ninth result lands where the first did.
  EXPECT_EQ(results[7], first);
  // The old pointer now shows the text of the last pass, where i is 7 and i + 2 is 9.
  EXPECT_STREQ(first, "#9");
  EXPECT_STREQ(results[0], "#2");
  for (int i = 1; i < 7; ++i) EXPECT_NE(results[i], results[0]);
}

TEST(StringsFormat, AcceptsStringsViewsAndScalars) {
  String name("trevin");
  StringRef view("abcdef", 3);
  // The view ends inside its literal with no terminator there, so %s can print just "abc" only
  // because the argument is copied to a scratch slot first.
  EXPECT_STREQ(Strings::format("%s|%s|%s|%d|%.1f|%c", name, view, "lit", 7, 2.5f, 'z'), "trevin|abc|lit|7|2.5|z");
  // The temporary lives until the end of the full expression, and the result is already in a
  // rotating buffer by then.
  EXPECT_STREQ(Strings::format("%s", String("temporary")), "temporary");
}

TEST(StringsFormat, AllocatesNothing) {
  String name("short");
  CountingAllocator counter;
  Strings::format("%s %s %d", name, StringRef("view"), 3);
  // 2048 bytes is the longest view that still fits a slot's own array; one more would need a heap
  // block.
  Strings::format("%s", StringRef(std::string(2048, 'v').c_str()));
  EXPECT_EQ(CountingAllocator::allocations, 0u);
}

TEST(StringsFormat, TextsUpTo2047BytesPassWhole) {
  std::string text(2047, 'x');
  char* out = Strings::format("%s", text.c_str());
  EXPECT_EQ(std::string(out), text);
}

// Outside text in an argument must not end the process: a long result is cut.
TEST(StringsFormat, LongerTextsAreCutAt2047BytesOutsideUtf8Sequences) {
  std::string ascii(5000, 'a');
  EXPECT_EQ(std::string(Strings::format("%s", ascii.c_str())), std::string(2047, 'a'));
  // A two-byte sequence straddling byte 2047 goes entirely.
  std::string straddle = std::string(2046, 'b') + "\xC3\xA9" + "tail";
  // The sequence fills offsets 2046 and 2047, so a cut at 2047 would keep its first byte alone;
  // the cut moves back to 2046.
  EXPECT_EQ(std::string(Strings::format("%s", straddle.c_str())), std::string(2046, 'b'));
  // A sequence ending exactly at byte 2047 stays.
  std::string fits = std::string(2045, 'c') + "\xC3\xA9" + "tail";
  // Here the sequence fills offsets 2045 and 2046, just before the cut.
  EXPECT_EQ(std::string(Strings::format("%s", fits.c_str())), std::string(2045, 'c') + "\xC3\xA9");
}

TEST(StringsFormat, AnUnrepresentableLengthIsFatal) {
  // The first number is padded to 2147483647 characters and the second adds one, more than an
  // int32_t can count, so the length comes back negative.
  EXPECT_DEATH(Strings::format("%2147483647d%d", 1, 2), "^Strings::format result does not fit the static buffer\n");
}

TEST(StringsScratch, BufferAndCopyShareTheRotation) {
  char* a = Strings::scratch_buffer();
  EXPECT_EQ(a[0], '\0');
  auto [copy, length] = Strings::copy_to_scratch("hello");
  EXPECT_STREQ(copy, "hello");
  EXPECT_EQ(length, 5u);
  EXPECT_NE(copy, a);
  auto [empty, none] = Strings::copy_to_scratch(nullptr);
  EXPECT_STREQ(empty, "");
  EXPECT_EQ(none, 0u);
  std::string big(3000, 'q');
  // The measured length stops at 2048 for this text of 3000, and the cut then leaves 2047.
  auto [cut, cut_length] = Strings::copy_to_scratch(big.c_str());
  EXPECT_EQ(cut_length, 2047u);
  EXPECT_EQ(std::string(cut), big.substr(0, 2047));
}

TEST(StringsScratch, LongViewsReuseTheirSlotsHeapBlock) {
  std::string a(3000, 'a'), b(2500, 'b');
  CountingAllocator counter;
  char* first = Strings::scratch_copy(a.data(), a.size());
  EXPECT_EQ(std::string(first), a);
  // Holds only while no earlier test in the process has left a block of 3001 bytes or more in this
  // slot.
  EXPECT_EQ(CountingAllocator::allocations, 1u);
  // Fifteen short copies use up the other slots, so the next copy returns to the first one. It
  // needs 2501 bytes and finds 3001 there.
  for (int i = 0; i < 15; ++i) Strings::scratch_copy("x", 1);
  char* again = Strings::scratch_copy(b.data(), b.size());
  EXPECT_EQ(again, first);
  EXPECT_EQ(std::string(again), b);
  EXPECT_EQ(CountingAllocator::allocations, 1u);
}

TEST(StringsScratch, CopiesAreTerminated) {
  const char bytes[] = {'a', 'b', 'c', 'd'};
  EXPECT_STREQ(Strings::scratch_copy(bytes, 2), "ab");
  EXPECT_STREQ(Strings::scratch_copy(bytes, 0), "");
}

TEST(StringAssignf, ReplacesTheContentsInlineOrOnTheHeap) {
  String s("old");
  s.assignf("%s-%d", "new", 5);
  EXPECT_EQ(str(s), "new-5");
  EXPECT_TRUE(s.is_inline());
  // Thirty characters are too many for the inline form; the short text after it brings the String
  // back inline.
  s.assignf("%030d", 1);
  EXPECT_FALSE(s.is_inline());
  EXPECT_EQ(str(s), std::string(29, '0') + "1");
  s.assignf("%s", "tiny");
  EXPECT_TRUE(s.is_inline());
  EXPECT_EQ(str(s), "tiny");
  // No length limit, unlike the rotating buffers.
  s.assignf("%s", std::string(5000, 'L').c_str());
  EXPECT_EQ(s.length(), 5000u);
}

TEST(StringAssignf, ItsOwnTextAsAnArgument) {
  String inl("short");
  inl.assignf("%s", inl);
  EXPECT_EQ(str(inl), "short");
  // The second argument points into the middle of the text, so overlap has to be detected for any
  // address inside the String, not just its start.
  inl.assignf("[%s|%s]", inl, inl.c_str() + 2);
  EXPECT_EQ(str(inl), "[short|ort]");
  std::string t(40, 'h');
  String heap(t.c_str());
  heap.assignf("%s", heap);
  EXPECT_EQ(str(heap), t);
  // The last 10 characters followed by all 40 make 50, longer than the text being read.
  heap.assignf("%s%s", heap.c_str() + 30, heap);
  EXPECT_EQ(str(heap), t.substr(30) + t);
  String format("%d-%d");
  // The format itself can belong to the String, which is why assignf checks its address along with
  // the arguments.
  format.assignf(format.c_str(), 1, 2);
  EXPECT_EQ(str(format), "1-2");
}

TEST(StringAssignf, AViewArgumentPassesThroughAScratchSlot) {
  String s;
  // The argument is already a scratch pointer when assignf looks for overlap, so a view never
  // counts as the String's own text.
  s.assignf("<%s>", StringRef("abcdef", 4));
  EXPECT_EQ(str(s), "<abcd>");
}

TEST(StringAppendf, AppendsAndAnEmptyResultChangesNothing) {
  String s("a");
  s.appendf("%d%s", 12, "b");
  EXPECT_EQ(str(s), "a12b");
  size_t capacity = s.capacity();
  // A measured length of zero returns before any storage is touched, hence the unchanged capacity.
  s.appendf("%s", "");
  EXPECT_EQ(str(s), "a12b");
  EXPECT_EQ(s.capacity(), capacity);
  for (int i = 0; i < 20; ++i) s.appendf(",%d", i);
  EXPECT_EQ(str(s), "a12b,0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19");
}

TEST(StringAppendf, ItsOwnTextAsAnArgument) {
  String s("abc");
  s.appendf("%s", s);
  EXPECT_EQ(str(s), "abcabc");
  // Each pass doubles the text and adds one, giving 13, 27 and 55 characters. c_str() is called
  // afresh each time because growing may move the text.
  for (int i = 0; i < 3; ++i) s.appendf("|%s", s.c_str());
  std::string expected = "abcabc";
  for (int i = 0; i < 3; ++i) expected = expected + "|" + expected;
  EXPECT_EQ(str(s), expected);
}

TEST(StringAssignf, AnUnrepresentableLengthEmptiesTheString) {
  String s(std::string(40, 'k').c_str());
  s.assignf("%2147483647d%d", 1, 2);
  EXPECT_TRUE(s.empty());
  // Only the length is set to zero; the heap block of the 40 characters stays with the String.
  EXPECT_FALSE(s.is_inline());
  s.assign("kept");
  // Unlike assignf, appendf leaves the text as it was when the length cannot be represented.
  s.appendf("%2147483647d%d", 1, 2);
  EXPECT_EQ(str(s), "kept");
}

}  // namespace
}  // namespace tstd
