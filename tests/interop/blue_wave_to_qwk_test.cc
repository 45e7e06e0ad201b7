// BW-QWK against a real reader: a generated Blue Wave packet goes through corvane, and
// MultiMail opens the zipped QWK files and shows every area and message as generated.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <tuple>

#include "interop/corvane_install.h"
#include "interop/expected_letters.h"
#include "interop/multimail_test_fixture.h"
#include "testing/blue_wave_packet_writer.h"
#include "testing/whole_file.h"

namespace corvane::interop {
namespace {

// The files of the QWK packet that BW-QWK leaves in the packet directory; the .INF stays
// behind there, and MultiMail would take a packet holding it for Blue Wave.
std::vector<std::string> QwkPacketFiles(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const std::string& name : CorvaneInstall::FilesIn(dir))
    if (name.size() < 4 || name.substr(name.size() - 4) != ".INF") names.push_back(name);
  return names;
}

// MultiMail, started on the QWK packet made from packet, shows every area, every letter
// and the personal area as generated.
void ExpectReadsAsGenerated(MultiMailSession& session, const testing::BlueWavePacket& packet) {
  const std::vector<AreaRow> rows = session.Areas();
  for (const testing::BlueWaveArea& area : packet.areas) {
    auto row = std::find_if(rows.begin(), rows.end(),
                            [&area](const AreaRow& r) { return r.number == area.number; });
    ASSERT_NE(row, rows.end()) << "area " << area.number << " missing";
    EXPECT_EQ(row->total, static_cast<int>(area.messages.size())) << "area " << area.number;
    EXPECT_EQ(row->description, area.title);
  }

  for (const testing::BlueWaveArea& area : packet.areas) {
    if (area.messages.empty()) continue;
    session.OpenArea(area.number);
    const std::string saved = session.SaveAllLetters();
    const std::vector<SavedLetter> letters = ParseSavedLetters(saved);
    ASSERT_EQ(letters.size(), area.messages.size()) << saved;
    std::vector<bool> expected_private;
    for (std::size_t k = 0; k < letters.size(); ++k) {
      const ExpectedLetter expected = ExpectedFromBlueWave(area.messages[k]);
      EXPECT_EQ(CompareLetter(expected, letters[k]), "")
          << "area " << area.number << ", letter " << k + 1 << " of what MultiMail saved:\n"
          << saved;
      expected_private.push_back(expected.is_private);
    }
    EXPECT_EQ(session.PrivateFlags(static_cast<int>(letters.size())), expected_private)
        << "area " << area.number;
    session.CloseArea();
  }

  // MultiMail's personal area is what PERSONAL.NDX lists: the messages to the login name
  // or the alias, and by the phonetic match of the index also to the sound-alike JOHN
  // SMYTHE of the generator. MultiMail takes the index files only when every one of them
  // belongs to the packet.
  std::multiset<std::tuple<std::string, std::string, std::string, std::string>> expected_personal;
  for (const testing::BlueWaveArea& area : packet.areas) {
    for (const testing::BlueWaveMessage& message : area.messages) {
      std::string to = message.to;
      for (char& c : to) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (to == packet.login_name || to == packet.alias_name || to == "JOHN SMYTHE") {
        const ExpectedLetter letter = ExpectedFromBlueWave(message);
        expected_personal.emplace(area.title, letter.from, letter.to, letter.date);
      }
    }
  }
  ASSERT_FALSE(expected_personal.empty());
  session.OpenArea("PERS");
  const std::string saved = session.SaveAllLetters();
  std::multiset<std::tuple<std::string, std::string, std::string, std::string>> personal;
  for (const SavedLetter& letter : ParseSavedLetters(saved))
    personal.emplace(letter.area, letter.from, letter.to, letter.date);
  EXPECT_EQ(personal, expected_personal) << saved;
  session.CloseArea();
}

TEST_F(MultiMailTest, BlueWavePacketThroughBwQwkReadsAsGenerated) {
  testing::BlueWavePacket packet = testing::SampleBlueWavePacket(5, 5, 40);
  // Code page 437 bytes in the header and the text: MultiMail, set to CP437, passes them
  // through untranslated, so its save shows whether Corvane kept them. (0x8D and 0xE3 are
  // line ends, and 0xFF opens a long-subject line.)
  testing::BlueWaveMessage accents;
  accents.from = "J\x94rg M\x81ller";
  accents.to = "Fran\x87ois";
  accents.subject = "Caf\x82 \xAB\xBB \xB0\xB1\xB2\xDB";
  accents.text = "\x80\x81\x82\x83 \xC9\xCD\xBB \xE0\xE1\xE2 \xF0\xFE\xFF end\r\n"
                 "\xA0\xA5\xA8\xAD \xB3\xBA \xC4\xC5 \xD8\xDF \xEC\xFD\r\n";
  packet.areas[0].messages.push_back(accents);
  CorvaneInstall corvane;
  testing::WriteBlueWavePacket(packet, corvane.packet_dir());
  ProgramResult converted = corvane.Run(packet.bbs_id, "BW-QWK");
  ASSERT_EQ(converted.exit_code, 0) << converted.output;
  session().PackMailPacket(corvane.packet_dir(), QwkPacketFiles(corvane.packet_dir()),
                           "sample.qwk");
  session().Start("sample.qwk");
  ExpectReadsAsGenerated(session(), packet);
  EXPECT_EQ(session().Quit(), 0);
}

// Doors declare longer records in the .INF header; MultiMail reads such a Blue Wave packet
// as the standard one, and so must it read the QWK packet made of it. (MultiMail misreads a
// .MIX record longer than 14 bytes, so those are checked in-process only.) A packet whose
// size does not fit its declared records is refused and leaves no QWK file.
TEST_F(MultiMailTest, DeclaredRecordLengthsThroughBwQwkReadAsTheStandardPacket) {
  const testing::BlueWavePacket standard = testing::SampleBlueWavePacket(8, 4, 24);
  for (const testing::DeclaredLengths& lengths :
       {testing::DeclaredLengths{1230, 80, 14, 186}, testing::DeclaredLengths{0, 0, 0, 0},
        testing::DeclaredLengths{1232, 82, 14, 190}, testing::DeclaredLengths{1400, 100, 14, 200}}) {
    SCOPED_TRACE(std::to_string(lengths.inf_header) + "/" + std::to_string(lengths.inf_area) +
                 "/" + std::to_string(lengths.mix) + "/" + std::to_string(lengths.fti));
    testing::BlueWavePacket packet = standard;
    packet.lengths = lengths;
    CorvaneInstall corvane;
    testing::WriteBlueWavePacket(packet, corvane.packet_dir());
    ProgramResult converted = corvane.Run(packet.bbs_id, "BW-QWK");
    ASSERT_EQ(converted.exit_code, 0) << converted.output;
    RestartSession();
    session().PackMailPacket(corvane.packet_dir(), QwkPacketFiles(corvane.packet_dir()),
                             "sample.qwk");
    session().Start("sample.qwk");
    ExpectReadsAsGenerated(session(), packet);
    EXPECT_EQ(session().Quit(), 0);

    if (lengths.fti == 0 || lengths.fti == 186) continue;
    // The same packet with its last .FTI record cut.
    CorvaneInstall cut;
    testing::WriteBlueWavePacket(packet, cut.packet_dir());
    std::vector<std::uint8_t> fti = packet.FtiBytes();
    fti.pop_back();
    testing::WriteWholeFile(cut.packet_dir() / (packet.bbs_id + ".FTI"), fti);
    ProgramResult refused = cut.Run(packet.bbs_id, "BW-QWK");
    EXPECT_EQ(refused.exit_code, 1) << refused.output;
    EXPECT_NE(refused.output.find("does not end with a whole"), std::string::npos) << refused.output;
    EXPECT_FALSE(std::filesystem::exists(cut.packet_dir() / "MESSAGES.DAT"));
  }
}

// Index files an earlier packet left, of a conference this one does not list (009.NDX) and
// of one it lists without messages (001.NDX), go with the run: MultiMail ignores every
// index file of a packet when one of them does not belong, and its personal area is then
// empty.
TEST_F(MultiMailTest, LeftoverIndexFilesGoAndThePersonalAreaShowsEveryLetter) {
  testing::BlueWavePacket packet = testing::SampleBlueWavePacket(21, 4, 30);
  packet.areas[0].number = "12";
  packet.areas[1].number = "300";
  packet.areas[2].number = "65535";
  packet.areas[3].number = "1";  // the generator's area without messages
  CorvaneInstall corvane;
  testing::WriteBlueWavePacket(packet, corvane.packet_dir());
  for (const char* leftover : {"009.NDX", "001.NDX", "4001.ndx"})
    testing::WriteWholeFile(corvane.packet_dir() / leftover, std::string(25, 'L'));
  ProgramResult converted = corvane.Run(packet.bbs_id, "BW-QWK");
  ASSERT_EQ(converted.exit_code, 0) << converted.output;
  for (const char* leftover : {"009.NDX", "001.NDX", "4001.ndx"})
    EXPECT_FALSE(std::filesystem::exists(corvane.packet_dir() / leftover)) << leftover;
  session().PackMailPacket(corvane.packet_dir(), QwkPacketFiles(corvane.packet_dir()),
                           "sample.qwk");
  session().Start("sample.qwk");
  ExpectReadsAsGenerated(session(), packet);
  EXPECT_EQ(session().Quit(), 0);
}

}  // namespace
}  // namespace corvane::interop
