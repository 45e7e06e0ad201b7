/*
 * Checks how raw INF area records become InfArea values and how those are looked up by conference
 * number and by echo tag. One test lays out a single record by hand to reach the limits of its
 * fields. The other has the test support write a whole file, parses it, and queries the resulting
 * list in both directions.
 */
#include "formats/inf_file.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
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

  // 70000 - 65536 = 4464. The digits cover the earlier "A12", and the zeroed record supplies the
  // NUL after them.
  std::memcpy(record.data() + inf::kAreaNumber, "70000", 5);  // low 16 bits
  std::memset(record.data() + inf::kEchoTag, 'E', inf::kEchoTagWidth);
  // Bytes of the earlier 'T' run still follow these eight, so the title comes out right only if
  // reading stops at the first NUL.
  std::memcpy(record.data() + inf::kAreaTitle, "Local\0xx", 8);
  area = InfAreaOf(record);
  EXPECT_EQ(area.conference, 4464);
  EXPECT_EQ(area.echo_tag, std::string(inf::kEchoTagWidth, 'E'));
  EXPECT_EQ(area.title, "Local");
}

TEST(InfAreasTest, EchoTagsByAreaNumberDigits) {
  // "A12" and "12" both come to conference 12.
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
  // Tags match in any case, and the stored empty tag of area 7 is not found by an empty one.
  EXPECT_EQ(ConferenceOfEchoTag(areas, "fido_net"), 12);
  EXPECT_EQ(ConferenceOfEchoTag(areas, "Local"), 1);
  EXPECT_EQ(ConferenceOfEchoTag(areas, ""), std::nullopt);
  EXPECT_EQ(ConferenceOfEchoTag(areas, "NONE"), std::nullopt);
  // A file of exactly the header holds no area.
  EXPECT_TRUE(ParseInfAreas(std::span(reinterpret_cast<const std::uint8_t*>(inf.data()), 1230 + 79))
                  .empty());
}

}  // namespace
}  // namespace corvane
