/*
 * Drives the DOS-style open, read, write, seek, create and size calls against an in-memory disk
 * whose host can be told to refuse or shorten chosen operations. A reported failure prints a line
 * on the console and then pauses, so the tests count lines and recorded pauses to learn how many
 * attempts a call made. The retry count sits in the runtime's DOS state, set directly or by
 * InitDosFiles from RETRY_COUNT. The file name in a report comes from that same state, where
 * opening a file puts it. Console text and pauses accumulate within a test, so later checks
 * include what earlier calls produced unless the console is cleared.
 */
#include "files/dos_files.h"

#include <string>

#include <gtest/gtest.h>

#include "testing/fault_host.h"

namespace corvane {
namespace {

using testing::FaultRuntime;

class DosFilesTest : public ::testing::Test {
 protected:
  Runtime& rt() { return fixture_.rt; }
  testing::FaultHost& host() { return fixture_.host; }
  const std::string& output() { return fixture_.console.output(); }
  // The variable has to be set before InitDosFiles runs, because that call turns it into the retry
  // count.
  void InitDosFilesWith(const char* retry_count) {
    host().SetEnvironment("RETRY_COUNT", retry_count);
    InitDosFiles(rt());
  }

  // Must stay declared before dir_: members are initialised in declaration order, and dir_ refers
  // to a directory this fixture creates.
  FaultRuntime fixture_{testing::Disk::kMemory};
  const testing::TestDir& dir_ = fixture_.NewDir();
};

TEST_F(DosFilesTest, ReportLineNamesReasonFileAndOperation) {
  dir_.Write("MESSAGES.DAT", "data");
  // One attempt only, so the lasting read fault below gives exactly one line and one pause.
  rt().dos.retry_count = 1;
  host().FailRead("MESSAGES.DAT", kDosAccessDenied);
  File file;
  ASSERT_EQ(dos_open(rt(), dir_.file("MESSAGES.DAT"), 2, &file), kDosOk);
  char buffer[8];
  EXPECT_EQ(dos_read(rt(), file, buffer, sizeof buffer), -1);
  EXPECT_EQ(output(), " DOS error [ACCESS DENIED] on file [" + dir_.file("MESSAGES.DAT") +
                          "] during [READ]\r\n");
  // The pause follows even the last attempt, when no retry comes after it.
  EXPECT_EQ(host().delays(), std::vector<int>{3000});
  EXPECT_EQ(fixture_.console.flushes(), 1);  // the report is visible during the pause
  EXPECT_EQ(rt().dos.dos_last_error, kDosAccessDenied);
}

TEST_F(DosFilesTest, ReasonTextsAndOperationNames) {
  struct Case {
    int operation;
    int error;
    const char* line;
  } cases[] = {
      {kOpOpen, kDosFileNotFound, " DOS error [FILE NOT FOUND] on file [X.DAT] during [OPEN]"},
      {kOpCreate, kDosPathNotFound, " DOS error [DIR NOT FOUND] on file [X.DAT] during [CREAT]"},
      {kOpWrite, kDosTooManyOpenFiles, " DOS error [4] on file [X.DAT] during [WRITE]"},
      {kOpRseek, 25, " DOS error [25] on file [X.DAT] during [RSEEK]"},
      {kOpLseek, kDosInvalidHandle, " DOS error [6] on file [X.DAT] during [LSEEK]"},
      {kOpUnlock, kDosAccessDenied, " DOS error [ACCESS DENIED] on file [X.DAT] during [UNLCK]"},
  };
  // dos_report_error takes no name argument; it prints the one held in this shared state.
  rt().dos.dos_file_name = "X.DAT";
  for (const Case& c : cases) {
    fixture_.console.clear();
    dos_report_error(rt(), c.operation, c.error);
    EXPECT_EQ(output(), std::string(c.line) + "\r\n");
  }
  fixture_.console.clear();
  // Reporting success prints nothing and does not pause either: the pause count below equals the
  // number of table rows, with nothing added for this call.
  dos_report_error(rt(), kOpRead, kDosOk);
  EXPECT_EQ(output(), "");
  EXPECT_EQ(host().delays().size(), std::size(cases));
}

// A missing file is an ordinary answer for the caller, so it gives no line and no pause. A missing
// directory is reported, yet the single open counted for it shows that it is not retried.
TEST_F(DosFilesTest, MissingFileIsQuietMissingDirectoryReportsOnce) {
  File file;
  EXPECT_NE(dos_open(rt(), dir_.file("absent.dat"), 2, &file), kDosOk);
  EXPECT_EQ(output(), "");
  EXPECT_TRUE(host().delays().empty());
  EXPECT_EQ(host().CountOpens("absent.dat"), 1);

  EXPECT_NE(dos_open(rt(), dir_.file("nodir/absent.dat"), 2, &file), kDosOk);
  EXPECT_EQ(output(), " DOS error [DIR NOT FOUND] on file [" + dir_.file("nodir/absent.dat") +
                          "] during [OPEN]\r\n");
  EXPECT_EQ(host().delays().size(), 1u);
  EXPECT_EQ(host().CountOpens("nodir"), 1);
}

TEST_F(DosFilesTest, DirectoryIsRefusedAfterEveryAttempt) {
  dir_.MakeDirectory("folder");
  InitDosFilesWith("2");
  File file;
  EXPECT_NE(dos_open(rt(), dir_.file("folder"), 0, &file), kDosOk);
  std::string line =
      " DOS error [ACCESS DENIED] on file [" + dir_.file("folder") + "] during [OPEN]\r\n";
  // Two attempts, two identical lines: a directory counts as access denied, the error that is
  // worth retrying.
  EXPECT_EQ(output(), line + line);
}

// Retry counts as the environment gives them: attempts an always-refused open makes.
TEST_F(DosFilesTest, RetryCountFromTheEnvironment) {
  struct Case {
    std::optional<std::string> value;
    int attempts;
  } cases[] = {
      {std::nullopt, 5}, {"", 5},   {"0", 5},    {"junk", 5}, {"2", 2},   {" 3", 3},
      {"$A", 10},        {"-1", 0}, {"+4", 4},   {"3 ", 5},   {"$", 5},   {"99999", 5},
      {"  $b", 11},      {"-0", 5}, {"--1", 5},  {"1x", 5},
  };
  dir_.Write("locked.dat", "x");
  for (const Case& c : cases) {
    // A sibling sees the same disk but has its own host and console, so opens and pauses are
    // counted afresh for each value.
    testing::FaultRuntime run = fixture_.Sibling();
    run.host.FailOpen("locked", kDosAccessDenied);
    run.host.SetEnvironment("RETRY_COUNT", c.value);
    InitDosFiles(run.rt);
    File file;
    EXPECT_NE(dos_open(run.rt, dir_.file("locked.dat"), 2, &file), kDosOk);
    std::string shown = c.value ? "\"" + *c.value + "\"" : "unset";
    EXPECT_EQ(run.host.CountOpens("locked"), c.attempts) << shown;
    EXPECT_EQ(static_cast<int>(run.host.delays().size()), c.attempts) << shown;
  }
  // Called directly because a negative result cannot be told apart by counting attempts. The
  // accepted range is that of a signed 16-bit number: 32767 passes, while 32768 falls back to 5.
  EXPECT_EQ(ParseRetryCount("-5"), -5);
  EXPECT_EQ(ParseRetryCount("$7FFF"), 32767);
  EXPECT_EQ(ParseRetryCount("-32768"), -32768);
  EXPECT_EQ(ParseRetryCount("32768"), 5);
}

TEST_F(DosFilesTest, ReadRetriesOnlyWhileAccessIsDenied) {
  dir_.Write("in.dat", "x");
  InitDosFilesWith("3");
  File file;
  ASSERT_EQ(dos_open(rt(), dir_.file("in.dat"), 2, &file), kDosOk);
  char byte;
  // With three attempts allowed, two refusals cost two pauses and the caller sees only the
  // success.
  host().FailRead("in.dat", kDosAccessDenied, 2);  // the third attempt succeeds
  EXPECT_EQ(dos_read(rt(), file, &byte, 1), 1);
  EXPECT_EQ(byte, 'x');
  EXPECT_EQ(host().delays().size(), 2u);
  // The fault lasts for one call, so a retry would have got past it. The result -1 and just one
  // more pause, three in total, show that error 31 ends the read at once.
  host().FailRead("in.dat", 31, 1);
  EXPECT_EQ(dos_read(rt(), file, &byte, 1), -1);
  EXPECT_EQ(host().delays().size(), 3u);
  EXPECT_EQ(dos_read(rt(), file, &byte, 1), 0);  // end of file is no failure
}

TEST_F(DosFilesTest, BlankAndEmptyNamesDoNothing) {
  for (std::string name : {std::string(), std::string("   "), std::string(" \t\r\n"),
                           std::string("\0\0", 2)}) {
    File file;
    EXPECT_NE(dos_open(rt(), name, 2, &file), kDosOk);
    EXPECT_FALSE(dos_create(rt(), name, &file));
    EXPECT_FALSE(dos_exists(rt(), name));
  }
  EXPECT_EQ(output(), "");
  EXPECT_TRUE(host().opened().empty());
  EXPECT_TRUE(host().created().empty());
  EXPECT_TRUE(dir_.List().empty());
}

TEST_F(DosFilesTest, TrailingBlanksAreTrimmedAndLongNamesKeptWhole) {
  std::string long_name(120, 'n');
  dir_.MakeDirectory(long_name);
  dir_.Write(long_name + "/File.Txt", "whole");
  std::string name = dir_.file(long_name + "/FILE.TXT");
  ASSERT_GT(name.size(), 64u);
  {
    File file;
    ASSERT_EQ(dos_open(rt(), name + "  \t", 2, &file), kDosOk);
    // The stored name loses its trailing blanks but keeps the caller's capitals, although the file
    // on disk is spelled File.Txt.
    EXPECT_EQ(rt().dos.dos_file_name, name);
    char buffer[8] = {};
    EXPECT_EQ(dos_read(rt(), file, buffer, sizeof buffer), 5);
    EXPECT_EQ(std::string(buffer), "whole");
  }
  EXPECT_TRUE(dos_exists(rt(), name + " "));
}

TEST_F(DosFilesTest, CreateWritesAndReportsItsFailure) {
  File file;
  ASSERT_TRUE(dos_create(rt(), dir_.file("new.dat"), &file));
  EXPECT_EQ(dos_write(rt(), file, "12345", 5), 5);
  // Record 1 of size 2 starts at byte 2, so "ab" replaces "34" and "12345" becomes "12ab5". The
  // later seek of 0 from origin 2 lands at the end, 5.
  EXPECT_EQ(dos_rseek(rt(), file, 1, 2, 0), 2);
  EXPECT_EQ(dos_write(rt(), file, "ab", 2), 2);
  EXPECT_EQ(dos_lseek(rt(), file, 0, 2), 5);
  file.Close();
  EXPECT_EQ(dir_.Read("new.dat"), "12ab5");

  host().FailCreate("refused", kDosAccessDenied);
  EXPECT_FALSE(dos_create(rt(), dir_.file("refused.dat"), &file));
  EXPECT_EQ(output(), " DOS error [ACCESS DENIED] on file [" + dir_.file("refused.dat") +
                          "] during [CREAT]\r\n");
}

TEST_F(DosFilesTest, RecordSeekTakesThirtyTwoBitRecordNumbers) {
  File file;
  ASSERT_TRUE(dos_create(rt(), dir_.file("big.dat"), &file));
  EXPECT_EQ(dos_rseek(rt(), file, 70000, 128, 0), 70000LL * 128);
  // The product is 8589934590, which does not fit in 32 bits; the offset has to be widened before
  // the multiplication.
  EXPECT_EQ(dos_rseek(rt(), file, 0xFFFFFFFFu, 2, 0), 0xFFFFFFFFLL * 2);
  EXPECT_EQ(output(), "");
}

TEST_F(DosFilesTest, FullDiskIsAShortWriteWithoutReport) {
  dir_.Write("full.dat", "");
  host().ShortWritesAfter("full.dat", 0);
  File file;
  ASSERT_EQ(dos_open(rt(), dir_.file("full.dat"), 1, &file), kDosOk);
  // A full disk shows only as a count below the one asked for. Callers must compare the two, since
  // neither -1 nor a console line warns them.
  EXPECT_EQ(dos_write(rt(), file, "abc", 3), 0);
  EXPECT_EQ(output(), "");

  // A failing call is reported.
  ASSERT_TRUE(dos_create(rt(), dir_.file("out.dat"), &file));
  host().FailWrite("out.dat", 29, 1);
  EXPECT_EQ(dos_write(rt(), file, "abc", 3), -1);
  EXPECT_EQ(output(), " DOS error [29] on file [" + dir_.file("out.dat") + "] during [WRITE]\r\n");
  EXPECT_EQ(dos_write(rt(), file, "abc", 3), 3);
}

TEST_F(DosFilesTest, SizeCountsOrdinaryFilesOnly) {
  dir_.Write("Sized.Dat", std::string(1234, 'z'));
  dir_.Write("empty.dat", "");
  dir_.MakeDirectory("folder");
  // Size 0 is ambiguous: an empty file, an absent one, a directory and an empty name all give it.
  // dos_exists separates some of these, and it accepts directories too.
  EXPECT_EQ(dos_filesize(rt(), dir_.file("SIZED.DAT")), 1234);
  EXPECT_EQ(dos_filesize(rt(), dir_.file("empty.dat")), 0);
  EXPECT_EQ(dos_filesize(rt(), dir_.file("absent.dat")), 0);
  EXPECT_EQ(dos_filesize(rt(), dir_.file("folder")), 0);
  EXPECT_EQ(dos_filesize(rt(), ""), 0);
  EXPECT_TRUE(dos_exists(rt(), dir_.file("folder")));
  EXPECT_TRUE(dos_exists(rt(), dir_.file("sized.dat")));
  EXPECT_FALSE(dos_exists(rt(), dir_.file("absent.dat")));
  EXPECT_EQ(output(), "");
}

}  // namespace
}  // namespace corvane
