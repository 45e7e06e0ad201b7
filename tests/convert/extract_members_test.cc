// Members the archive form passes over cost no more than the archive's bound: where the
// format can move past them without decompressing it does, else what is decompressed to
// pass them counts as extracted.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "convert/convert_failure.h"
#include "convert/extract_members.h"
#include "convert/member_rules.h"
#include "host/archive_reader.h"
#include "testing/temp_dir.h"
#include "testing/test_archives.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

TEST(ExtractMembersTest, MembersPassedOverCountTowardTheBound) {
  struct Case {
    const char* format;
    std::string skipped_name;  // the zeros member, skipped for its name
    std::uint64_t zeros;
    bool refused;
    bool decompresses_skipped;  // whether passing over it decompresses it
  };
  // Far more zeros than the bound for archives of their small compressed size.
  constexpr std::uint64_t kLarge = 160ull << 20;
  const std::vector<Case> cases = {
      {"tar.xz", "../ZEROS.BIN", kLarge, true, true},
      {"tar.gz", "/abs/ZEROS.BIN", kLarge, true, true},
      {"tar.xz", "../ZEROS.BIN", 1 << 20, false, true},
      {"zip", "../ZEROS.BIN", kLarge, false, false},
      {"tar", "../ZEROS.BIN", 8 << 20, false, false},
  };
  const std::vector<testing::TestEntry> small = {{"MAIL.INF", std::string(3000, 'i')}, {"MAIL.DAT", "text"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.zeros));
    testing::TempDir root;
    const fs::path archive = root.path() / "UPLOAD";
    testing::WriteArchiveWithZeros(archive, c.format, small, c.skipped_name, c.zeros);
    fs::create_directory(root.path() / "out");
    std::unique_ptr<Host> host = MakePosixHost("corvane");
    std::string error;
    std::unique_ptr<ArchiveReader> reader = ArchiveReader::Open(*host, archive.string(), &error);
    ASSERT_TRUE(reader) << error;
    const std::uint64_t size = fs::file_size(archive);
    const std::uint64_t bound = ExpansionLimit(size);
    std::vector<std::string> warnings;
    std::string failure;
    try {
      ExtractMembers(*host, *reader, "UPLOAD", size, root.file("out"),
                     [&](const std::string& line) { warnings.push_back(line); }, [] {});
    } catch (const ConvertFailure& refused) {
      failure = refused.message;
    }
    EXPECT_EQ(!failure.empty(), c.refused) << failure;
    const std::uint64_t small_bytes = 3004;
    if (c.refused) {
      EXPECT_NE(failure.find("refused as a decompression bomb"), std::string::npos) << failure;
      // Stopped within a block of the bound, not after the whole member.
      EXPECT_GT(reader->decompressed_bytes(), bound);
      EXPECT_LE(reader->decompressed_bytes(), bound + (1 << 20));
      continue;
    }
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_EQ(reader->decompressed_bytes(), small_bytes + (c.decompresses_skipped ? c.zeros : 0));
    EXPECT_FALSE(fs::exists(root.path() / "out/ZEROS.BIN"));
  }
}

}  // namespace
}  // namespace corvane
