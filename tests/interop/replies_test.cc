// The reply conversions against a real reader. Replies that MultiMail writes to a QWK
// packet go through REP-BW and show in MultiMail beside the Blue Wave packet; those Blue
// Wave replies go through BW-REP and show beside the QWK packet again; and replies that
// MultiMail writes to the Blue Wave packet itself (a .UPL without .UPI) go through BW-REP
// and show beside the QWK packet.
#include <gtest/gtest.h>

#include <ctime>

#include "interop/corvane_install.h"
#include "interop/expected_letters.h"
#include "interop/multimail_test_fixture.h"
#include "interop/qwk_files.h"
#include "testing/blue_wave_packet_writer.h"
#include "testing/scoped_time_zone.h"
#include "testing/whole_file.h"

namespace corvane::interop {

using testing::ReadWholeFile;
namespace {

bool EndsWith(const std::string& name, const std::string& ext) {
  return name.size() >= ext.size() && name.substr(name.size() - ext.size()) == ext;
}

// A Blue Wave packet with a copy of its files kept aside, and the QWK packet corvane made
// of it in its packet directory (which also leaves corvane its copy of the .INF).
struct ConvertedPacket {
  testing::BlueWavePacket packet = testing::SampleBlueWavePacket(11, 4, 12);
  CorvaneInstall corvane;
  std::filesystem::path blue_wave_files = corvane.home() / "bluewave";

  ConvertedPacket() {
    std::filesystem::create_directory(blue_wave_files);
    testing::WriteBlueWavePacket(packet, blue_wave_files);
    testing::WriteBlueWavePacket(packet, corvane.packet_dir());
    ProgramResult converted = corvane.Run(packet.bbs_id, "BW-QWK");
    if (converted.exit_code != 0) throw std::runtime_error("BW-QWK failed:\n" + converted.output);
  }

  const testing::BlueWaveArea& Area(const std::string& number) const {
    for (const auto& area : packet.areas)
      if (area.number == number) return area;
    throw std::logic_error("no area " + number);
  }

  void OpenQwk(MultiMailSession& session) const {
    std::vector<std::string> names;
    for (const std::string& name : CorvaneInstall::FilesIn(corvane.packet_dir()))
      if (!EndsWith(name, ".INF")) names.push_back(name);
    session.PackMailPacket(corvane.packet_dir(), names, "sample.qwk");
    session.Start("sample.qwk");
  }

