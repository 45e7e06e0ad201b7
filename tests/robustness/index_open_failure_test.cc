// A directory in the place of PERSONAL.NDX, in-process on the fault host (which records
// pauses instead of sleeping them): the index is refused at once, before the file layer
// would retry and pause, and the run ends keeping every input.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "modes/bw_qwk/convert_blue_wave_to_qwk.h"
#include "run/program_end.h"
#include "testing/blue_wave_packet_writer.h"
#include "testing/fault_host.h"
#include "testing/test_dir.h"

namespace corvane::testing {
namespace {

TEST(IndexOpenFailure, PersonalIndexThatIsADirectoryEndsTheRunAndKeepsEveryInput) {
  FaultRuntime run(Disk::kMemory);
  const TestDir& dir = run.NewDir();
  BlueWavePacket packet;
  BlueWaveMessage to_all;
  to_all.text = "For everyone\r\n";
  BlueWaveMessage personal;
  personal.text = "For you\r\n";
  personal.to = packet.login_name;
  packet.areas.emplace_back();
  packet.areas.back().number = "1";
  packet.areas.back().messages = {to_all, personal};
  WriteBlueWavePacket(packet, dir);
  dir.MakeDirectory("PERSONAL.NDX");
  std::map<std::string, std::string> inputs;
  for (const std::string& name : dir.List())
    if (name.rfind(packet.bbs_id + ".", 0) == 0) inputs[name] = dir.Read(name);
  ASSERT_EQ(inputs.size(), 4u);

  Locations locations;
  locations.packet_dir = dir.dir();
  locations.bbs_id = packet.bbs_id;
  int exit_code = 0;
  try {
    RunBlueWaveToQwk(run.rt, locations);
  } catch (const ProgramEnd& end) {
    exit_code = end.exit_code;
  }

  EXPECT_EQ(exit_code, kExitFailure);
  const std::string& output = run.console.output();
  EXPECT_NE(output.find("Cannot open: " + dir.file("PERSONAL.NDX") + "\r\n"), std::string::npos)
      << output;
  EXPECT_EQ(output.find("<Hit Any Key to Exit>"), std::string::npos) << output;
  // Index files are written as temporaries and renamed over their names: a directory in the
  // way is refused at once, with no report and no pause.
  EXPECT_EQ(output.find(" DOS error ["), std::string::npos) << output;
  EXPECT_EQ(run.host.delays(), std::vector<int>{});
  EXPECT_FALSE(dir.Exists("MESSAGES.DAT"));
  for (const auto& [name, bytes] : inputs) EXPECT_EQ(dir.Read(name), bytes) << name;
}

}  // namespace
}  // namespace corvane::testing
