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

TEST_F(MultiMailTest, BlueWavePacketThroughBwQwkReadsAsGenerated) {
  const testing::BlueWavePacket packet = testing::SampleBlueWavePacket(5, 5, 40);
  CorvaneInstall corvane;
  testing::WriteBlueWavePacket(packet, corvane.packet_dir());
  ProgramResult converted = corvane.Run(packet.bbs_id, "BW-QWK");
  ASSERT_EQ(converted.exit_code, 0) << converted.output;
  session().PackMailPacket(corvane.packet_dir(), QwkPacketFiles(corvane.packet_dir()),
                           "sample.qwk");
  session().Start("sample.qwk");

  const std::vector<AreaRow> rows = session().Areas();
  for (const testing::BlueWaveArea& area : packet.areas) {
    auto row = std::find_if(rows.begin(), rows.end(),
                            [&area](const AreaRow& r) { return r.number == area.number; });
    ASSERT_NE(row, rows.end()) << "area " << area.number << " missing";
    EXPECT_EQ(row->total, static_cast<int>(area.messages.size())) << "area " << area.number;
    EXPECT_EQ(row->description, area.title);
  }

  for (const testing::BlueWaveArea& area : packet.areas) {
    if (area.messages.empty()) continue;
    session().OpenArea(area.number);
    const std::string saved = session().SaveAllLetters();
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
    EXPECT_EQ(session().PrivateFlags(static_cast<int>(letters.size())), expected_private)
        << "area " << area.number;
    session().CloseArea();
  }

  // MultiMail's personal area is what PERSONAL.NDX lists: the messages to the login name
  // or the alias, and by the phonetic match of the index also to the sound-alike JOHN
  // SMYTHE of the generator.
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
  session().OpenArea("PERS");
  const std::string saved = session().SaveAllLetters();
  std::multiset<std::tuple<std::string, std::string, std::string, std::string>> personal;
  for (const SavedLetter& letter : ParseSavedLetters(saved))
    personal.emplace(letter.area, letter.from, letter.to, letter.date);
  EXPECT_EQ(personal, expected_personal) << saved;
  session().CloseArea();
  EXPECT_EQ(session().Quit(), 0);
}

}  // namespace
}  // namespace corvane::interop
