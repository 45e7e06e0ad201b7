// The archive form through the built binary: every packet kind from archives of several
// makers, with member names in every letter case, gives the same files as the classic
// form; an earlier output is kept; hostile and unreadable archives are refused with nothing
// written outside the private working directory, which is always gone afterwards.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>

#include "formats/inf_file.h"
#include "packetgen/qwk_packet.h"
#include "run/text.h"
#include "testing/blue_wave_packet_writer.h"
#include "testing/held_lock.h"
#include "testing/reply_packet_writer.h"
#include "testing/run_as_nobody.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"
#include "testing/test_archives.h"
#include "testing/whole_file.h"

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;
using Members = std::map<std::string, std::string>;

// Conference number and area tag. The reply packets below use 7 and 12, so these tags must match
// theirs.
const std::vector<std::pair<std::string, std::string>> kAreas = {
    {"1", "LOCAL"}, {"7", "SEVEN_ECHO"}, {"12", "FIDO_12"}};

std::string InCase(const std::string& name, int letter_case) {
  std::string out = name;
  for (std::size_t k = 0; k < out.size(); ++k) {
    unsigned char c = static_cast<unsigned char>(out[k]);
    if (letter_case == 1) out[k] = static_cast<char>(std::tolower(c));
    if (letter_case == 2 && k % 2 == 1) out[k] = static_cast<char>(std::tolower(c));
  }
  return out;
}

// Standard error without the summary line a successful run ends with ("corvane: BW-QWK:
// 30 messages in 3 conferences -> MAIL.QWK (7,180 bytes)"), which ReportLinesSummaryAndQuiet
// checks: what is left is the run's complaints.
std::string Complaints(const ProgramRun& run) {
  static const std::regex summary("corvane: [A-Z]+-[A-Z]+: [^\n]* -> [^\n]* \\([0-9,]+ bytes?\\)\n$");
  return std::regex_replace(run.standard_error, summary, "");
}

class ConvertArchiveTest : public ::testing::Test {
 protected:
  ConvertArchiveTest() {
    for (const char* dir : {"work", "tmp", "xdg", "classic", "bin"}) fs::create_directory(root.path() / dir);
    // The runs' directory locks (and those this test holds) in a place of their own, not
    // among the files the tests look at (HOME is work/).
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) runtime_before_ = runtime;
    setenv("XDG_RUNTIME_DIR", root.file("runtime").c_str(), 1);
    CopyProgram(root);
    root.Write("bin/corvane.CFG", root.file("classic") + "\r\n" + root.file("classic") + "\r\n");
  }

  ProgramRun Corvane(std::vector<std::string> arguments, const std::string& directory = "work") {
    arguments.insert(arguments.begin(), root.file("bin/corvane"));
    ProgramStart start;
    start.path = root.file("bin/corvane");
    start.arguments = arguments;
    start.directory = root.file(directory);
    start.environment = {"TMPDIR=" + root.file("tmp"), "XDG_DATA_HOME=" + root.file("xdg"), "TZ=GMT0",
                         "HOME=" + root.file("work")};
    ProgramRun run = RunProgram(start);
    EXPECT_FALSE(run.hung);
    return run;
  }
  ProgramRun Convert(const std::string& archive, std::vector<std::string> more = {}) {
    more.insert(more.begin(), {"convert", archive});
    return Corvane(more);
  }
  // The archive form on arguments in work/, traced: the child stops before each call that
  // changes a file, and gets signal at the first one where ready(child) holds. *sent says
  // whether it came.
  ProgramRun ConvertSignalledWhen(const std::vector<std::string>& arguments,
                                  const std::function<bool(pid_t)>& ready, int signal, bool* sent) {
    ProgramStart start;
    start.path = root.file("bin/corvane");
    start.arguments = {start.path, "convert"};
    start.arguments.insert(start.arguments.end(), arguments.begin(), arguments.end());
    start.directory = root.file("work");
    start.environment = {"TMPDIR=" + root.file("tmp"), "XDG_DATA_HOME=" + root.file("xdg")};
    *sent = false;
    start.on_system_call = [&](pid_t child) {
      if (*sent || !ready(child)) return;
      kill(child, signal);
      *sent = true;
    };
    return RunProgram(start);
  }

  // The classic form on the same loose files, with inf as its .INF copy.
  Members Classic(const std::vector<TestEntry>& files, const std::string& bbs_id, const std::string& mode,
                  const std::string& inf) {
    // Files of the previous kind must go first, because whatever lies in this directory after the
    // run is taken as output.
    for (const auto& entry : fs::directory_iterator(root.path() / "classic")) fs::remove(entry.path());
    for (const TestEntry& file : files) root.Write("classic/" + file.name, file.data);
    // The classic form finds a board's .INF beside the program, while the archive form uses the
    // store that KeepInf fills.
    if (!inf.empty()) root.Write("bin/" + bbs_id + ".INF", inf);
    ProgramRun run = Corvane({bbs_id, mode}, "classic");
    EXPECT_EQ(run.exit_code, 0) << run.standard_output;
    Members members;
    // All files but the .INF copy count as the result, so an input left lying here would show up
    // as a difference from the archive's members.
    for (const TestEntry& file : FilesOf(root.path() / "classic"))
      if (file.name != bbs_id + ".INF") members[file.name] = file.data;
    return members;
  }

  // The runs have TMPDIR set to this directory, so an empty one means the private working
  // directory is gone.
  bool ScratchGone() const { return fs::is_empty(root.path() / "tmp"); }
  std::vector<std::string> WorkFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root.path() / "work")) names.push_back(entry.path().filename());
    // Directory order is not defined; sorting lets the tests compare with a complete list, which
    // also catches files nobody expected.
    std::sort(names.begin(), names.end());
    return names;
  }
  // Writes to the place under XDG_DATA_HOME where a mail conversion keeps the board's .INF, as if
  // that conversion had already run.
  void KeepInf(const std::string& bbs_id, const std::string& inf) const {
    fs::create_directories(root.path() / "xdg/corvane");
    root.Write("xdg/corvane/" + bbs_id + ".INF", inf);
  }

  // Packs files as archive (in work/) with the maker named, member names in the case given.
  void Pack(const std::string& maker, const std::string& archive, std::vector<TestEntry> files, int letter_case) {
    // The list is a copy, so the caller's entries keep their upper case names for the next maker.
    for (TestEntry& file : files) file.name = InCase(file.name, letter_case);
    const fs::path path = root.path() / "work" / archive;
    // zip adds to an archive that already exists, so members of an earlier round would stay in it.
    fs::remove(path);
    if (maker == "zip") {
      TempDir loose;
      // Changing into the directory first keeps the members free of directory names; -X leaves out
      // the extra file attributes.
      std::string command = "cd '" + loose.dir() + "' && zip -q -X '" + path.string() + "'";
      for (const TestEntry& file : files) {
        loose.Write(file.name, file.data);
        command += " '" + file.name + "'";
      }
      // A failed assertion here only leaves Pack, not the calling test, which then goes on with a
      // missing or partial archive.
      ASSERT_EQ(std::system(command.c_str()), 0);
    } else if (maker == "lha") {
      WriteStoredLha(path, files);
    } else {
      // For the remaining makers the name is handed on as the archive format to write.
      WriteTestArchive(path, maker, files);
    }
  }

  ~ConvertArchiveTest() override {
    if (runtime_before_) setenv("XDG_RUNTIME_DIR", runtime_before_->c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
  }

  TempDir root;
  std::optional<std::string> runtime_before_;
};

