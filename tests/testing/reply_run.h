// A fixture for in-process runs of the reply conversions: a reply directory, a home
// directory with the .INF copy, a memory host behind a FaultHost, TZ five hours west of
// UTC and a recording console.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "run/program_end.h"
#include "run/runtime.h"
#include "testing/fault_host.h"
#include "testing/reply_packet_writer.h"
#include "testing/scoped_time_zone.h"
#include "testing/test_dir.h"

namespace corvane::testing {

inline constexpr const char* kExitPrompt = "\r\n               <Hit Any Key to Exit>\r\n";

class ReplyRunTest : public ::testing::Test {
 protected:
  ReplyRunTest() {
    locations.reply_dir = reply.dir();
    locations.home_dir = home.dir();
    locations.packet_dir = home.dir();
    locations.bbs_id = "BBS";
    locations.inf_copy_path = home.file("BBS.INF");
    home.Write("BBS.INF", InfFile("JOHN SMITH", "Johnny",
                                  {{"1", "LOCAL"}, {"7", "SEVEN"}, {"12", "FIDO_12"}}));
  }

  // Runs the conversion; the exit code it ends with (0 when it returns).
  int Run(const std::function<void(Runtime&, const Locations&)>& conversion,
          Runtime* runtime = nullptr) {
    try {
      conversion(runtime ? *runtime : run.rt, locations);
      return kExitSuccess;
    } catch (const ProgramEnd& end) {
      trailer = end.trailer;
      return end.exit_code;
    }
  }

  // What a reported failure writes: the message line, then the key prompt.
  static std::string Reported(const std::string& message) {
    return message + "\r\n" + kExitPrompt;
  }

  ScopedTimeZone zone{kFiveHoursWest};
  FaultRuntime run{Disk::kMemory};
  const TestDir& reply = run.NewDir();
  const TestDir& home = run.NewDir();
  Locations locations;
  std::string trailer;
};

}  // namespace corvane::testing
