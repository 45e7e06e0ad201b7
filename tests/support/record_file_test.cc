/*
 * Drives the rec_ functions through open, seek, read, write, flush and close on a memory disk, and
 * checks both what they return and how their buffer moves over the file. The fixture keeps one
 * runtime, one directory and one BufferedRecordFile, and the tests close file_ before opening it
 * on another file. Records carry a number, so a read from the wrong place shows up as a mismatch.
 * Checks on first_record, index and count pin the buffer window itself, while file contents are
 * compared only after rec_close has run.
 */
#include "support/record_file.h"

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
  // Lowest byte first: record 300 begins 2C 01 00 00. The size test keeps the loop inside a record
  // shorter than four bytes.
  for (std::size_t i = 0; i < 4 && i < size; ++i) record[i] = static_cast<char>(n >> (8 * i));
  return record;
}

std::string Records(std::uint32_t first, std::uint32_t count, std::size_t size) {
  std::string bytes;
  for (std::uint32_t n = first; n < first + count; ++n) bytes += Record(n, size);
  return bytes;
}

class RecordFileTest : public ::testing::Test {
 protected:
  // asked is the number of records wanted in the buffer, which rec_open may cut; size is the
  // length of one record. Mode 2 lets a test write, mode 0 makes writes fail.
  void Open(const std::string& name, std::uint16_t asked, std::uint16_t size, int mode = 2) {
    ASSERT_TRUE(rec_open(rt_, file_, dir_.file(name), asked, size, mode)) << name;
  }
  // Reads the current record; empty when rec_read failed.
  std::string Read() {
    // The length comes from the open file, so file_ must be open first.
    std::string record(file_.record_size, '?');
    return rec_read(rt_, file_, record.data()) ? record : std::string();
  }
  bool Write(const std::string& record) { return rec_write(rt_, file_, record.data()); }

  FaultRuntime fixture_{testing::Disk::kMemory};
  const testing::TestDir& dir_ = fixture_.NewDir();
  Runtime& rt_ = fixture_.rt;
  BufferedRecordFile file_;
};

TEST_F(RecordFileTest, BufferHoldsWholeRecordsWithinTheLimit) {
  dir_.Write("r.dat", "");
  struct Case {
    // The buffer stops at 0xFE00 (65024) bytes: 512 records of 128 would need 65536, so 508 are
    // kept, while 512 records of 5 fit whole. A record longer than the limit still opens, with
    // room for none, and asking for 0 records gives 1.
    std::uint16_t asked, size, records, bytes;
  } cases[] = {{512, 128, 508, 65024}, {512, 5, 512, 2560}, {1, 0xFE00, 1, 0xFE00},
               {10, 0xFFFF, 0, 0},     {0, 16, 1, 16}};
  for (const Case& c : cases) {
    BufferedRecordFile file;
    EXPECT_TRUE(rec_open(rt_, file, dir_.file("r.dat"), c.asked, c.size, 2)) << c.size;
    EXPECT_EQ(file.records_per_buffer, c.records) << c.size;
    EXPECT_EQ(file.buffer_size, c.bytes) << c.size;
    rec_close(rt_, file);
  }
  BufferedRecordFile file;
  EXPECT_FALSE(rec_open(rt_, file, dir_.file("r.dat"), 8, 0, 2));  // no records of no bytes
  // Neither the closed files nor the refused open may leave a handle behind.
  EXPECT_EQ(fixture_.host.open_handles(), 0);
}

TEST_F(RecordFileTest, MissingFileFailsQuietlyAndCloseDoesNothing) {
  EXPECT_FALSE(rec_open(rt_, file_, dir_.file("absent.dat"), 16, 128, 2));
  EXPECT_EQ(file_.handle, -1);
  EXPECT_TRUE(file_.buffer.empty());
  // Closing after a failed open must be harmless, so callers can close without asking whether the
  // open worked.
  rec_close(rt_, file_);
  EXPECT_EQ(fixture_.console.output(), "");
}

TEST_F(RecordFileTest, ReadsInOrderThenFails) {
  dir_.Write("empty.dat", "");
  Open("empty.dat", 512, 128);
  EXPECT_TRUE(rec_eof(rt_, file_));
  EXPECT_EQ(Read(), "");
  rec_close(rt_, file_);

  dir_.Write("ten.dat", Records(0, 10, 128));
  Open("ten.dat", 512, 128);
  for (std::uint32_t n = 0; n < 10; ++n) {
    EXPECT_EQ(Read(), Record(n, 128)) << n;
    // All ten records fit the window, so the count stays 10 while index moves.
    EXPECT_EQ(file_.count, 10u);  // one fill
  }
  std::string untouched(128, '?');
  EXPECT_FALSE(rec_read(rt_, file_, untouched.data()));
  // A read at the end must leave the caller's bytes as they were.
  EXPECT_EQ(untouched, std::string(128, '?'));
  // Seeking past the end is allowed; only the read that follows fails, and a later seek to a real
  // record recovers.
  rec_seek(rt_, file_, 25);
  EXPECT_EQ(Read(), "");
  rec_seek(rt_, file_, 3);
  EXPECT_EQ(Read(), Record(3, 128));
}

