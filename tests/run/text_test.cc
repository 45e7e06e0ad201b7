/*
 * Checks the text helpers for fixed record fields, numbers, paths, byte and bit lookups, names to
 * be shown, and line splitting. Most tests are tables of input and expected result run through one
 * loop, so a new edge case is usually one more row. The strings are raw bytes: values of 128 and
 * above must pass through unchanged, and a NUL counts as content unless the helper gives it a
 * meaning. The limits of 128 and 255 bytes are part of the expected behaviour.
 */
#include "run/text.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace corvane {
namespace {

using namespace std::string_literals;

TEST(FieldToStringTest, CutsAtFirstNulAndPadsOnlyThen) {
  struct Case {
    std::string field;
    int width;
    std::string expected;
  };
  // The s suffix keeps the bytes after a NUL; as a plain literal the first field would arrive
  // empty. In the last row the NUL is byte 301, beyond the 255 that are read, so the field counts
  // as unterminated and is cut but not padded.
  const Case cases[] = {
      {"\0ABC"s, 25, std::string(25, ' ')},
      {"NO TERMINATOR HERE", 25, "NO TERMINATOR HERE"},                   // no NUL: no padding
      {std::string(40, 'X'), 25, std::string(40, 'X')},                  // no NUL: never cut
      {"", 25, ""},
      {"Bob\0\0\0"s, 6, "Bob   "},
      {"Bob\0junk"s, 0, "Bob"},
      {"Bob\0"s, -3, "Bob"},                                              // signed width
      {"JOHN SMITH\0"s, 5, "JOHN SMITH"},                                 // padding never cuts
      {"A\0B\0"s, 3, "A  "},                                              // first NUL counts
      {"A\0"s, 300, "A" + std::string(254, ' ')},                         // result holds 255
      {std::string(300, 'Y') + "\0"s, 0, std::string(255, 'Y')},          // input capacity 255
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FieldToString(c.field, c.width), c.expected)
        << "field of " << c.field.size() << " bytes, width " << c.width;
  }
}

TEST(FieldToStringTest, RawRecordField) {
  const std::array<std::uint8_t, 6> field{'A', 'L', 'L', 0, 'x', 'y'};
  // Three letters and 22 blanks make the width of 25; the bytes after the NUL are dropped.
  EXPECT_EQ(FieldToString(field, 25), "ALL" + std::string(22, ' '));
  const std::array<std::uint8_t, 3> full{0xE3, 'a', 0xFF};
  // The literal is split because a hex escape takes in all hex digits that follow, and the letter
  // a would be read as one.
  EXPECT_EQ(FieldToString(full, 25), "\xE3" "a\xFF");
}

