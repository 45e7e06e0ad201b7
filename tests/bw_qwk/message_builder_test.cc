// The reflow of message texts into QWK lines, as tables of texts and the bytes they give.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "modes/bw_qwk/message_text.h"

namespace corvane {
namespace {

const std::string kEnd = "\xE3";

// Runs the builder on text (its first byte is passed over, as the driver does) and returns
// the finished, padded text.
std::string Build(const std::string& text, const std::string& subject = "Short") {
  std::vector<std::uint8_t> out(ReflowBound(text.size()));
  std::size_t length = BuildMessageText(reinterpret_cast<const std::uint8_t*>(text.data()),
                                        text.size(), 2, subject, out.data());
  EXPECT_LE(length, out.size());
  length = FinishMessageText(out.data(), length);
  EXPECT_LE(length, out.size());
  return std::string(out.begin(), out.begin() + length);
}

// Lines joined by terminators, then one terminator and blanks to a whole block.
std::string Blocks(const std::vector<std::string>& lines) {
  std::string joined;
  for (const auto& line : lines) joined += line + kEnd;
  joined.resize((joined.size() + 127) / 128 * 128, ' ');
  return joined;
}

std::string Repeat(const std::string& piece, std::size_t times) {
  std::string s;
  for (std::size_t i = 0; i < times; ++i) s += piece;
  return s;
}

struct ReflowCase {
  const char* name;
  std::string text;  // as stored in the .DAT, leading blank included
  std::string subject;
  std::vector<std::string> lines;
};

// ctest lists the case by its name, not by the bytes of the struct.
void PrintTo(const ReflowCase& reflow, std::ostream* out) { *out << reflow.name; }

std::string LongSubjectLine(const std::string& subject) {
  std::string padded = subject;
  if (padded.size() < 60) padded.resize(60, ' ');
  return "\xFF@SUBJECT:" + padded + "N";
}

const std::string kSeven = "abcdef ";  // 7 characters with a blank at the end
const std::string kParagraph = Repeat(kSeven, 29).substr(0, 200);
const std::string kSubject26 = "Twenty-six characters long";

class ReflowTest : public ::testing::TestWithParam<ReflowCase> {};

TEST_P(ReflowTest, GivesTheLines) {
  const ReflowCase& c = GetParam();
  EXPECT_EQ(Build(c.text, c.subject), Blocks(c.lines));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ReflowTest,
    ::testing::Values(
        ReflowCase{"Hello", " Hello\r\n", "Hi", {"Hello"}},
        ReflowCase{"EmptyText", "", "Hi", {""}},
        ReflowCase{"OnlyTheLeadingBlank", " ", "Hi", {""}},
        // Each line ends just after its last blank within 80 characters, blank kept.
        ReflowCase{"Paragraph200",
                   " " + kParagraph,
                   "Hi",
                   {Repeat(kSeven, 11), Repeat(kSeven, 11), Repeat(kSeven, 6) + "abcd"}},
        ReflowCase{
            "EightyFiveLetters", " " + std::string(85, 'x'), "Hi", {std::string(80, 'x'), "xxxxx"}},
        ReflowCase{"CrLfIsOneLineEnd", " one\r\ntwo\r\nthree", "Hi", {"one", "two", "three"}},
        ReflowCase{"LoneLfIsDropped", " one\ntwo", "Hi", {"onetwo"}},
        ReflowCase{"Hex8DEndsALine", " one\x8Dtwo", "Hi", {"one", "two"}},
        ReflowCase{
            "KludgeByteDropped", " \x01MSGID: 1:2/3 4f\r\nBody", "Hi", {"MSGID: 1:2/3 4f", "Body"}},
        // A 0x01 as the text's last byte is kept (it is not trimmed); an LF there is trimmed.
        ReflowCase{"LastByteKludgeKept", " a\r\n\x01", "Hi", {"a", "\x01"}},
        ReflowCase{"LastByteLfTrimmed", " a\r\n\n", "Hi", {"a"}},
        ReflowCase{"TrailingEmptyLinesAndBlanksTrimmed", " a\r\n  \r\n\r\n \xE3\r\n", "Hi", {"a"}},
        ReflowCase{"EmptyLinesInsideKept", " a\r\n\r\nb", "Hi", {"a", "", "b"}},
        ReflowCase{
            "BreaksAfterHyphenAndStop",
            " " + std::string(70, 'a') + "-" + std::string(20, 'b') + ". " + std::string(3, 'c'),
            "Hi",
            {std::string(70, 'a') + "-", std::string(20, 'b') + ". ccc"}},
        ReflowCase{"BreakCharacterAtPositionOne",
                   " -" + std::string(100, 'z'),
                   "Hi",
                   {"-", std::string(80, 'z'), std::string(20, 'z')}},
        ReflowCase{"Subject25GivesNoLine", " body", std::string(25, 's'), {"body"}},
        ReflowCase{"Subject26GivesLongSubjectLine",
                   " body",
                   kSubject26,
                   {LongSubjectLine(kSubject26), "body"}},
        ReflowCase{"Subject72UsedWhole",
                   "",
                   std::string(72, 'q'),
                   {LongSubjectLine(std::string(72, 'q'))}},
        // A line of exactly 80 characters gains no empty line after it.
        ReflowCase{"EightyDashesThenCrLf",
                   " " + std::string(80, '-') + "\r\nnext",
                   "Hi",
                   {std::string(80, '-'), "next"}},
        ReflowCase{"EightyLettersThenCr",
                   " " + std::string(80, 'y') + "\rnext",
                   "Hi",
                   {std::string(80, 'y'), "next"}},
        ReflowCase{"BlankAtEightyThenCr",
                   " " + std::string(79, 'y') + " \r\rnext",
                   "Hi",
                   {std::string(79, 'y') + " ", "", "next"}},
        ReflowCase{"EightyThenKludgeThenCr",
                   " " + std::string(80, 'y') + "\x01\rnext",
                   "Hi",
                   {std::string(80, 'y'), "next"}},
        // After a break that leaves characters over, a line end still ends that rest.
        ReflowCase{"RestOfBrokenLineEndedByCr",
                   " " + std::string(75, 'a') + " " + std::string(4, 'b') + "\r\nc",
                   "Hi",
                   {std::string(75, 'a') + " ", "bbbb", "c"}}),
    [](const ::testing::TestParamInfo<ReflowCase>& info) { return std::string(info.param.name); });

TEST(FinishMessageTextTest, BlockBoundaries) {
  // 80 + terminator + 46 + terminator = 128 bytes: one block, no padding.
  std::string exact = Build(" " + std::string(126, 'a'));
  EXPECT_EQ(exact.size(), 128u);
  EXPECT_EQ(exact.back(), '\xE3');
  EXPECT_EQ(Build(" " + std::string(127, 'a')).size(), 256u);
}

// The reflow as the rules read, one character at a time, to check the run-wise builder
// on texts full of every kind of special byte.
std::string ReferenceReflow(const std::string& text, const std::string& subject) {
  auto is_break = [](unsigned char c) { return c == ' ' || c == '-' || c == '.'; };
  std::string out;
  if (subject.size() > 25) out += LongSubjectLine(subject) + kEnd;
  std::string line;
  bool full_line_ended = false;
  for (std::size_t pos = 1; pos < text.size();) {
    unsigned char c = text[pos++];
    if ((c == 0x01 || c == 0x0A) && pos < text.size()) continue;
    if (c == 0x0D || c == 0x8D) {
      if (!full_line_ended) {
        out += line + kEnd;
        line.clear();
      }
      full_line_ended = false;
      continue;
    }
    full_line_ended = false;
    line += static_cast<char>(c);
    if (line.size() >= 80) {
      std::size_t last_break = 0;
      for (std::size_t i = 0; i < line.size(); ++i)
        if (is_break(line[i])) last_break = i + 1;
      if (last_break == 0 || last_break == line.size()) {
        out += line + kEnd;
        line.clear();
        full_line_ended = true;
      } else {
        out += line.substr(0, last_break) + kEnd;
        line = line.substr(last_break);
      }
    }
  }
  out += line + kEnd;
  while (!out.empty()) {
    unsigned char c = out.back();
    if (c != 0x0A && c != 0x0D && c != 0x20 && c != 0x8D && c != 0xE3) break;
    out.pop_back();
  }
  out += kEnd;
  out.resize((out.size() + 127) / 128 * 128, ' ');
  return out;
}

TEST(ReflowTest, MatchesCharacterByCharacterReflowOnRandomTexts) {
  const std::string alphabet = "abcdefgh  -.\r\n\x01\x8D\xE3\xFF";
  std::mt19937 random(20240601);
  for (int round = 0; round < 2000; ++round) {
    std::size_t length = random() % 600;
    std::string text;
    // Some texts favour long runs of letters, others special bytes.
    std::size_t letters_bias = random() % 8;
    for (std::size_t i = 0; i < length; ++i)
      text += random() % 8 < letters_bias ? 'w' : alphabet[random() % alphabet.size()];
    std::string subject(random() % 40, 's');
    ASSERT_EQ(Build(text, subject), ReferenceReflow(text, subject)) << "round " << round;
  }
}

// The 16-byte scan against the eight-byte one, on texts where special bytes fall at every
// position of a 16-byte load and lines end at every offset.
TEST(ReflowTest, WideScanGivesTheBytesOfThePortableOne) {
  const std::string special = std::string("  -.\r\n\x01\x8D\xE3\xFF\t\x0E\x0C\x00\xC3\xA9", 16);
  std::mt19937 random(20261221);
  std::vector<std::uint8_t> wide, portable;
  for (int round = 0; round < 200000; ++round) {
    std::size_t length = random() % (round % 100 == 0 ? 3000 : 260);
    std::string text;
    std::size_t letters_bias = 1 + random() % 64;  // letters per special byte, about
    for (std::size_t i = 0; i < length; ++i)
      text += random() % letters_bias != 0 ? static_cast<char>('a' + random() % 26)
                                           : special[random() % special.size()];
    std::string subject(random() % 40, 's');
    wide.assign(ReflowBound(text.size()), 0);
    portable.assign(ReflowBound(text.size()), 0);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::size_t wide_length = BuildMessageText(bytes, text.size(), 2, subject, wide.data());
    std::size_t portable_length =
        BuildMessageTextPortable(bytes, text.size(), 2, subject, portable.data());
    ASSERT_EQ(std::string(wide.begin(), wide.begin() + wide_length),
              std::string(portable.begin(), portable.begin() + portable_length))
        << "round " << round;
    if (round % 4 != 0) continue;
    // The extended dialects, with their QWKE lines in place of the subject.
    for (TextDialect dialect : {TextDialect::kCp437, TextDialect::kUtf8}) {
      wide_length = BuildExtendedMessageText(dialect, bytes, text.size(), 2, subject, wide.data());
      portable_length =
          BuildExtendedMessageTextPortable(dialect, bytes, text.size(), 2, subject, portable.data());
      ASSERT_EQ(std::string(wide.begin(), wide.begin() + wide_length),
                std::string(portable.begin(), portable.begin() + portable_length))
          << "round " << round << ", dialect " << static_cast<int>(dialect);
    }
  }
}

TEST(ReflowTest, WorstCaseFitsTheBound) {
  // A break character at the start of every line makes the most terminators.
  std::string text = " ";
  while (text.size() < 64496) text += "-" + std::string(79, 'k') + "k";
  text.resize(64496);
  std::string built = Build(text, std::string(72, 's'));
  EXPECT_EQ(built, ReferenceReflow(text, std::string(72, 's')));
}

}  // namespace
}  // namespace corvane
