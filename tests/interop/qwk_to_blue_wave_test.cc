// QWK-BW against a real reader: a board's QWK packet (the generator's, with HEADERS.DAT,
// QWKE lines and TOREADER.EXT) goes through corvane, and MultiMail opens the zipped Blue Wave
// files and shows every area with its count and every letter with its whole fields, its
// date, its private flag and its text, the kludge lines hidden.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <map>

#include "formats/qwk_extended.h"
#include "formats/qwk_message.h"
#include "interop/corvane_install.h"
#include "interop/multimail_test_fixture.h"
#include "interop/qwk_files.h"
#include "interop/saved_letters.h"
#include "packetgen/qwk_packet.h"
#include "testing/qwk_packet_reader.h"
#include "testing/whole_file.h"

namespace corvane::interop {
namespace {

struct QwkLetter {
  std::string from, to, subject, date;
  bool is_private = false;
  std::uint32_t number = 0;
  std::vector<std::string> lines;  // the text without the QWKE lines
};

// "DD Mon YY  HH:MM:SS" of a WhenWritten value YYYYMMDDhhmmss...
std::string BlueWaveDateOf(std::string_view when) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const int month = std::stoi(std::string(when.substr(4, 2)));
  return std::string(when.substr(6, 2)) + " " + kMonths[month - 1] + " " + std::string(when.substr(2, 2)) +
         "  " + std::string(when.substr(8, 2)) + ":" + std::string(when.substr(10, 2)) + ":" +
         std::string(when.substr(12, 2));
}

// The letters of a generated QWK packet by conference, fields whole as HEADERS.DAT has them.
std::map<std::uint16_t, std::vector<QwkLetter>> LettersOf(const std::filesystem::path& dir) {
  const std::vector<HeadersSection> sections = ParseHeadersDat(testing::ReadWholeFile(dir / "HEADERS.DAT"));
  std::map<std::uint16_t, std::vector<QwkLetter>> letters;
  for (const testing::QwkMessageRead& m : testing::ReadQwkMessages(testing::ReadWholeFile(dir / "MESSAGES.DAT"))) {
    const QwkMessageFields fields = ParseQwkHeader(m.header);
    const HeadersSection* section = FindHeadersSection(sections, (m.block - 1) * kQwkBlockSize);
    QwkLetter letter;
    // The Blue Wave fields hold 35 and 71 characters.
    letter.from = std::string(section->Value("Sender").value()).substr(0, 35);
    letter.to = std::string(section->Value("To").value()).substr(0, 35);
    letter.subject = std::string(section->Value("Subject").value()).substr(0, 71);
    letter.date = BlueWaveDateOf(section->Value("WhenWritten").value());
    letter.is_private = QwkStatusIsPrivate(fields.status);
    letter.number = fields.number;
    std::size_t k = 0;
    while (k < m.lines.size() && (m.lines[k].starts_with("Subject: ") || m.lines[k].starts_with("To: ") ||
                                  m.lines[k].starts_with("From: ")))
      ++k;
    while (k > 0 && k < m.lines.size() && m.lines[k].empty()) ++k;
    letter.lines.assign(m.lines.begin() + static_cast<std::ptrdiff_t>(k), m.lines.end());
    letters[fields.conference].push_back(letter);
  }
  return letters;
}

std::vector<std::string> Trimmed(std::vector<std::string> lines) {
  for (std::string& line : lines)
    while (!line.empty() && line.back() == ' ') line.pop_back();
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

bool ToTheUser(const std::string& to) {
  std::string upper = to;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper == "JOHN SMITH" || upper == "JACK";
}

TEST_F(MultiMailTest, BoardQwkPacketThroughQwkBwReadsInMultiMailAndItsRepliesGoBack) {
  CorvaneInstall corvane;
  packetgen::QwkMailOptions options;
  options.seed = 4;
  options.messages = 40;
  options.conferences = 4;
  options.bbs_id = "BOARD";
  options.dir = corvane.packet_dir().string();
  std::filesystem::create_directories(corvane.packet_dir());
  const packetgen::QwkMailSummary summary = packetgen::WriteQwkMailPacket(options);
  ASSERT_GT(summary.long_fields, 0u);
  const auto expected = LettersOf(corvane.packet_dir());
  ProgramResult converted = corvane.Run("BOARD", "QWK-BW");
  ASSERT_EQ(converted.exit_code, 0) << converted.output;
  session().PackMailPacket(corvane.packet_dir(), {"BOARD.INF", "BOARD.MIX", "BOARD.FTI", "BOARD.DAT"},
                           "board.su1");
  session().Start("board.su1");
  const std::vector<AreaRow> rows = session().Areas();
  int personal = 0;
  for (const auto& [conference, letters] : expected) {
    const std::string number = std::to_string(conference);
    auto row = std::find_if(rows.begin(), rows.end(), [&](const AreaRow& r) { return r.number == number; });
    ASSERT_NE(row, rows.end()) << "area " << number << " missing";
    EXPECT_EQ(row->total, static_cast<int>(letters.size())) << "area " << number;
  }
  for (const auto& [conference, letters] : expected) {
    SCOPED_TRACE("area " + std::to_string(conference));
    session().OpenArea(std::to_string(conference));
    const std::string saved = session().SaveAllLetters();
    const std::vector<SavedLetter> shown = ParseSavedLetters(saved);
    ASSERT_EQ(shown.size(), letters.size()) << saved;
    std::vector<bool> expected_private;
    for (std::size_t k = 0; k < letters.size(); ++k) {
      SCOPED_TRACE("letter " + std::to_string(k + 1));
      EXPECT_EQ(shown[k].from, letters[k].from);
      EXPECT_EQ(shown[k].to, letters[k].to);
      EXPECT_EQ(shown[k].subject, letters[k].subject);
      EXPECT_EQ(shown[k].date, letters[k].date);
      // The text as it was; the MSGID of HEADERS.DAT is a kludge, which a reader hides.
      EXPECT_EQ(Trimmed(shown[k].body), Trimmed(letters[k].lines));
      expected_private.push_back(letters[k].is_private);
      personal += ToTheUser(letters[k].to) ? 1 : 0;
    }
    EXPECT_EQ(session().PrivateFlags(static_cast<int>(letters.size())), expected_private);
    session().CloseArea();
  }
  ASSERT_GT(personal, 0);
  const auto pers = std::find_if(rows.begin(), rows.end(), [](const AreaRow& r) { return r.number == "PERS"; });
  ASSERT_NE(pers, rows.end());
  EXPECT_EQ(pers->total, personal);

  // A reply written on the Blue Wave packet goes back through BW-REP into its conference,
  // referring to the letter it answers.
  const std::uint16_t conference = std::next(expected.begin())->first;
  session().SetReplyText("A reply from the Blue Wave side.\n");
  session().OpenArea(std::to_string(conference));
  session().ReplyToLetter(1, "", false);
  session().CloseArea();
  ASSERT_EQ(session().Quit(), 0);
  MultiMailSession::Unpack(session().reply_dir() / "board.new", corvane.reply_dir());
  ProgramResult bw_rep = corvane.Run("BOARD", "BW-REP");
  ASSERT_EQ(bw_rep.exit_code, 0) << bw_rep.output;
  const std::vector<QwkMessage> replies = ReadQwkMessages(testing::ReadWholeFile(corvane.reply_dir() / "BOARD.MSG"));
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].conference, conference);
  EXPECT_EQ(replies[0].reference, std::to_string(std::next(expected.begin())->second[1].number));
}

}  // namespace
}  // namespace corvane::interop
