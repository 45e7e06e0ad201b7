/*
 * Checks the UTF-8 primitives first and the conversions to and from code page 437 built on the
 * same characters after them. Each table names a byte string and the exact result, with 0 standing
 * for "no well-formed sequence here". The conversion tests append to a fresh string and pass a
 * Cp437Losses, which tells characters the code page lacks apart from bytes that were not UTF-8 at
 * all.
 */
#include "formats/character_sets.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

using namespace std::string_literals;

// Only the sequence at the front is measured. A sequence cut by the end of the string gives 0 just
// as a malformed one does, so a caller reading in pieces cannot tell the two apart by this result.
TEST(Utf8SequenceTest, WellFormedAndNot) {
  struct Case {
    std::string bytes;
    std::size_t length;  // of the sequence at the front
  };
  const Case cases[] = {
      {"A", 1},
      {"\xc3\xa9", 2},                   // é
      {"\xe3\x81\x82", 3},               // あ: its lead byte is QWK's line end
      {"\xf0\x9f\x98\x80", 4},           // a 4-byte character
      {"\xc3", 0},                       // cut by the end
      {"\xe3\x81", 0},
      {"\x80", 0},                       // lone continuation
      {"\xc0\xaf", 0},                   // overlong
      {"\xe0\x80\xaf", 0},
      {"\xf0\x80\x80\xaf", 0},
      {"\xed\xa0\x80", 0},               // surrogate
      {"\xf4\x90\x80\x80", 0},           // above U+10FFFF
      {"\xf5\x80\x80\x80", 0},
      {"\xc3\x41", 0},                   // continuation missing
      {"", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Utf8SequenceLength(c.bytes), c.length) << testing::PrintToString(c.bytes);
}

TEST(Utf8SequenceTest, EncodeDecodeEveryLength) {
  for (char32_t c : {U'A', U'\u00e9', U'\u3042', U'\U0001F600', U'\U0010FFFF'}) {
    std::string bytes;
    AppendUtf8(bytes, c);
    // A fatal check, because DecodeUtf8 is next given the whole string as one sequence.
    ASSERT_EQ(Utf8SequenceLength(bytes), bytes.size());
    EXPECT_EQ(DecodeUtf8(bytes), c);
  }
}

// Validity and the guess part ways on plain ASCII and on the empty string: both are valid UTF-8,
// yet neither holds a multi-byte character that would speak for it.
TEST(Utf8TextTest, ValidAndLooksLikeUtf8) {
  struct Case {
    std::string text;
    bool valid, looks;
  };
  const Case cases[] = {
      {"plain ASCII text that runs past eight bytes", true, false},
      {"", true, false},
      {"caf\xc3\xa9 au lait, et une longue ligne apr\xc3\xa8s", true, true},
      {"\xe3\x81\x82\xe3\x81\x84", true, true},
      {"code page 437 \x82t\x82", false, false},  // é as 0x82
      {"ok \xc3\xa9 then a cut \xc3", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.text;
    EXPECT_EQ(LooksLikeUtf8(c.text), c.looks) << c.text;
  }
}

TEST(Cp437Test, EveryHighByteRoundTrips) {
  for (int b = 0; b < 256; ++b) {
    std::string utf8;
    // The one-byte string is built with an explicit count, so that b = 0 gives a string holding a
    // NUL and not an empty one.
    AppendCp437AsUtf8Text(utf8, std::string(1, static_cast<char>(b)));
    if (b < 0x80) {
      EXPECT_EQ(utf8, std::string(1, static_cast<char>(b)));
    }
    // Coming back to the same byte for all 256 values shows the mapping is one-to-one. Were two
    // bytes given the same character, one of them would return as the other.
    std::string back;
    Cp437Losses losses;
    AppendUtf8AsCp437(back, utf8, &losses);
    EXPECT_EQ(back, std::string(1, static_cast<char>(b))) << b;
    EXPECT_FALSE(losses.Any()) << b;
  }
}

TEST(Cp437Test, ConversionAndItsLosses) {
  struct Case {
    std::string utf8, cp437, missing, invalid;
  };
  const Case cases[] = {
      {"caf\xc3\xa9", "caf\x82", "", ""},
      {"\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x90", "\xda\xc4\xbf", "", ""},  // box drawing
      {"\x01MSGID: 1:2/3 4\r", "\x01MSGID: 1:2/3 4\r", "", ""},          // controls stay
      {"\xe3\x81\x82\xe3\x81\x84\xe3\x81\x82", "???", "\xe3\x81\x82\xe3\x81\x84", ""},
      {"smile \xf0\x9f\x98\x80!", "smile ?!", "\xf0\x9f\x98\x80", ""},
      {"bad \xff byte, cut \xc3", "bad \xff byte, cut \xc3", "", "\xff\xc3"},
      {"\xcf\x80 r\xc2\xb2", "\xe3 r\xfd", "", ""},  // π is 0xE3: the caller's concern
  };
  for (const Case& c : cases) {
    std::string out;
    Cp437Losses losses;
    AppendUtf8AsCp437(out, c.utf8, &losses);
    EXPECT_EQ(out, c.cp437) << c.utf8;
    EXPECT_EQ(losses.missing, c.missing) << c.utf8;
    EXPECT_EQ(losses.invalid, c.invalid) << c.utf8;
  }
}

TEST(Cp437Test, CharactersItLacks) {
  for (char32_t c : {U'\u20ac', U'\u0153', U'\u3042', U'\U0001F600'})
    EXPECT_FALSE(Cp437ByteOf(c).has_value()) << static_cast<unsigned>(c);
  // Byte 0xFF stands for the no-break space, so it is a real character here and no marker for
  // failure; failure is the empty optional.
  EXPECT_EQ(Cp437ByteOf(U'\u00a0'), 0xFF);
  EXPECT_EQ(Cp437ByteOf(U'\u03c0'), 0xE3);
}

}  // namespace
}  // namespace corvane
