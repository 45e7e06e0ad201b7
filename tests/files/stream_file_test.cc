/*
 * Checks StreamFile, a byte stream with a 64 KiB window, against strings that hold what the file
 * should contain. Writes may rest in the window until a flush, a close, the destructor or a
 * reopening sends them to the disk, so a failure can surface well after the write that caused it.
 * A full disk gives false results, while a failing read or write call ends the program with its
 * DOS code, seen here as a ProgramEnd. Failed opens just return their code.
 */
#include "files/stream_file.h"

#include <random>
#include <string>

#include <gtest/gtest.h>


#include "testing/end_of.h"
#include "testing/fault_host.h"

namespace corvane {
namespace {

using testing::FaultRuntime;

// Holds no stream: each test makes its own, which is destroyed before the runtime and disk it
// uses.
class StreamFileTest : public ::testing::Test {
 protected:
  FaultRuntime fixture_{testing::Disk::kMemory};
  const testing::TestDir& dir_ = fixture_.NewDir();
  Runtime& rt_ = fixture_.rt;
};

// Random reads, writes and seeks of every size against a plain string holding what the
// file must contain: catches buffer bookkeeping faults around the 64 KiB boundaries.
TEST_F(StreamFileTest, BehavesLikeThePlainFile) {
  std::mt19937 random(1234);
  std::string model;
  std::int64_t position = 0;
  StreamFile file(rt_);
  ASSERT_EQ(file.Create(dir_.file("model.bin")), kDosOk);
  // The kinds are 0 to 15 bytes, up to 4999, 65535 to 65537 (one below, at and above the window),
  // and 60000 to 139999, which can span more than two windows.
  auto size_of = [&](int kind) -> std::size_t {
    switch (kind) {
      case 0: return random() % 16;
      case 1: return random() % 5000;
      case 2: return 64 * 1024 - 1 + random() % 3;  // about the window's size
      default: return 60000 + random() % 80000;
    }
  };
  for (int step = 0; step < 3000; ++step) {
    int operation = static_cast<int>(random() % 10);
    if (operation < 4) {
      std::string bytes(size_of(static_cast<int>(random() % 4)), '\0');
      for (char& c : bytes) c = static_cast<char>(random());
      ASSERT_TRUE(file.Write(bytes));
      // Position never passes the end of the model, because seeks stop at its size and reads at
      // its last byte. Growing it here therefore adds only bytes that the next line replaces.
      if (model.size() < position + bytes.size()) model.resize(position + bytes.size());
      model.replace(static_cast<std::size_t>(position), bytes.size(), bytes);
      position += static_cast<std::int64_t>(bytes.size());
    } else if (operation < 7) {
      std::string got(size_of(static_cast<int>(random() % 4)), '\0');
      std::size_t count = file.Read(got.data(), got.size());
      std::string expected =
          position < static_cast<std::int64_t>(model.size())
              ? model.substr(static_cast<std::size_t>(position), got.size())
              : std::string();
      // A read may be short only at the end of the file, so the count must match exactly, also
      // where a request crosses windows.
      ASSERT_EQ(count, expected.size()) << "step " << step;
      ASSERT_EQ(got.substr(0, count), expected) << "step " << step;
      position += static_cast<std::int64_t>(count);
    } else if (operation < 9) {
      position = model.empty() ? 0 : static_cast<std::int64_t>(random() % (model.size() + 1));
      file.Seek(position);
    } else if (random() % 2) {
      // No flush comes before this, so the size has to include bytes still waiting in the window.
      ASSERT_EQ(file.Size(), static_cast<std::int64_t>(model.size()));
    } else {
      ASSERT_EQ(file.AtEnd(), position >= static_cast<std::int64_t>(model.size()));
    }
    ASSERT_EQ(file.Position(), position);
  }
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(dir_.Read("model.bin"), model);
}

// A read too large for the buffer goes straight to the caller; the buffer it emptied on
// the way must not be taken for the bytes just behind the new position.
TEST_F(StreamFileTest, SeekBackAfterALargeReadGetsTheFileBytes) {
  std::string content(300000, '\0');
  // A period of 251 does not divide the window size: bytes 65536 apart differ by 25 modulo 251, so
  // data taken from the wrong window shows.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i % 251);
  dir_.Write("large.bin", content);
  StreamFile file(rt_);
  ASSERT_EQ(file.Open(dir_.file("large.bin")), kDosOk);
  std::string got(150000, '\0');
  // The small read fills the buffer first, so that the large one finds bytes in it to use up: 10 +
  // 150000 = 150010.
  ASSERT_EQ(file.Read(got.data(), 10), 10u);
  ASSERT_EQ(file.Read(got.data(), got.size()), got.size());
  ASSERT_EQ(file.Position(), 150010);
  // Goes back 1000 bytes, into the part that went straight to the caller and never lay in the
  // buffer.
  file.Seek(149010);
  ASSERT_EQ(file.Read(got.data(), 100), 100u);
  EXPECT_EQ(got.substr(0, 100), content.substr(149010, 100));
  EXPECT_EQ(file.Position(), 149110);
}

// A write of a whole window's size goes past the window: what the window holds must reach
// the file first, not over it later.
TEST_F(StreamFileTest, WindowSizedWriteAfterAStepBackIntoTheWindow) {
  StreamFile file(rt_);
  ASSERT_EQ(file.Create(dir_.file("out.bin")), kDosOk);
  ASSERT_TRUE(file.Write("0123456789"));
  // The ten digits are still unwritten and now lie at the place where the large write begins. Sent
  // out after it, they would replace its first ten bytes.
  file.Seek(0);
  const std::string large(64 * 1024, 'L');
  ASSERT_TRUE(file.Write(large));
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(dir_.Read("out.bin"), large);
}

TEST_F(StreamFileTest, OpenFindsAnyCaseAndRefusesMissingFilesAndDirectories) {
  dir_.Write("Input.Dat", "content");
  dir_.MakeDirectory("folder");
  StreamFile file(rt_);
  EXPECT_EQ(file.Open(dir_.file("absent")), kDosFileNotFound);
  EXPECT_FALSE(file.is_open());
  // The same object is used again after each failed open, so a failure must leave it ready for the
  // next one.
  EXPECT_EQ(file.Open(dir_.file("folder")), kDosAccessDenied);
  EXPECT_EQ(file.Create(dir_.file("nodir/x")), kDosPathNotFound);
  ASSERT_EQ(file.Open(dir_.file("INPUT.DAT")), kDosOk);
  char buffer[16];
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 7u);
  EXPECT_TRUE(file.AtEnd());
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(fixture_.console.output(), "");  // streams leave reporting to the caller
}

TEST_F(StreamFileTest, FullDiskMakesWritesShortForGood) {
  dir_.Write("full.dat", "");
  fixture_.host.ShortWritesAfter("full.dat", 0);
  StreamFile file(rt_);
  ASSERT_EQ(file.Open(dir_.file("full.dat"), Access::kReadWrite), kDosOk);
  EXPECT_TRUE(file.Write("buffered"));  // not yet on disk
  EXPECT_FALSE(file.Flush());
  // Once a write has come up short the stream refuses the rest, and Close reports the failure
  // again.
  EXPECT_FALSE(file.Write("more"));
  EXPECT_FALSE(file.Close());
}

TEST_F(StreamFileTest, ShortWriteKeepsWhatFitAndStopsThere) {
  fixture_.host.ShortWritesAfter("out.dat", 100000);
  StreamFile file(rt_);
  ASSERT_EQ(file.Create(dir_.file("out.dat")), kDosOk);
  std::string chunk(30000, 'c');
  bool all_written = true;
  // Write stands before the && so that it is called on all five turns, also after one has failed.
  for (int i = 0; i < 5; ++i) all_written = file.Write(chunk) && all_written;
  EXPECT_FALSE(all_written);
  EXPECT_FALSE(file.Sync());
  // Of the 150000 bytes offered 100000 fit, and the position falls back to the end of what reached
  // the disk.
  EXPECT_EQ(file.Position(), 100000);
  EXPECT_FALSE(file.Close());
  EXPECT_EQ(dir_.Read("out.dat").size(), 100000u);
}

TEST_F(StreamFileTest, FailingCallsEndWithTheDosCode) {
  dir_.Write("in.dat", "abc");
  fixture_.host.FailRead("in.dat", 30);
  fixture_.host.FailWrite("in.dat", 29);
  StreamFile file(rt_);
  ASSERT_EQ(file.Open(dir_.file("in.dat")), kDosOk);
  char buffer[4];
  const auto end = testing::EndOf([&] { file.Read(buffer, sizeof buffer); });
  ASSERT_TRUE(end) << "read did not end the program";
  EXPECT_EQ(end->exit_code, 30);
  // The DOS code is padded to three digits in the message, while the exit code stays the plain 30.
  EXPECT_EQ(end->trailer.rfind("Runtime error 030 at ", 0), 0u) << end->trailer;
  EXPECT_TRUE(file.Write("x"));  // still in the buffer
  // The write failure set up earlier has not shown yet, as the byte was only buffered; Close has
  // to send it and ends with 29.
  try {
    file.Close();
    FAIL() << "close did not end the program";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, 29);
  }
  StreamFile closed(rt_);
  // A stream that was never opened ends the program on a write instead of returning false.
  EXPECT_THROW(closed.Write("x"), ProgramEnd);
}

TEST_F(StreamFileTest, DestructorWritesWhatIsBufferedAndCloses) {
  {
    StreamFile file(rt_);
    ASSERT_EQ(file.Create(dir_.file("left.dat")), kDosOk);
    // There is no Flush or Close: leaving the scope must both write the bytes and release the
    // handle.
    file.Write("pending");
  }
  EXPECT_EQ(dir_.Read("left.dat"), "pending");
  EXPECT_EQ(fixture_.host.open_handles(), 0);
}

TEST_F(StreamFileTest, ReopeningClosesThePreviousFile) {
  StreamFile file(rt_);
  ASSERT_EQ(file.Create(dir_.file("a.dat")), kDosOk);
  file.Write("first");
  // Create on an open stream first writes out and closes a.dat. Position then starts again at 0,
  // so it is 6 after "second", not 11.
  ASSERT_EQ(file.Create(dir_.file("b.dat")), kDosOk);
  file.Write("second");
  EXPECT_EQ(file.Position(), 6);
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(dir_.Read("a.dat"), "first");
  EXPECT_EQ(dir_.Read("b.dat"), "second");
  EXPECT_EQ(fixture_.host.open_handles(), 0);
}

}  // namespace
}  // namespace corvane
