// Packets whose .INF declares longer records than the original ones, as doors built with
// other compilers or newer versions of the format write them: the same QWK packet as from
// the packet of original records, byte for byte.
#include <map>
#include <string>
#include <vector>

#include "bw_qwk/conversion_fixture.h"

namespace corvane::testing {
namespace {

// Every file the run leaves in dir, by name.
std::map<std::string, std::string> FilesIn(const TestDir& dir) {
  std::map<std::string, std::string> files;
  for (const std::string& name : dir.List()) files[name] = dir.Read(name);
  return files;
}

TEST_F(ConversionTest, DeclaredRecordLengthsGiveThePacketOfOriginalRecords) {
  BlueWavePacket packet = SampleBlueWavePacket(11, 4, 30);
  packet.write_xti = true;
  // Areas listed in the .INF without messages, and one with messages it does not list.
  packet.areas.push_back(Area("300", {}));
  packet.areas.push_back(Area("65535", {Message("last\r\n", "John Smith")}));
  packet.areas.back().in_inf = false;
  locations.bbs_id = packet.bbs_id;
  WriteBlueWavePacket(packet, dir);
  ASSERT_EQ(ConvertOnly(), 0) << Output();
  const std::map<std::string, std::string> original = FilesIn(dir);
  const std::string original_listing = Output();
  ASSERT_TRUE(original.count("PERSONAL.NDX"));
  ASSERT_TRUE(original.count("65535.NDX"));

  for (const DeclaredLengths& lengths :
       {DeclaredLengths{1230, 80, 14, 186}, DeclaredLengths{0, 0, 0, 0},
        DeclaredLengths{1232, 82, 14, 190}, DeclaredLengths{1400, 100, 20, 200},
        DeclaredLengths{100, 10, 1, 1}}) {
    SCOPED_TRACE(std::to_string(lengths.inf_header) + "/" + std::to_string(lengths.inf_area) +
                 "/" + std::to_string(lengths.mix) + "/" + std::to_string(lengths.fti));
    const TestDir& declared = run.NewDir();
    locations.packet_dir = declared.dir();
    packet.lengths = lengths;
    WriteBlueWavePacket(packet, declared);
    run.console.clear();
    ASSERT_EQ(ConvertOnly(), 0) << Output();
    std::map<std::string, std::string> files = FilesIn(declared);
    // The .INF stays as it came; everything made from it is the same.
    ASSERT_TRUE(files.count("SAMPLE.INF"));
    files["SAMPLE.INF"] = original.at("SAMPLE.INF");
    EXPECT_EQ(files, original);
    EXPECT_EQ(Output(), original_listing);
  }
}

}  // namespace
}  // namespace corvane::testing
