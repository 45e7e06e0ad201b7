#include "modes/rep_bw/reply_name_chooser.h"

#include <gtest/gtest.h>

#include <string>

#include "files/output_set.h"
#include "formats/reply_files.h"
#include "testing/fault_host.h"

namespace corvane {
namespace {

using testing::Disk;
using testing::FaultRuntime;

// The name the chooser creates next, or the code it gave.
std::string Next(ReplyNameChooser& names, OutputSet& outputs, std::uint16_t conference) {
  std::string name;
  File file;
  const int result = names.CreateNextReplyFile(conference, outputs, &name, &file);
  return result == kDosOk ? name : "code " + std::to_string(result);
}

class ReplyNameChooserTest : public ::testing::TestWithParam<Disk> {};

TEST_P(ReplyNameChooserTest, FillsGapsFromOneAndSkipsEveryKindOfEntry) {
  FaultRuntime run(GetParam());
  const testing::TestDir& dir = run.NewDir();
  dir.Write("12.001", "x");
  dir.Write("12.003", "x");
  dir.MakeDirectory("12.004");
  dir.PlantLink("12.005", "nowhere");
  dir.PlantFifo("12.006");
  OutputSet outputs(run.rt);
  ReplyNameChooser names(dir.dir());
  EXPECT_EQ(Next(names, outputs, 12), "12.002");
  EXPECT_EQ(Next(names, outputs, 12), "12.007");
  EXPECT_EQ(Next(names, outputs, 0), "0.001");
  EXPECT_EQ(Next(names, outputs, 65535), "65535.001");
  // Each is a temporary of the set until it is put in place, and nothing else was made.
  EXPECT_EQ(dir.Read("12.001"), "x");
  EXPECT_FALSE(dir.Exists("12.002"));
  ASSERT_EQ(outputs.PutInPlace(), kDosOk);
  EXPECT_EQ(dir.Read("12.002"), "");
  EXPECT_EQ(dir.Read("12.007"), "");
  // A later run fills the gaps left from 001.
  dir.Remove("12.001");
  OutputSet later_outputs(run.rt);
  ReplyNameChooser later(dir.dir());
  EXPECT_EQ(Next(later, later_outputs, 12), "12.001");
  EXPECT_EQ(Next(later, later_outputs, 12), "12.008");
}

TEST_P(ReplyNameChooserTest, PastTheDigitsAndAllTakenIsFileExists) {
  FaultRuntime run(GetParam());
  const testing::TestDir& dir = run.NewDir();
  for (int k = 1; k <= 999; ++k) dir.Write("7." + ReplyExtension(k), "");
  dir.Write("7.a00", "");  // taken in another letter case
  OutputSet outputs(run.rt);
  ReplyNameChooser names(dir.dir());
  EXPECT_EQ(Next(names, outputs, 7), "7.A01");
  for (int k = 1002; k <= kReplyNumberLimit; ++k) dir.Write("7." + ReplyExtension(k), "");
  const std::string taken = "code " + std::to_string(kDosFileExists);
  EXPECT_EQ(Next(names, outputs, 7), taken);
  EXPECT_EQ(Next(names, outputs, 7), taken);
  EXPECT_EQ(Next(names, outputs, 8), "8.001");
  // A directory that is not there is no taken name: the create's own failure comes back.
  ReplyNameChooser nowhere(dir.dir() + "missing/");
  EXPECT_EQ(Next(nowhere, outputs, 8), "code " + std::to_string(kDosPathNotFound));
}

INSTANTIATE_TEST_SUITE_P(BothDisks, ReplyNameChooserTest,
                         ::testing::Values(Disk::kReal, Disk::kMemory),
                         [](const auto& info) {
                           return info.param == Disk::kReal ? "Disk" : "Memory";
                         });

}  // namespace
}  // namespace corvane
