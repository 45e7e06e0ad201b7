/*
 * Checks reading and building of .INF files, a header followed by area records. Single records are
 * decoded first, then whole files, from which areas are looked up by conference number or echo
 * tag. Because the header may declare longer records than the original 1230, 80, 14 and 186 bytes,
 * later tests vary those lengths and damage the files. The files come partly from the testing
 * writers and partly from the builders under test, and both are read by the same ParseInfAreas.
 */
#include "formats/inf_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "testing/blue_wave_packet_writer.h"
#include "testing/reply_packet_writer.h"

namespace corvane {
namespace {

TEST(InfAreaOfTest, FieldsEndAtTheirNulOrFillTheField) {
  // Zero-filled, so the shorter texts copied in below are ended by the NULs already there.
  std::array<std::uint8_t, inf::kAreaRecordSize> record{};
  std::memcpy(record.data() + inf::kAreaNumber, "A12", 3);
  std::memcpy(record.data() + inf::kEchoTag, "FIDO_NET", 8);
  std::memset(record.data() + inf::kAreaTitle, 'T', inf::kAreaTitleWidth);
  InfArea area = InfAreaOf(record);
  // The area number is text, and only its digits count: "A12" is conference 12.
  EXPECT_EQ(area.conference, 12);
  EXPECT_EQ(area.echo_tag, "FIDO_NET");
  EXPECT_EQ(area.title, std::string(inf::kAreaTitleWidth, 'T'));  // no NUL: all 50 bytes

  // 70000 - 65536 = 4464, so a number past 16 bits wraps and is not refused.
  std::memcpy(record.data() + inf::kAreaNumber, "70000", 5);  // low 16 bits
  std::memset(record.data() + inf::kEchoTag, 'E', inf::kEchoTagWidth);
  // Copying eight bytes takes the NUL and the two letters after it. The title must stop at that
  // NUL although "xx" and the rest of the earlier T's still follow.
  std::memcpy(record.data() + inf::kAreaTitle, "Local\0xx", 8);
  area = InfAreaOf(record);
  EXPECT_EQ(area.conference, 4464);
  EXPECT_EQ(area.echo_tag, std::string(inf::kEchoTagWidth, 'E'));
  EXPECT_EQ(area.title, "Local");
}

// "A12" and "12" both come down to conference 12, which is what makes the order of the list
// matter. The final check passes 1230 header bytes and 79 more, one short of an 80-byte record, so
// the cut record yields no area and no refusal.
TEST(InfAreasTest, EchoTagsByAreaNumberDigits) {
  std::string inf = testing::InfFile("JOHN SMITH", "",
                                     {{"1", "LOCAL"},
                                      {"A12", "FIDO_NET"},
                                      {"7", ""},
                                      {"12", "SECOND_12"},
                                      {"20", std::string(21, 'T')}});
  std::vector<InfArea> areas =
      *ParseInfAreas(std::span(reinterpret_cast<const std::uint8_t*>(inf.data()), inf.size()));
  ASSERT_EQ(areas.size(), 5u);
  EXPECT_EQ(EchoTagOf(areas, 1), "LOCAL");
  EXPECT_EQ(EchoTagOf(areas, 12), "FIDO_NET");  // the first area of the number wins
  EXPECT_EQ(EchoTagOf(areas, 7), std::nullopt);  // an empty tag routes nothing
  EXPECT_EQ(EchoTagOf(areas, 20), std::string(21, 'T'));
  EXPECT_EQ(EchoTagOf(areas, 3), std::nullopt);
  // Tags are matched in any case. An empty tag finds nothing, although conference 7 has one, so
  // mail without a tag is not sent there.
  EXPECT_EQ(ConferenceOfEchoTag(areas, "fido_net"), 12);
  EXPECT_EQ(ConferenceOfEchoTag(areas, "Local"), 1);
  EXPECT_EQ(ConferenceOfEchoTag(areas, ""), std::nullopt);
  EXPECT_EQ(ConferenceOfEchoTag(areas, "NONE"), std::nullopt);
  // A file of exactly the header holds no area.
  EXPECT_TRUE(ParseInfAreas(std::span(reinterpret_cast<const std::uint8_t*>(inf.data()), 1230 + 79))
                  ->empty());
}

TEST(DeclaredRecordLengthsTest, AValueBelowTheOriginalMeansTheOriginal) {
  struct Case {
    testing::DeclaredLengths declared;
    RecordLengths read;
  };
  // Each length is raised on its own: 1229, 79, 13 and 185 are each one too low and become the
  // original, whereas in {1232, 82, 14, 190} the larger values stand. There is no upper bound
  // here; 65535 is taken as declared.
  for (const Case& c : {Case{{0, 0, 0, 0}, {1230, 80, 14, 186}},
                        Case{{1230, 80, 14, 186}, {1230, 80, 14, 186}},
                        Case{{1229, 79, 13, 185}, {1230, 80, 14, 186}},
                        Case{{1232, 82, 14, 190}, {1232, 82, 14, 190}},
                        Case{{65535, 100, 20, 200}, {65535, 100, 20, 200}}}) {
    testing::BlueWavePacket board;
    board.lengths = c.declared;
    const std::vector<std::uint8_t> inf = board.InfBytes();
    const RecordLengths read = DeclaredRecordLengths(inf);
    // All four lengths are compared as one list, so a failure prints them side by side.
    EXPECT_EQ(std::vector({read.inf_header, read.inf_area, read.mix, read.fti}),
              std::vector({c.read.inf_header, c.read.inf_area, c.read.mix, c.read.fti}))
        << c.declared.inf_header;
  }
  // A header too short to hold the lengths declares none.
  std::vector<std::uint8_t> cut(983, 0xFF);
  // The bytes are 0xFF, so a length read from them would come out as 65535. Getting 1230 shows
  // that the short header was not read for lengths.
  EXPECT_EQ(DeclaredRecordLengths(cut).inf_header, 1230u);
}

// The reply modes read their .INF copy through this one: the same areas whatever the
// lengths, and a copy whose size does not fit them is refused. Only an .INF of the original
// lengths may end in a cut record, which is passed over as before.
TEST(InfAreasTest, AreasOfDeclaredLengths) {
  const std::vector<std::pair<std::string, std::string>> listed = {{"1", "LOCAL"}, {"A12", "FIDO"}};
  // The first entry declares nothing. The last keeps the original header but makes records one
  // byte longer, so a reader stepping by 80 would misplace the second area.
  for (const testing::DeclaredLengths& lengths :
       {testing::DeclaredLengths{}, testing::DeclaredLengths{1232, 82, 14, 190},
        testing::DeclaredLengths{1400, 100, 20, 200}, testing::DeclaredLengths{1230, 81, 0, 0}}) {
    const std::string inf = testing::InfFile("JOHN SMITH", "", listed, lengths);
    auto parse = [](const std::string& bytes) {
      return ParseInfAreas(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    };
    std::optional<std::vector<InfArea>> areas = parse(inf);
    ASSERT_TRUE(areas) << lengths.inf_area;
    ASSERT_EQ(areas->size(), 2u);
    EXPECT_EQ((*areas)[1].conference, 12);
    EXPECT_EQ((*areas)[1].echo_tag, "FIDO");
    EXPECT_EQ((*areas)[1].title, "General");
    // Only the header and area lengths decide this, since the other two describe records of other
    // files.
    const bool original = lengths.inf_header == 0 && lengths.inf_area == 0;
    // One byte too many and one too few. With the original lengths the stray byte is a cut third
    // record, leaving 2 areas, and the missing byte cuts the second record, leaving 1. With longer
    // ones either change makes the parse fail.
    for (const std::string& damaged : {inf + "x", inf.substr(0, inf.size() - 1)}) {
      std::optional<std::vector<InfArea>> read = parse(damaged);
      EXPECT_EQ(read.has_value(), original) << lengths.inf_area << " " << damaged.size();
      if (read) {
        EXPECT_EQ(read->size(), damaged.size() > inf.size() ? 2u : 1u);
      }
    }
  }
  // A header declared longer than the whole file.
  const std::string cut = testing::InfFile("JOHN SMITH", "", {}, {1400, 0, 0, 0}).substr(0, 1300);
  // 1400 bytes are declared but 1300 are there, so the areas would start past the end.
  EXPECT_FALSE(ParseInfAreas(std::span(reinterpret_cast<const std::uint8_t*>(cut.data()), cut.size())));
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
  // Building a string from a pointer stops at the first NUL, which works only because these names
  // are shorter than their fields.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[inf::kReaderFiles + inf::kReaderFileWidth])), "NEWS");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[inf::kLoginName])), "JOHN SMITH");
  // The alias fills its 43 bytes, so reading it as above would run on into the next field. Its
  // last byte is checked instead.
  EXPECT_EQ(bytes[inf::kAliasName + 42], 'A');
  // Numbers are stored low byte first: 1230 is 0x04CE, kept as CE 04. The shift binds tighter than
  // the "|", so no parentheses are needed.
  EXPECT_EQ(bytes[inf::kHeaderLength] | bytes[inf::kHeaderLength + 1] << 8, 1230);
  EXPECT_EQ(bytes[inf::kFtiRecordLength] | bytes[inf::kFtiRecordLength + 1] << 8, 186);
  EXPECT_EQ(bytes[inf::kUsesUplFile], 1);
  // The reserved tail stays NUL, as readers require.
  EXPECT_EQ(std::count(bytes.begin() + 1002, bytes.end(), 0), 228);

  // 65535 is the greatest number that does not wrap. Each record is also appended to the header,
  // so the loop leaves a complete file of two areas for the last check.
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
  EXPECT_EQ(ParseInfAreas(bytes)->size(), 2u);
}

}  // namespace
}  // namespace corvane
