// A failure at any stage of a BW-QWK run ends it with a line that says what failed and a
// non-zero exit code, and leaves every input of the packet in place.
#include <functional>
#include <string>

#include "modes/bw_qwk/blue_wave_to_qwk_run.h"
#include "bw_qwk/conversion_fixture.h"

namespace corvane::testing {
namespace {

struct FailureCase {
  const char* name;
  std::function<void(const TestDir&, FaultHost&)> inject;
  int exit_code;
  std::string line;  // "$" stands for the packet directory; empty: the run-time failure end
  bool prompt;       // the key prompt before the end
};

// ctest lists the case by its name, not by the bytes of the struct.
void PrintTo(const FailureCase& failure, std::ostream* out) { *out << failure.name; }

BlueWavePacket Packet() {
  BlueWavePacket packet;
  BlueWaveMessage personal = Message("To you\r\n", "John Smith");
  packet.areas = {Area("1", {Message("One\r\n"), personal}), Area("2", {Message("Two\r\n")})};
  packet.write_xti = true;
  return packet;
}

void Remove(const TestDir& dir, const char* name) { dir.Remove(name); }

enum Planted { kFifo, kDirectory };

// The file gives way to another kind of entry.
void Replace(const TestDir& dir, const char* name, Planted kind) {
  dir.Remove(name);
  if (kind == kFifo)
    dir.PlantFifo(name);
  else
    dir.MakeDirectory(name);
}

// The file gives way to a link to a file of the door's that has the packet file's bytes:
// a packet is a stranger's, so the link is refused whatever it points at.
void ReplaceByLink(const TestDir& dir, const char* name) {
  dir.Write("door-file", dir.Read(name));
  dir.Remove(name);
  dir.PlantLink(name, dir.file("door-file"));
}

void Truncate(const TestDir& dir, const char* name, std::size_t cut) {
  const std::string bytes = dir.Read(name);
  dir.Write(name, bytes.substr(0, bytes.size() - cut));
}

void Lengthen(const TestDir& dir, const char* name, std::size_t added) {
  dir.Write(name, dir.Read(name) + std::string(added, 'x'));
}

// The packet again, its records of the lengths its .INF declares.
void DeclareLengths(const TestDir& dir, DeclaredLengths lengths) {
  BlueWavePacket packet = Packet();
  packet.lengths = lengths;
  WriteBlueWavePacket(packet, dir);
}

class ConversionFailureTest : public ConversionTest,
                              public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ConversionFailureTest, LeavesEveryInputInPlace) {
  const FailureCase& c = GetParam();
  BlueWavePacket packet = Packet();
  WriteBlueWavePacket(packet, dir);
  c.inject(dir, run.host);
  std::vector<std::string> inputs;
  for (const auto& name : dir.List())
    if (name.rfind("TESTBBS.", 0) == 0) inputs.push_back(name);
  const std::vector<std::string> before = dir.List();

  EXPECT_EQ(ConvertOnly(), c.exit_code);
  std::string line = c.line;
  if (line.empty()) {
    EXPECT_EQ(trailer.rfind("Runtime error " + std::to_string(c.exit_code) + " at ", 0), 0u)
        << trailer;
  } else {
    if (std::size_t at = line.find('$'); at != std::string::npos) line.replace(at, 1, dir.dir());
    EXPECT_NE(Output().find(line + "\r\n"), std::string::npos) << Output();
  }
  EXPECT_EQ(Output().find("<Hit Any Key to Exit>") != std::string::npos, c.prompt) << Output();
  for (const auto& name : inputs) EXPECT_TRUE(dir.Exists(name)) << name;
  // Nothing of the failed run stays: no QWK file, no temporary.
  EXPECT_EQ(dir.List(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Stages, ConversionFailureTest,
    ::testing::Values(
        FailureCase{"FtiMissing", [](auto& d, auto&) { Remove(d, "TESTBBS.FTI"); }, 1,
                    "$TESTBBS.FTI open error!", true},
        FailureCase{"FtiReadOnly", [](auto&, auto& h) { h.FailOpen(".FTI", kDosAccessDenied); }, 1,
                    "$TESTBBS.FTI open error!", true},
        // A FIFO or a directory in the place of a packet file is not read (nor waited on).
        FailureCase{"FtiIsAFifo", [](auto& d, auto&) { Replace(d, "TESTBBS.FTI", kFifo); }, 1,
                    "$TESTBBS.FTI open error!", true},
        FailureCase{"FtiIsADirectory",
                    [](auto& d, auto&) { Replace(d, "TESTBBS.FTI", kDirectory); }, 1,
                    "$TESTBBS.FTI open error!", true},
        FailureCase{"FtiIsALink", [](auto& d, auto&) { ReplaceByLink(d, "TESTBBS.FTI"); }, 1,
                    "$TESTBBS.FTI open error!", true},
        FailureCase{"DatIsALink", [](auto& d, auto&) { ReplaceByLink(d, "TESTBBS.DAT"); }, 1,
                    "TESTBBS.DAT open error!", true},
        FailureCase{"MixIsALink", [](auto& d, auto&) { ReplaceByLink(d, "TESTBBS.MIX"); }, 1,
                    "TESTBBS.MIX open error!", true},
        FailureCase{"InfIsALink", [](auto& d, auto&) { ReplaceByLink(d, "TESTBBS.INF"); }, 1,
                    "$TESTBBS.INF open error!", true},
        FailureCase{"MessagesNotCreatable",
                    [](auto&, auto& h) { h.FailCreate("MESSAGES.DAT", kDosAccessDenied); }, 1,
                    "MESSAGES.DAT create error!", true},
        FailureCase{"DatMissing", [](auto& d, auto&) { Remove(d, "TESTBBS.DAT"); }, 1,
                    "TESTBBS.DAT open error!", true},
        FailureCase{"MixMissing", [](auto& d, auto&) { Remove(d, "TESTBBS.MIX"); }, 1,
                    "TESTBBS.MIX open error!", true},
        FailureCase{"DatShorterThanItsTexts", [](auto& d, auto&) { Truncate(d, "TESTBBS.DAT", 3); },
                    1, "BlueWave .DAT Read Error!", true},
        FailureCase{"MessagesOnAFullDisk",
                    [](auto&, auto& h) { h.ShortWritesAfter("MESSAGES.DAT", 0); },
                    1, "$MESSAGES.DAT write error! (disk full?)", true},
        FailureCase{"MessagesFlushAlongTheWayFailed",
                    [](auto&, auto& h) { h.FailBlockFlush("MESSAGES.DAT", kDosAccessDenied); },
                    1, "$MESSAGES.DAT write error! (disk full?)", true},
        FailureCase{"MessagesShortAfterTheFirstBlocks",
                    [](auto&, auto& h) { h.ShortWritesAfter("MESSAGES.DAT", 300); }, 1,
                    "$MESSAGES.DAT write error! (disk full?)", true},
        // Missing records are a failed read: the run-time failure end.
        FailureCase{"FtiCutShort", [](auto& d, auto&) { Truncate(d, "TESTBBS.FTI", 186); },
                    kRuntimeDiskReadError, "", false},
        FailureCase{"MixEndsInAPartialRecord",
                    [](auto& d, auto&) {
                      std::string mix = d.Read("TESTBBS.MIX") + "1234";
                      d.Write("TESTBBS.MIX", mix);
                    },
                    kRuntimeDiskReadError, "", false},
        FailureCase{"InfMissing", [](auto& d, auto&) { Remove(d, "TESTBBS.INF"); }, 1,
                    "$TESTBBS.INF open error!", true},
        FailureCase{"InfShorterThanItsHeader",
                    [](auto& d, auto&) { d.Write("TESTBBS.INF", std::string(1229, '\0')); }, 1,
                    "$TESTBBS.INF header read error!", true},
        // Records of declared lengths that the file's size does not fit: the declaration is
        // wrong, and nothing is converted. (A cut last area record of the original length
        // is passed over, as it always was.)
        FailureCase{"InfOfDeclaredLengthsWithACutAreaRecord",
                    [](auto& d, auto&) {
                      DeclareLengths(d, {1232, 82, 14, 190});
                      Truncate(d, "TESTBBS.INF", 1);
                    },
                    1, "$TESTBBS.INF does not end with a whole 82-byte record!", true},
        FailureCase{"InfWithBytesAfterItsDeclaredAreaRecords",
                    [](auto& d, auto&) {
                      DeclareLengths(d, {0, 81, 0, 0});
                      Lengthen(d, "TESTBBS.INF", 80);
                    },
                    1, "$TESTBBS.INF does not end with a whole 81-byte record!", true},
        FailureCase{"InfShorterThanItsDeclaredHeader",
                    [](auto& d, auto&) {
                      DeclareLengths(d, {1400, 0, 0, 0});
                      Truncate(d, "TESTBBS.INF", 2 * 80 + 100);
                    },
                    1, "$TESTBBS.INF header read error!", true},
        FailureCase{"FtiOfDeclaredLengthCutShort",
                    [](auto& d, auto&) {
                      DeclareLengths(d, {1232, 82, 14, 190});
                      Truncate(d, "TESTBBS.FTI", 4);
                    },
                    1, "$TESTBBS.FTI does not end with a whole 190-byte record!", true},
        FailureCase{"MixOfDeclaredLengthWithAPartialRecord",
                    [](auto& d, auto&) {
                      DeclareLengths(d, {1400, 100, 20, 200});
                      Lengthen(d, "TESTBBS.MIX", 14);
                    },
                    1, "$TESTBBS.MIX does not end with a whole 20-byte record!", true},
        FailureCase{
            "ControlFileIsADirectory",
            [](auto& d, auto&) { d.MakeDirectory("CONTROL.DAT"); }, 1,
            "CONTROL.DAT create error!", true},
        FailureCase{"ControlFileShort",
                    [](auto&, auto& h) { h.ShortWritesAfter("CONTROL.DAT", 40); }, 1,
                    "CONTROL.DAT write error!", true},
        FailureCase{"IndexIsADirectory",
                    [](auto& d, auto&) { d.MakeDirectory("001.NDX"); }, 1,
                    "Cannot open: $001.NDX", false},
        FailureCase{"IndexNotCreatable",
                    [](auto&, auto& h) { h.FailCreate("002.NDX", kDosAccessDenied); }, 1,
                    "Cannot open: $002.NDX", false},
        FailureCase{"PersonalIndexShort",
                    [](auto&, auto& h) { h.ShortWritesAfter("PERSONAL.NDX", 0); }, 1,
                    "$PERSONAL.NDX write error!", false},
        FailureCase{
            "IndexOnAFullDisk",
            [](auto&, auto& h) { h.ShortWritesAfter("002.NDX", 0); },
            1, "$002.NDX write error!", false}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(ConversionTest, RefusedBufferEndsWithExitCode99AndKeepsTheInputs) {
  WriteBlueWavePacket(Packet(), dir);
  run.host.RefuseAllocations(kIoBlockSize, 2000);
  EXPECT_EQ(ConvertOnly(), kExitNoMemory);
  EXPECT_NE(Output().find("dos_getmem: Can't allocate " +
                          std::to_string(kIoBlockSize + kTextBufferSize) + " bytes."),
            std::string::npos)
      << Output();
  EXPECT_TRUE(InputsInPlace());
}

}  // namespace
}  // namespace corvane::testing

namespace corvane::testing {
namespace {

// Ends the program as Ctrl-Break does once a text containing `at` is written.
class BreakingConsole final : public Console {
 public:
  explicit BreakingConsole(std::string at) : at_(std::move(at)) {}
  void Write(std::string_view text) override {
    if (text.find(at_) != std::string_view::npos) throw ProgramEnd{kExitCtrlBreak, ""};
  }
  int ReadKey() override { return -1; }
  void WriteAt(int, int, std::string_view) override {}

 private:
  std::string at_;
};

TEST_F(ConversionTest, InterruptionBeforeTheEndLeavesEveryInput) {
  // While listing, and while indexing (MESSAGES.DAT and CONTROL.DAT are complete then).
  for (const char* at : {"John Smith", "Verifying conference # 2"}) {
    SCOPED_TRACE(at);
    const TestDir& case_dir = run.NewDir();
    locations.packet_dir = case_dir.dir();
    WriteBlueWavePacket(Packet(), case_dir);
    BreakingConsole console(at);
    Runtime rt{run.host, console, {}};
    EXPECT_EQ(ConvertWith(rt), kExitCtrlBreak);
    EXPECT_TRUE(EveryInputIn(case_dir));
  }
}

}  // namespace
}  // namespace corvane::testing

namespace corvane::testing {
namespace {

// One of the flushes to disk before the inputs are deleted fails: the files' own in the
// order they are made durable (MESSAGES.DAT, the index files, CONTROL.DAT), before any
// is put in place, or the directory's, after.
class SyncFailingHost final : public HostWrapper {
 public:
  SyncFailingHost(Host& target, int failing_file_sync)
      : HostWrapper(target), failing_file_sync_(failing_file_sync) {}
  Status SyncFile(FileHandle handle) override {
    return ++file_syncs_ == failing_file_sync_ ? Status(kDosAccessDenied) : target().SyncFile(handle);
  }
  Status SyncDirectoryOf(std::string_view name) override {
    return failing_file_sync_ == 0 ? Status(kDosAccessDenied) : target().SyncDirectoryOf(name);
  }

 private:
  int failing_file_sync_;
  int file_syncs_ = 0;
};

TEST_F(ConversionTest, FailedFlushToDiskLeavesEveryInput) {
  struct Case {
    int failing_file_sync;  // 0: the directory's
    std::string line;       // "$" stands for the packet directory
    bool prompt;
    bool placed;  // the new QWK files are in place
  };
  const Case cases[] = {{1, "$MESSAGES.DAT write error! (disk full?)", true, false},
                        {2, "$001.NDX write error!", false, false},
                        {3, "$PERSONAL.NDX write error!", false, false},
                        {4, "$002.NDX write error!", false, false},
                        {5, "CONTROL.DAT write error!", true, false},
                        // The commit record's flush: nothing goes in place.
                        {0, "$MESSAGES.DAT write error! (disk full?)", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing_file_sync);
    const TestDir& case_dir = run.NewDir();
    locations.packet_dir = case_dir.dir();
    WriteBlueWavePacket(Packet(), case_dir);
    SyncFailingHost host(run.host, c.failing_file_sync);
    run.console.clear();
    Runtime rt{host, run.console, {}};
    EXPECT_EQ(ConvertWith(rt), 1) << run.console.output();
    std::string line = c.line;
    if (std::size_t at = line.find('$'); at != std::string::npos) line.replace(at, 1, case_dir.dir());
    EXPECT_NE(run.console.output().find(line + "\r\n"), std::string::npos) << run.console.output();
    EXPECT_EQ(run.console.output().find("<Hit Any Key to Exit>") != std::string::npos, c.prompt);
    EXPECT_TRUE(EveryInputIn(case_dir));
    EXPECT_EQ(case_dir.Exists("MESSAGES.DAT"), c.placed);
    EXPECT_EQ(case_dir.Exists("CONTROL.DAT"), c.placed);
  }
}

}  // namespace
}  // namespace corvane::testing

namespace corvane::testing {
namespace {

TEST_F(ConversionTest, PacketNamedLikeAQwkFileIsLeftUntouched) {
  // MESSAGES.DAT would be created over the message texts, and CONTROL.DAT written over
  // the consumed texts and then deleted with the inputs.
  for (const char* bbs_id : {"MESSAGES", "CONTROL"}) {
    SCOPED_TRACE(bbs_id);
    const TestDir& case_dir = run.NewDir();
    locations.packet_dir = case_dir.dir();
    locations.bbs_id = bbs_id;
    BlueWavePacket packet = Packet();
    packet.bbs_id = bbs_id;
    WriteBlueWavePacket(packet, case_dir);
    const std::string dat = case_dir.Read(std::string(bbs_id) + ".DAT");
    run.console.clear();
    EXPECT_EQ(ConvertOnly(), 1) << Output();
    EXPECT_NE(Output().find(std::string(bbs_id) + ".DAT is also a QWK packet file!\r\n"),
              std::string::npos)
        << Output();
    EXPECT_NE(Output().find("<Hit Any Key to Exit>"), std::string::npos);
    for (const char* extension : {".INF", ".MIX", ".FTI", ".XTI"})
      EXPECT_TRUE(case_dir.Exists(bbs_id + std::string(extension))) << extension;
    EXPECT_EQ(case_dir.Read(std::string(bbs_id) + ".DAT"), dat);
  }
}

}  // namespace
}  // namespace corvane::testing
