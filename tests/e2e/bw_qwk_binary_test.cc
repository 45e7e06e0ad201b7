// The built program converts a generated Blue Wave packet of several areas and a few
// hundred messages into a complete QWK packet, and keeps the packet when a file of the
// QWK packet cannot be written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "formats/qwk_message.h"
#include "testing/blue_wave_packet_writer.h"
#include "testing/qwk_packet_reader.h"
#include "testing/run_as_nobody.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace corvane {
namespace {

using testing::BlueWaveMessage;
using testing::BlueWavePacket;

std::string Pad(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// MM-DD-YY and HH:MM of the generator's two date forms.
std::string QwkDateAndTime(const std::string& date) {
  if (date[2] == '-') return date.substr(0, 8) + date.substr(10, 5);
  static const std::string kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
  int month = static_cast<int>(kMonths.find(date.substr(3, 3))) / 3 + 1;
  std::string mm = {static_cast<char>('0' + month / 10), static_cast<char>('0' + month % 10)};
  return mm + "-" + date.substr(0, 2) + "-" + date.substr(7, 2) + date.substr(11, 5);
}

// The body as the lines carry it when joined: the reflow only adds line breaks, and drops
// CR, LF and 0x01 bytes.
std::string JoinedBody(const std::string& text) {
  std::string joined;
  for (char c : text)
    if (c != '\r' && c != '\n' && c != '\x01') joined += c;
  return joined;
}

class BwQwkBinaryTest : public ::testing::Test {
 protected:
  BwQwkBinaryTest() {
    for (const char* dir : {"bin", "packet", "replies"})
      std::filesystem::create_directory(root.path() / dir);
    program = testing::CopyProgram(root);
    root.Write("bin/corvane.CFG", root.file("packet") + "\r\n" + root.file("replies") + "\r\n");
    packet = testing::SampleBlueWavePacket(2024, 6, 320);
    testing::WriteBlueWavePacket(packet, root.path() / "packet");
  }

  testing::ProgramRun Corvane(std::optional<unsigned long long> file_size_limit = {}) {
    testing::ProgramStart start;
    start.path = program;
    start.arguments = {program, packet.bbs_id, "BW-QWK"};
    start.directory = root.path().string();
    start.file_size_limit = file_size_limit;
    return testing::RunProgram(start);
  }
  std::string Packet(const std::string& name) const { return root.Read("packet/" + name); }
  bool InPacket(const std::string& name) const { return root.Exists("packet/" + name); }

  testing::TempDir root;
  std::string program;
  BlueWavePacket packet;
};

TEST_F(BwQwkBinaryTest, ConvertsEveryMessageAndDeletesTheInputs) {
  testing::ProgramRun run = Corvane();
  ASSERT_EQ(run.exit_code, 0) << run.standard_output << run.standard_error;
  EXPECT_NE(run.standard_output.find(" Conf  Msg#    Message To                Subject"),
            std::string::npos);

  auto messages = testing::ReadQwkMessages(Packet("MESSAGES.DAT"));
  ASSERT_EQ(messages.size(), 320u);
  EXPECT_EQ(Packet("MESSAGES.DAT").size() % 128, 0u);
  EXPECT_EQ(Packet("MESSAGES.DAT").substr(0, 36), "Produced by Qmail compatible Corvane");

  std::map<int, std::vector<testing::NdxEntry>> conference_index;
  std::vector<testing::NdxEntry> personal_index;
  std::size_t at = 0;
  for (const auto& area : packet.areas) {
    int conference = std::stoi(area.number);
    for (std::size_t m = 0; m < area.messages.size(); ++m, ++at) {
      const BlueWaveMessage& sent = area.messages[m];
      const testing::QwkMessageRead& got = messages[at];
      SCOPED_TRACE("message " + std::to_string(at + 1));
      EXPECT_EQ(got.Field(qwk::kStatus, 1), sent.flags & 1 ? "*" : " ");
      EXPECT_EQ(got.Field(qwk::kNumber, qwk::kNumberWidth), Pad(std::to_string(m + 1), 7));
      EXPECT_EQ(got.Field(qwk::kDate, 13), QwkDateAndTime(sent.date));
      EXPECT_EQ(got.Field(qwk::kTo, 25), Pad(sent.to.substr(0, 25), 25));
      EXPECT_EQ(got.Field(qwk::kFrom, 25), Pad(sent.from.substr(0, 25), 25));
      EXPECT_EQ(got.Field(qwk::kSubject, 25), Pad(sent.subject.substr(0, 25), 25));
      EXPECT_EQ(got.Field(qwk::kReference, 8), Pad(std::to_string(sent.reply_to), 8));
      EXPECT_EQ(got.header.bytes[qwk::kActive], 0xE1);
      EXPECT_EQ(got.header.Word(qwk::kConference), conference);
      EXPECT_EQ(got.header.Word(qwk::kLogicalNumber), at + 1);

      std::vector<std::string> lines = got.lines;
      if (sent.subject.size() > 25) {
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(),
                  "\xFF@SUBJECT:" +
                      Pad(sent.subject, std::max<std::size_t>(60, sent.subject.size())) + "N");
        lines.erase(lines.begin());
      }
      std::string joined;
      for (const auto& line : lines) {
        EXPECT_LE(line.size(), 80u);
        joined += line;
      }
      EXPECT_EQ(joined, JoinedBody(sent.text));
      EXPECT_EQ(got.text.find_last_not_of(' ') + 1, got.text.rfind('\xE3') + 1);

      testing::NdxEntry entry{got.block, static_cast<std::uint8_t>(conference)};
      conference_index[conference].push_back(entry);
      if (sent.to == "John Smith" || sent.to == "JOHN SMYTHE" || sent.to == "Speedy")
        personal_index.push_back(entry);
    }
  }

  for (const auto& [conference, entries] : conference_index) {
    std::string name = std::string(conference < 10    ? "00"
                                   : conference < 100 ? "0"
                                                      : "") +
                       std::to_string(conference) + ".NDX";
    EXPECT_EQ(testing::ReadNdx(Packet(name)), entries) << name;
  }
  ASSERT_FALSE(personal_index.empty());
  EXPECT_EQ(testing::ReadNdx(Packet("PERSONAL.NDX")), personal_index);

  auto control = testing::SplitCrLfLines(Packet("CONTROL.DAT"));
  ASSERT_EQ(control.size(), 11u + 2 * packet.areas.size() + 3 + 2);
  EXPECT_EQ(control[0], packet.bbs_name);
  EXPECT_EQ(control[3], packet.sysop_name + ", Sysop");
  EXPECT_EQ(control[4], "0000," + packet.bbs_id);
  EXPECT_EQ(control[5].size(), 20u);  // MM-DD-YYYY, HH:MM:SS
  EXPECT_EQ(control[6], "John Smith");
  EXPECT_EQ(control[9], "320");
  EXPECT_EQ(control[10], std::to_string(packet.areas.size() - 1));
  for (std::size_t a = 0; a < packet.areas.size(); ++a) {
    EXPECT_EQ(control[11 + 2 * a], packet.areas[a].number);
    EXPECT_EQ(control[12 + 2 * a], packet.areas[a].title);
  }
  EXPECT_EQ(control[control.size() - 2], "1");
  EXPECT_EQ(control.back(), "Speedy");

  for (const char* extension : {".MIX", ".FTI", ".DAT"})
    EXPECT_FALSE(InPacket(packet.bbs_id + extension)) << extension;
  EXPECT_TRUE(InPacket(packet.bbs_id + ".INF"));
  EXPECT_TRUE(root.Exists("bin/" + packet.bbs_id + ".INF"));  // the program's copy

  // What the run did, as the last line and on standard error only.
  std::smatch summary;
  ASSERT_TRUE(std::regex_match(
      run.standard_error, summary,
      std::regex("corvane: BW-QWK: 320 messages in " + std::to_string(conference_index.size()) +
                 " conferences -> " + root.file("packet") +
                 "/ \\(MESSAGES.DAT ([0-9]{1,3}(,[0-9]{3})*) bytes\\)\n")))
      << run.standard_error;
  std::string digits = summary[1].str();
  std::erase(digits, ',');
  EXPECT_EQ(std::stoull(digits), Packet("MESSAGES.DAT").size());
  EXPECT_EQ(run.standard_output.find("corvane: BW-QWK"), std::string::npos);
}

// The listing line of the message before stays whole, the failure has its own line, and
// the system's reason follows on standard error.
TEST_F(BwQwkBinaryTest, FullDiskFailureStartsItsOwnLineAndGivesTheSystemsReason) {
  // The file size limit stops MESSAGES.DAT part way as a full disk would (a link to
  // /dev/full would only be replaced).
  const testing::ProgramRun run = Corvane(30000);
  ASSERT_EQ(run.exit_code, 1) << run.standard_output;
  const std::string failure = root.file("packet/MESSAGES.DAT") + " write error! (disk full?)";
  const std::size_t at = run.standard_output.find(failure);
  ASSERT_NE(at, std::string::npos) << run.standard_output;
  ASSERT_GT(at, 0u);
  EXPECT_EQ(run.standard_output[at - 1], '\n');
  const std::size_t line_start = run.standard_output.rfind('\n', at - 2) + 1;
  // MESSAGES.DAT goes out in 1 MB blocks: the failure follows a listing line or, for a
  // packet smaller than that, the empty line that ends the listing.
  EXPECT_TRUE(std::regex_match(run.standard_output.substr(line_start, at - 1 - line_start),
                               std::regex("( +[0-9]+  [0-9 ]{7} .{25} .{25})?")))
      << run.standard_output.substr(line_start, at - line_start);
  EXPECT_EQ(run.standard_error,
            "corvane: " + root.file("packet/MESSAGES.DAT") + ": File too large\n");
}

// Files that are only read may be read-only: a packet copied from a CD, or kept safe.
TEST_F(BwQwkBinaryTest, ReadOnlyInputsAreConverted) {
  if (!testing::CanRunAsNobody()) GTEST_SKIP() << "needs root and setpriv to run as nobody";
  for (const char* extension : {".INF", ".MIX", ".FTI", ".DAT"}) {
    std::filesystem::permissions(
        root.path() / "packet" / (packet.bbs_id + extension),
        std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
            std::filesystem::perms::others_read);
  }
  const testing::ProgramRun run = testing::RunAsNobody(root, {"bin", "packet", "replies"},
                                                       {program, packet.bbs_id, "BW-QWK"});
  ASSERT_EQ(run.exit_code, 0) << run.standard_output << run.standard_error;
  EXPECT_EQ(testing::ReadQwkMessages(Packet("MESSAGES.DAT")).size(), 320u);
  EXPECT_EQ(root.Read("bin/" + packet.bbs_id + ".INF"), Packet(packet.bbs_id + ".INF"));
}

// A packet unzipped with lower-case names: failure lines name the files as they are.
TEST_F(BwQwkBinaryTest, FailuresNameTheFilesAsTheyAreOnDisk) {
  namespace fs = std::filesystem;
  std::string lower = packet.bbs_id;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* extension : {".inf", ".mix", ".fti", ".dat"}) {
    std::string upper_extension = extension;
    for (char& c : upper_extension) c = static_cast<char>(std::toupper(c));
    fs::rename(root.path() / "packet" / (packet.bbs_id + upper_extension),
               root.path() / "packet" / (lower + extension));
  }
  // The .FTI line names the path, the .DAT line the file alone.
  const std::pair<std::string, std::string> unreadable[] = {
      {lower + ".fti", root.file("packet/" + lower + ".fti")}, {lower + ".dat", lower + ".dat"}};
  for (const auto& [file, named] : unreadable) {
    if (!testing::CanRunAsNobody()) break;
    SCOPED_TRACE(file);
    const std::string path = root.file("packet/" + file);
    fs::permissions(path, fs::perms::none);
    const testing::ProgramRun run = testing::RunAsNobody(root, {"bin", "packet", "replies"},
                                                         {program, packet.bbs_id, "BW-QWK"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.standard_output.find(named + " open error!\n"), std::string::npos)
        << run.standard_output;
    EXPECT_EQ(run.standard_error, "corvane: " + path + ": Permission denied\n");
    fs::permissions(path, fs::perms::owner_read | fs::perms::others_read);
  }
  // Cut inside its header: a failure of the contents, with no system reason to add.
  fs::resize_file(root.path() / "packet" / (lower + ".inf"), 100);
  const testing::ProgramRun run = Corvane();
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.standard_output.find(root.file("packet/" + lower + ".inf") +
                                     " header read error!\n"),
            std::string::npos)
      << run.standard_output;
  EXPECT_EQ(run.standard_error, "");
}