// One packet in its loose form, with the mode that converts it in the classic form and the archive
// name the archive form gives its result. An empty inf marks mail, which brings its own.
struct KindCase {
  const char* label;
  std::string bbs_id;
  std::vector<TestEntry> files;
  std::string inf;  // kept for the board beforehand (reply kinds)
  std::string mode;
  std::string output;
};

std::vector<KindCase> KindCases() {
  // Other tests pick entries by position: 0 is the mail packet, 1 the QWK replies and 3 the .UPL
  // replies. New kinds belong at the end.
  std::vector<KindCase> cases;
  {
    BlueWavePacket packet = SampleBlueWavePacket(3, 4, 30);
    TempDir dir;
    WriteBlueWavePacket(packet, dir.path());
    // The files are read into memory here, before the temporary directory goes at the end of the
    // block.
    cases.push_back({"Blue Wave mail", packet.bbs_id, FilesOf(dir.path()), "", "BW-QWK", packet.bbs_id + ".QWK"});
  }
  const std::string inf = InfFile("JOHN SMITH", "Johnny", kAreas);
  {
    // Three replies to different conferences: the first keeps the default one, the others go to
    // areas from kAreas, and the last also has another status byte.
    std::vector<QwkReply> replies(3);
    replies[1].conference = 7;
    replies[2].conference = 12;
    replies[2].status = '*';
    cases.push_back({"QWK replies", "MYBBS", {{"MYBBS.MSG", QwkReplyPacket("MYBBS", replies)}}, inf, "REP-BW",
                     "MYBBS.NEW"});
  }
  {
    // The second reply needs a text file name and an area of its own, so that two files and two
    // areas are in the set.
    std::vector<BlueWaveReply> replies(2);
    replies[1].file_name = "7.001";
    replies[1].area = "SEVEN_ECHO";
    TempDir dir;
    WriteUpiReplySet(dir, "MYBBS", replies);
    cases.push_back({"Blue Wave replies", "MYBBS", FilesOf(dir.path()), inf, "BW-REP", "MYBBS.REP"});
  }
  {
    std::vector<BlueWaveReply> replies(2);
    replies[0].area = "FIDO_12";
    replies[1].area = "SEVEN_ECHO";
    TempDir dir;
    // The inner lists are the text lines of each reply, in the order of the replies.
    WriteUplOnlyReplySet(dir, "MYBBS", Level3Replies(replies, {{"one"}, {"two", "lines"}}));
    cases.push_back({"level-3 .UPL replies", "MYBBS", FilesOf(dir.path()), inf, "BW-REP", "MYBBS.REP"});
  }
  return cases;
}

// CONTROL.DAT's sixth line is the time of the conversion; a .UPI's filler is random.
void ForgetConversionTime(Members& members) {
  // Bytes 14 to 54 are blanked, 41 in all, which is why a file has to hold at least 55. The length
  // stays the same, so a difference in size still shows.
  for (auto& [name, bytes] : members)
    if (name.ends_with(".UPI") && bytes.size() >= 55) bytes.replace(14, 41, 41, '-');
  auto control = members.find("CONTROL.DAT");
  if (control == members.end()) return;
  std::string& text = control->second;
  std::size_t at = 0;
  // Five steps, each past one line end, lead to the start of the sixth line. Only its text up to
  // the next line end is replaced, so the lines after it are still compared.
  for (int line = 0; line < 5 && at != std::string::npos; ++line) at = text.find("\r\n", at) + 2;
  text.replace(at, text.find("\r\n", at) - at, "(time)");
}

TEST_F(ConvertArchiveTest, EveryKindFromEveryMakerInEveryLetterCaseGivesTheClassicFiles) {
  std::vector<std::string> makers = {"zip", "lha", "7zip", "tar"};
  for (const KindCase& kind : KindCases()) {
    Members classic = Classic(kind.files, kind.bbs_id, kind.mode, kind.inf);
    ForgetConversionTime(classic);
    for (const std::string& maker : makers) {
      for (int letter_case : {0, 1, 2}) {
        SCOPED_TRACE(std::string(kind.label) + " packed by " + maker + ", case " + std::to_string(letter_case));
        if (!kind.inf.empty()) KeepInf(kind.bbs_id, kind.inf);
        Pack(maker, "PACKET.ARC", kind.files, letter_case);
        ProgramRun run = Convert("PACKET.ARC", {"--classic", "-o", root.file("tmp/..")});
        ASSERT_EQ(run.exit_code, 0) << run.standard_error;
        EXPECT_EQ(Complaints(run), "");
        EXPECT_NE(run.standard_error.find(" -> "), std::string::npos) << run.standard_error;
        const fs::path output = root.path() / kind.output;
        Members converted = ReadTestArchive(output);
        fs::remove(output);
        ForgetConversionTime(converted);
        // Member names keep the case the conversion gives its outputs; upper case here.
        Members upper;
        for (auto& [name, bytes] : converted) {
          std::string key = name;
          std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::toupper(c); });
          upper[key] = bytes;
        }
        EXPECT_EQ(upper, classic);
        EXPECT_TRUE(ScratchGone());
      }
    }
  }
}

