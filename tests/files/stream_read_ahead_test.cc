// A stream that reads its next window ahead, on the host's thread where it has one, and
// the views of its window.
#include "files/stream_file.h"

#include <algorithm>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "testing/end_of.h"
#include "testing/fault_host.h"

namespace corvane {
namespace {

using testing::Disk;
using testing::FaultRuntime;

StreamWindow ReadAhead(std::size_t bytes) {
  StreamWindow window;
  window.bytes = bytes;
  window.read_ahead = true;
  return window;
}

class StreamReadAheadTest : public ::testing::TestWithParam<Disk> {
 protected:
  FaultRuntime fixture_{GetParam()};
  const testing::TestDir& dir_ = fixture_.NewDir();
  Runtime& rt_ = fixture_.rt;
};

// Random seeks (inside the file, at its end and past it) and reads and views of any length,
// across block boundaries and the block read ahead, give the file's bytes.
TEST_P(StreamReadAheadTest, GivesTheBytesOfAnyReadAfterAnySeek) {
  std::mt19937 random(7);
  for (std::size_t block : {1u, 7u, 64u, 1000u}) {
    for (std::size_t size : {0u, 1u, 63u, 64u, 65u, 640u, 4099u}) {
      SCOPED_TRACE("block " + std::to_string(block) + ", file " + std::to_string(size));
      std::string bytes(size, '\0');
      for (char& c : bytes) c = static_cast<char>(random());
      dir_.Write("in.dat", bytes);
      StreamFile file(rt_);
      ASSERT_EQ(file.Open(dir_.file("in.dat"), OpenMode(), ReadAhead(block)), kDosOk);
      std::size_t position = 0;
      for (int step = 0; step < 300; ++step) {
        if (random() % 4 == 0) {
          position = random() % (size + 10);
          file.Seek(static_cast<std::int64_t>(position));
        }
        const std::size_t count = random() % (3 * block + 5);
        std::string got(count, '?');
        std::size_t n = count;
        // A view comes only where the block holds it all; else the read takes them.
        if (const std::uint8_t* view = random() % 2 ? file.View(count) : nullptr)
          got.assign(reinterpret_cast<const char*>(view), count);
        else
          n = file.Read(got.data(), count);
        const std::size_t expected = position >= size ? 0 : std::min(count, size - position);
        ASSERT_EQ(n, expected) << "at " << position;
        ASSERT_EQ(got.substr(0, n), bytes.substr(std::min(position, size), n)) << "at " << position;
        position += n;
      }
      file.Close();
    }
  }
}

TEST_P(StreamReadAheadTest, MissingFileGivesItsCodeAndAFailedReadEndsTheRun) {
  StreamFile missing(rt_);
  EXPECT_NE(missing.Open(dir_.file("missing.dat"), OpenMode(), ReadAhead(16)), kDosOk);

  // The first blocks come; the read of a later one fails, which shows once it is needed.
  dir_.Write("in.dat", std::string(100, 'x'));
  StreamFile file(rt_);
  ASSERT_EQ(file.Open(dir_.file("in.dat"), OpenMode(), ReadAhead(16)), kDosOk);
  std::string got(20, '?');
  EXPECT_EQ(file.Read(got.data(), got.size()), got.size());
  fixture_.host.FailRead("in.dat", 30);
  EXPECT_EQ(file.Read(got.data(), got.size()), got.size());  // the block read ahead before
  const auto end = testing::EndOf([&] { file.Read(got.data(), got.size()); });
  ASSERT_TRUE(end) << "read did not end the program";
  EXPECT_EQ(end->exit_code, 30);
  EXPECT_EQ(end->trailer.rfind("Runtime error 030 at ", 0), 0u) << end->trailer;
}

// Views of random places and lengths, read ahead or not, give the file's bytes in one
// piece: those that go on past the window keep their part of it when the room allows,
// and only the end of the file makes one short. Reads after a view go on after it.
TEST_P(StreamReadAheadTest, ViewsGiveTheBytesInOnePieceWhereverTheyLie) {
  std::mt19937 random(11);
  std::string bytes(5000, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  dir_.Write("in.dat", bytes);
  for (const bool ahead : {false, true}) {
    for (const std::size_t room : {0u, 40u, 300u}) {
      SCOPED_TRACE(std::string(ahead ? "read ahead" : "read at once") + ", room " +
                   std::to_string(room));
      StreamWindow window = ReadAhead(256);
      window.read_ahead = ahead;
      window.room = room;
      StreamFile file(rt_);
      ASSERT_EQ(file.Open(dir_.file("in.dat"), OpenMode(), window), kDosOk);
      std::size_t offset = 0;
      for (int step = 0; step < 400; ++step) {
        // Mostly the next bytes, as texts that follow one another; now and then anywhere.
        if (random() % 5 == 0) offset = random() % (bytes.size() + 20);
        const std::size_t length = random() % 257;  // up to the window's size
        std::size_t held = 0;
        const std::uint8_t* view = file.View(static_cast<std::int64_t>(offset), length, &held);
        const std::size_t expected = offset >= bytes.size() ? 0 : std::min(length, bytes.size() - offset);
        ASSERT_EQ(held, expected) << "at " << offset << ", " << length;
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(view), held), bytes.substr(std::min(offset, bytes.size()), held))
            << "at " << offset << ", " << length;
        char next = 0;
        if (offset + held < bytes.size()) {
          ASSERT_EQ(file.Read(&next, 1), 1u);
          ASSERT_EQ(next, bytes[offset + held]);
          ++offset;
        }
        offset += held;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothDisks, StreamReadAheadTest,
                         ::testing::Values(Disk::kReal, Disk::kMemory));

}  // namespace
}  // namespace corvane