TEST_F(BwQwkBinaryTest, UnwritableQwkFilesLeaveTheInputs) {
  struct Stage {
    const char* name;
    std::function<void()> inject;
  };
  const std::string dir = root.file("packet");
  for (const Stage& stage : {
           // Outputs replace their names, never write through them: what cannot be
           // replaced (a FIFO, a directory) is refused.
           Stage{"MessagesIsAFifo", [&] { ASSERT_EQ(mkfifo((dir + "/MESSAGES.DAT").c_str(), 0600), 0); }},
           Stage{"ControlFileIsADirectory",
                 [&] { std::filesystem::create_directory(dir + "/CONTROL.DAT"); }},
           Stage{"IndexIsAFifo", [&] { ASSERT_EQ(mkfifo((dir + "/PERSONAL.NDX").c_str(), 0600), 0); }},
       }) {
    SCOPED_TRACE(stage.name);
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      if (entry.path().filename().string().rfind(packet.bbs_id + ".", 0) != 0)
        std::filesystem::remove_all(entry.path());
    stage.inject();
    testing::ProgramRun run = Corvane();
    EXPECT_EQ(run.exit_code, 1) << run.standard_output;
    EXPECT_FALSE(run.hung);
    for (const char* extension : {".INF", ".MIX", ".FTI", ".DAT"})
      EXPECT_TRUE(InPacket(packet.bbs_id + extension)) << extension;
  }
}

}  // namespace
}  // namespace corvane