TEST_F(ConvertArchiveTest, ReportLinesSummaryAndQuiet) {
  const KindCase mail = KindCases()[0];
  Pack("zip", "MAIL.SU1", mail.files, 0);
  ProgramRun run = Convert("MAIL.SU1");
  ASSERT_EQ(run.exit_code, 0) << run.standard_error;
  const std::string output = mail.bbs_id + ".QWK";
  const std::string expected_start = "Found a Blue Wave mail packet of " + mail.bbs_id + " in MAIL.SU1 (ZIP";
  EXPECT_EQ(run.standard_output.rfind(expected_start, 0), 0u) << run.standard_output;
  EXPECT_NE(run.standard_output.find("\nWrote " + output + " (zip, "), std::string::npos) << run.standard_output;
  EXPECT_NE(run.standard_output.find("\nKept " + root.file("xdg") + "/corvane/" + mail.bbs_id + ".INF"),
            std::string::npos);
  // The classic form's summary: on standard error, the numbers grouped.
  const std::string summary = "corvane: BW-QWK: 30 messages in 3 conferences -> " + output + " (" +
                              GroupedNumber(static_cast<std::int64_t>(fs::file_size(root.path() / "work" / output))) +
                              " bytes)\n";
  EXPECT_EQ(run.standard_error, summary);
  EXPECT_EQ(run.standard_output.find("Summary"), std::string::npos) << run.standard_output;
  EXPECT_EQ(root.Read("xdg/corvane/" + mail.bbs_id + ".INF"), [&] {
    for (const TestEntry& f : mail.files)
      if (f.name.ends_with(".INF")) return f.data;
    return std::string();
  }());

  ProgramRun quiet = Convert("MAIL.SU1", {"--quiet"});
  EXPECT_EQ(quiet.exit_code, 0);
  EXPECT_EQ(quiet.standard_output, "");
  EXPECT_EQ(quiet.standard_error, "");
}

TEST_F(ConvertArchiveTest, AnEarlierOutputIsKeptAsNameDotOneThenDotTwo) {
  const KindCase mail = KindCases()[0];
  Pack("zip", "MAIL.SU1", mail.files, 0);
  const std::string output = mail.bbs_id + ".QWK";
  // The first run moves this file to .1 and the second moves the first run's output to .2, so the
  // plain name is always the newest and a higher number is a later one.
  root.Write("work/" + output, "the user's own file");
  ASSERT_EQ(Convert("MAIL.SU1").exit_code, 0);
  ProgramRun again = Convert("MAIL.SU1");
  ASSERT_EQ(again.exit_code, 0);
  EXPECT_NE(again.standard_output.find("Kept the earlier " + output + " as " + output + ".2"), std::string::npos);
  EXPECT_EQ(WorkFiles(), (std::vector<std::string>{"MAIL.SU1", output, output + ".1", output + ".2"}));
  EXPECT_EQ(root.Read("work/" + output + ".1"), "the user's own file");
  // Only the number of members is compared, which is enough to show that .2 is a whole converted
  // packet and not the user's file.
  EXPECT_EQ(ReadTestArchive(root.path() / "work" / (output + ".2")).size(),
            ReadTestArchive(root.path() / "work" / output).size());
}

TEST_F(ConvertArchiveTest, RepliesWithoutAKeptInf) {
  const std::vector<KindCase> kinds = KindCases();
  // QWK replies convert with conference numbers for area names, and say so.
  Pack("zip", "QWKREP.ZIP", kinds[1].files, 0);
  ProgramRun rep = Convert("QWKREP.ZIP");
  ASSERT_EQ(rep.exit_code, 0) << rep.standard_error;
  EXPECT_EQ(Complaints(rep),
            "corvane: warning: no MYBBS.INF (convert the board's mail packet first, or give --inf FILE): "
            "areas are named by their conference numbers\n");
  // --inf names one.
  root.Write("work/board.inf", kinds[1].inf);
  ProgramRun given = Convert("QWKREP.ZIP", {"--inf", "board.inf"});
  ASSERT_EQ(given.exit_code, 0) << given.standard_error;
  EXPECT_EQ(Complaints(given), "");
  EXPECT_NE(ReadTestArchive(root.path() / "work/MYBBS.NEW")["MYBBS.UPL"].find("SEVEN_ECHO"), std::string::npos);
  // A .UPL names areas by echo tag only: without an .INF its replies could land anywhere.
  Pack("zip", "BWREP.ZIP", kinds[3].files, 0);
  ProgramRun upl = Convert("BWREP.ZIP");
  EXPECT_EQ(upl.exit_code, 1);
  EXPECT_NE(upl.standard_error.find("no MYBBS.INF is kept"), std::string::npos) << upl.standard_error;
  EXPECT_FALSE(fs::exists(root.path() / "work/MYBBS.REP"));
  EXPECT_TRUE(ScratchGone());
}

// One store for the .INF both forms keep: what one form kept from a mail packet, the
// other finds for the board's replies, and the copy the classic form always kept beside
// its configuration still serves, also with no home directory or data directory set.
TEST_F(ConvertArchiveTest, EachFormFindsTheInfTheOtherKept) {
  const KindCase mail = KindCases()[0];
  const std::string& bbs = mail.bbs_id;
  std::string inf;
  for (const TestEntry& file : mail.files)
    if (file.name == bbs + ".INF") inf = file.data;
  ASSERT_FALSE(inf.empty());
  std::vector<QwkReply> replies(2);
  replies[1].conference = 2;
  Pack("zip", bbs + ".REP", {{bbs + ".MSG", QwkReplyPacket(bbs, replies)}}, 0);
  const std::string stored = root.file("xdg/corvane/" + bbs + ".INF");
  const std::string beside = root.file("bin/" + bbs + ".INF");
  auto converts_with = [&](const ProgramRun& run, const std::string& inf_path) {
    EXPECT_EQ(run.exit_code, 0) << run.standard_error;
    EXPECT_EQ(Complaints(run).find("warning"), std::string::npos) << run.standard_error;
    EXPECT_NE((run.standard_output + run.standard_error).find("Using " + inf_path + "\n"), std::string::npos)
        << run.standard_output << run.standard_error;
    fs::remove(root.path() / "work" / (bbs + ".NEW"));
  };

  // The classic form's mail conversion, then the archive form's reply conversion.
  Classic(mail.files, bbs, "BW-QWK", "");
  EXPECT_EQ(root.Read("bin/" + bbs + ".INF"), inf);
  EXPECT_EQ(root.Read("xdg/corvane/" + bbs + ".INF"), inf);
  converts_with(Convert(bbs + ".REP"), stored);

  // The archive form's mail conversion, then the classic form's reply conversion.
  fs::remove(beside);
  fs::remove(stored);
  Pack("zip", bbs + ".SU1", mail.files, 0);
  ASSERT_EQ(Convert(bbs + ".SU1").exit_code, 0);
  EXPECT_EQ(root.Read("xdg/corvane/" + bbs + ".INF"), inf);
  Members from_classic = Classic({{bbs + ".MSG", QwkReplyPacket(bbs, replies)}}, bbs, "REP-BW", "");
  EXPECT_EQ(root.Read("bin/" + bbs + ".INF"), inf);
  EXPECT_EQ(from_classic[bbs + ".UPL"].substr(116, inf::kUserNameWidth), inf.substr(inf::kLoginName, inf::kUserNameWidth));

  // A copy beside the configuration alone, as the classic form kept it before the store.
  fs::remove(stored);
  converts_with(Convert(bbs + ".REP"), beside);

  // Neither HOME nor XDG_DATA_HOME: the classic form keeps and finds its own copy, and the
  // archive form finds it there.
  fs::remove(beside);
  ProgramStart start;
  start.path = root.file("bin/corvane");
  start.directory = root.file("work");
  start.environment = {"TMPDIR=" + root.file("tmp"), "TZ=GMT0", "HOME", "XDG_DATA_HOME"};
  for (const TestEntry& file : mail.files) root.Write("classic/" + file.name, file.data);
  start.arguments = {start.path, bbs, "BW-QWK"};
  ASSERT_EQ(RunProgram(start).exit_code, 0);
  EXPECT_EQ(root.Read("bin/" + bbs + ".INF"), inf);
  EXPECT_FALSE(fs::exists(stored));
  root.Write("classic/" + bbs + ".MSG", QwkReplyPacket(bbs, replies));
  fs::remove(root.path() / "classic" / (bbs + ".INF"));
  start.arguments = {start.path, bbs, "REP-BW"};
  ASSERT_EQ(RunProgram(start).exit_code, 0);
  start.arguments = {start.path, "convert", bbs + ".REP"};
  converts_with(RunProgram(start), beside);
}