  void OpenBlueWave(MultiMailSession& session) const {
    session.PackMailPacket(blue_wave_files, CorvaneInstall::FilesIn(blue_wave_files), "sample.su1");
    session.Start("sample.su1");
  }
};

// A letter for MultiMail to write: a reply to the letter at reply_to (0-based) of the area,
// or a new letter when reply_to is -1.
struct Letter {
  std::string area;
  int reply_to = -1;
  std::string to;  // new letters only; a reply goes to the author of its letter
  std::string subject;
  bool is_private = false;
  std::vector<std::string> lines;
};

const std::vector<Letter>& Letters() {
  static const std::vector<Letter> letters = {
      {"11", 0, "", "Re: your letter", true, {"First reply, private.", "With a second line."}},
      {"21", -1, "Mary Ann", "New topic here", false, {"A new letter in the third area."}},
      {"0", 1, "", "About that", false, {"High bytes \x82\xE9 pass through.", "", "After a gap."}},
  };
  return letters;
}

std::string AddresseeOf(const Letter& letter, const ConvertedPacket& converted) {
  if (letter.reply_to < 0) return letter.to;
  return converted.Area(letter.area).messages.at(static_cast<std::size_t>(letter.reply_to)).from;
}

void WriteLetters(MultiMailSession& session, const std::vector<Letter>& letters) {
  for (const Letter& letter : letters) {
    std::string text;
    for (const std::string& line : letter.lines) text += line + "\n";
    session.SetReplyText(text);
    session.OpenArea(letter.area);
    if (letter.reply_to >= 0)
      session.ReplyToLetter(letter.reply_to, letter.subject, letter.is_private);
    else
      session.EnterLetter(letter.to, letter.subject, letter.is_private);
    session.CloseArea();
  }
}

struct ShownReplies {
  std::string saved;
  std::vector<SavedLetter> letters;
  std::vector<bool> private_flags;
  int count_in_area_list = -1;
};

ShownReplies RepliesShown(MultiMailSession& session) {
  ShownReplies shown;
  for (const AreaRow& row : session.Areas())
    if (row.number == "REPLY") shown.count_in_area_list = row.total;
  if (shown.count_in_area_list <= 0) return shown;
  session.OpenArea("REPLY");
  shown.saved = session.SaveAllLetters();
  shown.letters = ParseSavedLetters(shown.saved);
  shown.private_flags = session.PrivateFlags(static_cast<int>(shown.letters.size()));
  session.CloseArea();
  return shown;
}

// The body as MultiMail saved it, without the tear line and blank lines it adds at the end.
std::vector<std::string> TextOf(const SavedLetter& letter) {
  std::vector<std::string> lines = letter.body;
  auto drop_blank_end = [&lines] {
    while (!lines.empty() && lines.back().find_first_not_of(' ') == std::string::npos) lines.pop_back();
  };
  drop_blank_end();
  if (!lines.empty() && lines.back().rfind("--- MultiMail", 0) == 0) lines.pop_back();
  drop_blank_end();
  return lines;
}

// The date as MultiMail shows it for a Blue Wave reply: "Dec 20 2026  22:07".
std::string BlueWaveReplyDate(const QwkMessage& reply) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  int month = std::stoi(reply.date.substr(0, 2));
  return std::string(kMonths[month - 1]) + " " + reply.date.substr(3, 2) + " 20" +
         reply.date.substr(6, 2) + "  " + reply.time;
}

// The date as MultiMail shows it for a QWK reply: "12-20-26 22:07".
std::string QwkReplyDate(const QwkMessage& reply) { return reply.date + " " + reply.time; }

// The Unix times of the records of a .UPL in MultiMail's layout, as local QWK dates of the
// tests' zone.
std::vector<std::string> UplDates(const std::string& upl) {
  testing::ScopedTimeZone zone(kTimeZone);
  std::vector<std::string> dates;
  for (std::size_t at = 256; at + 320 <= upl.size(); at += 320) {
    std::time_t time = 0;
    for (int i = 3; i >= 0; --i) time = time << 8 | static_cast<unsigned char>(upl[at + 156 + i]);
    std::tm fields{};
    localtime_r(&time, &fields);
    char text[32];
    std::strftime(text, sizeof text, "%m-%d-%y %H:%M", &fields);
    dates.push_back(text);
  }
  return dates;
}

// Each planned letter shown as a reply in the area of the same number, with its addressee,
// subject, privacy and text.
void ExpectRepliesShow(const ShownReplies& shown, const std::vector<Letter>& letters,
                       const ConvertedPacket& converted, const std::string& from,
                       const std::vector<std::string>& dates) {
  ASSERT_EQ(shown.count_in_area_list, static_cast<int>(letters.size()));
  ASSERT_EQ(shown.letters.size(), letters.size()) << shown.saved;
  for (std::size_t k = 0; k < letters.size(); ++k) {
    const SavedLetter& saved = shown.letters[k];
    SCOPED_TRACE("reply " + std::to_string(k + 1) + " of what MultiMail saved:\n" + shown.saved);
    EXPECT_EQ(saved.area, converted.Area(letters[k].area).title);
    EXPECT_EQ(saved.to, AddresseeOf(letters[k], converted));
    EXPECT_EQ(saved.subject, letters[k].subject);
    EXPECT_EQ(saved.from, from);
    EXPECT_EQ(saved.date, dates.at(k));
    EXPECT_EQ(TextOf(saved), letters[k].lines);
    EXPECT_EQ(shown.private_flags.at(k), letters[k].is_private);
  }
}

struct RepBwResult {
  std::vector<QwkMessage> qwk_replies;  // what MultiMail wrote
  std::vector<std::string> names;       // the files REP-BW made of them
};

// MultiMail writes the QWK replies; corvane REP-BW turns them into Blue Wave replies in its
// reply directory.
RepBwResult QwkRepliesThroughRepBw(MultiMailSession& session, const ConvertedPacket& converted) {
  converted.OpenQwk(session);
  WriteLetters(session, Letters());
  if (session.Quit() != 0) throw std::runtime_error("MultiMail failed\n" + session.Dump());
  std::vector<std::string> names =
      MultiMailSession::Unpack(session.reply_dir() / "sample.rep", converted.corvane.reply_dir());
  if (names != std::vector<std::string>{"SAMPLE.MSG"})
    throw std::runtime_error("unexpected files in MultiMail's QWK reply packet");
  RepBwResult result;
  result.qwk_replies = ReadQwkMessages(ReadWholeFile(converted.corvane.reply_dir() / "SAMPLE.MSG"));
  ProgramResult rep_bw = converted.corvane.Run("SAMPLE", "REP-BW");
  if (rep_bw.exit_code != 0) throw std::runtime_error("REP-BW failed:\n" + rep_bw.output);
  result.names = CorvaneInstall::FilesIn(converted.corvane.reply_dir());
  return result;
}

TEST_F(MultiMailTest, QwkRepliesOfMultiMailThroughRepBwShowBesideTheBlueWavePacket) {
  ConvertedPacket converted;
  RepBwResult rep_bw = QwkRepliesThroughRepBw(session(), converted);
  EXPECT_EQ(rep_bw.names,
            (std::vector<std::string>{"0.001", "11.001", "21.001", "SAMPLE.UPI", "SAMPLE.UPL"}));
  std::vector<std::string> dates;
  for (const QwkMessage& reply : rep_bw.qwk_replies) dates.push_back(BlueWaveReplyDate(reply));

  RestartSession();
  session().PackReplyPacket(converted.corvane.reply_dir(), rep_bw.names, "sample.new");
  converted.OpenBlueWave(session());
  ExpectRepliesShow(RepliesShown(session()), Letters(), converted, "John Smith", dates);
  EXPECT_EQ(session().Quit(), 0);
}

TEST_F(MultiMailTest, BlueWaveRepliesFromRepBwThroughBwRepShowBesideTheQwkPacket) {
  ConvertedPacket converted;
  RepBwResult rep_bw = QwkRepliesThroughRepBw(session(), converted);
  std::vector<std::string> dates;
  for (const QwkMessage& reply : rep_bw.qwk_replies) dates.push_back(QwkReplyDate(reply));
  ProgramResult bw_rep = converted.corvane.Run("SAMPLE", "BW-REP");
  ASSERT_EQ(bw_rep.exit_code, 0) << bw_rep.output;
  ASSERT_EQ(CorvaneInstall::FilesIn(converted.corvane.reply_dir()),
            std::vector<std::string>{"SAMPLE.MSG"});
  // The date and time MultiMail wrote, through a Unix time and back in the same zone; and
  // the thread: each reply refers to the message MultiMail answered (checked in the bytes
  // of the packet MultiMail is then given).
  std::vector<QwkMessage> back =
      ReadQwkMessages(ReadWholeFile(converted.corvane.reply_dir() / "SAMPLE.MSG"));
  ASSERT_EQ(back.size(), rep_bw.qwk_replies.size());
  for (std::size_t k = 0; k < back.size(); ++k) {
    SCOPED_TRACE("reply " + std::to_string(k + 1));
    EXPECT_EQ(back[k].date, rep_bw.qwk_replies[k].date);
    EXPECT_EQ(back[k].time, rep_bw.qwk_replies[k].time);
    EXPECT_EQ(back[k].reference, rep_bw.qwk_replies[k].reference);
    EXPECT_EQ(back[k].reference.find_first_not_of(' ') != std::string::npos,
              Letters()[k].reply_to >= 0);
  }

  RestartSession();
  session().PackReplyPacket(converted.corvane.reply_dir(), {"SAMPLE.MSG"}, "sample.rep");
  converted.OpenQwk(session());
  ExpectRepliesShow(RepliesShown(session()), Letters(), converted, "John Smith", dates);
  EXPECT_EQ(session().Quit(), 0);
}

TEST_F(MultiMailTest, BlueWaveRepliesOfMultiMailThroughBwRepShowBesideTheQwkPacket) {
  ConvertedPacket converted;
  converted.OpenBlueWave(session());
  WriteLetters(session(), Letters());
  ASSERT_EQ(session().Quit(), 0);
  std::vector<std::string> names =
      MultiMailSession::Unpack(session().reply_dir() / "sample.new", converted.corvane.reply_dir());
  // A reader of the format's level 3: a .UPL and one text file per reply, no .UPI.
  ASSERT_EQ(names, (std::vector<std::string>{"00000.MSG", "00001.MSG", "00002.MSG", "SAMPLE.UPL"}));
  const std::vector<std::string> dates = UplDates(ReadWholeFile(converted.corvane.reply_dir() / "SAMPLE.UPL"));
  ProgramResult bw_rep = converted.corvane.Run("SAMPLE", "BW-REP");
  ASSERT_EQ(bw_rep.exit_code, 0) << bw_rep.output;
  ASSERT_EQ(CorvaneInstall::FilesIn(converted.corvane.reply_dir()),
            std::vector<std::string>{"SAMPLE.MSG"});
  std::vector<QwkMessage> replies =
      ReadQwkMessages(ReadWholeFile(converted.corvane.reply_dir() / "SAMPLE.MSG"));
  ASSERT_EQ(replies.size(), Letters().size());
  for (std::size_t k = 0; k < replies.size(); ++k)
    EXPECT_EQ(std::to_string(replies[k].conference), Letters()[k].area) << "reply " << k + 1;

  RestartSession();
  session().PackReplyPacket(converted.corvane.reply_dir(), {"SAMPLE.MSG"}, "sample.rep");
  converted.OpenQwk(session());
  // MultiMail signs Blue Wave replies with the login name as the .INF has it.
  ExpectRepliesShow(RepliesShown(session()), Letters(), converted, converted.packet.login_name,
                    dates);
  EXPECT_EQ(session().Quit(), 0);
}

// The archive form between MultiMail's own files: the Blue Wave packet as sample.su1
// becomes SAMPLE.QWK, which MultiMail reads with every message; MultiMail's replies to it,
// sample.rep, become SAMPLE.NEW, which MultiMail shows beside the Blue Wave packet.
TEST_F(MultiMailTest, ArchiveFormFromBlueWavePacketToQwkAndFromMultiMailRepToNew) {
  ConvertedPacket converted;
  const std::filesystem::path out = converted.corvane.home() / "out";
  std::filesystem::create_directory(out);
  const std::filesystem::path su1 = session().PackMailPacket(
      converted.blue_wave_files, CorvaneInstall::FilesIn(converted.blue_wave_files), "sample.su1");
  ProgramResult mail = converted.corvane.Convert({su1.string(), "-o", out.string()});
  ASSERT_EQ(mail.exit_code, 0) << mail.output;
  std::filesystem::copy_file(out / "SAMPLE.QWK", session().packet_dir() / "sample.qwk");
  session().Start("sample.qwk");
  const std::vector<AreaRow> rows = session().Areas();
  for (const testing::BlueWaveArea& area : converted.packet.areas) {
    auto row = std::find_if(rows.begin(), rows.end(), [&area](const AreaRow& r) { return r.number == area.number; });
    ASSERT_NE(row, rows.end()) << "area " << area.number;
    EXPECT_EQ(row->total, static_cast<int>(area.messages.size())) << "area " << area.number;
    if (area.messages.empty()) continue;
    session().OpenArea(area.number);
    const std::string saved = session().SaveAllLetters();
    const std::vector<SavedLetter> letters = ParseSavedLetters(saved);
    ASSERT_EQ(letters.size(), area.messages.size()) << saved;
    for (std::size_t k = 0; k < letters.size(); ++k)
      EXPECT_EQ(CompareLetter(ExpectedFromBlueWave(area.messages[k], true), letters[k]), "")
          << "area " << area.number << ", letter " << k + 1;
    session().CloseArea();
  }
  WriteLetters(session(), Letters());
  ASSERT_EQ(session().Quit(), 0);

  const std::filesystem::path rep = session().reply_dir() / "sample.rep";
  ASSERT_EQ(MultiMailSession::Unpack(rep, converted.corvane.home() / "rep"), std::vector<std::string>{"SAMPLE.MSG"});
  std::vector<std::string> dates;
  for (const QwkMessage& reply : ReadQwkMessages(ReadWholeFile(converted.corvane.home() / "rep/SAMPLE.MSG")))
    dates.push_back(BlueWaveReplyDate(reply));
  ProgramResult replies = converted.corvane.Convert({rep.string(), "-o", out.string()});
  ASSERT_EQ(replies.exit_code, 0) << replies.output;
  EXPECT_NE(replies.output.find("/data/corvane/SAMPLE.INF"), std::string::npos) << replies.output;
  EXPECT_TRUE(std::filesystem::is_empty(converted.corvane.scratch_parent()));

  RestartSession();
  std::filesystem::copy_file(out / "SAMPLE.NEW", session().reply_dir() / "sample.new");
  converted.OpenBlueWave(session());
  ExpectRepliesShow(RepliesShown(session()), Letters(), converted, "John Smith", dates);
  EXPECT_EQ(session().Quit(), 0);
}

}  // namespace
}  // namespace corvane::interop
