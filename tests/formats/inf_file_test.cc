#include "formats/inf_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "testing/reply_packet_writer.h"

namespace corvane {
namespace {

TEST(InfAreaOfTest, FieldsEndAtTheirNulOrFillTheField) {
  std::array<std::uint8_t, inf::kAreaRecordSize> record{};
  std::memcpy(record.data() + inf::kAreaNumber, "A12", 3);
  std::memcpy(record.data() + inf::kEchoTag, "FIDO_NET", 8);
  std::memset(record.data() + inf::kAreaTitle, 'T', inf::kAreaTitleWidth);
  InfArea area = InfAreaOf(record);
  EXPECT_EQ(area.conference, 12);
  EXPECT_EQ(area.echo_tag, "FIDO_NET");
  EXPECT_EQ(area.title, std::string(inf::kAreaTitleWidth, 'T'));  // no NUL: all 50 bytes

  std::memcpy(record.data() + inf::kAreaNumber, "70000", 5);  // low 16 bits
  std::memset(record.data() + inf::kEchoTag, 'E', inf::kEchoTagWidth);
  std::memcpy(record.data() + inf::kAreaTitle, "Local\0xx", 8);
  area = InfAreaOf(record);
  EXPECT_EQ(area.conference, 4464);
  EXPECT_EQ(area.echo_tag, std::string(inf::kEchoTagWidth, 'E'));
  EXPECT_EQ(area.title, "Local");
}

TEST(InfAreasTest, EchoTagsByAreaNumberDigits) {
  std::string inf = testing::InfFile("JOHN SMITH", "",
                                     {{"1", "LOCAL"},
                                      {"A12", "FIDO_NET"},
                                      {"7", ""},
                                      {"12", "SECOND_12"},
                                      {"20", std::string(21, 'T')}});
  std::vector<InfArea> areas =
      ParseInfAreas(std::span(reinterpret_cast<const std::uint8_t*>(inf.data()), inf.size()));
  ASSERT_EQ(areas.size(), 5u);
  EXPECT_EQ(EchoTagOf(areas, 1), "LOCAL");
  EXPECT_EQ(EchoTagOf(areas, 12), "FIDO_NET");  // the first area of the number wins
  EXPECT_EQ(EchoTagOf(areas, 7), std::nullopt);  // an empty tag routes nothing
  EXPECT_EQ(EchoTagOf(areas, 20), std::string(21, 'T'));
  EXPECT_EQ(EchoTagOf(areas, 3), std::nullopt);
  EXPECT_EQ(ConferenceOfEchoTag(areas, "fido_net"), 12);
  EXPECT_EQ(ConferenceOfEchoTag(areas, "Local"), 1);
  EXPECT_EQ(ConferenceOfEchoTag(areas, ""), std::nullopt);
  EXPECT_EQ(ConferenceOfEchoTag(areas, "NONE"), std::nullopt);
  // A file of exactly the header holds no area.
  EXPECT_TRUE(ParseInfAreas(std::span(reinterpret_cast<const std::uint8_t*>(inf.data()), 1230 + 79))
                  .empty());
}

// What a writer builds, the readers of the formats read back.
TEST(InfBuildersTest, HeaderAndAreaRecordsReadBackThroughTheReaders) {
  InfHeaderFields fields;
  fields.reader_files = {"HELLO", "NEWS", "BYE"};
  fields.login_name = "JOHN SMITH";
  fields.alias_name = std::string(43, 'A');  // the whole field: no NUL left
  fields.packet_id = "TESTBBS";
  fields.header_length = 1230;
  fields.fti_length = 186;
  fields.uses_upl_file = 1;
  std::vector<std::uint8_t> bytes = BuildInfHeader(fields);
  ASSERT_EQ(bytes.size(), inf::kHeaderSize);
  EXPECT_EQ(bytes[0], 3);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[inf::kReaderFiles + inf::kReaderFileWidth])), "NEWS");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[inf::kLoginName])), "JOHN SMITH");
  EXPECT_EQ(bytes[inf::kAliasName + 42], 'A');
  EXPECT_EQ(bytes[inf::kHeaderLength] | bytes[inf::kHeaderLength + 1] << 8, 1230);
  EXPECT_EQ(bytes[inf::kFtiRecordLength] | bytes[inf::kFtiRecordLength + 1] << 8, 186);
  EXPECT_EQ(bytes[inf::kUsesUplFile], 1);
  // The reserved tail stays NUL, as readers require.
  EXPECT_EQ(std::count(bytes.begin() + 1002, bytes.end(), 0), 228);

  for (const auto& [number, conference] :
       std::vector<std::pair<std::string, std::uint16_t>>{{"7", 7}, {"65535", 65535}}) {
    const auto record = BuildInfAreaRecord(
        {.area_number = number, .echo_tag = "ECHO", .title = "Title", .area_flags = 0x1021, .network_type = 1});
    bytes.insert(bytes.end(), record.begin(), record.end());
    const InfArea area = InfAreaOf(record);
    EXPECT_EQ(area.conference, conference);
    EXPECT_EQ(area.echo_tag, "ECHO");
    EXPECT_EQ(area.title, "Title");
    EXPECT_EQ(record[inf::kAreaFlags], 0x21);
    EXPECT_EQ(record[inf::kAreaFlags + 1], 0x10);
    EXPECT_EQ(record[inf::kNetworkType], 1);
  }
  EXPECT_EQ(ParseInfAreas(bytes).size(), 2u);
}

}  // namespace
}  // namespace corvane