struct HostileCase {
  const char* label;
  // Gets the path to write, the test's root and the files of a good packet, which a case may
  // extend, alter or ignore.
  std::function<void(const fs::path& archive, const fs::path& root, const std::vector<TestEntry>& packet)> make;
  // With 0 the message must be all of standard error; with any other code it only has to occur in
  // it.
  int exit_code;
  std::string message;  // on standard error
};

TEST_F(ConvertArchiveTest, HostileArchivesWriteNothingOutsideAndLeaveNoWorkingDirectory) {
  const KindCase mail = KindCases()[0];
  const std::string outside = root.file("outside");
  auto with = [](std::vector<TestEntry> packet, TestEntry extra) {
    packet.insert(packet.begin(), std::move(extra));
    return packet;
  };
  const std::vector<HostileCase> cases = {
      {"a member ../x is skipped",
       [&](const fs::path& a, const fs::path&, const std::vector<TestEntry>& p) {
         WriteTestArchive(a, "tar", with(p, {"../../x", "escaped"}));
       },
       0, "corvane: warning: skipped member \"../../x\": a name with \"..\"\n"},
      {"an absolute name is skipped",
       [&](const fs::path& a, const fs::path&, const std::vector<TestEntry>& p) {
         WriteTestArchive(a, "tar", with(p, {outside + "/x", "escaped"}));
       },
       0, "corvane: warning: skipped member \"" + outside + "/x\": an absolute name\n"},
      {"a symlink member is skipped",
       [&](const fs::path& a, const fs::path&, const std::vector<TestEntry>& p) {
         WriteTestArchive(a, "zip", with(p, {"LINK", "", EntryKind::kSymlink, outside + "/x"}));
       },
       0, "corvane: warning: skipped member \"LINK\": a symbolic link\n"},
      {"a member name's control bytes are shown as \\xNN",
       [&](const fs::path& a, const fs::path&, const std::vector<TestEntry>& p) {
         WriteTestArchive(a, "zip", with(p, {"\x1b]0;owned\x07\x1b[2J", "", EntryKind::kSymlink, outside + "/x"}));
       },
       0, "corvane: warning: skipped member \"\\x1B]0;owned\\x07\\x1B[2J\": a symbolic link\n"},
      {"a FIFO and a hard link are skipped",
       [&](const fs::path& a, const fs::path&, const std::vector<TestEntry>& p) {
         WriteTestArchive(a, "tar", with(with(p, {"PIPE", "", EntryKind::kFifo, ""}),
                                         {"HARD", "", EntryKind::kHardLink, "/etc/passwd"}));
       },
       0, "corvane: warning: skipped member \"HARD\": a hard link\ncorvane: warning: skipped member \"PIPE\": a FIFO\n"},
      {"a packet file as a symlink refuses the archive",
       [&](const fs::path& a, const fs::path&, const std::vector<TestEntry>& p) {
         std::vector<TestEntry> files = p;
         for (TestEntry& f : files)
           if (f.name.ends_with(".DAT")) f = {f.name, "", EntryKind::kSymlink, "/etc/passwd"};
         WriteTestArchive(a, "zip", files);
       },
       1, "is a symbolic link; refused, since the packet would be incomplete without it"},
      {"a reply text named past the 999th as a symlink refuses the archive",
       [&](const fs::path& a, const fs::path&, const std::vector<TestEntry>& p) {
         WriteTestArchive(a, "zip", with(p, {"7.A00", "", EntryKind::kSymlink, outside + "/x"}));
       },
       1, "member \"7.A00\" is a symbolic link; refused"},
      {"a packet file under ../ refuses the archive",
       [&](const fs::path& a, const fs::path&, const std::vector<TestEntry>& p) {
         std::vector<TestEntry> files = p;
         for (TestEntry& f : files)
           if (f.name.ends_with(".MIX")) f.name = "../" + f.name;
         WriteTestArchive(a, "tar", files);
       },
       1, "is a name with \"..\"; refused"},
      {"a member claiming 4 GB",
       [&](const fs::path& a, const fs::path&, const std::vector<TestEntry>&) {
         WriteTarClaimingSize(a, "MYBBS.DAT", 4ull << 30);
       },
       1, "member \"MYBBS.DAT\" is larger than a packet file can be (4294967296 bytes); refused"},
      {"a zip bomb of a few KB",
       [&](const fs::path& a, const fs::path& r, const std::vector<TestEntry>&) {
         TempDir loose;
         WriteWholeFile(loose.file("MYBBS.DAT"), "");
         fs::resize_file(loose.file("MYBBS.DAT"), 200u << 20);  // zeros, sparse
         std::string command = "cd '" + loose.dir() + "' && zip -q -Z bzip2 '" + a.string() + "' MYBBS.DAT";
         ASSERT_EQ(std::system(command.c_str()), 0);
         ASSERT_LT(fs::file_size(a), 8192u);
         (void)r;
       },
       1, "refused as a decompression bomb"},
      {"a name twice in different case",
       [&](const fs::path& a, const fs::path&, const std::vector<TestEntry>& p) {
         WriteTestArchive(a, "zip", with(p, {InCase(p[0].name, 1), "other"}));
       },
       1, "is in the archive twice (letter case aside); refused"},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(root.path() / "work");
    fs::create_directory(root.path() / "work");
    fs::create_directory(outside);
    c.make(root.path() / "work/PACKET.ARC", root.path(), mail.files);
    ProgramRun run = Convert("PACKET.ARC");
    EXPECT_EQ(run.exit_code, c.exit_code) << run.standard_error;
    if (c.exit_code == 0)
      EXPECT_EQ(Complaints(run), c.message);
    else
      EXPECT_NE(run.standard_error.find(c.message), std::string::npos) << run.standard_error;
    EXPECT_TRUE(ScratchGone());
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_FALSE(fs::exists(root.path() / "x"));
    std::vector<std::string> expected = {"PACKET.ARC"};
    if (c.exit_code == 0) expected.push_back(mail.bbs_id + ".QWK");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(WorkFiles(), expected);
    if (c.exit_code == 0) {
      Members converted = ReadTestArchive(root.path() / "work" / (mail.bbs_id + ".QWK"));
      EXPECT_TRUE(converted.count("MESSAGES.DAT"));
      EXPECT_FALSE(converted.count("x") || converted.count("LINK") || converted.count("PIPE"));
    }
  }
}

