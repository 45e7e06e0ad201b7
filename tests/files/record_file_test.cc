/*
 * Drives a RecordFile on an in-memory disk and compares what it reads, writes and reports with
 * byte strings built here. Files are laid out as numbered records, so a record delivered from the
 * wrong place shows by its number. Reads and writes go through one window of whole records, and
 * the tests watch where that window starts and how many records it holds. Written records can stay
 * in the window until it is full, flushed or closed, so file contents are compared after Close.
 * The fault host makes chosen calls fail for the error cases.
 */
#include "files/record_file.h"

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/fault_host.h"

namespace corvane {
namespace {

using testing::FaultRuntime;

// Record n of size bytes: its number in the first four bytes, then a filler.
std::string Record(std::uint32_t n, std::size_t size, char filler = 'r') {
  std::string record(size, filler);
  // The lowest byte comes first: Record(258, 8) is 2, 1, 0, 0 and then four fillers. A size below
  // four keeps just the low bytes of the number.
  for (std::size_t i = 0; i < 4 && i < size; ++i) record[i] = static_cast<char>(n >> (8 * i));
  return record;
}

// Gives the image of a whole file, records joined without header or separator: Records(0, 10, 128)
// is 1280 bytes with the numbers 0 to 9.
std::string Records(std::uint32_t first, std::uint32_t count, std::size_t size) {
  std::string bytes;
  for (std::uint32_t n = first; n < first + count; ++n) bytes += Record(n, size);
  return bytes;
}

class RecordFileTest : public ::testing::Test {
 protected:
  // A failed assertion leaves only this helper, and the calling test goes on. Mode 2 lets the
  // tests read and write; mode 0 refuses writes.
  void Open(const std::string& name, std::uint16_t asked, std::uint16_t size, int mode = 2) {
    ASSERT_TRUE(file_.Open(dir_.file(name), asked, size, mode)) << name;
  }
  // Reads the current record; empty when the read failed.
  std::string Read() {
    // Open refuses a record size of 0, so an empty result cannot be mistaken for a record that was
    // read.
    std::string record(file_.record_size(), '?');
    return file_.Read(record.data()) ? record : std::string();
  }
  // Only the pointer is passed on, so record must hold at least record_size() bytes.
  bool Write(const std::string& record) { return file_.Write(record.data()); }

