/*
 * Checks the three additions to plain QWK packets: the long Subject, To and From lines at the
 * front of a message body, TOREADER.EXT with its area flags, and HEADERS.DAT with its sections.
 * Each is written and read back, and then read from looser input that other programs might
 * produce. The readers pass over lines they do not know and do not fail on them. Lengths and
 * section offsets are checked exactly, because callers use them to find where a body or a message
 * starts.
 */
#include "formats/qwk_extended.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

using namespace std::string_literals;

std::string Chars(std::size_t n, char c = 'x') { return std::string(n, c); }

// A name or subject that fits the 25 bytes of the header needs no line; from 26 on it gets one.
// The order is always Subject, To, From, whichever of them are present.
TEST(QwkeLinesTest, OnlyLongFieldsInFixedOrderThenOneEmptyLine) {
  struct Case {
    std::size_t subject, to, from;  // lengths
    std::string lines_of;           // which lines, in order
  };
  const Case cases[] = {
      {24, 24, 24, ""},
      {25, 25, 25, ""},  // exactly the header's width: no line
      {26, 25, 24, "S"},
      {24, 35, 24, "T"},
      {25, 24, 35, "F"},
      {71, 35, 35, "STF"},
      {24, 26, 30, "TF"},
  };
  for (const Case& c : cases) {
    // Each field is filled with its own letter, so swapped fields would show.
    const std::string subject = Chars(c.subject, 's'), to = Chars(c.to, 't'),
                      from = Chars(c.from, 'f');
    std::string out;
    AppendQwkeLines(out, {subject, to, from}, '\xe3');
    std::string expected;
    for (char which : c.lines_of) {
      if (which == 'S') expected += "Subject: " + subject + "\xe3";
      if (which == 'T') expected += "To: " + to + "\xe3";
      if (which == 'F') expected += "From: " + from + "\xe3";
    }
    // The empty line parts the lines from the body. With no lines there must be none, or the body
    // would gain a blank first line.
    if (!expected.empty()) expected += "\xe3";
    EXPECT_EQ(out, expected) << c.subject << "/" << c.to << "/" << c.from;

    // What was written reads back whole, and only the lines are taken.
    const std::string text = out + "Body\xe3";
    // The length must equal what was written, the empty line included, so that the body starts
    // right at "Body".
    QwkeLines read = ParseQwkeLines(text, "\xe3");
    EXPECT_EQ(read.length, out.size());
    // A field of 25 or fewer was never written, so it reads back as absent and must be taken from
    // the header.
    EXPECT_EQ(read.subject.value_or(""), c.subject > 25 ? subject : "");
    EXPECT_EQ(read.to.value_or(""), c.to > 25 ? to : "");
    EXPECT_EQ(read.from.value_or(""), c.from > 25 ? from : "");
  }
}

TEST(QwkeLinesTest, ReadingAsReadersDo) {
  struct Case {
    std::string text;
    std::string subject, to, from;  // "-" for none
    std::size_t length;
  };
  // The length counts every byte taken. In the third case that is 26 for the subject line, 8 for
  // the To line and 2 for both empty lines, 36 in all. A repeated key keeps its first value but
  // its line is still taken. An empty line at the very front takes nothing. Some literals are
  // split before "Body" and "From" because B and F would be read as further hex digits of \xe3.
  const Case cases[] = {
      {"Hello there\xe3", "-", "-", "-", 0},
      {"Subject of this reply is here\xe3", "-", "-", "-", 0},  // no colon after the word
      {"subject:  Lower case key \xe3TO:Name\xe3\xe3\xe3" "Body", "Lower case key", "Name", "-", 36},
      {"To: A\xe3Subject: B\xe3" "From: C\xe3" "Body", "B", "A", "C", 25},
      {"Subject: First\xe3Subject: Second\xe3\xe3", "First", "-", "-", 32},
      {"Subject: CR LF\r\nTo: N\r\n\r\nBody\r\n", "CR LF", "N", "-", 25},
      {"Subject: No empty line\xe3" "Body", "No empty line", "-", "-", 23},
      {"Subject: At the end", "At the end", "-", "-", 19},
      {"\xe3Subject: after an empty line\xe3", "-", "-", "-", 0},
  };
  for (const Case& c : cases) {
    // Either byte ends a line here, and the CR left before a line feed is trimmed from the value,
    // though the length still counts it.
    QwkeLines read = ParseQwkeLines(c.text, "\xe3\n");
    // The dash keeps an absent field apart from one present but empty.
    auto text_of = [](const std::optional<std::string>& v) { return v ? *v : "-"s; };
    EXPECT_EQ(text_of(read.subject), c.subject) << testing::PrintToString(c.text);
    EXPECT_EQ(text_of(read.to), c.to) << testing::PrintToString(c.text);
    EXPECT_EQ(text_of(read.from), c.from) << testing::PrintToString(c.text);
    EXPECT_EQ(read.length, c.length) << testing::PrintToString(c.text);
  }
}