TEST_F(ConvertArchiveTest, UnreadableAndPacketlessArchivesAreNamed) {
  struct Case {
    const char* label;
    std::string bytes;  // of the archive; empty: made with zip below
    std::string message;
  };
  // The first archive's bytes are given with their length, 11, because they contain zeros: a
  // string made from the bare literal would end after three bytes.
  const std::vector<Case> cases = {
      {"ARJ", std::string("\x60\xEA\x2A\x00\x1E\x07\x01\x00\x10\x00\x02", 11) + std::string(60, '\0'),
       "corvane: PACKET.ARC is an ARJ archive, a format this program cannot read; unpack it with an ARJ "
       "unpacker and convert the files with corvane BBS_ID MODE\n"},
      {"text", "just some text, no archive at all\n", "corvane: cannot read PACKET.ARC as an archive: "},
      {"no packet", "", "no Blue Wave or QWK packet files (.MIX/.FTI, .UPI/.UPL, .MSG) among README.TXT, NOTES.DOC\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Removed for the zip case, which would otherwise be handed the previous case's bytes as an
    // existing archive.
    fs::remove(root.path() / "work/PACKET.ARC");
    if (c.bytes.empty())
      Pack("zip", "PACKET.ARC", {{"README.TXT", "hello"}, {"NOTES.DOC", "x"}}, 0);
    else
      root.Write("work/PACKET.ARC", c.bytes);
    ProgramRun run = Convert("PACKET.ARC");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.standard_error.find(c.message), std::string::npos) << run.standard_error;
    // The archive itself must stay where it is, and nothing may appear beside it.
    EXPECT_EQ(WorkFiles(), std::vector<std::string>{"PACKET.ARC"});
    EXPECT_TRUE(ScratchGone());
  }
  ProgramRun missing = Convert("NOSUCH.SU1");
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.standard_error, "corvane: NOSUCH.SU1: no such file (or not a regular file)\n");
}

// A directory or FIFO given as the archive or as --inf is named for what it is (and never
// opened, so the FIFO cannot hold the run); a missing one keeps its own message.
TEST_F(ConvertArchiveTest, AnInputThatIsNoRegularFileIsCalledSo) {
  Pack("zip", "QWKREP.ZIP", KindCases()[1].files, 0);
  fs::create_directory(root.path() / "work/adir");
  // Nobody writes to this FIFO, so opening it for reading would block; the hung check in Corvane
  // would then fail.
  ASSERT_EQ(mkfifo(root.file("work/afifo").c_str(), 0600), 0);
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"adir"}, "corvane: adir: is not a regular file\n"},
      {{"afifo"}, "corvane: afifo: is not a regular file\n"},
      {{"QWKREP.ZIP", "--inf", "adir"}, "corvane: --inf adir: is not a regular file\n"},
      {{"QWKREP.ZIP", "--inf", "afifo"}, "corvane: --inf afifo: is not a regular file\n"},
      {{"QWKREP.ZIP", "--inf", "nosuch.inf"}, "corvane: --inf nosuch.inf: no such file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.begin(), "convert");
    ProgramRun run = Corvane(arguments);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.standard_error.find(c.message), std::string::npos) << run.standard_error;
    // The directory and the FIFO must still be there afterwards, along with an archive that was
    // not converted.
    EXPECT_EQ(WorkFiles(), (std::vector<std::string>{"QWKREP.ZIP", "adir", "afifo"}));
    EXPECT_TRUE(ScratchGone());
  }
}

TEST_F(ConvertArchiveTest, AFailedConversionWritesNothingAndGivesItsMessage) {
  // Cutting the .DAT file in half leaves an archive that unpacks without trouble, so the failure
  // comes from the conversion itself and not from the unpacking.
  std::vector<TestEntry> files = KindCases()[0].files;
  for (TestEntry& file : files)
    if (file.name.ends_with(".DAT")) file.data.resize(file.data.size() / 2);
  Pack("zip", "CUT.SU1", files, 1);
  ProgramRun run = Convert("CUT.SU1");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.standard_error.find("corvane: BlueWave .DAT Read Error!\n"), std::string::npos) << run.standard_error;
  EXPECT_NE(run.standard_error.find("corvane: nothing written; CUT.SU1 is unchanged\n"), std::string::npos);
  // The classic form's prompt for a key must not reach the user of the archive form.
  EXPECT_EQ(run.standard_error.find("Hit Any Key"), std::string::npos);
  EXPECT_EQ(WorkFiles(), std::vector<std::string>{"CUT.SU1"});
  EXPECT_TRUE(ScratchGone());
  // The board's .INF is kept only after a conversion that succeeded, so not even the store's
  // directory may have been made.
  EXPECT_FALSE(fs::exists(root.path() / "xdg/corvane"));
}

