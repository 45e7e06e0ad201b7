#include "host/background_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "testing/temp_dir.h"
#include "testing/whole_file.h"

namespace corvane {
namespace {

// Texts of every size, some past a block, with writes of the descriptor's own between
// flushes (as the error stream is written after standard output is flushed): the file
// holds everything in the order it was written, the rest once the writer is gone.
TEST(BackgroundOutputTest, KeepsTheOrderAcrossFlushesAndWritesTheRestAtTheEnd) {
  testing::TempDir dir;
  const std::string path = (dir.path() / "out.txt").string();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  std::string expected;
  std::mt19937 random(3);
  {
    BackgroundOutput output(fd);
    for (int i = 0; i < 400; ++i) {
      std::string text(random() % 3 == 0 ? random() % 300000 : random() % 100,
                       static_cast<char>('a' + i % 26));
      output.Write(text);
      expected += text;
      if (i % 37 == 0) {
        output.Flush();
        const std::string own = "<" + std::to_string(i) + ">";
        ASSERT_EQ(::write(fd, own.data(), own.size()), static_cast<ssize_t>(own.size()));
        expected += own;
      }
    }
  }
  ::close(fd);
  EXPECT_TRUE(testing::ReadWholeFile(path) == expected);
}

}  // namespace
}  // namespace corvane
