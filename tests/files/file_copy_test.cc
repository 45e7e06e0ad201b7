/*
 * Checks that CopyFile reproduces a file exactly, leaves a file alone when source and destination
 * are the same one, and ends the program with the right message and exit code when it fails. A
 * failure arrives as a thrown ProgramEnd, which ExitCodeOf turns into a number the tests can
 * compare. The disk is in memory, and the fault host supplies the errors and records which files
 * were opened or created.
 */
#include "files/file_copy.h"

#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "run/program_end.h"
#include "testing/fault_host.h"

namespace corvane {
namespace {

using testing::FaultRuntime;

// The i / 251 term shifts the sequence as it goes, so it does not simply repeat every 256 bytes:
// byte 0 is 0 but byte 256 is 1. A block copied twice, dropped or misplaced therefore shows up in
// the comparison.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  return bytes;
}

int ExitCodeOf(Runtime& rt, std::string_view source, std::string_view destination) {
  try {
    CopyFile(rt, source, destination);
  } catch (const ProgramEnd& end) {
    return end.exit_code;
  }
  // Reached when the copy returns normally; -1 differs from the exit codes expected below, so an
  // unexpected success fails the test.
  return -1;
}

TEST(FileCopyTest, CopiesEveryByteAndReplacesALongerDestination) {
  // The sizes cover no data, a single byte, a file ending exactly on a buffer boundary, and a
  // larger one. The old destination is longer than all of them, so leftover bytes would show.
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, kCopyBufferSize, std::size_t{100000}}) {
    FaultRuntime fixture(testing::Disk::kMemory);
    const testing::TestDir& dir = fixture.NewDir();
    dir.Write("SOURCE.INF", Pattern(size));
    dir.Write("copy.inf", std::string(200000, 'o'));
    CopyFile(fixture.rt, dir.file("SOURCE.INF"), dir.file("COPY.INF"));
    EXPECT_EQ(dir.Read("copy.inf"), Pattern(size)) << size;
    // Asking for COPY.INF reuses the existing copy.inf with its spelling instead of adding a
    // second file.
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"SOURCE.INF", "copy.inf"}));
    EXPECT_EQ(fixture.console.output(), "");
  }
}

TEST(FileCopyTest, OneFileUnderTwoSpellingsIsLeftAlone) {
  FaultRuntime fixture(testing::Disk::kMemory);
  const testing::TestDir& dir = fixture.NewDir();
  dir.MakeDirectory("home");
  dir.Write("home/PACKET.INF", "keep me");
  dir.PlantLink("link", dir.file("home"));
  for (const std::string& destination :
       {dir.file("home/PACKET.INF"), dir.file("home/packet.inf"), dir.dir() + "home\\Packet.Inf",
        dir.file("link/PACKET.INF"), dir.dir() + "home/../home/PACKET.INF"}) {
    CopyFile(fixture.rt, dir.file("home/PACKET.INF"), destination);
    EXPECT_EQ(dir.Read("home/PACKET.INF"), "keep me") << destination;
  }
  // The source is only looked at (a stranger's link there is refused), never written.
  EXPECT_EQ(fixture.host.opened(),
            std::vector<std::string>(5, dir.file("home/PACKET.INF")));
  // Creating the destination would empty the source too, so the match must be found before any
  // create.
  EXPECT_TRUE(fixture.host.created().empty());
}

TEST(FileCopyTest, FailuresEndWithTheirMessage) {
  FaultRuntime disk(testing::Disk::kMemory);
  const testing::TestDir& dir = disk.NewDir();
  dir.Write("in.inf", Pattern(70000));
  struct Case {
    const char* name;
    std::string source, destination, message;
    int exit_code;
    // A plain function pointer accepts only lambdas without captures, so each one names its file
    // by a literal.
    void (*arrange)(testing::FaultHost&);
  } cases[] = {
      {"missing source", dir.file("absent.inf"), dir.file("out.inf"),
       "Unable to open " + dir.file("absent.inf") + "\r\n", 1, [](testing::FaultHost&) {}},
      {"read-only source", dir.file("in.inf"), dir.file("out.inf"),
       "Unable to open " + dir.file("in.inf") + "\r\n", 1,
       [](testing::FaultHost& h) { h.FailOpen("in.inf", kDosAccessDenied); }},
      {"destination directory missing", dir.file("in.inf"), dir.file("nodir/out.inf"),
       "Unable to open " + dir.file("nodir/out.inf") + "\r\n", 1, [](testing::FaultHost&) {}},
      {"full disk", dir.file("in.inf"), dir.file("out.inf"), "Damned!!  Copy Failed!!\r\n", 1,
       [](testing::FaultHost& h) { h.ShortWritesAfter("out.inf", 1000); }},
      {"read fails outright", dir.file("in.inf"), dir.file("out.inf"), "", 30,
       [](testing::FaultHost& h) { h.FailRead("in.inf", 30); }},
  };
  for (const Case& c : cases) {
    // Each case shares the disk holding in.inf but gets a fresh host, so one case's faults do not
    // reach the next.
    FaultRuntime fixture = disk.Sibling();
    c.arrange(fixture.host);
    EXPECT_EQ(ExitCodeOf(fixture.rt, c.source, c.destination), c.exit_code) << c.name;
    EXPECT_EQ(fixture.console.output(), c.message) << c.name;
    EXPECT_EQ(fixture.console.keys_read(), 0) << c.name;
    // Both files must be closed even though the failure leaves CopyFile by an exception.
    EXPECT_EQ(fixture.host.open_handles(), 0) << c.name;
  }
}

}  // namespace
}  // namespace corvane