// Permissions bite only for another user than root: the run goes through setpriv as nobody.
TEST_F(ConvertArchiveTest, UnwritablePlacesAsAnUnprivilegedUser) {
  if (!CanRunAsNobody()) GTEST_SKIP() << "needs root and setpriv to run as another user";
  const KindCase mail = KindCases()[0];
  Pack("zip", "MAIL.SU1", mail.files, 0);
  for (const char* dir : {"out", "locked", "runtime"}) fs::create_directory(root.path() / dir);
  const auto open = fs::perms::all;
  for (const char* dir : {"", "bin", "work", "tmp", "xdg", "out", "runtime"}) fs::permissions(root.path() / dir, open);
  fs::permissions(root.path() / "work/MAIL.SU1", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(root.path() / "locked", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                              fs::perms::others_read | fs::perms::others_exec);
  struct Case {
    const char* label;
    std::string output_dir, tmpdir, xdg;
    int exit_code;
    std::string message;
  };
  const std::string locked = root.file("locked");
  const std::vector<Case> cases = {
      {"output directory", locked, root.file("tmp"), root.file("xdg"), 1,
       "corvane: cannot write into the directory of " + locked + "/" + mail.bbs_id + ".QWK: Permission denied\n"},
      {"temporary directory", root.file("out"), locked, root.file("xdg"), 1,
       "corvane: cannot make a working directory in " + locked + ": " + locked + ": Permission denied\n"},
      {"kept .INF", root.file("out"), root.file("tmp"), locked, 0,
       "corvane: warning: could not keep " + mail.bbs_id + ".INF for its reply archives: " + locked +
           "/corvane: Permission denied\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ProgramStart start;
    start.path = root.file("bin/corvane");
    start.arguments = {start.path, "convert", "MAIL.SU1", "-o", c.output_dir};
    start.directory = root.file("work");
    start.environment = {"TMPDIR=" + c.tmpdir, "XDG_DATA_HOME=" + c.xdg, "XDG_RUNTIME_DIR=" + root.file("runtime")};
    ProgramRun run = RunProgram(AsNobody(start));
    EXPECT_EQ(run.exit_code, c.exit_code) << run.standard_error;
    EXPECT_EQ(Complaints(run), c.message);
    EXPECT_TRUE(ScratchGone());
    EXPECT_TRUE(fs::is_empty(root.path() / "locked"));
    EXPECT_EQ(fs::exists(root.path() / "out" / (mail.bbs_id + ".QWK")), c.exit_code == 0);
  }
}

// Whether directory holds an entry whose name passes the test (none when it is missing).
bool HoldsEntry(const fs::path& directory, const std::function<bool(const std::string&)>& test) {
  // With an error code the iterator does not throw when the directory cannot be opened; it is at
  // its end at once. The callers need that, because they ask before the directory may have been
  // made.
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(directory, error))
    if (test(entry.path().filename())) return true;
  return false;
}

// A signal as soon as the working directory appears, or the temporary output: the run ends
// with the signal's code and leaves neither behind, or, had it passed its last check, ends
// complete.
TEST_F(ConvertArchiveTest, ASignalDuringTheRunLeavesNoWorkingDirectoryOrTemporaryOutput) {
  const KindCase mail = KindCases()[0];
  Pack("zip", "MAIL.SU1", mail.files, 0);
  const std::string output = mail.bbs_id + ".QWK";
  struct Case {
    const char* watched;
    int signal;
    int exit_code;
  };
  // SIGTERM and SIGHUP end with 128 plus the signal number, 143 and 129, while SIGINT ends with
  // 255, as Ctrl-C does in the classic form.
  for (const Case& c : {Case{"tmp", SIGTERM, 143}, Case{"work", SIGINT, 255}, Case{"tmp", SIGHUP, 129}}) {
    SCOPED_TRACE(std::string(c.watched) + " " + std::to_string(c.signal));
    // An output from the previous case would be set aside by the next run and spoil the file lists
    // below.
    fs::remove(root.path() / "work" / output);
    const fs::path watched = root.path() / c.watched;
    bool sent = false;
    // The signal comes at the first call after the directory or the temporary output is there.
    ProgramRun run = ConvertSignalledWhen(
        {"MAIL.SU1"},
        [&](pid_t) {
          // One test serves both places: the working directory's name starts with "corvane-", and
          // the temporary output's name starts with a dot.
          return HoldsEntry(watched, [](const std::string& name) { return name.rfind("corvane-", 0) == 0 || name[0] == '.'; });
        },
        c.signal, &sent);
    // Without this check a run that finished before any signal came would pass with exit code 0.
    EXPECT_TRUE(sent);
    EXPECT_TRUE(run.exit_code == c.exit_code || run.exit_code == 0) << run.exit_code << run.standard_error;
    if (run.exit_code != 0) {
      EXPECT_EQ(WorkFiles(), std::vector<std::string>{"MAIL.SU1"});
    } else {
      EXPECT_EQ(WorkFiles(), (std::vector<std::string>{"MAIL.SU1", output}));
    }
    EXPECT_TRUE(ScratchGone());
  }
}

// The archive's name (or --expect) says which kind it must hold: an upload named .NEW that
// holds a mail packet must not be converted as one and replace the board's kept .INF.
TEST_F(ConvertArchiveTest, TheNameOrExpectSaysWhichKindIsTaken) {
  const std::vector<KindCase> kinds = KindCases();
  const KindCase& mail = kinds[0];
  const KindCase& qwk_replies = kinds[1];
  const KindCase& blue_wave_replies = kinds[2];
  struct Case {
    std::string archive;
    const KindCase* holds;
    std::vector<std::string> options;
    std::string refusal;  // after "ARCHIVE: "; empty: converted
  };
  const std::string holds_mail = ", but it holds a Blue Wave mail packet; refused";
  const std::vector<Case> cases = {
      {"UPLOAD.NEW", &mail, {}, "its name says Blue Wave replies" + holds_mail},
      {"upload.rep", &mail, {}, "its name says a QWK reply packet" + holds_mail},
      {"UPLOAD.QWK", &mail, {}, "its name says a QWK mail packet" + holds_mail},
      {"MYBBS.REP", &blue_wave_replies, {}, "its name says a QWK reply packet, but it holds Blue Wave replies; refused"},
      {"mybbs.su1", &qwk_replies, {}, "its name says a Blue Wave mail packet, but it holds a QWK reply packet; refused"},
      {"MYBBS.Sa0", &blue_wave_replies, {}, "its name says a Blue Wave mail packet, but it holds Blue Wave replies; refused"},
      {"UPLOAD.ZIP", &mail, {"--expect", "replies"},
       "--expect replies asks for replies (Blue Wave or QWK)" + holds_mail},
      {"MAIL.FR9", &mail, {"--expect", "qwk-mail"}, "--expect qwk-mail asks for a QWK mail packet" + holds_mail},
      {"MYBBS.NEW", &qwk_replies, {"--expect", "blue-wave-replies"},
       "--expect blue-wave-replies asks for Blue Wave replies, but it holds a QWK reply packet; refused"},
      // Names and kinds that agree, names of no kind, and --expect over the name.
      {"MYBBS.NEW", &blue_wave_replies, {}, ""},
      {"MYBBS.REP", &qwk_replies, {}, ""},
      {"MAIL.th3", &mail, {}, ""},
      {"UPLOAD.ZIP", &mail, {}, ""},
      {"MYBBS.SU", &qwk_replies, {}, ""},
      {"MYBBS.XY1", &blue_wave_replies, {}, ""},
      {"UPLOAD.NEW", &mail, {"--expect", "mail"}, ""},
      {"MYBBS.SU1", &qwk_replies, {"--expect", "qwk-replies"}, ""},
  };
  const std::string kept_inf = "the board's own .INF";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive + " " + c.holds->label);
    for (const auto& entry : fs::directory_iterator(root.path() / "work")) fs::remove_all(entry.path());
    KeepInf(mail.bbs_id, kept_inf);
    if (!c.holds->inf.empty()) KeepInf(c.holds->bbs_id, c.holds->inf);
    Pack("zip", c.archive, c.holds->files, 0);
    const ProgramRun run = Convert(c.archive, c.options);
    if (c.refusal.empty()) {
      EXPECT_EQ(run.exit_code, 0) << run.standard_error;
      std::vector<std::string> expected = {c.archive, c.holds->output};
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(WorkFiles(), expected);
      continue;
    }
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.standard_error, "corvane: " + c.archive + ": " + c.refusal + "\n");
    EXPECT_EQ(WorkFiles(), std::vector<std::string>{c.archive});
    EXPECT_EQ(root.Read("xdg/corvane/" + mail.bbs_id + ".INF"), kept_inf);
    EXPECT_TRUE(ScratchGone());
  }
  ProgramRun unknown = Convert("UPLOAD.NEW", {"--expect", "packets"});
  EXPECT_EQ(unknown.exit_code, 1);
  EXPECT_EQ(unknown.standard_error.rfind("corvane: --expect packets: not a kind (mail, replies, blue-wave-mail, "
                                         "qwk-mail, blue-wave-replies, qwk-replies)\n", 0),
            0u)
      << unknown.standard_error;
}