TEST(ToReaderExtTest, BuildsAndReadsBack) {
  ToReaderExt file{"Bart", {{0, "aXL"}, {12, "pPRNH"}}};
  const std::string bytes = BuildToReaderExt(file);
  EXPECT_EQ(bytes, "ALIAS Bart\r\nAREA 0 aXL\r\nAREA 12 pPRNH\r\n");
  ToReaderExt read = ParseToReaderExt(bytes);
  EXPECT_EQ(read.alias, "Bart");
  EXPECT_EQ(read.areas, file.areas);

  // An empty alias writes no ALIAS line at all.
  EXPECT_EQ(BuildToReaderExt({"", {{3, "aXE"}}}), "AREA 3 aXE\r\n");
}

TEST(ToReaderExtTest, ReadsLooseFiles) {
  // Keywords match in any case, blanks or a tab may part the words, and either line ending will
  // do. The alias keeps its inner blank but loses those around it, and a second ALIAS does not
  // replace the first.
  ToReaderExt read = ParseToReaderExt(
      "alias  Spaced Name \nNOISE 1 2\r\narea x aXE\r\nArea 7\tgOE\nALIAS Second\nAREA 99999 a\n");
  EXPECT_EQ(read.alias, "Spaced Name");
  ASSERT_EQ(read.areas.size(), 1u);  // "x" and a number past 16 bits are passed over
  EXPECT_EQ(read.areas[0], (ToReaderArea{7, "gOE"}));
}

TEST(ToReaderExtTest, AreaFlagsBothWays) {
  using namespace area_flags;
  // What an area has when no letter says otherwise; the cases add to it or, for the read-only one,
  // leave out kPost.
  const std::uint16_t open = kScanning | kPost;
  struct Case {
    BlueWaveAreaKind kind;
    std::string flags;
  };
  // The letters come in a fixed order. The first is "a", "p" for private only or "g" for public
  // only; the second is "X", "P" for personal or "O" for mail to all. "R" marks a missing kPost,
  // then "L", "E" or "N" gives the kind, and "I", "H" and "A" follow as needed.
  const Case cases[] = {
      {{open, 0}, "aXL"},
      {{open | kEcho, 0}, "aXE"},
      {{open | kEcho | kNetmail, 0}, "aXN"},
      {{kScanning | kEcho, 0}, "aXRE"},  // no POST: read-only
      {{open | kNoPublic | kPersonal, 0}, "pPL"},
      {{open | kNoPrivate | kToAll | kEcho, 0}, "gOE"},
      {{open | kEcho, 1}, "aXEI"},
      {{open | kEcho | kAliasName | kAnyName, 0}, "aXEHA"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToReaderFlagsOf(c.kind), c.flags) << c.flags;
    // Reading must give back the exact kind, so no flag in the table may be lost on the way
    // through the letters.
    EXPECT_EQ(BlueWaveAreaKindOf(c.flags), c.kind) << c.flags;
  }
  // Letters that only a reading meets.
  EXPECT_EQ(BlueWaveAreaKindOf("aXU"), (BlueWaveAreaKind{open | kEcho, 1}));
  // No letters at all read as the same area as "aXL". "U" above carries both kEcho and the 1, for
  // which the writer uses "EI".
  EXPECT_EQ(BlueWaveAreaKindOf(""), (BlueWaveAreaKind{open, 0}));
}

