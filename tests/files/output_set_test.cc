#include "files/output_set.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/file.h"
#include "testing/fault_host.h"
#include "testing/test_dir.h"

namespace corvane {
namespace {

// Writes bytes as the temporary of name in the set.
void WriteOutput(OutputSet& outputs, const std::string& name, std::string_view bytes) {
  File file;
  ASSERT_EQ(outputs.Create(file, name), kDosOk);
  std::size_t written = 0;
  ASSERT_EQ(file.Write(bytes.data(), bytes.size(), &written), kDosOk);
  ASSERT_EQ(file.Close(), kDosOk);
}

TEST(OutputSetTest, FlushesStartedEarlyAreWaitedForAndNameTheirFailure) {
  testing::FaultRuntime run(testing::Disk::kMemory);
  const testing::TestDir& dir = run.NewDir();
  {
    // A dropped file whose flush is under way is no failure of the set.
    OutputSet outputs(run.rt);
    for (const char* name : {"1.001", "1.002", "1.003"}) {
      WriteOutput(outputs, dir.file(name), name);
      outputs.StartFlush(dir.file(name));
    }
    outputs.Drop(dir.file("1.002"));
    WriteOutput(outputs, dir.file("BBS.UPI"), "records");
    ASSERT_EQ(outputs.Sync(), kDosOk);
    ASSERT_EQ(outputs.PutInPlace(), kDosOk);
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"1.001", "1.003", "BBS.UPI"}));
    EXPECT_EQ(dir.Read("1.003"), "1.003");
  }
  for (const std::string& name : dir.List()) dir.Remove(name);
  run.host.FailSync("2.002", kDosAccessDenied);
  {
    OutputSet outputs(run.rt);
    for (const char* name : {"2.001", "2.002", "2.003"}) {
      WriteOutput(outputs, dir.file(name), name);
      outputs.StartFlush(dir.file(name));
    }
    EXPECT_EQ(outputs.Sync(), kDosAccessDenied);
    EXPECT_EQ(outputs.failed_name(), dir.file("2.002"));
  }
  EXPECT_TRUE(dir.List().empty()) << "the temporaries of a set never put in place go";
}

// Outputs go in place the one made last first: A.DAT, then B.DAT (over an earlier file),
// then C.DAT, whose rename fails. A.DAT had a free name and goes again; B.DAT cannot give
// the earlier file back and stays; no temporary is left.
TEST(OutputSetTest, AFailedRenameTakesBackWhatWentInUnderFreeNames) {
  testing::FaultRuntime run(testing::Disk::kMemory);
  const testing::TestDir& dir = run.NewDir();
  dir.Write("B.DAT", "earlier");
  run.host.FailRename("C.DAT", kDosAccessDenied);
  {
    OutputSet outputs(run.rt);
    for (const char* name : {"C.DAT", "B.DAT", "A.DAT"}) WriteOutput(outputs, dir.file(name), name);
    ASSERT_EQ(outputs.Sync(), kDosOk);
    EXPECT_EQ(outputs.PutInPlace(), kDosAccessDenied);
    EXPECT_EQ(outputs.failed_name(), dir.file("C.DAT"));
  }
  EXPECT_EQ(dir.List(), std::vector<std::string>{"B.DAT"});
  EXPECT_EQ(dir.Read("B.DAT"), "B.DAT");
}

}  // namespace
}  // namespace corvane