// MYBBS.QWK becomes the Blue Wave packet of the day, MYBBS.<day><n> with the lowest digit
// free, holding the four Blue Wave files alone; its .INF is kept, so the reply archive
// written on it later goes to the conferences the areas stand for.
TEST_F(ConvertArchiveTest, AQwkMailPacketBecomesTheBlueWavePacketOfTheDay) {
  TempDir qwk;
  packetgen::QwkMailOptions options;
  options.messages = 12;
  options.conferences = 3;
  options.bbs_id = "MYBBS";
  options.dir = qwk.path().string();
  packetgen::WriteQwkMailPacket(options);
  Pack("zip", "MYBBS.QWK", FilesOf(qwk.path()), 0);
  static const char* const kDays[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
  const auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
  const std::string day = kDays[std::chrono::weekday(today).c_encoding()];
  for (const char digit : {'0', '1'}) {
    ProgramRun run = Convert("MYBBS.QWK");
    ASSERT_EQ(run.exit_code, 0) << run.standard_error;
    const std::string output = "MYBBS." + day + digit;
    EXPECT_NE(run.standard_output.find("Wrote " + output + " (zip, 4 files)"), std::string::npos)
        << run.standard_output;
    Members members = ReadTestArchive(root.path() / "work" / output);
    std::vector<std::string> names;
    for (const auto& [name, bytes] : members) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"MYBBS.DAT", "MYBBS.FTI", "MYBBS.INF", "MYBBS.MIX"}));
    EXPECT_EQ(root.Read("xdg/corvane/MYBBS.INF"), members["MYBBS.INF"]);
  }
  EXPECT_TRUE(ScratchGone());

  // A reader's .UPL replies name their area by its echo tag, here the conference number.
  std::vector<BlueWaveReply> replies(2);
  replies[0].area = "2";
  replies[1].area = "3";
  TempDir reply_set;
  WriteUplOnlyReplySet(reply_set, "MYBBS", Level3Replies(replies, {{"one"}, {"two"}}));
  Pack("zip", "MYBBS.NEW", FilesOf(reply_set.path()), 0);
  ProgramRun back = Convert("MYBBS.NEW");
  ASSERT_EQ(back.exit_code, 0) << back.standard_error;
  Members rep = ReadTestArchive(root.path() / "work" / "MYBBS.REP");
  const std::string& packet = rep["MYBBS.MSG"];
  ASSERT_EQ(packet.size(), 5u * 128);
  for (const auto& [block, conference] : std::vector<std::pair<std::size_t, int>>{{1, 2}, {3, 3}})
    EXPECT_EQ(static_cast<unsigned char>(packet[block * 128 + 123]), conference) << block;
}

// A run killed outright leaves its working directory; the next run of the user removes it.
TEST_F(ConvertArchiveTest, AKilledRunsWorkingDirectoryGoesWithTheNextRun) {
  const KindCase mail = KindCases()[0];
  Pack("zip", "MAIL.SU1", mail.files, 0);
  const fs::path tmp = root.path() / "tmp";
  bool sent = false;
  ProgramRun killed = ConvertSignalledWhen(
      {"MAIL.SU1"},
      [&](pid_t) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(tmp, error))
          if (fs::exists(entry.path() / "packet", error)) return true;
        return false;
      },
      SIGKILL, &sent);
  ASSERT_TRUE(sent);
  EXPECT_EQ(killed.signal, SIGKILL);
  ASSERT_FALSE(ScratchGone());
  ProgramRun next = Convert("MAIL.SU1");
  EXPECT_EQ(next.exit_code, 0) << next.standard_error;
  EXPECT_TRUE(ScratchGone());
}

