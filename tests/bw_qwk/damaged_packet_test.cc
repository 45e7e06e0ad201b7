// Damaged packets: counts, offsets and lengths pointing anywhere, files cut short. A run
// ends normally or through one of its failure ends, never reads or writes outside its
// buffers (the sanitizer build checks that), and keeps its inputs when it fails.
#include <random>
#include <string>

#include "modes/bw_qwk/blue_wave_to_qwk_run.h"
#include "bw_qwk/conversion_fixture.h"
#include "formats/blue_wave_mail.h"

namespace corvane::testing {
namespace {

TEST_F(ConversionTest, NamedDamageEndsAsExpected) {
  struct Case {
    const char* name;
    std::function<void(BlueWavePacket&)> damage;
    int exit_code;
  } cases[] = {
      {"MixCountBeyondTheFti", [](auto& p) { p.areas[0].message_count = 65535; },
       kRuntimeDiskReadError},
      {"HeaderOffsetBeyondTheFti", [](auto& p) { p.areas[0].header_offset = 0xFFFFFFF0; },
       kRuntimeDiskReadError},
      {"TextOffsetBeyondTheDat", [](auto& p) { p.areas[0].messages[0].text_offset = 0xFFFFFF00; },
       1},
      {"HugeTextLength", [](auto& p) { p.areas[0].messages[0].text_length = 0x7FFFFFFF; }, 1},
      {"NegativeTextLength", [](auto& p) { p.areas[0].messages[0].text_length = -2147483647 - 1; },
       0},
      // An offset that is no multiple of 186 counts whole records.
      {"UnalignedHeaderOffset", [](auto& p) { p.areas[1].header_offset = 2 * 186 + 100; }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TestDir& case_dir = run.NewDir();
    locations.packet_dir = case_dir.dir();
    BlueWavePacket packet = SampleBlueWavePacket(7, 3, 12);
    packet.bbs_id = "TESTBBS";
    c.damage(packet);
    WriteBlueWavePacket(packet, case_dir);
    run.console.clear();
    EXPECT_EQ(ConvertOnly(), c.exit_code) << run.console.output();
    EXPECT_EQ(case_dir.Exists("TESTBBS.DAT"), c.exit_code != 0);
  }
}

TEST_F(ConversionTest, RandomlyDamagedPacketsNeverCrash) {
  std::mt19937 random(99);
  int successes = 0, failures = 0;
  for (int round = 0; round < 150; ++round) {
    const TestDir& case_dir = run.NewDir();
    locations.packet_dir = case_dir.dir();
    BlueWavePacket packet = SampleBlueWavePacket(round, 1 + random() % 4, random() % 20);
    packet.bbs_id = "TESTBBS";
    WriteBlueWavePacket(packet, case_dir);
    // Overwrite a few bytes of the index files, or cut one of the files short.
    for (const char* name : {"TESTBBS.MIX", "TESTBBS.FTI", "TESTBBS.DAT", "TESTBBS.INF"}) {
      std::string bytes = case_dir.Read(name);
      if (bytes.empty() || random() % 3 != 0) continue;
      if (random() % 4 == 0) {
        bytes.resize(random() % bytes.size());
      } else {
        for (int n = 1 + random() % 6; n > 0; --n)
          bytes[random() % bytes.size()] = static_cast<char>(random());
      }
      case_dir.Write(name, bytes);
    }
    run.console.clear();
    int code = ConvertOnly();
    ASSERT_TRUE(code == 0 || code == 1 || code == kRuntimeDiskReadError)
        << code << run.console.output();
    if (code == 0) {
      ++successes;
      EXPECT_FALSE(case_dir.Exists("TESTBBS.FTI"));
      auto messages = ReadQwkMessages(case_dir.Read("MESSAGES.DAT"));
      EXPECT_EQ(std::to_string(messages.size()), SplitCrLfLines(case_dir.Read("CONTROL.DAT"))[9]);
    } else {
      ++failures;
      for (const char* name : {"TESTBBS.MIX", "TESTBBS.FTI", "TESTBBS.DAT"})
        EXPECT_TRUE(case_dir.Exists(name)) << name;
    }
  }
  // Both kinds of ending were reached.
  EXPECT_GT(successes, 10);
  EXPECT_GT(failures, 10);
}

}  // namespace
}  // namespace corvane::testing
