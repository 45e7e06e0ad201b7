// The index records are taken while MESSAGES.DAT is written. Here they are checked against
// a walk of our own over the MESSAGES.DAT that the run wrote, header to header.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "bw_qwk/conversion_fixture.h"
#include "modes/bw_qwk/indexes.h"

namespace corvane::testing {
namespace {

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

class OnePassIndexTest : public ConversionTest {
 protected:
  // What the index files must hold, from MESSAGES.DAT alone: per conference every message
  // in file order (a conference that comes again is appended to), and the messages whose
  // addressee sounds like the login or the alias.
  std::map<std::string, std::vector<NdxEntry>> WalkedIndexes(const BlueWavePacket& packet) const {
    std::string login = packet.login_name.substr(0, 25);
    std::string alias = packet.alias_name.substr(0, 25);
    std::map<std::string, std::vector<NdxEntry>> files;
    for (const QwkMessageRead& message : Messages()) {
      std::uint16_t conference = message.header.Word(qwk::kConference);
      NdxEntry entry{message.block, static_cast<std::uint8_t>(conference <= 255 ? conference : 0)};
      files[IndexFileName(conference)].push_back(entry);
      std::string code = NameCode(Upper(message.Field(qwk::kTo, qwk::kNameWidth)));
      if (code == NameCode(Upper(login)) || code == NameCode(Upper(alias)))
        files["PERSONAL.NDX"].push_back(entry);
    }
    return files;
  }

  std::map<std::string, std::vector<NdxEntry>> WrittenIndexes() const {
    std::map<std::string, std::vector<NdxEntry>> files;
    for (const std::string& name : dir.List())
      if (name.size() > 4 && name.substr(name.size() - 4) == ".NDX") files[name] = Ndx(name);
    return files;
  }

  void ExpectIndexesOfTheWalk(const BlueWavePacket& packet) {
    ASSERT_EQ(Convert(packet), 0) << Output();
    auto walked = WalkedIndexes(packet);
    EXPECT_FALSE(walked.empty());
    EXPECT_EQ(WrittenIndexes(), walked);
  }
};

TEST_F(OnePassIndexTest, ConferencesAgainPersonalZeroAndAbove255) {
  BlueWavePacket packet;
  packet.login_name = "JOHN SMITH";
  packet.alias_name = "SPEEDY";
  packet.areas = {Area("0", {Message("a"), Message("b", "John Smythe")}),
                  Area("1", {Message("c", "speedy"), Message(std::string(300, 'x'))}),
                  Area("300", {Message("d")}),
                  Area("2", {}),
                  Area("1", {Message("e", "JOHN SMITH")}),
                  Area("70000", {Message("f")}),  // conference 4464
                  Area("0", {Message("g")})};
  ExpectIndexesOfTheWalk(packet);
  EXPECT_TRUE(dir.Exists("4464.NDX"));
}

TEST_F(OnePassIndexTest, SamplePackets) {
  for (std::uint32_t seed : {1u, 7u, 42u}) {
    SCOPED_TRACE(seed);
    for (const std::string& name : dir.List()) dir.Remove(name);
    ExpectIndexesOfTheWalk(SampleBlueWavePacket(seed, 6, 300));
  }
}

TEST_F(OnePassIndexTest, MoreThan65535Blocks) {
  // 140 texts of 60,000 bytes take about 470 blocks each.
  std::string text;
  for (int i = 0; text.size() < 60000; ++i) text += (i % 13 == 0 ? "\r\n" : "word") + std::to_string(i) + " ";
  text.resize(60000);
  std::vector<BlueWaveMessage> one, two;
  for (int i = 0; i < 70; ++i) {
    one.push_back(Message(text, i % 9 == 0 ? "John Smith" : "All"));
    two.push_back(Message(text));
  }
  BlueWavePacket packet;
  packet.areas = {Area("1", one), Area("2", two), Area("1", {Message("last", "John Smith")})};
  ExpectIndexesOfTheWalk(packet);
  EXPECT_GT(Messages().back().block, 65535u);
}

TEST_F(OnePassIndexTest, EmptyPacketWritesNoIndex) {
  BlueWavePacket packet;
  packet.areas = {Area("1", {}), Area("2", {})};
  EXPECT_EQ(Convert(packet), 1);
  EXPECT_TRUE(WrittenIndexes().empty());
}

}  // namespace
}  // namespace corvane::testing