  // The order of these members matters: dir_ and rt_ refer into fixture_, and file_ is built on
  // rt_. Destruction runs backwards, so file_ goes while its runtime and disk still exist.
  FaultRuntime fixture_{testing::Disk::kMemory};
  const testing::TestDir& dir_ = fixture_.NewDir();
  Runtime& rt_ = fixture_.rt;
  RecordFile file_{rt_};
};

TEST_F(RecordFileTest, BufferHoldsWholeRecordsWithinTheLimit) {
  dir_.Write("r.dat", "");
  // The window takes at most 0xFE00 (65024) bytes: 512 records of 128 would need 65536, so 508
  // remain, while 512 of 5 bytes fit as asked. One record of 0xFE00 just fits, one of 0xFFFF does
  // not and gives 0, and asking for 0 records gives 1.
  struct Case {
    std::uint16_t asked, size, records;
  } cases[] = {{512, 128, 508}, {512, 5, 512}, {1, 0xFE00, 1}, {10, 0xFFFF, 0}, {0, 16, 1}};
  for (const Case& c : cases) {
    RecordFile file(rt_);
    EXPECT_TRUE(file.Open(dir_.file("r.dat"), c.asked, c.size, 2)) << c.size;
    EXPECT_EQ(file.records_per_window(), c.records) << c.size;
    file.Close();
  }
  // A record larger than the window is never read nor written.
  RecordFile huge(rt_);
  ASSERT_TRUE(huge.Open(dir_.file("r.dat"), 10, 0xFFFF, 2));
  EXPECT_FALSE(huge.Write(std::string(0xFFFF, 'h').data()));
  EXPECT_TRUE(huge.AtEnd());
  huge.Close();
  RecordFile file(rt_);
  EXPECT_FALSE(file.Open(dir_.file("r.dat"), 8, 0, 2));  // no records of no bytes
  // The refused Open must not leave a handle behind either.
  EXPECT_EQ(fixture_.host.open_handles(), 0);
}

TEST_F(RecordFileTest, MissingFileFailsQuietlyAndCloseDoesNothing) {
  EXPECT_FALSE(file_.Open(dir_.file("absent.dat"), 16, 128, 2));
  EXPECT_FALSE(file_.is_open());
  file_.Close();
  EXPECT_EQ(fixture_.console.output(), "");
}

TEST_F(RecordFileTest, ReadsInOrderThenFails) {
  dir_.Write("empty.dat", "");
  Open("empty.dat", 512, 128);
  EXPECT_TRUE(file_.AtEnd());
  EXPECT_EQ(Read(), "");
  file_.Close();

  dir_.Write("ten.dat", Records(0, 10, 128));
  Open("ten.dat", 512, 128);
  for (std::uint32_t n = 0; n < 10; ++n) {
    EXPECT_EQ(Read(), Record(n, 128)) << n;
    // All ten records fit the window of 508, so the count stays at 10 from the first read on; a
    // second fill would start later and hold fewer.
    EXPECT_EQ(file_.window_records(), 10u);  // one fill
  }
  std::string untouched(128, '?');
  // Calls the file directly, since the helper would hide whether a failed read changed the
  // caller's buffer.
  EXPECT_FALSE(file_.Read(untouched.data()));
  EXPECT_EQ(untouched, std::string(128, '?'));
  // A seek past the end is allowed; the read after it fails, and a later seek back makes the file
  // readable again.
  file_.Seek(25);
  EXPECT_EQ(Read(), "");
  file_.Seek(3);
  EXPECT_EQ(Read(), Record(3, 128));
}

TEST_F(RecordFileTest, StepBackFillsFromAQuarterBufferEarlier) {
  dir_.Write("big.dat", Records(0, 1400, 128));
  Open("big.dat", 512, 128);
  file_.Seek(1000);
  EXPECT_EQ(Read(), Record(1000, 128));
  // Record 900 lies before the window, which holds 508 records. A quarter of that is 127, so the
  // fill starts at 900 - 127 = 773.
  file_.Seek(900);
  EXPECT_EQ(Read(), Record(900, 128));
  EXPECT_EQ(file_.window_first(), 773u);
  EXPECT_EQ(file_.Position(), 901u);
  // Small steps back now stay in the window.
  file_.Seek(780);
  EXPECT_EQ(file_.window_first(), 773u);
  EXPECT_EQ(Read(), Record(780, 128));
}

TEST_F(RecordFileTest, SeekOnePastTheWindowRefillsForward) {
  dir_.Write("six.dat", Records(0, 600, 128));
  Open("six.dat", 512, 128);
  EXPECT_EQ(Read(), Record(0, 128));
  // The window holds records 0 to 507. The seek only notes the new place, and the next read fills
  // from 508, which leaves 600 - 508 = 92 records.
  file_.Seek(508);
  EXPECT_EQ(file_.window_first(), 0u);  // no move yet
  EXPECT_EQ(file_.Position(), 508u);
  EXPECT_EQ(Read(), Record(508, 128));
  EXPECT_EQ(file_.window_first(), 508u);
  EXPECT_EQ(file_.window_records(), 92u);
}

// Stepping back right onto the end of the file: the fill stops short of the wanted
// record, which must not be handed out from stale buffer slots.
TEST_F(RecordFileTest, StepBackOntoTheEndIsTheEnd) {
  dir_.Write("ten.dat", Records(0, 10, 16));
  Open("ten.dat", 8, 16);
  file_.Seek(30);
  EXPECT_EQ(Read(), "");
  file_.Seek(10);
  EXPECT_EQ(Read(), "");
  file_.Seek(9);
  EXPECT_EQ(Read(), Record(9, 16));
}

TEST_F(RecordFileTest, AppendAfterSeekEndOverwritesAPartialRecord) {
  // Three whole records and seven loose bytes. SeekEnd counts whole records only, so the next
  // write starts at byte 384 and covers the loose ones.
  dir_.Write("three.dat", Records(0, 3, 128) + "partial");
  Open("three.dat", 512, 128);
  for (std::uint32_t n = 0; n < 3; ++n) EXPECT_EQ(Read(), Record(n, 128));
  EXPECT_EQ(Read(), "");  // the incomplete record is never returned
  file_.SeekEnd();
  EXPECT_EQ(file_.Position(), 3u);
  EXPECT_TRUE(Write(Record(3, 128)));
  EXPECT_TRUE(Write(Record(4, 128)));
  file_.Close();
  EXPECT_EQ(dir_.Read("three.dat"), Records(0, 5, 128));
  EXPECT_FALSE(file_.is_open());
}

TEST_F(RecordFileTest, WriteAfterReadReplacesOnlyTheCurrentRecord) {
  dir_.Write("ten.dat", Records(0, 10, 8));
  Open("ten.dat", 512, 8);
  for (int i = 0; i < 3; ++i) Read();
  // Three reads leave record 3 current. It occupies bytes 24 to 31, and the write moves on to
  // record 4.
  Write(Record(77, 8, 'w'));
  EXPECT_EQ(Read(), Record(4, 8));
  file_.Close();
  std::string expected = Records(0, 10, 8);
  expected.replace(24, 8, Record(77, 8, 'w'));
  EXPECT_EQ(dir_.Read("ten.dat"), expected);
}

TEST_F(RecordFileTest, MoreThanSixtyFiveThousandRecords) {
  RecordFile::CreateEmpty(rt_, dir_.file("index.ndx"));
  Open("index.ndx", 512, 5);
  // Goes past 65535 so that a record number cut to 16 bits would show: 65536 would come back as
  // record 0.
  for (std::uint32_t n = 0; n < 70000; ++n) Write(Record(n, 5));
  file_.Close();
  EXPECT_EQ(dir_.Read("index.ndx"), Records(0, 70000, 5));

  Open("index.ndx", 512, 5);
  file_.Seek(69999);
  EXPECT_EQ(Read(), Record(69999, 5));
  file_.Seek(65536);
  EXPECT_EQ(Read(), Record(65536, 5));
  file_.SeekEnd();
  EXPECT_EQ(file_.Position(), 70000u);
  Write(Record(70000, 5));
  file_.Close();
  EXPECT_EQ(dir_.Read("index.ndx").size(), 70001u * 5);
}

TEST_F(RecordFileTest, RefusedAndShortWritesFail) {
  dir_.Write("ro.dat", Records(0, 2, 16));
  Open("ro.dat", 8, 16, 0);
  EXPECT_FALSE(Write(Record(9, 16)));
  file_.Close();
  EXPECT_EQ(dir_.Read("ro.dat"), Records(0, 2, 16));

  RecordFile::CreateEmpty(rt_, dir_.file("short.dat"));
  // The window is 4 records of 16 bytes. The first four writes only fill it, so the limit of 40
  // bytes is not met until the fifth has to send out 64.
  fixture_.host.ShortWritesAfter("short.dat", 40);
  Open("short.dat", 4, 16);
  for (std::uint32_t n = 0; n < 4; ++n) {
    EXPECT_TRUE(Write(Record(n, 16))) << n;
  }
  EXPECT_FALSE(Write(Record(4, 16)));  // the full buffer goes out, and only 40 bytes fit
  EXPECT_FALSE(file_.Flush());
  EXPECT_EQ(fixture_.console.output(), "");
}

TEST_F(RecordFileTest, ReadFailureIsReportedAndEndsTheWindow) {
  dir_.Write("bad.dat", Records(0, 4, 16));
  rt_.dos.retry_count = 1;
  fixture_.host.FailRead("bad.dat", 30);
  Open("bad.dat", 8, 16);
  EXPECT_EQ(Read(), "");
  // Nothing of the failed fill may count as loaded, or the next read could hand out whatever the
  // buffer held.
  EXPECT_EQ(file_.window_records(), 0u);
  EXPECT_NE(fixture_.console.output().find("during [READ]"), std::string::npos);
}

// Every failing call gets the DOS layer's report line and pause, and the file goes on:
// opens are retried, the write after a failed one tries again at its own place.
TEST_F(RecordFileTest, FailingCallsAreReportedAndTheFileGoesOn) {
  const std::string name = dir_.file("out.dat");
  auto report = [&](const char* reason, const char* operation) {
    return " DOS error [" + std::string(reason) + "] on file [" + name + "] during [" +
           operation + "]\r\n";
  };
  RecordFile::CreateEmpty(rt_, name);
  // Two attempts per open and two failures set up: the first Open uses up both and reports twice,
  // the second succeeds.
  rt_.dos.retry_count = 2;
  fixture_.host.FailOpen("out.dat", kDosAccessDenied, 2);
  EXPECT_FALSE(file_.Open(name, 2, 16, 2));
  Open("out.dat", 2, 16);

  fixture_.host.FailWrite("out.dat", 29, 1);
  EXPECT_TRUE(Write(Record(0, 16)));
  EXPECT_TRUE(Write(Record(1, 16)));
  EXPECT_FALSE(Write(Record(2, 16)));  // the full window's write fails
  EXPECT_TRUE(file_.Flush());
  fixture_.host.FailSeek("out.dat", 25, 1);
  file_.Seek(0);
  fixture_.host.FailSeek("out.dat", 25, 1);
  file_.SeekEnd();
  file_.Close();

  EXPECT_EQ(fixture_.console.output(), report("ACCESS DENIED", "OPEN") +
                                           report("ACCESS DENIED", "OPEN") + report("29", "WRITE") +
                                           report("25", "RSEEK") + report("25", "LSEEK"));
  // One pause for each of the five report lines.
  EXPECT_EQ(fixture_.host.delays(), std::vector<int>(5, 3000));
  // The first window was lost when its write failed, so its 32 bytes read as zeros. Record 2 was
  // kept despite the false result and went out at its own place, byte 32.
  EXPECT_EQ(dir_.Read("out.dat"), std::string(32, '\0') + Record(2, 16));
}

// Random moves, reads, writes and flushes against a vector of records, with a small
// window so that every path through the window logic is taken many times.
TEST_F(RecordFileTest, BehavesLikeAnArrayOfRecords) {
  constexpr std::uint16_t kSize = 16;
  std::vector<std::string> model;
  for (std::uint32_t n = 0; n < 40; ++n) model.push_back(Record(n, kSize));
  dir_.Write("model.dat", Records(0, 40, kSize));
  Open("model.dat", 8, kSize);
  // The fixed seed repeats the same steps on every run, so the step number in a failure message
  // can be reached again.
  std::mt19937 random(99);
  std::uint32_t position = 0;
  for (int step = 0; step < 20000; ++step) {
    int operation = static_cast<int>(random() % 12);
    if (operation < 3) {
      // Goes up to two records past the end, so reads beyond it are tried as well.
      position = static_cast<std::uint32_t>(random() % (model.size() + 3));
      file_.Seek(position);
    } else if (operation < 4 && random() % 4 == 0) {
      // Steps back by at most three records and never below 0. When the one-in-four draw fails,
      // operation 3 falls through to the read below.
      position = static_cast<std::uint32_t>(position - std::min<std::uint32_t>(position, random() % 4));
      file_.Seek(position);
    } else if (operation < 7) {
      std::string got = Read();
      if (position < model.size()) {
        ASSERT_EQ(got, model[position]) << "step " << step << " record " << position;
        ++position;
      } else {
        ASSERT_EQ(got, "") << "step " << step;
      }
    } else if (operation < 10 && position <= model.size()) {
      // The step number goes into the record, so an older write to the same place cannot pass for
      // this one.
      std::string record = Record(static_cast<std::uint32_t>(step), kSize, 'a' + step % 26);
      ASSERT_TRUE(Write(record));
      if (position == model.size()) model.push_back(record);
      else model[position] = record;
      ++position;
    } else if (operation == 10) {
      file_.SeekEnd();
      position = static_cast<std::uint32_t>(model.size());
    } else {
      // Operation 11 comes here, and so do the writes drawn while position is past the end; thus
      // no write leaves a gap that the model would lack.
      ASSERT_TRUE(file_.Flush());
    }
  }
  file_.Close();
  std::string expected;
  for (const std::string& record : model) expected += record;
  EXPECT_EQ(dir_.Read("model.dat"), expected);
}

}  // namespace
}  // namespace corvane