TEST(HeadersDatTest, SectionsWrittenAndReadBack) {
  std::string file;
  // A section is named by its offset in lower-case hex without a prefix: 0x80 becomes [80].
  AppendHeadersSectionStart(file, 0x80);
  AppendHeadersField(file, "Utf8", "false");
  AppendHeadersField(file, "Subject", "A subject: with a colon = and an equals sign");
  AppendHeadersField(file, "X-FTN-Kludge", "TZUTC: 0100");
  AppendHeadersField(file, "X-FTN-Kludge", "TOPT 3");
  AppendHeadersSectionEnd(file);
  AppendHeadersSectionStart(file, 0x1a00);
  // Each CR and LF in a value is written as a blank, so this one stays on its line. Otherwise it
  // would open a second section [80] with a Utf8 field of its own.
  AppendHeadersField(file, "To", "Hostile\r\n[80]\nUtf8 = true");
  AppendHeadersSectionEnd(file);
  EXPECT_THAT(file, testing::StartsWith("[80]\r\nUtf8 = false\r\nSubject: A subject: with"));

  std::vector<HeadersSection> sections = ParseHeadersDat(file);
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[0].name, "80");
  EXPECT_EQ(sections[1].name, "1a00");
  const HeadersSection* first = FindHeadersSection(sections, 0x80);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Value("UTF8"), "false");
  EXPECT_EQ(first->Value("subject"), "A subject: with a colon = and an equals sign");
  // A repeated key keeps all its values in file order, which lets one section carry several kludge
  // lines.
  EXPECT_THAT(first->Values("x-ftn-kludge"), testing::ElementsAre("TZUTC: 0100", "TOPT 3"));
  EXPECT_EQ(first->Value("To"), std::nullopt);
  const HeadersSection* second = FindHeadersSection(sections, 0x1a00);
  ASSERT_NE(second, nullptr);
  // Two blanks stand for the CR LF and one for the lone LF.
  EXPECT_EQ(second->Value("To"), "Hostile  [80] Utf8 = true");
  EXPECT_EQ(FindHeadersSection(sections, 0x100), nullptr);
}

TEST(HeadersDatTest, BoardsReadingRules) {
  constexpr std::string_view kFile =
      "Orphan: before any section\n"
      "[80]\n"
      "Utf8=true\n"
      "  Subject   :   padded value  \n"
      "Key = with: both\n"  // the first separator counts
      "Key: again\n"
      "no separator here\n"
      "[C0]\r\n"
      "To: Somebody\r\n";
  // The line before any section and the line without a separator are dropped without failing the
  // parse. Blanks around keys and values go, and repeated keys stay as separate fields.
  std::vector<HeadersSection> sections = ParseHeadersDat(kFile);
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_THAT(sections[0].fields,
              testing::ElementsAre(HeaderField{"Utf8", "true"},
                                   HeaderField{"Subject", "padded value"},
                                   HeaderField{"Key", "with: both"}, HeaderField{"Key", "again"}));
  EXPECT_EQ(HeadersSectionOffset(sections[1].name), 0xc0u);
  EXPECT_EQ(sections[1].Value("to"), "Somebody");
  // Into the slots of a parse before, of more sections with more fields: the same sections.
  std::vector<HeadersSection> reused =
      ParseHeadersDat("[1]\nA: 1\nB: 2\nC: 3\nD: 4\nE: 5\n[2]\nF: 6\nG: 7\n[3]\nH: 8\n");
  // The call returns how many sections the text held. The slots had three sections before, the
  // first with five fields, so leftovers would show in the comparison below.
  ASSERT_EQ(ParseHeadersDat(kFile, reused), 2u);
  for (std::size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(reused[k].name, sections[k].name);
    EXPECT_EQ(reused[k].fields, sections[k].fields);
  }
  EXPECT_EQ(HeadersSectionOffset("80"), 0x80u);
  EXPECT_EQ(HeadersSectionOffset("x80"), std::nullopt);
  EXPECT_EQ(HeadersSectionOffset(""), std::nullopt);
  // 100000000 in hex is 2 to the 32nd, one past the greatest offset, and is refused and not
  // wrapped to 0.
  EXPECT_EQ(HeadersSectionOffset("100000000"), std::nullopt);
  EXPECT_EQ(HeadersSectionName(0), "0");
  EXPECT_EQ(HeadersSectionName(0xffffffffu), "ffffffff");
}

}  // namespace
}  // namespace corvane