// A run killed while its temporary output or its copy for the .INF store is there leaves
// it behind; the next run into that directory removes it.
TEST_F(ConvertArchiveTest, TemporariesOfAKilledRunGoWithTheNextRun) {
  const KindCase mail = KindCases()[0];
  Pack("zip", "MAIL.SU1", mail.files, 0);
  const std::string inf = mail.bbs_id + ".INF";
  const fs::path store = root.path() / "xdg/corvane";
  const fs::path work = root.path() / "work";
  struct Case {
    const char* label;
    fs::path directory;
    std::function<bool(const std::string&)> temporary;
  };
  // The temporary output is known by its leading dot; in the store any name other than the .INF
  // itself counts as temporary.
  const std::vector<Case> cases = {
      {"temporary output", work, [](const std::string& name) { return name[0] == '.'; }},
      {"copy for the .INF store", store, [&](const std::string& name) { return name != inf; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // WorkFiles returns a finished list, so removing files does not disturb the loop. Output and
    // store both have to be gone for the temporary to be created anew.
    for (const std::string& name : WorkFiles())
      if (name != "MAIL.SU1") fs::remove(work / name);
    fs::remove_all(store);
    bool killed = false;
    ProgramRun run = ConvertSignalledWhen(
        {"MAIL.SU1"}, [&](pid_t) { return HoldsEntry(c.directory, c.temporary); }, SIGKILL, &killed);
    ASSERT_TRUE(killed);
    // SIGKILL cannot be caught, so the program has no chance to clean up after itself.
    EXPECT_EQ(run.signal, SIGKILL);
    // Makes sure there is something to remove; otherwise the checks after the next run would pass
    // without showing anything.
    ASSERT_TRUE(HoldsEntry(c.directory, c.temporary));

    ProgramRun again = Convert("MAIL.SU1");
    EXPECT_EQ(again.exit_code, 0) << again.standard_error;
    // Both directories are checked in both cases, so the second run may not leave temporaries of
    // its own either.
    EXPECT_FALSE(HoldsEntry(work, [](const std::string& name) { return name[0] == '.'; }));
    EXPECT_FALSE(HoldsEntry(store, [&](const std::string& name) { return name != inf; }));
    EXPECT_TRUE(fs::exists(work / (mail.bbs_id + ".QWK")));
    EXPECT_TRUE(fs::exists(store / inf));
  }
}

// Whether the process holds a descriptor of path open.
bool HoldsOpen(pid_t process, const fs::path& path) {
  // Each entry in the process's fd directory is a link to what the descriptor has open. A process
  // that is gone, or a link that cannot be read, counts as not holding the path.
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(process) + "/fd", error))
    if (fs::read_symlink(entry.path(), error) == path) return true;
  return false;
}

// One run per directory: while another holds the output directory the archive form waits,
// a signal ending the wait at once, then gives up with nothing written.
TEST_F(ConvertArchiveTest, AnOutputDirectoryInUseIsWaitedForThenRefused) {
  const KindCase mail = KindCases()[0];
  Pack("zip", "MAIL.SU1", mail.files, 0);
  const std::string work = root.file("work");
  const testing::HeldLock lock(work);
  ASSERT_EQ(lock.result(), kDosOk);
  for (int signal : {SIGTERM, 0}) {
    SCOPED_TRACE(signal);
    bool sent = false;
    // Holding the lock file open means trying the lock, which only we can have.
    ProgramRun run = ConvertSignalledWhen(
        {"MAIL.SU1", "-o", work},
        [&](pid_t child) { return signal != 0 && HoldsOpen(child, lock.lock_file()); }, signal, &sent);
    EXPECT_EQ(sent, signal != 0);
    if (signal != 0) {
      EXPECT_EQ(run.exit_code, 143);
      EXPECT_EQ(run.standard_error, "");
    } else {
      EXPECT_EQ(run.exit_code, 1);
      EXPECT_EQ(run.standard_error, "corvane: another run is converting in " + work + " - try again later\n");
    }
    EXPECT_EQ(WorkFiles(), std::vector<std::string>{"MAIL.SU1"});
    EXPECT_TRUE(ScratchGone());
  }
}

TEST_F(ConvertArchiveTest, ABoardNamedConvertStillRunsTheClassicForm) {
  // The classic form reads its configuration first; the archive form has none.
  fs::remove(root.path() / "bin/corvane.CFG");
  // A mode as the second argument selects the classic form, in either letter case. The complaint
  // about the configuration file shows which form ran, since only that one reads it.
  for (const char* mode : {"BW-QWK", "rep-bw", "W"}) {
    ProgramRun run = Corvane({"convert", mode});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.standard_output.find("Unable to open Corvane configuration file: "), std::string::npos) << mode;
  }
  ProgramRun help = Corvane({"convert", "--help"});
  EXPECT_EQ(help.exit_code, 0);
  // Help that was asked for goes to standard output with exit code 0; the same usage text after a
  // missing argument goes to standard error with exit code 1.
  EXPECT_EQ(help.standard_output.rfind("Usage: corvane convert ARCHIVE", 0), 0u);
  ProgramRun bare = Corvane({"convert"});
  EXPECT_EQ(bare.exit_code, 1);
  EXPECT_EQ(bare.standard_error.rfind("corvane: no archive named\nUsage: corvane convert ARCHIVE", 0), 0u);
}

// A mail packet without its .INF: the line names the archive and what it lacks.
TEST_F(ConvertArchiveTest, AMailPacketWithoutItsInfNamesTheArchive) {
  KindCase mail = KindCases()[0];
  std::erase_if(mail.files, [](const TestEntry& f) { return f.name.ends_with(".INF"); });
  Pack("zip", "NOINF.SU1", mail.files, 0);
  ProgramRun run = Convert("NOINF.SU1");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.standard_error, "corvane: NOINF.SU1 holds no " + mail.bbs_id +
                                    ".INF, which a Blue Wave mail packet needs (the board's names and areas)\n");
  EXPECT_FALSE(fs::exists(root.path() / "work" / (mail.bbs_id + ".QWK")));
}

// --help and --version answer after convert too, wherever they stand; a missing -o
// directory is named as missing, not as the wrong kind of entry.
TEST_F(ConvertArchiveTest, HelpVersionAndTheOutputDirectory) {
  for (const std::vector<std::string>& asked :
       {std::vector<std::string>{"convert", "--version"}, {"convert", "MAIL.SU1", "--version"}}) {
    ProgramRun run = Corvane(asked);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.standard_output, "corvane 1.30\n");
    EXPECT_EQ(run.standard_error, "");
  }
  ProgramRun help = Corvane({"convert", "-o", "x", "--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.standard_output.rfind("Usage: corvane convert ARCHIVE", 0), 0u);

  root.Write("work/MAIL.SU1", "not read");
  root.Write("work/plain", "a file");
  struct Case {
    std::string output_dir;
    std::string reason;
  };
  for (const Case& c : {Case{root.file("missing"), "no such directory"}, Case{root.file("work/plain"), "not a directory"}}) {
    ProgramRun run = Corvane({"convert", "MAIL.SU1", "-o", c.output_dir});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.standard_error, "corvane: -o " + c.output_dir + ": " + c.reason + "\n");
  }
}

}  // namespace
}  // namespace corvane::testing
