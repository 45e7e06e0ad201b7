// A stream that hands each full window to the host to write while the next one fills.
#include "files/stream_file.h"

#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "files/output_set.h"
#include "testing/end_of.h"
#include "testing/fault_host.h"

namespace corvane {
namespace {

using testing::Disk;
using testing::FaultRuntime;

StreamWindow WrittenBehind(std::size_t bytes, std::size_t room = 0) {
  StreamWindow window;
  window.bytes = bytes;
  window.room = room;
  window.write_behind = true;
  return window;
}

class StreamWriteBehindTest : public ::testing::TestWithParam<Disk> {
 protected:
  FaultRuntime fixture_{GetParam()};
  const testing::TestDir& dir_ = fixture_.NewDir();
  Runtime& rt_ = fixture_.rt;
};

// Appends of any length, bytes built in place, strings handed over and moves back and
// forth give the file the bytes an in-memory copy gets, across block boundaries and the
// block under way.
TEST_P(StreamWriteBehindTest, GivesTheBytesOfAnyMixOfAppendsPlacingAndSeeks) {
  std::mt19937 random(11);
  for (std::size_t block : {1u, 7u, 64u, 1000u}) {
    SCOPED_TRACE("block " + std::to_string(block));
    constexpr std::size_t kRoom = 20;
    OutputSet outputs(rt_);
    StreamFile file(rt_);
    ASSERT_EQ(outputs.Create(file, dir_.file("out.dat"), WrittenBehind(block, kRoom)), kDosOk);
    std::string expected;
    auto put = [&](std::size_t at, const std::string& bytes) {
      if (expected.size() < at + bytes.size()) expected.resize(at + bytes.size(), '\0');
      expected.replace(at, bytes.size(), bytes);
    };
    for (int step = 0; step < 300; ++step) {
      std::string bytes(random() % (3 * block + 5), '\0');
      for (char& c : bytes) c = static_cast<char>('a' + random() % 26);
      const auto at = static_cast<std::size_t>(file.Position());
      switch (random() % 6) {
        case 0:  // back over what was written, or on past its end
          ASSERT_TRUE(file.Seek(static_cast<std::int64_t>(random() % (expected.size() + 10))));
          break;
        case 1:  // built in place, then handed over as a block fills
          bytes.resize(std::min(bytes.size(), kRoom));
          std::memcpy(file.Room(), bytes.data(), bytes.size());
          file.Wrote(bytes.size());
          if (file.full()) {
            ASSERT_TRUE(file.Flush());
          }
          put(at, bytes);
          break;
        case 2: {  // handed over as it is
          std::string handed = bytes;
          ASSERT_TRUE(file.WriteAndEmpty(handed));
          EXPECT_TRUE(handed.empty());
          put(at, bytes);
          break;
        }
        default:
          ASSERT_TRUE(file.Write(bytes.data(), bytes.size()));
          put(at, bytes);
      }
    }
    ASSERT_TRUE(file.Close());
    ASSERT_EQ(outputs.Sync(), kDosOk);
    ASSERT_EQ(outputs.PutInPlace(), kDosOk);
    EXPECT_EQ(dir_.Read("out.dat"), expected);
  }
}

TEST_P(StreamWriteBehindTest, FullDiskIsAShortWriteAndAFailedWriteEndsTheRun) {
  const std::string chunk(100, 'c');
  {
    fixture_.host.ShortWritesAfter("full.dat", 250);
    OutputSet outputs(rt_);
    StreamFile file(rt_);
    ASSERT_EQ(outputs.Create(file, dir_.file("full.dat"), WrittenBehind(100)), kDosOk);
    bool all_written = true;
    for (int i = 0; i < 5; ++i) all_written = file.Write(chunk.data(), chunk.size()) && all_written;
    EXPECT_FALSE(all_written && file.Close());
  }
  fixture_.host.FailWrite("fails.dat", 29, 1);
  OutputSet outputs(rt_);
  StreamFile file(rt_);
  ASSERT_EQ(outputs.Create(file, dir_.file("fails.dat"), WrittenBehind(100)), kDosOk);
  const auto end = testing::EndOf([&] {
    for (int i = 0; i < 3; ++i) file.Write(chunk.data(), chunk.size());
  });
  ASSERT_TRUE(end) << "the failed write did not end the program";
  EXPECT_EQ(end->exit_code, 29);
}

INSTANTIATE_TEST_SUITE_P(BothDisks, StreamWriteBehindTest,
                         ::testing::Values(Disk::kReal, Disk::kMemory));

}  // namespace
}  // namespace corvane