TEST(DigitsToLongTest, ReadsDigitsOnlyAndOverflowsToZero) {
  // Only the first 128 characters are read. The 7 behind 128 fillers is therefore not seen and the
  // result is 0, while behind 127 fillers it is the last one that counts.
  const std::string digit_at_129 = std::string(128, 'x') + "7";
  const std::string digit_at_128 = std::string(127, 'x') + "7";
  const std::string zeros_then_digit = std::string(127, '0') + "1" + "2";  // '2' is 129th
  struct Case {
    std::string text;
    std::int32_t expected;
  };
  // Characters other than digits are skipped, not treated as an end or a sign, so 12-34 reads as
  // 1234 and -5 as 5. Zero is also the answer for empty text, text without digits and a value
  // above 2147483647, so a caller cannot tell these from a real zero.
  const Case cases[] = {
      {"0042", 42},
      {"12-34", 1234},
      {"-5", 5},
      {"no digits", 0},
      {"", 0},
      {" 7 ", 7},
      {"2147483647", 2147483647},
      {"2147483648", 0},
      {"99999999999", 0},
      {"0000000000002147483647", 2147483647},  // leading zeros never overflow
      {digit_at_128, 7},
      {digit_at_129, 0},
      {zeros_then_digit, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(DigitsToLong(c.text), c.expected) << c.text;
}

TEST(DigitsToWordTest, KeepsLow16Bits) {
  // 70000 - 65536 = 4464.
  EXPECT_EQ(DigitsToWord("70000"), 4464);
  EXPECT_EQ(DigitsToWord("65536"), 0);
  EXPECT_EQ(DigitsToWord("65535"), 65535);
  EXPECT_EQ(DigitsToWord("2147483648"), 0);  // overflow gives 0 before the cut
  EXPECT_EQ(DigitsToWord("12.001"), 12001);
}

TEST(NumberToTextTest, ShortestTextCutToCapacity) {
  struct Case {
    std::int64_t number;
    std::size_t capacity;
    std::string expected;
  };
  // The capacity counts characters, the sign included, and the cut takes the last digits:
  // -12345678 has nine characters and loses its 8. The result is then a different number, and
  // nothing signals it.
  const Case cases[] = {
      {123456789, 8, "12345678"},
      {-32768, 8, "-32768"},
      {65535, 8, "65535"},
      {-12345678, 8, "-1234567"},
      {0, 255, "0"},
      {-2147483648LL, 255, "-2147483648"},
      {42, 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberToText(c.number, c.capacity), c.expected);
  EXPECT_EQ(NumberToText(2147483647), "2147483647");  // default capacity 255
}

TEST(GroupedNumberTest, GroupsOfThreeFromTheRight) {
  // The sign is not counted as a digit, so -999 gets no comma.
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "0"},         {999, "999"},           {1000, "1,000"},
      {275328, "275,328"}, {-1234567, "-1,234,567"}, {-999, "-999"},
  };
  for (const auto& [number, expected] : cases) EXPECT_EQ(GroupedNumber(number), expected);
}

TEST(InPlaceEditTest, CaseChangesAndTrimming) {
  struct Case {
    // The helpers share this signature, which lets one table drive them all; the name beside it
    // serves only the failure message.
    void (*edit)(std::string&);
    const char* edit_name;
    std::string text;
    std::string expected;
  };
  // The characters @ [ ` { sit directly before A, after Z, before a and after z in ASCII, so they
  // catch a letter range that is one too wide. Capitalise also lowers the rest of each word, as
  // SMITH to Smith shows. The RTrim rows with 0x80 and 0xFF need an unsigned comparison: as signed
  // chars these bytes are negative and would count as below 32.
  const Case cases[] = {
      // Only ASCII letters have a case.
      {UpperCase, "UpperCase", "Hello, w\xE9rld \x84 Zz@[`{", "HELLO, W\xE9RLD \x84 ZZ@[`{"},
      {LowerCase, "LowerCase", "Hello, W\xC9RLD \x84 Zz@[`{", "hello, w\xC9rld \x84 zz@[`{"},
      // Only the blank starts a word.
      {Capitalise, "Capitalise", "JOHN SMITH", "John Smith"},
      {Capitalise, "Capitalise", "o'neil mc-donald", "O'neil Mc-donald"},
      {Capitalise, "Capitalise", "  word", "  Word"},
      {Capitalise, "Capitalise", "tab\tsep", "Tab\tsep"},
      {Capitalise, "Capitalise", "", ""},
      {Capitalise, "Capitalise", "1st place", "1st Place"},
      {Capitalise, "Capitalise", "\xE9t\xE9 ok", "\xE9t\xE9 Ok"},
      // Codes 0 to 32 go from the end; 128 and above stay.
      {RTrim, "RTrim", " \t\r\n  ", ""},
      {RTrim, "RTrim", "", ""},
      {RTrim, "RTrim", "name  \0\x1F"s, "name"},
      {RTrim, "RTrim", "  lead", "  lead"},
      {RTrim, "RTrim", "keep\xFF", "keep\xFF"},
      {RTrim, "RTrim", "keep\x80  ", "keep\x80"},
      {RTrim, "RTrim", "a b ", "a b"},
  };
  for (const Case& c : cases) {
    // The edit changes its argument, so it gets a copy and the row stays intact for the message.
    std::string text = c.text;
    c.edit(text);
    EXPECT_EQ(text, c.expected) << c.edit_name << " of \"" << c.text << "\"";
  }
}

TEST(PathTest, SplitsAtEitherSeparatorAndKeepsPathsWhole) {
  // 130 characters long, to show that a long directory is not cut.
  const std::string long_dir = "/srv/" + std::string(120, 'd') + "/mail";
  struct Case {
    std::string path;
    std::string dir;
    std::string name;
    std::string stripped;
  };
  // The last separator of either kind ends the directory and is dropped, but a drive colon also
  // separates and is kept. NameOf stops at the first dot and after eight characters, whereas
  // StripExtension removes only what follows the last dot: A.B.C gives A and A.B.
  const Case cases[] = {
      {"C:\\BW\\CORVANE.EXE", "C:\\BW", "CORVANE", "C:\\BW\\CORVANE"},
      {"C:\\CORVANE.EXE", "C:", "CORVANE", "C:\\CORVANE"},
      {"C:CORVANE.EXE", "C:", "CORVANE", "C:CORVANE"},
      {"CORVANE.EXE", "", "CORVANE", "CORVANE"},
      {"C:\\BW\\", "C:\\BW", "", "C:\\BW\\"},
      {"C:\\MAIL\\SYSOP.SAB", "C:\\MAIL", "SYSOP", "C:\\MAIL\\SYSOP"},
      {"A.B.C", "", "A", "A.B"},
      {"averylongname.x", "", "averylon", "averylongname"},
      {"PROG", "", "PROG", "PROG"},
      // A dot in a directory name is no extension of the file.
      {"C:\\MY.DIR\\PROG", "C:\\MY.DIR", "PROG", "C:\\MY.DIR\\PROG"},
      {"/home/u/.local/bin/corvane", "/home/u/.local/bin", "corvane",
       "/home/u/.local/bin/corvane"},
      {"/opt/corvane.v2/corvane.bin", "/opt/corvane.v2", "corvane", "/opt/corvane.v2/corvane"},
      // A leading dot makes a hidden name, not an extension.
      {"/home/u/.cfg", "/home/u", "", "/home/u/.cfg"},
      {"/home/u/.cfg.bak", "/home/u", "", "/home/u/.cfg"},
      {"../..", "..", "", "../.."},
      {"/corvane", "", "corvane", "/corvane"},
      {"/mail/", "/mail", "", "/mail/"},
      {"mail/in\\12.001", "mail/in", "12", "mail/in\\12"},
      {"mail\\in/12.001", "mail\\in", "12", "mail\\in/12"},
      {long_dir + "/SYSOP.SAB", long_dir, "SYSOP", long_dir + "/SYSOP"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DirOf(c.path), c.dir) << c.path;
    EXPECT_EQ(NameOf(c.path), c.name) << c.path;
    EXPECT_EQ(StripExtension(c.path), c.stripped) << c.path;
  }
}

TEST(PathTest, EnsureTrailingSeparatorAppendsSlash) {
  struct Case {
    std::string directory;
    std::string expected;
  };
  // A backslash at the end is accepted as it is, but a colon is not a separator here, so C: gets a
  // slash.
  const Case cases[] = {
      {"", "/"},
      {"/var/mail", "/var/mail/"},
      {"/var/mail/", "/var/mail/"},
      {"C:\\BW\\", "C:\\BW\\"},
      {"C:", "C:/"},
  };
  for (const Case& c : cases) {
    std::string directory = c.directory;
    EnsureTrailingSeparator(directory);
    EXPECT_EQ(directory, c.expected);
  }
  // The home directory of a program in the root comes back as the root.
  std::string home = DirOf("/corvane");
  // DirOf gives an empty text both for a file in the root and for a bare name, and this step turns
  // either into the root.
  EnsureTrailingSeparator(home);
  EXPECT_EQ(home, "/");
}

TEST(FindByteTest, SearchesOnlyTheCountedBytes) {
  // Positions are counted from 1, which leaves 0 free to mean not found. Z stands at 5 and 6, so a
  // count of 5 just reaches the first one and a count of 4 does not.
  const std::uint8_t buffer[] = {'Q', 'a', 0xE3, 'b', 'Z', 'Z'};
  EXPECT_EQ(FindByte(buffer, 5, 'Q'), 1);
  EXPECT_EQ(FindByte(buffer, 5, 0xE3), 3);
  EXPECT_EQ(FindByte(buffer, 5, 'Z'), 5);  // last counted byte gives the count
  EXPECT_EQ(FindByte(buffer, 4, 'Z'), 0);  // beyond the count
  EXPECT_EQ(FindByte(buffer, 0, 'Q'), 0);
  EXPECT_EQ(FindByte(buffer, 6, 'x'), 0);
}

TEST(BitIsSetTest, Bits0To15Only) {
  EXPECT_TRUE(BitIsSet(0, 0x0001));
  EXPECT_FALSE(BitIsSet(0, 0xFFFE));
  EXPECT_TRUE(BitIsSet(15, 0x8000));
  // 0x15AA is 0001 0101 1010 1010 in binary: bit 12 is set and bit 2 is clear.
  EXPECT_TRUE(BitIsSet(12, 0x15AA));
  EXPECT_FALSE(BitIsSet(2, 0x15AA));
  // Numbers outside 0 to 15 give false even with all bits set. They have to be tested before any
  // shift, as shifting by a negative count is undefined in C++.
  EXPECT_FALSE(BitIsSet(16, 0xFFFF));
  EXPECT_FALSE(BitIsSet(-1, 0xFFFF));
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

TEST(ShownNameTest, ControlBytesBecomeHexEscapes) {
  // Bytes below 32 and 127 become a backslash, an x and two upper-case hex digits, so a terminal
  // prints them instead of obeying them. The explicit length of 7 carries the NUL into the string.
  // A backslash itself is not escaped, which makes a second pass harmless but also means that a
  // name holding those four characters looks the same as an escaped byte.
  const std::pair<std::string, std::string> cases[] = {
      {"/mail/MYBBS.MSG", "/mail/MYBBS.MSG"},
      {"K\x94ln \xFF.001", "K\x94ln \xFF.001"},  // code page bytes stay
      {"\x1b]0;owned\x07", "\\x1B]0;owned\\x07"},
      {std::string("a\0b\r\n\t\x7f", 7), "a\\x00b\\x0D\\x0A\\x09\\x7F"},
      {"\\x1B", "\\x1B"},  // already shown: unchanged
  };
  for (const auto& [name, shown] : cases) EXPECT_EQ(ShownName(name), shown) << shown;
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

TEST(SplitLinesTest, LfAndCrLfEndsGoAndEmptyLinesStay) {
  using Lines = std::vector<std::string_view>;
  // The lines are views, not copies, so the text must outlive them; the literals here do.
  EXPECT_EQ(SplitLines("a\r\nb\nc"), (Lines{"a", "b", "c"}));
  EXPECT_EQ(SplitLines("a\n\nb\r\n"), (Lines{"a", "", "b"}));  // a final end makes no line
  // Empty text gives no line at all, not one empty line.
  EXPECT_EQ(SplitLines(""), Lines{});
  EXPECT_EQ(SplitLines("a\rb"), Lines{"a\rb"});  // a lone CR is text
}

}  // namespace
}  // namespace corvane
