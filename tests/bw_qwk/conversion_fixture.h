// In-process BW-QWK runs on generated packets in a directory of a memory host, behind a
// fault-injecting host, with a recording console.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modes/bw_qwk/convert_blue_wave_to_qwk.h"
#include "run/program_end.h"
#include "testing/blue_wave_packet_writer.h"
#include "testing/fault_host.h"
#include "testing/qwk_packet_reader.h"
#include "testing/test_dir.h"

namespace corvane::testing {

class ConversionTest : public ::testing::Test {
 protected:
  ConversionTest() {
    locations.packet_dir = dir.dir();
    locations.bbs_id = "TESTBBS";
    run.host.SetNow(CalendarFields{1994, 7, 9, 8, 5, 3});
  }

  // Writes the packet and converts it; returns the exit code (0 when it returned).
  int Convert(const BlueWavePacket& packet) {
    locations.bbs_id = packet.bbs_id;
    WriteBlueWavePacket(packet, dir);
    return ConvertOnly();
  }
  int ConvertOnly() { return ConvertWith(run.rt); }
  // Converts the packet already in place through another runtime (a faulty host or console).
  int ConvertWith(Runtime& rt) {
    try {
      RunBlueWaveToQwk(rt, locations);
      return 0;
    } catch (const ProgramEnd& end) {
      trailer = end.trailer;
      return end.exit_code;
    }
  }

  std::vector<QwkMessageRead> Messages() const { return ReadQwkMessages(dir.Read("MESSAGES.DAT")); }
  std::vector<std::string> Control() const { return SplitCrLfLines(dir.Read("CONTROL.DAT")); }
  std::vector<NdxEntry> Ndx(const std::string& name) const { return ReadNdx(dir.Read(name)); }
  const std::string& Output() const { return run.console.output(); }

  bool InputsInPlace(const std::string& bbs_id = "TESTBBS") const {
    for (const char* extension : {".INF", ".MIX", ".FTI", ".DAT"})
      if (!dir.Exists(bbs_id + extension)) return false;
    return true;
  }
  // Every input of a packet with an .XTI, in a directory of the test's own.
  static bool EveryInputIn(const TestDir& in, const std::string& bbs_id = "TESTBBS") {
    for (const char* extension : {".INF", ".MIX", ".FTI", ".DAT", ".XTI"})
      if (!in.Exists(bbs_id + extension)) return false;
    return true;
  }
  bool InputsDeleted(const std::string& bbs_id = "TESTBBS") const {
    for (const char* extension : {".MIX", ".FTI", ".DAT", ".XTI"})
      if (dir.Exists(bbs_id + extension)) return false;
    return dir.Exists(bbs_id + ".INF");
  }

  FaultRuntime run{Disk::kMemory};
  const TestDir& dir = run.NewDir();
  std::string trailer;  // of the last run's end
  Locations locations;
};

inline BlueWaveMessage Message(std::string text, std::string to = "All") {
  BlueWaveMessage message;
  message.text = std::move(text);
  message.to = std::move(to);
  return message;
}

inline BlueWaveArea Area(std::string number, std::vector<BlueWaveMessage> messages) {
  BlueWaveArea area;
  area.number = std::move(number);
  area.title = "Area " + area.number;
  area.messages = std::move(messages);
  return area;
}

}  // namespace corvane::testing
