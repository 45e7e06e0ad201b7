/*
 * Checks that ReplyNameChooser gives the lowest free name for a number, with an extension from 001
 * to 999, in a directory that the case fills beforehand. A chooser makes no file but remembers
 * what it gave, so a second call moves on from 12.002 to 12.005.
 */
#include "rep2bw/reply_name_chooser.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/fault_host.h"

namespace corvane {
namespace {

using testing::FaultRuntime;

TEST(NextReplyFileNameTest, FillsGapsFromOneAndSkipsEveryKindOfEntry) {
  FaultRuntime run(testing::Disk::kMemory);
  const testing::TestDir& dir = run.NewDir();
  dir.Write("12.001", "x");
  dir.Write("12.003", "x");
  dir.MakeDirectory("12.004");
  ReplyNameChooser names(run.rt, dir.dir());
  EXPECT_EQ(names.NextReplyFileName(12), "12.002");
  EXPECT_EQ(names.NextReplyFileName(12), "12.005");
  EXPECT_EQ(names.NextReplyFileName(0), "0.001");
  EXPECT_EQ(names.NextReplyFileName(65535), "65535.001");
  // A later run fills the gap again from 001.
  ReplyNameChooser later(run.rt, dir.dir());
  EXPECT_EQ(later.NextReplyFileName(12), "12.002");
}

TEST(NextReplyFileNameTest, NoNameWhenAll999AreTaken) {
  FaultRuntime run(testing::Disk::kMemory);
  const testing::TestDir& dir = run.NewDir();
  for (int k = 1; k <= 999; ++k) {
    std::string extension = std::to_string(k);
    // Pads to three digits, so 7 gives 007.
    dir.Write("7." + std::string(3 - extension.size(), '0') + extension, "");
  }
  ReplyNameChooser names(run.rt, dir.dir());
  EXPECT_EQ(names.NextReplyFileName(7), std::nullopt);
  // Running out is a lasting answer for 7 and leaves other numbers alone.
  EXPECT_EQ(names.NextReplyFileName(7), std::nullopt);
  EXPECT_EQ(names.NextReplyFileName(8), "8.001");
}

}  // namespace
}  // namespace corvane