TEST_F(RecordFileTest, StepBackFillsFromAQuarterBufferEarlier) {
  dir_.Write("big.dat", Records(0, 1400, 128));
  Open("big.dat", 512, 128);
  rec_seek(rt_, file_, 1000);
  EXPECT_EQ(Read(), Record(1000, 128));
  rec_seek(rt_, file_, 900);
  EXPECT_EQ(Read(), Record(900, 128));
  // The buffer holds 508 records and a quarter of that is 127, so the fill for record 900 starts
  // at 900 - 127 = 773. The read then leaves index at 127 + 1 = 128.
  EXPECT_EQ(file_.first_record, 773u);
  EXPECT_EQ(file_.index, 128u);
  // Small steps back now stay in the window.
  rec_seek(rt_, file_, 780);
  EXPECT_EQ(file_.first_record, 773u);
  EXPECT_EQ(Read(), Record(780, 128));
}

TEST_F(RecordFileTest, SeekOnePastTheWindowRefillsForward) {
  dir_.Write("six.dat", Records(0, 600, 128));
  Open("six.dat", 512, 128);
  EXPECT_EQ(Read(), Record(0, 128));
  // The first window holds records 0 to 507, so 508 is the slot just after it. The seek only sets
  // index; the next read does the refill, which finds the remaining 600 - 508 = 92 records.
  rec_seek(rt_, file_, 508);
  EXPECT_EQ(file_.first_record, 0u);  // no move yet
  EXPECT_EQ(file_.index, 508u);
  EXPECT_EQ(Read(), Record(508, 128));
  EXPECT_EQ(file_.first_record, 508u);
  EXPECT_EQ(file_.count, 92u);
}

// Stepping back right onto the end of the file: the fill stops short of the wanted
// record, which must not be handed out from stale buffer slots.
TEST_F(RecordFileTest, StepBackOntoTheEndIsTheEnd) {
  dir_.Write("ten.dat", Records(0, 10, 16));
  Open("ten.dat", 8, 16);
  rec_seek(rt_, file_, 30);
  EXPECT_EQ(Read(), "");
  // A quarter of this 8-record buffer is 2, so a fill for record 10 starts at 8 and gets only
  // records 8 and 9.
  rec_seek(rt_, file_, 10);
  EXPECT_EQ(Read(), "");
  rec_seek(rt_, file_, 9);
  EXPECT_EQ(Read(), Record(9, 16));
}

TEST_F(RecordFileTest, AppendAfterSeekEndOverwritesAPartialRecord) {
  dir_.Write("three.dat", Records(0, 3, 128) + "partial");
  Open("three.dat", 512, 128);
  for (std::uint32_t n = 0; n < 3; ++n) EXPECT_EQ(Read(), Record(n, 128));
  EXPECT_EQ(Read(), "");  // the incomplete record is never returned
  // The end is counted in whole records: 3 * 128 + 7 bytes gives record 3, so the first append
  // lands on the 7 stray bytes.
  rec_seek_end(rt_, file_);
  EXPECT_EQ(file_.first_record, 3u);
  EXPECT_TRUE(Write(Record(3, 128)));
  EXPECT_TRUE(Write(Record(4, 128)));
  rec_close(rt_, file_);
  EXPECT_EQ(dir_.Read("three.dat"), Records(0, 5, 128));
  EXPECT_TRUE(file_.buffer.empty());
}

TEST_F(RecordFileTest, WriteAfterReadReplacesOnlyTheCurrentRecord) {
  dir_.Write("ten.dat", Records(0, 10, 8));
  Open("ten.dat", 512, 8);
  for (int i = 0; i < 3; ++i) Read();
  // Three reads leave the position at record 3, bytes 24 to 31. The write replaces it and moves
  // on, so the next read must give record 4.
  Write(Record(77, 8, 'w'));
  EXPECT_EQ(Read(), Record(4, 8));
  rec_close(rt_, file_);
  std::string expected = Records(0, 10, 8);
  expected.replace(24, 8, Record(77, 8, 'w'));
  EXPECT_EQ(dir_.Read("ten.dat"), expected);
}

