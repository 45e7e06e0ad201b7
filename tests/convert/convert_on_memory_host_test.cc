// The archive form on the memory host: a whole conversion with no disk under it, and every
// failure of unpacking and packing that the fault host injects ends with its message, no
// output, the input as it was and the working directory gone.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "convert/run_convert_form.h"
#include "host/memory_host.h"
#include "testing/blue_wave_packet_writer.h"
#include "testing/fault_host.h"
#include "testing/temp_dir.h"
#include "testing/test_archives.h"
#include "testing/test_dir.h"
#include "testing/whole_file.h"

// minizip keeps the header of a member it could not finish (the disk full under it) and
// never frees it: a leak of the library on that failure, not of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:zipOpenNewFileInZip4_64\n"; }

namespace corvane::testing {
namespace {

class ConvertOnMemoryHostTest : public ::testing::Test {
 protected:
  ConvertOnMemoryHostTest() : host(*memory) {
    for (const char* dir : {"/in", "/tmp", "/xdg"}) memory->MakeDirectories(dir);
    host.SetEnvironment("TMPDIR", "/tmp");
    host.SetEnvironment("XDG_DATA_HOME", "/xdg");
    host.SetEnvironment("HOME", std::nullopt);
    host.SetNow(CalendarFields{2024, 5, 17, 9, 30, 0});
    // A Blue Wave mail packet laid out in memory, then packed as a zip.
    const std::unique_ptr<TestDir> loose = MakeMemoryDir(*memory);
    BlueWavePacket packet = SampleBlueWavePacket(7, 2, 3);
    packet.bbs_id = "TESTBBS";
    WriteBlueWavePacket(packet, *loose);
    std::vector<TestEntry> entries;
    for (const std::string& name : loose->List()) entries.emplace_back(name, loose->Read(name));
    std::string loose_dir = loose->dir();
    loose_dir.pop_back();
    memory->Remove(loose_dir);
    WriteTestArchive(packing.path() / "MAIL.ZIP", "zip", entries);
    archive = ReadWholeFile(packing.path() / "MAIL.ZIP");
    memory->Put("/in/TESTBBS.SU1", archive);
  }

  int Convert() {
    const std::vector<std::string> args = {"corvane", "convert", "/in/TESTBBS.SU1"};
    return RunConvertForm(host, args);
  }

  // The members of the archive the run wrote, read back.
  std::map<std::string, std::string> Written(const std::string& path) {
    const std::optional<std::string> bytes = memory->Get(path);
    if (!bytes) return {};
    WriteWholeFile(packing.path() / "OUT.ZIP", *bytes);
    return ReadTestArchive(packing.path() / "OUT.ZIP");
  }

  std::unique_ptr<MemoryHost> memory = MakeMemoryHost();
  FaultHost host;
  TempDir packing;  // where the fixture's archives are made and read back
  std::string archive;
};

TEST_F(ConvertOnMemoryHostTest, AMailPacketBecomesAQwkArchiveWithNoDiskUnderIt) {
  ASSERT_EQ(Convert(), 0) << host.standard_error();
  const std::map<std::string, std::string> written = Written("/in/TESTBBS.QWK");
  EXPECT_TRUE(written.count("MESSAGES.DAT") && written.count("CONTROL.DAT")) << host.standard_error();
  EXPECT_EQ(written.count("TESTBBS.INF"), 0u);
  EXPECT_EQ(memory->Get("/in/TESTBBS.SU1"), archive);
  EXPECT_EQ(memory->List("/tmp"), std::vector<std::string>{});
  EXPECT_TRUE(memory->Get("/xdg/corvane/TESTBBS.INF").has_value());
  EXPECT_EQ(host.open_handles(), 0);
}

struct PackingFault {
  const char* name;
  void (*inject)(FaultHost&);
  const char* says;  // on standard error
};

void PrintTo(const PackingFault& fault, std::ostream* out) { *out << fault.name; }

class ConvertFaultTest : public ConvertOnMemoryHostTest,
                         public ::testing::WithParamInterface<PackingFault> {};

TEST_P(ConvertFaultTest, EndsWithItsMessageAndLeavesNothingBehind) {
  GetParam().inject(host);
  EXPECT_EQ(Convert(), 1);
  EXPECT_NE(host.standard_error().find(GetParam().says), std::string::npos) << host.standard_error();
  EXPECT_EQ(memory->List("/in"), std::vector<std::string>{"TESTBBS.SU1"});
  EXPECT_EQ(memory->Get("/in/TESTBBS.SU1"), archive);
  EXPECT_EQ(memory->List("/tmp"), std::vector<std::string>{});
  EXPECT_EQ(host.open_handles(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    UnpackingAndPacking, ConvertFaultTest,
    ::testing::Values(
        PackingFault{"ArchiveUnreadable", [](FaultHost& h) { h.FailRead("TESTBBS.SU1", kDosAccessDenied); },
                     "TESTBBS.SU1"},
        PackingFault{"MemberNotCreated", [](FaultHost& h) { h.FailCreate("TESTBBS.MIX", kDosAccessDenied); },
                     "cannot extract \"TESTBBS.MIX\" into /tmp/corvane-"},
        PackingFault{"MemberWriteFails", [](FaultHost& h) { h.FailWrite("TESTBBS.DAT", kDosAccessDenied); },
                     "cannot extract \"TESTBBS.DAT\" into /tmp/corvane-"},
        PackingFault{"MemberOnAFullDisk", [](FaultHost& h) { h.ShortWritesAfter("TESTBBS.FTI", 10); },
                     "cannot extract \"TESTBBS.FTI\" into /tmp/corvane-"},
        PackingFault{"ZipNotCreated", [](FaultHost& h) { h.FailCreate("TESTBBS.QWK", kDosAccessDenied); },
                     "cannot write into the directory of /in/TESTBBS.QWK: Permission denied"},
        PackingFault{"ZipOnAFullDisk", [](FaultHost& h) { h.ShortWritesAfter("TESTBBS.QWK", 100); },
                     "cannot write /in/TESTBBS.QWK: "},
        PackingFault{"MemberNotReadForPacking", [](FaultHost& h) { h.FailRead("MESSAGES.DAT", 30, 1); },
                     "cannot write /in/TESTBBS.QWK: "},
        PackingFault{"ZipNotFlushed", [](FaultHost& h) { h.FailSync("TESTBBS.QWK", kDosAccessDenied); },
                     "cannot write /in/TESTBBS.QWK: "},
        PackingFault{"ZipNotRenamedIntoPlace", [](FaultHost& h) { h.FailMove("TESTBBS.QWK", kDosAccessDenied); },
                     "cannot write /in/TESTBBS.QWK: /in/TESTBBS.QWK: Permission denied"}),
    [](const ::testing::TestParamInfo<PackingFault>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane::testing
