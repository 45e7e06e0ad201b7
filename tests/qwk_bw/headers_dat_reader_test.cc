#include "modes/qwk_bw/headers_dat_reader.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/fault_host.h"

namespace corvane {
namespace {

// A HEADERS.DAT of many pieces, sections of one to nine fields (so the slots of one piece
// meet sections of other sizes in the next), some for offsets no header asks for and some
// of no offset at all: each header asked for gets the section a parse of the whole file
// gives for it, and nothing for the others.
TEST(HeadersDatReaderTest, GivesEachHeaderItsSectionAcrossPieces) {
  testing::FaultRuntime fixture;
  const testing::TestDir& dir = fixture.NewDir();
  std::mt19937 random(5);
  std::string file;
  std::vector<std::uint32_t> asked;
  for (std::uint32_t offset = 128; file.size() < 300 * 1024; offset += 128 * (1 + random() % 4)) {
    if (random() % 10 == 0) file += "[not an offset]\r\nSender: Nobody\r\n";
    const bool wanted = random() % 5 != 0;
    if (wanted) asked.push_back(offset);
    if (random() % 7 == 0) continue;  // a header of no section
    AppendHeadersSectionStart(file, offset);
    for (std::uint32_t k = 0, n = 1 + random() % 9; k < n; ++k)
      AppendHeadersField(file, "Key" + std::to_string(k), std::string(random() % 60, 'v'));
    AppendHeadersSectionEnd(file);
  }
  dir.Write("HEADERS.DAT", file);
  const std::vector<HeadersSection> whole = ParseHeadersDat(file);

  HeadersDatReader reader(fixture.rt);
  ASSERT_EQ(reader.Open(dir.file("HEADERS.DAT")), kDosOk);
  for (std::uint32_t offset : asked) {
    SCOPED_TRACE(offset);
    const HeadersSection* expected = FindHeadersSection(whole, offset);
    const HeadersSection* got = reader.SectionAt(offset);
    ASSERT_EQ(got != nullptr, expected != nullptr);
    if (got) {
      EXPECT_EQ(got->fields, expected->fields);
    }
  }
  EXPECT_EQ(reader.SectionAt(0xFFFFFF00), nullptr);
}

}  // namespace
}  // namespace corvane
