// The index walk over MESSAGES.DAT files made block by block: where it stops, and files
// beyond 65535 blocks.
#include "bw2qwk/indexes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/qwk_message.h"
#include "support/program_end.h"
#include "testing/fault_host.h"
#include "testing/qwk_packet_reader.h"
#include "testing/temp_dir.h"

namespace corvane::testing {
namespace {

struct Header {
  std::string blocks;  // the 6-character field as it stands
  std::uint16_t conference = 1;
  std::string to = "ALL";
};

// A packet block, then each header followed by blocks - 1 blank text blocks (as many as
// its digits say, when it has any).
std::string MessagesFile(const std::vector<Header>& headers) {
  std::string file(128, 'P');
  for (const auto& h : headers) {
    QwkHeader header = QwkHeader::Blank();
    header.SetText(qwk::kBlocks, qwk::kBlocksWidth, h.blocks);
    header.SetText(qwk::kTo, qwk::kNameWidth, h.to);
    header.SetWord(qwk::kConference, h.conference);
    file.append(header.bytes.begin(), header.bytes.end());
    std::int32_t blocks = header.Blocks();
    if (blocks > 1) file.append(static_cast<std::size_t>(blocks - 1) * 128, ' ');
  }
  return file;
}

class BuildIndexesTest : public ::testing::Test {
 protected:
  int Build(const std::string& messages) {
    dir.Write("MESSAGES.DAT", messages);
    return BuildOnly();
  }
  int BuildOnly() {
    try {
      BuildIndexes(run.rt, dir.file("MESSAGES.DAT"), "", "John Smith", {});
      return 0;
    } catch (const ProgramEnd& end) {
      return end.exit_code;
    }
  }
  TempDir dir;
  FaultRuntime run;
};

TEST_F(BuildIndexesTest, BadBlocksFieldEndsTheWalkUnindexed) {
  for (const char* bad : {"", "0", "x", "32770"}) {
    SCOPED_TRACE(bad);
    std::filesystem::remove(dir.file("001.NDX"));
    ASSERT_EQ(Build(MessagesFile({{"2"}, {bad}, {"2"}})), 0);
    EXPECT_EQ(ReadNdx(dir.Read("001.NDX")), (std::vector<NdxEntry>{{2, 1}}));
  }
  // Digits anywhere in the field count: " 2 x" reads as 2.
  ASSERT_EQ(Build(MessagesFile({{" 2 x"}, {"2"}})), 0);
  EXPECT_EQ(ReadNdx(dir.Read("001.NDX")), (std::vector<NdxEntry>{{2, 1}, {4, 1}}));
}

TEST_F(BuildIndexesTest, HeaderInTheLastBlockIsNotIndexed) {
  std::string file = MessagesFile({{"2"}, {"2", 1, "JOHN SMITH"}});
  file.resize(file.size() - 128);  // the second header has nothing after it
  ASSERT_EQ(Build(file), 0);
  EXPECT_EQ(ReadNdx(dir.Read("001.NDX")), (std::vector<NdxEntry>{{2, 1}}));
  EXPECT_FALSE(dir.Exists("PERSONAL.NDX"));
}

TEST_F(BuildIndexesTest, OnlyThePacketBlockEndsWithUnexpectedEnd) {
  EXPECT_EQ(Build(std::string(128, 'P')), 1);
  EXPECT_EQ(run.console.output(), "Verifying conference # 0" + std::string(15, ' ') +
                                      "\rUnexpected end of " + dir.file("MESSAGES.DAT") + "\r\n");
  EXPECT_EQ(Build(""), 1);
  EXPECT_NE(run.console.output().find(dir.file("MESSAGES.DAT") + " packet header Read error!\r\n"),
            std::string::npos);
  std::filesystem::remove(dir.file("MESSAGES.DAT"));
  EXPECT_EQ(BuildOnly(), 1);
  EXPECT_NE(run.console.output().find("Cannot open: " + dir.file("MESSAGES.DAT") + "\r\n"),
            std::string::npos);
  EXPECT_EQ(run.console.keys_read(), 0);
}

TEST_F(BuildIndexesTest, FileBeyond65535BlocksIsWalkedToTheEnd) {
  // Three messages of 30000 blocks put the fourth header at block 90002. The text blocks
  // are left as a hole in the file.
  std::string head = MessagesFile({});
  std::vector<std::uint32_t> header_blocks = {2, 30002, 60002, 90002};
  {
    std::ofstream out(dir.file("MESSAGES.DAT"), std::ios::binary);
    out.write(head.data(), 128);
  }
  std::filesystem::resize_file(dir.file("MESSAGES.DAT"), (90002 + 1) * 128ull);
  std::fstream out(dir.file("MESSAGES.DAT"), std::ios::binary | std::ios::in | std::ios::out);
  for (std::size_t i = 0; i < header_blocks.size(); ++i) {
    QwkHeader header = QwkHeader::Blank();
    header.SetText(qwk::kBlocks, qwk::kBlocksWidth, i < 3 ? "30000" : "2");
    header.SetWord(qwk::kConference, static_cast<std::uint16_t>(i == 3 ? 2 : 1));
    out.seekp(static_cast<std::streamoff>(header_blocks[i] - 1) * 128);
    out.write(reinterpret_cast<const char*>(header.bytes.data()), 128);
  }
  out.close();
  ASSERT_EQ(BuildOnly(), 0) << run.console.output();
  EXPECT_EQ(ReadNdx(dir.Read("001.NDX")), (std::vector<NdxEntry>{{2, 1}, {30002, 1}, {60002, 1}}));
  EXPECT_EQ(ReadNdx(dir.Read("002.NDX")), (std::vector<NdxEntry>{{90002, 2}}));
}

}  // namespace
}  // namespace corvane::testing