TEST_F(RecordFileTest, MoreThanSixtyFiveThousandRecords) {
  rec_create_empty(rt_, dir_.file("index.ndx"));
  Open("index.ndx", 512, 5);
  // 70000 passes the 16-bit range on purpose: a position cut to 16 bits would turn record 65536
  // into record 0.
  for (std::uint32_t n = 0; n < 70000; ++n) Write(Record(n, 5));
  rec_close(rt_, file_);
  EXPECT_EQ(dir_.Read("index.ndx"), Records(0, 70000, 5));

  Open("index.ndx", 512, 5);
  rec_seek(rt_, file_, 69999);
  EXPECT_EQ(Read(), Record(69999, 5));
  rec_seek(rt_, file_, 65536);
  EXPECT_EQ(Read(), Record(65536, 5));
  rec_seek_end(rt_, file_);
  EXPECT_EQ(file_.first_record, 70000u);
  Write(Record(70000, 5));
  rec_close(rt_, file_);
  EXPECT_EQ(dir_.Read("index.ndx").size(), 70001u * 5);
}

TEST_F(RecordFileTest, RefusedAndShortWritesFail) {
  dir_.Write("ro.dat", Records(0, 2, 16));
  // Opened read-only, so the write must fail and closing must leave the file unchanged.
  Open("ro.dat", 8, 16, 0);
  EXPECT_FALSE(Write(Record(9, 16)));
  rec_close(rt_, file_);
  EXPECT_EQ(dir_.Read("ro.dat"), Records(0, 2, 16));

  rec_create_empty(rt_, dir_.file("short.dat"));
  fixture_.host.ShortWritesAfter("short.dat", 40);
  Open("short.dat", 4, 16);
  for (std::uint32_t n = 0; n < 4; ++n) {
    EXPECT_TRUE(Write(Record(n, 16))) << n;
  }
  // Four records of 16 bytes fill the 64-byte buffer without touching the disk, so the limit of 40
  // shows only when the fifth needs room.
  EXPECT_FALSE(Write(Record(4, 16)));  // the full buffer goes out, and only 40 bytes fit
  // The unwritten records are still pending, so a flush fails again, and neither failure prints
  // anything.
  EXPECT_FALSE(rec_flush(rt_, file_));
  EXPECT_EQ(fixture_.console.output(), "");
}

TEST_F(RecordFileTest, ReadFailureIsReportedAndEndsTheWindow) {
  dir_.Write("bad.dat", Records(0, 4, 16));
  rt_.dos.retry_count = 1;
  fixture_.host.FailRead("bad.dat", 30);
  Open("bad.dat", 8, 16);
  EXPECT_EQ(Read(), "");
  // A failed fill must leave no records in the window, or old buffer bytes could be taken for
  // data.
  EXPECT_EQ(file_.count, 0u);
  EXPECT_NE(fixture_.console.output().find("during [READ]"), std::string::npos);
}

// Random moves, reads, writes and flushes against a vector of records, with a small
// window so that every path through the window logic is taken many times.
TEST_F(RecordFileTest, BehavesLikeAnArrayOfRecords) {
  constexpr std::uint16_t kSize = 16;
  std::vector<std::string> model;
  for (std::uint32_t n = 0; n < 40; ++n) model.push_back(Record(n, kSize));
  dir_.Write("model.dat", Records(0, 40, kSize));
  Open("model.dat", 8, kSize);
  std::mt19937 random(99);
  std::uint32_t position = 0;
  for (int step = 0; step < 20000; ++step) {
    int operation = static_cast<int>(random() % 12);
    if (operation < 3) {
      // Reaches up to two records past the end, where reads must fail.
      position = static_cast<std::uint32_t>(random() % (model.size() + 3));
      rec_seek(rt_, file_, position);
    } else if (operation < 4 && random() % 4 == 0) {
      // Steps back 0 to 3 records, held at 0 because the position is unsigned. When the
      // one-in-four draw fails, operation 3 goes on to the read below.
      position = static_cast<std::uint32_t>(position - std::min<std::uint32_t>(position, random() % 4));
      rec_seek(rt_, file_, position);
    } else if (operation < 7) {
      std::string got = Read();
      if (position < model.size()) {
        ASSERT_EQ(got, model[position]) << "step " << step << " record " << position;
        ++position;
      } else {
        ASSERT_EQ(got, "") << "step " << step;
      }
    } else if (operation < 10 && position <= model.size()) {
      // The step number and a changing filler make a stale record differ from its replacement.
      // With the position past the end no write is tried, and the step becomes a flush.
      std::string record = Record(static_cast<std::uint32_t>(step), kSize, 'a' + step % 26);
      ASSERT_TRUE(Write(record));
      if (position == model.size()) model.push_back(record);
      else model[position] = record;
      ++position;
    } else if (operation == 10) {
      rec_seek_end(rt_, file_);
      position = static_cast<std::uint32_t>(model.size());
    } else {
      ASSERT_TRUE(rec_flush(rt_, file_));
    }
  }
  rec_close(rt_, file_);
  std::string expected;
  for (const std::string& record : model) expected += record;
  EXPECT_EQ(dir_.Read("model.dat"), expected);
}

}  // namespace
}  // namespace corvane
