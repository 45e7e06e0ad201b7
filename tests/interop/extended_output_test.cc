// The extended BW-QWK output in a real reader: MultiMail shows the whole long names and
// subject from the QWKE lines and hides the control lines; without TOREADER.EXT it still
// finds the whole subject, which goes first for that reason.
#include <gtest/gtest.h>

#include <algorithm>

#include "interop/corvane_install.h"
#include "interop/expected_letters.h"
#include "interop/multimail_test_fixture.h"
#include "testing/blue_wave_packet_writer.h"

namespace corvane::interop {
namespace {

testing::BlueWavePacket LongFieldsPacket() {
  testing::BlueWaveMessage long_names;
  long_names.from = "Bartholomew Fitzgerald-Hopkins";   // 30
  long_names.to = "Johnathan Q. Verylongname-Smithers";  // 34
  long_names.subject = "Netmail subject that runs well beyond twenty-five chars";  // 55
  long_names.text = "\x01MSGID: 2:250/10.3 5e6f7a8b\r\n\x01PID: SomeEditor 1.0\r\n"
                    "\x01TZUTC: 0100\r\nFirst line of the text.\r\nSecond line.\r\n";
  testing::BlueWaveMessage exactly;
  exactly.from = "Twenty-five characters ok";  // 25: no line
  exactly.subject = "Short subject";
  exactly.text = "Plain text.\r\n";
  testing::BlueWavePacket packet;
  packet.bbs_id = "SAMPLE";
  testing::BlueWaveArea area;
  area.number = "1";
  area.title = "Long fields";
  area.messages = {long_names, exactly};
  packet.areas = {area};
  return packet;
}

// Every file the conversion made but the .INF (MultiMail would take the packet for Blue
// Wave), with or without TOREADER.EXT.
std::vector<std::string> PacketFiles(const std::filesystem::path& dir, bool toreader) {
  std::vector<std::string> names;
  for (const std::string& name : CorvaneInstall::FilesIn(dir)) {
    if (name.ends_with(".INF")) continue;
    if (!toreader && name == "TOREADER.EXT") continue;
    names.push_back(name);
  }
  return names;
}

TEST_F(MultiMailTest, ExtendedOutputShowsWholeFieldsAndHidesControlLines) {
  const testing::BlueWavePacket packet = LongFieldsPacket();
  CorvaneInstall corvane;
  testing::WriteBlueWavePacket(packet, corvane.packet_dir());
  ProgramResult converted = corvane.Run(packet.bbs_id, "BW-QWK", {"--extended"});
  ASSERT_EQ(converted.exit_code, 0) << converted.output;
  const std::vector<std::string> files = PacketFiles(corvane.packet_dir(), true);
  ASSERT_NE(std::find(files.begin(), files.end(), "HEADERS.DAT"), files.end());
  ASSERT_NE(std::find(files.begin(), files.end(), "TOREADER.EXT"), files.end());

  session().PackMailPacket(corvane.packet_dir(), files, "sample.qwk");
  session().Start("sample.qwk");
  session().OpenArea("1");
  const std::string saved = session().SaveAllLetters();
  const std::vector<SavedLetter> letters = ParseSavedLetters(saved);
  ASSERT_EQ(letters.size(), 2u) << saved;
  for (std::size_t k = 0; k < letters.size(); ++k)
    EXPECT_EQ(CompareLetter(ExpectedFromBlueWave(packet.areas[0].messages[k], true), letters[k]), "")
        << "letter " << k + 1 << " of what MultiMail saved:\n" << saved;
  EXPECT_EQ(letters[0].from, "Bartholomew Fitzgerald-Hopkins");
  EXPECT_EQ(letters[0].to, "Johnathan Q. Verylongname-Smithers");
  session().CloseArea();
  EXPECT_EQ(session().Quit(), 0);

  // The same packet without TOREADER.EXT: MultiMail reads the Subject line still.
  RestartSession();
  session().PackMailPacket(corvane.packet_dir(), PacketFiles(corvane.packet_dir(), false),
                           "plain.qwk");
  session().Start("plain.qwk");
  session().OpenArea("1");
  const std::vector<SavedLetter> plain = ParseSavedLetters(session().SaveAllLetters());
  ASSERT_EQ(plain.size(), 2u);
  EXPECT_EQ(plain[0].subject, packet.areas[0].messages[0].subject);
  session().CloseArea();
  EXPECT_EQ(session().Quit(), 0);
}

}  // namespace
}  // namespace corvane::interop
